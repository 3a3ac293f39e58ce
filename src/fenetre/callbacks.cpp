#include "fenetre/callbacks.h"

#include <cstdio>

#include <vector>

#include "fenetre/commande.h"
#include "fenetre/controle.h"
#include "fenetre/lecture.h"
#include "fenetre/presentation.h"
#include "filtres/registre.h"

// Window and file commands ------------------------------------------------

ATELIER_HANDLER(on_mainwindow_destroy) { gtk_main_quit(); }

ATELIER_HANDLER(on_imagemenuitem_open_activate) { controle_ouvrir(G_controle); }
ATELIER_HANDLER(on_imagemenuitem_save1_activate) { controle_enregistrer(G_controle, 1); }
ATELIER_HANDLER(on_imagemenuitem_save2_activate) { controle_enregistrer(G_controle, 2); }
ATELIER_HANDLER(on_imagemenuitem_saveas1_activate) { controle_enregistrer_sous(G_controle, 1); }
ATELIER_HANDLER(on_imagemenuitem_saveas2_activate) { controle_enregistrer_sous(G_controle, 2); }

ATELIER_HANDLER(on_imagemenuitem_information_activate) {
    gtk_widget_show(GTK_WIDGET(G_presentation->informationwindow));
}
ATELIER_HANDLER(on_imagemenuitem_command_activate) { gtk_widget_show(GTK_WIDGET(G_presentation->commandwindow)); }
ATELIER_HANDLER(on_imagemenuitem_about_activate) { gtk_widget_show(GTK_WIDGET(G_presentation->aboutdialog)); }
ATELIER_HANDLER(on_button_command_fermer_clicked) { gtk_widget_hide(GTK_WIDGET(G_presentation->commandwindow)); }
ATELIER_HANDLER(on_button_info_fermer_clicked) { gtk_widget_hide(GTK_WIDGET(G_presentation->informationwindow)); }

// Helpers for running the commands ---------------------------------------

namespace {

bool actif(GtkCheckButton* b) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)); }

double valeur(GtkHScale* s) { return gtk_range_get_value(GTK_RANGE(s)); }

// The name the status bar gives a filter of the registry: the title of its
// frame in the command window.
const char* nom_affiche(const char* filtre) {
    static const struct {
        const char* filtre;
        const char* nom;
    } noms[] = {{"brightness", "Luminosité"},   {"contrast", "Contraste"},
                {"grey", "Niveaux de gris"},    {"bw", "Noir et blanc"},
                {"pastel", "Pastel"},           {"quantize", "Quantification des couleurs"},
                {"pixelate", "Pixeliser"},      {"blur", "Flou"},
                {"edges", "Contours"},          {"cartoon", "Cartoon"},
                {"smart-blur", "Flou intelligent"}, {"canny", "Canny"}};
    for (const auto& n : noms)
        if (std::string(n.filtre) == filtre) return n.nom;
    return filtre;
}

// Runs the registry's call of that filter with the settings the command
// window shows, from the input picture into the output picture, and has the
// output redrawn. False, with nothing run, when the window names no settings.
bool executer(const char* filtre) {
    const Appel appel = lecture_appel(G_presentation, filtre);
    if (!appel) return false;
    controle_appliquer(nom_affiche(filtre), appel);
    return true;
}

// Marks a kernel button that took part in a detection; the mark stays.
void marquer_rouge(GtkCheckButton* b) {
    GdkColor rouge;
    if (!gdk_color_parse("red", &rouge)) {
        std::printf("Erreur color\n");
        return;
    }
    gtk_widget_modify_fg(GTK_WIDGET(b), GTK_STATE_NORMAL, &rouge);
    gtk_widget_queue_draw(GTK_WIDGET(b));
}

}  // namespace

// Tone and colour --------------------------------------------------------

ATELIER_HANDLER(on_button_command_luminosite_clicked) {
    std::printf("intensite : %f\n", valeur(G_presentation->hscale_luminosite));
    executer("brightness");
}

ATELIER_HANDLER(on_button_command_contraste_clicked) {
    std::printf("intensite : %f\n", valeur(G_presentation->hscale_contraste));
    executer("contrast");
}

ATELIER_HANDLER(on_button_command_niveau_gris_clicked) { executer("grey"); }

ATELIER_HANDLER(on_button_command_noir_blanc_clicked) { executer("bw"); }

// The rounding variant: the floor and ceiling ones have no command.
ATELIER_HANDLER(on_button_command_pastel_clicked) { executer("pastel"); }

ATELIER_HANDLER(on_button_color_quantization_clicked) { executer("quantize"); }

// Pixelate and blur -------------------------------------------------------

ATELIER_HANDLER(on_button_command_pixeliser_clicked) { executer("pixelate"); }

ATELIER_HANDLER(on_button_command_blur_clicked) { executer("blur"); }

// Edge detection ----------------------------------------------------------

ATELIER_HANDLER(on_button_command_contour_clicked) {
    std::printf("on_button_command_contour_clicked()\n");
    Presentation* p = G_presentation;
    for (GtkCheckButton* b : p->checkbutton_filtre)
        if (actif(b)) marquer_rouge(b);
    // One kernel runs contour, or contour_max with the maximum option; more
    // run contour_n whatever the option.
    if (!executer("edges")) gtk_label_set_text(p->label_contour_msg, "Cochez un filtre !!");
}

ATELIER_HANDLER(on_button_contour_aucune_clicked) {
    for (GtkCheckButton* b : G_presentation->checkbutton_filtre) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), FALSE);
        gtk_widget_queue_draw(GTK_WIDGET(b));
    }
}

ATELIER_HANDLER(on_button_contour_toutes_clicked) {
    // The registry knows which kernels each notebook page holds.
    int premier = 0, dernier = 0;
    if (registre_page_noyaux(gtk_notebook_get_current_page(G_presentation->notebook_contour), &premier, &dernier))
        activer_filtres(premier, dernier);
}

// Cartoon, smart blur, Canny -----------------------------------------------

ATELIER_HANDLER(on_button_command_cartoon_clicked) {
    const std::vector<GtkRadioButton*> choix = lecture_choix_familles(G_presentation, "cartoon");
    const std::vector<FamilleNoyaux>& familles = registre_familles();
    for (std::size_t k = 0; k < choix.size(); ++k)
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(choix[k]))) {
            appliquer_cartoon(familles[k].base, familles[k].base + 7);
            return;
        }
}

ATELIER_HANDLER(on_button_command_smart_edged_blur_clicked) {
    // Nothing runs only when no direction is ticked: the family choices are
    // one radio group, so one of them is always active.
    if (!executer("smart-blur")) gtk_label_set_text(G_presentation->label_smart_msg, "Cochez une direction !!");
}

// Without an active smoothing choice nothing runs, and the output is still
// redrawn.
ATELIER_HANDLER(on_button_command_canny_clicked) {
    if (!executer("canny")) refresh_sortie();
}
