// For the benchmark programs that drive the window: the window started on a
// photograph, as the program starts, from data/ (its working directory).
#pragma once

#include <gtk/gtk.h>

#include <cstdio>

#include "fenetre/apercu.h"
#include "fenetre/controle.h"
#include "fenetre/installation.h"
#include "fenetre/menus.h"
#include "fenetre/presentation.h"

// Builds the interface, makes G_presentation, G_controle and fenetre_etat().apercu on
// 'photo' and shows the main window, mapped; false after saying why.
inline bool demarrer_fenetre_banc(const char* photo) {
    GtkBuilder* builder = gtk_builder_new();
    GError* erreur = nullptr;
    if (gtk_builder_add_from_file(builder, "gtk_image_example_2.24.glade", &erreur) == 0) {
        std::fprintf(stderr, "cannot load the interface file: %s (run from data/)\n", erreur->message);
        g_error_free(erreur);
        return false;
    }
    gtk_builder_connect_signals(builder, nullptr);
    G_presentation = presentation_create(builder, photo, &erreur);
    if (G_presentation == nullptr) {
        std::fprintf(stderr, "cannot start on '%s': %s\n", photo, erreur->message);
        g_error_free(erreur);
        return false;
    }
    fenetre_installer(G_presentation, builder);
    G_controle = controle_create(G_presentation);
    fenetre_etat().apercu = apercu_create(builder, G_presentation);
    gtk_widget_show_all(GTK_WIDGET(G_presentation->mainwindow));
    while (!gtk_widget_get_mapped(GTK_WIDGET(G_presentation->image2))) gtk_main_iteration();
    return true;
}
