/*
 * Applies gamma correction pixel by pixel to red, green and blue, writing each result at the same
 * coordinates in dst.
 */
#include <cmath>

#include "image/gdkpixbuf_accessors.h"
#include "filtres/gamma.h"

namespace reference {

void correction_gamma(GdkPixbuf* src, GdkPixbuf* dst, double gamma) {
    // Written as a negated comparison so that NaN is refused as well; dst is then left untouched.
    if (!(gamma > 0.0) || !std::isfinite(gamma) || !gdkpixbuf_est_image(src)) return;
    auto canal = [gamma](guchar c) {
        // Adding 0.5 before floor rounds to the nearest: gamma 2 takes 64 to 127.75, hence 128.
        return static_cast<guchar>(std::floor(255.0 * std::pow(c / 255.0, 1.0 / gamma) + 0.5));
    };
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            if (!gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b)) continue;
            gdkpixbuf_set_pixel_color(dst, x, y, canal(r), canal(g), canal(b));
        }
    }
}

}  // namespace reference
