// The application shell under a display: start-up pictures, controls,
// kernel grids, routing, titles and window commands.
#include <algorithm>
#include <cmath>
#include <set>

#include <glib/gstdio.h>

#include "gui_fixture.h"
#include "fenetre/lecture.h"
#include "filtres/reference.h"
#include "filtres/registre.h"

namespace {

// The grey conversion of 'src' into a new RGB picture of its size.
PixbufPtr grey_of(GdkPixbuf* src) {
    // The destination has to exist at the source's exact size before the reference conversion
    // writes into it. The result is a separate buffer owned by the returned pointer, so 'src' can
    // still be compared afterwards.
    PixbufPtr g = pixbuf_rgb_new(gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src));
    reference::niveau_de_gris(src, g.get());
    return g;
}

// One start-up picture and what picture 0 must look like once loaded. The alpha field applies to
// picture 0 alone: pictures 1 and 2 must have none whatever its value. The label goes into the
// failure messages and, through test_name, into the test's name.
struct StartCase {
    const char* label;
    std::string path;
    int width, height;
    bool alpha;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.label; }

}  // namespace

using Shell = Atelier;

// Pictures 1 and 2 take picture 0's size without alpha, show its grey
// conversion, and the image widgets show exactly the three buffers.
class ShellStartUp : public Atelier, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ShellStartUp, PicturesAndTitle) {
    const StartCase& t = GetParam();
    start(t.path);
    // A fatal assertion inside a helper returns from that helper only, so the test has to ask
    // before it goes through p_. The other tests that call start() repeat this check for the same
    // reason.
    ASSERT_FALSE(HasFatalFailure());
    GdkPixbuf* pics[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
    GtkImage* images[3] = {p_->image0, p_->image1, p_->image2};
    for (int n = 0; n < 3; ++n) {
        // Fatal, because the size, alpha and pixel checks below all read through these pointers.
        ASSERT_NE(pics[n], nullptr) << t.label << ", picture " << n;
        EXPECT_EQ(gdk_pixbuf_get_width(pics[n]), t.width) << t.label << ", picture " << n;
        EXPECT_EQ(gdk_pixbuf_get_height(pics[n]), t.height) << t.label << ", picture " << n;
        // This compares addresses, not contents: a widget holding an identical copy would fail,
        // since later writes to the buffer would not reach it.
        EXPECT_EQ(gtk_image_get_pixbuf(images[n]), pics[n]) << t.label << ": image" << n << " shows another buffer";
    }
    EXPECT_EQ(bool(gdk_pixbuf_get_has_alpha(pics[0])), t.alpha) << t.label;
    for (int n = 1; n < 3; ++n) {
        EXPECT_FALSE(gdk_pixbuf_get_has_alpha(pics[n])) << t.label << ", picture " << n;
        EXPECT_EQ(gdk_pixbuf_get_bits_per_sample(pics[n]), 8) << t.label;
        EXPECT_EQ(gdk_pixbuf_get_colorspace(pics[n]), GDK_COLORSPACE_RGB) << t.label;
    }
    // The expected pictures form a chain of their own. g2 is made from g1 and not from picture 1,
    // so a wrong picture 1 cannot lend its error to the expectation for picture 2.
    PixbufPtr g1 = grey_of(pics[0]);
    EXPECT_TRUE(same_pixels(g1.get(), pics[1], std::string(t.label) + ": picture 1 = grey of picture 0"));
    PixbufPtr g2 = grey_of(g1.get());
    EXPECT_TRUE(same_pixels(g2.get(), pics[2], std::string(t.label) + ": picture 2 = grey of picture 1"));
    // The title stays untitled even though a path was given: loading the start-up picture does not
    // name the window.
    EXPECT_STREQ(gtk_window_get_title(p_->mainwindow), "Untitled - ") << t.label;
}

// The labels contain spaces, which GoogleTest does not accept in test names, hence the pass
// through test_name. Two labels that gave the same name would be refused as duplicates.
INSTANTIATE_TEST_SUITE_P(
    Shell, ShellStartUp,
    ::testing::Values(StartCase{"default picture", "images/ovra.jpg", 600, 400, false},
                      StartCase{"photograph", test_photo_path("chelsea.png"), 451, 300, false},
                      StartCase{"picture with alpha", test_photo_path("astronaut-small-alpha.png"), 160, 160, true}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return test_name(i.param.label); });

// A start-up picture that is missing, not a picture, or a folder: no view,
// and a message.
class ShellUnreadable : public Atelier, public ::testing::WithParamInterface<const char*> {};

// Calls presentation_create directly with its own builder, because failure is the expected result
// here. The interface file itself is valid, so the picture path is the only thing that can be at
// fault.
TEST_P(ShellUnreadable, StartUpFailsNamingIt) {
    const std::string path = GetParam();
    GtkBuilder* b = gtk_builder_new();
    ASSERT_NE(gtk_builder_add_from_file(b, INTERFACE_FILE, nullptr), 0u);
    GError* e = nullptr;
    Presentation* p = presentation_create(b, path.c_str(), &e);
    EXPECT_EQ(p, nullptr) << path;
    // Fatal, since the message is read through this pointer next.
    ASSERT_NE(e, nullptr) << path;
    EXPECT_NE(std::string(e->message).size(), 0u) << path;
    g_error_free(e);
    // GTK keeps its own reference to top-level windows, so dropping the builder would leave them
    // alive. They are destroyed first, while the builder can still look them up by name.
    for (const char* w : {"mainwindow", "commandwindow", "informationwindow", "aboutdialog"})
        gtk_widget_destroy(GTK_WIDGET(gtk_builder_get_object(b, w)));
    g_object_unref(b);
}

// The interface file serves here as a file that exists but holds no picture, and "images" as the
// folder.
INSTANTIATE_TEST_SUITE_P(Shell, ShellUnreadable, ::testing::Values("images/no-such-picture.jpg", INTERFACE_FILE, "images"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return test_name(i.param); });

TEST_F(Shell, InterfaceLackingAnObjectIsReportedByName) {
    GtkBuilder* b = gtk_builder_new();
    // A small interface with one object under a name the shell needs but of the wrong type, and
    // with no main window at all. The length -1 tells GTK that the string ends at its null
    // character.
    ASSERT_NE(gtk_builder_add_from_string(b,
                                          "<interface><object class=\"GtkToggleButton\" id=\"togglebutton1\"/>"
                                          "<object class=\"GtkLabel\" id=\"commandwindow\"/></interface>",
                                          -1, nullptr),
              0u);
    GError* e = nullptr;
    EXPECT_EQ(presentation_create(b, "images/ovra.jpg", &e), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(g_error_matches(e, presentation_error_quark(), PRESENTATION_ERREUR_INTERFACE));
    // The message must give both the name and the type found. It has to mention this object even
    // though others, such as mainwindow, are absent altogether.
    EXPECT_NE(std::string(e->message).find("'commandwindow' is a GtkLabel"), std::string::npos) << e->message;
    g_error_free(e);
    // Neither object is a top-level window, so releasing the builder is enough and nothing needs
    // destroying by hand.
    g_object_unref(b);
}

// Every slider and spin button has the range, increments, display and
// starting value the registry holds for it.
class ShellControl : public Atelier, public ::testing::WithParamInterface<ReglageFenetre> {};

TEST_P(ShellControl, TakesItsRangeAndStartFromTheRegistry) {
    const ReglageFenetre& r = GetParam();
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    GObject* o = object(r.widget);
    ASSERT_NE(o, nullptr) << r.widget;
    const double depart = r.depart;
    // The 'curseur' flag decides which widget type is required. The two types expose range and
    // increments through different calls, so each branch reads them its own way and compares them
    // with the same registry fields.
    if (r.curseur) {
        ASSERT_TRUE(GTK_IS_HSCALE(o)) << r.widget;
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(o));
        EXPECT_EQ(gtk_scale_get_digits(GTK_SCALE(o)), r.chiffres) << r.widget;
        // A negative 'arrondi' means that no rounding is checked. Rounding is separate from the
        // digits tested above: those set how the value is shown, these how a dragged value is
        // rounded.
        if (r.arrondi >= 0) {
            EXPECT_EQ(gtk_range_get_round_digits(GTK_RANGE(o)), r.arrondi) << r.widget;
        }
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_lower(a), r.min) << r.widget;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(a), r.max) << r.widget;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_step_increment(a), r.pas) << r.widget;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_page_increment(a), r.page) << r.widget;
        EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(o)), depart) << r.widget;
    } else {
        ASSERT_TRUE(GTK_IS_SPIN_BUTTON(o)) << r.widget;
        double lo, hi, step, page;
        gtk_spin_button_get_range(GTK_SPIN_BUTTON(o), &lo, &hi);
        gtk_spin_button_get_increments(GTK_SPIN_BUTTON(o), &step, &page);
        EXPECT_DOUBLE_EQ(lo, r.min) << r.widget;
        EXPECT_DOUBLE_EQ(hi, r.max) << r.widget;
        EXPECT_DOUBLE_EQ(step, r.pas) << r.widget;
        EXPECT_DOUBLE_EQ(page, r.page) << r.widget;
        EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(o)), depart) << r.widget;
    }
}

// The widget's name is used as the test name unchanged, so it must be unique in the registry and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shell, ShellControl, ::testing::ValuesIn(reglages_fenetre()),
                         [](const ::testing::TestParamInfo<ReglageFenetre>& i) { return std::string(i.param.widget); });

// Right after start-up each command reads the settings the registry starts
// the window at: the option defaults, or the window's own start where the
// registry records one (no smart blur direction, quantisation level 1).
class ShellStart : public Atelier, public ::testing::WithParamInterface<const char*> {};

// Builds the expected settings from the registry's start texts, reads the actual ones from the
// fresh window, and requires both to succeed or both to fail before comparing them option by
// option.
TEST_P(ShellStart, CommandReadsTheRegistrysWindowStart) {
    const FiltreRegistre* f = registre_trouver(GetParam());
    ASSERT_NE(f, nullptr) << GetParam();
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::pair<std::string, std::string>> attendues;
    bool complet = true;
    for (const OptionFiltre& o : f->options) {
        const char* texte = registre_texte_depart_fenetre(o);
        // Null and empty differ: a null text leaves the option out of the expected list, while an
        // empty one is still added but marks the command as not ready to run.
        if (texte == nullptr) continue;
        if (texte[0] == '\0') complet = false;  // an empty list: nothing to run
        attendues.emplace_back(o.nom, texte);
    }
    Reglages attendu;
    std::string erreur;
    // The short circuit matters: with an empty list registre_regler is not called, 'complet' stays
    // false, and the window's reading is then expected to fail as well.
    complet = complet && registre_regler(*f, attendues, &attendu, &erreur);

    Reglages lu;
    const bool lisible = lecture_reglages(p_, *f, &lu, &erreur);
    EXPECT_EQ(lisible, complet) << f->nom << ": " << erreur;
    // When both sides refuse there are no settings to compare. When only one does, the expectation
    // above has already recorded the failure.
    if (!lisible || !complet) return;
    for (const OptionFiltre& o : f->options) {
        EXPECT_EQ(lu.a(o.nom), attendu.a(o.nom)) << f->nom << " --" << o.nom;
        // The expectation above does not stop the loop, so this skip keeps the value lookups from
        // running for an option that either side lacks.
        if (!lu.a(o.nom) || !attendu.a(o.nom)) continue;
        EXPECT_EQ(lu.valeurs.at(o.nom).entiers, attendu.valeurs.at(o.nom).entiers) << f->nom << " --" << o.nom;
        // Whole numbers must match exactly, while the real value is allowed the few units in the
        // last place that EXPECT_DOUBLE_EQ tolerates.
        EXPECT_DOUBLE_EQ(lu.valeurs.at(o.nom).reel, attendu.valeurs.at(o.nom).reel) << f->nom << " --" << o.nom;
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellStart, ::testing::ValuesIn(filtres_de_la_fenetre()),
                         [](const ::testing::TestParamInfo<const char*>& i) { return test_name(i.param); });

// The twelve commands of the interface file are among the filters the
// descriptions give a page of the command window.
TEST(ShellFilters, TheCommandWindowOffersTheTwelveCommands) {
    // The check goes one way only: each of the twelve names must be offered, but further filters
    // with a page do not fail the test.
    const std::vector<const char*> offerts = filtres_de_la_fenetre();
    for (const char* nom : {"grey", "bw", "brightness", "contrast", "pastel", "quantize", "pixelate", "blur", "edges",
                            "cartoon", "smart-blur", "canny"})
        EXPECT_NE(std::find_if(offerts.begin(), offerts.end(), [&](const char* o) { return std::string(o) == nom; }),
                  offerts.end())
            << nom << " has no page in the command window";
}

// The family choices and direction buttons the commands read carry the
// registry's names, in the registry's order.
TEST_F(Shell, ChoiceButtonsCarryTheRegistrysNames) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    // The widgets the window reads for an option, by the interface file's names.
    auto noms = [&](const char* filtre, const char* option) {
        std::vector<std::string> n;
        // A missing widget becomes "(none)" instead of being dropped, so the list keeps its length
        // and positions and the comparison fails with a readable name. The name read is the id
        // given in the interface file.
        for (GObject* o : lecture_widgets(p_, *registre_option(*registre_trouver(filtre), option)))
            n.push_back(o ? gtk_buildable_get_name(GTK_BUILDABLE(o)) : "(none)");
        return n;
    };
    // Each pair holds the registry's filter name and the word used in the widget names, which
    // differ for smart-blur: its buttons start with "radiobutton_smart_". The first pair is
    // spelled out because it fixes the element type for the other two.
    for (const auto& [filtre, commande] : {std::pair{"canny", "canny"}, {"smart-blur", "smart"}, {"cartoon", "cartoon"}}) {
        const std::vector<std::string> choix = noms(filtre, "family");
        // The sizes are compared fatally first, since the loop uses one index for both lists.
        ASSERT_EQ(choix.size(), registre_familles().size()) << commande;
        for (std::size_t k = 0; k < choix.size(); ++k)
            EXPECT_EQ(choix[k], std::string("radiobutton_") + commande + "_" + registre_familles()[k].nom)
                << commande << " choice " << k;
    }
    const std::vector<std::string> directions = noms("smart-blur", "directions");
    ASSERT_EQ(directions.size(), registre_directions().size());
    for (std::size_t d = 0; d < directions.size(); ++d)
        EXPECT_EQ(directions[d], std::string("checkbutton_smart_") + registre_directions()[d]) << "direction " << d;
    const std::vector<std::string> lissages = noms("canny", "blur");
    ASSERT_EQ(lissages.size(), 6u);
    // The widget names count from 1 and the list from 0, so entry 0 must be
    // radiobutton_canny_blur1 and entry 5 radiobutton_canny_blur6.
    for (std::size_t k = 0; k < lissages.size(); ++k)
        EXPECT_EQ(lissages[k], "radiobutton_canny_blur" + std::to_string(k + 1));
}

// Each kernel button and its icon are named as the registry names the
// kernel, the name atelier-cli --kernels prints beside its table.
TEST_F(Shell, KernelButtonsCarryTheRegistrysKernelNames) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < NB_FILTRES; ++i) {
        // GTK returns a new copy of the tooltip, which must be freed. It is null when no tooltip
        // is set, hence the fatal check before a string is built from it.
        gchar* tip = gtk_widget_get_tooltip_text(GTK_WIDGET(p_->checkbutton_filtre[i]));
        ASSERT_NE(tip, nullptr) << "kernel " << i;
        EXPECT_EQ(std::string(tip), registre_nom_noyau(i)) << "kernel " << i;
        g_free(tip);
    }
    // Two names written out in full fix the wording itself. The loop above only shows that window
    // and registry agree, and would still pass if both changed together.
    EXPECT_EQ(registre_nom_noyau(11), "Sobel direction 0 (11)");
    EXPECT_EQ(registre_nom_noyau(0), "laplacien carré (0)");
}

// Choices made at start-up, and those the interface file leaves active.
TEST_F(Shell, StartingChoices) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(is_active(p_->radiobutton_blur[0]));
    EXPECT_TRUE(is_active(p_->radiobutton_canny_croix));
    EXPECT_TRUE(is_active(p_->radiobutton_smart_sobel));
    EXPECT_TRUE(is_active(p_->radiobutton_cartoon_sobel));
    // The shell starts by reading picture 0 and writing picture 1.
    EXPECT_TRUE(is_active(p_->radiobutton_entree0));
    EXPECT_TRUE(is_active(p_->radiobutton_sortie1));
    EXPECT_TRUE(is_active(p_->radiobutton_canny_blur1));
    for (int i = 0; i < NB_FILTRES; ++i) EXPECT_FALSE(is_active(p_->checkbutton_filtre[i])) << "kernel " << i;
}

// Started from another working directory, the window finds its interface
// file and every icon in the program's data; the icons keep their names.
TEST_F(Shell, IconsFoundFromAnotherWorkingDirectory) {
    // The starting directory is kept for two uses: making the picture's path absolute, and going
    // back at the end.
    gchar* data = g_get_current_dir();
    gchar* elsewhere = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    // The working directory belongs to the whole process, so it must be restored before the test
    // ends, or relative paths such as "images/ovra.jpg" would fail in the tests that follow.
    ASSERT_EQ(g_chdir(elsewhere), 0);
    start(std::string(data) + "/images/ovra.jpg");
    // The result is stored rather than asserted here: an early return would leave the process in
    // the temporary folder and skip the clean-up. The assertion comes once the directory is
    // restored.
    const bool started = !HasFatalFailure();
    int icons = 0;
    // p_ may be null after a failed start, so each table falls back to null and is skipped in the
    // loop.
    for (GtkTable* t : {p_ ? p_->table_blur : nullptr, p_ ? p_->table_filtres_autres : nullptr,
                        p_ ? p_->table_filtres_sobel : nullptr, p_ ? p_->table_filtres_kirsch : nullptr}) {
        if (t == nullptr) continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(t));
        for (GList* l = children; l != nullptr; l = l->next) {
            const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(l->data), ICON_FILE_KEY));
            // Buttons and separators carry no icon name and are passed over, so the counter sees
            // icons only.
            if (name == nullptr) continue;
            ++icons;
            EXPECT_EQ(std::string(name, 4), "img/") << name;
            // The stored name stays relative, so this is what shows that the file was really
            // found: an icon held in any other form, such as GTK's stock image for a broken file,
            // fails.
            EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(l->data)), GTK_IMAGE_PIXBUF) << name << " not loaded";
        }
        // This frees the list alone; the widgets in it still belong to the table.
        g_list_free(children);
    }
    EXPECT_EQ(g_chdir(data), 0);
    g_rmdir(elsewhere);
    g_free(elsewhere);
    g_free(data);
    ASSERT_TRUE(started);
    // Six blur icons, three in the "autres" grid, and eight each in the Sobel and Kirsch grids
    // make 25. The total also catches a grid that was skipped or left empty.
    EXPECT_EQ(icons, 6 + 3 + 8 + 8);
}

// Every grid: button in column 0 and icon in column 1 at row 2r, a separator
// spanning both columns between entries only, icons named with two digits.
TEST_F(Shell, KernelGridsLayout) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    // The expected content of one grid. 'first' is the index in checkbutton_filtre of the grid's
    // top entry, so first 11 with count 8 covers kernels 11 to 18. Kernels 0 to 2 sit on the last
    // page, not the first.
    struct Grid {
        const char* id;
        GtkTable* table;
        int page;  // notebook_contour page, -1 for the blur grid
        int first, count;
    };
    const Grid grids[] = {
        {"table_blur", p_->table_blur, -1, 0, 6},
        {"table_filtres_croix", p_->table_filtres_croix, 0, 3, 8},
        {"table_filtres_sobel", p_->table_filtres_sobel, 1, 11, 8},
        {"table_filtres_scharr", p_->table_filtres_scharr, 2, 19, 8},
        {"table_filtres_prewitt_a", p_->table_filtres_prewitt_a, 3, 27, 8},
        {"table_filtres_prewitt_b", p_->table_filtres_prewitt_b, 4, 35, 8},
        {"table_filtres_kirsch", p_->table_filtres_kirsch, 5, 43, 8},
        {"table_filtres_autres", p_->table_filtres_autres, 6, 0, 3},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.id);
        guint rows = 0, cols = 0;
        gtk_table_get_size(g.table, &rows, &cols);
        // Entries and separators alternate and no separator follows the last entry: 8 entries take
        // 15 rows, 6 take 11 and 3 take 5.
        EXPECT_EQ(rows, guint(2 * g.count - 1));
        EXPECT_EQ(cols, 2u);
        if (g.page >= 0) {
            // The page must be the table itself; a container wrapped around it would change the
            // pointer and fail.
            EXPECT_EQ(gtk_notebook_get_nth_page(p_->notebook_contour, g.page), GTK_WIDGET(g.table)) << "page " << g.page;
        }

        std::set<int> separator_rows;
        int buttons = 0, icons = 0;
        GList* children = gtk_container_get_children(GTK_CONTAINER(g.table));
        for (GList* l = children; l != nullptr; l = l->next) {
            GtkWidget* w = GTK_WIDGET(l->data);
            guint left, right, top, bottom;
            gtk_container_child_get(GTK_CONTAINER(g.table), w, "left-attach", &left, "right-attach", &right,
                                    "top-attach", &top, "bottom-attach", &bottom, nullptr);
            EXPECT_EQ(bottom, top + 1);
            if (GTK_IS_HSEPARATOR(w)) {
                EXPECT_EQ(top % 2, 1u) << "separator on an entry row " << top;
                EXPECT_EQ(left, 0u);
                EXPECT_EQ(right, 2u);
                separator_rows.insert(int(top));
                continue;
            }
            ASSERT_EQ(top % 2, 0u) << "entry on a separator row " << top;
            // Entries sit on even rows, so halving the row gives the entry's index: row 6 of the
            // Sobel grid is entry 3, hence kernel 14.
            const int r = int(top / 2);
            if (left == 0) {
                ++buttons;
                GtkWidget* expected = g.page < 0 ? GTK_WIDGET(p_->radiobutton_blur[r])
                                                 : GTK_WIDGET(p_->checkbutton_filtre[g.first + r]);
                EXPECT_EQ(w, expected) << "button at row " << top;
                int wr, hr;
                gtk_widget_get_size_request(w, &wr, &hr);
                EXPECT_EQ(wr, 40);
                EXPECT_EQ(hr, 57);
            } else {
                ++icons;
                ASSERT_TRUE(GTK_IS_IMAGE(w));
                char expected[32];
                // Blur icons count from 1 and kernel icons from 0. The first blur entry expects
                // img/blur01.png, the first Sobel entry img/f11.png, and kernel 3 img/f03.png.
                if (g.page < 0)
                    std::snprintf(expected, sizeof expected, "img/blur%02d.png", r + 1);
                else
                    std::snprintf(expected, sizeof expected, "img/f%02d.png", g.first + r);
                const char* icon = static_cast<const char*>(g_object_get_data(G_OBJECT(w), ICON_FILE_KEY));
                ASSERT_NE(icon, nullptr);
                EXPECT_STREQ(icon, expected) << "row " << top;
                gfloat xalign, yalign;
                gtk_misc_get_alignment(GTK_MISC(w), &xalign, &yalign);
                EXPECT_EQ(xalign, 0.0f);
            }
        }
        g_list_free(children);
        // The checks above only judge children that are present, so the totals are needed to
        // notice a missing button or icon.
        EXPECT_EQ(buttons, g.count);
        EXPECT_EQ(icons, g.count);
        std::set<int> expected_rows;
        // For a grid of 3 entries this gives rows 1 and 3, and for 8 entries the odd rows from 1
        // to 13.
        for (int r = 1; r < g.count; ++r) expected_rows.insert(2 * r - 1);
        EXPECT_EQ(separator_rows, expected_rows);
    }
    // The blur choices are one group.
    set_active(p_->radiobutton_blur[3], true);
    // Activating one choice must release the others, which happens only if all the buttons share
    // one radio group.
    for (int k = 0; k < NB_FLOUS; ++k) EXPECT_EQ(is_active(p_->radiobutton_blur[k]), k == 3) << "blur " << k;
}

TEST_F(Shell, RoutingOfEveryInputAndOutputChoice) {
    start(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    // The widgets need to be realized on screen, because the pending redraws are read from their
    // GDK windows further down.
    gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
    pump_events();
    GtkRadioButton* inputs[3] = {p_->radiobutton_entree0, p_->radiobutton_entree1, p_->radiobutton_entree2};
    GtkRadioButton* outputs[2] = {p_->radiobutton_sortie1, p_->radiobutton_sortie2};
    GdkPixbuf* pics[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
    GtkImage* images[3] = {p_->image0, p_->image1, p_->image2};
    for (int in = 0; in < 3; ++in)
        for (int out = 1; out <= 2; ++out) {
            SCOPED_TRACE("input " + std::to_string(in) + ", output " + std::to_string(out));
            set_active(inputs[in], true);
            set_active(outputs[out - 1], true);
            // Addresses are compared, since a command must work on the shell's own buffers and not
            // on copies. The six combinations include those where input and output are the same
            // picture.
            EXPECT_EQ(get_entree(), pics[in]);
            EXPECT_EQ(get_sortie(), pics[out]);
            // Toggling the buttons can queue redraws of its own, so these are drained first. No
            // events are processed after refresh_sortie, as that would carry out the very redraw
            // being looked for.
            pump_events();
            refresh_sortie();
            // Only the output's image widget has a redraw pending.
            for (int n = 0; n < 3; ++n) {
                // This call hands the pending region to the caller and clears it from the window,
                // so the region must be destroyed here. A GtkImage has no window of its own and
                // uses an ancestor's, so the test relies on the three images lying in different
                // windows.
                GdkRegion* pending = gdk_window_get_update_area(GTK_WIDGET(images[n])->window);
                EXPECT_EQ(pending != nullptr, n == out) << "image" << n;
                if (pending) gdk_region_destroy(pending);
            }
        }
}

TEST_F(Shell, Titles) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    const std::string long_name(600, 'n');
    // A null and an empty name both give the untitled form. Otherwise the title keeps what follows
    // the last separator of either kind, so "a/b\c.jpg" gives "c.jpg". The 600-letter name must
    // come through uncut; its entry points into long_name, which has to outlive the table.
    const struct {
        const char* name;
        std::string title;
    } cases[] = {
        {nullptr, "Untitled - "},
        {"", "Untitled - "},
        {"photo.jpg", "photo.jpg - "},
        {"/home/user/images/photo.png", "photo.png - "},
        {"C:\\images\\photo.jpg", "photo.jpg - "},
        {"a/b\\c.jpg", "c.jpg - "},
        {"a\\b/c.jpg", "c.jpg - "},
        {long_name.c_str(), long_name + " - "},
    };
    for (const auto& t : cases) {
        presentation_set_title(p_, t.name);
        EXPECT_EQ(std::string(gtk_window_get_title(p_->mainwindow)), t.title) << (t.name ? t.name : "(null)");
    }
}

namespace {

// Imitates the window manager's close request. GTK destroys a window whose delete event no handler
// stops, so this shows whether the shell intercepts it. The widget must already be realized, since
// its GDK window is put into the event.
void send_delete_event(GtkWidget* w) {
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // otherwise the widget would lose one it still counts on.
    e->any.window = GDK_WINDOW(g_object_ref(w->window));
    e->any.send_event = TRUE;
    gtk_main_do_event(e);
    gdk_event_free(e);
}

}  // namespace

// Every secondary window is shown by its menu item and hidden, never
// destroyed, by its close button or by the window frame; hidden windows keep
// their settings.
TEST_F(Shell, WindowCommandsShowAndHide) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
    struct Win {
        const char* menu;
        GtkWidget* window;
        const char* close_button;  // null: the about box's response
    };
    const Win wins[] = {
        {"imagemenuitem_command", GTK_WIDGET(p_->commandwindow), "button_command_fermer"},
        {"imagemenuitem_information", GTK_WIDGET(p_->informationwindow), "button_info_fermer"},
        {"imagemenuitem_about", GTK_WIDGET(p_->aboutdialog), nullptr},
    };
    for (const Win& w : wins) {
        SCOPED_TRACE(w.menu);
        g_object_add_weak_pointer(G_OBJECT(w.window), reinterpret_cast<gpointer*>(const_cast<GtkWidget**>(&w.window)));
        EXPECT_FALSE(gtk_widget_get_visible(w.window));
        gtk_menu_item_activate(GTK_MENU_ITEM(object(w.menu)));
        EXPECT_TRUE(gtk_widget_get_visible(w.window));
        gtk_menu_item_activate(GTK_MENU_ITEM(object(w.menu)));  // already shown: unchanged
        EXPECT_TRUE(gtk_widget_get_visible(w.window));
        pump_events();
        // The about box has no named button to click. The response sent in its place is the one
        // GTK's own Close button gives in that dialog.
        if (w.close_button)
            click(w.close_button);
        else
            gtk_dialog_response(GTK_DIALOG(w.window), GTK_RESPONSE_CANCEL);
        EXPECT_FALSE(gtk_widget_get_visible(w.window));

        // The window is shown again because the first closing hid it, and the close through the
        // frame has to start from a visible window.
        gtk_menu_item_activate(GTK_MENU_ITEM(object(w.menu)));
        pump_events();
        send_delete_event(w.window);
        pump_events();
        ASSERT_NE(w.window, nullptr) << "closing through the frame destroyed the window";
        EXPECT_FALSE(gtk_widget_get_visible(w.window));
        // Showing it once more after the frame was closed proves that the window is still usable
        // and its menu item still connected.
        gtk_menu_item_activate(GTK_MENU_ITEM(object(w.menu)));
        EXPECT_TRUE(gtk_widget_get_visible(w.window));
        gtk_widget_hide(w.window);
        g_object_remove_weak_pointer(G_OBJECT(w.window),
                                     reinterpret_cast<gpointer*>(const_cast<GtkWidget**>(&w.window)));
    }
    // Settings survive hiding.
    gtk_menu_item_activate(GTK_MENU_ITEM(object("imagemenuitem_command")));
    // Both values differ from the start-up state, where no kernel is checked, so a window rebuilt
    // or reset on showing would be noticed. Kernel 20 lies on the Scharr page.
    gtk_range_set_value(GTK_RANGE(p_->hscale_noir_blanc), 200);
    set_active(p_->checkbutton_filtre[20], true);
    click("button_command_fermer");
    gtk_menu_item_activate(GTK_MENU_ITEM(object("imagemenuitem_command")));
    EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(p_->hscale_noir_blanc)), 200);
    EXPECT_TRUE(is_active(p_->checkbutton_filtre[20]));
}

// The main window's destruction ends the main loop, even with the other
// windows showing.
TEST_F(Shell, DestroyingMainWindowEndsMainLoop) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
    gtk_widget_show(GTK_WIDGET(p_->commandwindow));
    gtk_widget_show(GTK_WIDGET(p_->informationwindow));
    // The timeout callback is handed to GLib as a plain function pointer and cannot capture, so
    // the flag is static. It is cleared separately because a static keeps its value if the test is
    // repeated in one process.
    static bool timed_out;
    timed_out = false;
    // The destruction is queued so that it happens inside the running loop; done before gtk_main,
    // there would be no loop to end. Returning FALSE makes it run once.
    g_idle_add(
        [](gpointer data) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(static_cast<Presentation*>(data)->mainwindow));
            return FALSE;
        },
        p_);
    // Ends the loop after ten seconds if the destruction did not, so that a failure is reported
    // instead of hanging the whole run.
    const guint guard = g_timeout_add_seconds(
        10,
        [](gpointer) -> gboolean {
            timed_out = true;
            gtk_main_quit();
            return FALSE;
        },
        nullptr);
    gtk_main();
    EXPECT_FALSE(timed_out) << "the main loop did not end";
    // Once fired, the timeout has removed itself by returning FALSE and its id is no longer valid.
    // If it has not fired it must be removed, or it could end the loop of a later test.
    if (!timed_out) g_source_remove(guard);
    p_->mainwindow = nullptr;  // already destroyed
}

// The main window fits a 1366x768 screen whatever the picture's size: the
// pictures scroll instead of growing the window. A picture larger than the
// screen both ways shows it.
TEST_F(Shell, MainWindowFitsSmallScreenWithLargePicture) {
    gchar* dir = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    const std::string big = std::string(dir) + "/big.jpg";
    // At 1500 by 900 the picture exceeds 1366 by 768 in both directions.
    PixbufPtr noise = make_noise(1500, 900, 7);
    ASSERT_TRUE(gdk_pixbuf_save(noise.get(), big.c_str(), "jpeg", nullptr, nullptr));
    start(big);
    // The picture is in memory once start() returns, so the file can go. This comes before the
    // failure check so that a failed start leaves nothing behind; the folder can only be removed
    // after its file.
    g_unlink(big.c_str());
    g_rmdir(dir);
    g_free(dir);
    ASSERT_FALSE(HasFatalFailure());
    gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
    gtk_widget_show(GTK_WIDGET(p_->commandwindow));
    pump_events();
    for (GtkWindow* w : {p_->mainwindow, p_->commandwindow}) {
        int width, height;
        gtk_window_get_size(w, &width, &height);
        EXPECT_LE(width, 1366) << gtk_window_get_title(w);
        // gtk_window_get_size leaves out the frame added by the window manager, and a limit of 740
        // keeps 28 of the 768 pixels free for it.
        EXPECT_LE(height, 740) << gtk_window_get_title(w);
    }
    // The working picture keeps its full width, so the window did not fit merely because the
    // picture had been scaled down.
    EXPECT_EQ(gdk_pixbuf_get_width(p_->pixbuf1.get()), 1500);
}
