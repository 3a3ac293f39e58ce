// The main window as a workbench, on the real widgets of a shown window:
// zoom commands and shortcuts, Ctrl + wheel, the pixel read-out, the status
// bar, the busy cursor, undo and redo, the question before unsaved results
// are lost (Open, drop, Quit, closing the window), the open dialog's
// patterns.
#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

#include <cmath>

#include "fenetre/commande.h"
#include "fenetre/echelle.h"
#include "fenetre/historique.h"
#include "fenetre/statut.h"
#include "fenetre/vue.h"
#include "gui_attente.h"
#include "gui_fixture.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The chooser's filters match names as the toolkit matches them.
bool matches(GtkFileFilter* f, const char* name) {
    GtkFileFilterInfo info{};
    info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
    const std::string path = std::string("/photos/") + name;
    info.filename = path.c_str();
    info.display_name = name;
    return gtk_file_filter_filter(f, &info);
}

}  // namespace

class Workbench : public Atelier {
protected:
    void show(const std::string& picture = "images/ovra.jpg") {
        start(picture);
        ASSERT_FALSE(HasFatalFailure());
        gtk_window_resize(p_->mainwindow, 1000, 600);
        gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
        ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(p_->image2)); })) << "never mapped";
        settle();
    }
    void settle() {
        pump_events();
        gdk_window_process_all_updates();
        pump_events();
    }
    void activate_item(const char* nom) {
        GtkWidget* item = menus_element(p_, nom);
        ASSERT_NE(item, nullptr) << nom;
        gtk_menu_item_activate(GTK_MENU_ITEM(item));
        settle();
    }
    // A shortcut typed in 'window', as the toolkit dispatches it.
    bool shortcut(GtkWindow* window, guint key, GdkModifierType mods) {
        const bool done = gtk_accel_groups_activate(G_OBJECT(window), key, mods);
        settle();
        return done;
    }
    GtkAdjustment* hadj(int i) { return gtk_scrolled_window_get_hadjustment(vue_defilement(p_->vue, i)); }
    GtkAdjustment* vadj(int i) { return gtk_scrolled_window_get_vadjustment(vue_defilement(p_->vue, i)); }
    GtkImage* image(int i) {
        GtkImage* images[3] = {p_->image0, p_->image1, p_->image2};
        return images[i];
    }
    // Screen position (root window) of picture pixel (x, y) in pane i.
    void screen_point(int i, int x, int y, gint* sx, gint* sy) {
        GtkWidget* w = GTK_WIDGET(image(i));
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        GdkPixbuf* pic = gtk_image_get_pixbuf(image(i));
        const double z = vue_zoom(p_->vue, i);
        const int zw = taille_zoomee(gdk_pixbuf_get_width(pic), z), zh = taille_zoomee(gdk_pixbuf_get_height(pic), z);
        const int ox = a.x + (a.width - zw) / 2, oy = a.y + (a.height - zh) / 2;
        gint rx = 0, ry = 0;
        gdk_window_get_origin(gtk_widget_get_window(w), &rx, &ry);
        *sx = rx + ox + int(std::floor((x + 0.5) * z));
        *sy = ry + oy + int(std::floor((y + 0.5) * z));
    }
    // The wheel turned up at (x, y) of 'window', as the toolkit receives it.
    void wheel(GdkWindow* window, int x, int y, GdkModifierType state) {
        GdkEvent* e = gdk_event_new(GDK_SCROLL);
        e->scroll.window = GDK_WINDOW(g_object_ref(window));
        e->scroll.send_event = TRUE;
        e->scroll.time = GDK_CURRENT_TIME;
        e->scroll.x = x;
        e->scroll.y = y;
        e->scroll.state = state;
        e->scroll.direction = GDK_SCROLL_UP;
        e->scroll.device = gdk_display_get_core_pointer(gdk_display_get_default());
        gtk_main_do_event(e);
        gdk_event_free(e);
    }
    void run_blur_into(int n) {
        set_active(n == 1 ? p_->radiobutton_sortie1 : p_->radiobutton_sortie2, true);
        click("button_command_blur");
        settle();
    }
    void run_pixelate_into(int n) {
        set_active(n == 1 ? p_->radiobutton_sortie1 : p_->radiobutton_sortie2, true);
        click("button_command_pixeliser");
        settle();
    }
};

// Zoom commands -------------------------------------------------------------

struct ZoomCase {
    const char* label;
    const char* item;  // menu item, or null for the shortcut
    guint key;
    GdkModifierType mods;
    double from, expected;  // expected < 0: fitted
};

class ZoomCommands : public Workbench, public ::testing::WithParamInterface<ZoomCase> {};

// Every zoom command, from its menu item and from its shortcut typed in the
// main window and in the command window, sets the same zoom on the three
// panes.
TEST_P(ZoomCommands, SetTheZoomOfTheThreePanes) {
    const ZoomCase& t = GetParam();
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    gtk_widget_show(GTK_WIDGET(p_->commandwindow));
    settle();
    const double fitted = vue_zoom(p_->vue, 0);
    ASSERT_LT(fitted, 1.0);
    for (GtkWindow* where : {p_->mainwindow, p_->commandwindow}) {
        vue_zoom_fixer(p_->vue, t.from);
        settle();
        if (t.item != nullptr) {
            if (where == p_->commandwindow) continue;
            activate_item(t.item);
        } else {
            EXPECT_TRUE(shortcut(where, t.key, t.mods)) << t.label << ": shortcut not taken in "
                                                        << gtk_window_get_title(where);
        }
        const double want = t.expected < 0 ? fitted : t.expected;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(vue_zoom(p_->vue, i), want, 1e-9) << t.label << ", pane " << i << ", from "
                                                          << gtk_window_get_title(where);
        EXPECT_EQ(vue_ajustee(p_->vue), t.expected < 0) << t.label;
    }
}

const auto CTRL = GDK_CONTROL_MASK;
const auto CTRL_SHIFT = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

INSTANTIATE_TEST_SUITE_P(
    MenuAndShortcuts, ZoomCommands,
    ::testing::Values(ZoomCase{"menu fit", "ajuster", 0, CTRL, 2.0, -1},
                      ZoomCase{"menu 100 %", "zoom_reel", 0, CTRL, 0.5, 1.0},
                      ZoomCase{"menu in", "zoom_plus", 0, CTRL, 1.0, 1.25},
                      ZoomCase{"menu out", "zoom_moins", 0, CTRL, 1.0, 0.8},
                      ZoomCase{"Ctrl+0 fits", nullptr, GDK_0, CTRL, 2.0, -1},
                      ZoomCase{"Ctrl+1 is 100 %", nullptr, GDK_1, CTRL, 0.5, 1.0},
                      ZoomCase{"Ctrl+Shift+0 is 100 %", nullptr, GDK_0, CTRL_SHIFT, 0.5, 1.0},
                      ZoomCase{"Ctrl+plus", nullptr, GDK_plus, CTRL, 1.0, 1.25},
                      ZoomCase{"Ctrl+=", nullptr, GDK_equal, CTRL, 1.0, 1.25},
                      ZoomCase{"Ctrl+keypad +", nullptr, GDK_KP_Add, CTRL, 1.0, 1.25},
                      ZoomCase{"Ctrl+minus", nullptr, GDK_minus, CTRL, 1.0, 0.8},
                      ZoomCase{"in stops at 8x", nullptr, GDK_plus, CTRL, 8.0, 8.0},
                      ZoomCase{"out stops at 1/16", nullptr, GDK_minus, CTRL, 1.0 / 16, 1.0 / 16}));

// Ctrl + wheel over a pane zooms about the pointer: the picture pixel under
// it stays under it, and the linked panes follow with the same zoom and
// scroll. The wheel alone scrolls.
TEST_F(Workbench, CtrlWheelZoomsAboutThePointer) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    // Zoomed in enough that the picture overflows the pane both ways, so
    // that any point can be kept under the pointer.
    vue_zoom_fixer(p_->vue, 2.0);
    settle();
    const int px = 300, py = 200;
    gint sx = 0, sy = 0;
    screen_point(1, px, py, &sx, &sy);
    GdkWindow* bin = gtk_viewport_get_bin_window(GTK_VIEWPORT(gtk_widget_get_parent(GTK_WIDGET(p_->image1))));
    gint bx = 0, by = 0;
    gdk_window_get_origin(bin, &bx, &by);
    for (int step = 0; step < 3; ++step) {
        const double before = vue_zoom(p_->vue, 1);
        wheel(bin, sx - bx, sy - by, GDK_CONTROL_MASK);
        ASSERT_TRUE(wait_until([&] { return vue_zoom(p_->vue, 1) != before; })) << "step " << step;
        settle();
        EXPECT_NEAR(vue_zoom(p_->vue, 1), zoom_suivant(before, 1), 1e-9);
        gdk_window_get_origin(bin, &bx, &by);
        int x = -1, y = -1;
        GtkAllocation a;
        gtk_widget_get_allocation(GTK_WIDGET(p_->image1), &a);
        ASSERT_TRUE(vue_pixel_sous(p_->vue, 1, sx - bx, sy - by, &x, &y));
        EXPECT_NEAR(x, px, 1) << "step " << step;
        EXPECT_NEAR(y, py, 1) << "step " << step;
        for (int i : {0, 2}) {
            EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, i), vue_zoom(p_->vue, 1)) << "pane " << i;
            EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(hadj(i)), gtk_adjustment_get_value(hadj(1))) << "pane " << i;
            EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(vadj(i)), gtk_adjustment_get_value(vadj(1))) << "pane " << i;
        }
    }
    // Without Ctrl the wheel scrolls and keeps the zoom.
    const double zoom = vue_zoom(p_->vue, 1), top = gtk_adjustment_get_value(vadj(1));
    ASSERT_GT(top, 0);
    gdk_window_get_origin(bin, &bx, &by);
    wheel(bin, sx - bx, sy - by, static_cast<GdkModifierType>(0));
    ASSERT_TRUE(wait_until([&] { return gtk_adjustment_get_value(vadj(1)) < top; }));
    EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, 1), zoom);
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(vadj(0)), gtk_adjustment_get_value(vadj(1)));
}

// Unlinked, Ctrl + wheel zooms only the pane under the pointer; the menu
// toggle links them again on pane 0.
TEST_F(Workbench, UnlinkedPaneZoomsAlone) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    GtkWidget* toggle = menus_element(p_, "vues_liees");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(toggle)));
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(toggle), FALSE);
    EXPECT_FALSE(vue_liees(p_->vue));
    const double fitted = vue_zoom(p_->vue, 0);
    vue_zoom_autour(p_->vue, 2, 2.0, 10, 10);
    settle();
    EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, 2), 2.0);
    EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, 0), fitted);
    EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, 1), fitted);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(toggle), TRUE);
    settle();
    EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, 2), fitted);
}

// Pixel read-out and status bar ------------------------------------------------

// The pointer over a known pixel of each pane shows its position and the
// pane's R, G, B values, at 100 % and zoomed in and out.
TEST_F(Workbench, PixelUnderThePointerIsReadOut) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    set_active(p_->radiobutton_sortie2, true);
    click("button_command_pixeliser");  // picture 2 differs from picture 1
    settle();
    GdkDisplay* d = gdk_display_get_default();
    GdkScreen* screen = gdk_screen_get_default();
    // The pointer is put back afterwards: the display outlives the test, and
    // the next test's windows must not open under a pointer left on a pane.
    gint x0 = 0, y0 = 0;
    gdk_display_get_pointer(d, nullptr, &x0, &y0, nullptr);
    for (double z : {1.0, 2.0, 0.5}) {
        vue_zoom_fixer(p_->vue, z);
        settle();
        for (int i = 0; i < 3; ++i) {
            gtk_adjustment_set_value(hadj(i), 0);
            gtk_adjustment_set_value(vadj(i), 0);
        }
        settle();
        GdkPixbuf* pics[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
        for (int i = 0; i < 3; ++i) {
            // Even, so that at 50 % the screen pixel starts at that pixel.
            const int x = 36, y = 52;
            gint sx = 0, sy = 0;
            screen_point(i, x, y, &sx, &sy);
            const Rgb c0 = pixel(pics[0], x, y), c1 = pixel(pics[1], x, y), c2 = pixel(pics[2], x, y);
            char want[160];
            std::snprintf(want, sizeof want, "x %d, y %d   0 : %d %d %d | 1 : %d %d %d | 2 : %d %d %d", x, y, c0[0],
                          c0[1], c0[2], c1[0], c1[1], c1[2], c2[0], c2[1], c2[2]);
            gdk_display_warp_pointer(d, screen, sx, sy);
            EXPECT_TRUE(wait_until([&] { return statut_texte_pixel(p_->statut) == want; }))
                << "zoom " << z << " pane " << i << ": shows '" << statut_texte_pixel(p_->statut) << "', expected '"
                << want << "'";
        }
    }
    gdk_display_warp_pointer(d, screen, x0, y0);
    EXPECT_EQ(statut_texte_taille(p_->statut), "451 × 300");
    EXPECT_EQ(statut_texte_zoom(p_->statut), "Zoom 50 %");
    vue_zoom_fixer(p_->vue, 0.07);
    EXPECT_EQ(statut_texte_zoom(p_->statut), "Zoom 7,0 %");
    vue_zoom_ajuster(p_->vue);
    const std::string ajuste = statut_texte_zoom(p_->statut);
    EXPECT_EQ(ajuste.substr(ajuste.size() - 9), "(ajusté)") << ajuste;
}

// After each filter the status bar names it with its duration; a save says
// where the picture went.
TEST_F(Workbench, StatusBarNamesEachFilterAndEachSave) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* button;
        const char* name;
    } cases[] = {{"button_command_blur", "Flou"},
                 {"button_command_pixeliser", "Pixeliser"},
                 {"button_command_niveau_gris", "Niveaux de gris"},
                 {"button_command_canny", "Canny"}};
    for (const auto& t : cases) {
        click(t.button);
        const std::string m = statut_texte_message(p_->statut);
        EXPECT_EQ(m.rfind(std::string(t.name) + " : ", 0), 0u) << m;
        EXPECT_EQ(m.substr(m.size() - 3), " ms") << m;
    }
    gchar* dir = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    const std::string file = std::string(dir) + "/sortie.jpg";
    ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 2, file.c_str(), dir));
    EXPECT_EQ(statut_texte_message(p_->statut), "Image 2 enregistrée dans " + file);
    g_unlink(file.c_str());
    g_rmdir(dir);
    g_free(dir);
}

// While a long operation runs both windows show the busy cursor and the
// status bar what runs; afterwards the cursor goes back.
TEST_F(Workbench, BusyCursorOnBothWindowsWhileWorking) {
    show();
    ASSERT_FALSE(HasFatalFailure());
    gtk_widget_show(GTK_WIDGET(p_->commandwindow));
    settle();
    GdkWindow* windows[2] = {gtk_widget_get_window(GTK_WIDGET(p_->mainwindow)),
                             gtk_widget_get_window(GTK_WIDGET(p_->commandwindow))};
    {
        Occupation busy(p_, "Canny en cours…");
        for (GdkWindow* w : windows) {
            GdkCursor* c = gdk_window_get_cursor(w);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(gdk_cursor_get_cursor_type(c), GDK_WATCH);
        }
        EXPECT_EQ(statut_texte_message(p_->statut), "Canny en cours…");
    }
    for (GdkWindow* w : windows) EXPECT_EQ(gdk_window_get_cursor(w), nullptr);
}

// Undo and redo --------------------------------------------------------------

// Two filters on the same output are undone one by one, into the same
// buffer the widget shows, and redone; Ctrl+Z and Ctrl+Shift+Z do the same
// from either window.
TEST_F(Workbench, UndoAndRedoTwoFiltersOnOneOutput) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    gtk_widget_show(GTK_WIDGET(p_->commandwindow));
    settle();
    GdkPixbuf* buffer = p_->pixbuf1.get();
    GtkWidget* annuler = menus_element(p_, "annuler");
    GtkWidget* retablir = menus_element(p_, "retablir");
    ASSERT_NE(annuler, nullptr);
    ASSERT_NE(retablir, nullptr);
    EXPECT_FALSE(gtk_widget_get_sensitive(annuler));
    EXPECT_FALSE(gtk_widget_get_sensitive(retablir));

    for (GtkWindow* where : {p_->mainwindow, p_->commandwindow}) {
        SCOPED_TRACE(gtk_window_get_title(where));
        PixbufPtr s0 = copy_of(buffer);
        run_blur_into(1);
        PixbufPtr s1 = copy_of(buffer);
        run_pixelate_into(1);
        PixbufPtr s2 = copy_of(buffer);
        ASSERT_FALSE(same_pixels(s1.get(), s2.get(), ""));
        EXPECT_TRUE(gtk_widget_get_sensitive(annuler));
        // 451 x 300 RGB: 406 kB a step, two steps.
        gchar* memoire = gtk_widget_get_tooltip_text(annuler);
        EXPECT_STREQ(memoire, "Image 1 : 2 pas, image 2 : 0 pas ; 1 Mo gardés (au plus 4 pas par image, 512 Mo)");
        g_free(memoire);

        EXPECT_TRUE(shortcut(where, GDK_z, CTRL));
        EXPECT_TRUE(same_pixels(s1.get(), buffer, "after one undo"));
        EXPECT_TRUE(gtk_widget_get_sensitive(retablir));
        EXPECT_TRUE(shortcut(where, GDK_z, CTRL));
        EXPECT_TRUE(same_pixels(s0.get(), buffer, "after two undos"));
        EXPECT_EQ(p_->pixbuf1.get(), buffer) << "undo replaced the buffer";
        EXPECT_EQ(gtk_image_get_pixbuf(p_->image1), buffer);
        EXPECT_TRUE(shortcut(where, GDK_z, CTRL_SHIFT));
        EXPECT_TRUE(same_pixels(s1.get(), buffer, "after one redo"));
        EXPECT_TRUE(shortcut(where, GDK_z, CTRL_SHIFT));
        EXPECT_TRUE(same_pixels(s2.get(), buffer, "after two redos"));
        EXPECT_FALSE(gtk_widget_get_sensitive(retablir));
        // Back to the start for the next window's round, through the menu.
        activate_item("annuler");
        activate_item("annuler");
        EXPECT_TRUE(same_pixels(s0.get(), buffer, "two undos from the menu"));
        // A new filter drops what could be redone.
        run_blur_into(1);
        EXPECT_FALSE(gtk_widget_get_sensitive(retablir));
        activate_item("annuler");
        EXPECT_TRUE(same_pixels(s0.get(), buffer, "undo of the new filter"));
    }
}

// History is linear across the outputs: undo takes back the last filter,
// whichever output it wrote, and leaves the other output alone.
TEST_F(Workbench, UndoTakesBackTheLastFilterWhicheverOutput) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    PixbufPtr un0 = copy_of(p_->pixbuf1.get()), deux0 = copy_of(p_->pixbuf2.get());
    run_blur_into(1);
    PixbufPtr un1 = copy_of(p_->pixbuf1.get());
    run_pixelate_into(2);
    activate_item("annuler");
    EXPECT_TRUE(same_pixels(deux0.get(), p_->pixbuf2.get(), "picture 2 after the first undo"));
    EXPECT_TRUE(same_pixels(un1.get(), p_->pixbuf1.get(), "picture 1 after the first undo"));
    activate_item("annuler");
    EXPECT_TRUE(same_pixels(un0.get(), p_->pixbuf1.get(), "picture 1 after the second undo"));
    EXPECT_EQ(statut_texte_message(p_->statut), "Annulé : Flou, image 1");
    // Open starts a new history.
    run_blur_into(1);
    ASSERT_TRUE(controle_ouvrir_fichier(c_, "images/ovra.jpg", "images"));
    EXPECT_FALSE(historique_peut_annuler(p_->historique));
    EXPECT_FALSE(gtk_widget_get_sensitive(menus_element(p_, "annuler")));
}

// The history keeps at most four steps per output, and no more than 512 MB
// of pictures in all: the oldest steps go first.
TEST(History, BoundedInStepsAndInBytes) {
    struct Case {
        const char* label;
        int w, h, filtres, pas_attendus;
    };
    const Case cases[] = {
        {"small pictures: four steps", 64, 48, 7, HISTORIQUE_PAS},
        // 7000 x 7000 x 3 bytes = 147 MB a step: three fit in 512 MB.
        {"large pictures: bounded by bytes", 7000, 7000, 5, 3},
    };
    for (const Case& t : cases) {
        Historique* h = historique_creer();
        PixbufPtr un = make_uniform(t.w, t.h, {0, 0, 0});
        PixbufPtr deux = make_uniform(16, 16, {9, 9, 9});
        ASSERT_TRUE(un) << t.label;
        for (int k = 0; k < t.filtres; ++k) {
            EXPECT_TRUE(historique_avant_filtre(h, 1, un.get())) << t.label << " step " << k;
            gdk_pixbuf_fill(un.get(), guint32(k + 1) << 24);  // the "filter": red = k + 1
        }
        EXPECT_TRUE(historique_avant_filtre(h, 2, deux.get())) << t.label;
        EXPECT_EQ(historique_pas(h, 1), t.pas_attendus) << t.label;
        EXPECT_EQ(historique_pas(h, 2), 1) << t.label;
        EXPECT_LE(historique_octets(h), HISTORIQUE_OCTETS) << t.label;
        GdkPixbuf* const sorties[2] = {un.get(), deux.get()};
        EXPECT_EQ(historique_annuler(h, sorties), 2) << t.label;
        // The steps kept are the latest: undoing them all leaves the
        // picture as it was before the oldest step kept.
        for (int k = 0; k < t.pas_attendus; ++k) EXPECT_EQ(historique_annuler(h, sorties), 1) << t.label;
        EXPECT_EQ(historique_annuler(h, sorties), 0) << t.label;
        EXPECT_EQ(pixel(un.get(), 3, 3)[0], t.filtres - t.pas_attendus) << t.label;
        EXPECT_LE(historique_octets(h), HISTORIQUE_OCTETS) << t.label;
        historique_detruire(h);
    }
}

// The kept pictures go to a file of no name in the first folder where one
// can be made (the folder made if missing), else they stay in memory: undo
// and redo give the same pixels either way, and no file is left behind.
int descripteurs_ouverts() {
    int n = 0;
    GDir* d = g_dir_open("/proc/self/fd", 0, nullptr);
    if (d == nullptr) return -1;
    while (g_dir_read_name(d) != nullptr) ++n;
    g_dir_close(d);
    return n;
}

TEST(History, KeptPicturesComeBackFromFilesOrFromMemory) {
    gchar* d = g_dir_make_tmp("atelier-annuler-XXXXXX", nullptr);
    ASSERT_NE(d, nullptr);
    const std::string dossier = d, neuf = dossier + "/neuf";
    g_free(d);
    // Below /dev/null no folder can be made, even by root.
    const struct {
        const char* label;
        std::vector<std::string> dossiers;
        int fichiers;
    } cas[] = {{"folder made", {neuf}, 2},
               {"second folder", {"/dev/null/x", dossier}, 2},
               {"in memory", {"/dev/null/x", "/dev/null/y"}, 0}};
    for (const auto& c : cas) {
        Historique* h = historique_creer_dans(c.dossiers);
        PixbufPtr un = make_noise(97, 61, 3), deux = make_noise(16, 16, 4, true);
        PixbufPtr un0 = copy_of(un.get()), deux0 = copy_of(deux.get());
        const int avant = descripteurs_ouverts();
        ASSERT_TRUE(historique_avant_filtre(h, 1, un.get()) && historique_avant_filtre(h, 2, deux.get())) << c.label;
        EXPECT_EQ(descripteurs_ouverts() - avant, c.fichiers) << c.label << ": files kept open";
        gdk_pixbuf_fill(un.get(), 0x10203000);
        gdk_pixbuf_fill(deux.get(), 0x40506070);
        PixbufPtr un1 = copy_of(un.get()), deux1 = copy_of(deux.get());
        GdkPixbuf* const sorties[2] = {un.get(), deux.get()};
        EXPECT_EQ(historique_annuler(h, sorties), 2) << c.label;
        EXPECT_TRUE(same_pixels(deux0.get(), deux.get(), std::string(c.label) + ": output 2 undone"));
        EXPECT_EQ(historique_annuler(h, sorties), 1) << c.label;
        EXPECT_TRUE(same_pixels(un0.get(), un.get(), std::string(c.label) + ": output 1 undone"));
        EXPECT_EQ(historique_retablir(h, sorties), 1) << c.label;
        EXPECT_TRUE(same_pixels(un1.get(), un.get(), std::string(c.label) + ": output 1 redone"));
        EXPECT_EQ(historique_retablir(h, sorties), 2) << c.label;
        EXPECT_TRUE(same_pixels(deux1.get(), deux.get(), std::string(c.label) + ": output 2 redone"));
        historique_detruire(h);
        EXPECT_EQ(descripteurs_ouverts(), avant) << c.label << ": files not closed";
    }
    // No name was left in either folder, so both can be removed.
    EXPECT_EQ(g_rmdir(neuf.c_str()), 0) << neuf << " was not made, or holds files";
    EXPECT_EQ(g_rmdir(dossier.c_str()), 0) << dossier << " holds files";
}

// The question before unsaved results are lost ---------------------------------

struct PerteCase {
    const char* label;
    bool filter_first;  // a filter made a result in picture 1
    bool saved_after;   // and picture 1 was saved since
    bool answer;        // the user's answer, when asked
    bool asked, goes_on;
};

class LossQuestion : public Workbench, public ::testing::WithParamInterface<PerteCase> {
protected:
    void make_state(const PerteCase& t) {
        if (t.filter_first) run_blur_into(1);
        if (t.saved_after) {
            dir_ = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
            saved_ = std::string(dir_) + "/un.jpg";
            ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 1, saved_.c_str(), dir_));
        }
        questions().clear();
        answer() = t.answer;
    }
    void TearDown() override {
        if (!saved_.empty()) g_unlink(saved_.c_str());
        if (dir_ != nullptr) g_rmdir(dir_);
        g_free(dir_);
        Workbench::TearDown();
    }
    gchar* dir_ = nullptr;
    std::string saved_;
};

// Opening a dropped file asks, with its question, only when a
// result is unsaved; declined, nothing changes.
TEST_P(LossQuestion, OnOpeningADroppedFile) {
    const PerteCase& t = GetParam();
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    make_state(t);
    ASSERT_FALSE(HasFatalFailure());
    GdkPixbuf* avant = p_->pixbuf0.get();
    gchar* uri = g_filename_to_uri((std::string(ATELIER_SOURCE_DIR) + "/data/images/ovra.jpg").c_str(), nullptr, nullptr);
    const char* uris[] = {uri, nullptr};
    EXPECT_EQ(menus_deposer(p_, uris), t.goes_on) << t.label;
    g_free(uri);
    ASSERT_EQ(questions().size(), t.asked ? 1u : 0u) << t.label;
    if (t.asked) {
        EXPECT_EQ(questions()[0].rfind("Remplacer les images 1 et 2 ? | ", 0), 0u) << questions()[0];
        EXPECT_TRUE(contains(questions()[0], "L'image 1 contient un résultat non enregistré")) << questions()[0];
    }
    EXPECT_EQ(p_->pixbuf0.get() != avant, t.goes_on) << t.label;
    EXPECT_EQ(gdk_pixbuf_get_width(p_->pixbuf0.get()), t.goes_on ? 600 : 451) << t.label;
}

// Quitting asks the same way; declined, the window stays.
TEST_P(LossQuestion, OnQuit) {
    const PerteCase& t = GetParam();
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    make_state(t);
    ASSERT_FALSE(HasFatalFailure());
    // The window's end must not leave a main loop that is not running.
    g_signal_handlers_disconnect_by_func(p_->mainwindow, reinterpret_cast<gpointer>(on_mainwindow_destroy), nullptr);
    GtkWidget* fenetre = GTK_WIDGET(p_->mainwindow);
    g_object_ref(fenetre);
    bool detruite = false;
    const gulong surveillance = g_signal_connect(
        fenetre, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) { *static_cast<bool*>(d) = true; }), &detruite);
    activate_item("quitter");
    ASSERT_EQ(questions().size(), t.asked ? 1u : 0u) << t.label;
    if (t.asked) {
        EXPECT_EQ(questions()[0], "Enregistrer l'image 1 avant de quitter ? | L'image 1 contient un résultat non "
                                  "enregistré : sans enregistrement, il sera perdu.");
    }
    EXPECT_EQ(detruite, t.goes_on) << t.label;
    if (detruite) p_->mainwindow = nullptr;
    // A window left standing is destroyed by TearDown, after this frame
    // and its flag are gone.
    if (g_signal_handler_is_connected(fenetre, surveillance)) g_signal_handler_disconnect(fenetre, surveillance);
    g_object_unref(fenetre);
}

// Closing the main window by its frame (delete event) asks the same way.
TEST_P(LossQuestion, OnClosingTheMainWindow) {
    const PerteCase& t = GetParam();
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    make_state(t);
    ASSERT_FALSE(HasFatalFailure());
    g_signal_handlers_disconnect_by_func(p_->mainwindow, reinterpret_cast<gpointer>(on_mainwindow_destroy), nullptr);
    GtkWidget* fenetre = GTK_WIDGET(p_->mainwindow);
    g_object_ref(fenetre);
    bool detruite = false;
    const gulong surveillance = g_signal_connect(
        fenetre, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) { *static_cast<bool*>(d) = true; }), &detruite);
    GdkEvent* e = gdk_event_new(GDK_DELETE);
    e->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(fenetre)));
    e->any.send_event = TRUE;
    gtk_main_do_event(e);
    gdk_event_free(e);
    settle();
    EXPECT_EQ(questions().size(), t.asked ? 1u : 0u) << t.label;
    EXPECT_EQ(detruite, t.goes_on) << t.label;
    if (detruite) p_->mainwindow = nullptr;
    // A window left standing is destroyed by TearDown, after this frame
    // and its flag are gone.
    if (g_signal_handler_is_connected(fenetre, surveillance)) g_signal_handler_disconnect(fenetre, surveillance);
    g_object_unref(fenetre);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LossQuestion,
    ::testing::Values(PerteCase{"nothing made: no question", false, false, false, false, true},
                      PerteCase{"result unsaved, declined", true, false, false, true, false},
                      PerteCase{"result unsaved, accepted", true, false, true, true, true},
                      PerteCase{"result saved since: no question", true, true, false, false, true}));

// Both pictures unsaved: the heading names both. "Enregistrer…" saves each
// to its remembered name and quits; a save that fails keeps the window.
TEST_F(Workbench, QuitQuestionSavesBeforeQuitting) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    gchar* dir = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    const std::string un = std::string(dir) + "/un.png", deux = std::string(dir) + "/deux.jpg";
    c_->fichier_sortie1 = un;
    c_->fichier_sortie2 = std::string(dir) + "/absent/deux.jpg";  // a folder that is not there
    run_blur_into(1);
    run_blur_into(2);
    save_on_close() = true;
    EXPECT_FALSE(menus_confirmer_perte(p_, Perte::Quitter)) << "picture 2 could not be saved";
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].rfind("Enregistrer les images 1 et 2 avant de quitter ? | Les images 1 et 2 contiennent", 0),
              0u)
        << questions()[0];
    EXPECT_TRUE(g_file_test(un.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_FALSE(historique_non_enregistree(p_->historique, 1));
    c_->fichier_sortie2 = deux;
    questions().clear();
    EXPECT_TRUE(menus_confirmer_perte(p_, Perte::Quitter));
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].rfind("Enregistrer l'image 2 avant de quitter ? | ", 0), 0u) << questions()[0];
    EXPECT_TRUE(g_file_test(deux.c_str(), G_FILE_TEST_EXISTS));
    g_unlink(un.c_str());
    g_unlink(deux.c_str());
    g_rmdir(dir);
    g_free(dir);
}

// Undo and redo items name the step they take; an undo with nothing to
// undo says so instead of leaving "Annulé" standing.
TEST_F(Workbench, UndoItemsNameTheStep) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    GtkWidget* annuler = menus_element(p_, "annuler");
    GtkWidget* retablir = menus_element(p_, "retablir");
    auto label = [](GtkWidget* item) { return std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(item))); };
    EXPECT_EQ(label(annuler), "_Annuler");
    run_blur_into(1);
    EXPECT_EQ(label(annuler), "_Annuler Flou");
    click("button_command_canny");
    EXPECT_EQ(label(annuler), "_Annuler Canny");
    activate_item("annuler");
    EXPECT_EQ(statut_texte_message(p_->statut), "Annulé : Canny, image 1");
    EXPECT_EQ(label(annuler), "_Annuler Flou");
    EXPECT_EQ(label(retablir), "_Rétablir Canny");
    activate_item("annuler");
    EXPECT_EQ(label(annuler), "_Annuler");
    EXPECT_EQ(label(retablir), "_Rétablir Flou");
    commande_annuler();  // nothing left: as Ctrl+Z does
    EXPECT_EQ(statut_texte_message(p_->statut), "Rien à annuler");
    // A step of a very large picture: the history holds fewer of them.
    static guchar octet = 0;
    PixbufPtr h90(gdk_pixbuf_new_from_data(&octet, GDK_COLORSPACE_RGB, FALSE, 8, 1, 30000000, 9, nullptr, nullptr));
    EXPECT_EQ(historique_pas_possibles(h90.get()), 1) << "90 MP";
    PixbufPtr h12(gdk_pixbuf_new_from_data(&octet, GDK_COLORSPACE_RGB, FALSE, 8, 1, 4000000, 9, nullptr, nullptr));
    EXPECT_EQ(historique_pas_possibles(h12.get()), HISTORIQUE_PAS) << "12 MP";
}

// The window writes decimals with a comma, like its other texts.
TEST_F(Workbench, SlidersShowADecimalComma) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    gchar* texte = nullptr;
    g_signal_emit_by_name(p_->hscale_contraste, "format-value", 1.0, &texte);
    EXPECT_STREQ(texte, "1,0");
    g_free(texte);
}

// The Open command asks after a file is chosen; declined, the pictures
// stay.
TEST_F(Workbench, OpenCommandAsksBeforeReplacingResults) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    run_blur_into(2);
    questions().clear();
    for (bool reponse : {false, true}) {
        answer() = reponse;
        static std::string cible;
        cible = std::string(ATELIER_SOURCE_DIR) + "/data/images/ovra.jpg";
        // Answers the chooser once it shows the chosen file.
        const guint repondeur = g_timeout_add(
            20,
            [](gpointer) -> gboolean {
                // Setting the file destroys the chooser's completion popup,
                // itself a toplevel of the list: each is held while it is used.
                GList* tops = gtk_window_list_toplevels();
                for (GList* l = tops; l != nullptr; l = l->next) g_object_ref(l->data);
                for (GList* l = tops; l != nullptr; l = l->next)
                    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
                        GtkFileChooser* fc = GTK_FILE_CHOOSER(l->data);
                        gchar* f = gtk_file_chooser_get_filename(fc);
                        if (f != nullptr && cible == f)
                            gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_ACCEPT);
                        else
                            gtk_file_chooser_set_filename(fc, cible.c_str());
                        g_free(f);
                    }
                g_list_free_full(tops, g_object_unref);
                return TRUE;
            },
            nullptr);
        GdkPixbuf* avant = p_->pixbuf0.get();
        controle_ouvrir(c_);
        g_source_remove(repondeur);
        EXPECT_EQ(questions().size(), reponse ? 2u : 1u);
        EXPECT_EQ(p_->pixbuf0.get() != avant, reponse) << "answer " << reponse;
    }
    EXPECT_EQ(c_->fichier_ouvrir, std::string(ATELIER_SOURCE_DIR) + "/data/images/ovra.jpg");
}

// A URI that is not a local file is refused and said; the main window takes
// dropped files.
TEST_F(Workbench, DroppedNonLocalUriIsReported) {
    show();
    ASSERT_FALSE(HasFatalFailure());
    const char* uris[] = {"http://example.org/photo.jpg", nullptr};
    GdkPixbuf* avant = p_->pixbuf0.get();
    EXPECT_FALSE(menus_deposer(p_, uris));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(contains(reports()[0], "http://example.org/photo.jpg")) << reports()[0];
    EXPECT_TRUE(contains(reports()[0], "pas un fichier local")) << reports()[0];
    EXPECT_EQ(p_->pixbuf0.get(), avant);
    GtkTargetList* cibles = gtk_drag_dest_get_target_list(GTK_WIDGET(p_->mainwindow));
    ASSERT_NE(cibles, nullptr);
    guint info = 0;
    EXPECT_TRUE(gtk_target_list_find(cibles, gdk_atom_intern_static_string("text/uri-list"), &info));
}

// The open dialog's patterns -------------------------------------------------

struct MotifCase {
    const char* name;
    bool jpeg, png;
};

class DialogPatterns : public Atelier, public ::testing::WithParamInterface<MotifCase> {};

// Both dialogs keep their three filters, names and order, and the JPEG and
// PNG filters also take upper-case names.
TEST_P(DialogPatterns, FiltersMatchUpperCaseNames) {
    const MotifCase& t = GetParam();
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    for (GtkWidget* d : {controle_dialogue_ouvrir(c_), controle_dialogue_enregistrer(c_, 1)}) {
        GSList* filtres = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(d));
        ASSERT_EQ(g_slist_length(filtres), 3u);
        const char* noms[3] = {"Fichiers JPEG (*.jpg)", "Fichiers PNG (*.png)", "Tous les fichiers (*.*)"};
        const bool attendu[3] = {t.jpeg, t.png, true};
        int k = 0;
        for (GSList* l = filtres; l != nullptr; l = l->next, ++k) {
            GtkFileFilter* f = GTK_FILE_FILTER(l->data);
            EXPECT_STREQ(gtk_file_filter_get_name(f), noms[k]);
            EXPECT_EQ(matches(f, t.name), attendu[k]) << noms[k] << " on " << t.name;
        }
        g_slist_free(filtres);
        gtk_widget_destroy(d);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DialogPatterns,
                         ::testing::Values(MotifCase{"IMG_0001.JPG", true, false}, MotifCase{"photo.JPEG", true, false},
                                           MotifCase{"photo.jpg", true, false}, MotifCase{"photo.jpeg", true, false},
                                           MotifCase{"SCAN.PNG", false, true}, MotifCase{"scan.png", false, true},
                                           MotifCase{"notes.txt", false, false}));

// Ctrl+S saves picture 1 as its save item does (silently to the file saved
// before), and counts it as saved; Ctrl+Q asks before quitting with unsaved
// results, from either window.
TEST_F(Workbench, SaveAndQuitShortcuts) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    gtk_widget_show(GTK_WIDGET(p_->commandwindow));
    settle();
    gchar* dir = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    const std::string file = std::string(dir) + "/un.jpg";
    c_->fichier_sortie1 = file;
    run_blur_into(1);
    ASSERT_TRUE(historique_non_enregistree(p_->historique, 1));
    EXPECT_TRUE(shortcut(p_->commandwindow, GDK_s, CTRL));
    EXPECT_TRUE(g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) << file;
    GdkPixbufFormat* f = gdk_pixbuf_get_file_info(file.c_str(), nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    gchar* nom = gdk_pixbuf_format_get_name(f);
    EXPECT_STREQ(nom, "jpeg");
    g_free(nom);
    EXPECT_FALSE(historique_non_enregistree(p_->historique, 1));
    EXPECT_EQ(statut_texte_message(p_->statut), "Image 1 enregistrée dans " + file);
    g_unlink(file.c_str());
    g_rmdir(dir);
    g_free(dir);

    run_blur_into(2);
    answer() = false;
    for (GtkWindow* where : {p_->mainwindow, p_->commandwindow}) {
        questions().clear();
        EXPECT_TRUE(shortcut(where, GDK_q, CTRL));
        ASSERT_EQ(questions().size(), 1u) << gtk_window_get_title(where);
        EXPECT_TRUE(contains(questions()[0], "L'image 2 contient")) << questions()[0];
        EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(p_->mainwindow)));
    }
}

// Open shows the new picture fitted, whatever zoom was chosen before.
TEST_F(Workbench, OpenKeepsAChosenZoomAndFitsAFittedView) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    vue_zoom_fixer(p_->vue, 4.0);
    settle();
    ASSERT_TRUE(controle_ouvrir_fichier(c_, "images/ovra.jpg", "images"));
    settle();
    EXPECT_FALSE(vue_ajustee(p_->vue));
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, i), 4.0) << "pane " << i;
    // The new picture's centre in the middle of each pane.
    GdkRectangle z;
    ASSERT_TRUE(presentation_zone_visible(1, &z));
    EXPECT_NEAR(z.x + z.width / 2.0, 300, 2);
    EXPECT_NEAR(z.y + z.height / 2.0, 200, 2);
    vue_zoom_ajuster(p_->vue);
    ASSERT_TRUE(controle_ouvrir_fichier(c_, test_photo_path("chelsea.png").c_str(), nullptr));
    ASSERT_TRUE(controle_ouvrir_fichier(c_, "images/ovra.jpg", "images"));
    settle();
    EXPECT_TRUE(vue_ajustee(p_->vue));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(presentation_zone_visible(i, &z)) << "pane " << i;
        EXPECT_EQ(z.width, 600) << "pane " << i;
        EXPECT_EQ(z.height, 400) << "pane " << i;
    }
    EXPECT_EQ(statut_texte_taille(p_->statut), "600 × 400");
}

// Durations in the status bar: a decimal comma below 10 ms, whole
// milliseconds above.
struct DureeCase {
    double ms;
    const char* texte;
};
class DurationText : public ::testing::TestWithParam<DureeCase> {};
TEST_P(DurationText, AsTheStatusBarWritesIt) { EXPECT_EQ(texte_duree(GetParam().ms), GetParam().texte); }
INSTANTIATE_TEST_SUITE_P(Durations, DurationText,
                         ::testing::Values(DureeCase{0.04, "0,0 ms"}, DureeCase{3.26, "3,3 ms"},
                                           DureeCase{12.4, "12 ms"}, DureeCase{1299.6, "1300 ms"}));
