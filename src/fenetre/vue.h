// The three panes of the main window as one zoomable view: each image
// widget keeps showing its own buffer, painted scaled in its expose handler;
// the panes share one zoom and one scroll position unless unlinked.
#pragma once

#include <gtk/gtk.h>

#include <functional>

struct Presentation;
struct Vue;

// Hooks the panes of image0, image1 and image2 (each inside a viewport of a
// scrolled window). Starts fitted, linked.
Vue* vue_creer(Presentation* p);
void vue_detruire(Vue* v);

// Called whenever the zoom or the pointer's pixel changes (status bar).
void vue_set_notification(Vue* v, std::function<void()> notifier);

// Fit the picture to the panes (never above 100 %), and keep it fitted as
// the panes are resized until another zoom is chosen.
void vue_zoom_ajuster(Vue* v);
// Zoom of every pane (all of them, linked or not), keeping the centre of
// each pane on the same picture point.
void vue_zoom_fixer(Vue* v, double zoom);
// One step in (sens > 0) or out (sens < 0).
void vue_zoom_pas(Vue* v, int sens);
// Zoom of pane 'numero' (0..2) about a point of its visible area (pixels
// from the area's top left corner): that picture point stays under it.
// Linked panes follow.
void vue_zoom_autour(Vue* v, int numero, double zoom, double vx, double vy);
double vue_zoom(const Vue* v, int numero);
bool vue_ajustee(const Vue* v);

// Linked panes share zoom and scroll; unlinking lets each scroll and zoom
// on its own (the menu's zoom commands still act on all three).
void vue_lier(Vue* v, bool lies);
bool vue_liees(const Vue* v);

// The pictures were replaced (Open): previews are dropped, panes fitted.
void vue_images_changees(Vue* v);

// Picture pixel under a point given in the coordinates of image widget
// 'numero' (GtkWidget allocation space); false outside the picture.
bool vue_pixel_sous(const Vue* v, int numero, int wx, int wy, int* x, int* y);
// Reads the pointer's place again (the view moved under a still pointer).
void vue_relire_pointeur(Vue* v);
// Pane under the pointer and the picture pixel there (from the last
// pointer motion or vue_relire_pointeur); false when the pointer is over no
// picture.
bool vue_pixel_pointe(const Vue* v, int* numero, int* x, int* y);

// The buffer pane 'numero' paints: its apercu, or its picture.
GdkPixbuf* vue_source(const Vue* v, int numero);

// The scrolled window of pane 'numero'.
GtkScrolledWindow* vue_defilement(const Vue* v, int numero);
