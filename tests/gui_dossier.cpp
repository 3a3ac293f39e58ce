// Fichier ▸ Appliquer à un dossier…: the dialog's widgets driven as a user
// drives them; the folder it writes compared byte for byte with the one
// atelier-cli --recipe writes from the same recipe, its cancel, its summary
// of failures, one batch at a time, and the window usable meanwhile.
#include <glib/gstdio.h>

#include <string>
#include <vector>

#include "cli_util.h"
#include "fenetre/dossier.h"
#include "fenetre/journal.h"
#include "fenetre/recette.h"
#include "gui_attente.h"
#include "gui_fixture.h"

namespace {

// A picture, a folder of pictures and the recipe file, in a folder of the test.
class Folder : public Atelier {
protected:
    void SetUp() override {
        start(test_photo_path("chelsea.png"));
        ASSERT_FALSE(HasFatalFailure());
        w_ = dossier_fenetre();
        ASSERT_NE(w_, nullptr);
        ASSERT_EQ(g_mkdir_with_parents(entree().c_str(), 0755), 0);
    }
    void TearDown() override {
        // A batch still running stops with the window.
        Atelier::TearDown();
        EXPECT_EQ(dossier_fenetre(), nullptr);
        EXPECT_FALSE(dossier_en_cours());
    }
    std::string entree() const { return tmp_ / "in"; }
    // n copies of a test photograph (or a crop of it) into in/, as PNG,
    // named PREFIX100.png, PREFIX101.png...
    void images(int copies, const char* photo = "coffee.png", const std::string& prefixe = "p") {
        PixbufPtr p = load_test_photo(photo);
        ASSERT_TRUE(p);
        for (int i = 0; i < copies; ++i) {
            const std::string nom = entree() + "/" + prefixe + std::to_string(100 + i) + ".png";
            ASSERT_TRUE(gdk_pixbuf_save(p.get(), nom.c_str(), "png", nullptr, nullptr)) << nom;
        }
    }
    // One large picture, in/grande.bmp (BMP: written at once), which the
    // batch starts first and takes a while on.
    void grande() {
        PixbufPtr p = load_test_photo("coffee.png");
        ASSERT_TRUE(p);
        PixbufPtr g(gdk_pixbuf_scale_simple(p.get(), 2400, 1600, GDK_INTERP_BILINEAR));
        ASSERT_TRUE(g);
        ASSERT_TRUE(gdk_pixbuf_save(g.get(), (entree() + "/grande.bmp").c_str(), "bmp", nullptr, nullptr));
    }
    std::string recette(const std::string& texte) {
        const std::string f = tmp_ / "recette.txt";
        EXPECT_TRUE(g_file_set_contents(f.c_str(), texte.c_str(), -1, nullptr));
        return f;
    }
    // The dialog set as a user sets it: the inputs, the output folder, the
    // recipe file (or picture n's recipe for n = 1, 2), the format.
    void regler(const std::string& sortie, const std::string& fichier_recette, int format, int image = 0) {
        dossier_ajouter_entrees({entree()});
        gtk_entry_set_text(GTK_ENTRY(w_->sortie), sortie.c_str());
        if (image) {
            set_active(w_->recette[image - 1], true);
        } else {
            set_active(w_->recette[2], true);
            gtk_entry_set_text(GTK_ENTRY(w_->fichier_recette), fichier_recette.c_str());
        }
        gtk_combo_box_set_active(GTK_COMBO_BOX(w_->format), format);
    }
    // "Appliquer", then the main loop until the batch ends.
    void appliquer_et_attendre() {
        gtk_button_clicked(GTK_BUTTON(w_->appliquer));
        ASSERT_TRUE(dossier_en_cours()) << gtk_label_get_text(GTK_LABEL(w_->etat));
        ASSERT_TRUE(wait_until([] { return !dossier_en_cours(); }, 120000));
    }
    // atelier-cli --recipe FILE ARGS --output-dir DIR INPUTS (in/ by default).
    void cli(const std::string& fichier_recette, const std::string& options, const std::string& sortie,
             const std::string& entrees = "in") {
        const CliResult r =
            run_cli(tmp_.path(), "--recipe " + fichier_recette + " " + options + " --output-dir " + sortie + " " + entrees);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Every file of 'a' in 'b' with the same bytes, and no other file.
    void memes_fichiers(const std::string& a, const std::string& b) {
        const std::vector<std::string> noms = entries_of(a);
        EXPECT_FALSE(noms.empty());
        EXPECT_EQ(noms, entries_of(b));
        for (const std::string& n : noms) EXPECT_TRUE(same_bytes(file_bytes(a + "/" + n), file_bytes(b + "/" + n), n));
    }
    TempFolder tmp_;
    FenetreDossier* w_ = nullptr;
};

// The same recipe, from a file or as picture 1's, gives the folder
// atelier-cli gives, byte for byte.
struct SameAsCli {
    const char* nom;
    int image;           // 0: a recipe file, else picture n's recipe
    int format;          // the dialog's choice: as the input, PNG, JPEG
    const char* options; // atelier-cli's for that choice
};

void PrintTo(const SameAsCli& c, std::ostream* os) { *os << c.nom; }

class FolderSameAsCli : public Folder, public ::testing::WithParamInterface<SameAsCli> {};

TEST_P(FolderSameAsCli, WritesTheFilesAtelierCliWrites) {
    const SameAsCli& c = GetParam();
    images(2);
    images(1, "astronaut-small-alpha.png", "alpha");
    std::string fichier = recette("# a test\nblur --kernel gaussian_blur\nedges --kernels 11,15\npixelate --block 7 --in-place\n");
    if (c.image) {
        // Picture 1 made in the window; its recipe saved by the journal.
        set_active(p_->radiobutton_entree0, true);
        set_active(p_->radiobutton_sortie1, true);
        testing::internal::CaptureStdout();
        click(registre_trouver("blur")->bouton);
        set_active(p_->radiobutton_entree1, true);
        click(registre_trouver("pixelate")->bouton);
        testing::internal::GetCapturedStdout();
        std::string erreur;
        fichier = tmp_ / "image1.recette";
        ASSERT_TRUE(journal_enregistrer(1, fichier, &erreur)) << erreur;
    }
    regler(tmp_ / "fenetre", fichier, c.format, c.image);
    appliquer_et_attendre();
    ASSERT_FALSE(HasFatalFailure());
    const BilanDossier& b = dossier_bilan();
    EXPECT_EQ(b.ecrits, 3u) << dossier_texte_bilan(b);
    EXPECT_EQ(b.echecs, 0u);
    EXPECT_FALSE(b.annule);
    EXPECT_NE(w_->resume, nullptr);
    cli(fichier, c.options, tmp_ / "cli");
    memes_fichiers(tmp_ / "fenetre", tmp_ / "cli");
}

INSTANTIATE_TEST_SUITE_P(, FolderSameAsCli,
                         ::testing::Values(SameAsCli{"file_png", 0, 1, "--format png"},
                                           SameAsCli{"picture1_as_input", 1, 0, ""},
                                           SameAsCli{"file_jpeg", 0, 2, "--format jpg"}),
                         [](const auto& i) { return std::string(i.param.nom); });

// "Annuler" once a picture is written: no picture starts any more, those
// running are not written, and what the folder holds is whole, the bytes
// atelier-cli writes, with no temporary file beside it.
constexpr const char* LENTE = "smart-blur --size 15\nmedian --size 7\ncartoon\nmedian --size 7\n";

TEST_F(Folder, CancelLeavesOnlyWholeFiles) {
    grande();
    images(24, "chelsea.png:0,0,64x48");
    const std::string fichier = recette(LENTE);
    regler(tmp_ / "fenetre", fichier, 1);
    gtk_button_clicked(GTK_BUTTON(w_->appliquer));
    ASSERT_TRUE(dossier_en_cours());
    EXPECT_FALSE(gtk_widget_get_sensitive(w_->appliquer));
    ASSERT_TRUE(wait_until([&] { return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(w_->progres)) > 0; }, 120000));
    ASSERT_TRUE(gtk_widget_get_sensitive(w_->annuler));
    gtk_button_clicked(GTK_BUTTON(w_->annuler));
    ASSERT_TRUE(wait_until([] { return !dossier_en_cours(); }, 120000));
    const BilanDossier& b = dossier_bilan();
    EXPECT_TRUE(b.annule);
    EXPECT_GE(b.non_traites, 1u) << dossier_texte_bilan(b);
    EXPECT_EQ(b.ecrits + b.non_traites + b.echecs, 25u) << dossier_texte_bilan(b);
    EXPECT_EQ(b.echecs, 0u);
    EXPECT_NE(dossier_texte_bilan(b).find("(annulé)"), std::string::npos);
    const std::vector<std::string> ecrits = entries_of(tmp_ / "fenetre");
    EXPECT_EQ(ecrits.size(), b.ecrits);
    std::string entrees;
    for (const std::string& n : ecrits) entrees += " in/" + (n == "grande.png" ? "grande.bmp" : n);
    if (!ecrits.empty()) cli(fichier, "--format png", tmp_ / "cli", entrees);
    for (const std::string& n : ecrits) {
        EXPECT_NE(n[0], '.') << "temporary file left: " << n;
        EXPECT_TRUE(same_bytes(file_bytes(tmp_ / "cli/" + n), file_bytes(tmp_ / "fenetre/" + n), n));
    }
    EXPECT_TRUE(gtk_widget_get_sensitive(w_->appliquer));
}

// A picture that does not read, and one whose output cannot be written, are
// listed in the summary with their reasons in French; the others are written.
TEST_F(Folder, SummaryListsEveryFailure) {
    images(2, "chelsea.png:0,0,64x48");
    ASSERT_TRUE(g_file_set_contents((entree() + "/abime.png").c_str(), "\x89PNG\r\n\x1a\nnot really", -1, nullptr));
    const std::string sortie = tmp_ / "fenetre";
    ASSERT_EQ(g_mkdir_with_parents((sortie + "/p101.png").c_str(), 0755), 0);  // a folder where p101.png goes
    regler(sortie, recette("grey\n"), 0);
    appliquer_et_attendre();
    ASSERT_FALSE(HasFatalFailure());
    const BilanDossier& b = dossier_bilan();
    EXPECT_EQ(b.total, 3u);
    EXPECT_EQ(b.ecrits, 1u);
    EXPECT_EQ(b.echecs, 2u);
    ASSERT_EQ(b.liste_echecs.size(), 2u);
    std::string raisons;
    for (const auto& [fichier, raison] : b.liste_echecs) raisons += fichier + ": " + raison + "\n";
    EXPECT_NE(raisons.find(entree() + "/abime.png: Impossible de lire « " + entree() + "/abime.png » : "),
              std::string::npos)
        << raisons;
    EXPECT_NE(raisons.find(entree() + "/p101.png: Impossible d'écrire « " + sortie + "/p101.png » : c'est un dossier"),
              std::string::npos)
        << raisons;
    EXPECT_EQ(dossier_texte_bilan(b), "1 image écrite sur 3, 2 en échec");
    // The summary window names them.
    ASSERT_NE(w_->resume, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(w_->resume));
    GtkTreeView* vue = nullptr;
    std::vector<GtkWidget*> a_voir{w_->resume};
    while (!a_voir.empty() && vue == nullptr) {
        GtkWidget* x = a_voir.back();
        a_voir.pop_back();
        if (GTK_IS_TREE_VIEW(x)) vue = GTK_TREE_VIEW(x);
        if (GTK_IS_CONTAINER(x)) {
            GList* enfants = gtk_container_get_children(GTK_CONTAINER(x));
            for (GList* e = enfants; e; e = e->next) a_voir.push_back(GTK_WIDGET(e->data));
            g_list_free(enfants);
        }
    }
    ASSERT_NE(vue, nullptr);
    EXPECT_EQ(gtk_tree_model_iter_n_children(gtk_tree_view_get_model(vue), nullptr), 2);
}

// While a batch runs: a second cannot start, the window's own filters run,
// and quitting asks first (declined, nothing stops).
TEST_F(Folder, OneBatchAtATimeWindowUsableQuitAsks) {
    grande();
    images(4, "chelsea.png:0,0,64x48");
    regler(tmp_ / "fenetre", recette(LENTE), 1);
    gtk_button_clicked(GTK_BUTTON(w_->appliquer));
    ASSERT_TRUE(dossier_en_cours());
    EXPECT_FALSE(dossier_lancer());
    EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(w_->etat))), "Un traitement de dossier est déjà en cours.");
    // A filter of the window, meanwhile.
    PixbufPtr avant = copy_of(p_->pixbuf1.get());
    set_active(p_->radiobutton_entree0, true);
    set_active(p_->radiobutton_sortie1, true);
    testing::internal::CaptureStdout();
    click(registre_trouver("pixelate")->bouton);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(same_pixels(avant.get(), p_->pixbuf1.get(), "picture 1 after pixelate"));
    // Quitting: the question, declined.
    answer() = false;
    questions().clear();
    menus_quitter(p_);
    ASSERT_FALSE(questions().empty());
    EXPECT_EQ(questions()[0].rfind("Arrêter le traitement du dossier ?", 0), 0u) << questions()[0];
    // Nothing was destroyed: the dialog goes with the main window.
    EXPECT_NE(dossier_fenetre(), nullptr);
    const bool encore = dossier_en_cours();
    // Stopped by the window's end (TearDown) when still running.
    EXPECT_TRUE(encore || dossier_bilan().ecrits == 5u);
}

}  // namespace

namespace {

// Fichier ▸ Appliquer à un dossier… shows the dialog; it sits above Quitter.
TEST_F(Folder, MenuItemShowsTheDialog) {
    GtkWidget* item = menus_element(p_, "dossier");
    ASSERT_NE(item, nullptr);
    GtkWidget* quitter = menus_element(p_, "quitter");
    ASSERT_NE(quitter, nullptr);
    EXPECT_EQ(gtk_widget_get_parent(item), gtk_widget_get_parent(quitter));
    EXPECT_TRUE(gtk_widget_get_visible(item));
    gtk_menu_item_activate(GTK_MENU_ITEM(item));
    pump_events();
    EXPECT_TRUE(gtk_widget_get_visible(w_->fenetre));
    // The journal's button shows it too.
    gtk_widget_hide(w_->fenetre);
    auto* bouton = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(journal_fenetre()), "atelier-journal-dossier"));
    ASSERT_NE(bouton, nullptr);
    gtk_button_clicked(GTK_BUTTON(bouton));
    EXPECT_TRUE(gtk_widget_get_visible(w_->fenetre));
}

// What the dialog refuses to start, with the reason under the bar; nothing
// runs and nothing is written.
struct Refus {
    const char* nom;
    bool entrees;         // the input folder listed
    const char* sortie;   // as typed; "@" for the test's folder
    int recette;          // 1, 2: a picture's; 0: the file below
    const char* fichier;  // "@" for a recipe file of the test holding 'texte'
    const char* texte;
    const char* raison;   // the start of the message
};

void PrintTo(const Refus& r, std::ostream* os) { *os << r.nom; }

class FolderRefuses : public Folder, public ::testing::WithParamInterface<Refus> {};

TEST_P(FolderRefuses, SaysWhyAndRunsNothing) {
    const Refus& r = GetParam();
    images(1, "chelsea.png:0,0,64x48");
    if (r.entrees) dossier_ajouter_entrees({entree()});
    const std::string sortie = std::string(r.sortie) == "@" ? tmp_ / "fenetre" : r.sortie;
    gtk_entry_set_text(GTK_ENTRY(w_->sortie), sortie.c_str());
    set_active(w_->recette[r.recette ? r.recette - 1 : 2], true);
    const std::string fichier = std::string(r.fichier) == "@" ? recette(r.texte) : r.fichier;
    gtk_entry_set_text(GTK_ENTRY(w_->fichier_recette), fichier.c_str());
    gtk_button_clicked(GTK_BUTTON(w_->appliquer));
    EXPECT_FALSE(dossier_en_cours());
    const std::string etat = gtk_label_get_text(GTK_LABEL(w_->etat));
    EXPECT_EQ(etat.rfind(r.raison, 0), 0u) << etat;
    EXPECT_FALSE(g_file_test((tmp_ / "fenetre").c_str(), G_FILE_TEST_EXISTS));
    EXPECT_TRUE(gtk_widget_get_sensitive(w_->appliquer));
}

INSTANTIATE_TEST_SUITE_P(
    , FolderRefuses,
    ::testing::Values(
        Refus{"no_input", false, "@", 1, "", "", "Ajoutez des images ou un dossier à traiter."},
        Refus{"no_output", true, "", 1, "", "", "Choisissez le dossier où écrire les résultats."},
        Refus{"relative_output", true, "sorties", 1, "", "", "Donnez le chemin complet du dossier de sortie (« sorties »"},
        Refus{"no_recipe_file", true, "@", 0, "", "", "Choisissez un fichier de recette."},
        Refus{"missing_recipe_file", true, "@", 0, "/nonexistent/r.txt", "", "Impossible de lire la recette « /nonexistent/r.txt » : "},
        Refus{"unknown_filter", true, "@", 0, "@", "grey\nflou\n", "Recette illisible « "},
        Refus{"bad_value", true, "@", 0, "@", "pixelate --block -3\n", "Recette illisible « "}),
    [](const auto& i) { return std::string(i.param.nom); });

}  // namespace

namespace {

// An output folder that cannot be made: the batch stops before any
// picture, saying so under the bar; no summary.
TEST_F(Folder, OutputThatIsAFileStopsTheBatch) {
    images(1, "chelsea.png:0,0,64x48");
    const std::string fichier = tmp_ / "pas-un-dossier";
    ASSERT_TRUE(g_file_set_contents(fichier.c_str(), "x", -1, nullptr));
    regler(fichier, recette("grey\n"), 1);
    appliquer_et_attendre();
    ASSERT_FALSE(HasFatalFailure());
    const std::string attendu = "Impossible d'écrire dans « " + fichier + " » : ce n'est pas un dossier";
    EXPECT_EQ(dossier_bilan().erreur, attendu);
    EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(w_->etat))), attendu);
    EXPECT_EQ(w_->resume, nullptr);
    EXPECT_EQ(file_bytes(fichier), "x");
}

}  // namespace

namespace {

// A picture cut short is used with a warning, as atelier-cli uses it, and a
// transparency JPEG cannot hold is said once: both in French in the summary.
TEST_F(Folder, SummarySaysWhatWrittenPicturesLack) {
    images(1, "astronaut-small-alpha.png", "alpha");
    PixbufPtr photo = load_test_photo("coffee.png");
    ASSERT_TRUE(photo);
    gchar* png = nullptr;
    gsize taille = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(photo.get(), &png, &taille, "png", nullptr, nullptr));
    const std::string coupe = entree() + "/coupe.png";
    ASSERT_TRUE(g_file_set_contents(coupe.c_str(), png, static_cast<gssize>(taille / 2), nullptr));
    g_free(png);
    regler(tmp_ / "fenetre", recette("grey\n"), 2);
    appliquer_et_attendre();
    ASSERT_FALSE(HasFatalFailure());
    const BilanDossier& b = dossier_bilan();
    EXPECT_EQ(b.ecrits, 2u) << dossier_texte_bilan(b);
    std::string lignes;
    for (const std::string& a : b.avertissements) lignes += a + "\n";
    EXPECT_NE(lignes.find("« " + coupe + " » : image incomplète : "), std::string::npos) << lignes;
    EXPECT_NE(lignes.find("la partie décodée est utilisée"), std::string::npos) << lignes;
    EXPECT_NE(lignes.find("« " + entree() + "/alpha100.png » : transparence perdue : le format JPEG n'en a pas"),
              std::string::npos)
        << lignes;
    // Said again by the next batch.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w_->remplacer), TRUE);
    appliquer_et_attendre();
    ASSERT_FALSE(HasFatalFailure());
    std::string encore;
    for (const std::string& a : dossier_bilan().avertissements) encore += a + "\n";
    EXPECT_NE(encore.find("transparence perdue"), std::string::npos) << encore;
}

}  // namespace
