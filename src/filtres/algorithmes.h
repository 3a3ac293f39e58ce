// The picture filters, fast versions; reference.h holds the straightforward
// versions that define their results byte for byte.
//
// Conventions shared by every filter:
// - the source comes first and the destination second; both are 8-bit RGB
//   pictures, with or without alpha; the alpha byte of a written pixel keeps
//   its value;
// - the filter works over the source's width and height; a smaller
//   destination receives the part the two share, a larger one keeps its
//   pixels beyond the source's size; nothing is ever resized;
// - x is the column and y the row; kernels' first index runs along x;
// - computed channels are cut to 0..255 and truncated toward zero;
// - "in place" means the same picture given as source and destination: the
//   result is then the one of the reference's traversal, x outer, y inner,
//   which for neighbourhood filters reads pixels already written;
// - the traces some filters print and Canny's stage pictures can be turned
//   off per thread (filtres/traces.h); the pixels are the same either way.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/noyaux.h"

// ---------------------------------------------------------------------------
// Point filters: each output pixel from the input pixel at the same place, so
// in place gives the two-picture result.

// Grey: every channel becomes (R + G + B) / 3, remainder dropped, with no
// luminance weights: (255, 255, 254) gives 254.
void niveau_de_gris(GdkPixbuf* src, GdkPixbuf* dst);

// Black and white: a pixel whose channel mean (as for grey) is above 'seuil'
// (0..255) turns black, one at or below it white. Threshold 255 gives white
// everywhere.
void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil);

// Brightness: every channel c becomes c + intensite (any finite double; the
// window offers -255..255), cut and truncated: 0.5 leaves channels below 255
// as they are.
void luminosite(GdkPixbuf* src, GdkPixbuf* dst, double intensite);

// Contrast: every channel c becomes (c - 128) x facteur + 128 (any finite
// double; the window offers 0..10), cut and truncated. 1 copies, 0 gives grey
// 128, a negative factor also inverts.
void contraste(GdkPixbuf* src, GdkPixbuf* dst, double facteur);

// Posterisation with step 'pas' (at least 1; the window offers 10..70): each
// channel c, with r = c mod pas, moves to the nearer multiple, c - r when
// r <= pas / 2 (remainder dropped) and c - r + pas above, cut at 255. A step
// of 0 leaves the destination unchanged.
void pastelliser_round(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
// The multiple at or below: c - r.
void pastelliser_floor(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);
// The next multiple strictly above, c - r + pas cut at 255: a multiple moves
// up by a whole step.
void pastelliser_ceil(GdkPixbuf* src, GdkPixbuf* dst, guchar pas);

// Quantisation: each channel ANDed with the level's mask: 1 gives 0x70 (bits
// 4..6; the picture darkens), 2 gives 0xC0, 3 0xE0, 4 0xF0; any other level
// copies the picture.
void color_quantization(GdkPixbuf* src, GdkPixbuf* dst, int niveau);

// Copies the RGB of src into dst over their common size; the circle draws on
// such a copy of its input.
void copier_rgb(GdkPixbuf* src, GdkPixbuf* dst);

// ---------------------------------------------------------------------------
// Blocks and drawing.

// Pixelation: square blocks of side 'bloc' (at least 1; the window offers
// 5..55) tiled from the top-left corner, each painted with the mean of its
// pixels, remainder dropped; blocks at the right and bottom edges are
// averaged over the pixels inside the picture. A block is read before it is
// written, so in place gives the two-picture result. 0 leaves the destination
// unchanged.
void pixeliser(GdkPixbuf* src, GdkPixbuf* dst, unsigned int bloc);

// Draws in place a one-pixel circle of centre (xc, yc) and radius 'rayon'
// with Andres' algorithm: the pixels at offset (i, j) with
// (2r - 1)^2 <= 4(i^2 + j^2) < (2r + 1)^2, so that consecutive radii tile the
// plane; radius 0 sets the centre alone, a negative radius nothing. Pixels
// outside the picture are left out.
void draw_circle_andres(GdkPixbuf* pixbuf, int xc, int yc, int rayon, guchar red, guchar green, guchar blue);

// ---------------------------------------------------------------------------
// Neighbourhood filters. Neighbours outside the source are left out, with
// nothing in their place: borders come out darker.

// 5x5 blur: each channel becomes the sum of (neighbour x K[i][j]) x (1 / sum
// of the weights) over the window centred on the pixel, K[i][j] applying to
// (x + i - 2, y + j - 2). Prints "Normalisation du filtre blur : sum=%f" with
// the kernel's sum. A kernel whose weights sum to 0 leaves the destination
// unchanged.
void flou(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau);

// Edges with one kernel over the anchored window: each channel becomes the
// sum of neighbour (x + r, y + c) x F[r][c], r, c = 0..2, cut and truncated.
void contour(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);

// The kernel in three orientations over the anchored window (F[r][c], its
// transpose F[c][r], its quarter turn F[2 - c][r]): white where the first has
// the strictly largest non-zero channel mean, otherwise the first's response;
// then a pixel brighter than mean 200 with no channel at 255 turns white when
// one of its anchored window's pixels is white.
void contour_max(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);

// Gradient magnitude over the centred window: per channel sqrt(A^2 + B^2)
// with A the response of F[r][c] and B that of its transpose, cut at 255.
void contour2(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre);

// Edges with 'count' (at least 1) consecutive kernels over the centred
// window: per channel the Euclidean norm of the kernels' responses, each cut
// to 0..255 first, the norm cut at 255. Prints "contour_n()".
void contour_n(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtres, int count);

// ---------------------------------------------------------------------------
// Composite effects. Each builds its work pictures first and writes the
// destination last, so in place gives the two-picture result.

// Cartoon: the edge picture of contour_n with 'count' kernels and the
// posterisation of pastelliser_round with step 'niveau' (1..255; the window
// offers 10..70); where the edge picture is at least 128 in all three
// channels the output is its inverse (dark lines), elsewhere the posterised
// colour. A source or destination that is not a picture ends the program
// with "Erreur: pixbuf_src existe pas" or "... pixbuf_dst ...".
void effet_cartoon_n(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtres, int count);
// The same with the edge picture of contour2 and one kernel; prints nothing.
void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre);

// Canny: smooths the source with 'noyau_flou' (printing its sum as flou
// does), takes the grey gradient of 'filtre' and its transpose, sorts its
// direction into the classes 0, 45, 90, 135, keeps the pixels strictly above
// both neighbours across their direction, and paints white on black every
// pixel above 'seuil_bas' reachable along its edge from a pixel above
// 'seuil_haut' (both 0..255). When a tmp/ folder exists in the working
// directory, writes the stage pictures tmp/canny_1_noise_reduction.jpg,
// tmp/canny_2_edge_directions.jpg and tmp/canny_3_non_maxima_suppression.jpg.
void algorithme_canny(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau_flou, const Filtre* filtre,
                      guchar seuil_bas, guchar seuil_haut);

// Canny's tracing from pixel (x, y) of a w x h picture: paints it and the
// pixels it reaches along their edges white in dst. The work arrays are flat,
// indexed [x * h + y]: direction class, magnitude, maxima flags and marks.
void walk(GdkPixbuf* dst, int x, int y, int w, int h, const double* theta, const double* gradient, const int* maxima,
          int* marks, guchar seuil_bas);

// Noise reduction: each channel becomes the plain 5x5 weighted sum with the
// weights of gaussian_blur_canny (sum 159), multiplied by 1 / 159 once the
// window is complete, cut and truncated. Prints nothing, writes no file.
void noise_reduction(GdkPixbuf* src, GdkPixbuf* dst);
