// "Valeurs par défaut" at the foot of each page of the command window: the
// page's sliders, spin buttons, choices and ticks back to what the window
// started with (the registry's defaults, and the start the window keeps on
// purpose). The pictures are not touched; a live preview follows.
#pragma once

#include <gtk/gtk.h>

struct Presentation;

// Adds the button to every page of the command window's notebook.
void defauts_installer(Presentation* p);
// Page 'page' back to its starting values; false when there is no such page.
bool defauts_retablir(Presentation* p, int page);
