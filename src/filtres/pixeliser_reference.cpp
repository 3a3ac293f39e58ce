#include <algorithm>
#include <cstdint>

#include "image/gdkpixbuf_accessors.h"
#include "filtres/reference.h"

namespace reference {

// Blocks tile the picture from the top-left corner; edge blocks are averaged
// over their pixels inside the picture. A block is read completely before it
// is written, so the same picture may be source and destination. A block
// size of 0 leaves the destination unchanged.
void pixeliser(GdkPixbuf* src, GdkPixbuf* dst, unsigned int bloc) {
    if (!gdkpixbuf_est_image(src) || bloc == 0) return;
    const std::int64_t width = gdk_pixbuf_get_width(src);
    const std::int64_t height = gdk_pixbuf_get_height(src);
    // 64-bit positions and sums: bx + bloc cannot wrap, and a block as large
    // as the picture cannot overflow its sums.
    for (std::int64_t bx = 0; bx < width; bx += bloc) {
        const std::int64_t fin_x = std::min<std::int64_t>(bx + bloc, width);
        for (std::int64_t by = 0; by < height; by += bloc) {
            const std::int64_t fin_y = std::min<std::int64_t>(by + bloc, height);
            std::uint64_t somme_r = 0, somme_g = 0, somme_b = 0, nombre = 0;
            for (std::int64_t x = bx; x < fin_x; ++x) {
                for (std::int64_t y = by; y < fin_y; ++y) {
                    guchar r = 0, g = 0, b = 0;
                    gdkpixbuf_get_pixel_color(src, static_cast<int>(x), static_cast<int>(y), &r, &g, &b);
                    somme_r += r;
                    somme_g += g;
                    somme_b += b;
                    ++nombre;
                }
            }
            const guchar r = static_cast<guchar>(somme_r / nombre);
            const guchar g = static_cast<guchar>(somme_g / nombre);
            const guchar b = static_cast<guchar>(somme_b / nombre);
            for (std::int64_t x = bx; x < fin_x; ++x)
                for (std::int64_t y = by; y < fin_y; ++y)
                    gdkpixbuf_set_pixel_color(dst, static_cast<int>(x), static_cast<int>(y), r, g, b);
        }
    }
}

}  // namespace reference
