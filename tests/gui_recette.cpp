// Each picture's recipe, replayed by atelier-cli: random sequences of
// filters with random settings and routes (from picture 0, 1 or 2 into 1 or
// 2, in place included), undos and redos, driven through the command
// window's widgets; the command each recipe gives is run on the same file
// and its PNG compared byte for byte with the window's picture.
#include <glib/gstdio.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "fenetre/commande.h"
#include "fenetre/historique.h"
#include "fenetre/journal.h"
#include "fenetre/lecture.h"
#include "fenetre/recette.h"
#include "gui_fixture.h"

namespace {

// The picture atelier-cli writes with these words, decoded; null with the
// reason when it fails.
PixbufPtr rejouer(const std::vector<std::string>& mots, const std::string& sortie, std::string* raison) {
    std::vector<std::string> arguments{ATELIER_CLI_PATH};
    arguments.insert(arguments.end(), mots.begin(), mots.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar* erreur = nullptr;
    gint statut = 0;
    GError* e = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &erreur,
                      &statut, &e)) {
        *raison = e->message;
        g_error_free(e);
        return nullptr;
    }
    *raison = erreur ? erreur : "";
    g_free(erreur);
    if (!g_spawn_check_wait_status(statut, nullptr)) return nullptr;
    return PixbufPtr(gdk_pixbuf_new_from_file(sortie.c_str(), nullptr));
}

// The picture a shell command line writes as 'sortie', decoded; null with
// what it printed when it fails.
PixbufPtr rejouer_dans(const std::string& ligne, const std::string& sortie, std::string* raison) {
    std::vector<std::string> arguments{"/bin/sh", "-c", ligne};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar* dossier = g_path_get_dirname(sortie.c_str());
    gchar* erreur = nullptr;
    gint statut = 0;
    const bool lance = g_spawn_sync(dossier, argv.data(), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                                    nullptr, &erreur, &statut, nullptr);
    g_free(dossier);
    *raison = erreur ? erreur : "";
    g_free(erreur);
    if (!lance || !g_spawn_check_wait_status(statut, nullptr)) return nullptr;
    return PixbufPtr(gdk_pixbuf_new_from_file(sortie.c_str(), nullptr));
}

class Recipe : public Atelier {
protected:
    // Random settings through the filter's widgets: a slider or spin button
    // anywhere on its steps, a radio button, boxes ticked at random (one at
    // least where one is needed).
    void regler(const FiltreRegistre& f, std::mt19937& hasard) {
        for (const OptionFiltre& o : f.options) {
            const ControleFenetre& c = o.fenetre;
            const std::vector<GObject*> w = lecture_widgets(p_, o);
            if (w.empty() || w[0] == nullptr) continue;
            if (c.genre == GenreControle::Curseur || c.genre == GenreControle::Spin) {
                const int pas = static_cast<int>(std::floor((c.max - c.min) / c.pas));
                const double v = c.min + std::uniform_int_distribution<int>(0, pas)(hasard) * c.pas;
                if (c.genre == GenreControle::Curseur)
                    gtk_range_set_value(GTK_RANGE(w[0]), v);
                else
                    gtk_spin_button_set_value(GTK_SPIN_BUTTON(w[0]), v);
            } else if (c.genre == GenreControle::Radios) {
                set_active(w[std::uniform_int_distribution<std::size_t>(0, w.size() - 1)(hasard)], true);
            } else if (c.genre == GenreControle::Cases || c.genre == GenreControle::Case) {
                bool un = false;
                for (GObject* b : w) {
                    const bool coche = std::uniform_int_distribution<int>(0, 2)(hasard) == 0;
                    set_active(b, coche);
                    un = un || coche;
                }
                if (!un && c.genre == GenreControle::Cases) set_active(w[0], true);
            }
        }
    }
};

TEST_F(Recipe, RandomWindowStepsReplayByteForByte) {
    const std::string photo = test_photo_path("chelsea.png");
    start(photo);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<const FiltreRegistre*> filtres;
    for (const char* nom : filtres_de_la_fenetre())
        if (std::string(nom) != "canny") filtres.push_back(registre_trouver(nom));  // its stage files aside
    gchar* dossier = g_dir_make_tmp("atelier-recette-XXXXXX", nullptr);
    ASSERT_NE(dossier, nullptr);
    const std::string sortie = std::string(dossier) + "/sortie.png";
    GtkRadioButton* entrees[3] = {p_->radiobutton_entree0, p_->radiobutton_entree1, p_->radiobutton_entree2};
    GtkRadioButton* sorties[2] = {p_->radiobutton_sortie1, p_->radiobutton_sortie2};
    for (unsigned graine = 1; graine <= 3; ++graine) {
        std::mt19937 hasard(graine);
        std::string suite;
        // Open starts every recipe afresh.
        ASSERT_TRUE(controle_ouvrir_fichier(c_, photo.c_str(), nullptr));
        for (int pas = 0; pas < 8; ++pas) {
            const int geste = std::uniform_int_distribution<int>(0, 9)(hasard);
            if (geste == 0) {
                commande_annuler();
                suite += " undo;";
                continue;
            }
            if (geste == 1) {
                commande_retablir();
                suite += " redo;";
                continue;
            }
            const FiltreRegistre& f = *filtres[std::uniform_int_distribution<std::size_t>(0, filtres.size() - 1)(hasard)];
            const int e = std::uniform_int_distribution<int>(0, 2)(hasard);
            const int s = std::uniform_int_distribution<int>(1, 2)(hasard);
            set_active(entrees[e], true);
            set_active(sorties[s - 1], true);
            regler(f, hasard);
            testing::internal::CaptureStdout();
            click(f.bouton);
            testing::internal::GetCapturedStdout();
            suite += " " + std::string(f.nom) + " " + std::to_string(e) + ">" + std::to_string(s) + ";";
        }
        pump_events();
        for (int n = 1; n <= 2; ++n) {
            const std::string commande = recette_commande(recette_de(n), sortie);
            std::string raison;
            PixbufPtr rejouee = rejouer(recette_mots(recette_de(n), sortie), sortie, &raison);
            ASSERT_TRUE(rejouee) << "seed " << graine << ", steps" << suite << "\n  " << commande << "\n  " << raison;
            EXPECT_TRUE(same_pixels(n == 1 ? p_->pixbuf1.get() : p_->pixbuf2.get(), rejouee.get(),
                                    "seed " + std::to_string(graine) + ", steps" + suite + ", picture " +
                                        std::to_string(n) + ": " + commande));
            g_remove(sortie.c_str());
        }
    }
    g_rmdir(dossier);
    g_free(dossier);
}

// The history keeps fewer steps of a very large picture (its bound on the
// bytes kept, lowered here so that it keeps one copy of this small picture,
// as of a 90 MP photograph), or none when no copy can be made; the recipes
// keep exactly the same steps. However far undo and redo go, through routes
// between both outputs, the command each picture's journal copies remakes
// that picture.
class RecipeAndHistory : public Recipe {
protected:
    void SetUp() override {
        Recipe::SetUp();
        start(test_photo_path("chelsea.png"));
        ASSERT_FALSE(HasFatalFailure());
        gtk_menu_item_activate(GTK_MENU_ITEM(menus_element(p_, "journal")));
        pump_events();
        gchar* d = g_dir_make_tmp("atelier-recette-XXXXXX", nullptr);
        ASSERT_NE(d, nullptr);
        dossier_ = d;
        g_free(d);
        gchar* programmes = g_path_get_dirname(ATELIER_CLI_PATH);  // where atelier-cli is, for the shell
        programmes_ = programmes;
        g_free(programmes);
        octets_ = std::size_t(gdk_pixbuf_get_rowstride(p_->pixbuf1.get())) * gdk_pixbuf_get_height(p_->pixbuf1.get());
        historique_limiter(p_->historique, octets_ + octets_ / 2);
    }
    void TearDown() override {
        for (const char* f : {"image1.png", "image2.png"}) g_remove((dossier_ + "/" + f).c_str());
        g_rmdir(dossier_.c_str());
        Recipe::TearDown();
    }
    // The command the journal's "Copier la commande" gives for picture n,
    // run by a shell in the test's folder, remakes picture n; the recipes
    // keep something for exactly the steps the history keeps.
    void verifier(const std::string& quoi) {
        pump_events();
        for (int n = 1; n <= 2; ++n) {
            GtkWidget* copier = static_cast<GtkWidget*>(
                g_object_get_data(G_OBJECT(journal_fenetre()), n == 1 ? "copier1" : "copier2"));
            ASSERT_NE(copier, nullptr);
            gtk_button_clicked(GTK_BUTTON(copier));
            gchar* copie = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
            ASSERT_NE(copie, nullptr) << quoi;
            const std::string commande = copie;
            g_free(copie);
            GdkPixbuf* image = n == 1 ? p_->pixbuf1.get() : p_->pixbuf2.get();
            auto deja = refaites_.find(commande);
            if (deja == refaites_.end()) {
                const std::string sortie = dossier_ + (n == 1 ? "/image1.png" : "/image2.png");
                g_remove(sortie.c_str());
                std::string raison;
                PixbufPtr refaite = rejouer_dans("PATH=" + programmes_ + ":$PATH; " + commande, sortie, &raison);
                ASSERT_TRUE(refaite) << quoi << ", picture " << n << ": " << commande << "\n  " << raison;
                deja = refaites_.emplace(commande, std::move(refaite)).first;
            }
            EXPECT_TRUE(same_pixels(image, deja->second.get(), quoi + ", picture " + std::to_string(n) + ": " + commande));
        }
        const int pas_historique = historique_pas(p_->historique, 1) + historique_pas(p_->historique, 2);
        EXPECT_EQ(recette_pas_gardes(true).size(), std::size_t(pas_historique)) << quoi << ": undo depth";
        for (bool annuler : {true, false})
            for (NumeroPas pas : recette_pas_gardes(annuler))
                EXPECT_TRUE(historique_garde(p_->historique, pas, annuler)) << quoi << ": step " << pas;
        EXPECT_EQ(historique_peut_retablir(p_->historique), !recette_pas_gardes(false).empty()) << quoi;
    }
    // Applies filter 'nom' from picture e into picture s through the buttons.
    void appliquer(const char* nom, int e, int s) {
        GtkRadioButton* entrees[3] = {p_->radiobutton_entree0, p_->radiobutton_entree1, p_->radiobutton_entree2};
        set_active(entrees[e], true);
        set_active(s == 1 ? p_->radiobutton_sortie1 : p_->radiobutton_sortie2, true);
        testing::internal::CaptureStdout();
        click(registre_trouver(nom)->bouton);
        testing::internal::GetCapturedStdout();
    }
    // Undo or redo as the menu offers it: when it is greyed out, the
    // shortcut does nothing.
    bool defaire(bool annuler) {
        GtkWidget* item = menus_element(p_, annuler ? "annuler" : "retablir");
        EXPECT_NE(item, nullptr);
        const bool offert = item != nullptr && gtk_widget_is_sensitive(item);
        if (offert)
            gtk_menu_item_activate(GTK_MENU_ITEM(item));
        else
            EXPECT_FALSE(annuler ? commande_annuler() : commande_retablir());
        return offert;
    }

    std::string dossier_, programmes_;
    std::size_t octets_ = 0;
    std::map<std::string, PixbufPtr> refaites_;
};

TEST_F(RecipeAndHistory, UndoGoesAsFarAsTheHistoryKeepsAndTheRecipesFollow) {
    appliquer("blur", 0, 1);
    verifier("blur 0>1");
    appliquer("pixelate", 1, 1);  // the history now keeps this step alone
    verifier("pixelate 1>1");
    EXPECT_TRUE(defaire(true));
    verifier("undo pixelate");
    EXPECT_FALSE(defaire(true)) << "blur's copy was dropped for pixelate's";
    verifier("undo past the kept depth");
    EXPECT_TRUE(defaire(false));
    verifier("redo pixelate");
    appliquer("median", 1, 2);
    verifier("median 1>2");
    EXPECT_EQ(recette_de(2).etapes.back().filtre, "median");
    appliquer("unsharp", 1, 1);
    verifier("unsharp 1>1");
    EXPECT_EQ(historique_pas(p_->historique, 1), 1);
    // No copy can be kept for the next filter on picture 1 (as when neither
    // the disk nor the memory has room): it cannot be undone, nor can
    // unsharp before it, which undo would take back with it.
    historique_limiter(p_->historique, octets_ - 1);
    appliquer("pastel", 1, 1);
    historique_limiter(p_->historique, octets_ + octets_ / 2);
    verifier("pastel 1>1, not kept");
    EXPECT_EQ(recette_de(1).etapes.back().filtre, "pastel");
    EXPECT_EQ(historique_pas(p_->historique, 1), 0);
    EXPECT_FALSE(defaire(true));
    verifier("nothing to undo after pastel");
    appliquer("median", 0, 2);
    EXPECT_TRUE(defaire(true));
    verifier("undo median 0>2");
    EXPECT_TRUE(defaire(false));
    verifier("redo median 0>2");

    // Then at random: filters and routes, undos and redos past the kept
    // depth, a filter now and then with no room for its copy.
    std::vector<const FiltreRegistre*> filtres;
    for (const char* nom : filtres_de_la_fenetre())
        if (std::string(nom) != "canny") filtres.push_back(registre_trouver(nom));
    std::mt19937 hasard(20);
    std::string suite;
    for (int pas = 0; pas < 24; ++pas) {
        const int geste = std::uniform_int_distribution<int>(0, 5)(hasard);
        if (geste <= 2) {
            const bool annuler = geste != 2;
            defaire(annuler);
            suite += annuler ? " undo;" : " redo;";
        } else {
            const FiltreRegistre& f = *filtres[std::uniform_int_distribution<std::size_t>(0, filtres.size() - 1)(hasard)];
            const int e = std::uniform_int_distribution<int>(0, 2)(hasard);
            const int s = std::uniform_int_distribution<int>(1, 2)(hasard);
            const bool sans_place = geste == 5 && std::uniform_int_distribution<int>(0, 2)(hasard) == 0;
            if (sans_place) historique_limiter(p_->historique, octets_ - 1);
            regler(f, hasard);
            appliquer(f.nom, e, s);
            historique_limiter(p_->historique, octets_ + octets_ / 2);
            suite += " " + std::string(f.nom) + " " + std::to_string(e) + ">" + std::to_string(s) +
                     (sans_place ? " (no copy)" : "") + ";";
        }
        verifier("steps" + suite);
        if (HasFailure()) break;
    }
}

// Undo takes the last step off the picture it changed, redo puts it back; a
// step in place says so; Open starts afresh from the grey conversions.
TEST_F(Recipe, FollowsUndoRedoAndOpen) {
    const std::string photo = test_photo_path("chelsea.png");
    start(photo);
    ASSERT_FALSE(HasFatalFailure());
    auto noms = [](int n) {
        std::string t;
        for (const EtapeRecette& e : recette_de(n).etapes) t += e.filtre + (e.sur_place ? "(in place) " : " ");
        return t;
    };
    EXPECT_EQ(noms(1), "grey ");
    EXPECT_EQ(noms(2), "grey grey ");
    set_active(p_->radiobutton_entree1, true);
    set_active(p_->radiobutton_sortie2, true);
    click(registre_trouver("blur")->bouton);
    EXPECT_EQ(noms(2), "grey blur ");
    set_active(p_->radiobutton_entree2, true);
    click(registre_trouver("pixelate")->bouton);
    EXPECT_EQ(noms(2), "grey blur pixelate(in place) ");
    EXPECT_NE(recette_commande(recette_de(2)).find("pixelate --block"), std::string::npos)
        << recette_commande(recette_de(2));
    EXPECT_NE(recette_commande(recette_de(2)).find("--in-place"), std::string::npos);
    commande_annuler();
    EXPECT_EQ(noms(2), "grey blur ");
    commande_retablir();
    EXPECT_EQ(noms(2), "grey blur pixelate(in place) ");
    EXPECT_EQ(noms(1), "grey ");
    ASSERT_TRUE(controle_ouvrir_fichier(c_, photo.c_str(), nullptr));
    EXPECT_EQ(noms(2), "grey grey ");
}

// Fenêtres ▸ Journal shows each picture's steps and command as they change,
// and "Copier la commande" puts the command on the clipboard.
TEST_F(Recipe, JournalShowsAndCopiesTheCommand) {
    start(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    GtkWidget* item = menus_element(p_, "journal");
    ASSERT_NE(item, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    pump_events();
    ASSERT_NE(journal_fenetre(), nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(journal_fenetre())));
    set_active(p_->radiobutton_entree0, true);
    set_active(p_->radiobutton_sortie1, true);
    click(registre_trouver("pixelate")->bouton);
    EXPECT_NE(journal_texte_etapes(1).find("1. Pixeliser — taille des blocs "), std::string::npos) << journal_texte_etapes(1);
    EXPECT_EQ(journal_texte_commande(1), recette_commande(recette_de(1), "image1.png"));
    EXPECT_EQ(journal_texte_commande(1).rfind("atelier-cli pixelate --block ", 0), 0u) << journal_texte_commande(1);
    GtkWidget* copier = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(journal_fenetre()), "copier1"));
    ASSERT_NE(copier, nullptr);
    // Shown whole at its size, the focus on a button, no text selected.
    pump_events();
    EXPECT_EQ(gtk_window_get_focus(journal_fenetre()), copier);
    GtkWidget* defile = gtk_bin_get_child(GTK_BIN(journal_fenetre()));
    ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(defile));
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(defile));
    EXPECT_LE(gtk_adjustment_get_upper(v), gtk_adjustment_get_page_size(v))
        << "the journal scrolls at its own size: " << gtk_adjustment_get_upper(v) << " > "
        << gtk_adjustment_get_page_size(v);
    gtk_button_clicked(GTK_BUTTON(copier));
    gchar* copie = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    ASSERT_NE(copie, nullptr);
    EXPECT_EQ(std::string(copie), journal_texte_commande(1));
    g_free(copie);
}

// A recipe saved from the journal replays with atelier-cli --recipe, and
// applied to picture 0 of a fresh open remakes the same picture through the
// same steps.
TEST_F(Recipe, SavedRecipeReplaysAndAppliesToPictureZero) {
    const std::string photo = test_photo_path("chelsea.png");
    start(photo);
    ASSERT_FALSE(HasFatalFailure());
    set_active(p_->radiobutton_entree1, true);
    set_active(p_->radiobutton_sortie2, true);
    testing::internal::CaptureStdout();
    click(registre_trouver("blur")->bouton);
    set_active(p_->radiobutton_entree2, true);
    click(registre_trouver("smart-blur")->bouton);
    set_active(p_->radiobutton_entree2, true);
    set_active(p_->radiobutton_sortie1, true);
    click(registre_trouver("pixelate")->bouton);
    testing::internal::GetCapturedStdout();
    gchar* dossier = g_dir_make_tmp("atelier-recette-XXXXXX", nullptr);
    ASSERT_NE(dossier, nullptr);
    const std::string fichier = std::string(dossier) + "/image1.recette", sortie = std::string(dossier) + "/r.png";
    std::string erreur;
    ASSERT_TRUE(journal_enregistrer(1, fichier, &erreur)) << erreur;
    const std::string commande = recette_commande(recette_de(1));
    std::string raison;
    PixbufPtr rejouee = rejouer({"--recipe", fichier, photo, sortie}, sortie, &raison);
    ASSERT_TRUE(rejouee) << raison;
    EXPECT_TRUE(same_pixels(p_->pixbuf1.get(), rejouee.get(), "--recipe of " + commande));
    PixbufPtr attendue = copy_of(p_->pixbuf1.get());

    ASSERT_TRUE(controle_ouvrir_fichier(c_, photo.c_str(), nullptr));
    set_active(p_->radiobutton_sortie2, true);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(journal_appliquer(fichier, &erreur)) << erreur;
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(attendue.get(), p_->pixbuf2.get(), "the recipe applied to picture 0 of " + commande));
    EXPECT_EQ(recette_commande(recette_de(2)), commande);
    EXPECT_TRUE(is_active(p_->radiobutton_sortie2));

    // A file that does not read changes nothing and says why.
    g_file_set_contents(fichier.c_str(), "blur --kernel nothing\n", -1, nullptr);
    EXPECT_FALSE(journal_appliquer(fichier, &erreur));
    EXPECT_NE(erreur.find("line 1"), std::string::npos) << erreur;

    // Picture 2 saved as PNG carries its recipe; atelier-cli --show-recipe
    // prints it, and --recipe with it remakes the same file byte for byte.
    const std::string png = std::string(dossier) + "/image2.png", refaite = std::string(dossier) + "/refaite.png";
    ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 2, png.c_str(), dossier));
    const std::string montree = std::string(dossier) + "/montree.recette";
    std::vector<std::string> mots{ATELIER_CLI_PATH, "--show-recipe", png};
    std::vector<char*> argv;
    for (std::string& m : mots) argv.push_back(m.data());
    argv.push_back(nullptr);
    gchar* texte = nullptr;
    gint statut = 0;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &texte, nullptr,
                             &statut, nullptr));
    ASSERT_TRUE(texte != nullptr && g_spawn_check_wait_status(statut, nullptr)) << (texte ? texte : "");
    EXPECT_EQ(std::string(texte), recette_texte_image(recette_de(2)));
    g_file_set_contents(montree.c_str(), texte, -1, nullptr);
    g_free(texte);
    ASSERT_TRUE(rejouer({"--recipe", montree, photo, refaite}, refaite, &raison)) << raison;
    gchar *a = nullptr, *b = nullptr;
    gsize na = 0, nb = 0;
    ASSERT_TRUE(g_file_get_contents(png.c_str(), &a, &na, nullptr));
    ASSERT_TRUE(g_file_get_contents(refaite.c_str(), &b, &nb, nullptr));
    EXPECT_TRUE(na == nb && std::memcmp(a, b, na) == 0)
        << "the window's PNG (" << na << " bytes) and the one remade from its recipe (" << nb << " bytes) differ";
    g_free(a);
    g_free(b);
    // Saved as JPEG (quality 100), in its comment.
    const std::string jpeg = std::string(dossier) + "/image2.jpg";
    ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 2, jpeg.c_str(), dossier));
    mots = {ATELIER_CLI_PATH, "--show-recipe", jpeg};
    argv.clear();
    for (std::string& m : mots) argv.push_back(m.data());
    argv.push_back(nullptr);
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &texte, nullptr,
                             &statut, nullptr));
    EXPECT_TRUE(g_spawn_check_wait_status(statut, nullptr)) << jpeg;
    EXPECT_EQ(std::string(texte ? texte : ""), recette_texte_image(recette_de(2))) << jpeg;
    g_free(texte);
    for (const std::string& f : {fichier, sortie, png, refaite, montree, jpeg}) g_remove(f.c_str());
    g_rmdir(dossier);
    g_free(dossier);
}


// A photograph with an alpha channel (a PNG with transparency, or a CMYK
// JPEG, which GdkPixbuf gives an opaque one): the window's pictures 1 and 2
// saved as PNG are the very files the journal's commands write, byte for
// byte, transparency included.
class RecipeAlpha : public Recipe, public testing::WithParamInterface<int> {};

TEST_P(RecipeAlpha, SavedPngIsTheCommandsFile) {
    const int opacite_min = GetParam();
    gchar* dossier = g_dir_make_tmp("atelier-alpha-XXXXXX", nullptr);
    ASSERT_NE(dossier, nullptr);
    const std::string d = dossier, photo = d + "/photo alpha.png";
    g_free(dossier);
    {
        PixbufPtr rgb(gdk_pixbuf_new_from_file(test_photo_path("chelsea.png").c_str(), nullptr));
        ASSERT_TRUE(rgb);
        PixbufPtr rgba(gdk_pixbuf_add_alpha(rgb.get(), FALSE, 0, 0, 0));
        ASSERT_TRUE(rgba);
        PixView v(rgba.get());
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x)
                v.at(x, y)[3] = static_cast<guchar>(opacite_min + (255 - opacite_min) * x / std::max(1, v.width - 1));
        ASSERT_TRUE(gdk_pixbuf_save(rgba.get(), photo.c_str(), "png", nullptr, nullptr));
    }
    start(photo);
    ASSERT_FALSE(HasFatalFailure());
    set_active(p_->radiobutton_entree0, true);
    set_active(p_->radiobutton_sortie1, true);
    testing::internal::CaptureStdout();
    click(registre_trouver("blur")->bouton);
    set_active(p_->radiobutton_entree1, true);
    set_active(p_->radiobutton_sortie2, true);
    click(registre_trouver("pixelate")->bouton);
    testing::internal::GetCapturedStdout();
    gchar* programmes = g_path_get_dirname(ATELIER_CLI_PATH);
    const std::string chemin = programmes;
    g_free(programmes);
    for (int n = 1; n <= 2; ++n) {
        const std::string fenetre = d + "/fenetre" + std::to_string(n) + ".png";
        const std::string sortie = d + (n == 1 ? "/image1.png" : "/image2.png");
        ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, n, fenetre.c_str(), d.c_str()));
        const std::string commande = journal_texte_commande(n);
        std::string raison;
        ASSERT_TRUE(rejouer_dans("PATH=" + chemin + ":$PATH; " + commande, sortie, &raison)) << commande << ": " << raison;
        gchar *a = nullptr, *b = nullptr;
        gsize na = 0, nb = 0;
        ASSERT_TRUE(g_file_get_contents(fenetre.c_str(), &a, &na, nullptr));
        ASSERT_TRUE(g_file_get_contents(sortie.c_str(), &b, &nb, nullptr));
        PixbufPtr lue_a(gdk_pixbuf_new_from_file(fenetre.c_str(), nullptr)), lue_b(gdk_pixbuf_new_from_file(sortie.c_str(), nullptr));
        EXPECT_TRUE(na == nb && std::memcmp(a, b, na) == 0)
            << "opacity from " << opacite_min << ", picture " << n << ": the window's PNG (" << na << " bytes, "
            << (lue_a && gdk_pixbuf_get_has_alpha(lue_a.get()) ? "with" : "without") << " alpha) and " << commande
            << "'s (" << nb << " bytes, " << (lue_b && gdk_pixbuf_get_has_alpha(lue_b.get()) ? "with" : "without")
            << " alpha) differ";
        g_free(a);
        g_free(b);
        g_remove(fenetre.c_str());
        g_remove(sortie.c_str());
    }
    g_remove(photo.c_str());
    g_rmdir(d.c_str());
}

// Transparent on the left, opaque on the right; opaque everywhere.
INSTANTIATE_TEST_SUITE_P(Opacity, RecipeAlpha, testing::Values(0, 255));

}  // namespace
