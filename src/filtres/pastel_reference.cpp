#include "image/gdkpixbuf_accessors.h"
#include "filtres/canal.h"
#include "filtres/reference.h"

namespace reference {

namespace {
// Applies one per-channel rule to every pixel, x outer and y inner.
template <typename Regle>
void appliquer_par_canal(GdkPixbuf* src, GdkPixbuf* dst, Regle regle) {
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b);
            gdkpixbuf_set_pixel_color(dst, x, y, regle(r), regle(g), regle(b));
        }
    }
}
}  // namespace

// A step of 0 has no multiples: the destination is left unchanged.
void pastelliser_round(GdkPixbuf* src, GdkPixbuf* dst, guchar pas) {
    if (!gdkpixbuf_est_image(src) || pas == 0) return;
    const int s = pas;
    const int moitie = static_cast<int>(s * 0.5);
    appliquer_par_canal(src, dst, [s, moitie](guchar c) {
        const int reste = c % s;
        // A remainder of exactly half goes down.
        return vers_canal(reste > moitie ? c - reste + s : c - reste);
    });
}

void pastelliser_floor(GdkPixbuf* src, GdkPixbuf* dst, guchar pas) {
    if (!gdkpixbuf_est_image(src) || pas == 0) return;
    const int s = pas;
    appliquer_par_canal(src, dst, [s](guchar c) { return vers_canal(c - c % s); });
}

void pastelliser_ceil(GdkPixbuf* src, GdkPixbuf* dst, guchar pas) {
    if (!gdkpixbuf_est_image(src) || pas == 0) return;
    const int s = pas;
    // Strictly above: a multiple of the step moves up by a whole step.
    appliquer_par_canal(src, dst, [s](guchar c) { return vers_canal(c - c % s + s); });
}

void color_quantization(GdkPixbuf* src, GdkPixbuf* dst, int niveau) {
    if (!gdkpixbuf_est_image(src)) return;
    guchar masque = 0xFF;
    switch (niveau) {
        case 1: masque = 0x70; break;
        case 2: masque = 0xC0; break;
        case 3: masque = 0xE0; break;
        case 4: masque = 0xF0; break;
        default: break;
    }
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            if (!gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b)) continue;
            gdkpixbuf_set_pixel_color(dst, x, y, r & masque, g & masque, b & masque);
        }
    }
}

}  // namespace reference
