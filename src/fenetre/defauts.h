// "Valeurs par défaut" beside Fermer in the command window: the shown
// page's sliders, spin buttons, choices and ticks back to what the window
// started with (the registry's defaults, and the start the window keeps on
// purpose). The pictures are not touched; a live preview follows.
#pragma once

#include <gtk/gtk.h>

struct Presentation;

// Notes every page's starting values and adds the button.
void defauts_installer(Presentation* p);
// Page 'page' back to its starting values; false when there is no such page.
bool defauts_retablir(Presentation* p, int page);
