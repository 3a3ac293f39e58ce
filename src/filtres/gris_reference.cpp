/*
 * Writes the mean of red, green and blue to all three channels, one pixel at a time.
 */
#include "image/gdkpixbuf_accessors.h"
#include "filtres/reference.h"

namespace reference {

void niveau_de_gris(GdkPixbuf* src, GdkPixbuf* dst) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b);
            // The sum is at most 765 and the division truncates: 10, 20 and 25 give 55 / 3 = 18.
            const guchar gris = static_cast<guchar>((static_cast<unsigned>(r) + g + b) / 3u);
            gdkpixbuf_set_pixel_color(dst, x, y, gris, gris, gris);
        }
    }
}

}  // namespace reference
