// Edge detection with 3x3 kernels, fast versions. Results are bit-identical
// to the straightforward loops in reference_contour.cpp:
// - each channel sum is built tap by tap in the same order (r outer, c inner),
//   in the same precision, with the same rounding after every addition;
//   taps of weight zero are left out, which changes at most the sign of a
//   zero sum, and every use of a sum ignores that sign;
// - interior pixels go through row loops the compiler vectorises, pixels
//   whose window leaves the picture go through the guarded per-pixel rule;
// - rows are independent when source and destination differ, so they run in
//   parallel. When they are the same picture, the visiting order (x outer,
//   y inner) decides what each pixel sees, and that is reproduced.

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/contour_commun.h"
#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

using namespace contour_commun;

namespace {

// Integer sums of a run, cut to bytes, every byte of a pixel: the whole
// interior run of contour in vector lanes. Compiled once per target.
ATELIER_CORPS void ligne_entiere_corps(const PixView& s, int y, int x0, int n, const std::vector<Prise>& p,
                                       std::int16_t* __restrict somme, guchar* __restrict octets) {
    somme_ligne(s, y, x0, n, p, somme);
    const int len = n * s.bpp;
    for (int i = 0; i < len; ++i) octets[i] = vers_canal(somme[i]);
}
ATELIER_CIBLE_AVX2 void ligne_entiere_avx2(const PixView& s, int y, int x0, int n, const std::vector<Prise>& p,
                                           std::int16_t* somme, guchar* octets) {
    ligne_entiere_corps(s, y, x0, n, p, somme, octets);
}
void ligne_entiere_sse2(const PixView& s, int y, int x0, int n, const std::vector<Prise>& p, std::int16_t* somme,
                        guchar* octets) {
    ligne_entiere_corps(s, y, x0, n, p, somme, octets);
}

// ---- contour ---------------------------------------------------------------

void contour_deux_images(const Cadre& k, const Filtre& f) {
    const std::vector<Prise> p = prises(f, Orientation::directe, 0);
    const bool entier = entiers_exacts(p);
    const int bpp = k.s.bpp;
    parcourir(
        k, 0, 2,
        [&](int y, int x0, int n, std::vector<double>& scratch, guchar* ligne) {
            const std::size_t len = static_cast<std::size_t>(n) * bpp;
            guchar* vers = ligne + static_cast<std::ptrdiff_t>(x0) * k.d.bpp;
            if (entier) {
                std::int16_t* somme = tampon<std::int16_t>(scratch, 2 * len);
                guchar* octets = reinterpret_cast<guchar*>(somme + len);
                if (simd_choisir(Routine::contour_ligne) == Simd::avx2)
                    ligne_entiere_avx2(k.s, y, x0, n, p, somme, octets);
                else
                    ligne_entiere_sse2(k.s, y, x0, n, p, somme, octets);
                copier_canaux(octets, bpp, vers, k.d.bpp, n);
                return;
            }
            float* somme = tampon<float>(scratch, len);
            somme_ligne(k.s, y, x0, n, p, somme);
            for (int i = 0; i < n; ++i, vers += k.d.bpp) {
                const float* v = somme + i * bpp;
                vers[0] = vers_canal(v[0]);
                vers[1] = vers_canal(v[1]);
                vers[2] = vers_canal(v[2]);
            }
        },
        [&](int x, int y, guchar* ligne) {
            float v[3];
            somme_pixel(k.s, x, y, p, v);
            guchar* q = ligne + x * k.d.bpp;
            q[0] = vers_canal(v[0]);
            q[1] = vers_canal(v[1]);
            q[2] = vers_canal(v[2]);
        });
}

}  // namespace

void contour(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre) {
    fenetre_en_avant(
        src, dst, [filtre](const Cadre& k) { contour_deux_images(k, *filtre); },
        [filtre](GdkPixbuf* s, GdkPixbuf* d) { reference::contour(s, d, filtre); });
}
