// Straightforward versions of the filters: the loops exactly as defined,
// every pixel through the guarded accessors. They are the oracle the fast
// versions are tested against, and the fallback where a fast path does not
// apply. Same signatures and traces as the fast versions.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/noyaux.h"

namespace reference {

void niveau_de_gris(GdkPixbuf* src, GdkPixbuf* dst);

void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil);
void luminosite(GdkPixbuf* src, GdkPixbuf* dst, double intensite);
void contraste(GdkPixbuf* src, GdkPixbuf* dst, double facteur);

void pastelliser_round(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
void pastelliser_floor(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
void pastelliser_ceil(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
void color_quantization(GdkPixbuf* src, GdkPixbuf* dst, int niveau);

void pixeliser(GdkPixbuf* src, GdkPixbuf* dst, unsigned int bloc);
void copier_rgb(GdkPixbuf* src, GdkPixbuf* dst);
void draw_circle_andres(GdkPixbuf* pixbuf, int xc, int yc, int rayon, guchar red, guchar green, guchar blue);

void flou(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau);

void contour(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
void contour_max(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
void contour2(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
void contour_n(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtres, int count);

void effet_cartoon_n(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtres, int count);
void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre);

void algorithme_canny(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau_flou, const Filtre* filtre,
                      guchar seuil_bas, guchar seuil_haut);
// Canny's smoothing stage alone, so that its rounding can be checked
// directly: every term (channel x weight) x facteur, k outer, l inner,
// missing neighbours skipped; cut to 0..255 and truncated.
void canny_lisser(GdkPixbuf* src, GdkPixbuf* lisse, const FiltreFlou* noyau, double facteur);
void noise_reduction(GdkPixbuf* src, GdkPixbuf* dst);

void filter_smart_edged_blur(GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity, const Filtre* filtres,
                             int count);
void blur_image(GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* dst, int size, double sensitivity);
void invert_image(GdkPixbuf* src, GdkPixbuf* dst);
double rms_error_rect(GdkPixbuf* pixbuf, int x0, int y0, int w, int h);

}  // namespace reference
