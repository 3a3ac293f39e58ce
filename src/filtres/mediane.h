// Median filter: the classic answer to salt-and-pepper noise, which keeps
// edges where a blur spreads them.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

// Each channel of pixel (x, y) becomes the median of that channel over the
// taille x taille window centred on the pixel (taille 3, 5 or 7): of the
// taille^2 values sorted in ascending order, the one of rank
// (taille^2 - 1) / 2 counted from 0 (the 5th of 9, the 13th of 25, the 25th
// of 49). Past the picture's edges the nearest pixel is repeated: position
// (x + i, y + j) of the window reads pixel (clamp(x + i, 0, width - 1),
// clamp(y + j, 0, height - 1)), so a pixel of a corner counts four times or
// more. The result is one of the window's bytes: nothing is rounded.
//
// Conventions of algorithmes.h: the source's size, written into the part of
// the destination both share; the destination's alpha bytes kept, the
// source's not read. The source is read whole before the destination is
// written, so in place gives the two-picture result. Any other taille leaves
// the destination unchanged. Without memory for its work rows (or, in place,
// for a copy of the source) it prints a message on standard error, raises
// filtre_manque_memoire() (filtres/manque_memoire.h) and leaves the
// destination unchanged.
void mediane(GdkPixbuf* src, GdkPixbuf* dst, int taille);

namespace reference {
// Every pixel in turn, x outer and y inner, its window's values sorted,
// from a copy of the source taken first.
void mediane(GdkPixbuf* src, GdkPixbuf* dst, int taille);
}  // namespace reference
