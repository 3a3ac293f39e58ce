// Walks over the pixels two pictures share, for the filters whose output
// pixel depends on the input pixel at the same place alone.
#pragma once

#include <array>

#include "image/pixbuf_owner.h"

// Calls f(source pixel, destination pixel) for every position inside both
// pictures. Each pixel depends on itself alone, so rows run in parallel and
// the same picture may be source and destination. Alpha bytes are left to f.
template <class F>
void pour_chaque_pixel_commun(GdkPixbuf* src, GdkPixbuf* dst, F f) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    const int width = s.width < d.width ? s.width : d.width;
    const int height = s.height < d.height ? s.height : d.height;
    // Small pictures stay on one thread: waking the others costs more than the work.
#pragma omp parallel for schedule(static) if (static_cast<long>(width) * height >= 65536)
    for (int y = 0; y < height; ++y) {
        const guchar* ps = s.at(0, y);
        guchar* pd = d.at(0, y);
        for (int x = 0; x < width; ++x, ps += s.bpp, pd += d.bpp) f(ps, pd);
    }
}

using TableCanal = std::array<guchar, 256>;

// Maps every channel through the same 256-entry table.
inline void appliquer_table(GdkPixbuf* src, GdkPixbuf* dst, const TableCanal& table) {
    pour_chaque_pixel_commun(src, dst, [&table](const guchar* ps, guchar* pd) {
        pd[0] = table[ps[0]];
        pd[1] = table[ps[1]];
        pd[2] = table[ps[2]];
    });
}
