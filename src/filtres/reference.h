// Straightforward versions of the filters: the loops exactly as defined,
// every pixel through the guarded accessors (image/gdkpixbuf_accessors.h),
// which refuse reads and writes outside a picture. They are the oracle the
// fast versions of algorithmes.h and algorithmes2.h are tested against, and
// the fallback where a fast path does not apply. Same signatures, traces and
// parameter ranges as the fast versions, whose comments say what each
// computes; here, the order that defines the result, in place included.
// Unless said otherwise a filter visits x from 0 to width - 1 (outer) and y
// from 0 to height - 1 (inner), reading the source and writing the
// destination pixel by pixel.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/noyaux.h"

namespace reference {

// Point filters: one read and one write per pixel.
void niveau_de_gris(GdkPixbuf* src, GdkPixbuf* dst);
void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil);
void luminosite(GdkPixbuf* src, GdkPixbuf* dst, double intensite);
void contraste(GdkPixbuf* src, GdkPixbuf* dst, double facteur);
// half = pas x 0.5 truncated, computed once before the loops.
void pastelliser_round(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
void pastelliser_floor(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
void pastelliser_ceil(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
// A pixel whose read is refused is not written.
void color_quantization(GdkPixbuf* src, GdkPixbuf* dst, int niveau);
void copier_rgb(GdkPixbuf* src, GdkPixbuf* dst);

// Block columns outer, block rows inner; within a block x outer, y inner,
// the whole block read before it is written.
void pixeliser(GdkPixbuf* src, GdkPixbuf* dst, unsigned int bloc);
// Tests every pixel of the picture against the ring.
void draw_circle_andres(GdkPixbuf* pixbuf, int xc, int yc, int rayon, guchar red, guchar green, guchar blue);

// Window i outer, j inner; in place, the columns left of x and the pixels
// above (x, y) are read already blurred.
void flou(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau);

// Window r outer, c inner, in single precision for contour, contour_max and
// contour2, in double for contour_n; in place, the neighbours already visited
// are read as written.
void contour(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
// Two passes, the second over the destination alone.
void contour_max(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
void contour2(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
void contour_n(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtres, int count);

// Edge picture, then pastel picture, then the merge.
void effet_cartoon_n(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtres, int count);
void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre);

// Smoothing, gradient, suppression, clearing and tracing in turn, each a
// full pass; the source is read by the smoothing alone.
void algorithme_canny(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau_flou, const Filtre* filtre,
                      guchar seuil_bas, guchar seuil_haut);
// Canny's smoothing stage alone, so that its rounding can be checked
// directly: every term (channel x weight) x facteur, k outer, l inner,
// missing neighbours skipped; cut to 0..255 and truncated.
void canny_lisser(GdkPixbuf* src, GdkPixbuf* lisse, const FiltreFlou* noyau, double facteur);
// Window k outer, l inner; in place, pixels already visited are read
// smoothed.
void noise_reduction(GdkPixbuf* src, GdkPixbuf* dst);

// Edge picture, inversion, then the blend; the window's deviation is
// computed afresh at every pixel.
void filter_smart_edged_blur(GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity, const Filtre* filtres,
                             int count);
void blur_image(GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* dst, int size, double sensitivity);
void invert_image(GdkPixbuf* src, GdkPixbuf* dst);
double rms_error_rect(GdkPixbuf* pixbuf, int x0, int y0, int w, int h);

}  // namespace reference
