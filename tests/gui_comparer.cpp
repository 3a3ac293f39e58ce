// Comparing pictures in the main window, on the real widgets of a shown
// window: the layouts and their keys, the split comparison and its divider,
// the difference view and its measures, the histograms against counts made
// here, and reduced views that keep thin lines.
#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

#include <sys/stat.h>

#include <cmath>

#include "fenetre/commande.h"
#include "fenetre/defauts.h"
#include "fenetre/disposition.h"
#include "fenetre/recents.h"
#include "fenetre/echelle.h"
#include "fenetre/histogrammes.h"
#include "fenetre/pyramide.h"
#include "fenetre/statut.h"
#include "fenetre/vue.h"
#include "gui_attente.h"
#include "gui_fixture.h"

namespace {

// Screen pixels drawn from the levels against those of the direct
// reduction: footprints are cut on the level's pixels, up to 2^k picture
// pixels apart, a few units on a smooth slope.
void expect_near_direct(const std::vector<std::uint32_t>& direct, const std::vector<std::uint32_t>& niveaux, int w,
                        int h, double z, const char* what) {
    const int tolerance = 2 + (1 << pyramide_niveau_pour(z)) / 2;
    for (int y = 0; y < h - 1; ++y)
        for (int x = 0; x < w - 1; ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = (direct[std::size_t(y) * w + x] >> (8 * c)) & 255;
                const int b = (niveaux[std::size_t(y) * w + x] >> (8 * c)) & 255;
                ASSERT_LE(std::abs(a - b), tolerance) << "zoom " << z << " " << what << " screen pixel " << x << ", "
                                                      << y << " channel " << c << ": direct " << a
                                                      << ", from the levels " << b;
            }
}

// Slopes of about a unit for every two to three pixels at 517 x 389, gentler
// on larger pictures.
PixbufPtr smooth_picture(int w, int h) {
    return make_picture(w, h, false, [w, h](int x, int y) {
        return Rgb{static_cast<guchar>(x * 172 / w), static_cast<guchar>(y * 194 / h),
                   static_cast<guchar>((x + y) * 150 / (w + h))};
    });
}

std::uint8_t* octets(std::vector<std::uint32_t>& v) { return reinterpret_cast<std::uint8_t*>(v.data()); }

// Reduced copies draw what the direct reduction draws: exactly for the
// maximum (the largest of the largest), within rounding for the mean of a
// smooth picture.
TEST(Pyramid, DrawsWhatTheDirectReductionDraws) {
    PixbufPtr lisse = smooth_picture(517, 389);
    for (double z : {0.4, 0.25, 0.13, 0.07, 1.0 / 16}) {
        for (Reduction r : {Reduction::Moyenne, Reduction::Maximum}) {
            const int w = taille_zoomee(517, z), h = taille_zoomee(389, z);
            std::vector<std::uint32_t> direct(std::size_t(w) * h), niveaux(std::size_t(w) * h);
            echelle_region(lisse.get(), z, 0, 0, w, h, octets(direct), w * 4, r);
            Pyramide py;
            py.peindre(lisse.get(), z, 0, 0, w, h, octets(niveaux), w * 4, r);
            EXPECT_EQ(py.niveaux(r), pyramide_niveau_pour(z)) << "zoom " << z << ": a small picture's, at once";
            expect_near_direct(direct, niveaux, w, h, z, r == Reduction::Maximum ? "maximum" : "mean");
        }
    }
}

// A large picture's levels are made on the worker, off the main loop:
// meanwhile the view is drawn from the picture itself, exactly as the
// direct reduction; once the level wanted has come, the view is told and
// draws from it.
TEST(Pyramid, LargePictureLevelsComeFromTheWorker) {
    pyramides_sur_le_fil(1);  // on any machine
    PixbufPtr grand = smooth_picture(1300, 900);
    ASSERT_GE(std::size_t(1300) * 900, PYRAMIDE_PIXELS_FIL);
    const double z = 0.13;
    const int w = taille_zoomee(1300, z), h = taille_zoomee(900, z);
    for (Reduction r : {Reduction::Moyenne, Reduction::Maximum}) {
        const char* quoi = r == Reduction::Maximum ? "maximum" : "mean";
        std::vector<std::uint32_t> direct(std::size_t(w) * h), vue(std::size_t(w) * h);
        echelle_region(grand.get(), z, 0, 0, w, h, octets(direct), w * 4, r);
        Pyramide py;
        int venus = 0;
        py.set_arrivee([&] { ++venus; });
        pyramides_retenir(true);
        py.peindre(grand.get(), z, 0, 0, w, h, octets(vue), w * 4, r);
        EXPECT_EQ(py.niveaux(r), 0) << quoi << ": a level made on the main loop";
        EXPECT_EQ(pyramides_en_chantier(), 1) << quoi;
        EXPECT_EQ(vue, direct) << quoi << ": meanwhile, the direct reduction";
        pyramides_retenir(false);
        ASSERT_TRUE(wait_until([&] { return venus > 0; })) << quoi << ": the level never came";
        EXPECT_EQ(venus, 1) << quoi << ": told once, for the level wanted";
        EXPECT_GE(py.niveaux(r), pyramide_niveau_pour(z)) << quoi;
        ASSERT_TRUE(wait_until([] { return pyramides_en_chantier() == 0; })) << quoi;
        std::fill(vue.begin(), vue.end(), 0u);
        py.peindre(grand.get(), z, 0, 0, w, h, octets(vue), w * 4, r);
        expect_near_direct(direct, vue, w, h, z, quoi);
        // Further out, from the levels already made.
        const double loin = 1.0 / 16;
        const int lw = taille_zoomee(1300, loin), lh = taille_zoomee(900, loin);
        std::vector<std::uint32_t> d2(std::size_t(lw) * lh), v2(std::size_t(lw) * lh);
        echelle_region(grand.get(), loin, 0, 0, lw, lh, octets(d2), lw * 4, r);
        py.peindre(grand.get(), loin, 0, 0, lw, lh, octets(v2), lw * 4, r);
        EXPECT_EQ(pyramides_en_chantier(), 0) << quoi << ": the levels down to 1/16 come at once";
        expect_near_direct(d2, v2, lw, lh, loin, quoi);
    }
}

// A picture written while its levels are being made: what the worker made
// of the picture before is never drawn.
TEST(Pyramid, PictureWrittenWhileItsLevelsAreMadeIsDrawnAsItIsNow) {
    pyramides_sur_le_fil(1);  // on any machine
    PixbufPtr image = make_noise(1300, 900, 11);
    const double z = 0.13;
    const int w = taille_zoomee(1300, z), h = taille_zoomee(900, z);
    std::vector<std::uint32_t> vue(std::size_t(w) * h);
    Pyramide py;
    pyramides_retenir(true);
    py.peindre(image.get(), z, 0, 0, w, h, octets(vue), w * 4, Reduction::Moyenne);
    ASSERT_EQ(pyramides_en_chantier(), 1);
    // The first level made of the noise, on its way back.
    ASSERT_TRUE(wait_until([] { return pyramides_retenues() == 1; }));
    {
        const EcriturePixels ecriture(image.get());
        gdk_pixbuf_fill(image.get(), 0xC80A14FFu);
    }
    pyramides_retenir(false);
    ASSERT_TRUE(wait_until([] { return pyramides_en_chantier() == 0; }));
    pump_events();
    for (int passe = 0; passe < 2; ++passe) {
        std::fill(vue.begin(), vue.end(), 0u);
        py.peindre(image.get(), z, 0, 0, w, h, octets(vue), w * 4, Reduction::Moyenne);
        for (int y = 0; y < h - 1; ++y)
            for (int x = 0; x < w - 1; ++x)
                ASSERT_EQ(vue[std::size_t(y) * w + x], 0xFFC80A14u)
                    << "pass " << passe << ": screen pixel " << x << ", " << y << " drawn from the picture before";
        ASSERT_TRUE(wait_until([] { return pyramides_en_chantier() == 0; }));
        pump_events();
    }
}

// A one-pixel line on black: the mean fades it to nothing at 1/8, the
// maximum keeps it white, from the levels too.
TEST(Pyramid, MaximumKeepsAThinLine) {
    PixbufPtr ligne = make_picture(256, 128, false, [](int x, int) {
        return x == 77 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    });
    std::uint32_t moyenne[32] = {}, maximum[32] = {};
    Pyramide py;
    py.peindre(ligne.get(), 1.0 / 8, 0, 5, 32, 1, reinterpret_cast<std::uint8_t*>(moyenne), 128, Reduction::Moyenne);
    py.peindre(ligne.get(), 1.0 / 8, 0, 5, 32, 1, reinterpret_cast<std::uint8_t*>(maximum), 128, Reduction::Maximum);
    EXPECT_EQ(maximum[77 / 8], 0xFFFFFFFFu);
    EXPECT_LE(moyenne[77 / 8] & 255, 40u);
    EXPECT_EQ(maximum[3], 0xFF000000u);
    EXPECT_LT(py.part_claire(ligne.get()), 0.12) << "an edge map for the automatic choice";
}

TEST(Difference, IdenticalPicturesReadZeroAndOnePixelIsCounted) {
    PixbufPtr a = make_noise(61, 47, 5);
    PixbufPtr b = copy_of(a.get());
    MesuresDifference m;
    PixbufPtr d = difference_calculer(a.get(), b.get(), &m);
    ASSERT_TRUE(d);
    EXPECT_EQ(m.pixels, 61u * 47u);
    EXPECT_EQ(m.differents, 0u);
    EXPECT_EQ(m.maximum, 0);
    EXPECT_EQ(m.moyenne, 0.0);
    EXPECT_TRUE(same_pixels(d.get(), make_uniform(61, 47, {0, 0, 0}).get(), "difference of a picture and its copy"));
    guchar* q = gdk_pixbuf_get_pixels(b.get()) + 10 * gdk_pixbuf_get_rowstride(b.get()) + 20 * 3;
    q[1] = static_cast<guchar>(q[1] >= 200 ? q[1] - 37 : q[1] + 37);
    d = difference_calculer(a.get(), b.get(), &m);
    EXPECT_EQ(m.differents, 1u);
    EXPECT_EQ(m.maximum, 37);
    EXPECT_DOUBLE_EQ(m.moyenne, 37.0 / (3.0 * 61 * 47));
    EXPECT_EQ(pixel(d.get(), 20, 10), (Rgb{0, 37, 0}));
    MesuresDifference autre;
    EXPECT_FALSE(difference_calculer(a.get(), make_noise(60, 47, 5).get(), &autre)) << "sizes differ";
}

}  // namespace

class Compare : public Atelier {
protected:
    void show(const std::string& picture, int width = 1000, int height = 640) {
        start(picture);
        ASSERT_FALSE(HasFatalFailure());
        gtk_window_resize(p_->mainwindow, width, height);
        gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
        ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(p_->image2)); })) << "never mapped";
        settle();
    }
    void settle() {
        pump_events();
        gdk_window_process_all_updates();
        pump_events();
    }
    GtkImage* image(int i) {
        GtkImage* images[3] = {p_->image0, p_->image1, p_->image2};
        return images[i];
    }
    GtkWidget* frame(int i) {
        return gtk_widget_get_parent(GTK_WIDGET(vue_defilement(p_->vue, i)));
    }
    GtkAdjustment* hadj(int i) { return gtk_scrolled_window_get_hadjustment(vue_defilement(p_->vue, i)); }
    GtkAdjustment* vadj(int i) { return gtk_scrolled_window_get_vadjustment(vue_defilement(p_->vue, i)); }
    bool key(guint k) {
        const bool done = gtk_accel_groups_activate(G_OBJECT(p_->mainwindow), k, static_cast<GdkModifierType>(0));
        settle();
        return done;
    }
    void key_event(GdkEventType type, guint k) {
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(p_->mainwindow))));
        e->key.send_event = TRUE;
        e->key.keyval = k;
        e->key.state = 0;
        gtk_main_do_event(e);
        gdk_event_free(e);
        settle();
    }
    std::vector<int> shown_frames() {
        std::vector<int> v;
        for (int i = 0; i < 3; ++i)
            if (gtk_widget_get_visible(frame(i))) v.push_back(i);
        return v;
    }
    // What the screen shows at view point (vx, vy) of pane i.
    Rgb screen_at(int i, int vx, int vy) {
        GdkWindow* bin = gtk_viewport_get_bin_window(GTK_VIEWPORT(gtk_widget_get_parent(GTK_WIDGET(image(i)))));
        gint rx = 0, ry = 0;
        gdk_window_get_origin(bin, &rx, &ry);
        const int x = rx + int(gtk_adjustment_get_value(hadj(i))) + vx;
        const int y = ry + int(gtk_adjustment_get_value(vadj(i))) + vy;
        PixbufPtr c(gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, 1, 1));
        EXPECT_TRUE(c) << "screen " << x << ", " << y;
        return c ? pixel(c.get(), 0, 0) : Rgb{0, 0, 0};
    }
    // Picture pixel of pane i under view point (vx, vy).
    bool picture_at(int i, int vx, int vy, int* x, int* y) {
        return vue_pixel_sous(p_->vue, i, vx + int(gtk_adjustment_get_value(hadj(i))),
                              vy + int(gtk_adjustment_get_value(vadj(i))), x, y);
    }
};

// F5, F6, F7: side by side, stacked, one picture; 0, 1, 2 choose it;
// Espace held shows picture 0 while held. The choice and the zoom stay
// across Open.
TEST_F(Compare, LayoutsAndTheirKeys) {
    show("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shown_frames(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(disposition_actuelle(p_), Agencement::CoteACote);
    const double cote = vue_zoom(p_->vue, 0);
    ASSERT_TRUE(key(GDK_F7));
    EXPECT_EQ(shown_frames(), (std::vector<int>{0}));
    EXPECT_GT(vue_zoom(p_->vue, 0), cote * 1.4) << "one picture fits larger than three";
    ASSERT_TRUE(key(GDK_2));
    EXPECT_EQ(shown_frames(), (std::vector<int>{2}));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(disposition_element(p_, "image2"))));
    key_event(GDK_KEY_PRESS, GDK_space);
    EXPECT_EQ(shown_frames(), (std::vector<int>{0})) << "Espace held";
    key_event(GDK_KEY_PRESS, GDK_space);  // the key repeats while held
    EXPECT_EQ(shown_frames(), (std::vector<int>{0}));
    key_event(GDK_KEY_RELEASE, GDK_space);
    EXPECT_EQ(shown_frames(), (std::vector<int>{2})) << "Espace released";
    ASSERT_TRUE(key(GDK_F6));
    EXPECT_EQ(shown_frames(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(vue_empilees(p_->vue));
    GtkAllocation a0, a1;
    gtk_widget_get_allocation(frame(0), &a0);
    gtk_widget_get_allocation(frame(1), &a1);
    EXPECT_GT(a1.y, a0.y + a0.height - 2) << "stacked";
    ASSERT_TRUE(key(GDK_F7));
    ASSERT_TRUE(key(GDK_1));
    vue_zoom_fixer(p_->vue, 2.0);
    ASSERT_TRUE(controle_ouvrir_fichier(c_, test_photo_path("chelsea.png").c_str(), nullptr));
    settle();
    EXPECT_EQ(shown_frames(), (std::vector<int>{1}));
    EXPECT_EQ(disposition_actuelle(p_), Agencement::Seule);
    EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, 1), 2.0);
    ASSERT_TRUE(key(GDK_F5));
    EXPECT_EQ(shown_frames(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(vue_empilees(p_->vue));
}

// The split view shows picture a before the divider and picture b after
// it, at one zoom and one position; the mouse drags the divider.
TEST_F(Compare, SplitShowsBothPicturesAndTheDividerFollowsTheMouse) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    set_active(p_->radiobutton_sortie2, true);
    click("button_command_pixeliser");
    settle();
    set_active(p_->radiobutton_entree1, true);  // input 1, output 2: the pair compared
    ASSERT_TRUE(key(GDK_v));
    int a = -1, b = -1;
    ASSERT_EQ(vue_comparaison(p_->vue, &a, &b), Comparaison::Partage);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(shown_frames(), (std::vector<int>{1}));
    EXPECT_EQ(statut_texte_comparaison(p_->statut), "Partage : image 1 | image 2");
    vue_zoom_fixer(p_->vue, 1.0);
    settle();
    const double page = gtk_adjustment_get_page_size(hadj(1));
    for (double f : {0.5, 0.6}) {
        vue_partage(p_->vue, true, f);
        settle();
        const int d = int(std::lround(f * page));
        for (int vx : {d - 20, d + 20}) {
            int x = 0, y = 0;
            ASSERT_TRUE(picture_at(1, vx, 150, &x, &y)) << vx;
            const Rgb want = pixel(vx < d ? p_->pixbuf1.get() : p_->pixbuf2.get(), x, y);
            EXPECT_EQ(screen_at(1, vx, 150), want)
                << "divider at " << f << ", view x " << vx << " (picture " << x << ", " << y << ")";
        }
    }
    // Pressed on the divider and dragged 100 pixels to the left.
    vue_zoom_fixer(p_->vue, 4.0);
    settle();
    GdkWindow* bin = gtk_viewport_get_bin_window(GTK_VIEWPORT(gtk_widget_get_parent(GTK_WIDGET(p_->image1))));
    const double h0 = gtk_adjustment_get_value(hadj(1));
    auto bouton = [&](GdkEventType t, double vx) {
        GdkEvent* e = gdk_event_new(t);
        e->button.window = GDK_WINDOW(g_object_ref(bin));
        e->button.send_event = TRUE;
        e->button.button = 1;
        e->button.x = h0 + vx;
        e->button.y = 100 + gtk_adjustment_get_value(vadj(1));
        e->button.x_root = vx;
        e->button.y_root = 100;
        e->button.device = gdk_display_get_core_pointer(gdk_display_get_default());
        gtk_main_do_event(e);
        gdk_event_free(e);
    };
    auto bouge = [&](double vx) {
        GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
        e->motion.window = GDK_WINDOW(g_object_ref(bin));
        e->motion.send_event = TRUE;
        e->motion.x = h0 + vx;
        e->motion.y = 100 + gtk_adjustment_get_value(vadj(1));
        e->motion.x_root = vx;
        e->motion.y_root = 100;
        e->motion.state = GDK_BUTTON1_MASK;
        e->motion.device = gdk_display_get_core_pointer(gdk_display_get_default());
        gtk_main_do_event(e);
        gdk_event_free(e);
    };
    const double page4 = gtk_adjustment_get_page_size(hadj(1));  // scroll bars came
    const double d0 = 0.6 * page4;
    bouton(GDK_BUTTON_PRESS, d0 + 2);
    bouge(d0 - 98);
    bouton(GDK_BUTTON_RELEASE, d0 - 98);
    settle();
    EXPECT_NEAR(vue_partage_position(p_->vue), (d0 - 98) / page4, 1e-9);
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(hadj(1)), h0) << "dragging the divider does not pan";
    // Elsewhere the same drag pans the view.
    bouton(GDK_BUTTON_PRESS, 30);
    bouge(10);
    bouton(GDK_BUTTON_RELEASE, 10);
    settle();
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(hadj(1)), h0 + 20);
    ASSERT_TRUE(key(GDK_h));
    EXPECT_FALSE(vue_partage_vertical(p_->vue));
}

// The difference of a picture and its copy reads 0 and shows black; one
// changed pixel is counted, measured and shown with the gain.
TEST_F(Compare, DifferenceOfAPictureAndItsCopyReadsZero) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    gdk_pixbuf_copy_area(p_->pixbuf0.get(), 0, 0, 451, 300, p_->pixbuf1.get(), 0, 0);
    vue_contenu_change(p_->vue, 1);
    disposition_paire(p_, 1);  // pictures 0 and 1
    ASSERT_TRUE(key(GDK_d));
    EXPECT_EQ(statut_texte_comparaison(p_->statut), "Différence |1 − 0| : aucun pixel différent (écart max 0, moyen 0)");
    vue_zoom_fixer(p_->vue, 1.0);
    gtk_adjustment_set_value(hadj(0), 0);
    gtk_adjustment_set_value(vadj(0), 0);
    settle();
    const int vx = int(gtk_adjustment_get_page_size(hadj(0)) / 2), vy = int(gtk_adjustment_get_page_size(vadj(0)) / 2);
    int x = -1, y = -1;
    ASSERT_TRUE(picture_at(0, vx, vy, &x, &y));
    EXPECT_EQ(screen_at(0, vx, vy), (Rgb{0, 0, 0}));
    guchar* q = gdk_pixbuf_get_pixels(p_->pixbuf1.get()) + y * gdk_pixbuf_get_rowstride(p_->pixbuf1.get()) + x * 3;
    q[0] = static_cast<guchar>(q[0] >= 128 ? q[0] - 10 : q[0] + 10);
    vue_contenu_change(p_->vue, 1);
    vue_gain(p_->vue, 4);
    statut_actualiser(p_->statut);
    settle();
    EXPECT_EQ(statut_texte_comparaison(p_->statut),
              "Différence |1 − 0| × 4 : 1 pixels différents (0,0 %), écart max 10, moyen 0,00");
    EXPECT_EQ(screen_at(0, vx, vy), (Rgb{40, 0, 0}));
}

// At 1366 x 768 the main window is 866 pixels wide: the difference's
// measures still read whole.
TEST_F(Compare, DifferenceMeasuresReadWholeInANarrowWindow) {
    show(test_photo_path("chelsea.png"), 866, 700);
    ASSERT_FALSE(HasFatalFailure());
    disposition_paire(p_, 1);
    ASSERT_TRUE(key(GDK_d));
    const std::string t = statut_texte_comparaison(p_->statut);
    EXPECT_NE(t.find("écart max"), std::string::npos) << t;
    GtkWidget* mesures = nullptr;
    std::vector<GtkWidget*> pile{GTK_WIDGET(p_->mainwindow)};
    while (!pile.empty() && mesures == nullptr) {
        GtkWidget* w = pile.back();
        pile.pop_back();
        if (GTK_IS_LABEL(w) && t == gtk_label_get_text(GTK_LABEL(w))) mesures = w;
        if (GTK_IS_CONTAINER(w)) {
            GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* l = enfants; l; l = l->next) pile.push_back(GTK_WIDGET(l->data));
            g_list_free(enfants);
        }
    }
    ASSERT_NE(mesures, nullptr) << "no label shows " << t;
    EXPECT_TRUE(gtk_widget_get_mapped(mesures));
    EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(mesures)))) << "cut: " << t;
}

// The histograms count what an independent count of each picture gives,
// after start-up and after a filter.
TEST_F(Compare, HistogramsMatchCountsMadeHere) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(disposition_element(p_, "histogrammes")), TRUE);
    auto verifier = [&](const char* quand) {
        ASSERT_TRUE(wait_until([&] { return histogrammes_a_jour(p_); })) << quand;
        GdkPixbuf* pics[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
        for (int n = 0; n < 3; ++n) {
            Comptes attendu[4]{};
            for (int yy = 0; yy < gdk_pixbuf_get_height(pics[n]); ++yy)
                for (int xx = 0; xx < gdk_pixbuf_get_width(pics[n]); ++xx) {
                    const Rgb c = pixel(pics[n], xx, yy);
                    ++attendu[0][c[0]];
                    ++attendu[1][c[1]];
                    ++attendu[2][c[2]];
                    ++attendu[3][int(std::floor(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] + 0.5))];
                }
            for (int k = 0; k < 4; ++k) {
                const Comptes* got = histogrammes_comptes(p_, n, k);
                ASSERT_NE(got, nullptr) << quand << " picture " << n << " channel " << k;
                for (int v = 0; v < 256; ++v)
                    ASSERT_EQ((*got)[v], attendu[k][v])
                        << quand << ": picture " << n << " channel " << k << " value " << v;
            }
        }
    };
    verifier("at start");
    set_active(p_->radiobutton_sortie1, true);
    click("button_command_pastel");
    EXPECT_FALSE(histogrammes_a_jour(p_)) << "a filter makes the counts of its output stale";
    verifier("after pastel");
    const Comptes* r = histogrammes_comptes(p_, 0, 0);
    const std::string texte = histogrammes_texte(p_, 0, 100);
    EXPECT_EQ(texte.rfind("Image 0, valeur 100 : R " + std::to_string((*r)[100]), 0), 0u) << texte;
}

// A black-and-white picture (a threshold, an edge map) has two values: both
// stand out on its histogram, away from the zone's edges. A photograph with
// many blacks shows the rest of its values all the same.
TEST_F(Compare, HistogramsShowBlackAndWhiteAndWhatLiesBetween) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    gdk_pixbuf_copy_area(make_picture(451, 300, false, [](int x, int) {
                             return x < 300 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
                         }).get(),
                         0, 0, 451, 300, p_->pixbuf1.get(), 0, 0);
    vue_contenu_change(p_->vue, 1);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(disposition_element(p_, "histogrammes")), TRUE);
    ASSERT_TRUE(wait_until([&] { return histogrammes_a_jour(p_); }));
    settle();
    GtkWidget* zone = nullptr;
    std::vector<GtkWidget*> pile{GTK_WIDGET(p_->mainwindow)};
    while (!pile.empty()) {
        GtkWidget* w = pile.back();
        pile.pop_back();
        if (GTK_IS_DRAWING_AREA(w) && GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "atelier-numero")) == 1)
            zone = w;
        if (GTK_IS_CONTAINER(w)) {
            GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* l = enfants; l; l = l->next) pile.push_back(GTK_WIDGET(l->data));
            g_list_free(enfants);
        }
    }
    ASSERT_NE(zone, nullptr) << "no histogram of picture 1";
    GtkAllocation a;
    gtk_widget_get_allocation(zone, &a);
    auto capturer = [&] {
        gint rx = 0, ry = 0;
        gdk_window_get_origin(gtk_widget_get_window(zone), &rx, &ry);
        if (!gtk_widget_get_has_window(zone)) {
            rx += a.x;
            ry += a.y;
        }
        return PixbufPtr(gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, rx, ry, 0, 0,
                                                      a.width, a.height));
    };
    PixbufPtr vu = capturer();
    ASSERT_TRUE(vu);
    // Columns of the grey area at two thirds of the height, in the first
    // and the last ten pixels of the zone.
    auto colonnes = [&](int debut, int fin) {
        int n = 0;
        for (int x = debut; x < fin; ++x) n += pixel(vu.get(), x, a.height * 2 / 3)[1] > 90;
        return n;
    };
    EXPECT_GE(colonnes(0, 10), 3) << "value 0, two thirds of the pixels: hardly seen";
    EXPECT_GE(colonnes(a.width - 10, a.width), 3) << "value 255, a third of the pixels: hardly seen";
    EXPECT_LE(pixel(vu.get(), 0, a.height * 2 / 3)[1], 60) << "drawn on the zone's edge";
    EXPECT_LE(pixel(vu.get(), a.width - 1, a.height * 2 / 3)[1], 60) << "drawn on the zone's edge";

    // A photograph's many blacks do not flatten its other values on the
    // linear scale: three fifths black, the rest an even spread.
    gdk_pixbuf_copy_area(make_picture(451, 300, false, [](int x, int y) {
                             const guchar v = static_cast<guchar>(1 + (x + 451 * y) % 254);
                             return x < 270 ? Rgb{0, 0, 0} : Rgb{v, v, v};
                         }).get(),
                         0, 0, 451, 300, p_->pixbuf1.get(), 0, 0);
    vue_contenu_change(p_->vue, 1);
    ASSERT_TRUE(wait_until([&] { return histogrammes_a_jour(p_); }));
    settle();
    vu = capturer();
    ASSERT_TRUE(vu);
    int hautes = 0;
    for (int x = a.width / 4; x < a.width * 3 / 4; ++x) hautes += pixel(vu.get(), x, a.height / 3)[1] > 90;
    EXPECT_GE(hautes, a.width / 2 - 2) << "the values between black and white stay low under the blacks' count";
}

// Fitted, an edge map's one-pixel lines stay visible: the automatic
// reduction takes the largest value for it, the mean for a photograph.
TEST_F(Compare, EdgeMapKeepsItsLinesWhenFitted) {
    gchar* dir = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    const std::string path = std::string(dir) + "/contours.png";
    PixbufPtr contours = make_picture(2400, 1600, false, [](int x, int y) {
        return x % 97 == 0 || y % 89 == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    });
    ASSERT_TRUE(gdk_pixbuf_save(contours.get(), path.c_str(), "png", nullptr, nullptr));
    show(path);
    g_unlink(path.c_str());
    g_rmdir(dir);
    g_free(dir);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_LT(vue_zoom(p_->vue, 0), 0.2);
    EXPECT_EQ(vue_reduction_de(p_->vue, 0), Reduction::Maximum);
    // Somewhere along the first vertical line past the picture's left edge.
    int blancs = 0, vus = 0;
    const int vy = int(gtk_adjustment_get_page_size(vadj(0)) / 2) + 3;
    for (int vx = 0; vx < int(gtk_adjustment_get_page_size(hadj(0))) && vus < 40; ++vx) {
        int x = 0, y = 0;
        if (!picture_at(0, vx, vy, &x, &y)) continue;
        ++vus;
        const Rgb c = screen_at(0, vx, vy);
        blancs += c[0] == 255;
    }
    ASSERT_EQ(vus, 40);
    EXPECT_GE(blancs, 1) << "no white line in the first screen columns";
    vue_reduction(p_->vue, ChoixReduction::Moyenne);
    EXPECT_EQ(vue_reduction_de(p_->vue, 0), Reduction::Moyenne);
    EXPECT_EQ(vue_reduction_de(p_->vue, 1), Reduction::Moyenne);
}

// A large picture shown fitted (its levels made on the worker): after a
// filter, an undo and Open, each pane shows its picture as it is now, at
// once and once the levels have come, never the levels of what it was.
TEST_F(Compare, FilterUndoAndOpenNeverShowTheLevelsOfThePictureBefore) {
    gchar* made = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    const std::string dir = made;
    g_free(made);
    const std::string a = dir + "/a.png", b = dir + "/b.png";
    ASSERT_TRUE(gdk_pixbuf_save(smooth_picture(1500, 1000).get(), a.c_str(), "png", nullptr, nullptr));
    PixbufPtr autre = make_picture(1500, 1000, false, [](int x, int y) {
        return Rgb{static_cast<guchar>(255 - x / 6), static_cast<guchar>(200 - y / 5), static_cast<guchar>(90)};
    });
    ASSERT_TRUE(gdk_pixbuf_save(autre.get(), b.c_str(), "png", nullptr, nullptr));
    pyramides_sur_le_fil(1);  // on any machine
    show(a);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_LT(vue_zoom(p_->vue, 1), 0.5) << "a reduced view";
    // What pane i shows at view point (vx, vy) against the direct reduction
    // of its picture there; 'avant' is what it showed before the change,
    // which must be far from it.
    auto verifier = [&](int i, const char* quand, const std::vector<Rgb>& avant) {
        const double z = vue_zoom(p_->vue, i);
        const int tolerance = 2 + (1 << pyramide_niveau_pour(z)) / 2;
        GdkPixbuf* src = vue_source(p_->vue, i);
        GtkAllocation al;
        gtk_widget_get_allocation(GTK_WIDGET(image(i)), &al);
        const int sw = taille_zoomee(gdk_pixbuf_get_width(src), z), sh = taille_zoomee(gdk_pixbuf_get_height(src), z);
        const int ox = al.x + (al.width - sw) / 2, oy = al.y + (al.height - sh) / 2;
        std::vector<Rgb> vus;
        for (int k = 1; k <= 4; ++k) {
            // Points of the picture across the pane (fitted: all of it shows).
            const int X = sw * k / 5, Y = sh * k / 5;
            const int vx = X + ox - int(gtk_adjustment_get_value(hadj(i)));
            const int vy = Y + oy - int(gtk_adjustment_get_value(vadj(i)));
            std::uint32_t argb = 0;
            echelle_region(src, z, X, Y, 1, 1, reinterpret_cast<std::uint8_t*>(&argb), 4);
            const Rgb attendu{guchar(argb >> 16), guchar(argb >> 8), guchar(argb)};
            const Rgb vu = screen_at(i, vx, vy);
            vus.push_back(vu);
            int ecart = 0;
            for (int c = 0; c < 3; ++c) {
                EXPECT_LE(std::abs(vu[c] - attendu[c]), tolerance)
                    << quand << ": pane " << i << " view point " << vx << ", " << vy << " channel " << c
                    << ": shown " << int(vu[c]) << ", the picture reduced " << int(attendu[c]);
                if (!avant.empty()) ecart = std::max(ecart, std::abs(avant[k - 1][c] - attendu[c]));
            }
            if (!avant.empty()) {
                EXPECT_GT(ecart, 3 * tolerance) << quand << ": pane " << i << " view point " << vx << ", " << vy
                                                << " changed too little to tell the pictures apart";
            }
        }
        return vus;
    };
    auto attendre_niveaux = [&] {
        ASSERT_TRUE(wait_until([] { return pyramides_en_chantier() == 0; }));
        settle();
    };
    attendre_niveaux();
    const std::vector<Rgb> gris = verifier(1, "at start", {});
    set_active(p_->radiobutton_sortie1, true);
    gtk_range_set_value(GTK_RANGE(gtk_builder_get_object(builder_, "hscale_luminosite")), 60);
    click("button_command_luminosite");
    settle();
    const std::vector<Rgb> clair = verifier(1, "right after the filter", gris);
    attendre_niveaux();
    verifier(1, "after the filter, its levels made", gris);
    ASSERT_TRUE(commande_annuler());
    settle();
    verifier(1, "right after the undo", clair);
    attendre_niveaux();
    verifier(1, "after the undo, its levels made", clair);
    const std::vector<Rgb> zero = verifier(0, "before Open", {});
    ASSERT_TRUE(controle_ouvrir_fichier(c_, b.c_str(), nullptr));
    settle();
    verifier(0, "right after Open", zero);
    attendre_niveaux();
    verifier(0, "after Open, its levels made", zero);
    g_unlink(a.c_str());
    g_unlink(b.c_str());
    g_rmdir(dir.c_str());
}

// A picture of the pane's own shape, fitted: it shows whole without scroll
// bars, at start and when fitted again after 100 % (where both bars were
// shown, each taking the room the picture needs from the other side).
TEST_F(Compare, FittedAgainAfterAZoomShowsTheWholePictureWithoutScrollBars) {
    show("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(key(GDK_F7));
    GtkScrolledWindow* sw = vue_defilement(p_->vue, 0);
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(sw), &a);
    const int w = a.width * 5 / 2, h = a.height * 5 / 2;
    gchar* made = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    const std::string dir = made;
    g_free(made);
    const std::string path = dir + "/forme.png";
    ASSERT_TRUE(gdk_pixbuf_save(smooth_picture(w, h).get(), path.c_str(), "png", nullptr, nullptr));
    const bool ouverte = controle_ouvrir_fichier(c_, path.c_str(), nullptr);
    g_unlink(path.c_str());
    g_rmdir(dir.c_str());
    ASSERT_TRUE(ouverte);
    settle();
    for (const char* quand : {"at start", "fitted again after 100 %"}) {
        if (quand[0] == 'f') {
            vue_zoom_fixer(p_->vue, 1.0);
            settle();
            ASSERT_TRUE(gtk_widget_get_visible(gtk_scrolled_window_get_vscrollbar(sw)));
            vue_zoom_ajuster(p_->vue);
            settle();
        }
        EXPECT_TRUE(vue_ajustee(p_->vue)) << quand;
        EXPECT_LT(vue_zoom(p_->vue, 0), 0.5) << quand;
        EXPECT_FALSE(gtk_widget_get_visible(gtk_scrolled_window_get_hscrollbar(sw))) << quand << ": a scroll bar";
        EXPECT_FALSE(gtk_widget_get_visible(gtk_scrolled_window_get_vscrollbar(sw))) << quand << ": a scroll bar";
        GdkRectangle z{};
        ASSERT_TRUE(presentation_zone_visible(0, &z)) << quand;
        EXPECT_EQ(z.x, 0) << quand;
        EXPECT_EQ(z.y, 0) << quand;
        EXPECT_EQ(z.width, w) << quand << ": the picture is cut";
        EXPECT_EQ(z.height, h) << quand << ": the picture is cut";
    }
}

// F11 asks for full screen and back, and the item shows what the window
// is: also when full screen ends through the window manager (its own key),
// after which one F11 asks for it again. Where the display honours the
// request (a window manager, or the toolkit's stand-in without one), the
// window then covers the screen.
TEST_F(Compare, FullScreenKeyAndItsItemFollowTheWindow) {
    show("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    GtkCheckMenuItem* item = GTK_CHECK_MENU_ITEM(disposition_element(p_, "plein_ecran"));
    ASSERT_NE(item, nullptr);
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(p_->mainwindow));
    auto plein = [&] { return (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0; };
    EXPECT_FALSE(gtk_check_menu_item_get_active(item));
    ASSERT_TRUE(key(GDK_F11));
    EXPECT_TRUE(gtk_check_menu_item_get_active(item)) << "F11 ticks the item";
    const bool honore = wait_until(plein, 1500);
    if (honore) {
        ASSERT_TRUE(wait_until([&] {
            GtkAllocation a;
            gtk_widget_get_allocation(GTK_WIDGET(p_->mainwindow), &a);
            return a.width == gdk_screen_get_width(gdk_screen_get_default()) &&
                   a.height == gdk_screen_get_height(gdk_screen_get_default());
        })) << "full screen, but the window does not cover the screen";
    }
    ASSERT_TRUE(key(GDK_F11));
    EXPECT_FALSE(gtk_check_menu_item_get_active(item)) << "F11 again unticks it";
    if (honore) {
        EXPECT_TRUE(wait_until([&] { return !plein(); })) << "the window stays full screen";
    }
    // Full screen again, then ended by the window manager.
    ASSERT_TRUE(key(GDK_F11));
    ASSERT_TRUE(gtk_check_menu_item_get_active(item));
    if (honore) {
        ASSERT_TRUE(wait_until(plein));
    }
    GdkEvent* e = gdk_event_new(GDK_WINDOW_STATE);
    e->window_state.window = GDK_WINDOW(g_object_ref(w));
    e->window_state.send_event = TRUE;
    e->window_state.changed_mask = GDK_WINDOW_STATE_FULLSCREEN;
    e->window_state.new_window_state = static_cast<GdkWindowState>(gdk_window_get_state(w) & ~GDK_WINDOW_STATE_FULLSCREEN);
    gtk_main_do_event(e);
    gdk_event_free(e);
    settle();
    EXPECT_FALSE(gtk_check_menu_item_get_active(item)) << "the item still says full screen once the window left it";
    ASSERT_TRUE(key(GDK_F11));
    EXPECT_TRUE(gtk_check_menu_item_get_active(item)) << "one F11 asks for full screen again";
    std::printf("full screen honoured by the display: %s\n", honore ? "yes" : "no");
}

// An output's title names the filter and its settings; "Aperçu" while a
// preview shows; after an undo or a redo, what made the picture shown.
TEST_F(Compare, PaneTitlesNameTheFilterItsSettingsAndThePreview) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    auto titre = [&](int i) {
        GtkWidget* l = gtk_frame_get_label_widget(GTK_FRAME(frame(i)));
        return std::string(gtk_label_get_text(GTK_LABEL(l)));
    };
    EXPECT_EQ(titre(0), "Image 0");
    EXPECT_EQ(titre(1), "Image 1 — Niveaux de gris");
    set_active(p_->radiobutton_sortie1, true);
    click("button_command_canny");
    const std::string t = titre(1);
    EXPECT_EQ(t, "Image 1 — Canny — seuils 10/15, Gradient croix, Gaussien (Canny)");
    PixbufPtr rouge = make_uniform(451, 300, {250, 10, 20});
    presentation_montrer_apercu(1, rouge.get());
    EXPECT_EQ(titre(1), "Image 1 — Aperçu");
    presentation_montrer_apercu(1, nullptr);
    EXPECT_EQ(titre(1), t);
    // Undo and redo name what made the picture shown then.
    click("button_command_pixeliser");
    EXPECT_EQ(titre(1), "Image 1 — Pixeliser — taille des blocs 10");
    commande_annuler();
    EXPECT_EQ(titre(1), t);
    commande_annuler();
    EXPECT_EQ(titre(1), "Image 1 — Niveaux de gris");
    commande_retablir();
    EXPECT_EQ(titre(1), t);
}

// The pane comparing two pictures names both in its title, and what made
// each in its tooltip; its own title comes back with the comparison off.
TEST_F(Compare, ComparedPaneTitleNamesBothPictures) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    auto titre = [&](int i) {
        GtkWidget* l = gtk_frame_get_label_widget(GTK_FRAME(frame(i)));
        return std::string(gtk_label_get_text(GTK_LABEL(l)));
    };
    auto bulle = [&](int i) {
        gchar* t = gtk_widget_get_tooltip_text(gtk_frame_get_label_widget(GTK_FRAME(frame(i))));
        std::string s = t ? t : "";
        g_free(t);
        return s;
    };
    set_active(p_->radiobutton_sortie2, true);
    click("button_command_pixeliser");
    set_active(p_->radiobutton_entree1, true);
    auto largeur = [&](int i) { return gtk_label_get_width_chars(GTK_LABEL(gtk_frame_get_label_widget(GTK_FRAME(frame(i))))); };
    // Side by side, a long caption asks for no more than a third of the window.
    EXPECT_EQ(largeur(2), 26) << titre(2);
    ASSERT_TRUE(key(GDK_v));
    EXPECT_EQ(titre(1), "Comparaison : image 1 | image 2");
    // Alone in the window, its whole title.
    EXPECT_EQ(largeur(1), g_utf8_strlen(titre(1).c_str(), -1));
    EXPECT_EQ(bulle(1), "Image 1 — Niveaux de gris\nImage 2 — Pixeliser — taille des blocs 10");
    ASSERT_TRUE(key(GDK_h));
    EXPECT_EQ(titre(1), "Comparaison : image 1 en haut, image 2 en bas");
    ASSERT_TRUE(key(GDK_d));
    EXPECT_EQ(titre(1), "Différence : |image 2 − image 1| × 1");
    vue_gain(p_->vue, 8);
    EXPECT_EQ(titre(1), "Différence : |image 2 − image 1| × 8");
    // The pair follows the command window's input; a new result in picture
    // 2 shows in the tooltip at once.
    set_active(p_->radiobutton_entree0, true);
    settle();
    EXPECT_EQ(titre(0), "Différence : |image 2 − image 0| × 8");
    EXPECT_EQ(titre(1), "Image 1 — Niveaux de gris");
    click("button_command_canny");
    EXPECT_EQ(bulle(0), "Image 0\nImage 2 — Canny — seuils 10/15, Gradient croix, Gaussien (Canny)");
    disposition_comparer(p_, Comparaison::Aucune);
    settle();
    EXPECT_EQ(titre(0), "Image 0");
    EXPECT_EQ(bulle(0), "");
}

// "Valeurs par défaut" puts a page's controls back as the window started.
TEST_F(Compare, DefaultsButtonResetsItsPage) {
    show(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    const double contraste = gtk_range_get_value(GTK_RANGE(p_->hscale_contraste));
    const double haut = gtk_range_get_value(GTK_RANGE(p_->hscale_canny_high));
    gtk_range_set_value(GTK_RANGE(p_->hscale_contraste), 3.5);
    gtk_range_set_value(GTK_RANGE(p_->hscale_canny_high), 200);
    set_active(p_->radiobutton_canny_kirsch, true);
    set_active(p_->radiobutton_quantiz_3, true);
    set_active(p_->checkbutton_filtre[12], true);
    GtkNotebook* carnet = GTK_NOTEBOOK(object("notebook_commandes"));
    ASSERT_NE(carnet, nullptr);
    // The Canny page alone first.
    int page_canny = -1, page_tons = -1, page_contours = -1;
    for (int i = 0; i < gtk_notebook_get_n_pages(carnet); ++i) {
        GtkWidget* page = gtk_notebook_get_nth_page(carnet, i);
        if (gtk_widget_is_ancestor(GTK_WIDGET(p_->hscale_canny_high), page)) page_canny = i;
        if (gtk_widget_is_ancestor(GTK_WIDGET(p_->hscale_contraste), page)) page_tons = i;
        if (gtk_widget_is_ancestor(GTK_WIDGET(p_->checkbutton_filtre[12]), page)) page_contours = i;
    }
    ASSERT_GE(page_canny, 0);
    ASSERT_TRUE(defauts_retablir(p_, page_canny));
    EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(p_->hscale_canny_high)), haut);
    EXPECT_TRUE(is_active(p_->radiobutton_canny_croix));
    EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(p_->hscale_contraste)), 3.5) << "another page is left alone";
    ASSERT_TRUE(defauts_retablir(p_, page_tons));
    EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(p_->hscale_contraste)), contraste);
    EXPECT_FALSE(is_active(p_->radiobutton_quantiz_3));
    ASSERT_TRUE(defauts_retablir(p_, page_contours));
    EXPECT_FALSE(is_active(p_->checkbutton_filtre[12]));
    EXPECT_FALSE(defauts_retablir(p_, 99));
}

// The open dialog's thumbnail: a picture file gives one and its size; a
// folder or a FIFO gives none and is never opened.
TEST(OpenThumbnail, OnlyRegularPictureFiles) {
    int w = 0, h = 0;
    PixbufPtr v(recents_vignette(test_photo_path("chelsea.png").c_str(), 180, &w, &h));
    ASSERT_TRUE(v);
    EXPECT_EQ(w, 451);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(gdk_pixbuf_get_width(v.get()), 180);
    EXPECT_EQ(gdk_pixbuf_get_height(v.get()), 120);
    gchar* dir = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    EXPECT_EQ(recents_vignette(dir, 180, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    const std::string fifo = std::string(dir) + "/tube.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(recents_vignette(fifo.c_str(), 180, &w, &h), nullptr) << "a FIFO would block the dialog";
    g_unlink(fifo.c_str());
    g_rmdir(dir);
    g_free(dir);
}
