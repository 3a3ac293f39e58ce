#include <cstdio>

#include "image/gdkpixbuf_accessors.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

namespace reference {

// Each pixel gets the sum of its 5x5 neighbourhood weighted by K[i][j] (i
// along x, j along y) times 1/sum. Neighbours outside the picture are left
// out and the weights are not renormalised, so the two outer rings darken.
// In place, the window already holds blurred pixels on the left and above:
// the traversal order (x outer, y inner) fixes that result.
void flou(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau) {
    if (noyau == nullptr) return;
    const FiltreFlou& k = *noyau;
    const double somme = somme_filtre_flou(k);
    filtres_trace("Normalisation du filtre blur : sum=%f\n", somme);
    // Weights summing to 0 cannot be normalised: the destination is left unchanged.
    if (somme == 0.0 || !gdkpixbuf_est_image(src)) return;
    const double norme = 1.0 / somme;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            double acc_r = 0.0, acc_g = 0.0, acc_b = 0.0;
            for (int i = 0; i < 5; ++i) {
                for (int j = 0; j < 5; ++j) {
                    guchar r, g, b;
                    if (!gdkpixbuf_get_pixel_color(src, x + i - 2, y + j - 2, &r, &g, &b)) continue;
                    acc_r += (r * k[i][j]) * norme;
                    acc_g += (g * k[i][j]) * norme;
                    acc_b += (b * k[i][j]) * norme;
                }
            }
            auto canal = [](double v) {
                if (v < 0) v = 0;
                if (v > 255) v = 255;
                return static_cast<guchar>(static_cast<int>(v));
            };
            gdkpixbuf_set_pixel_color(dst, x, y, canal(acc_r), canal(acc_g), canal(acc_b));
        }
    }
}

}  // namespace reference
