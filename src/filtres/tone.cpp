/*
 * Thresholding works on each pixel's mean, while brightness and contrast fill a 256-entry table
 * first, so their floating-point work is done once per level, not per pixel.
 */
#include <array>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/parcours_pixels.h"

namespace {
using Table = TableCanal;
}  // namespace

namespace {
// Brighter than the threshold turns black; at or below it, white.
struct NoirEtBlanc {
    unsigned seuil;
    guchar operator()(unsigned moyenne) const { return moyenne > seuil ? 0 : 255; }
    ATELIER_CIBLE_AVX2 __m256i avx2(__m256i moyennes) const {
        // The compare is signed, yet matches the scalar test because a threshold of 0 to 255 fits
        // in 16 bits.
        const __m256i plus_clair = _mm256_cmpgt_epi16(moyennes, _mm256_set1_epi16(static_cast<short>(seuil)));
        return _mm256_andnot_si256(plus_clair, _mm256_set1_epi16(255));
    }
};
}  // namespace

void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil) { pour_chaque_moyenne(src, dst, NoirEtBlanc{seuil}); }

void luminosite(GdkPixbuf* src, GdkPixbuf* dst, double intensite) {
    Table table;
    for (int c = 0; c < 256; ++c) table[c] = vers_canal(c + intensite);
    appliquer_table(src, dst, table);
}

void contraste(GdkPixbuf* src, GdkPixbuf* dst, double facteur) {
    Table table;
    // With a factor of 2, level 100 gives 72 and 128 stays put.
    for (int c = 0; c < 256; ++c) table[c] = vers_canal((c - 128) * facteur + 128);
    appliquer_table(src, dst, table);
}
