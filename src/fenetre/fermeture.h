// The question asked when the main window closes (Quitter, or its frame)
// while pictures 1 or 2 hold results not saved: the GNOME pattern, with its
// own heading naming the pictures, and three answers.
#pragma once

#include <string>

#include "fenetre/etat.h"

struct Presentation;


// By default a modal dialog over the main window ("Enregistrer…", "Fermer
// sans enregistrer", "Annuler"); tests put their own function here (null:
// the dialog again). Kept in fenetre_etat() (fenetre/etat.h).
void fermeture_set_question(QuestionFermeture question);

// Heading and detail for the unsaved pictures (1, 2 or both).
std::string fermeture_titre(bool un, bool deux);
std::string fermeture_detail(bool un, bool deux);

// True when the window may close: nothing unsaved, the user chose to close
// without saving, or chose to save and every unsaved picture was saved
// (through the save dialog where it has no name yet).
bool fermeture_confirmer(Presentation* p);
