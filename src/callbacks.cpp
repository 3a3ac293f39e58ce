/*
 * Turns menu and button signals into calls on two globals: opening and saving go to G_controle,
 * while the auxiliary windows are shown and hidden through G_presentation. No state is kept here,
 * so both globals must be set before a signal arrives.
 */
#include "callbacks.h"

#include "controle.h"
#include "presentation.h"

// Window and file commands ------------------------------------------------

ATELIER_HANDLER(on_mainwindow_destroy) { gtk_main_quit(); }

ATELIER_HANDLER(on_imagemenuitem_open_activate) { controle_ouvrir(G_controle); }
ATELIER_HANDLER(on_imagemenuitem_save1_activate) { controle_enregistrer(G_controle, 1); }
ATELIER_HANDLER(on_imagemenuitem_save2_activate) { controle_enregistrer(G_controle, 2); }
ATELIER_HANDLER(on_imagemenuitem_saveas1_activate) { controle_enregistrer_sous(G_controle, 1); }
ATELIER_HANDLER(on_imagemenuitem_saveas2_activate) { controle_enregistrer_sous(G_controle, 2); }

// The window is only shown here and hidden by its close button, never rebuilt, so its widgets keep
// their state between openings.
ATELIER_HANDLER(on_imagemenuitem_information_activate) {
    gtk_widget_show(GTK_WIDGET(G_presentation->informationwindow));
}
ATELIER_HANDLER(on_imagemenuitem_command_activate) { gtk_widget_show(GTK_WIDGET(G_presentation->commandwindow)); }
ATELIER_HANDLER(on_imagemenuitem_about_activate) { gtk_widget_show(GTK_WIDGET(G_presentation->aboutdialog)); }
ATELIER_HANDLER(on_button_command_fermer_clicked) { gtk_widget_hide(GTK_WIDGET(G_presentation->commandwindow)); }
ATELIER_HANDLER(on_button_info_fermer_clicked) { gtk_widget_hide(GTK_WIDGET(G_presentation->informationwindow)); }
