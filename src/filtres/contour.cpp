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
#include "filtres/parcours_pixels.h"
#include "filtres/contour_commun.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

using namespace contour_commun;

namespace {

// True when the two pictures' pixel memory overlaps.
bool chevauchent(const PixView& a, const PixView& b) {
    const guchar* a_fin = a.at(0, a.height - 1) + static_cast<std::size_t>(a.width) * a.bpp;
    const guchar* b_fin = b.at(0, b.height - 1) + static_cast<std::size_t>(b.width) * b.bpp;
    return a.pixels < b_fin && b.pixels < a_fin;
}

// The source and destination of a call, and the part of the source the
// destination can receive.
struct Cadre {
    PixView s, d;
    int w = 0, h = 0;  // pixels written: shared by source and destination
    bool sur_place = false;  // one picture, read as it is replaced
};

// Visits every written pixel with the shared walker (see parcours_pixels.h):
// interieur(y, x0, n, scratch, ligne) and bord(x, y, ligne), ligne being
// where row y of the result goes.
template <typename Interieur, typename Bord>
void parcourir(const Cadre& k, int avant, int apres, Interieur interieur, Bord bord) {
    parcourir_bord_interieur(k.d, k.w, k.h, k.s.width, k.s.height, avant, apres, interieur, bord, k.sur_place);
}

// Buffer of n values of T carved from a per-thread scratch vector.
template <typename T>
T* tampon(std::vector<double>& scratch, std::size_t n) {
    const std::size_t doubles = (n * sizeof(T) + sizeof(double) - 1) / sizeof(double);
    if (scratch.size() < doubles) scratch.resize(doubles);
    return reinterpret_cast<T*>(scratch.data());
}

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
                if (simd_actif() == Simd::avx2)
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

enum class Acces { deux_images, meme_image, chevauchement, rien };

// Sets up the frame of a call and says how source and destination relate.
Acces preparer(GdkPixbuf* src, GdkPixbuf* dst, Cadre& k) {
    k.s = PixView(src);
    k.d = PixView(dst);
    if (!k.s.valid() || !k.d.valid()) return Acces::rien;
    k.w = std::min(k.s.width, k.d.width);
    k.h = std::min(k.s.height, k.d.height);
    if (src == dst) return Acces::meme_image;
    if (chevauchent(k.s, k.d)) return Acces::chevauchement;
    return Acces::deux_images;
}

// Runs a filter whose window lies at or after its pixel in visiting order,
// so that its in-place result equals its two-picture result: on one picture
// rows are replaced as soon as nothing still reads them (see the walker).
// Pictures whose pixel memory partly overlaps take the reference.
template <typename Calcul, typename Reference>
void fenetre_en_avant(GdkPixbuf* src, GdkPixbuf* dst, Calcul calcul, Reference reference) {
    Cadre k;
    switch (preparer(src, dst, k)) {
        case Acces::rien: return;
        case Acces::deux_images: calcul(k); return;
        case Acces::meme_image:
            k.sur_place = true;
            calcul(k);
            return;
        case Acces::chevauchement: reference(src, dst); return;
    }
}

}  // namespace

void contour(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre) {
    fenetre_en_avant(
        src, dst, [filtre](const Cadre& k) { contour_deux_images(k, *filtre); },
        [filtre](GdkPixbuf* s, GdkPixbuf* d) { reference::contour(s, d, filtre); });
}
