// contour_max, fast version: white where a 3x3 kernel dominates its transpose
// and its quarter turn, then near-white pixels beside white ones turned
// white. Results are bit-identical to the straightforward loops in
// contour_reference.cpp:
// - each channel sum is built tap by tap in the same order (r outer, c inner),
//   in the same precision, with the same rounding after every addition;
//   taps of weight zero are left out, which changes at most the sign of a
//   zero sum, and every use of a sum ignores that sign;
// - interior pixels go through row loops the compiler vectorises, pixels
//   whose window leaves the picture go through the guarded per-pixel rule;
// - the window lies at or after its pixel in visiting order (x outer, y
//   inner), so rows run in parallel, even when source and destination are
//   the same picture.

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
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

namespace {

// One weight of a kernel laid over the picture: the neighbour at (x + dx, y + dy).
struct Prise {
    int dx, dy;
    float poids;
    int case_fenetre;  // r * 3 + c: the window cell it weighs
};

enum class Orientation { directe, transposee, quart_de_tour };

// Non-zero weights of one orientation of the kernel, in accumulation order.
// decalage is 0 for the window anchored at the pixel, -1 for the centred one.
std::vector<Prise> prises(const Filtre& f, Orientation o, int decalage) {
    std::vector<Prise> p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float w = 0.0f;
            switch (o) {
                case Orientation::directe: w = f[r][c]; break;
                case Orientation::transposee: w = f[c][r]; break;
                case Orientation::quart_de_tour: w = f[2 - c][r]; break;
            }
            if (w != 0.0f) p.push_back({r + decalage, c + decalage, w, r * 3 + c});
        }
    return p;
}

// Channel sums at one pixel, skipping neighbours outside the source.
template <typename T>
void somme_pixel(const PixView& s, int x, int y, const std::vector<Prise>& p, T out[3]) {
    out[0] = out[1] = out[2] = T(0);
    for (const Prise& t : p) {
        if (!s.inside(x + t.dx, y + t.dy)) continue;
        const guchar* q = s.at(x + t.dx, y + t.dy);
        const T w = static_cast<T>(t.poids);
        out[0] = out[0] + static_cast<T>(q[0]) * w;
        out[1] = out[1] + static_cast<T>(q[1]) * w;
        out[2] = out[2] + static_cast<T>(q[2]) * w;
    }
}

// Sums for n pixels of row y starting at x0, every byte of a pixel (alpha
// included, ignored later) at flat index (x - x0) * bpp + channel. Every
// tap must lie inside the source for these pixels. T is the precision of
// the sums, or int16_t for small integer weights (see entiers_exacts).
// The same with the N taps in one pass: each sum is built in a register,
// tap after tap in the same order as one tap per pass would.
template <int N, typename T>
ATELIER_CORPS void somme_ligne_n(const guchar* const* q, const T* w, int len, T* __restrict out) {
    for (int i = 0; i < len; ++i) {
        T acc = T(0);
        for (int t = 0; t < N; ++t) acc = static_cast<T>(acc + static_cast<T>(q[t][i]) * w[t]);
        out[i] = acc;
    }
}

template <typename T>
ATELIER_CORPS void somme_ligne(const PixView& s, int y, int x0, int n, const std::vector<Prise>& p, T* out) {
    const int len = n * s.bpp;
    if (p.size() <= 9) {
        const guchar* q[9];
        T w[9];
        for (std::size_t t = 0; t < p.size(); ++t) {
            q[t] = s.at(x0 + p[t].dx, y + p[t].dy);
            w[t] = static_cast<T>(p[t].poids);
        }
        switch (p.size()) {
            case 0: std::fill(out, out + len, T(0)); return;
            case 1: somme_ligne_n<1>(q, w, len, out); return;
            case 2: somme_ligne_n<2>(q, w, len, out); return;
            case 3: somme_ligne_n<3>(q, w, len, out); return;
            case 4: somme_ligne_n<4>(q, w, len, out); return;
            case 5: somme_ligne_n<5>(q, w, len, out); return;
            case 6: somme_ligne_n<6>(q, w, len, out); return;
            case 7: somme_ligne_n<7>(q, w, len, out); return;
            case 8: somme_ligne_n<8>(q, w, len, out); return;
            default: somme_ligne_n<9>(q, w, len, out); return;
        }
    }
    std::fill(out, out + len, T(0));
    for (const Prise& t : p) {
        const guchar* q = s.at(x0 + t.dx, y + t.dy);
        const T w = static_cast<T>(t.poids);
        for (int i = 0; i < len; ++i) out[i] = static_cast<T>(out[i] + static_cast<T>(q[i]) * w);
    }
}

// With integer weights whose magnitudes add up to 128 at most, every partial
// sum is an integer of magnitude 255 * 128 = 32640 at most: exact in float
// and double whatever the order, and it fits in 16 bits. Every kernel of
// the library qualifies (Kirsch has the largest total, 30).
bool entiers_exacts(const std::vector<Prise>& p) {
    float total = 0.0f;
    for (const Prise& t : p) {
        if (t.poids != std::trunc(t.poids)) return false;
        total += std::fabs(t.poids);
        if (total > 128.0f) return false;
    }
    return true;
}

void ecrire(const PixView& d, int x, int y, guchar r, guchar g, guchar b) {
    guchar* q = d.at(x, y);
    q[0] = r;
    q[1] = g;
    q[2] = b;
}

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

// The first three bytes of each of n pixels of bpp bytes, into a row of
// pixels of d_bpp bytes (alpha bytes of the destination untouched).
void copier_canaux(const guchar* de, int bpp, guchar* vers, int d_bpp, int n) {
    if (bpp == 3 && d_bpp == 3) {
        std::copy(de, de + static_cast<std::ptrdiff_t>(n) * 3, vers);
        return;
    }
    for (int i = 0; i < n; ++i, de += bpp, vers += d_bpp) {
        vers[0] = de[0];
        vers[1] = de[1];
        vers[2] = de[2];
    }
}

// ---- contour_max -----------------------------------------------------------

// First pass at one pixel from its three orientations' sums: white where the
// kernel as given dominates, else its own response. Integer sums are exact
// and give the same floats as the single-precision sums.
template <typename T>
void dominance(const T* a_brut, const T* b_brut, const T* c_brut, guchar out[3]) {
    float a[3], b[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = borne_0_255(static_cast<float>(a_brut[i]));
        b[i] = borne_0_255(static_cast<float>(b_brut[i]));
        c[i] = borne_0_255(static_cast<float>(c_brut[i]));
    }
    const float ma = (a[0] + a[1] + a[2]) / 3.0f;
    const float mb = (b[0] + b[1] + b[2]) / 3.0f;
    const float mc = (c[0] + c[1] + c[2]) / 3.0f;
    if (ma > mb && ma > mc && ma != 0.0f) {
        out[0] = out[1] = out[2] = 255;
    } else {
        out[0] = static_cast<guchar>(a[0]);
        out[1] = static_cast<guchar>(a[1]);
        out[2] = static_cast<guchar>(a[2]);
    }
}

// The three orientations' integer sums of a run; once per target.
ATELIER_CORPS void trois_sommes_corps(const PixView& s, int y, int x0, int n, const std::vector<Prise>& pa,
                                      const std::vector<Prise>& pb, const std::vector<Prise>& pc, std::int16_t* a,
                                      std::int16_t* b, std::int16_t* c) {
    somme_ligne(s, y, x0, n, pa, a);
    somme_ligne(s, y, x0, n, pb, b);
    somme_ligne(s, y, x0, n, pc, c);
}
ATELIER_CIBLE_AVX2 void trois_sommes_avx2(const PixView& s, int y, int x0, int n, const std::vector<Prise>& pa,
                                          const std::vector<Prise>& pb, const std::vector<Prise>& pc, std::int16_t* a,
                                          std::int16_t* b, std::int16_t* c) {
    trois_sommes_corps(s, y, x0, n, pa, pb, pc, a, b, c);
}
void trois_sommes_sse2(const PixView& s, int y, int x0, int n, const std::vector<Prise>& pa,
                       const std::vector<Prise>& pb, const std::vector<Prise>& pc, std::int16_t* a, std::int16_t* b,
                       std::int16_t* c) {
    trois_sommes_corps(s, y, x0, n, pa, pb, pc, a, b, c);
}

// The same decision from exact integer sums (dominance_ligne below). The
// single-precision means are the channel totals (integers 0..765, exact)
// divided by 3; that division keeps every strict order and every equality
// between such totals, and only a total of 0 gives a mean of 0. So
// comparing the totals decides alike; a total of 765 is pure white.
bool est_blanc(const guchar* q) { return q[0] == 255 && q[1] == 255 && q[2] == 255; }

// First pass of an interior run from exact integer sums, every pixel of
// BPP bytes: the bytes to write (three per pixel) and the white flags.
// Branch-free, so that the compiler vectorises it; once per target.
template <int BPP>
ATELIER_CORPS void dominance_ligne_corps(const std::int16_t* __restrict a, const std::int16_t* __restrict b,
                                         const std::int16_t* __restrict c, int n, guchar* __restrict octets,
                                         std::uint8_t* __restrict blancs) {
    for (int i = 0; i < n; ++i) {
        const int a0 = borne_0_255<int>(a[i * BPP]), a1 = borne_0_255<int>(a[i * BPP + 1]),
                  a2 = borne_0_255<int>(a[i * BPP + 2]);
        const int ta = a0 + a1 + a2;
        const int tb = borne_0_255<int>(b[i * BPP]) + borne_0_255<int>(b[i * BPP + 1]) +
                       borne_0_255<int>(b[i * BPP + 2]);
        const int tc = borne_0_255<int>(c[i * BPP]) + borne_0_255<int>(c[i * BPP + 1]) +
                       borne_0_255<int>(c[i * BPP + 2]);
        const bool blanc = (ta > tb) & (ta > tc) & (ta != 0);
        octets[i * 3] = static_cast<guchar>(blanc ? 255 : a0);
        octets[i * 3 + 1] = static_cast<guchar>(blanc ? 255 : a1);
        octets[i * 3 + 2] = static_cast<guchar>(blanc ? 255 : a2);
        blancs[i] = blanc | (ta == 765);
    }
}
template <int BPP>
ATELIER_CIBLE_AVX2 void dominance_ligne_avx2(const std::int16_t* a, const std::int16_t* b, const std::int16_t* c,
                                             int n, guchar* octets, std::uint8_t* blancs) {
    dominance_ligne_corps<BPP>(a, b, c, n, octets, blancs);
}
template <int BPP>
void dominance_ligne_sse2(const std::int16_t* a, const std::int16_t* b, const std::int16_t* c, int n, guchar* octets,
                          std::uint8_t* blancs) {
    dominance_ligne_corps<BPP>(a, b, c, n, octets, blancs);
}
void dominance_ligne(int bpp, const std::int16_t* a, const std::int16_t* b, const std::int16_t* c, int n,
                     guchar* octets, std::uint8_t* blancs) {
    const bool avx2 = simd_actif() == Simd::avx2;
    if (bpp == 3)
        avx2 ? dominance_ligne_avx2<3>(a, b, c, n, octets, blancs) : dominance_ligne_sse2<3>(a, b, c, n, octets, blancs);
    else
        avx2 ? dominance_ligne_avx2<4>(a, b, c, n, octets, blancs) : dominance_ligne_sse2<4>(a, b, c, n, octets, blancs);
}

// Flags the pixels of a row the second pass may turn white: no channel at
// 255 and a channel mean (remainder dropped) above 200, i.e. a total of 603
// or more.
template <int BPP>
ATELIER_CORPS void candidats_corps(const guchar* __restrict q, int w, std::uint8_t* __restrict c) {
    for (int x = 0; x < w; ++x) {
        const int r = q[x * BPP], g = q[x * BPP + 1], b = q[x * BPP + 2];
        c[x] = (r != 255) & (g != 255) & (b != 255) & (r + g + b >= 603);
    }
}
template <int BPP>
ATELIER_CIBLE_AVX2 void candidats_avx2(const guchar* q, int w, std::uint8_t* c) {
    candidats_corps<BPP>(q, w, c);
}
template <int BPP>
void candidats_sse2(const guchar* q, int w, std::uint8_t* c) {
    candidats_corps<BPP>(q, w, c);
}
void reperer_candidats(int bpp, const guchar* q, int w, std::uint8_t* c) {
    const bool avx2 = simd_actif() == Simd::avx2;
    if (bpp == 3)
        avx2 ? candidats_avx2<3>(q, w, c) : candidats_sse2<3>(q, w, c);
    else
        avx2 ? candidats_avx2<4>(q, w, c) : candidats_sse2<4>(q, w, c);
}

void contour_max_deux_images(const Cadre& k, const Filtre& f) {
    const std::vector<Prise> pa = prises(f, Orientation::directe, 0);
    const std::vector<Prise> pb = prises(f, Orientation::transposee, 0);
    const std::vector<Prise> pc = prises(f, Orientation::quart_de_tour, 0);
    const bool entier = entiers_exacts(pa);  // the three hold the same weights
    const int bpp = k.s.bpp;
    // Which written pixels the first pass left pure white.
    std::vector<std::uint8_t> blanc(static_cast<std::size_t>(k.w) * k.h);
    auto ligne = [&]<typename T>(int y, int x0, int n, std::vector<double>& scratch, guchar* vers, T) {
        const std::size_t len = static_cast<std::size_t>(n) * bpp;
        T* a = tampon<T>(scratch, 3 * len);
        T* b = a + len;
        T* c = b + len;
        if constexpr (std::is_same_v<T, std::int16_t>) {
            if (simd_actif() == Simd::avx2)
                trois_sommes_avx2(k.s, y, x0, n, pa, pb, pc, a, b, c);
            else
                trois_sommes_sse2(k.s, y, x0, n, pa, pb, pc, a, b, c);
        } else {
            somme_ligne(k.s, y, x0, n, pa, a);
            somme_ligne(k.s, y, x0, n, pb, b);
            somme_ligne(k.s, y, x0, n, pc, c);
        }
        guchar* q = vers + static_cast<std::ptrdiff_t>(x0) * k.d.bpp;
        std::uint8_t* q_blanc = &blanc[static_cast<std::size_t>(y) * k.w + x0];
        if constexpr (std::is_same_v<T, std::int16_t>) {
            thread_local std::vector<guchar> octets;
            octets.resize(static_cast<std::size_t>(n) * 3);
            dominance_ligne(bpp, a, b, c, n, octets.data(), q_blanc);
            copier_canaux(octets.data(), 3, q, k.d.bpp, n);
        } else {
            for (int i = 0; i < n; ++i, q += k.d.bpp) {
                dominance(a + i * bpp, b + i * bpp, c + i * bpp, q);
                q_blanc[i] = est_blanc(q);
            }
        }
    };
    parcourir(
        k, 0, 2,
        [&](int y, int x0, int n, std::vector<double>& scratch, guchar* vers) {
            if (entier)
                ligne(y, x0, n, scratch, vers, std::int16_t());
            else
                ligne(y, x0, n, scratch, vers, float());
        },
        [&](int x, int y, guchar* vers) {
            float a[3], b[3], c[3];
            somme_pixel(k.s, x, y, pa, a);
            somme_pixel(k.s, x, y, pb, b);
            somme_pixel(k.s, x, y, pc, c);
            guchar* q = vers + x * k.d.bpp;
            dominance(a, b, c, q);
            blanc[static_cast<std::size_t>(y) * k.w + x] = est_blanc(q);
        });

    // Second pass. The window of (x, y) lies at or after it in visiting
    // order, so it must see the first pass's result: the map above for the
    // pixels written, the destination itself for those beyond the source,
    // which nothing writes.
    const PixView& d = k.d;
#pragma omp parallel if (en_parallele(k.w, k.h))
    {
        std::vector<std::uint8_t> candidats(static_cast<std::size_t>(k.w) + 8, 0);
#pragma omp for schedule(dynamic, 16)
        for (int y = 0; y < k.h; ++y) {
            // Near-white pixels (no channel at 255, mean above 200) are few:
            // they are found first, without branches.
            reperer_candidats(d.bpp, d.at(0, y), k.w, candidats.data());
            for (int x0 = 0; x0 < k.w; x0 += 8) {
                std::uint64_t huit;
                std::memcpy(&huit, candidats.data() + x0, 8);
                if (huit == 0) continue;
                for (int x = x0; x < std::min(x0 + 8, k.w); ++x) {
                    if (!candidats[x]) continue;
                    bool voisin_blanc = false;
                    for (int r = 0; r < 3 && !voisin_blanc; ++r)
                        for (int c = 0; c < 3; ++c) {
                            const int vx = x + r, vy = y + c;
                            if (!d.inside(vx, vy)) continue;
                            if (vx < k.w && vy < k.h ? blanc[static_cast<std::size_t>(vy) * k.w + vx] != 0
                                                     : est_blanc(d.at(vx, vy)))
                                voisin_blanc = true;
                        }
                    if (voisin_blanc) ecrire(d, x, y, 255, 255, 255);
                }
            }
        }
    }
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

void contour_max(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre) {
    fenetre_en_avant(
        src, dst, [filtre](const Cadre& k) { contour_max_deux_images(k, *filtre); },
        [filtre](GdkPixbuf* s, GdkPixbuf* d) { reference::contour_max(s, d, filtre); });
}
