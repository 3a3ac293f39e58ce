// The controller: input and output routing, open and save, and the command
// routines shared by several handlers.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "fenetre/etat.h"
#include "fenetre/presentation.h"
#include "filtres/registre.h"

struct Controle {
    Presentation* presentation = nullptr;  // not owned
    std::string dossier_ouvrir = "images/";
    std::string fichier_ouvrir;
    std::string dossier_sortie1 = "images/";
    std::string fichier_sortie1;
    std::string dossier_sortie2 = "images/";
    std::string fichier_sortie2;
};

// The one controller, set by main.
extern Controle* G_controle;

// New controller on 'p'; titles the main window "Untitled - ".
Controle* controle_create(Presentation* p);
void controle_delete(Controle* c);

// Input and output pictures chosen in the command window (not new
// references), and a redraw of the output's image widget.
GdkPixbuf* get_entree();
GdkPixbuf* get_sortie();
void refresh_sortie();

// How failures are shown to the user (fenetre/etat.h). By default a modal
// message dialog over the main window; tests put their own function here
// (null: the dialog again).
void controle_set_rapport(RapportErreur rapport);
void controle_rapporter(const std::string& message);

// Runs a filter command: the call from the input into the output, as a
// Commande named 'nom' (undo, busy cursor, status bar), then a redraw. When
// the filter runs out of memory, reports "Mémoire insuffisante pour le
// filtre « nom » ..." once the command has ended and returns false; the
// filters' own allocation failures leave every picture as it was.
bool controle_appliquer(const char* nom, const Appel& appel);

// A filter's command, as its button runs it: the settings the command
// window shows (fenetre/lecture.h), then controle_appliquer under the
// filter's title. When the window names no settings, nothing runs, the
// description's message (if any) goes into its label, and false.
bool controle_executer(const FiltreRegistre& filtre);

// Connects the button each filter's description names to
// controle_executer, unless the interface file connects a handler to it
// (the original commands, fenetre/callbacks.h); the handlers must be
// connected first (gtk_builder_connect_signals).
void controle_relier_boutons(Presentation* p);

// Asks the user through the question of fenetre_etat().question (a modal
// dialog by default): true when 'action' is chosen.
bool controle_demander(const std::string& question, const std::string& detail, const std::string& action);

// The wording of the question before unsaved results are lost.
constexpr const char* QUESTION_REMPLACER = "Remplacer les images 1 et 2 ?";

// True when pictures 1 and 2 hold no unsaved result, or the user agrees to
// lose them by opening a picture (the question of fenetre_etat().question,
// a dialog by default).
bool controle_confirmer_ouverture(Presentation* p);

// File commands behind the menus: each runs its dialog.
void controle_ouvrir(Controle* c);
void controle_enregistrer(Controle* c, int n);
void controle_enregistrer_sous(Controle* c, int n);

// The dialogs, configured as the commands run them (the caller destroys).
GtkWidget* controle_dialogue_ouvrir(Controle* c);
GtkWidget* controle_dialogue_enregistrer(Controle* c, int n);

// What an accepted dialog does with the chosen file and the dialog's folder
// (null when it has none). A failure is reported and changes nothing.
bool controle_ouvrir_fichier(Controle* c, const char* fichier, const char* dossier);
bool controle_enregistrer_sous_fichier(Controle* c, int n, const char* fichier, const char* dossier);

// Ticks every kernel button of identifiers first..last, or unticks them all
// when all are ticked already (the tick-all button). montrer_filtres is the
// same routine under a second name, which nothing calls.
void activer_filtres(int first, int last);
void montrer_filtres(int first, int last);

// Cartoon effect with the eight kernels first..last of one family, at the
// level of the cartoon scale; a range that is not one family's does nothing.
void appliquer_cartoon(int first, int last);
