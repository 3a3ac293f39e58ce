// Smart edged blur, straightforward version: x outer, y inner, every pixel
// through the guarded accessors, each window's deviation computed directly
// where the window's exact sums leave its blend in doubt.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "filtres/manque_memoire.h"
#include "filtres/algorithmes2.h"
#include "filtres/smart_blur_commun.h"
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

namespace {

// The sums of green and green^2 of the edge picture's pixels, [0, x) x [0, y)
// at (x, y): a window's sums are then four terms, exact in whole numbers.
struct SommesBords {
    int w = 0, h = 0;
    std::vector<unsigned long long> s, q;
    bool preparer(GdkPixbuf* edge, int we, int he) {
        w = we;
        h = he;
        try {
            s.assign(static_cast<std::size_t>(we + 1) * static_cast<std::size_t>(he + 1), 0);
            q.assign(s.size(), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int y = 0; y < he; ++y)
            for (int x = 0; x < we; ++x) {
                guchar r = 0, g = 0, b = 0;
                gdkpixbuf_get_pixel_color(edge, x, y, &r, &g, &b);
                s[i(x + 1, y + 1)] = s[i(x, y + 1)] + s[i(x + 1, y)] - s[i(x, y)] + g;
                q[i(x + 1, y + 1)] = q[i(x, y + 1)] + q[i(x + 1, y)] - q[i(x, y)] + static_cast<unsigned long long>(g) * g;
            }
        return true;
    }
    std::size_t i(long long x, long long y) const { return static_cast<std::size_t>(y * (w + 1) + x); }
    unsigned long long somme(const std::vector<unsigned long long>& t, const long long r[4]) const {
        return t[i(r[1], r[3])] - t[i(r[0], r[3])] - t[i(r[1], r[2])] + t[i(r[0], r[2])];
    }
};

}  // namespace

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
    // The deviation's two passes cost the window's area at every pixel. The
    // window's exact sums tell an enclosure of the amount the blend takes
    // (smart_blur_commun.h); where the blend gives the same bytes at both of
    // its ends, which is nearly everywhere, that is the pixel, and only the
    // others take the two passes: the work stays about one pass over the
    // picture whatever the side. Not when the edge picture changes as the
    // destination is written, nor for a sensitivity below 0.
    SommesBords sommes;
    const bool encadrer = partage && sensitivity >= 0.0 && we > 0 && he > 0;
    if (encadrer && !sommes.preparer(edge, we, he)) {
        std::fprintf(stderr, "blur_image(): cannot allocate the sums of the %dx%d edge picture\n", we, he);
        filtre_signaler_manque_memoire();
        return;
    }
    const double plat = encadrer ? get_lerp_amount(0.0, sensitivity) : 0.0;
    long long deja[4] = {0, -1, 0, -1};
    double ecart = 0.0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const long long rect[4] = {std::clamp<long long>(x - demi, 0, we),
                                       std::clamp<long long>(static_cast<long long>(x) - demi + size, 0, we),
                                       std::clamp<long long>(y - demi, 0, he),
                                       std::clamp<long long>(static_cast<long long>(y) - demi + size, 0, he)};
            // An edge picture smaller than the source gives black beyond it.
            guchar er = 0, eg = 0, eb = 0, sr = 0, sg = 0, sb = 0;
            gdkpixbuf_get_pixel_color(edge, x, y, &er, &eg, &eb);
            gdkpixbuf_get_pixel_color(src, x, y, &sr, &sg, &sb);
            guchar r, g, b;
            if (encadrer) {
                double a = 0.0, z = 0.0;
                // A window of no pixel (a side below 1) has no deviation.
                const long long n = std::max(rect[1] - rect[0], 0LL) * std::max(rect[3] - rect[2], 0LL);
                if (n > 0)
                    intervalle_un(sommes.somme(sommes.s, rect), sommes.somme(sommes.q, rect), n, sensitivity, plat, &a,
                                  &z);
                else
                    a = z = plat;
                guchar r2, g2, b2;
                lerp_pixel(er, eg, eb, sr, sg, sb, &r, &g, &b, a);
                lerp_pixel(er, eg, eb, sr, sg, sb, &r2, &g2, &b2, z);
                if (r == r2 && g == g2 && b == b2) {
                    gdkpixbuf_set_pixel_color(dst, x, y, r, g, b);
                    continue;
                }
            }
            if (!partage || !std::equal(rect, rect + 4, deja)) {
                ecart = reference::rms_error_rect(edge, x - demi, y - demi, size, size);
                std::copy(rect, rect + 4, deja);
            }
            const double part = get_lerp_amount(ecart, sensitivity);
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
