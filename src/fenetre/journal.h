// The journal (Fenêtres ▸ Journal): each result picture's recipe as the
// steps in French and as the atelier-cli command that remakes it, with a
// button copying the command to the clipboard. It follows the recipes as
// filters, undos, redos and opens change them.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <string>

#include "fenetre/presentation.h"

// Adds the menu item and builds the window, hidden.
void journal_installer(Presentation* p, GtkBuilder* builder);

// Shows the journal window (the menu item's action).
void journal_montrer();
// The journal window, null before journal_installer.
GtkWindow* journal_fenetre();
// What the journal shows for picture n (1 or 2): the steps, and the command.
std::string journal_texte_etapes(int n);
std::string journal_texte_commande(int n);
// Writes picture n's recipe file (recette_fichier) to 'fichier', replacing
// it whole; false with the French message.
bool journal_enregistrer(int n, const std::string& fichier, std::string* erreur);
// Reads a recipe file and applies its steps to picture 0, each step through
// the window's own command, so that each is a step of the recipes and of
// the history: the last into the output chosen, the ones before alternating
// between the two outputs, a step in place into the picture it reads. False
// with the French message, nothing applied, when the file does not read.
bool journal_appliquer(const std::string& fichier, std::string* erreur);

// The most steps a recipe applied in the window may hold.
inline constexpr std::size_t JOURNAL_ETAPES_MAX = 1000;
// Copies picture n's command to the clipboard ("Copier la commande").
void journal_copier(int n);
