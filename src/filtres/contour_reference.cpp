// Edge detection with 3x3 kernels, written as plain loops over the guarded
// accessors. The first kernel index runs along x: weight F[r][c] applies to
// the neighbour at horizontal offset r and vertical offset c of the window.
#include <cmath>
#include <cstdio>

#include "image/gdkpixbuf_accessors.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

namespace reference {

namespace {

// Cuts a response to 0..255 and truncates it toward zero.
guchar vers_canal(float v) {
    if (v < 0.0f) v = 0.0f;
    if (v > 255.0f) v = 255.0f;
    return static_cast<guchar>(v);
}

// Cuts a response to 0..255, keeping its fraction.
float borne_0_255(float v) {
    if (v < 0.0f) return 0.0f;
    if (v > 255.0f) return 255.0f;
    return v;
}

double borne_0_255(double v) {
    if (v < 0.0) return 0.0;
    if (v > 255.0) return 255.0;
    return v;
}

// Weight of window cell (r, c) for the three orientations of contour_max.
enum class Orientation { directe, transposee, quart_de_tour };

float poids(const Filtre& f, Orientation o, int r, int c) {
    switch (o) {
        case Orientation::directe: return f[r][c];
        case Orientation::transposee: return f[c][r];
        case Orientation::quart_de_tour: return f[2 - c][r];
    }
    return 0.0f;
}

// Single-precision channel sums over the window anchored at (x, y) (dx = 0)
// or centred on it (dx = -1), with the weights of one orientation.
void sommes_float(GdkPixbuf* src, int x, int y, int decalage, const Filtre& f, Orientation o, float somme[3]) {
    somme[0] = somme[1] = somme[2] = 0.0f;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            guchar rouge, vert, bleu;
            if (!gdkpixbuf_get_pixel_color(src, x + r + decalage, y + c + decalage, &rouge, &vert, &bleu)) continue;
            const float w = poids(f, o, r, c);
            somme[0] = somme[0] + static_cast<float>(rouge) * w;
            somme[1] = somme[1] + static_cast<float>(vert) * w;
            somme[2] = somme[2] + static_cast<float>(bleu) * w;
        }
    }
}

bool est_blanc(guchar r, guchar g, guchar b) { return r == 255 && g == 255 && b == 255; }

}  // namespace

void contour(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            float s[3];
            sommes_float(src, x, y, 0, *filtre, Orientation::directe, s);
            gdkpixbuf_set_pixel_color(dst, x, y, vers_canal(s[0]), vers_canal(s[1]), vers_canal(s[2]));
        }
    }
}

void contour_max(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);

    // Paint white where the kernel as given dominates its transpose and its
    // quarter turn; elsewhere keep the kernel's own response.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            float a[3], b[3], c[3];
            sommes_float(src, x, y, 0, *filtre, Orientation::directe, a);
            sommes_float(src, x, y, 0, *filtre, Orientation::transposee, b);
            sommes_float(src, x, y, 0, *filtre, Orientation::quart_de_tour, c);
            for (int k = 0; k < 3; ++k) {
                a[k] = borne_0_255(a[k]);
                b[k] = borne_0_255(b[k]);
                c[k] = borne_0_255(c[k]);
            }
            const float ma = (a[0] + a[1] + a[2]) / 3.0f;
            const float mb = (b[0] + b[1] + b[2]) / 3.0f;
            const float mc = (c[0] + c[1] + c[2]) / 3.0f;
            if (ma > mb && ma > mc && ma != 0.0f) {
                gdkpixbuf_set_pixel_color(dst, x, y, 255, 255, 255);
            } else {
                gdkpixbuf_set_pixel_color(dst, x, y, static_cast<guchar>(a[0]), static_cast<guchar>(a[1]),
                                          static_cast<guchar>(a[2]));
            }
        }
    }

    // Near-white pixels with a white pixel in their window turn white. The
    // window lies at or after the pixel in visiting order, so it always shows
    // the first pass's result.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            if (!gdkpixbuf_get_pixel_color(dst, x, y, &r, &g, &b)) continue;
            if (r == 255 || g == 255 || b == 255) continue;
            if ((static_cast<unsigned>(r) + g + b) / 3u <= 200u) continue;
            bool voisin_blanc = false;
            for (int i = 0; i < 3 && !voisin_blanc; ++i) {
                for (int j = 0; j < 3; ++j) {
                    guchar vr, vg, vb;
                    if (gdkpixbuf_get_pixel_color(dst, x + i, y + j, &vr, &vg, &vb) && est_blanc(vr, vg, vb))
                        voisin_blanc = true;
                }
            }
            if (voisin_blanc) gdkpixbuf_set_pixel_color(dst, x, y, 255, 255, 255);
        }
    }
}

void contour2(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            float a[3], b[3];
            sommes_float(src, x, y, -1, *filtre, Orientation::directe, a);
            sommes_float(src, x, y, -1, *filtre, Orientation::transposee, b);
            guchar v[3];
            for (int k = 0; k < 3; ++k) {
                const double da = a[k], db = b[k];
                const float norme = static_cast<float>(std::sqrt(da * da + db * db));
                v[k] = vers_canal(norme);
            }
            gdkpixbuf_set_pixel_color(dst, x, y, v[0], v[1], v[2]);
        }
    }
}

void contour_n(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtres, int count) {
    filtres_trace("contour_n()\n");
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            double cumul[3] = {0.0, 0.0, 0.0};
            for (int i = 0; i < count; ++i) {
                const Filtre& f = filtres[i];
                double s[3] = {0.0, 0.0, 0.0};
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c) {
                        guchar rouge, vert, bleu;
                        if (!gdkpixbuf_get_pixel_color(src, x + r - 1, y + c - 1, &rouge, &vert, &bleu)) continue;
                        const double w = f[r][c];
                        s[0] = s[0] + static_cast<double>(rouge) * w;
                        s[1] = s[1] + static_cast<double>(vert) * w;
                        s[2] = s[2] + static_cast<double>(bleu) * w;
                    }
                }
                for (int k = 0; k < 3; ++k) {
                    const double v = borne_0_255(s[k]);
                    cumul[k] = cumul[k] + v * v;
                }
            }
            guchar v[3];
            for (int k = 0; k < 3; ++k) {
                double norme = std::sqrt(cumul[k]);
                if (norme > 255.0) norme = 255.0;
                v[k] = static_cast<guchar>(norme);
            }
            gdkpixbuf_set_pixel_color(dst, x, y, v[0], v[1], v[2]);
        }
    }
}

}  // namespace reference
