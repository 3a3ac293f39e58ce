// Andres' circle, fast version: row by row, only the rows and columns of the
// picture, each row's one or two runs of pixels found from the ring's bounds
// by integer square roots. The work is bounded by the picture whatever the
// radius or the centre, where stepping along the whole circle would visit
// every one of its points, nearly all of them outside.
#include <cmath>

#include "filtres/algorithmes.h"
#include "image/pixbuf_owner.h"

namespace {

using Grand = __int128;  // (centre - column)^2 and the ring's bounds overflow 64 bits

// Largest s with s * s <= n, for 0 <= n < 2^126.
long long racine_plancher(Grand n) {
    long long s = static_cast<long long>(std::sqrt(static_cast<long double>(n)));
    while (s > 0 && static_cast<Grand>(s) * s > n) --s;
    while (static_cast<Grand>(s + 1) * (s + 1) <= n) ++s;
    return s;
}

// Smallest s >= 0 with s * s >= n.
long long racine_plafond(Grand n) {
    if (n <= 0) return 0;
    const long long s = racine_plancher(n);
    return static_cast<Grand>(s) * s == n ? s : s + 1;
}

// Sets the columns xc + i, i in [a, b], of one row, clipped to the picture.
void poser_segment(const PixView& v, int y, long long xc, long long a, long long b, guchar r, guchar g, guchar bl) {
    const long long debut = std::max<long long>(xc + a, 0), fin = std::min<long long>(xc + b, v.width - 1LL);
    guchar* q = debut <= fin ? v.at(static_cast<int>(debut), y) : nullptr;
    for (long long x = debut; x <= fin; ++x, q += v.bpp) {
        q[0] = r;
        q[1] = g;
        q[2] = bl;
    }
}

}  // namespace

// The ring: (2r - 1)^2 <= 4 (i^2 + j^2) < (2r + 1)^2, that is, in whole
// numbers, r^2 - r + 1 <= i^2 + j^2 <= r^2 + r; radius 0 sets the centre
// alone, a negative radius nothing (its ring is empty).
void draw_circle_andres(GdkPixbuf* pixbuf, int xc, int yc, int rayon, guchar red, guchar green, guchar blue) {
    const PixView v(pixbuf);
    if (!v.valid() || rayon < 0) return;
    if (rayon == 0) {
        if (v.inside(xc, yc)) poser_segment(v, yc, xc, 0, 0, red, green, blue);
        return;
    }
    const Grand r = rayon;
    const Grand bas = r * r - r + 1, haut = r * r + r;
    for (int y = 0; y < v.height; ++y) {
        const Grand j = static_cast<Grand>(y) - yc;
        if (j * j > haut) continue;
        const long long a = racine_plafond(bas - j * j), b = racine_plancher(haut - j * j);
        if (a > b) continue;
        poser_segment(v, y, xc, a, b, red, green, blue);
        if (b > 0) poser_segment(v, y, xc, -b, a == 0 ? -1 : -a, red, green, blue);
    }
}
