/*
 * Decides whether the window may close. fermeture_confirmer asks the history which outputs hold
 * unsaved results, puts the question through the function set in the window state or else a
 * built-in dialog, and turns the answer into true or false. Saving goes through G_controle, and
 * the history's flags, read again afterwards, tell whether it worked.
 */
#include "fenetre/fermeture.h"

#include <gtk/gtk.h>

#include "fenetre/controle.h"
#include "fenetre/etat.h"
#include "fenetre/historique.h"
#include "fenetre/presentation.h"

namespace {

ReponseFermeture question_par_dialogue(const std::string& question, const std::string& detail) {
    GtkWindow* parent = G_presentation ? G_presentation->mainwindow : nullptr;
    // Passed through "%s", so that a percent sign in the text is not read as a format.
    GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
                                          question.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", detail.c_str());
    // In the toolkit's order: the destructive answer first, the safe ones last.
    gtk_dialog_add_buttons(GTK_DIALOG(d), "Fermer _sans enregistrer", GTK_RESPONSE_REJECT, "_Annuler",
                           GTK_RESPONSE_CANCEL, "_Enregistrer…", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
    gtk_window_set_title(GTK_WINDOW(d), "Atelier");
    const int r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    if (r == GTK_RESPONSE_ACCEPT) return ReponseFermeture::Enregistrer;
    if (r == GTK_RESPONSE_REJECT) return ReponseFermeture::SansEnregistrer;
    // Escape or the dialog's frame gives yet another response, which counts as cancelling.
    return ReponseFermeture::Annuler;
}


}  // namespace

void fermeture_set_question(QuestionFermeture q) { fenetre_etat().question_fermeture = q; }

std::string fermeture_titre(bool un, bool deux) {
    if (un && deux) return "Enregistrer les images 1 et 2 avant de quitter ?";
    // Needs at least one flag set: with neither, the text would name picture 2.
    return std::string("Enregistrer l'image ") + (un ? "1" : "2") + " avant de quitter ?";
}

std::string fermeture_detail(bool un, bool deux) {
    if (un && deux) return "Les images 1 et 2 contiennent des résultats non enregistrés : sans enregistrement, ils seront perdus.";
    return std::string("L'image ") + (un ? "1" : "2") +
           " contient un résultat non enregistré : sans enregistrement, il sera perdu.";
}

bool fermeture_confirmer(Presentation* p) {
    // Without a history nothing is known to be unsaved, so closing goes ahead.
    if (p == nullptr || p->historique == nullptr) return true;
    const bool un = historique_non_enregistree(p->historique, 1), deux = historique_non_enregistree(p->historique, 2);
    if (!un && !deux) return true;
    const QuestionFermeture question =
        fenetre_etat().question_fermeture ? fenetre_etat().question_fermeture : question_par_dialogue;
    switch (question(fermeture_titre(un, deux), fermeture_detail(un, deux))) {
        case ReponseFermeture::SansEnregistrer:
            return true;
        case ReponseFermeture::Annuler:
            return false;
        case ReponseFermeture::Enregistrer:
            break;
    }
    // Each unsaved picture saved in turn; a cancelled or failed save keeps
    // the window.
    for (int n : {1, 2}) {
        if (!historique_non_enregistree(p->historique, n)) continue;
        if (G_controle == nullptr) return false;
        controle_enregistrer(G_controle, n);
        // The flag tells the outcome: still set, the picture was not saved. When picture 1 stops
        // here, picture 2 is not tried.
        if (historique_non_enregistree(p->historique, n)) return false;
    }
    return true;
}
