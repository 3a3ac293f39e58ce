/*
 * Greys a picture by passing each pixel's mean through unchanged; the scalar and AVX2 forms must
 * give the same values.
 */
#include "filtres/algorithmes.h"
#include "filtres/parcours_pixels.h"

namespace {
// The mean itself is the grey.
struct Gris {
    guchar operator()(unsigned moyenne) const { return static_cast<guchar>(moyenne); }
    ATELIER_CIBLE_AVX2 __m256i avx2(__m256i moyennes) const { return moyennes; }
};
}  // namespace

void niveau_de_gris(GdkPixbuf* src, GdkPixbuf* dst) { pour_chaque_moyenne(src, dst, Gris{}); }
