// Rank filters over square windows, row by row: the median and the
// minimum and maximum of morphology, each a "pass" that computes a row of
// its result from the 2r + 1 rows of its input around it, with the nearest
// row and the nearest pixel repeated past the picture's edges. A chain of
// passes (erosions, then dilations) runs as a pipeline: each pass keeps the
// last 2r + 1 rows it produced in a ring that the next pass reads, so that
// only the last pass writes a whole picture.
//
// Every pass works on the bytes of a row, channels interleaved: minimums,
// maximums and medians are taken lane by lane over bytes that lie whole
// pixels apart, so a vector of bytes holds pixels of every channel at once
// and is never split into planes. Alpha bytes go through the same
// operations and are dropped: the last pass keeps the destination's.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <vector>

namespace passes_rangees {

enum class Sorte {
    mediane,    // median of the (2r + 1)^2 values of each channel
    min_carre,  // minimum over the square
    max_carre,  // maximum over the square
    min_croix,  // minimum over the row and the column through the pixel
    max_croix,  // maximum over the same cross
};

struct Passe {
    Sorte sorte;
    int rayon;  // 1, 2 or 3 for the median; 1 or 2 for the others
};

// Runs the passes in order from src into dst, over the source's size, into
// the part of dst both share; alpha bytes of dst kept. The source is read
// whole before the destination is written, so src == dst gives the
// two-picture result. Without memory for its work rows it prints a message,
// raises filtre_manque_memoire() and leaves dst unchanged. Returns at once
// for an empty list or a pass of another radius.
void executer(GdkPixbuf* src, GdkPixbuf* dst, const std::vector<Passe>& passes);

}  // namespace passes_rangees
