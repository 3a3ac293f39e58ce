/*
 * Compares two pictures channel by channel, and separately brightens an already painted
 * difference. The measures are gathered in the pass that writes the picture, before gain is
 * applied, so they do not depend on the gain shown.
 */
#include "fenetre/difference.h"

#include <algorithm>
#include <cstdlib>

PixbufPtr difference_calculer(GdkPixbuf* a, GdkPixbuf* b, MesuresDifference* m) {
    *m = MesuresDifference{};
    const PixView va(a), vb(b);
    if (!va.valid() || !vb.valid() || va.width != vb.width || va.height != vb.height) return nullptr;
    PixbufPtr d(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, va.width, va.height));
    if (!d) return d;
    const PixView vd(d.get());
    std::size_t differents = 0;
    std::uint64_t somme = 0;
    int maximum = 0;
#pragma omp parallel for reduction(+ : differents, somme) reduction(max : maximum) schedule(static)
    for (int y = 0; y < va.height; ++y) {
        const guchar* p = va.at(0, y);
        const guchar* q = vb.at(0, y);
        guchar* r = vd.at(0, y);
        // Each source advances by its own bpp, so a picture with alpha can be compared with one
        // without.
        for (int x = 0; x < va.width; ++x, p += va.bpp, q += vb.bpp, r += 3) {
            // Bytes are promoted to int before subtracting: 10 - 250 gives -240, then 240, with no
            // wrap.
            const int dr = std::abs(p[0] - q[0]), dg = std::abs(p[1] - q[1]), db = std::abs(p[2] - q[2]);
            r[0] = static_cast<guchar>(dr);
            r[1] = static_cast<guchar>(dg);
            r[2] = static_cast<guchar>(db);
            const int s = dr + dg + db;
            differents += s != 0;
            somme += static_cast<unsigned>(s);
            maximum = std::max(maximum, std::max({dr, dg, db}));
        }
    }
    m->pixels = std::size_t(va.width) * std::size_t(va.height);
    m->differents = differents;
    m->maximum = maximum;
    // One pixel differing by (3, 0, 0) gives a maximum of 3 but a mean of 1.
    m->moyenne = double(somme) / (3.0 * double(m->pixels));
    return d;
}

void difference_gain(std::uint8_t* argb, int w, int h, int stride, int gain) {
    if (gain <= 1) return;
    for (int y = 0; y < h; ++y) {
        auto* l = reinterpret_cast<std::uint32_t*>(argb + std::size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = l[x];
            // Cutting before the shifts keeps channels apart: 100 at gain 4 is 400, written as 255
            // instead of carrying into its neighbour.
            const unsigned r = std::min(255u, ((p >> 16) & 255u) * gain), g = std::min(255u, ((p >> 8) & 255u) * gain),
                           b = std::min(255u, (p & 255u) * gain);
            l[x] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
}
