// Atelier: starts the toolkit, loads the interface file, builds the view and
// the controller, and runs the main loop until the main window is destroyed.
#include <gtk/gtk.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>

#include "fenetre/aide.h"
#include "fenetre/apercu.h"
#include "fenetre/controle.h"
#include "fenetre/donnees.h"
#include "fenetre/etat.h"
#include "fenetre/installation.h"
#include "fenetre/menus.h"
#include "fenetre/presentation.h"
#include "image/ecriture.h"

namespace {

constexpr const char* CHEMIN_DEFAUT = "images/ovra.jpg";
constexpr const char* FICHIER_INTERFACE = "gtk_image_example_2.24.glade";

}  // namespace

int main(int argc, char* argv[]) {
    if (int s = aide_fenetre(argc, argv); s >= 0) return s;
    // Traces are read as they happen, also when standard output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    gtk_init(&argc, &argv);
    // gtk_init takes the user's locale; the traces keep a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    // A write beyond the file-size limit then fails with an error that the
    // window reports, instead of killing it with the user's unsaved results.
    std::signal(SIGXFSZ, SIG_IGN);
    // Interrupted, a save in flight leaves no temporary file behind.
    ecriture_nettoyer_sur_signaux();

    // Exactly one argument names the start-up picture, taken from where the
    // user stands; otherwise the default picture of the program's data.
    const std::string chemin = argc == 2 ? argv[1] : CHEMIN_DEFAUT;
    std::printf("Opening file: '%s'\n", chemin.c_str());
    const std::string image = argc == 2 ? chemin : donnees_chemin(chemin);
    const std::string interface = donnees_chemin(FICHIER_INTERFACE);

    GtkBuilder* builder = gtk_builder_new();
    GError* erreur = nullptr;
    if (gtk_builder_add_from_file(builder, interface.c_str(), &erreur) == 0) {
        std::fprintf(stderr, "atelier: cannot load the interface file '%s': %s\n", interface.c_str(),
                     erreur->message);
        g_error_free(erreur);
        g_object_unref(builder);
        return 1;
    }
    gtk_builder_connect_signals(builder, nullptr);

    G_presentation = presentation_create(builder, image.c_str(), &erreur);
    if (G_presentation == nullptr) {
        if (g_error_matches(erreur, presentation_error_quark(), PRESENTATION_ERREUR_INTERFACE))
            std::fprintf(stderr, "atelier: the interface file '%s' is not usable: %s\n", interface.c_str(),
                         erreur->message);
        else
            std::fprintf(stderr, "atelier: cannot open the picture '%s': %s\n", image.c_str(), erreur->message);
        g_error_free(erreur);
        g_object_unref(builder);
        return 1;
    }
    fenetre_installer(G_presentation, builder);
    G_controle = controle_create(G_presentation);
    fenetre_etat().apercu = apercu_create(builder, G_presentation);

    gtk_widget_show_all(GTK_WIDGET(G_presentation->mainwindow));
    // The filters are in the command window: it opens beside the main one,
    // which keeps the focus.
    gtk_window_set_focus_on_map(G_presentation->commandwindow, FALSE);
    gtk_widget_show(GTK_WIDGET(G_presentation->commandwindow));
    // A start-up picture read in part is said once the window is up.
    if (!G_presentation->avertissement_demarrage.empty())
        g_idle_add(
            [](gpointer) -> gboolean {
                controle_rapporter(G_presentation->avertissement_demarrage);
                return G_SOURCE_REMOVE;
            },
            nullptr);
    gtk_main();
    apercu_delete(fenetre_etat().apercu);
    fenetre_etat().apercu = nullptr;

    g_object_unref(builder);
    return 0;
}
