#include "fenetre/callbacks.h"

#include <cstdio>

#include "fenetre/commande.h"
#include "fenetre/controle.h"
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

// Runs the filter's command (controle_executer): false, with nothing run,
// when the window names no settings for it.
bool executer(const char* filtre) { return controle_executer(*registre_trouver(filtre)); }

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
    // run contour_n whatever the option. With none, "Cochez un filtre !!".
    executer("edges");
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

// Without an active family choice nothing happens.
ATELIER_HANDLER(on_button_command_cartoon_clicked) { executer("cartoon"); }

ATELIER_HANDLER(on_button_command_smart_edged_blur_clicked) {
    // Nothing runs only when no direction is ticked ("Cochez une direction
    // !!"): the family choices are one radio group, so one of them is always
    // active.
    executer("smart-blur");
}

// Without an active smoothing choice nothing runs, and the output is still
// redrawn.
ATELIER_HANDLER(on_button_command_canny_clicked) {
    if (!executer("canny")) refresh_sortie();
}
