// Histogram equalisation ("égalisation d'histogramme"): the values of a
// picture spread over 0..255 by their cumulative histogram.
//
// The mapping of a histogram h (h[v] the number of the source's pixels whose
// value is v, over its whole width and height): N = width x height, C[v] =
// h[0] + ... + h[v], m the smallest value with h[m] > 0 and Cm = C[m]; then,
// for v >= m, in exact integers,
//     M[v] = floor((2 x 255 x (C[v] - Cm) + (N - Cm)) / (2 (N - Cm)))
// that is 255 (C[v] - Cm) / (N - Cm) to the nearest, halves up, so that the
// darkest value present goes to 0 and the lightest to 255; M[v] = 0 for
// v < m (no pixel has such a value). A picture of a single value (N = Cm)
// keeps it: M[v] = v.
//
// egaliser_luminance: the values are the pixels' grey, Y = (R + G + B) / 3
// remainder dropped (the library's grey, niveau_de_gris), and every pixel's
// colour is scaled by M[Y] / Y so that its hue stays: each channel c becomes
//     floor((2 x c x M[Y] + Y) / (2 Y))   cut at 255
// (c x M[Y] / Y to the nearest, halves up). A pixel of grey 0 is kept as it
// is (M[0] is always 0).
// egaliser_canaux: red, green and blue each equalised on their own
// histogram: c becomes M_channel[c].
//
// Conventions as in algorithmes.h: the histogram covers the whole source,
// the destination receives the part the two pictures share, its alpha bytes
// kept, the source's alpha not read. The histogram is complete before any
// pixel is written: in place gives the two-picture result.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

void egaliser_luminance(GdkPixbuf* src, GdkPixbuf* dst);
void egaliser_canaux(GdkPixbuf* src, GdkPixbuf* dst);

namespace reference {
// The histogram x outer, y inner through the guarded accessors, then the
// mapping pixel by pixel in the same order.
void egaliser_luminance(GdkPixbuf* src, GdkPixbuf* dst);
void egaliser_canaux(GdkPixbuf* src, GdkPixbuf* dst);
}  // namespace reference
