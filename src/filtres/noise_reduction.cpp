// Noise reduction, fast version: rows in parallel through direct pixel
// access; the same sums in the same order as the reference.
#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/noise_reduction_commun.h"
#include "filtres/reference.h"
#include "image/pixbuf_owner.h"

void noise_reduction(GdkPixbuf* src, GdkPixbuf* dst) {
    // In place, later pixels read neighbours already replaced: that result
    // is the reference's own.
    if (src == dst) {
        reference::noise_reduction(src, dst);
        return;
    }
    const PixView s(src), d(dst);
    if (!s.valid()) return;
    const FiltreFlou& noyau = NOYAU_NOISE_REDUCTION;
    const double facteur = 1.0 / somme_filtre_flou(noyau);
    const int w = s.width, h = s.height;
    const int lw = w < d.width ? w : d.width;
    const int lh = h < d.height ? h : d.height;
#pragma omp parallel for schedule(dynamic, 8)
    for (int y = 0; y < lh; ++y) {
        for (int x = 0; x < lw; ++x) {
            // Products and sums are small integers: exact in any order.
            double ar = 0.0, ag = 0.0, ab = 0.0;
            for (int k = 0; k < 5; ++k)
                for (int m = 0; m < 5; ++m) {
                    if (!s.inside(x + k - 2, y + m - 2)) continue;
                    const guchar* p = s.at(x + k - 2, y + m - 2);
                    ar += p[0] * noyau[k][m];
                    ag += p[1] * noyau[k][m];
                    ab += p[2] * noyau[k][m];
                }
            guchar* q = d.at(x, y);
            q[0] = vers_canal(ar * facteur);
            q[1] = vers_canal(ag * facteur);
            q[2] = vers_canal(ab * facteur);
        }
    }
}
