/*
 * Sharpens a picture pixel by pixel in plain integer arithmetic: blur the neighbourhood, take the
 * difference from the original, add it back times the amount. The two public functions differ only
 * in the kernel they build; masque_flou does the rest, including the refusal of a kernel marked
 * invalid.
 */
#include <algorithm>
#include <cstdlib>

#include "image/gdkpixbuf_accessors.h"
#include "image/pixbuf_owner.h"
#include "filtres/nettete.h"
#include "filtres/nettete_commun.h"

namespace reference {

namespace {

// floor(n / d) for d > 0, whatever the sign of n.
long long division_plancher(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

void masque_flou(GdkPixbuf* src, GdkPixbuf* dst, const NoyauNettete& n, int a, int seuil) {
    // A valid kernel has a sum of at least 1, so this test also protects the divisions by n.somme
    // below. A refused call leaves dst as it was.
    if (!n.valide || a < 0 || a > NETTETE_DIXIEMES_MAX || seuil < 0 || seuil > 255) return;
    if (!gdkpixbuf_est_image(src) || !gdkpixbuf_est_image(dst)) return;
    // Every neighbour is read from the source as it was.
    const PixbufPtr source(gdk_pixbuf_copy(src));
    if (!source) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    const int R = n.rayon;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            long long S[3] = {0, 0, 0};
            for (int i = 0; i <= 2 * R; ++i) {
                for (int j = 0; j <= 2 * R; ++j) {
                    // Outside positions take the nearest edge pixel, so the weights always add up
                    // to n.somme and borders do not darken: with R = 2, x = 0 and i = 0, column -2
                    // reads column 0.
                    const int xv = std::clamp(x + i - R, 0, width - 1);
                    const int yv = std::clamp(y + j - R, 0, height - 1);
                    guchar v[3] = {0, 0, 0};
                    gdkpixbuf_get_pixel_color(source.get(), xv, yv, &v[0], &v[1], &v[2]);
                    for (int c = 0; c < 3; ++c) S[c] += static_cast<long long>(n.k(i, j)) * v[c];
                }
            }
            guchar s[3] = {0, 0, 0}, out[3];
            gdkpixbuf_get_pixel_color(source.get(), x, y, &s[0], &s[1], &s[2]);
            for (int c = 0; c < 3; ++c) {
                // Half the sum is added to round to nearest: with a sum of 159, S = 400 gives 479
                // / 159 = 3.
                const long long b = (S[c] + n.somme / 2) / n.somme;
                const long long d = s[c] - b;
                // The comparison is strict: a difference equal to the threshold is sharpened, and
                // threshold 0 exempts nothing.
                if (std::llabs(d) < seuil) {
                    out[c] = s[c];
                } else {
                    // a is in tenths, so + 5 and a floor division by 10 round to nearest. With a =
                    // 13 and d = -2, -21 gives -3; plain division would truncate to -2.
                    const long long v = s[c] + division_plancher(a * d + 5, 10);
                    out[c] = static_cast<guchar>(std::clamp(v, 0LL, 255LL));
                }
            }
            gdkpixbuf_set_pixel_color(dst, x, y, out[0], out[1], out[2]);
        }
    }
}

}  // namespace

void nettete(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau, int dixiemes, int seuil) {
    masque_flou(src, dst, noyau_nettete_5x5(noyau), dixiemes, seuil);
}

void nettete_gauss(GdkPixbuf* src, GdkPixbuf* dst, int rayon, int dixiemes, int seuil) {
    masque_flou(src, dst, noyau_nettete_gauss(rayon), dixiemes, seuil);
}

}  // namespace reference
