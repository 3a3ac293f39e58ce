#include <emmintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <cstdio>
#include <thread>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/lissage_entier.h"
#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"
#include "filtres/traces.h"

namespace {

// One non-zero weight of the kernel: its offset in the window, the weight,
// and the table of (c * K[i][j]) * norm for every channel value c (exactly
// the term a pixel adds; used pixel by pixel in place). A zero weight would
// add a zero and change nothing, so it is left out.
struct Terme {
    int di, dj;            // offset along x and y, -2..2
    std::ptrdiff_t octets;  // the same offset in bytes of the source
    const double* table;
    double poids;
};

struct NoyauPrepare {
    std::vector<double> tables;
    std::vector<Terme> termes;  // in the order of accumulation: i outer, j inner
};

NoyauPrepare preparer(const FiltreFlou& k, double norme, const PixView& s) {
    NoyauPrepare n;
    n.tables.resize(25 * 256);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            if (k[i][j] == 0.0) continue;
            double* t = &n.tables[(i * 5 + j) * 256];
            for (int c = 0; c < 256; ++c) t[c] = (c * k[i][j]) * norme;
            const std::ptrdiff_t octets =
                static_cast<std::ptrdiff_t>(j - 2) * s.rowstride + static_cast<std::ptrdiff_t>(i - 2) * s.bpp;
            n.termes.push_back({i - 2, j - 2, octets, t, k[i][j]});
        }
    return n;
}

// A pixel whose whole window lies inside the source: no checks.
inline void pixel_interieur(const PixView& s, const NoyauPrepare& n, int x, int y, guchar* out) {
    const guchar* centre = s.at(x, y);
    double r = 0.0, g = 0.0, b = 0.0;
    for (const Terme& t : n.termes) {
        const guchar* p = centre + t.octets;
        r += t.table[p[0]];
        g += t.table[p[1]];
        b += t.table[p[2]];
    }
    out[0] = vers_canal(r);
    out[1] = vers_canal(g);
    out[2] = vers_canal(b);
}

// A pixel near the border: neighbours outside the source are left out and
// the remaining weights are not renormalised.
inline void pixel_bord(const PixView& s, const NoyauPrepare& n, int x, int y, guchar* out) {
    double r = 0.0, g = 0.0, b = 0.0;
    for (const Terme& t : n.termes) {
        const int sx = x + t.di, sy = y + t.dj;
        if (!s.inside(sx, sy)) continue;
        const guchar* p = s.at(sx, sy);
        r += t.table[p[0]];
        g += t.table[p[1]];
        b += t.table[p[2]];
    }
    out[0] = vers_canal(r);
    out[1] = vers_canal(g);
    out[2] = vers_canal(b);
}

inline bool interieur(const PixView& s, int x, int y) {
    return x >= 2 && y >= 2 && x < s.width - 2 && y < s.height - 2;
}

inline void pixel(const PixView& s, const NoyauPrepare& n, int x, int y, guchar* out) {
    if (interieur(s, x, y))
        pixel_interieur(s, n, x, y, out);
    else
        pixel_bord(s, n, x, y, out);
}


// ---- Kernels of small non-negative integer weights ------------------------
//
// Every kernel of the library has non-negative integer weights summing to
// T <= 257, so a pixel's channel sum S = sum of c * K[i][j] is an integer of
// at most 255 * T <= 65535: exact in 16-bit lanes, and in any order, so the
// window is summed column by column (vertical sums first, then five of them
// side by side). The reference adds the terms (c * K[i][j]) * (1 / T) in
// doubles; each rounding is relative and below 2^-52, so that sum lies
// within 1e-11 of S / T. When T does not divide S, S / T is at least 1 / T
// away from an integer and both truncate to the same quotient q. When it
// divides S, the double sum may fall just below q: those channels (flat
// areas mostly) take the reference's double sum, pixel by pixel.
struct EntierSurPlace {
    bool valide = false;
    int rayon = 2;                 // 1 when every weight lies in the inner 3x3
    int distinctes = 0;            // distinct columns
    std::uint16_t colonne[5][5];   // [distinct column][j]: weights down y
    int indice[5];                 // distinct column of kernel column i
    std::uint16_t total = 0;
    std::uint16_t magique = 0;     // q = ((S * magique) >> 16) >> decalage
    int decalage = 0;
};

// Integer form of k, or valide = false when a weight is not a small
// non-negative integer or no exact 16-bit reciprocal of the total exists.
EntierSurPlace noyau_entier(const FiltreFlou& k) {
    EntierSurPlace e;
    double total = 0.0;
    bool interieur = true;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const double w = k[i][j];
            if (w < 0.0 || w != static_cast<double>(static_cast<int>(w)) || w > 257.0) return e;
            total += w;
            if (w != 0.0 && (i == 0 || i == 4 || j == 0 || j == 4)) interieur = false;
        }
    if (total < 1.0 || total > 257.0) return e;
    e.total = static_cast<std::uint16_t>(total);
    e.rayon = interieur ? 1 : 2;
    for (int i = 0; i < 5; ++i) {
        int trouve = -1;
        for (int c = 0; c < e.distinctes && trouve < 0; ++c) {
            bool pareil = true;
            for (int j = 0; j < 5; ++j) pareil = pareil && e.colonne[c][j] == k[i][j];
            if (pareil) trouve = c;
        }
        if (trouve < 0) {
            trouve = e.distinctes++;
            for (int j = 0; j < 5; ++j) e.colonne[trouve][j] = static_cast<std::uint16_t>(k[i][j]);
        }
        e.indice[i] = trouve;
    }
    // The first shift whose rounded-up reciprocal fits 16 bits and divides
    // every possible sum exactly (checked, not assumed).
    const std::uint32_t t = e.total;
    for (int sh = 0; sh <= 8; ++sh) {
        const std::uint64_t m = ((std::uint64_t(1) << (16 + sh)) + t - 1) / t;
        if (m >= 65536) continue;
        bool exact = true;
        for (std::uint32_t somme = 0; somme <= 255 * t && exact; ++somme)
            exact = ((somme * m) >> (16 + sh)) == somme / t;
        if (!exact) continue;
        e.magique = static_cast<std::uint16_t>(m);
        e.decalage = sh;
        e.valide = true;
        return e;
    }
    return e;
}

// Two pictures: every output pixel reads the source alone, so rows run in
// parallel. A row is cut into segments whose accumulators stay in cache; each
// weight in turn (i outer, j inner, as for a single pixel) is added to every
// byte of the segment, so each pixel still sums its terms in the same order.
// A neighbour outside the source only shortens the range a weight is added
// over. Pictures with alpha accumulate their alpha bytes too, never written.
constexpr int SEGMENT = 512;  // pixels per segment

// Adds (c * poids) * norme for each byte c to its accumulator: the same two
// roundings as one term of a pixel. Built for AVX2 as well, chosen at run
// time; vector lanes round exactly as scalar doubles do.
ATELIER_CLONES_AVX2 void ajouter_terme(double* a, const guchar* p, int octets,
                                                                     double poids, double norme) {
    for (int m = 0; m < octets; ++m) a[m] += (p[m] * poids) * norme;
}

void flou_deux_images(const PixView& s, const PixView& d, const NoyauPrepare& n, double norme) {
    const int width = s.width < d.width ? s.width : d.width;
    const int height = s.height < d.height ? s.height : d.height;
    const int bpp = s.bpp;
#pragma omp parallel
    {
        std::vector<double> acc(static_cast<std::size_t>(SEGMENT) * bpp);
#pragma omp for schedule(static)
        for (int y = 0; y < height; ++y) {
            for (int xs = 0; xs < width; xs += SEGMENT) {
                const int xe = xs + SEGMENT < width ? xs + SEGMENT : width;
                std::fill(acc.begin(), acc.begin() + static_cast<std::ptrdiff_t>(xe - xs) * bpp, 0.0);
                for (const Terme& t : n.termes) {
                    const int sy = y + t.dj;
                    if (sy < 0 || sy >= s.height) continue;
                    const int xa = xs > -t.di ? xs : -t.di;
                    const int xb = xe < s.width - t.di ? xe : s.width - t.di;
                    if (xa >= xb) continue;
                    const guchar* p = s.at(xa + t.di, sy);
                    double* a = acc.data() + static_cast<std::ptrdiff_t>(xa - xs) * bpp;
                    ajouter_terme(a, p, (xb - xa) * bpp, t.poids, norme);
                }
                guchar* q = d.at(xs, y);
                const double* a = acc.data();
                for (int x = xs; x < xe; ++x, q += d.bpp, a += bpp) {
                    q[0] = vers_canal(a[0]);
                    q[1] = vers_canal(a[1]);
                    q[2] = vers_canal(a[2]);
                }
            }
        }
    }
}


// Two pictures, integer kernel. The form of the kernel the loops below use.
struct Entier {
    bool valide = false;
    NoyauEntier n;
    DivisionParProduit division;
    int rayon = 2;            // 1 when every weight lies in the inner 3x3
    bool symetrique = false;  // K[i][j] = K[4 - i][j] = K[i][4 - j], as in every kernel of the library
    const double* termes = nullptr;  // (c * K[i][j]) * norme at [(5 * i + j) * 256 + c]
};

Entier entier(const FiltreFlou& k, const NoyauPrepare& p) {
    Entier e;
    if (!noyau_entier(k, &e.n)) return e;
    e.division = division_par_produit(e.n.somme);
    if (!e.division.valide) return e;
    e.valide = true;
    e.rayon = 1;
    e.symetrique = true;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const int w = e.n.poids[i][j];
            if (w != 0 && (i == 0 || i == 4 || j == 0 || j == 4)) e.rayon = 2;
            e.symetrique = e.symetrique && w == e.n.poids[4 - i][j] && w == e.n.poids[i][4 - j];
        }
    e.termes = p.tables.data();
    return e;
}

// Vertical sums of one window of bytes: v[i][o] = sum over j of K[i][j] x
// r[j][o], for the columns i of the kernel's inner R x R. Symmetric kernels
// add the rows two by two first and compute the three distinct columns only
// (v[3] and v[4] are then v[1] and v[0]).
template <int R, bool SYM>
ATELIER_CORPS void verticales(const Entier& e, const guchar* const r[5], int octets, std::uint16_t* const v[5]) {
    constexpr int H = R / 2;
    const auto& k = e.n.poids;
    const guchar *__restrict r0 = r[0], *__restrict r1 = r[1], *__restrict r2 = r[2], *__restrict r3 = r[3],
                                *__restrict r4 = r[4];
    if constexpr (SYM) {
        const std::uint16_t a0 = k[0][0], b0 = k[0][1], c0 = k[0][2], a1 = k[1][0], b1 = k[1][1], c1 = k[1][2],
                            a2 = k[2][0], b2 = k[2][1], c2 = k[2][2];
        std::uint16_t *__restrict v0 = v[0], *__restrict v1 = v[1], *__restrict v2 = v[2];
        // The sums never overlap the rows.
#pragma GCC ivdep
        for (int o = 0; o < octets; ++o) {
            const std::uint16_t pres = static_cast<std::uint16_t>(r1[o] + r3[o]), centre = r2[o];
            if constexpr (H == 2) {
                const std::uint16_t bord = static_cast<std::uint16_t>(r0[o] + r4[o]);
                v0[o] = static_cast<std::uint16_t>(a0 * bord + b0 * pres + c0 * centre);
                v1[o] = static_cast<std::uint16_t>(a1 * bord + b1 * pres + c1 * centre);
                v2[o] = static_cast<std::uint16_t>(a2 * bord + b2 * pres + c2 * centre);
            } else {
                v1[o] = static_cast<std::uint16_t>(b1 * pres + c1 * centre);
                v2[o] = static_cast<std::uint16_t>(b2 * pres + c2 * centre);
            }
        }
    } else {
        for (int i = 2 - H; i <= 2 + H; ++i) {
            const std::uint16_t w0 = k[i][0], w1 = k[i][1], w2 = k[i][2], w3 = k[i][3], w4 = k[i][4];
            std::uint16_t* __restrict vi = v[i];
#pragma GCC ivdep
            for (int o = 0; o < octets; ++o) {
                std::uint16_t s = static_cast<std::uint16_t>(w1 * r1[o] + w2 * r2[o] + w3 * r3[o]);
                if constexpr (H == 2) s = static_cast<std::uint16_t>(s + w0 * r0[o] + w4 * r4[o]);
                vi[o] = s;
            }
        }
    }
}

// Quotients of one run of output bytes: S[m] = sum over i of v[i][m + 3i],
// q[m] = S / T through the exact reciprocal, besoin[m] = 0xff where T
// divides a non-zero S (the double sum may then fall just below q), else 0.
template <int R>
ATELIER_CORPS void quotients(const Entier& e, const std::uint16_t* const v[5], int octets, guchar* __restrict q,
                             guchar* __restrict besoin) {
    constexpr int H = R / 2;
    const std::uint16_t *__restrict c0 = v[2 - H] + 3 * (2 - H), *__restrict c1 = v[3 - H] + 3 * (3 - H),
                                    *__restrict c2 = v[4 - H] + 3 * (4 - H), *__restrict c3 = v[3] + 9,
                                    *__restrict c4 = v[4] + 12;
    const std::uint16_t magique = e.division.magique, total = static_cast<std::uint16_t>(e.n.somme);
    const int decalage = e.division.decalage;
#pragma GCC ivdep
    for (int m = 0; m < octets; ++m) {
        std::uint16_t s = static_cast<std::uint16_t>(c0[m] + c1[m] + c2[m]);
        if constexpr (H == 2) s = static_cast<std::uint16_t>(s + c3[m] + c4[m]);
        const std::uint16_t d =
            static_cast<std::uint16_t>(static_cast<std::uint16_t>((static_cast<std::uint32_t>(s) * magique) >> 16) >>
                                       decalage);
        q[m] = static_cast<guchar>(d);
        besoin[m] = static_cast<guchar>(-((static_cast<std::uint16_t>(s - d * total) == 0) & (s != 0)));
    }
}

template <int R, bool SYM>
ATELIER_CORPS void segment_corps(const Entier& e, const guchar* const r[5], int fenetre, int octets,
                                 std::uint16_t* const v[5], const std::uint16_t* const h[5], guchar* q,
                                 guchar* besoin) {
    verticales<R, SYM>(e, r, fenetre, v);
    quotients<R>(e, h, octets, q, besoin);
}
template <int R, bool SYM>
ATELIER_CIBLE_AVX2 void segment_avx2(const Entier& e, const guchar* const r[5], int fenetre, int octets,
                                     std::uint16_t* const v[5], const std::uint16_t* const h[5], guchar* q,
                                     guchar* besoin) {
    segment_corps<R, SYM>(e, r, fenetre, octets, v, h, q, besoin);
}
template <int R, bool SYM>
void segment_sse2(const Entier& e, const guchar* const r[5], int fenetre, int octets, std::uint16_t* const v[5],
                  const std::uint16_t* const h[5], guchar* q, guchar* besoin) {
    segment_corps<R, SYM>(e, r, fenetre, octets, v, h, q, besoin);
}

using Segment = void (*)(const Entier&, const guchar* const[5], int, int, std::uint16_t* const[5],
                         const std::uint16_t* const[5], guchar*, guchar*);

template <int R>
Segment segment_pour(bool symetrique, bool avx2) {
    if (symetrique) return avx2 ? segment_avx2<R, true> : segment_sse2<R, true>;
    return avx2 ? segment_avx2<R, false> : segment_sse2<R, false>;
}

// The reference's double sum for one channel whose window lies inside the
// picture: every term of the inner R x R in the reference's order (i outer,
// j inner); the ring a 3x3 kernel leaves out adds zeros. r[j] is row y + j -
// 2 (a row of zeros outside the picture), packed three bytes per pixel;
// octet is the channel's byte in it.
template <int R>
double somme_double(const double* t, const guchar* const r[5], std::ptrdiff_t octet) {
    constexpr int H = R / 2;
    double acc = 0.0;
    for (int i = 2 - H; i <= 2 + H; ++i)
        for (int j = 2 - H; j <= 2 + H; ++j) acc += t[(5 * i + j) * 256 + r[j][octet + 3 * (i - 2)]];
    return acc;
}

// The same near the left or right edge of a source sw pixels wide, x being
// the pixel: the neighbours outside are left out.
double somme_double_bord(const double* t, const guchar* const r[5], std::ptrdiff_t octet, int x, int sw) {
    double acc = 0.0;
    for (int i = 0; i < 5; ++i) {
        if (x + i - 2 < 0 || x + i - 2 >= sw) continue;
        for (int j = 0; j < 5; ++j) acc += t[(5 * i + j) * 256 + r[j][octet + 3 * (i - 2)]];
    }
    return acc;
}

// Positions of the flagged bytes among the first 'octets' of besoin (0 or
// 0xff, zero up to the next multiple of 64), in increasing order. A mask per
// 64 bytes keeps the jumps few: the flags of photographs fall at random.
int positions(const guchar* besoin, int octets, int* liste) {
    int n = 0;
    for (int m0 = 0; m0 < octets; m0 += 64) {
        std::uint64_t mot = 0;
        for (int k = 0; k < 4; ++k)
            mot |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(besoin + m0 + 16 * k)))))
                   << (16 * k);
        for (; mot != 0; mot &= mot - 1) liste[n++] = m0 + __builtin_ctzll(mot);
    }
    return n;
}

// One thread's buffers: the vertical sums of a segment's window (five
// columns of the kernel), its quotients and flags, a row of zeros, and with
// alpha the source rows of the window packed three bytes per pixel.
struct TamponsDeuxImages {
    std::vector<std::uint16_t> verticales;
    std::vector<guchar> q, besoin, zeros, paquets;
    std::vector<int> liste;
};

// Two pictures: rows in parallel, cut into segments whose sums stay in the
// first-level cache. Every pixel takes the integer path: a neighbour outside
// the source reads as zero, which is what leaving it out of an integer sum
// amounts to. The flagged channels, rare outside flat areas, take the
// reference's double sum.
void flou_deux_images_entier(const PixView& s, const PixView& d, const Entier& e) {
    const int width = std::min(s.width, d.width);
    const int height = std::min(s.height, d.height);
    const int sw = s.width, sh = s.height;
    const bool avx2 = simd_actif() == Simd::avx2;
    const Segment segment = e.rayon == 1 ? segment_pour<3>(e.symetrique, avx2) : segment_pour<5>(e.symetrique, avx2);
    const std::size_t pas = 3 * static_cast<std::size_t>(SEGMENT + 4);  // bytes of a window
#pragma omp parallel if (en_parallele(width, height))
    {
        TamponsDeuxImages t;
        t.verticales.assign(5 * pas, 0);
        t.q.resize(pas);
        t.besoin.assign(pas + 64, 0);
        t.liste.resize(pas + 64);
        t.zeros.assign(3 * static_cast<std::size_t>(sw) + 16, 0);
        if (s.bpp != 3) t.paquets.assign(5 * pas, 0);
        std::uint16_t* v[5];
        for (int i = 0; i < 5; ++i) v[i] = t.verticales.data() + i * pas;
        if (e.symetrique) {
            v[3] = v[1];
            v[4] = v[0];
        }
        const std::uint16_t* h[5] = {v[0], v[1], v[2], v[3], v[4]};
#pragma omp for schedule(dynamic, 8)
        for (int y = 0; y < height; ++y) {
            const guchar* ligne[5];
            for (int j = 0; j < 5; ++j) {
                const int sy = y + j - 2;
                ligne[j] = sy >= 0 && sy < sh ? s.at(0, sy) : nullptr;
            }
            for (int xa = 0; xa < width; xa += SEGMENT) {
                const int xb = std::min(xa + SEGMENT, width);
                // The window: source pixels xa - 2 .. xb + 1, those outside read as zero.
                const int wa = std::max(xa - 2, 0), wb = std::min(xb + 2, sw);
                const int avant = 3 * (wa - (xa - 2)), fenetre = 3 * (wb - wa);
                const int octets = 3 * (xb - xa);
                const guchar* r[5];        // the window's rows, from pixel wa
                const guchar* rangees[5];  // the same rows, from pixel 'origine'
                int origine;
                if (s.bpp == 3) {
                    origine = 0;
                    for (int j = 0; j < 5; ++j) {
                        rangees[j] = ligne[j] ? ligne[j] : t.zeros.data();
                        r[j] = rangees[j] + 3 * wa;
                    }
                } else {
                    origine = xa - 2;
                    for (int j = 0; j < 5; ++j) {
                        guchar* p = t.paquets.data() + j * pas;
                        if (ligne[j])
                            for (int x = wa; x < wb; ++x)
                                std::memcpy(p + 3 * (x - origine), ligne[j] + 4 * static_cast<std::ptrdiff_t>(x), 3);
                        else
                            std::memset(p + avant, 0, fenetre);
                        rangees[j] = p;
                        r[j] = p + avant;
                    }
                }
                std::uint16_t* vf[5];
                for (int i = 0; i < 5; ++i) {
                    std::fill(v[i], v[i] + avant, 0);
                    std::fill(v[i] + avant + fenetre, v[i] + pas, 0);
                    vf[i] = v[i] + avant;
                }
                segment(e, r, fenetre, octets, vf, h, t.q.data(), t.besoin.data());
                std::fill(t.besoin.data() + octets, t.besoin.data() + octets + 64, 0);
                const int* liste = t.liste.data();
                const int nombre = positions(t.besoin.data(), octets, t.liste.data());
                // The flagged channels of pixels whose window lies inside
                // the source (the list is in order: the others are at its
                // ends) in one loop without jumps, so that the processor
                // runs several sums at once.
                const int m_debut = 3 * std::max(0, 2 - xa), m_fin = 3 * std::max(0, std::min(xb, sw - 2) - xa);
                int k0 = 0, k1 = nombre;
                while (k0 < k1 && liste[k0] < m_debut) ++k0;
                while (k1 > k0 && liste[k1 - 1] >= m_fin) --k1;
                const std::ptrdiff_t base = 3 * static_cast<std::ptrdiff_t>(xa - origine);
                guchar* q = t.q.data();
                if (e.rayon == 1)
                    for (int k = k0; k < k1; ++k) q[liste[k]] = vers_canal(somme_double<3>(e.termes, rangees, base + liste[k]));
                else
                    for (int k = k0; k < k1; ++k) q[liste[k]] = vers_canal(somme_double<5>(e.termes, rangees, base + liste[k]));
                auto bord = [&](int k) {
                    const int m = liste[k];
                    q[m] = vers_canal(somme_double_bord(e.termes, rangees, base + m, xa + m / 3, sw));
                };
                for (int k = 0; k < k0; ++k) bord(k);
                for (int k = k1; k < nombre; ++k) bord(k);
                guchar* dst = d.at(xa, y);
                if (d.bpp == 3)
                    std::memcpy(dst, t.q.data(), octets);
                else
                    for (int x = 0; x < xb - xa; ++x) std::memcpy(dst + 4 * x, t.q.data() + 3 * x, 3);
            }
        }
    }
}


// Same picture: pixel (x, y) reads the blurred columns to its left and the
// blurred pixels above it, as the traversal x outer, y inner leaves them,
// and the original pixels to its right and below. One rule keeps that
// result under any schedule: column x computes row y only once column x - 1
// has finished row y + 2 (the blurred part of the window is ready). Column
// x + 1 then lags behind column x, so it never overwrites a pixel that
// column x has still to read. Threads take bands of adjacent columns (few
// cache lines shared between threads) and advance each column of a band in
// turn as far as the rule allows.
constexpr int LARGEUR_BANDE = 32;  // columns per band
constexpr int TRANCHE = 64;        // rows a column advances at most per turn

// A band's columns in place, per thread: columns x0 - 2 .. x1 + 1 of every
// row, column by column, channel by channel (so that sums down a column
// read contiguous bytes). The band's own columns and the two on its right
// are copied when the band starts, still original (nothing but this band
// writes its columns, and the band on the right waits for it); each pixel
// the band blurs is written here as well as into the picture. The two
// columns on the left, blurred by the band before, are copied as far down
// as each stretch of the band's first column needs them.
struct TamponBande {
    std::vector<guchar> colonnes;
    std::uint16_t base[TRANCHE * 3];
    int x0 = 0, hauteur = 0;
    std::size_t pas = 0;  // bytes per column
    guchar* colonne(int x) { return colonnes.data() + static_cast<std::size_t>(x - (x0 - 2)) * pas; }
};

// Sets up the buffer of the band [x0, x1).
void commencer_bande(const PixView& p, int x0, int x1, TamponBande& t) {
    t.x0 = x0;
    t.hauteur = p.height;
    t.pas = static_cast<std::size_t>(p.height) * 3;
    t.colonnes.resize(static_cast<std::size_t>(LARGEUR_BANDE + 4) * t.pas);
    const int fin = std::min(x1 + 2, p.width);
    for (int y = 0; y < p.height; ++y) {
        const guchar* q = p.at(x0, y);
        for (int x = x0; x < fin; ++x, q += p.bpp) {
            guchar* c = t.colonne(x) + static_cast<std::size_t>(y) * 3;
            c[0] = q[0];
            c[1] = q[1];
            c[2] = q[2];
        }
    }
}

// Copies rows [a, b) of picture column x into the band's buffer.
void copier_colonne(const PixView& p, int x, int a, int b, TamponBande& t) {
    a = std::max(a, 0);
    b = std::min(b, p.height);
    guchar* c = t.colonne(x) + static_cast<std::size_t>(a) * 3;
    const guchar* q = p.at(x, a);
    for (int y = a; y < b; ++y, q += p.rowstride, c += 3) {
        c[0] = q[0];
        c[1] = q[1];
        c[2] = q[2];
    }
}

// In place, integer kernel: column x, rows [debut, fin), whose windows lie
// inside the picture. Columns x - 2 and x - 1 hold blurred pixels down to
// row fin + 1, column x its blurred rows above debut, the rest is original.
// The sum of every pixel but its two terms from the pixels just above it in
// its own column is computed first for the whole stretch, in vector lanes;
// then the stretch is walked down, each pixel adding those two terms from
// the pixels just written. Channels the total divides take the reference's
// double sum over the same window.
template <int H>
ATELIER_CORPS void colonne_entiere_corps(const PixView& p, const NoyauPrepare& n, const EntierSurPlace& e, int x,
                                         int debut, int fin, TamponBande& t) {
    const int R = fin - debut;
    const guchar* g[5];
    for (int i = 0; i < 5; ++i) g[i] = t.colonne(x + i - 2) + static_cast<std::size_t>(debut - 2) * 3;
    // Weights by [i][j]; the two terms above the pixel in its column wait.
    std::uint16_t w[5][5];
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) w[i][j] = e.colonne[e.indice[i]][j];
    const std::uint32_t haut2 = w[2][0], haut1 = w[2][1];
    w[2][0] = w[2][1] = 0;
    std::uint16_t* __restrict base = t.base;
#pragma GCC ivdep
    for (int m = 0; m < R * 3; ++m) {
        std::uint16_t somme = 0;
        for (int i = 2 - H; i <= 2 + H; ++i)
            for (int j = 2 - H; j <= 2 + H; ++j) somme = static_cast<std::uint16_t>(somme + w[i][j] * g[i][m + 3 * j]);
        base[m] = somme;
    }
    const std::uint32_t magique = e.magique, total = e.total;
    const int decalage = 16 + e.decalage;
    guchar* g2 = t.colonne(x) + static_cast<std::size_t>(debut - 2) * 3;
    // The two pixels above, per channel, kept in registers: the walk down
    // the column is one chain of dependent steps per channel.
    auto pas = [&](int r, int c, std::uint32_t& avant2, std::uint32_t& avant1) {
        const std::uint32_t somme = base[r * 3 + c] + haut2 * avant2 + haut1 * avant1;
        std::uint32_t v = (somme * magique) >> decalage;
        if (__builtin_expect(somme == v * total, 0)) {
            double d = 0.0;
            for (const Terme& terme : n.termes) d += terme.table[g[terme.di + 2][(r + terme.dj + 2) * 3 + c]];
            v = vers_canal(d);
        }
        g2[(r + 2) * 3 + c] = static_cast<guchar>(v);
        avant2 = avant1;
        avant1 = v;
        return static_cast<guchar>(v);
    };
    std::uint32_t r2 = g2[0], v2 = g2[1], b2 = g2[2], r1 = g2[3], v1 = g2[4], b1 = g2[5];
    guchar* q = p.at(x, debut);
    for (int r = 0; r < R; ++r, q += p.rowstride) {
        q[0] = pas(r, 0, r2, r1);
        q[1] = pas(r, 1, v2, v1);
        q[2] = pas(r, 2, b2, b1);
    }
}

template <int H>
ATELIER_CIBLE_AVX2 void colonne_entiere_avx2(const PixView& p, const NoyauPrepare& n, const EntierSurPlace& e, int x,
                                             int debut, int fin, TamponBande& t) {
    colonne_entiere_corps<H>(p, n, e, x, debut, fin, t);
}
template <int H>
void colonne_entiere_sse2(const PixView& p, const NoyauPrepare& n, const EntierSurPlace& e, int x, int debut, int fin,
                          TamponBande& t) {
    colonne_entiere_corps<H>(p, n, e, x, debut, fin, t);
}

// Rows [debut, fin) of column x in place, pixel by pixel (double terms) or,
// where the window lies inside and the kernel is an integer one, as a stretch.
void colonne_sur_place(const PixView& p, const NoyauPrepare& n, const EntierSurPlace& e, int x, int debut, int fin,
                       TamponBande& t) {
    int a = fin, b = fin;
    if (e.valide && x >= 2 && x < p.width - 2) {
        a = std::max(debut, std::min(fin, 2));
        b = std::max(a, std::min(fin, p.height - 2));
    }
    guchar resultat[3];
    auto pixels = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            pixel(p, n, x, y, resultat);
            guchar* q = p.at(x, y);
            for (int k = 0; k < 3; ++k) q[k] = resultat[k];
            if (e.valide) {
                guchar* c = t.colonne(x) + static_cast<std::size_t>(y) * 3;
                for (int k = 0; k < 3; ++k) c[k] = resultat[k];
            }
        }
    };
    pixels(debut, a);
    if (a < b) {
        if (x == t.x0) {
            copier_colonne(p, x - 2, a - 2, b + 2, t);
            copier_colonne(p, x - 1, a - 2, b + 2, t);
        }
        const bool avx2 = simd_actif() == Simd::avx2;
        if (e.rayon == 1)
            avx2 ? colonne_entiere_avx2<1>(p, n, e, x, a, b, t) : colonne_entiere_sse2<1>(p, n, e, x, a, b, t);
        else
            avx2 ? colonne_entiere_avx2<2>(p, n, e, x, a, b, t) : colonne_entiere_sse2<2>(p, n, e, x, a, b, t);
    }
    pixels(b, fin);
}

void flou_sur_place(const PixView& p, const NoyauPrepare& n, const EntierSurPlace& e) {
    const int width = p.width, height = p.height;
    std::vector<std::atomic<int>> fait(width);  // rows finished, per column
    for (auto& f : fait) f.store(0, std::memory_order_relaxed);
    const int bandes = (width + LARGEUR_BANDE - 1) / LARGEUR_BANDE;
#pragma omp parallel if (en_parallele(width, height))
    {
        const int threads = omp_get_num_threads();
        std::unique_ptr<TamponBande> t(new TamponBande);
        for (int bande = omp_get_thread_num(); bande < bandes; bande += threads) {
            const int x0 = bande * LARGEUR_BANDE;
            const int x1 = x0 + LARGEUR_BANDE < width ? x0 + LARGEUR_BANDE : width;
            if (e.valide) commencer_bande(p, x0, x1, *t);
            for (int attentes = 0; fait[x1 - 1].load(std::memory_order_relaxed) < height;) {
                bool avance = false;
                for (int x = x0; x < x1; ++x) {
                    const int debut = fait[x].load(std::memory_order_relaxed);
                    if (debut == height) continue;
                    const int gauche = x == 0 ? height : fait[x - 1].load(std::memory_order_acquire);
                    int fin = gauche == height ? height : gauche - 2;
                    if (fin > debut + TRANCHE) fin = debut + TRANCHE;
                    if (fin <= debut) continue;
                    colonne_sur_place(p, n, e, x, debut, fin, *t);
                    fait[x].store(fin, std::memory_order_release);
                    avance = true;
                }
                // Waiting for the band on the left, worked on by another
                // thread; yielding keeps it running when cores are scarce.
                if (avance)
                    attentes = 0;
                else if (++attentes > 64)
                    std::this_thread::yield();
            }
        }
    }
}

}  // namespace

void flou(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau) {
    if (noyau == nullptr) return;
    const FiltreFlou& k = *noyau;
    const double somme = somme_filtre_flou(k);
    filtres_trace("Normalisation du filtre blur : sum=%f\n", somme);
    // Weights summing to 0 cannot be normalised: the destination is left unchanged.
    if (somme == 0.0) return;
    const double norme = 1.0 / somme;
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    const NoyauPrepare n = preparer(k, norme, s);
    const EntierSurPlace e = noyau_entier(k);
    const Entier entiers = entier(k, n);
    if (src == dst)
        flou_sur_place(s, n, e);
    else if (entiers.valide)
        flou_deux_images_entier(s, d, entiers);
    else
        flou_deux_images(s, d, n, norme);
}
