// Gamma correction: every channel through one table of 256 entries.
//
// What it computes: for a gamma g in 0.1..10, every red, green and blue
// byte c becomes
//     T[c] = floor(255 x pow(c / 255, 1 / g) + 1/2)
// computed in double precision in that order (c / 255.0, then 1.0 / g, then
// pow, the product by 255.0, the half added, the floor): the nearest
// integer, halves up. pow is at most 1, so T[c] <= 255; T[0] = 0, T[255] =
// 255 and g = 1 copies the picture. A gamma above 1 lightens the mid-tones
// (g = 2.2: T[128] = 186), below 1 darkens them (g = 0.5: T[128] = 64).
// A gamma that is not a finite number above 0 leaves the destination
// unchanged.
//
// Conventions as in algorithmes.h: the source's width and height, the part a
// smaller destination shares, alpha bytes of the destination kept, the
// source's alpha not read. A point filter: in place gives the two-picture
// result.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

// The fast version: the table built once, then every row mapped through it.
void correction_gamma(GdkPixbuf* src, GdkPixbuf* dst, double gamma);

namespace reference {
// x outer, y inner, every channel computed from the formula through the
// guarded accessors.
void correction_gamma(GdkPixbuf* src, GdkPixbuf* dst, double gamma);
}  // namespace reference
