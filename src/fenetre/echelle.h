// Display scaling of a picture region: what a zoomed pane shows. The
// buffers the filters read and write are never scaled; only the part of a
// pane that must be repainted is computed, into a small surface.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>

// Smallest and largest zoom, and the factor of one zoom step.
constexpr double ZOOM_MIN = 1.0 / 16.0;
constexpr double ZOOM_MAX = 8.0;
constexpr double ZOOM_PAS = 1.25;

// Size in screen pixels of 'taille' picture pixels at 'zoom' (at least 1).
int taille_zoomee(int taille, double zoom);

// Next zoom step above (sens > 0) or below (sens < 0) 'zoom': the steps
// are the powers of ZOOM_PAS, so that 100 % is one of them, bounded by
// ZOOM_MIN and ZOOM_MAX. A zoom beyond a bound (a very large picture fitted)
// stays where it is in that direction.
double zoom_suivant(double zoom, int sens);

// Fills 'dst' (w x h pixels of cairo's ARGB32, premultiplied, 'stride'
// bytes per row) with the screen pixels (x0 .. x0+w-1, y0 .. y0+h-1) of
// 'src' shown at 'zoom'. Screen pixel X covers picture columns
// [X / zoom, (X + 1) / zoom): enlarged, each picture pixel becomes a plain
// square (the exact values stay readable); reduced, a screen pixel is the
// mean of the picture pixels it covers (no aliasing on fine detail).
// Pixels outside the picture are left transparent.
//
// With Reduction::Maximum a reduced screen pixel takes each channel's
// largest value over the pixels it covers instead (a one-pixel line of an
// edge map stays visible at any reduction); enlarged views are the same.
enum class Reduction { Moyenne, Maximum };
void echelle_region(GdkPixbuf* src, double zoom, int x0, int y0, int w, int h, std::uint8_t* dst, int stride,
                    Reduction reduction = Reduction::Moyenne);
