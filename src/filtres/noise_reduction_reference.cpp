// Noise reduction, reference version: the 5x5 weighted sum of every pixel
// through the guarded accessors, x outer and y inner, missing neighbours
// skipped.
#include "filtres/canal.h"
#include "filtres/noise_reduction_commun.h"
#include "filtres/reference.h"
#include "image/gdkpixbuf_accessors.h"

namespace reference {

void noise_reduction(GdkPixbuf* src, GdkPixbuf* dst) {
    if (!gdkpixbuf_est_image(src)) return;
    const FiltreFlou& noyau = NOYAU_NOISE_REDUCTION;
    const double facteur = 1.0 / somme_filtre_flou(noyau);
    const int w = gdk_pixbuf_get_width(src);
    const int h = gdk_pixbuf_get_height(src);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            double ar = 0.0, ag = 0.0, ab = 0.0;
            for (int k = 0; k < 5; ++k) {
                for (int l = 0; l < 5; ++l) {
                    guchar r, g, b;
                    if (!gdkpixbuf_get_pixel_color(src, x + k - 2, y + l - 2, &r, &g, &b)) continue;
                    ar += r * noyau[k][l];
                    ag += g * noyau[k][l];
                    ab += b * noyau[k][l];
                }
            }
            gdkpixbuf_set_pixel_color(dst, x, y, vers_canal(ar * facteur), vers_canal(ag * facteur), vers_canal(ab * facteur));
        }
    }
}

}  // namespace reference
