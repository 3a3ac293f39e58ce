// The live preview on the real widgets of the shown windows: a change of a
// filter's control shows its result in the output's pane without touching
// the pictures; the filter's button then commits exactly those bytes; the
// output comes back when the preview ends; the main loop never waits.
#include <gdk/gdkkeysyms.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fenetre/apercu.h"
#include "fenetre/commande.h"
#include "fenetre/echelle.h"
#include "fenetre/statut.h"
#include "filtres/manque_memoire.h"
#include "fenetre/vue.h"
#include "filtres/registre.h"
#include "gui_attente.h"
#include "gui_fixture.h"

namespace {

// One filter of the command window, with the controls a user changes.
struct CasApercu {
    const char* nom;
    int entree, sortie;  // pictures chosen as input and output
    const char* bouton;  // the filter's button
    void (*regler)(Presentation*);
    // Whether a part of the picture can be computed alone.
    bool decoupable;
};

void PrintTo(const CasApercu& c, std::ostream* os) { *os << c.nom; }

void echelle(GtkHScale* s, double v) { gtk_range_set_value(GTK_RANGE(s), v); }
void cocher(gpointer b, bool on = true) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), on); }

const CasApercu CAS[] = {
    {"brightness", 0, 1, "button_command_luminosite", [](Presentation* p) { echelle(p->hscale_luminosite, 37); },
     true},
    {"contrast", 0, 2, "button_command_contraste", [](Presentation* p) { echelle(p->hscale_contraste, 1.7); }, true},
    // 127.9 passes the threshold 127.
    {"bw", 0, 1, "button_command_noir_blanc", [](Presentation* p) { echelle(p->hscale_noir_blanc, 127.9); }, true},
    {"pastel", 0, 2, "button_command_pastel", [](Presentation* p) { echelle(p->hscale_pastel, 30); }, true},
    {"quantize", 0, 1, "button_color_quantization",
     [](Presentation* p) {
         cocher(p->radiobutton_quantiz_2);
         cocher(p->radiobutton_quantiz_3);
     },
     true},
    {"pixelate", 0, 1, "button_command_pixeliser",
     [](Presentation* p) { gtk_spin_button_set_value(p->spinbutton_bloc_pixeliser, 15); }, true},
    {"pixelate_in_place", 2, 2, "button_command_pixeliser",
     [](Presentation* p) { gtk_spin_button_set_value(p->spinbutton_bloc_pixeliser, 25); }, true},
    {"blur", 0, 2, "button_command_blur", [](Presentation* p) { cocher(p->radiobutton_blur[3]); }, true},
    // In place, later pixels read blurred ones: no part alone is exact.
    {"blur_in_place", 1, 1, "button_command_blur", [](Presentation* p) { cocher(p->radiobutton_blur[4]); }, false},
    {"edges", 0, 1, "button_command_contour",
     [](Presentation* p) {
         cocher(p->checkbutton_filtre[11]);
         cocher(p->checkbutton_filtre[15]);
     },
     true},
    {"edges_max_from_2", 2, 1, "button_command_contour",
     [](Presentation* p) {
         cocher(p->checkbutton_contour_max);
         cocher(p->checkbutton_filtre[12]);
     },
     true},
    {"cartoon", 0, 2, "button_command_cartoon",
     [](Presentation* p) {
         cocher(p->radiobutton_cartoon_kirsch);
         echelle(p->hscale_pastel_cartoon, 60);
     },
     true},
    {"smart_blur", 0, 1, "button_command_smart_edged_blur",
     [](Presentation* p) {
         cocher(p->checkbutton_smart_E);
         cocher(p->checkbutton_smart_N);
         gtk_spin_button_set_value(p->spinbutton_smart_size, 7);
         echelle(p->hscale_smart_sensitivity, 30.5);
     },
     true},
    // The tracing follows edges anywhere in the picture.
    {"canny", 0, 2, "button_command_canny",
     [](Presentation* p) {
         cocher(p->radiobutton_canny_blur3);
         cocher(p->radiobutton_canny_sobel);
         echelle(p->hscale_canny_high, 40.6);
         echelle(p->hscale_canny_low, 20);
     },
     false},
};

std::string nom_cas(const ::testing::TestParamInfo<CasApercu>& info) { return info.param.nom; }

class Apercu_ : public Atelier {
protected:
    // Both windows shown, the panes at 100 % so that a pane shows a part of
    // the picture, scrolled away from the corner.
    void montrer(const std::string& photo) {
        start(photo);
        ASSERT_FALSE(HasFatalFailure());
        a_ = apercu_create(builder_, p_);
        fenetre_etat().apercu = a_;
        gtk_window_resize(p_->mainwindow, 1000, 600);
        gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
        gtk_widget_show(GTK_WIDGET(p_->commandwindow));
        ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(p_->image2)); })) << "never mapped";
        vue_zoom_fixer(p_->vue, 1.0);
        pump_events();
        for (int i = 0; i < 3; ++i) {
            gtk_adjustment_set_value(hadj(i), 100);
            gtk_adjustment_set_value(vadj(i), 50);
        }
        pump_events();
        gdk_window_process_all_updates();
        pump_events();
    }
    void TearDown() override {
        apercu_delete(a_);
        fenetre_etat().apercu = nullptr;
        Atelier::TearDown();
    }
    GtkAdjustment* hadj(int i) { return gtk_scrolled_window_get_hadjustment(vue_defilement(p_->vue, i)); }
    GtkAdjustment* vadj(int i) { return gtk_scrolled_window_get_vadjustment(vue_defilement(p_->vue, i)); }
    GdkPixbuf* image(int n) { return n == 0 ? p_->pixbuf0.get() : n == 1 ? p_->pixbuf1.get() : p_->pixbuf2.get(); }
    void choisir(int entree, int sortie) {
        GtkRadioButton* entrees[3] = {p_->radiobutton_entree0, p_->radiobutton_entree1, p_->radiobutton_entree2};
        set_active(entrees[entree], true);
        set_active(sortie == 1 ? p_->radiobutton_sortie1 : p_->radiobutton_sortie2, true);
    }
    bool fini() {
        return wait_until([&] { return !apercu_en_attente(a_); }, 60000);
    }
    // The three pictures as they are now.
    std::vector<PixbufPtr> photos() {
        std::vector<PixbufPtr> v;
        for (int n = 0; n < 3; ++n) v.push_back(copy_of(image(n)));
        return v;
    }
    void memes_photos(const std::vector<PixbufPtr>& avant, const std::string& quand) {
        for (int n = 0; n < 3; ++n)
            EXPECT_TRUE(same_pixels(avant[n].get(), image(n), "picture " + std::to_string(n) + " " + quand));
    }
    // What pane n shows at picture pixel (x, y), read back from the screen
    // (the panes are at 100 %).
    Rgb ecran(int n, int x, int y) {
        GtkImage* images[3] = {p_->image0, p_->image1, p_->image2};
        GtkWidget* w = GTK_WIDGET(images[n]);
        gdk_window_process_all_updates();
        GtkAllocation al;
        gtk_widget_get_allocation(w, &al);
        const int pw = gdk_pixbuf_get_width(image(n)), ph = gdk_pixbuf_get_height(image(n));
        const int bx = al.x + std::max(0, (al.width - pw) / 2) + x, by = al.y + std::max(0, (al.height - ph) / 2) + y;
        gint rx = 0, ry = 0;
        gdk_window_get_origin(gtk_widget_get_window(w), &rx, &ry);
        PixbufPtr capture(gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, rx + bx,
                                                       ry + by, 0, 0, 1, 1));
        EXPECT_TRUE(capture) << "pane " << n << " at " << x << ", " << y;
        return capture ? pixel(capture.get(), 0, 0) : Rgb{0, 0, 0};
    }
    // A picture pixel in the middle of what pane n shows.
    void milieu(int n, int* x, int* y) {
        GdkRectangle z{};
        ASSERT_TRUE(presentation_zone_visible(n, &z)) << "pane " << n;
        *x = z.x + z.width / 2;
        *y = z.y + z.height / 2;
    }
    Apercu* a_ = nullptr;
};

// ---------------------------------------------------------------------------

class ApercuFiltre : public Apercu_, public ::testing::WithParamInterface<CasApercu> {};

// Changing a control shows the filter's result in the output's pane, painted
// on the screen, while the three pictures stay as they were and nothing is
// printed; the button then writes exactly the bytes shown, the same bytes
// and the same traces as the button gives without preview.
TEST_P(ApercuFiltre, MontreSansAppliquerPuisAppliqueLesMemesOctets) {
    const CasApercu& c = GetParam();
    montrer(test_photo_path("coffee.png"));
    ASSERT_FALSE(HasFatalFailure());
    choisir(c.entree, c.sortie);
    const std::vector<PixbufPtr> avant = photos();

    cocher(apercu_case(a_));
    testing::internal::CaptureStdout();
    c.regler(p_);
    const bool termine = fini();
    std::fflush(stdout);
    const std::string imprime = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(termine) << c.nom << ": the preview never came";
    EXPECT_EQ(imprime, "") << c.nom << ": the preview printed the filter's traces";
    GdkPixbuf* montre = apercu_montre(a_, c.sortie);
    ASSERT_NE(montre, nullptr) << c.nom << ": no preview in pane " << c.sortie;
    EXPECT_TRUE(apercu_complet(a_, c.sortie)) << c.nom;
    EXPECT_EQ(apercu_montre(a_, 3 - c.sortie), nullptr) << c.nom << ": a preview in the other pane";
    memes_photos(avant, std::string("after the preview of ") + c.nom);
    EXPECT_FALSE(same_pixels(avant[c.sortie].get(), montre, "")) << c.nom << ": the preview shows the output unchanged";
    int x = 0, y = 0;
    milieu(c.sortie, &x, &y);
    EXPECT_EQ(ecran(c.sortie, x, y), pixel(montre, x, y)) << c.nom << ": pane " << c.sortie << " at " << x << ", " << y;
    PixbufPtr vu = copy_of(montre);

    testing::internal::CaptureStdout();
    click(c.bouton);
    std::fflush(stdout);
    const std::string trace_avec = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(vu.get(), image(c.sortie), std::string(c.nom) + ": picture after the button vs preview"));
    EXPECT_EQ(apercu_montre(a_, c.sortie), nullptr) << c.nom << ": the pane still paints the preview";
    EXPECT_FALSE(apercu_en_attente(a_));

    // The same button without preview, from the same pictures.
    gdk_pixbuf_copy_area(avant[c.sortie].get(), 0, 0, gdk_pixbuf_get_width(vu.get()), gdk_pixbuf_get_height(vu.get()),
                         image(c.sortie), 0, 0);
    cocher(apercu_case(a_), false);
    testing::internal::CaptureStdout();
    click(c.bouton);
    std::fflush(stdout);
    const std::string trace_sans = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(vu.get(), image(c.sortie), std::string(c.nom) + ": button without preview vs preview"));
    EXPECT_EQ(trace_avec, trace_sans) << c.nom << ": the button's traces differ with the preview on";
}

// With the visible part computed first, that part is already the exact
// result; the rest of the output shows the picture until the whole comes,
// in bands, with the bytes the button writes. Filters whose pixels depend on
// far neighbours only come whole.
TEST_P(ApercuFiltre, PartieVisibleDAbordExacte) {
    const CasApercu& c = GetParam();
    montrer(test_photo_path("coffee.png"));
    ASSERT_FALSE(HasFatalFailure());
    choisir(c.entree, c.sortie);
    apercu_set_seuil_us(a_, -1);
    struct Vu {
        PixbufPtr image;
        bool complet;
        GdkRectangle zone;
    };
    std::vector<Vu> vus;
    apercu_set_observateur(a_, [&](GdkPixbuf* im, bool complet, const GdkRectangle& z) {
        vus.push_back({copy_of(im), complet, z});
    });
    const std::vector<PixbufPtr> avant = photos();
    cocher(apercu_case(a_));
    c.regler(p_);
    ASSERT_TRUE(fini()) << c.nom;
    ASSERT_FALSE(vus.empty()) << c.nom;
    const Vu& tout = vus.back();
    ASSERT_TRUE(tout.complet) << c.nom;
    memes_photos(avant, std::string("after the preview of ") + c.nom);
    int parties = 0;
    for (const Vu& v : vus) {
        if (v.complet) continue;
        ++parties;
        const GdkRectangle& z = v.zone;
        const int w = gdk_pixbuf_get_width(avant[0].get()), h = gdk_pixbuf_get_height(avant[0].get());
        EXPECT_TRUE(z.width < w || z.height < h) << c.nom << ": the part is the whole picture";
        PixbufPtr dedans(gdk_pixbuf_new_subpixbuf(v.image.get(), z.x, z.y, z.width, z.height));
        PixbufPtr exact(gdk_pixbuf_new_subpixbuf(tout.image.get(), z.x, z.y, z.width, z.height));
        EXPECT_TRUE(same_pixels(exact.get(), dedans.get(),
                                std::string(c.nom) + ": part at " + std::to_string(z.x) + ", " + std::to_string(z.y)));
        // Outside the part, the output as it was.
        const int x = z.x > 0 ? z.x - 1 : z.x + z.width, y = z.y;
        if (x < w) {
            EXPECT_EQ(pixel(v.image.get(), x, y), pixel(avant[c.sortie].get(), x, y)) << c.nom;
        }
    }
    if (c.decoupable) {
        EXPECT_GE(parties, 1) << c.nom << ": the visible part did not come first";
    } else {
        EXPECT_EQ(parties, 0) << c.nom << ": a part alone is not the exact result here";
    }
    // The whole picture, computed in bands where it can be, is what the
    // button writes.
    click(c.bouton);
    EXPECT_TRUE(same_pixels(image(c.sortie), tout.image.get(), std::string(c.nom) + ": whole preview vs the button"));
}

INSTANTIATE_TEST_SUITE_P(Filtres, ApercuFiltre, ::testing::ValuesIn(CAS), nom_cas);

// ---------------------------------------------------------------------------

// The ways of ending a preview, each of which puts the output back.
struct CasRetour {
    const char* nom;
    void (*faire)(Apercu_*, Presentation*, GtkBuilder*);
};
void PrintTo(const CasRetour& c, std::ostream* os) { *os << c.nom; }

void touche_echap(GtkWindow* fenetre) {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(fenetre))));
    ev->key.keyval = GDK_KEY_Escape;
    ev->key.send_event = TRUE;
    ev->key.time = GDK_CURRENT_TIME;
    gtk_widget_event(GTK_WIDGET(fenetre), ev);
    gdk_event_free(ev);
}

const CasRetour RETOURS[] = {
    {"untick", [](Apercu_*, Presentation*, GtkBuilder*) { cocher(apercu_case(fenetre_etat().apercu), false); }},
    {"escape_in_command_window", [](Apercu_*, Presentation* p, GtkBuilder*) { touche_echap(p->commandwindow); }},
    {"escape_in_main_window", [](Apercu_*, Presentation* p, GtkBuilder*) { touche_echap(p->mainwindow); }},
    {"other_page",
     [](Apercu_*, Presentation*, GtkBuilder* b) {
         gtk_notebook_set_current_page(GTK_NOTEBOOK(gtk_builder_get_object(b, "notebook_commandes")), 1);
     }},
    {"command_window_closed",
     [](Apercu_*, Presentation*, GtkBuilder* b) {
         gtk_button_clicked(GTK_BUTTON(gtk_builder_get_object(b, "button_command_fermer")));
     }},
};

class ApercuRetour : public Apercu_, public ::testing::WithParamInterface<CasRetour> {};

TEST_P(ApercuRetour, RemetLaSortie) {
    const CasRetour& c = GetParam();
    montrer(test_photo_path("coffee.png"));
    ASSERT_FALSE(HasFatalFailure());
    choisir(0, 1);
    const std::vector<PixbufPtr> avant = photos();
    cocher(apercu_case(a_));
    echelle(p_->hscale_luminosite, -90);
    ASSERT_TRUE(fini());
    ASSERT_NE(apercu_montre(a_, 1), nullptr);
    int x = 0, y = 0;
    milieu(1, &x, &y);
    ASSERT_EQ(ecran(1, x, y), pixel(apercu_montre(a_, 1), x, y));

    c.faire(this, p_, builder_);
    pump_events();
    EXPECT_EQ(apercu_montre(a_, 1), nullptr) << c.nom;
    EXPECT_FALSE(apercu_en_attente(a_)) << c.nom;
    memes_photos(avant, std::string("after ") + c.nom);
    EXPECT_EQ(ecran(1, x, y), pixel(image(1), x, y)) << c.nom << ": pane 1 does not paint its picture again";
}

INSTANTIATE_TEST_SUITE_P(Fins, ApercuRetour, ::testing::ValuesIn(RETOURS),
                         [](const auto& info) { return std::string(info.param.nom); });

// ---------------------------------------------------------------------------

// The preview starts from the pictures as they are now: after a button has
// written the output, and after an undo has put it back, a change previews
// from those pixels, and the button still commits the bytes shown.
TEST_F(Apercu_, SuitLesImagesApresAppliquerEtAnnuler) {
    montrer(test_photo_path("coffee.png"));
    ASSERT_FALSE(HasFatalFailure());
    // In place: the preview reads the very picture the button writes.
    choisir(1, 1);
    cocher(apercu_case(a_));
    auto apercu_puis_bouton = [&](int choix, const std::string& quand) {
        cocher(p_->radiobutton_blur[choix]);
        ASSERT_TRUE(fini()) << quand;
        ASSERT_NE(apercu_montre(a_, 1), nullptr) << quand;
        PixbufPtr vu = copy_of(apercu_montre(a_, 1));
        click("button_command_blur");
        EXPECT_TRUE(same_pixels(vu.get(), image(1), "picture 1 vs the preview " + quand));
    };
    const PixbufPtr depart = copy_of(image(1));
    apercu_puis_bouton(3, "first");
    apercu_puis_bouton(5, "after a first blur");
    // A preview made now copies the blurred picture; the undos then change it.
    cocher(p_->radiobutton_blur[0]);
    ASSERT_TRUE(fini());
    ASSERT_TRUE(commande_annuler());
    ASSERT_TRUE(commande_annuler());
    ASSERT_TRUE(same_pixels(depart.get(), image(1), "picture 1 after two undos"));
    apercu_puis_bouton(1, "after the undos");
}

// Choosing another output moves the preview to that pane; another input
// computes it again from that picture. The button commits what is shown.
TEST_F(Apercu_, SuitLeChoixDeLEntreeEtDeLaSortie) {
    montrer(test_photo_path("coffee.png"));
    ASSERT_FALSE(HasFatalFailure());
    choisir(0, 1);
    const std::vector<PixbufPtr> avant = photos();
    cocher(apercu_case(a_));
    echelle(p_->hscale_pastel, 20);
    ASSERT_TRUE(fini());
    ASSERT_NE(apercu_montre(a_, 1), nullptr);
    PixbufPtr depuis_0 = copy_of(apercu_montre(a_, 1));

    set_active(p_->radiobutton_sortie2, true);
    ASSERT_TRUE(fini());
    EXPECT_EQ(apercu_montre(a_, 1), nullptr) << "pane 1 still paints the preview";
    ASSERT_NE(apercu_montre(a_, 2), nullptr) << "pane 2 does not show the preview";
    EXPECT_TRUE(same_pixels(depuis_0.get(), apercu_montre(a_, 2), "preview moved to pane 2"));

    set_active(p_->radiobutton_entree1, true);
    ASSERT_TRUE(fini());
    ASSERT_NE(apercu_montre(a_, 2), nullptr);
    EXPECT_FALSE(same_pixels(depuis_0.get(), apercu_montre(a_, 2), "")) << "the preview did not follow the input";
    memes_photos(avant, "after changing the input and output");
    PixbufPtr vu = copy_of(apercu_montre(a_, 2));
    click("button_command_pastel");
    EXPECT_TRUE(same_pixels(vu.get(), image(2), "picture 2 after the button vs the preview from picture 1"));
}

// A picture 0 with an alpha channel: the preview reads it as the button
// does, into an output without alpha.
TEST_F(Apercu_, EntreeAvecAlpha) {
    montrer(test_photo_path("astronaut-small-alpha.png"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image(0)));
    choisir(0, 1);
    const std::vector<PixbufPtr> avant = photos();
    cocher(apercu_case(a_));
    cocher(p_->checkbutton_filtre[20]);
    ASSERT_TRUE(fini());
    ASSERT_NE(apercu_montre(a_, 1), nullptr);
    EXPECT_FALSE(gdk_pixbuf_get_has_alpha(apercu_montre(a_, 1)));
    memes_photos(avant, "after the preview");
    PixbufPtr vu = copy_of(apercu_montre(a_, 1));
    click("button_command_contour");
    EXPECT_TRUE(same_pixels(vu.get(), image(1), "picture 1 after the button vs the preview"));
}

// Opening a file gives the panes their new pictures; the next change
// previews from them.
TEST_F(Apercu_, OuvrirUnFichierRemetLesVolets) {
    montrer(test_photo_path("coffee.png"));
    ASSERT_FALSE(HasFatalFailure());
    choisir(0, 2);
    cocher(apercu_case(a_));
    echelle(p_->hscale_noir_blanc, 90);
    ASSERT_TRUE(fini());
    ASSERT_NE(apercu_montre(a_, 2), nullptr);

    ASSERT_TRUE(controle_ouvrir_fichier(c_, test_photo_path("chelsea.png").c_str(), nullptr));
    pump_events();
    EXPECT_EQ(apercu_montre(a_, 2), nullptr) << "the preview of the old picture is still painted";
    EXPECT_FALSE(apercu_en_attente(a_));
    echelle(p_->hscale_noir_blanc, 100);
    ASSERT_TRUE(fini());
    ASSERT_NE(apercu_montre(a_, 2), nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(apercu_montre(a_, 2)), 451) << "the preview comes from the old picture";
    PixbufPtr vu = copy_of(apercu_montre(a_, 2));
    click("button_command_noir_blanc");
    EXPECT_TRUE(same_pixels(vu.get(), image(2), "picture 2 after the button vs the preview of the new picture"));
}

// ---------------------------------------------------------------------------
// On a large picture, where the filters take a while.

class ApercuGrand : public Apercu_ {
protected:
    // coffee.png enlarged five times (3000 x 2000), written once.
    static const std::string& grande_photo() {
        static std::string chemin;
        if (chemin.empty()) {
            PixbufPtr petite = load_test_photo("coffee.png");
            PixbufPtr grande(gdk_pixbuf_scale_simple(petite.get(), 3000, 2000, GDK_INTERP_BILINEAR));
            gchar* dossier = g_dir_make_tmp("atelier-apercu-XXXXXX", nullptr);
            chemin = std::string(dossier) + "/grande.png";
            g_free(dossier);
            gdk_pixbuf_save(grande.get(), chemin.c_str(), "png", nullptr, "compression", "1", nullptr);
        }
        return chemin;
    }
    static void TearDownTestSuite() {
        const std::string& chemin = grande_photo();
        g_unlink(chemin.c_str());
        gchar* dossier = g_path_get_dirname(chemin.c_str());
        g_rmdir(dossier);
        g_free(dossier);
    }
};

// Twenty quick changes of a slow filter's scale end with the result of the
// last value, and only that one stays; every run that finishes is shown, the
// one in flight at the last change included; the pictures are never written.
TEST_F(ApercuGrand, RafaleFinitSurLaDerniereValeur) {
    montrer(grande_photo());
    ASSERT_FALSE(HasFatalFailure());
    choisir(0, 2);
    cocher(p_->checkbutton_smart_S);
    const std::vector<PixbufPtr> avant = photos();
    cocher(apercu_case(a_));
    // A first change makes the copies of the pictures, so that the burst
    // meets a worker that is busy.
    echelle(p_->hscale_smart_sensitivity, 1);
    ASSERT_TRUE(fini());
    double derniere = 0;
    // Every result shown once the last change is made: the visible part
    // first when the runs are slow, then the whole picture.
    bool apres = false;
    struct Vu {
        PixbufPtr image;
        GdkRectangle zone;
    };
    std::vector<Vu> vus_apres;
    apercu_set_observateur(a_, [&](GdkPixbuf* im, bool, const GdkRectangle& z) {
        if (apres) vus_apres.push_back({copy_of(im), z});
    });
    for (int i = 0; i < 20; ++i) {
        derniere = 3.5 + 4.5 * i;
        echelle(p_->hscale_smart_sensitivity, derniere);
        apres = i == 19;
        // One pass of the main loop between changes, as while dragging.
        g_main_context_iteration(nullptr, FALSE);
    }
    ASSERT_TRUE(fini());
    const ApercuCompteurs n = apercu_compteurs(a_);
    RecordProperty("requests", n.demandes);
    RecordProperty("whole_runs", n.calculs);
    RecordProperty("shown", n.montres);
    RecordProperty("dropped", n.ecartes);
    std::printf("burst of 20: %d requests, %d runs, %d shown, %d dropped\n", n.demandes, n.calculs, n.montres,
                n.ecartes);
    EXPECT_LE(n.calculs, n.demandes);
    EXPECT_EQ(n.ecartes, 0) << "a finished run was not shown";
    EXPECT_GE(n.montres, n.calculs) << "a finished run was not shown";
    GdkPixbuf* montre = apercu_montre(a_, 2);
    ASSERT_NE(montre, nullptr);
    EXPECT_TRUE(apercu_complet(a_, 2));
    memes_photos(avant, "after the burst");

    // The last value's result, as the registry runs it.
    const FiltreRegistre* f = registre_trouver("smart-blur");
    ASSERT_NE(f, nullptr);
    Reglages r;
    std::string erreur;
    char sens[G_ASCII_DTOSTR_BUF_SIZE];
    ASSERT_TRUE(registre_regler(*f,
                                {{"sensitivity", g_ascii_dtostr(sens, sizeof sens, derniere)},
                                 {"family", "sobel"},
                                 {"directions", "S"},
                                 {"size", "5"}},
                                &r, &erreur))
        << erreur;
    PixbufPtr attendu = copy_of(avant[2].get());
    f->preparer(r, Version::Rapide)(avant[0].get(), attendu.get());
    EXPECT_TRUE(same_pixels(attendu.get(), montre, "preview after the burst, sensitivity " + std::to_string(derniere)));
    // After the last change: the run then in flight (an earlier value),
    // then the last value's results only, the last one shown among them.
    ASSERT_FALSE(vus_apres.empty());
    bool dernier_vu = false;
    for (const Vu& vu : vus_apres) {
        const GdkRectangle& z = vu.zone;
        PixbufPtr montre_z(gdk_pixbuf_new_subpixbuf(vu.image.get(), z.x, z.y, z.width, z.height));
        PixbufPtr attendu_z(gdk_pixbuf_new_subpixbuf(attendu.get(), z.x, z.y, z.width, z.height));
        const bool pareil = same_pixels(attendu_z.get(), montre_z.get(), "a result shown after the last change");
        if (dernier_vu) {
            EXPECT_TRUE(pareil) << "an earlier value's result came after the last value's";
        }
        dernier_vu = dernier_vu || pareil;
    }
    EXPECT_TRUE(dernier_vu);
    // Nothing arrives later to replace it.
    const int montres = n.montres;
    pump_events();
    EXPECT_EQ(apercu_compteurs(a_).montres, montres);
}

// While a slow preview runs, the main loop goes on handling its events: the
// longest gap between two idle callbacks stays far below the filter's time.
TEST_F(ApercuGrand, BoucleLibrePendantUnAperculent) {
    montrer(grande_photo());
    ASSERT_FALSE(HasFatalFailure());
    choisir(0, 1);
    cocher(apercu_case(a_));
    struct Mesure {
        gint64 derniere = 0;
        gint64 plus_long = 0;
        int appels = 0;
    } m;
    m.derniere = g_get_monotonic_time();
    const guint source = g_idle_add(
        [](gpointer d) -> gboolean {
            auto* m = static_cast<Mesure*>(d);
            const gint64 t = g_get_monotonic_time();
            m->plus_long = std::max(m->plus_long, t - m->derniere);
            m->derniere = t;
            ++m->appels;
            return G_SOURCE_CONTINUE;
        },
        &m);
    echelle(p_->hscale_canny_high, 60);
    const bool termine = fini();
    g_source_remove(source);
    ASSERT_TRUE(termine);
    const ApercuCompteurs n = apercu_compteurs(a_);
    RecordProperty("longest_gap_us", static_cast<int>(m.plus_long));
    RecordProperty("canny_us", static_cast<int>(n.derniere_duree_us));
    std::printf("Canny preview of 3000x2000: %.1f ms; main loop: %d idle calls, longest gap %.1f ms\n",
                n.derniere_duree_us / 1000.0, m.appels, m.plus_long / 1000.0);
    EXPECT_NE(apercu_montre(a_, 1), nullptr);
    EXPECT_GT(m.appels, 10) << "the main loop hardly ran during the preview";
    // A generous sanity bound, far above the tens of microseconds expected.
    EXPECT_LT(m.plus_long, 1000000) << "the main loop waited " << m.plus_long << " us";
}

}  // namespace

// ---------------------------------------------------------------------------

// A filter that runs out of memory on the preview's thread, whether it says
// so (its message and the record raised) or an allocation throws: the
// status bar says the preview could not be made, the panes paint their
// pictures, the pictures are untouched and the window goes on.
struct EchecApercu {
    const char* nom;
    bool lance;       // the call throws std::bad_alloc
    bool par_partie;  // the visible part first, then bands
};

class ApercuSansMemoire : public Apercu_, public ::testing::WithParamInterface<EchecApercu> {};

TEST_P(ApercuSansMemoire, LeDitSansArreterLaFenetre) {
    const EchecApercu& c = GetParam();
    montrer(test_photo_path("coffee.png"));
    ASSERT_FALSE(HasFatalFailure());
    choisir(0, 1);
    const std::vector<PixbufPtr> avant = photos();
    if (c.par_partie) apercu_set_seuil_us(a_, -1);
    const bool lance = c.lance;
    apercu_set_enveloppe(a_, [lance](Appel) -> Appel {
        return [lance](GdkPixbuf*, GdkPixbuf*) {
            if (lance) throw std::bad_alloc();
            filtre_signaler_manque_memoire();
        };
    });
    cocher(apercu_case(a_));
    echelle(p_->hscale_luminosite, 40);
    ASSERT_TRUE(fini()) << c.nom;
    EXPECT_EQ(statut_texte_message(p_->statut), "Aperçu impossible : pas assez de mémoire pour l'image de l'aperçu")
        << c.nom;
    EXPECT_EQ(apercu_montre(a_, 1), nullptr) << c.nom << ": pane 1 paints a preview";
    memes_photos(avant, std::string("after the failed preview, ") + c.nom);
    // The next preview, without the failure, is shown.
    apercu_set_enveloppe(a_, nullptr);
    echelle(p_->hscale_luminosite, 50);
    ASSERT_TRUE(fini()) << c.nom;
    EXPECT_NE(apercu_montre(a_, 1), nullptr) << c.nom << ": no preview after the failure";
}

INSTANTIATE_TEST_SUITE_P(Echecs, ApercuSansMemoire,
                         ::testing::Values(EchecApercu{"allocation_throws", true, false},
                                           EchecApercu{"record_raised", false, false},
                                           EchecApercu{"allocation_throws_in_a_part", true, true}),
                         [](const auto& info) { return std::string(info.param.nom); });

// ---------------------------------------------------------------------------

// Under an address-space limit that leaves no room for fifteen threads'
// stacks for the window and as many for its preview beside the pictures and
// the toolkit, they run on fewer threads instead of ending on libgomp's
// "Thread creation failed". The body runs in a child process of this program,
// started under the limit with fifteen threads asked for; the preview and
// the filter's button must then give their results as they do without it.
class ApercuSousLimite : public Apercu_ {};

TEST_F(ApercuSousLimite, MoinsDeFilsQuandLeSystemeLesRefuse) {
    SKIP_WITHOUT_ADDRESS_SPACE_CAP();
    const char* photo = g_getenv("ATELIER_TEST_PHOTO_LIMITE");
    if (photo == nullptr) {
        gchar* dossier = g_dir_make_tmp("atelier-limite-XXXXXX", nullptr);
        const std::string chemin = std::string(dossier) + "/grande.png";
        PixbufPtr petite = load_test_photo("coffee.png");
        PixbufPtr grande(gdk_pixbuf_scale_simple(petite.get(), 1200, 900, GDK_INTERP_BILINEAR));
        ASSERT_TRUE(gdk_pixbuf_save(grande.get(), chemin.c_str(), "png", nullptr, "compression", "1", nullptr));
        gchar* moi = g_file_read_link("/proc/self/exe", nullptr);
        const std::string commande = "ulimit -v 450000 && ATELIER_TEST_PHOTO_LIMITE='" + chemin +
                                     "' OMP_NUM_THREADS=15 exec '" + moi +
                                     "' --gtest_filter=ApercuSousLimite.MoinsDeFilsQuandLeSystemeLesRefuse";
        g_free(moi);
        const gchar* argv[] = {"/bin/sh", "-c", commande.c_str(), nullptr};
        gchar *sortie = nullptr, *erreurs = nullptr;
        gint etat = 0;
        GError* e = nullptr;
        const bool lance = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                        &sortie, &erreurs, &etat, &e);
        g_unlink(chemin.c_str());
        g_rmdir(dossier);
        g_free(dossier);
        ASSERT_TRUE(lance) << (e ? e->message : "");
        const std::string out = sortie ? sortie : "", err = erreurs ? erreurs : "";
        g_free(sortie);
        g_free(erreurs);
        EXPECT_TRUE(g_spawn_check_wait_status(etat, nullptr)) << "the child ended with status " << etat << "\n"
                                                              << out << err;
        EXPECT_EQ(err.find("Thread creation failed"), std::string::npos) << err;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out << err;
        return;
    }
    // In the child, under the limit.
    montrer(photo);
    ASSERT_FALSE(HasFatalFailure());
    choisir(0, 1);
    const std::vector<PixbufPtr> avant = photos();
    cocher(apercu_case(a_));
    cocher(p_->checkbutton_smart_E);
    gtk_spin_button_set_value(p_->spinbutton_smart_size, 5);
    ASSERT_TRUE(fini()) << "the preview never came";
    ASSERT_NE(apercu_montre(a_, 1), nullptr) << "no preview under the limit";
    memes_photos(avant, "after the preview");
    click("button_command_smart_edged_blur");
    pump_events();
    EXPECT_TRUE(reports().empty()) << reports()[0];
    EXPECT_FALSE(same_pixels(avant[1].get(), image(1), "picture 1, which the filter must have written"));
}
