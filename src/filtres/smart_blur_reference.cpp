// Smart edged blur, straightforward version: x outer, y inner, every pixel
// through the guarded accessors, each window's deviation computed directly.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "filtres/manque_memoire.h"
#include "filtres/algorithmes2.h"
#include "filtres/voisinage_borne.h"
#include "image/gdkpixbuf_accessors.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

namespace reference {

double rms_error_rect(GdkPixbuf* pixbuf, int x0, int y0, int w, int h) {
    if (!gdkpixbuf_est_image(pixbuf)) return 0.0;
    // Only the part of the window inside the picture is read; clipping the
    // loops first visits the same pixels in the same order.
    const long long largeur = gdk_pixbuf_get_width(pixbuf), hauteur = gdk_pixbuf_get_height(pixbuf);
    const int xa = static_cast<int>(std::max<long long>(x0, 0));
    const int xb = static_cast<int>(std::min<long long>(static_cast<long long>(x0) + w, largeur));
    const int ya = static_cast<int>(std::max<long long>(y0, 0));
    const int yb = static_cast<int>(std::min<long long>(static_cast<long long>(y0) + h, hauteur));

    double somme = 0.0;
    int n = 0;
    for (int x = xa; x < xb; ++x)
        for (int y = ya; y < yb; ++y) {
            guchar r, g, b;
            if (!gdkpixbuf_get_pixel_color(pixbuf, x, y, &r, &g, &b)) continue;
            somme += g;
            ++n;
        }
    // A window with no pixel inside the picture has no deviation.
    if (n == 0) return 0.0;
    const double moyenne = somme / n;

    double carres = 0.0;
    int m = 0;
    for (int x = xa; x < xb; ++x)
        for (int y = ya; y < yb; ++y) {
            guchar r, g, b;
            if (!gdkpixbuf_get_pixel_color(pixbuf, x, y, &r, &g, &b)) continue;
            const double d = g - moyenne;
            carres += d * d;
            ++m;
        }
    return std::sqrt(carres / m);
}

void invert_image(GdkPixbuf* src, GdkPixbuf* dst) {
    if (!gdkpixbuf_est_image(src)) return;
    const int w = gdk_pixbuf_get_width(src), h = gdk_pixbuf_get_height(src);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            guchar r, g, b;
            gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b);
            gdkpixbuf_set_pixel_color(dst, x, y, 255 - r, 255 - g, 255 - b);
        }
}

void blur_image(GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* dst, int size, double sensitivity) {
    filtre_effacer_manque_memoire();
    if (!gdkpixbuf_est_image(src)) return;
    const int w = gdk_pixbuf_get_width(src), h = gdk_pixbuf_get_height(src);
    const int we = gdkpixbuf_est_image(edge) ? gdk_pixbuf_get_width(edge) : 0;
    const int he = gdkpixbuf_est_image(edge) ? gdk_pixbuf_get_height(edge) : 0;
    size = voisinage_borne(size, w, h, we, he);
    const int demi = static_cast<int>(size * 0.5);
    // Pixels whose windows clip to the same rectangle of the edge picture
    // (next to each other once the window is wider than the picture) read
    // the same pixels in the same order: one deviation serves them all,
    // unless the destination is the edge picture, changed at every pixel.
    const bool partage = dst != edge;
    long long deja[4] = {0, -1, 0, -1};
    double ecart = 0.0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const long long rect[4] = {std::clamp<long long>(x - demi, 0, we),
                                       std::clamp<long long>(static_cast<long long>(x) - demi + size, 0, we),
                                       std::clamp<long long>(y - demi, 0, he),
                                       std::clamp<long long>(static_cast<long long>(y) - demi + size, 0, he)};
            if (!partage || !std::equal(rect, rect + 4, deja)) {
                ecart = reference::rms_error_rect(edge, x - demi, y - demi, size, size);
                std::copy(rect, rect + 4, deja);
            }
            const double part = get_lerp_amount(ecart, sensitivity);
            // An edge picture smaller than the source gives black beyond it.
            guchar er = 0, eg = 0, eb = 0, sr = 0, sg = 0, sb = 0;
            gdkpixbuf_get_pixel_color(edge, x, y, &er, &eg, &eb);
            gdkpixbuf_get_pixel_color(src, x, y, &sr, &sg, &sb);
            guchar r, g, b;
            lerp_pixel(er, eg, eb, sr, sg, sb, &r, &g, &b, part);
            gdkpixbuf_set_pixel_color(dst, x, y, r, g, b);
        }
}

void filter_smart_edged_blur(GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity, const Filtre* filtres,
                             int count) {
    filtre_effacer_manque_memoire();
    if (!gdkpixbuf_est_image(src)) return;
    filtres_trace("filter_smart_edged_blur(): starting process...\n");
    const int w = gdk_pixbuf_get_width(src), h = gdk_pixbuf_get_height(src);
    PixbufPtr bords = pixbuf_rgb_new(w, h);
    if (!bords) {
        // Without memory the destination is left as it was.
        std::fprintf(stderr, "filter_smart_edged_blur(): cannot create the %dx%d edge picture\n", w, h);
        filtre_signaler_manque_memoire();
        return;
    }
    if (count == 1) {
        reference::contour(src, bords.get(), filtres);
    } else {
        reference::contour_n(src, bords.get(), filtres, count);
    }
    reference::invert_image(bords.get(), bords.get());
    reference::blur_image(src, bords.get(), dst, size, sensitivity);
    filtres_trace("filter_smart_edged_blur(): end.\n");
}

}  // namespace reference
