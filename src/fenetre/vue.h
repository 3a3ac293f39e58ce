// The three panes of the main window as one zoomable view: each image
// widget keeps showing its own buffer, painted scaled in its expose handler;
// the panes share one zoom and one scroll position unless unlinked.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "fenetre/difference.h"
#include "fenetre/echelle.h"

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

// What a pane painted changed (a filter, an undo, a preview wrote picture
// 'numero'): its reduced copies are dropped, the difference and the
// histograms follow, the pane is redrawn.
// 'legende', when given, says what made the picture (the pane's title).
void vue_contenu_change(Vue* v, int numero, const std::string& legende = "");
std::string vue_legende(const Vue* v, int numero);
// Called with the picture number after each such change (and for the three
// after Open).
void vue_abonner(Vue* v, std::function<void(int)> f);

// Layouts: pane 'numero' alone in the main window (-1: the three), and the
// three side by side or stacked. The picture point at the centre stays.
void vue_montrer_seule(Vue* v, int numero);
int vue_seule(const Vue* v);
void vue_orientation(Vue* v, bool empilees);
bool vue_empilees(const Vue* v);

// Comparison of pictures a and b in the pane of a, shown alone: split by a
// divider (picture a before it, b after it), or their difference |a - b|
// with a gain. Aucune shows pane a's picture again.
enum class Comparaison { Aucune, Partage, Difference };
void vue_comparer(Vue* v, Comparaison mode, int a, int b);
Comparaison vue_comparaison(const Vue* v, int* a, int* b);
// The divider: vertical (left | right) or horizontal (top / bottom), at
// 'position' (0..1) across the visible area.
void vue_partage(Vue* v, bool vertical, double position);
bool vue_partage_vertical(const Vue* v);
double vue_partage_position(const Vue* v);
// Gain of the difference view, 1..64.
void vue_gain(Vue* v, int gain);
int vue_gain_actuel(const Vue* v);
// The measures of the difference shown (computed when needed); false when
// the pictures cannot be compared.
bool vue_difference_mesures(Vue* v, MesuresDifference* m);

// How reduced views reduce: the mean, the largest value (thin lines stay),
// or chosen for each picture (the largest for edge maps: few pixels
// brighter than 48 on black).
enum class ChoixReduction { Automatique, Moyenne, Maximum };
void vue_reduction(Vue* v, ChoixReduction r);
ChoixReduction vue_reduction_choisie(const Vue* v);
Reduction vue_reduction_de(Vue* v, int numero);

// Arrow keys: scrolls the pane under the pointer (else the one on show) by
// a tenth of its visible area, dx and dy in -1..1.
void vue_defiler(Vue* v, int dx, int dy);
