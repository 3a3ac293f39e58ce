// The in-place blur's bands, for the benchmarks and the tests.
//
// With the same picture as source and destination, the blur visits x outer,
// y inner and reads pixels it has already written; its fast version walks
// bands of columns along the lines those dependencies allow (see flou.cpp).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/noyaux.h"

// Walks 'image' in place exactly as blur does with 'noyau' (its radius and
// its bands), loading and writing back every pixel, but computes nothing:
// the picture comes back unchanged. What that walk costs is the floor of the
// in-place blur, against which its arithmetic is measured. Does nothing for
// a kernel the integer path does not take.
void flou_sur_place_ordre(GdkPixbuf* image, const FiltreFlou& noyau);

// The in-place blur of 'image' by 'noyau' (as flou(image, image, noyau)
// without its trace) with bands of 'colonnes' columns, 32, 64 or 128,
// whatever the thread count, so that the tests reach every width; flou
// chooses the widest whose start-up the thread count allows. False, and
// nothing done, for another width or a kernel the integer path does not take.
bool flou_sur_place_bandes(GdkPixbuf* image, const FiltreFlou& noyau, int colonnes);
