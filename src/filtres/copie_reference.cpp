// RGB copy, reference version: every pixel through the guarded accessors,
// x outer and y inner.
#include "filtres/reference.h"
#include "image/gdkpixbuf_accessors.h"

namespace reference {

void copier_rgb(GdkPixbuf* src, GdkPixbuf* dst) {
    if (!gdkpixbuf_est_image(src)) return;
    const int w = gdk_pixbuf_get_width(src);
    const int h = gdk_pixbuf_get_height(src);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            guchar r, g, b;
            if (gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b)) gdkpixbuf_set_pixel_color(dst, x, y, r, g, b);
        }
}

}  // namespace reference
