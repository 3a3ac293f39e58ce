// Reduced copies of a picture for drawing reduced views quickly: level k is
// the picture reduced 2^k times in each direction (each pixel the mean, or
// the largest value, of a 2 x 2 block of the level above). A reduced view
// then reads at most about four pixels of a level for each screen pixel
// instead of every picture pixel it covers. Levels are built when a view
// first needs them and kept until the picture changes (oublier) or another
// buffer is drawn.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "fenetre/echelle.h"
#include "image/pixbuf_owner.h"

class Pyramide {
public:
    // The picture's pixels changed: every level is dropped.
    void oublier();

    // What echelle_region paints for 'src' at 'zoom', from the level that
    // fits the zoom (the picture itself at 50 % and above, and for pictures
    // with alpha).
    void peindre(GdkPixbuf* src, double zoom, int x0, int y0, int w, int h, std::uint8_t* dst, int stride,
                 Reduction reduction);

    // Share of the picture's pixels (0..1) whose brightest channel exceeds
    // 48, read on the first level: low for an edge map, a few bright lines
    // on black. -1 when not known (small or alpha pictures).
    double part_claire(GdkPixbuf* src);

    // Levels built for 'src' and 'reduction' (1 = the half size), for tests
    // and benchmarks.
    int niveaux(Reduction reduction) const;

private:
    void suivre(GdkPixbuf* src);
    GdkPixbuf* niveau(GdkPixbuf* src, int k, Reduction reduction);

    const void* source_ = nullptr;  // pixels of the buffer the levels come from
    int largeur_ = 0, hauteur_ = 0;
    std::vector<PixbufPtr> moyenne_, maximum_;  // index k - 1: level k
    double part_claire_ = -2;  // -2: not computed yet
};

// The level at which 'zoom' is drawn: the largest k with zoom * 2^k <= 1
// (0 at 50 % and above).
int pyramide_niveau_pour(double zoom);
