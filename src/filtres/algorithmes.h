// The picture filters. Each takes the source picture first and the
// destination second; it writes the destination in place over the source's
// width and height and never resizes it. These are the fast versions; the
// straightforward versions in reference.h define their results.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/noyaux.h"

// Grey: the plain mean of the three channels, remainder dropped.
void niveau_de_gris(GdkPixbuf* src, GdkPixbuf* dst);

// Tone.
void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil);
void luminosite(GdkPixbuf* src, GdkPixbuf* dst, double intensite);
void contraste(GdkPixbuf* src, GdkPixbuf* dst, double facteur);

// Posterisation and quantisation.
void pastelliser_round(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
void pastelliser_floor(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
void pastelliser_ceil(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
void color_quantization(GdkPixbuf* src, GdkPixbuf* dst, int niveau);

// Pixelation and drawing.
void pixeliser(GdkPixbuf* src, GdkPixbuf* dst, unsigned int bloc);
void copier_rgb(GdkPixbuf* src, GdkPixbuf* dst);
void draw_circle_andres(GdkPixbuf* pixbuf, int xc, int yc, int rayon, guchar red, guchar green, guchar blue);

// 5x5 kernel blur; prints the kernel's sum.
void flou(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau);

// Edge detection with 3x3 kernels.
void contour(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
void contour_max(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
void contour2(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);
void contour_n(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtres, int count);

// Cartoon effect.
void effet_cartoon_n(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtres, int count);
void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre);

// Canny edge detector. The work arrays of walk are flat, indexed [x * h + y].
void algorithme_canny(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau_flou, const Filtre* filtre,
                      guchar seuil_bas, guchar seuil_haut);
void walk(GdkPixbuf* dst, int x, int y, int w, int h, const double* theta, const double* gradient, const int* maxima,
          int* marks, guchar seuil_bas);
void noise_reduction(GdkPixbuf* src, GdkPixbuf* dst);
