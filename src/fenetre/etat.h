// The window's own state, beside the two records every handler reaches
// (G_presentation, G_controle): the live preview, how failures and questions
// reach the user, and who is told when the pictures change. One object,
// reached through fenetre_etat(), which checks that it is touched on the
// main thread only: everything of the window runs on the main loop, and the
// preview's worker touches none of it.
#pragma once

#include <string>

struct Apercu;
struct Presentation;

// How failures are shown to the user. Null: a modal message dialog over the
// main window (fenetre/controle.h); tests put their own function here.
using RapportErreur = void (*)(const std::string& message);
// The question before unsaved results are lost; true to go on. Null: a modal
// dialog (fenetre/controle.h); tests put their own function here.
using QuestionPerte = bool (*)(const std::string& question, const std::string& detail, const std::string& action);
// The question on closing with unsaved results (fenetre/fermeture.h).
enum class ReponseFermeture { Enregistrer, SansEnregistrer, Annuler };
using QuestionFermeture = ReponseFermeture (*)(const std::string& question, const std::string& detail);

struct EtatFenetre {
    Apercu* apercu = nullptr;  // the live preview (fenetre/apercu.h), set by main
    RapportErreur rapport = nullptr;
    QuestionPerte question = nullptr;
    QuestionFermeture question_fermeture = nullptr;
    // Who is told, set by those who listen: the menus (undo and redo made
    // sensitive as the history allows) and the preview (its copies made
    // again from the pictures).
    void (*menus_actualiser)(Presentation* p) = nullptr;
    void (*apercu_images_changees)(Apercu* a) = nullptr;
    // Before the window closes: true to go on (a batch of pictures runs on
    // its own thread and asks first, fenetre/dossier.h).
    bool (*fermeture_travaux)() = nullptr;
};

// The one window state; aborts when called from another thread than the
// first caller's, the main thread.
EtatFenetre& fenetre_etat();

// The outputs' pixels or the history changed: the preview starts again from
// the pictures and the menus show what can be undone.
void fenetre_images_changees(Presentation* p);
// The history changed: the menus show what can be undone.
void fenetre_menus_changes(Presentation* p);
