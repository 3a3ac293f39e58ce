#include <emmintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <cstdio>
#include <thread>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/flou_sur_place.h"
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


// Two pictures, any other kernel: every output pixel reads the source alone,
// so rows run in parallel. A row is cut into segments whose accumulators stay in cache; each
// weight in turn (i outer, j inner, as for a single pixel) is added to every
// byte of the segment, so each pixel still sums its terms in the same order.
// A neighbour outside the source only shortens the range a weight is added
// over. Pictures with alpha accumulate their alpha bytes too, never written.
constexpr int SEGMENT = 512;  // pixels per segment

// Adds (c * poids) * norme for each byte c to its accumulator: the same two
// roundings as one term of a pixel. Built for AVX2 as well, chosen at run
// time; vector lanes round exactly as scalar doubles do.
ATELIER_CORPS void ajouter_terme_corps(double* a, const guchar* p, int octets, double poids, double norme) {
    for (int m = 0; m < octets; ++m) a[m] += (p[m] * poids) * norme;
}
ATELIER_DEUX_COPIES(Routine::flou_terme, void, ajouter_terme,
                    (double* a, const guchar* p, int octets, double poids, double norme), (a, p, octets, poids, norme))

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


// ---- Kernels of small non-negative integer weights ------------------------
//
// Every kernel of the library has non-negative integer weights summing to
// T <= 257, so a pixel's channel sum S = sum of c * K[i][j] is an integer of
// at most 255 * T <= 65535: exact in 16-bit lanes, and in any order. The reference adds the terms (c * K[i][j]) * (1 / T) in
// doubles; each rounding is relative and below 2^-52, so that sum lies
// within 1e-11 of S / T. When T does not divide S, S / T is at least 1 / T
// away from an integer and both truncate to the same quotient q. When it
// divides S, the double sum may fall just below q: those channels (flat
// areas mostly) take the reference's double sum over the same window. A
// neighbour outside the picture adds a zero to S and, in that double sum,
// (0 x K[i][j]) x norme = +0 to a sum of non-negative terms, which changes
// nothing: it reads as a zero byte, and borders need no case of their own.
// The form of an integer kernel the loops below use.
struct Entier {
    bool valide = false;
    NoyauEntier n;
    DivisionParProduit division;
    int rayon = 2;            // 1 when every weight lies in the inner 3x3
    bool symetrique = false;  // K[i][j] = K[4 - i][j] = K[i][4 - j], as in every kernel of the library
    bool transposable = false;  // symetrique and K[i][j] = K[j][i] too, as in every kernel of the library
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
    e.transposable = true;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const int w = e.n.poids[i][j];
            if (w != 0 && (i == 0 || i == 4 || j == 0 || j == 4)) e.rayon = 2;
            e.symetrique = e.symetrique && w == e.n.poids[4 - i][j] && w == e.n.poids[i][4 - j];
            e.transposable = e.transposable && w == e.n.poids[j][i];
        }
    e.transposable = e.transposable && e.symetrique;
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
ATELIER_SANS_RECOUVREMENT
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
ATELIER_SANS_RECOUVREMENT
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
ATELIER_SANS_RECOUVREMENT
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

// Two pictures, integer kernel: rows in parallel, cut into segments whose
// sums stay in the first-level cache; the window summed column by column
// (vertical sums first, then five of them side by side). Every pixel takes the integer path: a neighbour outside
// the source reads as zero, which is what leaving it out of an integer sum
// amounts to. The flagged channels, rare outside flat areas, take the
// reference's double sum.
void flou_deux_images_entier(const PixView& s, const PixView& d, const Entier& e) {
    const int width = std::min(s.width, d.width);
    const int height = std::min(s.height, d.height);
    const int sw = s.width, sh = s.height;
    const bool avx2 = simd_choisir(Routine::flou_segments) == Simd::avx2;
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


// ---- Same picture -----------------------------------------------------------
//
// Pixel (x, y) reads the blurred columns to its left and the blurred pixels
// above it, as the traversal x outer, y inner leaves them, and the original
// pixels to its right and below: with a window reaching H pixels each way,
// its result depends on the results of (x - 1, y + H) and (x, y - 1) and of
// the pixels those depend on. Pixels with the same y + (H + 1) x depend on
// none of each other, and each such line needs only the lines before it:
// that is the order kept here. The picture is cut into bands of adjacent
// columns; threads take turns on them, each on the leftmost band that is
// free and may advance (so that a thread taken off its core holds up one
// band, not the threads behind it). A band holds its columns and H on each
// side with column l shifted down by (H + 1) l rows, so that one of those
// lines is one row of the band's buffer (a step) and the window of every
// pixel of the step sits at the same offsets: the step is a row of vector
// lanes. A band starts its row r once
// the band on its left has written the pixels that row reads; the band on
// its right then lags behind it and never overwrites a pixel it has still
// to read.
//
// A band of L columns: its buffer's rows have PAS lanes (L + 4 pixels, and a
// spare one) and it keeps RANGEES of them, the window's 4H + 1 and room to
// advance before they are moved back to the front.
template <int L>
struct Largeur {
    static constexpr int PAS = 3 * (L + 4) + 4;
    static constexpr int RANGEES = L <= 32 ? 64 : 32;  // within the first-level cache
};
constexpr int LARGEUR_BANDE = 32;  // columns per band of the other kernels, and of the integer ones with many threads
constexpr int PUBLIER = 8;         // steps between two reports of a band's progress

// A band's state between the turns threads take on it: rows 'premiere' .. 'premiere + RANGEES - 1' of the
// skewed columns (lane 3 l + c: column x0 - H + l, channel c; a pixel
// outside the picture reads zero), and the results of one step.
template <int L>
struct alignas(64) Bande : Largeur<L> {  // one per cache line: neighbouring bands run on other cores
    using Largeur<L>::PAS;
    using Largeur<L>::RANGEES;
    std::vector<std::uint16_t> rangees = std::vector<std::uint16_t>(static_cast<std::size_t>(RANGEES) * PAS);
    std::uint16_t sortie[3 * L + 1] = {};
    guchar besoin[3 * L + 64];
    int liste[3 * L + 64];
    int premiere = 0;
    int pas = 0;           // the next step; 0 before the band starts
    int permis = 0;        // what the band on the left had finished when last read
    std::uint16_t* rangee(int r) { return rangees.data() + static_cast<std::ptrdiff_t>(r - premiere) * PAS; }
};

// One step: c is the step's row from its first own lane, the window's term
// (i, j) of output lane m being c[((H + 1)(i - 2) + j - 2) PAS + 3 (i - 2) +
// m]. Quotients into sortie, flags as in quotients(), for a whole band's
// width (a number of lanes known here makes the loop plain vector code). A
// symmetric kernel adds the four (or two) terms of equal weight first, and
// a transposable one those of (a, b) and (b, a) as well: sums of integers,
// in any order the same.
enum class Symetrie { aucune, miroirs, transposable };

template <int H, Symetrie SYM, int L>
ATELIER_CORPS void etape(const std::uint16_t (&w)[5][5], const DivisionParProduit& division,
                         const std::uint16_t* __restrict c, std::uint16_t* __restrict sortie,
                         guchar* __restrict besoin) {
    constexpr int S = H + 1;
    constexpr int octets = 3 * L, PAS = Largeur<L>::PAS;  // a narrower band computes lanes it does not use
    const std::uint16_t magique = division.magique, total = static_cast<std::uint16_t>(division.somme);
    const int decalage = division.decalage;
ATELIER_SANS_RECOUVREMENT
    for (int m = 0; m < octets; ++m) {
        auto v = [&](int i, int j) -> std::uint16_t { return c[(S * (i - 2) + (j - 2)) * PAS + 3 * (i - 2) + m]; };
        // The terms of (2 + a, 2 + b) and its mirror images.
        auto miroirs = [&](int a, int b) {
            std::uint16_t g = v(2 + a, 2 + b);
            if (a > 0) g = static_cast<std::uint16_t>(g + v(2 - a, 2 + b));
            if (b > 0) g = static_cast<std::uint16_t>(g + v(2 + a, 2 - b));
            if (a > 0 && b > 0) g = static_cast<std::uint16_t>(g + v(2 - a, 2 - b));
            return g;
        };
        std::uint16_t s = 0;
        auto terme = [&](int a, int b, std::uint16_t g) { s = static_cast<std::uint16_t>(s + w[2 + a][2 + b] * g); };
        auto paire = [&](int a, int b) { return static_cast<std::uint16_t>(miroirs(a, b) + miroirs(b, a)); };
        if constexpr (SYM == Symetrie::transposable) {
            // Written out: a loop over a <= b is left scalar by the compiler.
            terme(0, 0, miroirs(0, 0));
            terme(0, 1, paire(0, 1));
            terme(1, 1, miroirs(1, 1));
            if constexpr (H == 2) {
                terme(0, 2, paire(0, 2));
                terme(1, 2, paire(1, 2));
                terme(2, 2, miroirs(2, 2));
            }
        } else if constexpr (SYM == Symetrie::miroirs) {
            for (int a = 0; a <= H; ++a)
                for (int b = 0; b <= H; ++b) s = static_cast<std::uint16_t>(s + w[2 + a][2 + b] * miroirs(a, b));
        } else {
            for (int i = 2 - H; i <= 2 + H; ++i)
                for (int j = 2 - H; j <= 2 + H; ++j) s = static_cast<std::uint16_t>(s + w[i][j] * v(i, j));
        }
        const std::uint16_t d =
            static_cast<std::uint16_t>(static_cast<std::uint16_t>((static_cast<std::uint32_t>(s) * magique) >> 16) >>
                                       decalage);
        sortie[m] = d;
        besoin[m] = static_cast<guchar>(-((static_cast<std::uint16_t>(s - d * total) == 0) & (s != 0)));
    }
}

// The reference's double sum for output lane m of a step, in its order,
// without the terms of zero weights: each is (c x 0) x norme = +0, and a sum
// of non-negative terms from +0 is the same with or without them.
template <int H, int L>
double somme_double_etape(const double* t, const std::uint16_t (&w)[5][5], const std::uint16_t* c, int m) {
    constexpr int S = H + 1, PAS = Largeur<L>::PAS;
    double acc = 0.0;
    for (int i = 2 - H; i <= 2 + H; ++i)
        for (int j = 2 - H; j <= 2 + H; ++j)
            if (w[i][j] != 0) acc += t[(5 * i + j) * 256 + c[(S * (i - 2) + (j - 2)) * PAS + 3 * (i - 2) + m]];
    return acc;
}

// Progress of a band: the steps it has finished and written. One per cache
// line: the band on the right reads it while this one writes the next.
struct alignas(64) Avancement {
    std::atomic<int> etapes{0};
    std::atomic<bool> prise{false};  // a thread is working on the band
};

// Rows ahead of the band's first column that are asked from memory early:
// a band walks L + 4 columns at once, more streams than the processor follows.
constexpr int AVANCE_MEMOIRE = 24;

// Reads of the left band's progress before a band waiting on it is left.
constexpr int ATTENTES = 1 << 14;

// Advances the band [x0, x1) in place as far as the band on the left
// allows; true once it is finished. gauche is the progress of the band on
// the left (null for the first band), moi this band's. A band kept waiting
// a while is left for another turn: the thread on its left may have been
// taken off its core, and other bands may be ready. Without CALCUL a step
// writes back its own pixels unchanged: the cost of the order alone.
template <int H, Symetrie SYM, bool CALCUL, int L>
ATELIER_CORPS bool bande_corps(const PixView& p, const Entier& e, int x0, int x1, Bande<L>& t,
                               const std::atomic<int>* gauche, std::atomic<int>& moi) {
    constexpr int S = H + 1, M = S * H + H;  // the skew; rows a window reaches on each side of its step
    constexpr int PAS = Largeur<L>::PAS, RANGEES = Largeur<L>::RANGEES;
    const int wb = x1 - x0, voies = wb + 2 * H, hauteur = p.height;
    std::uint16_t w[5][5];
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) w[i][j] = static_cast<std::uint16_t>(e.n.poids[i][j]);
    // Lane l holds column x0 - H + l; lanes [xa, xb) lie inside the picture.
    const int xa = std::max(0, H - x0), xb = std::min(voies, p.width - x0 + H);
    const std::ptrdiff_t avance = p.bpp - static_cast<std::ptrdiff_t>(S) * p.rowstride;  // to the next lane
    const guchar* dernier = p.at(p.width - 1, hauteur - 1);  // no byte follows it
    const guchar* debut_rangee = p.at(x0 - H + xa, 0);
    const std::ptrdiff_t octets_rangee = static_cast<std::ptrdiff_t>(xb - xa) * p.bpp;
    if (!gauche) t.permis = std::numeric_limits<int>::max();
    // Row r reads the left band's results at its step r + S wb.
    auto lisible = [&](int r) {
        for (int attentes = 0; t.permis <= r + S * L; ++attentes) {
            if (attentes == ATTENTES) return false;
            t.permis = gauche->load(std::memory_order_acquire);
        }
        return true;
    };
    auto entrer = [&](int r) {
        if (r + AVANCE_MEMOIRE >= 0 && r + AVANCE_MEMOIRE < hauteur) {
            const guchar* a = debut_rangee + static_cast<std::ptrdiff_t>(r + AVANCE_MEMOIRE) * p.rowstride;
            for (std::ptrdiff_t o = 0; o < octets_rangee + 63; o += 64) __builtin_prefetch(a + std::min(o, octets_rangee - 1));
        }
        std::uint16_t* b = t.rangee(r);
        // Lane l holds pixel y = r - S l: lanes (r - hauteur) / S < l <= r / S.
        const int la = std::max(xa, r >= hauteur ? (r - hauteur) / S + 1 : 0);
        const int lb = std::max(la, std::min(xb, r >= 0 ? r / S + 1 : 0));
        std::fill(b, b + 3 * la, 0);
        std::fill(b + 3 * lb, b + PAS, 0);
        // Lane l's pixel as an offset from the first pixel: an address is
        // made only for lanes inside the picture.
        const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(r - S * la) * p.rowstride +
                                 static_cast<std::ptrdiff_t>(x0 - H + la) * p.bpp;
        auto pixel = [&](int l) -> const guchar* { return p.pixels + (o + (l - la) * avance); };
        // Four bytes a pixel, the fourth overwritten by the next lane or
        // cleared after the last; the picture's last pixel has no fourth.
        const int fin_rapide = lb - (lb > la && pixel(lb - 1) == dernier && p.bpp == 3);
        const __m128i zero = _mm_setzero_si128();
        int l = la;
        // Copies the byte stores below cannot be taken to change.
        const guchar* const pixels = p.pixels;
        const std::ptrdiff_t voie = avance;
        for (std::ptrdiff_t decalage = o; l < fin_rapide; ++l, decalage += voie) {
            std::uint32_t quatre;
            std::memcpy(&quatre, pixels + decalage, 4);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(b + 3 * l),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(quatre)), zero));
        }
        if (l < lb) std::copy(pixel(l), pixel(l) + 3, b + 3 * l);
        b[3 * lb] = 0;
    };
    const int premier = S * H, fin = hauteur + S * (H + wb - 1);  // steps with a lane inside
    if (t.pas == 0) {
        if (!lisible(premier + M - 1)) return false;
        t.premiere = premier - M;
        std::fill(t.besoin + 3 * L, t.besoin + 3 * L + 64, 0);  // a step writes those before
        for (int r = premier - M; r < premier + M; ++r) entrer(r);
        t.pas = premier;
    }
    for (int pas = t.pas; pas < fin; ++pas) {
        if (!lisible(pas + M)) {
            t.pas = pas;
            moi.store(pas, std::memory_order_release);
            return false;
        }
        if (pas + M - t.premiere >= RANGEES) {
            std::copy(t.rangee(pas - M), t.rangee(pas + M), t.rangees.data());
            t.premiere = pas - M;
        }
        entrer(pas + M);
        const std::uint16_t* c = t.rangee(pas) + 3 * H;
        if constexpr (CALCUL)
            etape<H, SYM, L>(w, e.division, c, t.sortie, t.besoin);
        else
            std::copy(c, c + 3 * L, t.sortie);
        // Own lanes holding a pixel of the picture: y = pas - S l.
        const int la = std::max(H, pas >= hauteur ? (pas - hauteur) / S + 1 : 0);
        const int lb = std::min(H + wb, pas / S + 1);
        const int ma = 3 * (la - H), mb = 3 * (lb - H);
        const int nombre = CALCUL ? positions(t.besoin, 3 * L, t.liste) : 0;
        for (int k = 0; k < nombre; ++k) {
            const int m = t.liste[k];
            if (m >= ma && m < mb) t.sortie[m] = vers_canal(somme_double_etape<H, L>(e.termes, w, c, m));
        }
        std::copy(t.sortie + ma, t.sortie + mb, t.rangee(pas) + 3 * la);
        if (la < lb) {
            // Every result is a quotient 0..255: the low byte of its lane.
            guchar octets[3 * L + 1];
            for (int m = 0; m < 3 * L + 1; ++m) octets[m] = static_cast<guchar>(t.sortie[m]);
            // Lane l's pixel by its offset from the first pixel, as above.
            std::ptrdiff_t o = static_cast<std::ptrdiff_t>(pas - S * la) * p.rowstride +
                               static_cast<std::ptrdiff_t>(x0 - H + la) * p.bpp;
            // Without alpha, four bytes a pixel: the fourth is the red of
            // the pixel on the right, which this band has read already and
            // writes at a later step; not so for its last column.
            const int fin_rapide = p.bpp == 3 ? std::min(lb, H + wb - 1) : la;
            const guchar* q = octets + ma;
            // Copies the byte stores cannot be taken to change.
            guchar* const pixels = p.pixels;
            const std::ptrdiff_t voie = avance;
            int l = la;
            for (; l < fin_rapide; ++l, o += voie, q += 3) std::memcpy(pixels + o, q, 4);
            for (; l < lb; ++l, o += voie, q += 3) std::memcpy(pixels + o, q, 3);
        }
        if ((pas + 1) % PUBLIER == 0) moi.store(pas + 1, std::memory_order_release);
    }
    t.pas = fin;
    moi.store(std::numeric_limits<int>::max(), std::memory_order_release);
    return true;
}
template <int H, Symetrie SYM, bool CALCUL, int L>
ATELIER_CIBLE_AVX2 bool bande_avx2(const PixView& p, const Entier& e, int x0, int x1, Bande<L>& t,
                                   const std::atomic<int>* gauche, std::atomic<int>& moi) {
    return bande_corps<H, SYM, CALCUL, L>(p, e, x0, x1, t, gauche, moi);
}
template <int H, Symetrie SYM, bool CALCUL, int L>
bool bande_sse2(const PixView& p, const Entier& e, int x0, int x1, Bande<L>& t, const std::atomic<int>* gauche,
                std::atomic<int>& moi) {
    return bande_corps<H, SYM, CALCUL, L>(p, e, x0, x1, t, gauche, moi);
}

template <int L>
using FonctionBande = bool (*)(const PixView&, const Entier&, int, int, Bande<L>&, const std::atomic<int>*,
                               std::atomic<int>&);

template <int H, int L>
FonctionBande<L> bande_pour(const Entier& e, bool avx2, bool calcul) {
    using enum Symetrie;
    if (!calcul) return avx2 ? bande_avx2<H, aucune, false, L> : bande_sse2<H, aucune, false, L>;
    if (e.transposable) return avx2 ? bande_avx2<H, transposable, true, L> : bande_sse2<H, transposable, true, L>;
    if (e.symetrique) return avx2 ? bande_avx2<H, miroirs, true, L> : bande_sse2<H, miroirs, true, L>;
    return avx2 ? bande_avx2<H, aucune, true, L> : bande_sse2<H, aucune, true, L>;
}

template <int L>
void flou_sur_place_entier(const PixView& p, const Entier& e, bool calcul) {
    const int bandes = (p.width + L - 1) / L;
    std::vector<Avancement> fait(bandes);
    const bool avx2 = simd_choisir(Routine::flou_bandes) == Simd::avx2;
    const FonctionBande<L> bande =
        e.rayon == 1 ? bande_pour<1, L>(e, avx2, calcul) : bande_pour<2, L>(e, avx2, calcul);
    // Each band's state, so that any thread may take the next turn on it.
    std::vector<Bande<L>> etats(bandes);
    const int H = e.rayon, S = H + 1, M = S * H + H;
#pragma omp parallel if (en_parallele(p.width, p.height))
    {
        // Turns go to the leftmost band that is free and may advance.
        for (int debut = 0, vaines = 0;;) {
            while (debut < bandes && fait[debut].etapes.load(std::memory_order_acquire) == std::numeric_limits<int>::max())
                ++debut;
            if (debut == bandes) break;
            bool avance = false;
            for (int b = debut; b < bandes; ++b) {
                Avancement& f = fait[b];
                const int etapes = f.etapes.load(std::memory_order_relaxed);
                if (f.prise.load(std::memory_order_relaxed) || etapes == std::numeric_limits<int>::max()) continue;
                // Its next row reads the left band's results at step
                // etapes + M + S wb or below (see bande_corps).
                if (b > 0 && fait[b - 1].etapes.load(std::memory_order_relaxed) <=
                                 std::max(etapes, S * H) + M + S * L)
                    continue;
                bool libre = false;
                if (!f.prise.compare_exchange_strong(libre, true, std::memory_order_acquire)) continue;
                const int x0 = b * L;
                const int avant = f.etapes.load(std::memory_order_relaxed);
                bande(p, e, x0, std::min(x0 + L, p.width), etats[b], b > 0 ? &fait[b - 1].etapes : nullptr,
                      f.etapes);
                avance = f.etapes.load(std::memory_order_relaxed) != avant;
                f.prise.store(false, std::memory_order_release);
                if (avance) break;
            }
            // Nothing could advance: the bands being worked on are ahead.
            if (avance)
                vaines = 0;
            else if (++vaines > 16)
                std::this_thread::yield();
        }
    }
}

// Bands as wide as the thread count allows. A band starts once the band on
// its left is S L steps ahead, each step costing about L: with P threads
// the start takes about P S L^2 of P x (width x height) / P. Wider bands
// have a smaller share of overlap columns and longer runs of each row, and
// suit few threads; the widest band keeps that start under 2 % of the work.
void flou_sur_place_entier(const PixView& p, const Entier& e, bool calcul = true) {
    const long fils = en_parallele(p.width, p.height) ? omp_get_max_threads() : 1;
    const long travail = static_cast<long>(p.width) * p.height;
    auto depart = [&](long l) { return fils * fils * (e.rayon + 1) * l * l * 50 <= travail; };
    if (depart(128))
        flou_sur_place_entier<128>(p, e, calcul);
    else if (depart(64))
        flou_sur_place_entier<64>(p, e, calcul);
    else
        flou_sur_place_entier<32>(p, e, calcul);
}

// Same picture, any other kernel: the same order, column by column. Column
// x computes row y only once column x - 1 has finished row y + 2; threads
// take bands of adjacent columns and advance each column of a band in turn
// as far as that allows.
constexpr int TRANCHE = 64;  // rows a column advances at most per turn

void flou_sur_place(const PixView& p, const NoyauPrepare& n) {
    const int width = p.width, height = p.height;
    std::vector<std::atomic<int>> fait(width);  // rows finished, per column
    for (auto& f : fait) f.store(0, std::memory_order_relaxed);
    const int bandes = (width + LARGEUR_BANDE - 1) / LARGEUR_BANDE;
#pragma omp parallel if (en_parallele(width, height))
    {
        const int threads = omp_get_num_threads();
        for (int bande = omp_get_thread_num(); bande < bandes; bande += threads) {
            const int x0 = bande * LARGEUR_BANDE;
            const int x1 = x0 + LARGEUR_BANDE < width ? x0 + LARGEUR_BANDE : width;
            for (int attentes = 0; fait[x1 - 1].load(std::memory_order_relaxed) < height;) {
                bool avance = false;
                for (int x = x0; x < x1; ++x) {
                    const int debut = fait[x].load(std::memory_order_relaxed);
                    if (debut == height) continue;
                    const int gauche = x == 0 ? height : fait[x - 1].load(std::memory_order_acquire);
                    int fin = gauche == height ? height : gauche - 2;
                    if (fin > debut + TRANCHE) fin = debut + TRANCHE;
                    if (fin <= debut) continue;
                    guchar resultat[3];
                    for (int y = debut; y < fin; ++y) {
                        pixel(p, n, x, y, resultat);
                        std::memcpy(p.at(x, y), resultat, 3);
                    }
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
    const Entier e = entier(k, n);
    if (src == dst && e.valide)
        flou_sur_place_entier(s, e);
    else if (src == dst)
        flou_sur_place(s, n);
    else if (e.valide)
        flou_deux_images_entier(s, d, e);
    else
        flou_deux_images(s, d, n, norme);
}

bool flou_sur_place_bandes(GdkPixbuf* image, const FiltreFlou& noyau, int colonnes) {
    const double somme = somme_filtre_flou(noyau);
    const PixView p(image);
    if (somme == 0.0 || !p.valid()) return false;
    const NoyauPrepare n = preparer(noyau, 1.0 / somme, p);
    const Entier e = entier(noyau, n);
    if (!e.valide) return false;
    if (colonnes == 32)
        flou_sur_place_entier<32>(p, e, true);
    else if (colonnes == 64)
        flou_sur_place_entier<64>(p, e, true);
    else if (colonnes == 128)
        flou_sur_place_entier<128>(p, e, true);
    else
        return false;
    return true;
}

void flou_sur_place_ordre(GdkPixbuf* image, const FiltreFlou& noyau) {
    const double somme = somme_filtre_flou(noyau);
    const PixView p(image);
    if (somme == 0.0 || !p.valid()) return;
    const NoyauPrepare n = preparer(noyau, 1.0 / somme, p);
    const Entier e = entier(noyau, n);
    if (e.valide) flou_sur_place_entier(p, e, false);
}
