// Mathematical morphology on each channel: erosion, dilation, opening and
// closing with a square or a cross.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

enum class OperationMorphologie { erosion, dilatation, ouverture, fermeture };
enum class FormeMorphologie { carre, croix };

// The structuring element, centred on the pixel: for 'carre' the
// taille x taille square, for 'croix' the pixels of that square on its
// middle row and middle column (2 x taille - 1 pixels); taille 3 or 5.
//
// An erosion gives each channel of pixel (x, y) the minimum of that channel
// over the element's pixels that lie inside the picture; a dilation gives
// the maximum. (Repeating the nearest pixel past the edges gives the same:
// the repeated pixel is one the element already holds.) With 'iterations'
// n (at least 1): erosion and dilation are applied n times, each to the
// previous result; opening is n erosions then n dilations, closing n
// dilations then n erosions. The results are bytes of the source: nothing
// is rounded.
//
// Conventions of algorithmes.h: the source's size, written into the part of
// the destination both share; the destination's alpha bytes kept, the
// source's not read. The source is read whole before the destination is
// written, so in place gives the two-picture result. Any other taille, an
// iteration count below 1 or an unknown operation or shape leaves the
// destination unchanged. Without memory for its work rows or pictures it
// prints a message on standard error, raises filtre_manque_memoire()
// (filtres/manque_memoire.h) and leaves the destination unchanged.
void morphologie(GdkPixbuf* src, GdkPixbuf* dst, OperationMorphologie operation, FormeMorphologie forme, int taille,
                 int iterations);

namespace reference {
// Each erosion or dilation a pass over the whole picture, x outer and y
// inner, into a new picture; the last one copied into the destination.
void morphologie(GdkPixbuf* src, GdkPixbuf* dst, OperationMorphologie operation, FormeMorphologie forme, int taille,
                 int iterations);
}  // namespace reference
