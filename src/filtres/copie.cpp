// RGB copy, fast version: rows in parallel, whole rows at once when both
// pictures have three bytes per pixel; with alpha on both sides, an
// identity table, which keeps the destination's alpha bytes.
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
        pour_chaque_ligne(w, h, [&](int y) { std::memmove(d.at(0, y), s.at(0, y), octets); });
        return;
    }
    if (s.bpp == 4 && d.bpp == 4) {
        TableCanal identite;
        for (int c = 0; c < 256; ++c) identite[c] = static_cast<guchar>(c);
        appliquer_table(src, dst, identite);
        return;
    }
    // An alpha byte on one side: pixel by pixel, the destination's alpha kept.
    pour_chaque_pixel_commun(src, dst, [](const guchar* p, guchar* q) {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
    });
}
