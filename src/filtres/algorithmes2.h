// The smart edged blur and the operations it is built from, fast versions;
// reference.h holds the versions that define their results. Conventions as
// in algorithmes.h.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/noyaux.h"

// Smart edged blur: the edge picture of the 'count' kernels (contour for one,
// contour_n for several), inverted, then blended pixel by pixel with the
// source by blur_image. 'size' is the window's side (at least 1; the window
// offers 2..30), 'sensitivity' the deviation at which the source is kept in
// full (at least 0; the window offers 0..100). Prints
// "filter_smart_edged_blur(): starting process..." and "... end.". The
// destination is written last, so in place gives the two-picture result.
void filter_smart_edged_blur(GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity, const Filtre* filtres,
                             int count);

// The blend: at each pixel, the amount get_lerp_amount(deviation of the edge
// picture's green channel over the size x size window whose top-left corner
// is size / 2 up and left, sensitivity) taken from the edge colour toward
// the source colour (lerp_pixel).
void blur_image(GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* dst, int size, double sensitivity);

// Every channel v becomes 255 - v; works in place.
void invert_image(GdkPixbuf* src, GdkPixbuf* dst);

// Population standard deviation of the green channel over the pixels of the
// w x h rectangle at (x0, y0) that lie inside the picture, in two passes
// (mean, then squared differences).
double rms_error_rect(GdkPixbuf* pixbuf, int x0, int y0, int w, int h);
// The same over the whole picture.
double rms_error_image(GdkPixbuf* pixbuf);

// 1 when deviation > sensitivity, else deviation / sensitivity.
double get_lerp_amount(double deviation, double sensitivity);
// (b - a) x t + a.
double lerp(double a, double b, double t);
// Each channel lerp(first, second, amount), truncated toward zero.
void lerp_pixel(guchar r1, guchar g1, guchar b1, guchar r2, guchar g2, guchar b2, guchar* r_out, guchar* g_out,
                guchar* b_out, double amount);
