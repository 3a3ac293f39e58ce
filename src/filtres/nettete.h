// Unsharp masking ("netteté", masque flou): the picture plus a multiple of
// its difference with a blurred copy of itself.
//
// The blur is a kernel K of side 2R + 1 with non-negative integer weights,
// K[i][j] applying to the neighbour (x + i - R, y + j - R) (i along x), W the
// sum of its weights; either
//  - a 5x5 kernel of the library (noyaux.h: the six blur kernels), R = 2;
//    any kernel of integer weights 0..255 summing to 1..257 is taken; or
//  - the Gaussian of radius r (1..20), R = r: K[i][j] = g(i - r) x g(j - r)
//    with g(k) = floor(64 x exp(-(2 k^2) / r^2) + 1/2), computed in double
//    as exp(-(2.0 * k * k) / (r * r)) (k * k and r * r exact integers):
//    sigma = r / 2, g(0) = 64. r = 2 gives g = 9, 39, 64, 39, 9.
// Border rule: a neighbour outside the source is the nearest pixel of the
// source (its column cut to 0..width - 1 and its row to 0..height - 1), so
// that a flat picture stays flat up to its edges.
//
// For each channel of pixel (x, y), s its source value, all in integers:
//   S = sum over i, j of K[i][j] x source(neighbour (x + i - R, y + j - R))
//   b = floor((S + floor(W / 2)) / W)    the blurred value: S / W to the
//                                        nearest, halves up
//   d = s - b
//   |d| < seuil:  the result is s (a difference below the threshold is
//                 left alone)
//   otherwise:    s + floor((a x d + 5) / 10), cut to 0..255, where a is the
//                 amount in tenths: amount x d to the nearest, halves up.
// The amount runs over 0..5 in steps of 0.1 (a = 0..50; 0 copies the
// picture), the threshold over 0..255 (0 leaves nothing alone). Each channel
// on its own; the source's alpha is not read, the destination's kept.
//
// Conventions as in algorithmes.h: the source's width and height, the part a
// smaller destination shares. The source is read whole before anything is
// written: in place gives the two-picture result. Arguments outside their
// ranges (or a kernel as above it is not) leave the destination unchanged.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/noyaux.h"

constexpr int NETTETE_RAYON_MAX = 20;  // the Gaussian's radius, 1..20
constexpr int NETTETE_DIXIEMES_MAX = 50;  // the amount in tenths, 0..50

// With a 5x5 kernel of the library.
void nettete(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau, int dixiemes, int seuil);
// With the Gaussian of radius 'rayon'.
void nettete_gauss(GdkPixbuf* src, GdkPixbuf* dst, int rayon, int dixiemes, int seuil);

namespace reference {
// x outer, y inner, every neighbour through the guarded accessors of a copy
// of the source made first; the window i outer, j inner.
void nettete(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau, int dixiemes, int seuil);
void nettete_gauss(GdkPixbuf* src, GdkPixbuf* dst, int rayon, int dixiemes, int seuil);
}  // namespace reference
