/*
 * Computes the three tone filters one pixel at a time through the pixel accessors, with neither
 * table nor vector code. Each function returns with dst untouched when src fails
 * gdkpixbuf_est_image. The loops take their bounds from src alone, so dst is expected to be at
 * least as large.
 */
#include "image/gdkpixbuf_accessors.h"
#include "filtres/canal.h"
#include "filtres/reference.h"

namespace reference {

void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b);
            // The division truncates: 100, 100 and 101 average to 100, which a threshold of 100
            // turns white.
            const unsigned moyenne = (static_cast<unsigned>(r) + g + b) / 3u;
            // Brighter than the threshold turns black; at or below it, white.
            const guchar v = moyenne > seuil ? 0 : 255;
            gdkpixbuf_set_pixel_color(dst, x, y, v, v, v);
        }
    }
}

void luminosite(GdkPixbuf* src, GdkPixbuf* dst, double intensite) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b);
            // The sums are doubles, so 250 + 20 reaches vers_canal as 270 and does not wrap to 14.
            gdkpixbuf_set_pixel_color(dst, x, y, vers_canal(r + intensite), vers_canal(g + intensite),
                                      vers_canal(b + intensite));
        }
    }
}

void contraste(GdkPixbuf* src, GdkPixbuf* dst, double facteur) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    // 128 is the pivot: (c - 128) is formed as an integer, the rest in double.
    auto canal = [facteur](guchar c) { return vers_canal((static_cast<int>(c) - 128) * facteur + 128); };
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b);
            // Channels are stretched separately: with a factor of 0 all three become
            // vers_canal(128), a uniform grey.
            gdkpixbuf_set_pixel_color(dst, x, y, canal(r), canal(g), canal(b));
        }
    }
}

}  // namespace reference
