// What the main window adds around the original menus: Édition (undo,
// redo), Affichage (zoom, linked views), Quitter, the keyboard shortcuts,
// opening a file dropped on the window, and the question asked before
// unsaved results are lost.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "fenetre/controle.h"
#include "fenetre/etat.h"

// Adds the menus and shortcuts to the main window of 'p' (its menu bar is
// "menubar", the File menu "menu_fichier" in the builder) and makes the
// window a drop target for files. Shortcuts work from the command window
// too.
void menus_installer(Presentation* p, GtkBuilder* builder);

// Undo and redo items made sensitive as the history allows, with the steps
// and memory it holds as their tooltip.
void menus_actualiser(Presentation* p);
std::string menus_texte_historique(const Presentation* p);

// An added menu item by its name: "annuler", "retablir", "quitter",
// "ajuster", "zoom_reel", "zoom_plus", "zoom_moins", "vues_liees"; null when
// not installed.
GtkWidget* menus_element(Presentation* p, const char* nom);

// The question before unsaved results are lost by opening a picture
// (controle_confirmer_ouverture): by default a modal dialog over the main
// window; tests put their own function here (null: the dialog again).
void menus_set_question(QuestionPerte question);

// True when pictures 1 and 2 hold no unsaved result, or the user agrees to
// lose them, by opening a picture or by quitting (fenetre/fermeture.h).
enum class Perte { Ouvrir, Quitter };
bool menus_confirmer_perte(Presentation* p, Perte par);

// Quit: asks when results are unsaved, then destroys the main window (which
// ends the main loop).
void menus_quitter(Presentation* p);

// Opens the first of the URIs dropped on the main window (after the
// question); a URI that is not a local file is reported. True when opened.
bool menus_deposer(Presentation* p, const char* const* uris);
