/*
 * Links the windows to the pictures: it chooses input and output from the radio buttons, runs
 * filters, and opens and saves files. A filter button goes through controle_executer, which reads
 * the settings, leaves them for the title and the recipe, then calls controle_appliquer to run the
 * filter inside a Commande. File commands run a dialog and pass the chosen path to a routine that
 * updates the remembered names only on success. Failures go to controle_rapporter after the busy
 * state or command has ended. G_presentation and fenetre_etat() are the shared state.
 */
#include "fenetre/controle.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "fenetre/commande.h"
#include "fenetre/enregistrement.h"
#include "fenetre/historique.h"
#include "fenetre/lecture.h"
#include "fenetre/etat.h"
#include "fenetre/legende.h"
#include "fenetre/recents.h"
#include "fenetre/recette.h"
#include "fenetre/statut.h"
#include "filtres/registre.h"
#include "image/pixbuf_io.h"
#include "traitement/photo.h"

Controle* G_controle = nullptr;

namespace {

// Blocks in a nested main loop until the dialog is closed. The message goes through "%s" so that a
// percent sign in a file name is not read as a format.
void rapport_par_dialogue(const std::string& message) {
    GtkWindow* parent = G_presentation ? G_presentation->mainwindow : nullptr;
    GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                          message.c_str());
    gtk_window_set_title(GTK_WINDOW(d), "Atelier");
    gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
}

bool question_par_dialogue(const std::string& question, const std::string& detail, const std::string& action) {
    GtkWindow* parent = G_presentation ? G_presentation->mainwindow : nullptr;
    GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                          question.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", detail.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(d), "_Annuler", GTK_RESPONSE_CANCEL, action.c_str(), GTK_RESPONSE_ACCEPT,
                           nullptr);
    // Enter therefore falls on the answer that loses nothing. Closing the dialog gives a response
    // other than ACCEPT, which also counts as no.
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    gtk_window_set_title(GTK_WINDOW(d), "Atelier");
    const bool oui = gtk_dialog_run(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(d);
    return oui;
}


bool actif(GtkRadioButton* b) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)); }
bool actif(GtkCheckButton* b) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)); }

// Picture n (1 or 2) of the view, with the remembered folder and file of n.
struct Sortie {
    GdkPixbuf* image;
    std::string* dossier;
    std::string* fichier;
};
// The strings are pointers into the controller, so a caller can update the remembered names
// through them; the image is borrowed. Every n other than 2 means picture 1.
Sortie sortie(Controle* c, int n) {
    Presentation* p = c->presentation;
    if (n == 2) return {p->pixbuf2.get(), &c->dossier_sortie2, &c->fichier_sortie2};
    return {p->pixbuf1.get(), &c->dossier_sortie1, &c->fichier_sortie1};
}

// The three filters of both file dialogs, JPEG first (and so active). Each
// also matches the upper-case names that cameras write (IMG_0001.JPG).
void ajouter_filtres(GtkWidget* dialogue) {
    struct Motifs {
        const char* nom;
        std::vector<const char*> motifs;
    };
    const Motifs liste[] = {{"Fichiers JPEG (*.jpg)", {"*.jpg", "*.jpeg", "*.JPG", "*.JPEG"}},
                            {"Fichiers PNG (*.png)", {"*.png", "*.PNG"}},
                            {"Tous les fichiers (*.*)", {"*"}}};
    for (const Motifs& m : liste) {
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, m.nom);
        for (const char* motif : m.motifs) gtk_file_filter_add_pattern(f, motif);
        // The chooser takes over the new filter's floating reference, so nothing is released here.
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialogue), f);
    }
}

// Runs the dialog; on accept hands the chosen local file and the dialog's
// folder to 'accepter'. Destroys the dialog.
template <typename F>
void executer_dialogue(GtkWidget* dialogue, F accepter) {
    if (gtk_dialog_run(GTK_DIALOG(dialogue)) == GTK_RESPONSE_ACCEPT) {
        // Both strings belong to this function and are freed after 'accepter' returns, so it must
        // copy what it keeps. The file is null when the choice has no local path, and nothing is
        // then accepted; a null folder is passed on.
        gchar* fichier = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialogue));
        gchar* dossier = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialogue));
        // Hide the chooser before a possible error message or a long load.
        gtk_widget_hide(dialogue);
        if (fichier != nullptr) accepter(fichier, dossier);
        g_free(fichier);
        g_free(dossier);
    }
    gtk_widget_destroy(dialogue);
}


// Writes picture n to 'fichier' (PNG when its name says so, else JPEG); a failure is reported, a success
// shown in the status bar and picture n counts as saved.
bool ecrire_sortie(Controle* c, int n, const char* fichier) {
    Presentation* p = c->presentation;
    EchecEcriture echec;
    bool ok = false;
    {
        Occupation occupe(p, "Enregistrement de l'image " + std::to_string(n) + "…");
        // A PNG keeps the transparency of the photograph it comes from, as
        // atelier-cli's output of the same recipe does.
        GdkPixbuf* image = sortie(c, n).image;
        // Holds the copy with transparency until the write is over; it stays empty when the
        // picture is written as it is.
        PixbufPtr avec_alpha;
        if (std::strcmp(enregistrement_format(fichier), "png") == 0) {
            Accompagnement a;
            accompagnement_alpha(p->pixbuf0.get(), &a);
            // The transparency fits only a picture of the same size as the photograph. With an 800
            // x 600 alpha and a 400 x 300 picture, the picture is written without it.
            if (!a.alpha.empty() && a.largeur == gdk_pixbuf_get_width(image) &&
                a.hauteur == gdk_pixbuf_get_height(image)) {
                // The extra reference is for the PixbufPtr handed over, so the presentation keeps
                // its own.
                avec_alpha = accompagnement_appliquer(a, PixbufPtr(GDK_PIXBUF(g_object_ref(image))));
                if (!avec_alpha) echec.raison_fr = "mémoire insuffisante pour y remettre la transparence";
            }
        }
        // A reason already set means the transparency could not be put back. Nothing is then
        // written, and the failure is reported below rather than an opaque file saved silently.
        if (avec_alpha || echec.raison_fr.empty())
            ok = enregistrement_ecrire(avec_alpha ? avec_alpha.get() : image, fichier, &echec, &p->metadonnees,
                                       recette_texte_image(recette_de(n)));
    }
    if (ok) {
        // Reached only after a successful write, so a failed save leaves the picture counted as
        // unsaved and the question before opening still comes.
        historique_enregistree(p->historique, n);
        statut_message(p->statut, "Image " + std::to_string(n) + " enregistrée dans " + fichier);
        return true;
    }
    statut_message(p->statut, "");
    controle_rapporter("Impossible d'enregistrer l'image " + std::to_string(n) + " dans « " + fichier +
                       " » : " + echec.raison_fr);
    return false;
}

// Ticks or unticks the kernel buttons first..last as one block.
void basculer_plage(int first, int last) {
    // The bounds protect the button array. A range with first above last passes this test but
    // leaves both loops empty, so nothing changes.
    if (G_presentation == nullptr || first < 0 || last >= NB_FILTRES) return;
    GtkCheckButton* const* boutons = G_presentation->checkbutton_filtre;
    // One unticked button is enough to tick the block. With 0..7 and only 3 unticked, the first
    // press ticks all eight; the next finds them all ticked and unticks them.
    bool toutes = true;
    for (int i = first; i <= last; ++i)
        if (!actif(boutons[i])) {
            toutes = false;
            break;
        }
    for (int i = first; i <= last; ++i) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(boutons[i]), !toutes);
        gtk_widget_queue_draw(GTK_WIDGET(boutons[i]));
    }
}

}  // namespace

Controle* controle_create(Presentation* p) {
    auto* c = new Controle();
    c->presentation = p;
    presentation_set_title(p, "");
    controle_relier_boutons(p);
    return c;
}

void controle_delete(Controle* c) { delete c; }

// Returns a borrowed pointer. Picture 2 is the answer when neither of the other two buttons is
// active, so its own button is not consulted. Input and output may be the same picture.
GdkPixbuf* get_entree() {
    Presentation* p = G_presentation;
    if (p == nullptr) return nullptr;
    if (actif(p->radiobutton_entree0)) return p->pixbuf0.get();
    if (actif(p->radiobutton_entree1)) return p->pixbuf1.get();
    return p->pixbuf2.get();
}

GdkPixbuf* get_sortie() {
    Presentation* p = G_presentation;
    if (p == nullptr) return nullptr;
    return actif(p->radiobutton_sortie1) ? p->pixbuf1.get() : p->pixbuf2.get();
}

void refresh_sortie() {
    Presentation* p = G_presentation;
    if (p == nullptr) return;
    gtk_widget_queue_draw(GTK_WIDGET(actif(p->radiobutton_sortie1) ? p->image1 : p->image2));
}

void controle_set_rapport(RapportErreur rapport) { fenetre_etat().rapport = rapport; }

void controle_rapporter(const std::string& message) {
    // The message goes to stderr whichever function displays it, so it is also there when a
    // replacement set by controle_set_rapport shows nothing.
    std::fprintf(stderr, "%s\n", message.c_str());
    const RapportErreur rapport = fenetre_etat().rapport;
    (rapport ? rapport : rapport_par_dialogue)(message);
}

bool controle_demander(const std::string& question, const std::string& detail, const std::string& action) {
    const QuestionPerte demander = fenetre_etat().question ? fenetre_etat().question : question_par_dialogue;
    return demander(question, detail, action);
}

bool controle_confirmer_ouverture(Presentation* p) {
    if (p == nullptr || p->historique == nullptr) return true;
    // Both are asked even when the first is already unsaved, because the wording names one picture
    // or both.
    const bool un = historique_non_enregistree(p->historique, 1), deux = historique_non_enregistree(p->historique, 2);
    if (!un && !deux) return true;
    std::string detail = un && deux ? "Les images 1 et 2 contiennent des résultats non enregistrés."
                                    : std::string("L'image ") + (un ? "1" : "2") +
                                          " contient un résultat non enregistré.";
    detail += " L'image ouverte et son niveau de gris les remplacent.";
    return controle_demander(QUESTION_REMPLACER, detail, "_Remplacer");
}



GtkWidget* controle_dialogue_ouvrir(Controle* c) {
    GtkWidget* d = gtk_file_chooser_dialog_new("Ourvir image...", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "gtk-cancel",
                                               GTK_RESPONSE_CANCEL, "gtk-open", GTK_RESPONSE_ACCEPT, nullptr);
    ajouter_filtres(d);
    recents_apercu_dialogue(d);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), c->dossier_ouvrir.c_str());
    return d;
}

GtkWidget* controle_dialogue_enregistrer(Controle* c, int n) {
    if (n != 2) n = 1;
    const Sortie s = sortie(c, n);
    const std::string titre = "Enregistrer image " + std::to_string(n);
    GtkWidget* d = gtk_file_chooser_dialog_new(titre.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "gtk-cancel",
                                               GTK_RESPONSE_CANCEL, "gtk-save", GTK_RESPONSE_ACCEPT, nullptr);
    ajouter_filtres(d);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), TRUE);
    enregistrement_suivre_filtre(d);
    // Before the first successful save there is only a folder, so a name is proposed in it.
    // Afterwards the full path of the last file sets folder and name together.
    if (s.fichier->empty()) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), "Untitled.jpg");
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), s.dossier->c_str());
    } else {
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(d), s.fichier->c_str());
    }
    return d;
}

bool controle_ouvrir_fichier(Controle* c, const char* fichier, const char* dossier) {
    // The pictures are loaded into a local set first, so a file that fails to load leaves the
    // window, the title and the remembered names untouched.
    TroisImages images;
    std::string message;
    bool ok = false;
    {
        // The block ends the busy state before an error dialog can open.
        Occupation occupe(c->presentation, std::string("Ouverture de ") + fichier + "…");
        ok = charger_trois_images(fichier, images, nullptr, &message);
    }
    if (!ok) {
        statut_message(c->presentation->statut, "");
        controle_rapporter(message);
        return false;
    }
    // Copied out now, because the next line gives 'images' away. It is reported last, when the
    // partial picture is already on show.
    const std::string incomplet = images.incomplet_fr;
    presentation_installer_images(c->presentation, std::move(images));
    statut_message(c->presentation->statut, std::string("Image 0 : ") + fichier);
    c->fichier_ouvrir = fichier;
    recents_ajouter(fichier);
    // Without a folder the previous one stays, so the next dialog still has somewhere to start.
    if (dossier != nullptr) c->dossier_ouvrir = dossier;
    presentation_set_title(c->presentation, c->fichier_ouvrir.c_str());
    // What decoded is shown, under its name; the user is told the rest is
    // missing.
    if (!incomplet.empty()) controle_rapporter(incomplet);
    return true;
}

bool controle_enregistrer_sous_fichier(Controle* c, int n, const char* fichier, const char* dossier) {
    if (n != 2) n = 1;
    // The names are remembered only after the write succeeds; otherwise the next plain save would
    // go straight to a file that could not be written.
    if (!ecrire_sortie(c, n, fichier)) return false;
    const Sortie s = sortie(c, n);
    *s.fichier = fichier;
    if (dossier != nullptr) {
        *s.dossier = dossier;
        // The open dialog follows too: it next starts in the folder just saved to.
        c->dossier_ouvrir = dossier;
    }
    return true;
}

void controle_ouvrir(Controle* c) {
    executer_dialogue(controle_dialogue_ouvrir(c),
                      [c](const char* fichier, const char* dossier) {
                          // Unsaved results in pictures 1 and 2 go only if the user agrees.
                          if (controle_confirmer_ouverture(c->presentation))
                              controle_ouvrir_fichier(c, fichier, dossier);
                      });
}

void controle_enregistrer(Controle* c, int n) {
    // An empty name means this picture has not been saved through the dialog yet, so the dialog
    // runs. Otherwise the same file is written again without an overwrite question.
    const std::string nom = *sortie(c, n).fichier;
    if (nom.empty()) {
        controle_enregistrer_sous(c, n);
        return;
    }
    ecrire_sortie(c, n == 2 ? 2 : 1, nom.c_str());
}

void controle_enregistrer_sous(Controle* c, int n) {
    if (n != 2) n = 1;
    executer_dialogue(controle_dialogue_enregistrer(c, n), [c, n](const char* fichier, const char* dossier) {
        controle_enregistrer_sous_fichier(c, n, fichier, dossier);
    });
}

void activer_filtres(int first, int last) { basculer_plage(first, last); }

// Kept under its own name; the same routine.
void montrer_filtres(int first, int last) { activer_filtres(first, last); }

void appliquer_cartoon(int first, int last) {
    const FiltreRegistre* cartoon = registre_trouver("cartoon");
    const std::vector<FamilleNoyaux>& familles = registre_familles();
    // The size of the list stands for "no family found", an index that no family has.
    std::size_t famille = familles.size();
    // A family is eight consecutive identifiers, and both ends must match: with base 8, only 8..15
    // is accepted, and 8..14 or 9..16 finds nothing.
    for (std::size_t k = 0; k < familles.size(); ++k)
        if (familles[k].base == first && familles[k].base + 7 == last) famille = k;
    std::vector<std::pair<std::string, Valeur>> valeurs;
    if (famille == familles.size() || !lecture_valeurs(G_presentation, *cartoon, &valeurs)) return;
    // The level the cartoon scale shows, and that family.
    Valeur v;
    v.entiers = {static_cast<long long>(famille)};
    v.donnee = true;
    // Appended last on purpose: the loop that builds the title recognises this entry by its place
    // at the end of the list.
    valeurs.emplace_back("family", v);
    Reglages r;
    std::string erreur;
    if (!registre_regler_valeurs(*cartoon, valeurs, &r, &erreur)) {
        g_warning("%s", erreur.c_str());
        return;
    }
    // The family of the button pressed, in place of the one the window shows.
    std::vector<std::pair<std::string, Valeur>> vus;
    // Compares addresses, which works because the loop binds references to the list's own
    // elements. An earlier "family" entry is dropped and the last one kept, so the title names one
    // family.
    for (const auto& [nom, val] : valeurs)
        if (nom != "family" || &val == &valeurs.back().second) vus.emplace_back(nom, val);
    // The title's settings and the recipe step are both left before controle_appliquer, whose
    // Commande takes the settings as soon as it is built.
    commande_reglages_suivants(legende_valeurs(*cartoon, vus));
    recette_etape_suivante(*cartoon, r);
    controle_appliquer(cartoon->titre, cartoon->preparer(r, Version::Rapide));
}

bool controle_executer(const FiltreRegistre& filtre) {
    // Tested before any settings are left behind, so a refused command does not pass its title on
    // to the next one.
    const Appel appel = lecture_appel(G_presentation, filtre);
    if (!appel) {
        GObject* label = filtre.label_message ? presentation_objet(G_presentation, filtre.label_message) : nullptr;
        if (label != nullptr && filtre.message != nullptr) gtk_label_set_text(GTK_LABEL(label), filtre.message);
        return false;
    }
    commande_reglages_suivants(legende_reglages(G_presentation, filtre));
    Reglages reglages;
    std::string erreur;
    // The step is announced to the recipe only when its settings could be read; the filter runs in
    // either case.
    if (lecture_reglages(G_presentation, filtre, &reglages, &erreur)) recette_etape_suivante(filtre, reglages);
    controle_appliquer(filtre.titre, appel);
    return true;
}

namespace {
void sur_bouton_filtre(GtkWidget*, gpointer filtre) { controle_executer(*static_cast<const FiltreRegistre*>(filtre)); }
}  // namespace

void controle_relier_boutons(Presentation* p) {
    const guint clicked = g_signal_lookup("clicked", GTK_TYPE_BUTTON);
    for (const FiltreRegistre& f : registre_filtres()) {
        GObject* bouton = f.bouton ? presentation_objet(p, f.bouton) : nullptr;
        // A button whose handler the interface file names keeps it alone.
        if (bouton == nullptr || g_signal_has_handler_pending(bouton, clicked, 0, FALSE)) continue;
        // The button keeps the address of the registry's entry, so the entries must stay in place
        // as long as the buttons can be clicked. The cast only satisfies gpointer; the handler
        // reads the entry as const.
        g_signal_connect(bouton, "clicked", G_CALLBACK(sur_bouton_filtre), const_cast<FiltreRegistre*>(&f));
    }
}

bool controle_appliquer(const char* nom, const Appel& appel) {
    bool reussi = false;
    {
        GdkPixbuf* dst = get_sortie();
        // Built before the filter writes, so that the history can keep the old output. The end of
        // the block closes it, before any error dialog opens.
        Commande commande(nom, dst);
        GdkPixbuf* src = get_entree();
        reussi = registre_appeler(appel, src, dst);
        if (reussi)
            refresh_sortie();
        else
            commande.echouee();
        const Presentation* p = G_presentation;
        // Identifies a picture by its pointer; whatever is neither picture 0 nor picture 1 is
        // numbered 2.
        auto numero = [p](GdkPixbuf* b) { return b == p->pixbuf0.get() ? 0 : b == p->pixbuf1.get() ? 1 : 2; };
        // Must happen while the Commande is alive: the history's step is still open here and can
        // give its number. Its destructor then closes the step and brings the recipes into line.
        if (reussi)
            recette_appliquee(numero(src), numero(dst), p->historique ? historique_pas_en_cours(p->historique) : 0);
        else
            recette_abandonnee();
    }
    if (!reussi)
        controle_rapporter(std::string("Mémoire insuffisante pour le filtre « ") + nom +
                           " » : l'image de sortie n'a pas été modifiée.");
    return reussi;
}
