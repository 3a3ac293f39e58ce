/*
 * Applies one recipe to a list of pictures and folders on a thread of its own, with a window to
 * set it up, follow it and cancel it. dossier_lancer checks the fields, fills a Demande and starts
 * executer; SuiviFenetre counts on that thread and queues copies of its counters, which recevoir
 * shows on the main loop. The copy marked as the end makes the main loop join the thread, free the
 * batch and open the summary. A single static Dossier holds the widgets, the running batch and its
 * results, and is used from the main loop alone, so it needs no lock. One batch runs at a time.
 */
#include "fenetre/dossier.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

#include "fenetre/controle.h"
#include "fenetre/etat.h"
#include "fenetre/journal.h"
#include "fenetre/menus.h"
#include "fenetre/recette.h"
#include "image/raisons.h"
#include "traitement/lot.h"
#include "traitement/messages.h"
#include "traitement/photo.h"

namespace {

// ---------------------------------------------------------------------------
// The batch's thread and what it sends to the main loop.

// What the batch's thread tells the main loop, copied into an idle call.
struct Nouvelles {
    guint lot = 0;  // the batch it comes from
    // Set once planning is over and the work starts; until then 'secondes' stays 0.
    bool parti = false;
    bool fin = false;
    // Running totals, so each news replaces the one before. 'faits' is the sum of written, kept,
    // failed and untreated pictures; a new outcome has to raise both its own count and 'faits'.
    std::size_t total = 0, faits = 0, ecrits = 0, gardes = 0, echecs = 0, non_traites = 0;
    // Pixels of the pictures announced by prevoir. Those refused or kept during planning add to
    // 'faits' but not here.
    guint64 pixels_total = 0, pixels_faits = 0;
    double secondes = 0;  // since the run started
    bool annule = false;
    std::string erreur;
    std::vector<std::pair<std::string, std::string>> echecs_nouveaux;  // since the last news
    std::vector<std::string> avertissements_nouveaux;
    std::vector<std::string> en_cours;
};

// One batch: made and freed by the main loop, which only raises the cancel;
// the thread reads the command.
struct LotFenetre {
    // Filled before the thread starts and not changed afterwards, which lets the thread read it
    // without a lock.
    Demande commande;
    // Atomic because the main loop sets it while the thread is running.
    std::atomic<bool> annulation{false};
    guint numero = 0;
    // Joined exactly once, either by terminer or by arreter_et_attendre; both then set
    // Dossier::lot to null.
    GThread* fil = nullptr;
};

// Declared early: the tracker below queues it, while its body needs the dialog code further down.
gboolean recevoir(gpointer donnee);

// On the batch's thread: counts what ends and sends it.
class SuiviFenetre : public SuiviLot {
public:
    explicit SuiviFenetre(guint numero) { n_.lot = numero; }

    // refuse, garde and prevoir count without sending; their figures leave with the next envoyer.
    // The French reason is preferred when there is one.
    void refuse(const Travail& t) override {
        ++n_.faits;
        ++n_.echecs;
        n_.echecs_nouveaux.emplace_back(t.entree, t.refus_fr.empty() ? t.refus : t.refus_fr);
    }
    void garde(const Travail&) override {
        ++n_.faits;
        ++n_.gardes;
    }
    void prevoir(const Travail& t) override { n_.pixels_total += t.pixels; }
    void depart() override {
        // The clock restarts here so that planning time does not slow the rate from which the
        // remaining time is estimated.
        debut_ = std::chrono::steady_clock::now();
        n_.parti = true;
        envoyer();
    }
    void fini(const Travail& t, const FinTravail& r, const std::vector<std::string>& en_cours) override {
        ++n_.faits;
        // Counted whatever the outcome, so that failed or cancelled pictures also move the bar
        // forward.
        n_.pixels_faits += t.pixels;
        // Tested first, so that a cancelled picture counts as untreated and does not land among
        // the failures.
        if (r.annule) {
            ++n_.non_traites;
        } else if (r.garde) {
            ++n_.gardes;
        } else if (r.reussi) {
            ++n_.ecrits;
        } else {
            ++n_.echecs;
            n_.echecs_nouveaux.emplace_back(t.entree, r.message_fr.empty() ? r.message : r.message_fr);
        }
        // Cuts the text at line ends. "a\nb" gives "a", then find returns npos, which min brings
        // to the size, and "b" follows. An empty text gives nothing, and a final line end adds no
        // empty warning.
        for (std::size_t debut = 0; debut < r.avertissement_fr.size();) {
            const std::size_t fin = std::min(r.avertissement_fr.find('\n', debut), r.avertissement_fr.size());
            n_.avertissements_nouveaux.push_back(r.avertissement_fr.substr(debut, fin - debut));
            debut = fin + 1;
        }
        n_.en_cours = en_cours;
        envoyer();
    }
    void attente(const std::vector<std::string>& en_cours) override {
        n_.en_cours = en_cours;
        envoyer();
    }
    void total(std::size_t n) { n_.total = n; }
    // Sends the last news of the batch. Pictures never started are added to 'faits' as well, to
    // keep the sum right, and 'fin' tells the main loop that it may join.
    void terminer(std::size_t non_lances, bool annule, const std::string& erreur = std::string()) {
        n_.non_traites += non_lances;
        n_.faits += non_lances;
        n_.annule = annule;
        n_.erreur = erreur;
        n_.fin = true;
        n_.en_cours.clear();
        envoyer();
    }

private:
    void envoyer() {
        if (n_.parti)
            n_.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut_).count();
        // The copy is handed over to recevoir, which frees it. Idle calls of equal priority run in
        // the order they were added, so news arrive in order and the final one comes last.
        g_idle_add(recevoir, new Nouvelles(n_));
        // The main loop appends these lists to its own; leaving them filled would show each
        // failure again with every later news. The counters stay, being totals.
        n_.echecs_nouveaux.clear();
        n_.avertissements_nouveaux.clear();
    }
    Nouvelles n_;
    std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now();
};

// Body of the batch's thread. Each way out has to go through suivi.terminer: without the final
// news the batch would never be joined, and the window would stay busy.
gpointer executer(gpointer donnee) {
    LotFenetre* lot = static_cast<LotFenetre*>(donnee);
    const Demande& c = lot->commande;
    SuiviFenetre suivi(lot->numero);
    accompagnement_nouveau_lot();
    std::vector<Travail> travaux;
    std::string message, message_fr;
    if (!planifier_lot(c, &travaux, &message)) {
        suivi.terminer(0, false, message);
        return nullptr;
    }
    // Known before any picture runs, so that the first news can already show "0 / n".
    suivi.total(travaux.size());
    // The output folder is made ready before the first picture is worked on. dossier_lancer sets
    // dossier_sortie before starting the thread, hence the direct dereference.
    if (!preparer_dossier_sortie(*c.dossier_sortie, &message, &message_fr)) {
        suivi.terminer(0, false, message_fr);
        return nullptr;
    }
    // Returns how many pictures were never started, which terminer adds to the untreated ones.
    const std::size_t non_lances = executer_travaux(c, &travaux, &suivi, &lot->annulation);
    suivi.terminer(non_lances, lot->annulation.load());
    return nullptr;
}

// ---------------------------------------------------------------------------
// The dialog.

struct Dossier {
    FenetreDossier w;
    Presentation* p = nullptr;
    LotFenetre* lot = nullptr;  // the batch running, null when none
    // The two lists grow as news arrive; the counts are filled in at the end, by terminer.
    BilanDossier bilan;
    std::string sortie;         // the running batch's output folder
};

// Made on first use, and put back to an empty Dossier when the window is destroyed.
Dossier& dossier() {
    static Dossier d;
    return d;
}

// Batches are numbered for the whole run, so that news of a batch that was
// stopped and freed are recognised and dropped.
guint dernier_numero = 0;

// The order is that of the lines appended to the format list in dossier_installer, whose index
// dossier_lancer reads.
enum { FORMAT_ENTREE, FORMAT_PNG, FORMAT_JPEG };

// "1 image écrite", "3 images écrites".
std::string nombre(std::size_t n, const char* un, const char* plusieurs) {
    // French plurals start at 2, so 0 takes the singular: "0 image écrite".
    return std::to_string(n) + " " + (n > 1 ? plusieurs : un);
}

// Greys the settings while a batch runs and the cancel button while none does.
void sensibles(bool en_cours) {
    FenetreDossier& w = dossier().w;
    if (w.fenetre == nullptr) return;
    gtk_widget_set_sensitive(w.appliquer, !en_cours);
    gtk_widget_set_sensitive(w.annuler, en_cours);
    for (GtkWidget* x : {w.liste, w.sortie, w.recette[0], w.recette[1], w.recette[2], w.format, w.remplacer})
        gtk_widget_set_sensitive(x, !en_cours);
    // The file's name can be edited only when the third recipe choice is ticked, even with no
    // batch running.
    gtk_widget_set_sensitive(w.fichier_recette,
                             !en_cours && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.recette[2])));
    // These widgets have no field in FenetreDossier; dossier_installer leaves them on the window
    // under these keys.
    for (const char* cle : {"atelier-boutons-entrees", "atelier-choisir-sortie", "atelier-choisir-recette"})
        if (auto* b = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w.fenetre), cle)))
            gtk_widget_set_sensitive(b, !en_cours);
}

void montrer_resume();

void afficher(const Nouvelles& n) {
    FenetreDossier& w = dossier().w;
    if (w.fenetre == nullptr) return;
    // The share goes by pixels, because large pictures take longer: 10 Mpx done out of 40 is 0.25,
    // however many files that makes. With no pixels planned, for instance when every picture was
    // refused, it goes by number of pictures.
    const double part = n.pixels_total ? static_cast<double>(n.pixels_faits) / static_cast<double>(n.pixels_total)
                                       : (n.total ? static_cast<double>(n.faits) / static_cast<double>(n.total) : 0);
    // A batch that ran to its end fills the bar exactly; a cancelled one leaves it at the share
    // reached.
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w.progres), n.fin && !n.annule ? 1.0 : std::min(part, 1.0));
    std::string reste = "--:--";
    // No estimate before a first picture has ended. At 30 Mpx in 60 s the rate is 0.5 Mpx/s, so 90
    // Mpx left make 180 s. The unsigned subtraction relies on prevoir having counted each picture
    // that fini reports.
    if (n.secondes > 0 && n.pixels_faits > 0)
        reste = duree_texte(static_cast<double>(n.pixels_total - n.pixels_faits) /
                            (static_cast<double>(n.pixels_faits) / n.secondes));
    const std::string texte = std::to_string(n.faits) + " / " + std::to_string(n.total) + " images · " +
                              megapixels_texte(n.pixels_faits, ',') + " / " + megapixels_texte(n.pixels_total, ',') +
                              " Mpx · " + duree_texte(n.secondes) + " écoulées, reste " + reste;
    const std::string fin = (n.annule ? "Annulé après " : "Terminé en ") + duree_texte(n.secondes);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(w.progres), n.fin ? fin.c_str() : texte.c_str());
    // What runs, in one line: how many, and the first names.
    std::string en_cours;
    // Three names at most: with five running, the line reads "En cours : 5 images (a, b, c, …)".
    for (std::size_t i = 0; i < n.en_cours.size() && i < 3; ++i) en_cours += (i ? ", " : "") + n.en_cours[i];
    if (n.en_cours.size() > 3) en_cours += ", …";
    if (!en_cours.empty())
        en_cours = "En cours : " + nombre(n.en_cours.size(), "image", "images") + " (" + en_cours + ")";
    gtk_label_set_text(GTK_LABEL(w.etat), en_cours.c_str());
}

// The end of a batch, on the main loop: its thread is joined.
void terminer(const Nouvelles& n) {
    Dossier& d = dossier();
    // The final news is the last thing the thread does, so this wait is short. It must come before
    // the delete, since the thread reads the batch's command.
    g_thread_join(d.lot->fil);
    delete d.lot;
    d.lot = nullptr;
    // The failures and warnings were already appended by recevoir; the counts are all that remains
    // to copy.
    BilanDossier& b = d.bilan;
    b.total = n.total;
    b.ecrits = n.ecrits;
    b.gardes = n.gardes;
    b.echecs = n.echecs;
    b.non_traites = n.non_traites;
    b.annule = n.annule;
    b.erreur = n.erreur;
    sensibles(false);
    if (d.w.fenetre != nullptr) {
        gtk_window_set_title(GTK_WINDOW(d.w.fenetre), "Appliquer à un dossier");
        // The temporary string from dossier_texte_bilan lives until the end of the statement, long
        // enough for the label to copy it.
        gtk_label_set_text(GTK_LABEL(d.w.etat), n.erreur.empty() ? dossier_texte_bilan(b).c_str() : n.erreur.c_str());
        if (!n.erreur.empty()) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(d.w.progres), 0);
    }
    // A batch that could not start gives its reason in the status line and has no summary to show.
    if (n.erreur.empty()) montrer_resume();
}

gboolean recevoir(gpointer donnee) {
    // Takes ownership of the news, so it is freed on every return, including when it is dropped.
    std::unique_ptr<Nouvelles> n(static_cast<Nouvelles*>(donnee));
    Dossier& d = dossier();
    // Without the number, news still queued from a stopped batch would be taken for the next
    // one's.
    if (d.lot == nullptr || n->lot != d.lot->numero) return FALSE;  // a batch stopped meanwhile
    // Appended before terminer runs below, because the summary it opens lists them.
    d.bilan.liste_echecs.insert(d.bilan.liste_echecs.end(), n->echecs_nouveaux.begin(), n->echecs_nouveaux.end());
    d.bilan.avertissements.insert(d.bilan.avertissements.end(), n->avertissements_nouveaux.begin(),
                                  n->avertissements_nouveaux.end());
    if (n->erreur.empty()) afficher(*n);
    // A total of 0, as when planning failed, has no percentage and would divide by zero.
    if (d.w.fenetre != nullptr && n->total) {
        const int pour_cent = static_cast<int>(
            100.0 * (n->pixels_total ? static_cast<double>(n->pixels_faits) / static_cast<double>(n->pixels_total)
                                     : static_cast<double>(n->faits) / static_cast<double>(n->total)));
        const std::string titre = "Appliquer à un dossier — " + std::to_string(pour_cent) + " %";
        gtk_window_set_title(GTK_WINDOW(d.w.fenetre), titre.c_str());
    }
    // Last, because it restores the plain title over the percentage just set, and frees the batch.
    if (n->fin) terminer(*n);
    // FALSE removes the idle source, so each news is handled once.
    return FALSE;
}

// Stops the batch and waits for its thread: the pictures running end
// unwritten.
void arreter_et_attendre() {
    Dossier& d = dossier();
    if (d.lot == nullptr) return;
    d.lot->annulation.store(true);
    // Blocks the main loop until the thread returns. The thread merely queues news and does not
    // wait for the main loop, so the two cannot wait for each other; the news left in the queue
    // are dropped by recevoir.
    g_thread_join(d.lot->fil);
    delete d.lot;
    d.lot = nullptr;
}

// The summary: the counts, then every failure with its reason.
void montrer_resume() {
    Dossier& d = dossier();
    // One summary at a time; its "destroy" handler clears the pointer.
    if (d.w.resume != nullptr) gtk_widget_destroy(d.w.resume);
    GtkWidget* r = gtk_dialog_new_with_buttons(d.bilan.annule ? "Traitement du dossier annulé" : "Traitement du dossier terminé",
                                               d.w.fenetre ? GTK_WINDOW(d.w.fenetre) : nullptr,
                                               GTK_DIALOG_DESTROY_WITH_PARENT, GTK_STOCK_CLOSE, GTK_RESPONSE_CLOSE,
                                               nullptr);
    d.w.resume = r;
    // Without failures or warnings to list, the height is left to the content.
    gtk_window_set_default_size(GTK_WINDOW(r), 620,
                                d.bilan.liste_echecs.empty() && d.bilan.avertissements.empty() ? -1 : 360);
    // Any answer closes it. It is shown without gtk_dialog_run, so the program stays usable
    // meanwhile.
    g_signal_connect(r, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(r, "destroy", G_CALLBACK(+[](GtkWidget* x, gpointer) {
                         // Clears the pointer only if it still designates this dialog.
                         if (dossier().w.resume == x) dossier().w.resume = nullptr;
                     }),
                     nullptr);
    GtkWidget* boite = gtk_dialog_get_content_area(GTK_DIALOG(r));
    gtk_box_set_spacing(GTK_BOX(boite), 8);
    const std::string texte = dossier_texte_bilan(d.bilan) + "\nDossier de sortie : " + d.sortie;
    GtkWidget* titre = gtk_label_new(texte.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(titre), TRUE);
    gtk_misc_set_alignment(GTK_MISC(titre), 0, 0.5);
    gtk_widget_set_name(titre, "atelier-bilan");
    gtk_box_pack_start(GTK_BOX(boite), titre, FALSE, FALSE, 4);
    if (!d.bilan.liste_echecs.empty()) {
        GtkListStore* echecs = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
        for (const auto& [fichier, raison] : d.bilan.liste_echecs) {
            GtkTreeIter i;
            gtk_list_store_append(echecs, &i);
            gchar* nom = g_path_get_basename(fichier.c_str());
            // The list store copies its strings, so the name can be freed straight after.
            gtk_list_store_set(echecs, &i, 0, nom, 1, raison.c_str(), -1);
            g_free(nom);
        }
        GtkWidget* vue = gtk_tree_view_new_with_model(GTK_TREE_MODEL(echecs));
        // The tree view holds its own reference, and the store goes away with it.
        g_object_unref(echecs);
        gtk_widget_set_name(vue, "atelier-echecs");
        gtk_tree_view_append_column(GTK_TREE_VIEW(vue), gtk_tree_view_column_new_with_attributes(
                                                            "Fichier", gtk_cell_renderer_text_new(), "text", 0, nullptr));
        GtkCellRenderer* texte_raison = gtk_cell_renderer_text_new();
        // Long reasons wrap instead of widening the dialog.
        g_object_set(texte_raison, "wrap-mode", PANGO_WRAP_WORD_CHAR, "wrap-width", 440, nullptr);
        gtk_tree_view_append_column(GTK_TREE_VIEW(vue), gtk_tree_view_column_new_with_attributes(
                                                            "Raison", texte_raison, "text", 1, nullptr));
        GtkWidget* defile = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(defile), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(defile), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(defile), vue);
        gtk_box_pack_start(GTK_BOX(boite), defile, TRUE, TRUE, 0);
    }
    if (!d.bilan.avertissements.empty()) {
        GtkWidget* titre_avert = gtk_label_new(nombre(d.bilan.avertissements.size(), "avertissement :", "avertissements :").c_str());
        gtk_misc_set_alignment(GTK_MISC(titre_avert), 0, 0.5);
        gtk_box_pack_start(GTK_BOX(boite), titre_avert, FALSE, FALSE, 0);
        std::string lignes;
        for (const std::string& a : d.bilan.avertissements) lignes += (lignes.empty() ? "" : "\n") + a;
        GtkWidget* texte_avert = gtk_text_view_new();
        gtk_widget_set_name(texte_avert, "atelier-avertissements");
        gtk_text_view_set_editable(GTK_TEXT_VIEW(texte_avert), FALSE);
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(texte_avert), GTK_WRAP_WORD_CHAR);
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(texte_avert)), lignes.c_str(), -1);
        GtkWidget* defile = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(defile), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(defile), GTK_SHADOW_IN);
        gtk_widget_set_size_request(defile, -1, 90);
        gtk_container_add(GTK_CONTAINER(defile), texte_avert);
        gtk_box_pack_start(GTK_BOX(boite), defile, TRUE, TRUE, 0);
    }
    gtk_widget_show_all(r);
}

// A file chooser for the inputs, the output folder or the recipe file; the
// chosen names, empty when cancelled.
std::vector<std::string> choisir(const char* titre, GtkFileChooserAction action, bool plusieurs,
                                 bool images = false) {
    GtkWidget* d = gtk_file_chooser_dialog_new(titre, GTK_WINDOW(dossier().w.fenetre), action, GTK_STOCK_CANCEL,
                                               GTK_RESPONSE_CANCEL, GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
    // The filter is a convenience: the second entry shows every file, and each input is still
    // checked by the batch.
    if (images) {
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, "Images");
        gtk_file_filter_add_pixbuf_formats(f);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(d), f);
        GtkFileFilter* tous = gtk_file_filter_new();
        gtk_file_filter_set_name(tous, "Tous les fichiers");
        gtk_file_filter_add_pattern(tous, "*");
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(d), tous);
    }
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), plusieurs);
    // From the folder of the picture open in the window.
    const std::string source = recette_de(0).source;
    // With no picture open, the chooser keeps its own starting folder.
    if (!source.empty()) {
        gchar* ici = g_path_get_dirname(source.c_str());
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), ici);
        g_free(ici);
    }
    std::vector<std::string> noms;
    if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
        if (plusieurs) {
            // Both the list and each name in it belong to the caller, hence the two kinds of free.
            GSList* liste = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            for (GSList* l = liste; l; l = l->next) {
                noms.push_back(static_cast<gchar*>(l->data));
                g_free(l->data);
            }
            g_slist_free(liste);
        } else if (gchar* nom = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
            // A folder chooser gives the folder it shows when none is selected.
            noms.push_back(nom);
            g_free(nom);
        }
    }
    gtk_widget_destroy(d);
    return noms;
}

void ajouter_images() {
    // A cancelled chooser gives an empty list, which adds nothing.
    dossier_ajouter_entrees(choisir("Ajouter des images", GTK_FILE_CHOOSER_ACTION_OPEN, true, true));
}
void ajouter_dossier() {
    dossier_ajouter_entrees(choisir("Ajouter un dossier d'images", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false));
}
void retirer() {
    FenetreDossier& w = dossier().w;
    GtkTreeSelection* s = gtk_tree_view_get_selection(GTK_TREE_VIEW(w.liste));
    GList* lignes = gtk_tree_selection_get_selected_rows(s, nullptr);
    // Removing a row shifts the paths of those below: with rows 1 and 2 selected, removing 1 turns
    // the old 2 into 1. Row references follow their rows through this, so all of them are made
    // before the first removal.
    std::vector<GtkTreeRowReference*> refs;
    for (GList* l = lignes; l; l = l->next)
        refs.push_back(gtk_tree_row_reference_new(GTK_TREE_MODEL(w.entrees), static_cast<GtkTreePath*>(l->data)));
    g_list_free_full(lignes, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    for (GtkTreeRowReference* r : refs) {
        GtkTreePath* chemin = gtk_tree_row_reference_get_path(r);
        GtkTreeIter i;
        if (chemin && gtk_tree_model_get_iter(GTK_TREE_MODEL(w.entrees), &i, chemin)) gtk_list_store_remove(w.entrees, &i);
        if (chemin) gtk_tree_path_free(chemin);
        gtk_tree_row_reference_free(r);
    }
}
void choisir_sortie() {
    const std::vector<std::string> n =
        choisir("Dossier de sortie", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false);
    if (!n.empty()) gtk_entry_set_text(GTK_ENTRY(dossier().w.sortie), n[0].c_str());
}
void choisir_recette() {
    const std::vector<std::string> n = choisir("Fichier de recette", GTK_FILE_CHOOSER_ACTION_OPEN, false);
    if (n.empty()) return;
    gtk_entry_set_text(GTK_ENTRY(dossier().w.fichier_recette), n[0].c_str());
    // Picking a file also selects the file choice, whose "toggled" handler makes the entry
    // editable.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(dossier().w.recette[2]), TRUE);
}

GtkWidget* bouton(const char* texte, void (*action)()) {
    GtkWidget* b = gtk_button_new_with_mnemonic(texte);
    // The function's address is passed as the signal's data and called through the same type, so
    // an action must take no argument and return nothing.
    g_signal_connect(b, "clicked", G_CALLBACK(+[](GtkButton*, gpointer f) { reinterpret_cast<void (*)()>(f)(); }),
                     reinterpret_cast<gpointer>(action));
    return b;
}

GtkWidget* libelle(const char* texte) {
    GtkWidget* l = gtk_label_new_with_mnemonic(texte);
    gtk_misc_set_alignment(GTK_MISC(l), 0, 0.5);
    return l;
}

// The recipe chosen, as a recipe file's text; false with the French reason.
bool texte_recette(std::string* texte, std::string* erreur, std::string* nom) {
    // Takes the choice ticked: the recipe of picture 1 or 2, or else the file named. 'nom' is
    // worded to follow "Recette illisible " in the message of dossier_lancer.
    FenetreDossier& w = dossier().w;
    // n is the picture's number, while the radio buttons are counted from 0.
    for (int n = 1; n <= 2; ++n) {
        if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.recette[n - 1]))) continue;
        const Recette& r = recette_de(n);
        // A picture without steps would give an empty recipe, so it is refused here with its
        // reason.
        if (r.etapes.empty()) {
            *erreur = "L'image " + std::to_string(n) + " n'a pas de recette.";
            return false;
        }
        *texte = recette_fichier(r);
        *nom = "de l'image " + std::to_string(n);
        return true;
    }
    // Reached when neither picture's button is ticked, which leaves the file.
    const std::string fichier = gtk_entry_get_text(GTK_ENTRY(w.fichier_recette));
    if (fichier.empty()) {
        *erreur = "Choisissez un fichier de recette.";
        return false;
    }
    gchar* contenu = nullptr;
    GError* e = nullptr;
    // On failure GLib sets the error and leaves no contents to free.
    if (!g_file_get_contents(fichier.c_str(), &contenu, nullptr, &e)) {
        *erreur = "Impossible de lire la recette " + entre_guillemets_fr(fichier) + " : " + raison_erreur_fr(e);
        g_error_free(e);
        return false;
    }
    *texte = contenu;
    g_free(contenu);
    *nom = entre_guillemets_fr(fichier);
    return true;
}

void refuser(const std::string& raison) {
    FenetreDossier& w = dossier().w;
    gtk_label_set_text(GTK_LABEL(w.etat), raison.c_str());
}

}  // namespace

// Null before installation and again once the window is destroyed; a hidden window is still
// returned.
FenetreDossier* dossier_fenetre() { return dossier().w.fenetre ? &dossier().w : nullptr; }

const BilanDossier& dossier_bilan() { return dossier().bilan; }

// Stays true until the main loop has handled the final news, a little after the last picture ends.
bool dossier_en_cours() { return dossier().lot != nullptr; }

void dossier_annuler() {
    Dossier& d = dossier();
    if (d.lot == nullptr) return;
    // Raises the flag and returns at once. The thread sends its final news when it has stopped,
    // and the usual end follows.
    d.lot->annulation.store(true);
    // One request is enough; the next launch makes the button active again through sensibles.
    gtk_widget_set_sensitive(d.w.annuler, FALSE);
    gtk_label_set_text(GTK_LABEL(d.w.etat), "Annulation : les images en cours ne seront pas écrites…");
}

// Kept, untreated and cancelled appear only when there is something to say, failures even at 0: "3
// images écrites sur 5, 1 gardée (elle existe déjà), 1 en échec".
std::string dossier_texte_bilan(const BilanDossier& b) {
    std::string t = nombre(b.ecrits, "image écrite", "images écrites") + " sur " + std::to_string(b.total);
    if (b.gardes) t += ", " + nombre(b.gardes, "gardée (elle existe déjà)", "gardées (elles existent déjà)");
    t += ", " + std::to_string(b.echecs) + " en échec";
    if (b.non_traites) t += ", " + nombre(b.non_traites, "non traitée", "non traitées");
    if (b.annule) t += " (annulé)";
    return t;
}

// Appends the paths as given, with no check for duplicates or existence; the planning deals with
// them.
void dossier_ajouter_entrees(const std::vector<std::string>& chemins) {
    FenetreDossier& w = dossier().w;
    if (w.entrees == nullptr) return;
    for (const std::string& c : chemins) {
        GtkTreeIter i;
        gtk_list_store_append(w.entrees, &i);
        gtk_list_store_set(w.entrees, &i, 0, c.c_str(), -1);
    }
}

// Checks every field before starting. A refusal writes its reason in the status line and returns
// false, with the previous results still in place, as they are cleared only once all checks have
// passed.
bool dossier_lancer() {
    Dossier& d = dossier();
    FenetreDossier& w = d.w;
    if (w.fenetre == nullptr) return false;
    if (d.lot != nullptr) {
        refuser("Un traitement de dossier est déjà en cours.");
        return false;
    }
    Demande c;
    GtkTreeIter i;
    for (gboolean ok = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(w.entrees), &i); ok;
         ok = gtk_tree_model_iter_next(GTK_TREE_MODEL(w.entrees), &i)) {
        // gtk_tree_model_get returns a copy of the string, to be freed on each turn.
        gchar* chemin = nullptr;
        gtk_tree_model_get(GTK_TREE_MODEL(w.entrees), &i, 0, &chemin, -1);
        if (chemin) c.fichiers.push_back(chemin);
        g_free(chemin);
    }
    if (c.fichiers.empty()) {
        refuser("Ajoutez des images ou un dossier à traiter.");
        return false;
    }
    std::string sortie = gtk_entry_get_text(GTK_ENTRY(w.sortie));
    if (sortie.empty()) {
        refuser("Choisissez le dossier où écrire les résultats.");
        return false;
    }
    // The shell is not there to expand the tilde: "~/photos" becomes the home folder followed by
    // "/photos". A form such as "~nom" is left as it is and refused below as not absolute.
    if (sortie == "~" || sortie.rfind("~/", 0) == 0) sortie = g_get_home_dir() + sortie.substr(1);
    // The window's working folder is its program's: a relative name would
    // land there, out of sight.
    if (!g_path_is_absolute(sortie.c_str())) {
        refuser("Donnez le chemin complet du dossier de sortie (" + entre_guillemets_fr(sortie) +
                " ne part pas de la racine, /).");
        return false;
    }
    std::string texte, erreur, nom;
    if (!texte_recette(&texte, &erreur, &nom)) {
        refuser(erreur);
        return false;
    }
    // Fills the same Demande that already holds the inputs. The output folder, format and
    // replacement are set after it, so the window's choices replace anything the recipe text put
    // there.
    if (!demande_lire_recette(texte, &c, &erreur)) {
        refuser("Recette illisible " + nom + " : " + erreur);
        return false;
    }
    c.dossier_sortie = sortie;
    switch (gtk_combo_box_get_active(GTK_COMBO_BOX(w.format))) {
        case FORMAT_PNG: c.format = format_nomme("png"); break;
        case FORMAT_JPEG: c.format = format_nomme("jpg"); break;
        // Null matches the first line of the list, the format of the input picture.
        default: c.format = nullptr;
    }
    c.remplacer = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.remplacer));
    // The window's commands keep their traces; the batch runs beside them.
    c.traces_coupees = true;
    demande_inscrire_recette(&c);

    // Cleared now because recevoir appends to these lists: old failures would otherwise show up in
    // the new summary.
    d.bilan = BilanDossier();
    d.sortie = sortie;
    if (w.resume != nullptr) gtk_widget_destroy(w.resume);
    auto* lot = new LotFenetre;
    lot->commande = std::move(c);
    // Set before the thread starts, since executer copies it into its tracker.
    lot->numero = ++dernier_numero;
    GError* e = nullptr;
    lot->fil = g_thread_try_new("atelier-dossier", executer, lot, &e);
    // No thread was made, so nothing else knows this batch and it is freed here.
    if (lot->fil == nullptr) {
        refuser(std::string("Impossible de lancer le traitement : ") + (e ? raison_erreur_fr(e) : "pas de fil d'exécution"));
        g_clear_error(&e);
        delete lot;
        return false;
    }
    // Setting it after the thread has started is harmless: news are handled by the main loop,
    // which cannot run again before this function returns.
    d.lot = lot;
    sensibles(true);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w.progres), 0);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(w.progres), "Préparation…");
    gtk_label_set_text(GTK_LABEL(w.etat), "");
    return true;
}

void dossier_montrer() {
    FenetreDossier& w = dossier().w;
    if (w.fenetre == nullptr) return;
    // Also brings back a window that was hidden by closing it.
    gtk_widget_show_all(w.fenetre);
    gtk_window_present(GTK_WINDOW(w.fenetre));
}

void dossier_installer(Presentation* p, GtkBuilder* builder) {
    Dossier& d = dossier();
    d.p = p;
    FenetreDossier& w = d.w;
    w.fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w.fenetre), "Appliquer à un dossier");
    gtk_window_set_default_size(GTK_WINDOW(w.fenetre), 600, 560);
    gtk_window_set_transient_for(GTK_WINDOW(w.fenetre), p->mainwindow);
    // The main window takes this one with it, which triggers the "destroy" handler below and stops
    // the batch.
    gtk_window_set_destroy_with_parent(GTK_WINDOW(w.fenetre), TRUE);
    // Closing hides it, the batch going on; the menu item shows it again.
    g_signal_connect(w.fenetre, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);

    GtkWidget* boite = gtk_vbox_new(FALSE, 6);
    gtk_container_set_border_width(GTK_CONTAINER(boite), 10);
    gtk_container_add(GTK_CONTAINER(w.fenetre), boite);

    // The inputs.
    GtkWidget* titre = libelle("");
    gtk_label_set_markup(GTK_LABEL(titre), "<b>Images à traiter</b> (fichiers, ou dossiers pour toutes leurs images)");
    gtk_box_pack_start(GTK_BOX(boite), titre, FALSE, FALSE, 0);
    w.entrees = gtk_list_store_new(1, G_TYPE_STRING);
    w.liste = gtk_tree_view_new_with_model(GTK_TREE_MODEL(w.entrees));
    // The view keeps the store alive, so w.entrees is a borrowed pointer, valid as long as the
    // view.
    g_object_unref(w.entrees);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(w.liste), FALSE);
    gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(w.liste)), GTK_SELECTION_MULTIPLE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(w.liste), gtk_tree_view_column_new_with_attributes(
                                                            "Chemin", gtk_cell_renderer_text_new(), "text", 0, nullptr));
    GtkWidget* defile = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(defile), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(defile), GTK_SHADOW_IN);
    gtk_widget_set_size_request(defile, -1, 130);
    gtk_container_add(GTK_CONTAINER(defile), w.liste);
    gtk_box_pack_start(GTK_BOX(boite), defile, TRUE, TRUE, 0);
    // Files and folders dropped from a file manager join the inputs.
    gtk_drag_dest_set(w.liste, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(w.liste);
    g_signal_connect(w.liste, "drag-data-received",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* donnees, guint,
                                    guint temps, gpointer) {
                         gchar** uris = gtk_selection_data_get_uris(donnees);
                         // URIs that do not name a local file give null and are skipped.
                         std::vector<std::string> chemins;
                         for (gchar** u = uris; u && *u; ++u)
                             if (gchar* f = g_filename_from_uri(*u, nullptr, nullptr)) {
                                 chemins.push_back(f);
                                 g_free(f);
                             }
                         g_strfreev(uris);
                         // Inputs are read once, at launch, so the list is left unchanged while a
                         // batch runs.
                         if (!dossier_en_cours()) dossier_ajouter_entrees(chemins);
                         gtk_drag_finish(ctx, !chemins.empty(), FALSE, temps);
                     }),
                     nullptr);
    GtkWidget* boutons = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(boutons), bouton("Ajouter des _images…", ajouter_images), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boutons), bouton("Ajouter un _dossier…", ajouter_dossier), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boutons), bouton("_Retirer", retirer), FALSE, FALSE, 0);
    // Keeping the box under a key lets sensibles grey its three buttons at once.
    g_object_set_data(G_OBJECT(w.fenetre), "atelier-boutons-entrees", boutons);
    gtk_box_pack_start(GTK_BOX(boite), boutons, FALSE, FALSE, 0);

    GtkWidget* grille = gtk_table_new(6, 3, FALSE);
    gtk_table_set_row_spacings(GTK_TABLE(grille), 6);
    gtk_table_set_col_spacings(GTK_TABLE(grille), 6);
    const auto remplir = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL);
    // The output folder.
    GtkWidget* l_sortie = libelle("Dossier de _sortie :");
    w.sortie = gtk_entry_new();
    gtk_label_set_mnemonic_widget(GTK_LABEL(l_sortie), w.sortie);
    gtk_table_attach(GTK_TABLE(grille), l_sortie, 0, 1, 0, 1, GTK_FILL, GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(grille), w.sortie, 1, 2, 0, 1, remplir, GTK_FILL, 0, 0);
    GtkWidget* choisir_s = bouton("Choisir…", choisir_sortie);
    g_object_set_data(G_OBJECT(w.fenetre), "atelier-choisir-sortie", choisir_s);
    gtk_table_attach(GTK_TABLE(grille), choisir_s, 2, 3, 0, 1, GTK_FILL, GTK_FILL, 0, 0);
    // The recipe.
    gtk_table_attach(GTK_TABLE(grille), libelle("Recette :"), 0, 1, 1, 2, GTK_FILL, GTK_FILL, 0, 0);
    w.recette[0] = gtk_radio_button_new_with_mnemonic(nullptr, "Celle de l'image _1");
    // Joining the group of the first button, which starts ticked, makes the three choices
    // exclusive.
    w.recette[1] = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(w.recette[0]), "Celle de l'image _2");
    w.recette[2] = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(w.recette[0]), "Un _fichier :");
    GtkWidget* images = gtk_hbox_new(FALSE, 12);
    gtk_box_pack_start(GTK_BOX(images), w.recette[0], FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(images), w.recette[1], FALSE, FALSE, 0);
    gtk_table_attach(GTK_TABLE(grille), images, 1, 3, 1, 2, remplir, GTK_FILL, 0, 0);
    w.fichier_recette = gtk_entry_new();
    // Matches the first choice being ticked at the start; the handler below keeps the two in step.
    gtk_widget_set_sensitive(w.fichier_recette, FALSE);
    g_signal_connect(w.recette[2], "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer) {
                         gtk_widget_set_sensitive(dossier().w.fichier_recette, gtk_toggle_button_get_active(b));
                     }),
                     nullptr);
    GtkWidget* fichier = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(fichier), w.recette[2], FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(fichier), w.fichier_recette, TRUE, TRUE, 0);
    gtk_table_attach(GTK_TABLE(grille), fichier, 1, 2, 2, 3, remplir, GTK_FILL, 0, 0);
    GtkWidget* choisir_r = bouton("Choisir…", choisir_recette);
    g_object_set_data(G_OBJECT(w.fenetre), "atelier-choisir-recette", choisir_r);
    gtk_table_attach(GTK_TABLE(grille), choisir_r, 2, 3, 2, 3, GTK_FILL, GTK_FILL, 0, 0);
    // The format and the existing files.
    GtkWidget* l_format = libelle("F_ormat :");
    w.format = gtk_combo_box_new_text();
    for (const char* f : {"Comme l'image d'entrée", "PNG", "JPEG"}) gtk_combo_box_append_text(GTK_COMBO_BOX(w.format), f);
    gtk_combo_box_set_active(GTK_COMBO_BOX(w.format), FORMAT_ENTREE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(l_format), w.format);
    // The box takes the stretched width of the cell, so the list keeps its natural size.
    GtkWidget* format = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(format), w.format, FALSE, FALSE, 0);
    gtk_table_attach(GTK_TABLE(grille), l_format, 0, 1, 3, 4, GTK_FILL, GTK_FILL, 0, 0);
    gtk_table_attach(GTK_TABLE(grille), format, 1, 3, 3, 4, remplir, GTK_FILL, 0, 0);
    w.remplacer = gtk_check_button_new_with_mnemonic("Remplacer les fichiers qui _existent déjà");
    gtk_table_attach(GTK_TABLE(grille), w.remplacer, 1, 3, 4, 5, remplir, GTK_FILL, 0, 0);
    gtk_box_pack_start(GTK_BOX(boite), grille, FALSE, FALSE, 4);

    // The progress.
    w.progres = gtk_progress_bar_new();
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(w.progres), " ");
    gtk_box_pack_start(GTK_BOX(boite), w.progres, FALSE, FALSE, 0);
    w.etat = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(w.etat), TRUE);
    gtk_misc_set_alignment(GTK_MISC(w.etat), 0, 0.5);
    gtk_widget_set_size_request(w.etat, 560, -1);
    gtk_box_pack_start(GTK_BOX(boite), w.etat, FALSE, FALSE, 0);

    GtkWidget* actions = gtk_hbutton_box_new();
    gtk_button_box_set_layout(GTK_BUTTON_BOX(actions), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(actions), 6);
    // Hides the window just as its close button does; a running batch goes on.
    w.fermer = bouton("_Fermer", +[] { gtk_widget_hide(dossier().w.fenetre); });
    w.annuler = bouton("_Annuler", dossier_annuler);
    // The returned bool is dropped: a refusal already shows in the status line.
    w.appliquer = bouton("A_ppliquer", +[] { dossier_lancer(); });
    gtk_widget_set_sensitive(w.annuler, FALSE);
    for (GtkWidget* b : {w.fermer, w.annuler, w.appliquer}) gtk_box_pack_start(GTK_BOX(actions), b, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boite), actions, FALSE, FALSE, 4);

    // Destroyed with the main window: the batch stops first.
    g_signal_connect(w.fenetre, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         // The thread must be over before Dossier is reset below, since the reset
                         // drops the pointer to its batch.
                         arreter_et_attendre();
                         // Goes before the reset, while the pointer to the summary is still there.
                         if (dossier().w.resume != nullptr) gtk_widget_destroy(dossier().w.resume);
                         // Null widgets make the other functions return early from now on.
                         dossier() = Dossier();
                         fenetre_etat().fermeture_travaux = nullptr;
                     }),
                     nullptr);
    // Shows the contents but not the window itself, which waits for dossier_montrer.
    gtk_widget_show_all(boite);

    // Quitting while a batch runs asks first.
    fenetre_etat().fermeture_travaux = +[]() -> bool {
        // True lets the program close. With a batch running, the user's answer decides, and the
        // stop itself comes when the window is destroyed.
        if (!dossier_en_cours()) return true;
        return controle_demander("Arrêter le traitement du dossier ?",
                                 "Un dossier est en cours de traitement. Les images déjà écrites restent ; celles en "
                                 "cours ne seront pas écrites.",
                                 "_Arrêter et quitter");
    };

    // The journal's button beside "Appliquer une recette à l'image 0…".
    if (GtkWindow* j = journal_fenetre())
        if (auto* boutons = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(j), "atelier-journal-boutons"))) {
            GtkWidget* b = bouton("Appliquer à un _dossier…", dossier_montrer);
            gtk_box_pack_start(GTK_BOX(boutons), b, FALSE, FALSE, 0);
            g_object_set_data(G_OBJECT(j), "atelier-journal-dossier", b);
        }

    // Fichier ▸ Appliquer à un dossier…, above the separator before Quitter.
    GObject* menu = gtk_builder_get_object(builder, "menu_fichier");
    if (GTK_IS_MENU_SHELL(menu)) {
        GtkWidget* item = gtk_menu_item_new_with_mnemonic("Appliquer à un _dossier…");
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer) { dossier_montrer(); }), nullptr);
        GList* enfants = gtk_container_get_children(GTK_CONTAINER(menu));
        // Position of Quitter in the menu, or -1 when it is not found there.
        const int quitter = g_list_index(enfants, menus_element(p, "quitter"));
        g_list_free(enfants);
        GtkWidget* trait = gtk_separator_menu_item_new();
        if (quitter >= 1) {
            // With A, B, a separator and Quitter at 3, the new separator goes in at 2, then the
            // item at 3: A, B, new separator, item, old separator, Quitter. The second index
            // allows for the first insertion.
            gtk_menu_shell_insert(GTK_MENU_SHELL(menu), trait, quitter - 1);
            gtk_menu_shell_insert(GTK_MENU_SHELL(menu), item, quitter);
        } else {
            // With no Quitter, or with nothing above it, the entry goes at the end of the menu.
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), trait);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        gtk_widget_show(trait);
        gtk_widget_show(item);
        g_object_set_data(G_OBJECT(p->mainwindow), "atelier-menu-dossier", item);
    }
}
