/*
 * Keeps a window of labels in step with the recipes of pictures 1 and 2, and saves, copies or
 * replays recipes. Its state sits in one static Journal, filled by journal_installer and emptied
 * when the window is destroyed. For display, recette_de gives the recipe, the text functions
 * format it, and actualiser, registered through recette_si_change, puts it into the labels.
 * Replaying goes the other way: a recipe file is read and checked whole, then each step sets the
 * main window's radio buttons and goes through controle_appliquer.
 */
#include "fenetre/journal.h"

#include <glib.h>

#include "fenetre/commande.h"
#include "fenetre/controle.h"
#include "fenetre/legende.h"
#include "fenetre/recette.h"
#include "filtres/recette_texte.h"
#include "filtres/registre.h"
#include "image/raisons.h"

namespace {

// A null 'fenetre' means not installed yet, or already destroyed. The arrays are indexed by n - 1
// for picture n.
struct Journal {
    GtkWidget* fenetre = nullptr;
    Presentation* p = nullptr;
    GtkWidget* etapes[2] = {};
    GtkWidget* commande[2] = {};
};

Journal& journal() {
    static Journal j;
    return j;
}

// Registered with recette_si_change, which takes it without a context pointer, hence the static
// state. It rewrites both pictures' labels whichever recipe changed.
void actualiser() {
    Journal& j = journal();
    if (j.fenetre == nullptr) return;
    for (int n = 1; n <= 2; ++n) {
        gtk_label_set_text(GTK_LABEL(j.etapes[n - 1]), journal_texte_etapes(n).c_str());
        gtk_label_set_text(GTK_LABEL(j.commande[n - 1]), journal_texte_commande(n).c_str());
    }
}

void enregistrer_sous(int n) {
    Journal& j = journal();
    GtkWidget* d = gtk_file_chooser_dialog_new(n == 1 ? "Enregistrer la recette de l'image 1" : "Enregistrer la recette de l'image 2",
                                               GTK_WINDOW(j.fenetre), GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_CANCEL,
                                               GTK_RESPONSE_CANCEL, GTK_STOCK_SAVE, GTK_RESPONSE_ACCEPT, nullptr);
    // journal_enregistrer replaces an existing file without asking, so the question has to come
    // from the dialog.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), n == 1 ? "image1.recette" : "image2.recette");
    if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
        gchar* fichier = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
        std::string erreur;
        if (fichier != nullptr && !journal_enregistrer(n, fichier, &erreur)) controle_rapporter(erreur);
        g_free(fichier);
    }
    gtk_widget_destroy(d);
}

void ouvrir_recette() {
    Journal& j = journal();
    GtkWidget* d = gtk_file_chooser_dialog_new("Appliquer une recette à l'image 0", GTK_WINDOW(j.fenetre),
                                               GTK_FILE_CHOOSER_ACTION_OPEN, GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL,
                                               GTK_STOCK_OPEN, GTK_RESPONSE_ACCEPT, nullptr);
    if (gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
        gchar* fichier = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
        // The chooser goes before the steps run, so that it does not stay on screen during a long
        // recipe. Setting 'd' to null then keeps the last line from destroying it twice; on cancel
        // that line is the one that destroys it.
        gtk_widget_destroy(d);
        d = nullptr;
        std::string erreur;
        if (fichier != nullptr && !journal_appliquer(fichier, &erreur)) controle_rapporter(erreur);
        g_free(fichier);
    }
    if (d != nullptr) gtk_widget_destroy(d);
}

// Needs j.fenetre to exist already: the copy button is stored on it as "copier1" or "copier2", and
// journal_installer fetches the first one back for the focus. It also fills the label pointers
// that actualiser writes to.
GtkWidget* cadre_image(int n) {
    Journal& j = journal();
    GtkWidget* cadre = gtk_frame_new(n == 1 ? "Image 1" : "Image 2");
    GtkWidget* boite = gtk_vbox_new(FALSE, 6);
    gtk_container_set_border_width(GTK_CONTAINER(boite), 6);
    j.etapes[n - 1] = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(j.etapes[n - 1]), 0, 0);
    gtk_label_set_line_wrap(GTK_LABEL(j.etapes[n - 1]), TRUE);
    gtk_label_set_selectable(GTK_LABEL(j.etapes[n - 1]), TRUE);
    j.commande[n - 1] = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(j.commande[n - 1]), 0, 0);
    gtk_label_set_line_wrap(GTK_LABEL(j.commande[n - 1]), TRUE);
    // A command can hold a long word without spaces, such as a path; it may then break between
    // characters instead of widening the window.
    gtk_label_set_line_wrap_mode(GTK_LABEL(j.commande[n - 1]), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_selectable(GTK_LABEL(j.commande[n - 1]), TRUE);
    GtkWidget* copier = gtk_button_new_with_mnemonic("_Copier la commande");
    g_object_set_data(G_OBJECT(j.fenetre), n == 1 ? "copier1" : "copier2", copier);
    // The picture's number travels inside the callback's pointer itself, so there is nothing to
    // allocate or free.
    g_signal_connect(copier, "clicked",
                     G_CALLBACK(+[](GtkButton*, gpointer numero) { journal_copier(GPOINTER_TO_INT(numero)); }),
                     GINT_TO_POINTER(n));
    GtkWidget* enregistrer = gtk_button_new_with_mnemonic("_Enregistrer la recette…");
    g_signal_connect(enregistrer, "clicked",
                     G_CALLBACK(+[](GtkButton*, gpointer numero) { enregistrer_sous(GPOINTER_TO_INT(numero)); }),
                     GINT_TO_POINTER(n));
    GtkWidget* rangee = gtk_hbox_new(FALSE, 6);
    // Packed from the end, the first one added is the rightmost: the copy button sits at the right
    // edge, the save button to its left.
    gtk_box_pack_end(GTK_BOX(rangee), copier, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(rangee), enregistrer, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boite), j.etapes[n - 1], FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boite), gtk_label_new(nullptr), FALSE, FALSE, 0);
    GtkWidget* titre = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(titre), "<b>Commande</b>");
    gtk_misc_set_alignment(GTK_MISC(titre), 0, 0);
    gtk_box_pack_start(GTK_BOX(boite), titre, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boite), j.commande[n - 1], FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boite), rangee, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(cadre), boite);
    return cadre;
}

}  // namespace

std::string journal_texte_etapes(int n) {
    const Recette& r = recette_de(n);
    std::string texte = "Fichier : " + r.source;
    int i = 0;
    for (const EtapeRecette& e : r.etapes) {
        texte += '\n';
        texte += std::to_string(++i);
        texte += ". ";
        // In the window's words; the command below keeps the command line's.
        texte += legende_etape(e.filtre, e.mots);
        if (e.sur_place) texte += " (sur place)";
    }
    return texte;
}

std::string journal_texte_commande(int n) { return recette_commande(recette_de(n), n == 1 ? "image1.png" : "image2.png"); }

void journal_copier(int n) {
    const std::string commande = journal_texte_commande(n);
    // Fills both selections: CLIPBOARD for the paste command, PRIMARY for the middle click under
    // X11.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), commande.c_str(), -1);
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), commande.c_str(), -1);
}

bool journal_enregistrer(int n, const std::string& fichier, std::string* erreur) {
    const std::string texte = recette_fichier(recette_de(n));
    GError* e = nullptr;
    // GLib writes a temporary file and renames it over the target, so a failed write leaves the
    // earlier recipe whole.
    if (!g_file_set_contents(fichier.c_str(), texte.c_str(), static_cast<gssize>(texte.size()), &e)) {
        *erreur = "Impossible d'enregistrer la recette « " + fichier + " » : " + raison_erreur_fr(e);
        g_error_free(e);
        return false;
    }
    return true;
}

// Every check comes before the first step, so a refusal changes no picture. True means that the
// recipe was accepted: a step that fails later ends the loop, but the ones before it stay applied
// and the result is still true.
bool journal_appliquer(const std::string& fichier, std::string* erreur) {
    Presentation* p = journal().p;
    if (p == nullptr) return false;
    std::string contenu, message, message_fr;
    if (!recette_lire_fichier(fichier, &contenu, &message, &message_fr)) {
        *erreur = "Impossible de lire la recette « " + fichier + " » : " + message_fr;
        return false;
    }
    std::vector<EtapeLue> etapes;
    const bool lue = recette_lire_texte(contenu, &etapes, &message);
    // The first step is looked at only after a successful read, which therefore has to give at
    // least one step.
    if (!lue || etapes[0].sur_place) {
        *erreur = "Recette illisible « " + fichier + " » : " +
                  (lue ? std::string("la première étape lit l'image 0 et ne peut pas être sur place") : message);
        return false;
    }
    // Each step is a command of the window, with its undo: a recipe of
    // thousands would hold the window for minutes.
    if (etapes.size() > JOURNAL_ETAPES_MAX) {
        *erreur = "Recette trop longue « " + fichier + " » : " + std::to_string(etapes.size()) +
                  " étapes, plus que les " + std::to_string(JOURNAL_ETAPES_MAX) +
                  " que la fenêtre applique (atelier-cli --recipe les applique toutes)";
        return false;
    }
    // Where each step writes: the last one into the output chosen, each one
    // before it not in place into the other output.
    const int choisie = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(p->radiobutton_sortie1)) ? 1 : 2;
    // Filled from the last step back, since only the last target is known. With output 1 chosen
    // and steps A, B in place, C: C gets 1, B gets 2, and A gets 2 because B, in place, does not
    // switch. So A writes 2, B reworks 2, and C reads 2 and writes 1.
    std::vector<int> cibles(etapes.size());
    int cible = choisie;
    for (std::size_t i = etapes.size(); i-- > 0;) {
        cibles[i] = cible;
        if (!etapes[i].sur_place) cible = 3 - cible;
    }
    GtkRadioButton* entrees[3] = {p->radiobutton_entree0, p->radiobutton_entree1, p->radiobutton_entree2};
    // The user's input choice, put back at the end because the loop moves these buttons.
    GtkToggleButton* entree_avant = nullptr;
    for (GtkRadioButton* b : entrees)
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b))) entree_avant = GTK_TOGGLE_BUTTON(b);
    int lue_depuis = 0;
    for (std::size_t i = 0; i < etapes.size(); ++i) {
        const EtapeLue& etape = etapes[i];
        // controle_appliquer is given no picture numbers, so the buttons must be set before it is
        // called. A step in place has the same target as the step before it, so its input is the
        // picture just written.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(entrees[etape.sur_place ? cibles[i] : lue_depuis]), TRUE);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(cibles[i] == 1 ? p->radiobutton_sortie1 : p->radiobutton_sortie2),
                                     TRUE);
        // The command below receives only a title and a prepared call; the filter's settings are
        // handed over beforehand, for the recipe here and for the legend further down.
        recette_etape_suivante(*etape.filtre, etape.reglages);
        std::vector<std::pair<std::string, Valeur>> donnees;
        for (const auto& [nom, valeur] : etape.reglages.valeurs)
            if (valeur.donnee) donnees.emplace_back(nom, valeur);
        commande_reglages_suivants(legende_valeurs(*etape.filtre, donnees));
        // Stops at the first failure, since the next step would read a picture that this one did
        // not produce.
        if (!controle_appliquer(etape.filtre->titre, etape.filtre->preparer(etape.reglages, Version::Rapide))) break;
        lue_depuis = cibles[i];
    }
    // Also reached after a failed step, so that both choices return to what the user had set, even
    // if the loop stopped on the other output.
    if (entree_avant != nullptr) gtk_toggle_button_set_active(entree_avant, TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(choisie == 1 ? p->radiobutton_sortie1 : p->radiobutton_sortie2),
                                 TRUE);
    return true;
}

// The GTK cast lets a null pointer through, so this gives null when there is no window.
GtkWindow* journal_fenetre() { return GTK_WINDOW(journal().fenetre); }

void journal_montrer() {
    Journal& j = journal();
    if (j.fenetre == nullptr) return;
    // Refreshes the labels first, so the window appears with the current recipes.
    actualiser();
    gtk_widget_show_all(j.fenetre);
    gtk_window_present(GTK_WINDOW(j.fenetre));
}

// The order matters: the window exists before the frames that store buttons on it, and the labels
// exist before actualiser is registered and first called.
void journal_installer(Presentation* p, GtkBuilder* builder) {
    Journal& j = journal();
    j.p = p;
    j.fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(j.fenetre), "Journal");
    // Tall enough for both pictures' steps and commands and the buttons
    // below them without scrolling, at 1366 x 768 too.
    gtk_window_set_default_size(GTK_WINDOW(j.fenetre), 600, 620);
    gtk_window_set_transient_for(GTK_WINDOW(j.fenetre), p->mainwindow);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(j.fenetre), TRUE);
    // Closing hides it; the menu item shows it again.
    g_signal_connect(j.fenetre, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    GtkWidget* boite = gtk_vbox_new(FALSE, 8);
    gtk_container_set_border_width(GTK_CONTAINER(boite), 8);
    gtk_box_pack_start(GTK_BOX(boite), cadre_image(1), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boite), cadre_image(2), FALSE, FALSE, 0);
    GtkWidget* appliquer = gtk_button_new_with_mnemonic("_Appliquer une recette à l'image 0…");
    g_signal_connect(appliquer, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) { ouvrir_recette(); }), nullptr);
    GtkWidget* bas = gtk_hbox_new(FALSE, 6);
    gtk_box_pack_start(GTK_BOX(bas), appliquer, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boite), bas, FALSE, FALSE, 0);
    // The row of the journal's buttons, where others add theirs.
    g_object_set_data(G_OBJECT(j.fenetre), "atelier-journal-boutons", bas);
    GtkWidget* defile = gtk_scrolled_window_new(nullptr, nullptr);
    // No horizontal scrolling: the labels wrap to the window's width, and only the height can
    // overflow.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(defile), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(defile), boite);
    gtk_container_add(GTK_CONTAINER(j.fenetre), defile);
    // The main window takes this one down with it. Clearing the state and the registration keeps a
    // later recipe change from writing into destroyed labels.
    g_signal_connect(j.fenetre, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         journal() = Journal();
                         recette_si_change(nullptr);
                     }),
                     nullptr);
    recette_si_change(actualiser);
    actualiser();
    // The focus on picture 1's "Copier la commande": on the first
    // selectable text it would select it whole each time the window shows.
    gtk_window_set_focus(GTK_WINDOW(j.fenetre), GTK_WIDGET(g_object_get_data(G_OBJECT(j.fenetre), "copier1")));

    GObject* menu = gtk_builder_get_object(builder, "menu_fenetres");
    // The test is false for null too: without that menu in the builder file no item is added, and
    // journal_montrer still works.
    if (GTK_IS_MENU_SHELL(menu)) {
        GtkWidget* item = gtk_menu_item_new_with_mnemonic("_Journal");
        g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer) { journal_montrer(); }), nullptr);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        // Items added from code start hidden, so this one is shown explicitly.
        gtk_widget_show(item);
        g_object_set_data(G_OBJECT(p->mainwindow), "atelier-menu-journal", item);
    }
}
