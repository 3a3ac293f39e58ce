/*
 * Reads and writes single pixels behind one shared check: the getter and the setter both take
 * their address from adresse_pixel and turn its null answer into a return of 0.
 */
#include "image/gdkpixbuf_accessors.h"

bool gdkpixbuf_est_image(const GdkPixbuf* p) {
    return p != nullptr && GDK_IS_PIXBUF(p);
}

namespace {
// Offset of pixel (x, y), or nullptr when the call must be refused.
guchar* adresse_pixel(GdkPixbuf* p, int x, int y) {
    if (!gdkpixbuf_est_image(p)) return nullptr;
    if (x < 0 || y < 0) return nullptr;
    if (x >= gdk_pixbuf_get_width(p)) return nullptr;
    if (y >= gdk_pixbuf_get_height(p)) return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(p);
    const int rowstride = gdk_pixbuf_get_rowstride(p);
    const int octets = gdk_pixbuf_get_has_alpha(p) ? 4 : 3;
    // Rows lie rowstride bytes apart, padding included, so width times octets would not do. With a
    // rowstride of 12 and 3 bytes per pixel, pixel (2, 1) starts at 12 + 6 = 18.
    return pixels + static_cast<gsize>(y) * rowstride + static_cast<gsize>(x) * octets;
}
}  // namespace

int gdkpixbuf_get_pixel_color(GdkPixbuf* pixbuf, int x, int y, guchar* red, guchar* green, guchar* blue) {
    const guchar* p = adresse_pixel(pixbuf, x, y);
    if (p == nullptr) return 0;
    *red = p[0];
    *green = p[1];
    *blue = p[2];
    return 1;
}

int gdkpixbuf_set_pixel_color(GdkPixbuf* pixbuf, int x, int y, guchar red, guchar green, guchar blue) {
    guchar* p = adresse_pixel(pixbuf, x, y);
    if (p == nullptr) return 0;
    p[0] = red;
    p[1] = green;
    p[2] = blue;
    return 1;
}
