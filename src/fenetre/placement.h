// Where the two windows open: the main window and the command window side
// by side in the screen's work area, without overlapping, the main window
// taking what the command window leaves.
#pragma once

#include <gtk/gtk.h>

struct Presentation;

// The work area of the monitor that holds most of 'w' (of the first one
// before 'w' is shown): the part of the screen that panels leave, as the
// window manager publishes it, or the whole monitor.
GdkRectangle placement_zone_travail(GtkWidget* w);

// Sizes and places both windows in that area: the command window at its
// natural width (a little wider on large screens) at the right of the main
// window, both as tall as the area. Frames drawn by a window manager are
// measured once the main window is on screen, and the windows placed again.
void placement_fenetres(Presentation* p);

// The rectangles (frames included) both windows take on screen now, for
// checks; false when one of them is not shown.
bool placement_cadres(Presentation* p, GdkRectangle* principale, GdkRectangle* commandes);
