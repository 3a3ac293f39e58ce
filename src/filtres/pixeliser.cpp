#include <algorithm>
#include <cstdint>

#include "filtres/algorithmes.h"
#include "filtres/parcours_pixels.h"
#include "image/pixbuf_owner.h"

// Every block is independent (read completely, then written, and blocks never
// overlap), so blocks run in parallel and the same picture may be source and
// destination. Means come from the source's block; they are written to the
// destination's pixels of that block that lie inside it. A block size of 0
// leaves the destination unchanged.
void pixeliser(GdkPixbuf* src, GdkPixbuf* dst, unsigned int bloc) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid() || bloc == 0) return;
    const std::int64_t b = bloc;
    const std::int64_t colonnes = (s.width + b - 1) / b;
    const std::int64_t rangees = (s.height + b - 1) / b;
    const int largeur_ecrite = std::min(s.width, d.width);
    const int hauteur_ecrite = std::min(s.height, d.height);
    // One block row per iteration: threads write whole rows of pixels, so
    // no cache line is shared between two of them.
#pragma omp parallel for schedule(dynamic, 1) if (en_parallele(s.width, s.height))
    for (std::int64_t rangee = 0; rangee < rangees; ++rangee) {
        for (std::int64_t colonne = 0; colonne < colonnes; ++colonne) {
            const int x0 = static_cast<int>(colonne * b);
            const int y0 = static_cast<int>(rangee * b);
            const int x1 = static_cast<int>(std::min<std::int64_t>(x0 + b, s.width));
            const int y1 = static_cast<int>(std::min<std::int64_t>(y0 + b, s.height));
            std::uint64_t somme_r = 0, somme_g = 0, somme_b = 0;
            for (int y = y0; y < y1; ++y) {
                const guchar* p = s.at(x0, y);
                for (int x = x0; x < x1; ++x, p += s.bpp) {
                    somme_r += p[0];
                    somme_g += p[1];
                    somme_b += p[2];
                }
            }
            const std::uint64_t nombre = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
            const guchar r = static_cast<guchar>(somme_r / nombre);
            const guchar g = static_cast<guchar>(somme_g / nombre);
            const guchar bl = static_cast<guchar>(somme_b / nombre);
            const int xe = std::min(x1, largeur_ecrite);
            const int ye = std::min(y1, hauteur_ecrite);
            if (x0 >= xe) continue;
            for (int y = y0; y < ye; ++y) {
                guchar* q = d.at(x0, y);
                for (int x = x0; x < xe; ++x, q += d.bpp) {
                    q[0] = r;
                    q[1] = g;
                    q[2] = bl;
                }
            }
        }
    }
}
