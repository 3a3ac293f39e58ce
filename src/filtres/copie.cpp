// RGB copy, fast version: rows in parallel, whole rows at once when both
// pictures have three bytes per pixel.
#include <algorithm>
#include <cstring>

#include "filtres/algorithmes.h"
#include "filtres/parcours_pixels.h"
#include "image/pixbuf_owner.h"

void copier_rgb(GdkPixbuf* src, GdkPixbuf* dst) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid() || src == dst) return;
    const int w = std::min(s.width, d.width);
    const int h = std::min(s.height, d.height);
    if (s.bpp == 3 && d.bpp == 3) {
        const std::size_t octets = static_cast<std::size_t>(w) * 3;
#pragma omp parallel for schedule(static) if (en_parallele(w, h))
        for (int y = 0; y < h; ++y) std::memmove(d.at(0, y), s.at(0, y), octets);
        return;
    }
    // An alpha byte on either side: pixel by pixel, the destination's alpha kept.
    pour_chaque_pixel_commun(src, dst, [](const guchar* p, guchar* q) {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
    });
}
