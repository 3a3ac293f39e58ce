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

// Sizes of the frame a window manager draws around a window's contents:
// left and right borders together, title bar and bottom border together.
struct CadreFenetre {
    int largeur = 0;
    int hauteur = 0;
};

// Where both windows go in 'zone': the contents' sizes, at the positions of
// their frames' top left corners. The command window takes its natural
// width, or a quarter of a wide area (at most 600 pixels) so that its
// sliders grow; the main window the rest; both the area's height.
struct Disposition {
    GdkRectangle principale, commandes;
};
Disposition placement_calculer(const GdkRectangle& zone, int largeur_naturelle_commandes, const CadreFenetre& cadre);

// Sizes and places both windows in that area: the command window at its
// natural width (a little wider on large screens) at the right of the main
// window, both as tall as the area. Frames drawn by a window manager are
// measured once the main window is on screen, and the windows placed again.
void placement_fenetres(Presentation* p);

// The rectangles (frames included) both windows take on screen now, for
// checks; false when one of them is not shown.
bool placement_cadres(Presentation* p, GdkRectangle* principale, GdkRectangle* commandes);
