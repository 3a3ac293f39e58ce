// How the main window shows the pictures (menu Affichage): the three side
// by side (at start) or stacked, or one picture filling the window (keys 0,
// 1 and 2 choose it; Espace held shows picture 0 while held), the split
// comparison and the difference view of two pictures, the reduction of
// reduced views, the histograms panel and full screen (F11). The choice
// stays across Open.
#pragma once

#include <gtk/gtk.h>

#include "fenetre/vue.h"

struct Presentation;

enum class Agencement { CoteACote, Empilees, Seule };

// Adds the items to the Affichage menu and the keys to the main window.
void disposition_installer(Presentation* p);

void disposition_choisir(Presentation* p, Agencement d);
Agencement disposition_actuelle(Presentation* p);
// One picture filling the window: picture 'numero', no comparison.
void disposition_montrer(Presentation* p, int numero);
// Comparison of the chosen pair (by default the command window's input and
// output) in the one-picture layout; Aucune ends it.
void disposition_comparer(Presentation* p, Comparaison mode);
// The pair compared: 0 for the command window's input and output, else
// 1 (0 and 1), 2 (0 and 2), 3 (1 and 2).
void disposition_paire(Presentation* p, int paire);

// Key presses and releases as the main window receives them (tests send
// them here).
gboolean disposition_touche(GtkWidget* w, GdkEventKey* ev, gpointer p);

// An added item by name: "cote", "empilees", "seule", "image0".."image2",
// "aucune", "partage_v", "partage_h", "difference", "histogrammes",
// "plein_ecran"; null when not installed.
GtkWidget* disposition_element(Presentation* p, const char* nom);
