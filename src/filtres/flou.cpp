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
struct NoyauEntier {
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
NoyauEntier noyau_entier(const FiltreFlou& k) {
    NoyauEntier e;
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

// Buffers of one interior run, per thread.
struct TamponsFlou {
    std::vector<std::uint16_t> verticales;  // [distinct column][byte]
    std::vector<std::uint8_t> quotients, exacts;
    std::vector<int> liste;
};

// Vertical sums of kernel column i, shifted to the window's column i.
inline const std::uint16_t* colonne_decalee(const TamponsFlou& t, const NoyauEntier& e, std::size_t pas, int b, int i) {
    const int H = e.rayon;
    return t.verticales.data() + pas * e.indice[i] + (i - 2 + H) * b;
}

// One interior run of R = 2 * rayon + 1 rows: quotients of n pixels of row y
// from x0 on, every byte of a pixel (alpha too), and a flag where T divides
// the sum. Vectorised by the compiler; compiled once per target.
template <int R>
ATELIER_CORPS void run_entier_corps(const PixView& s, const NoyauEntier& e, int y, int x0, int n, TamponsFlou& t) {
    constexpr int H = R / 2;
    const int b = s.bpp;
    const int largeur = (n + 2 * H) * b;  // bytes read per row
    const int sortie = n * b;
    const std::size_t pas = static_cast<std::size_t>(largeur);
    if (t.verticales.size() < pas * e.distinctes) t.verticales.resize(pas * e.distinctes);
    if (t.quotients.size() < static_cast<std::size_t>(sortie)) {
        t.quotients.resize(sortie);
        t.exacts.resize(sortie);
    }
    const guchar* p[R];
    for (int j = 0; j < R; ++j) p[j] = s.at(x0 - H, y + j - H);
    for (int c = 0; c < e.distinctes; ++c) {
        std::uint16_t w[R];
        for (int j = 0; j < R; ++j) w[j] = e.colonne[c][j + 2 - H];
        std::uint16_t* __restrict v = t.verticales.data() + pas * c;
#pragma GCC ivdep
        for (int m = 0; m < largeur; ++m) {
            std::uint16_t somme = 0;
            for (int j = 0; j < R; ++j) somme = static_cast<std::uint16_t>(somme + w[j] * p[j][m]);
            v[m] = somme;
        }
    }
    // Restrict-qualified column pointers: no alias checks left to the vectoriser.
    const std::uint16_t* __restrict c0 = colonne_decalee(t, e, pas, b, 2 - H);
    const std::uint16_t* __restrict c1 = colonne_decalee(t, e, pas, b, 3 - H);
    const std::uint16_t* __restrict c2 = colonne_decalee(t, e, pas, b, 4 - H);
    const std::uint16_t* __restrict c3 = R == 5 ? colonne_decalee(t, e, pas, b, 3) : c2;
    const std::uint16_t* __restrict c4 = R == 5 ? colonne_decalee(t, e, pas, b, 4) : c2;
    const std::uint32_t magique = e.magique, total = e.total;
    const int decalage = 16 + e.decalage;
    std::uint8_t* __restrict q = t.quotients.data();
    std::uint8_t* __restrict z = t.exacts.data();
    // The buffers never overlap.
#pragma GCC ivdep
    for (int m = 0; m < sortie; ++m) {
        std::uint32_t somme;
        if constexpr (R == 5)
            somme = std::uint32_t(c0[m]) + c1[m] + c2[m] + c3[m] + c4[m];
        else
            somme = std::uint32_t(c0[m]) + c1[m] + c2[m];
        const std::uint32_t quotient = (somme * magique) >> decalage;
        q[m] = static_cast<std::uint8_t>(quotient);
        // Alpha bytes (every fourth with alpha) are never written.
        z[m] = (somme == quotient * total) & (b == 3 || (m & 3) != 3);
    }
}

template <int R>
ATELIER_CIBLE_AVX2 void run_entier_avx2(const PixView& s, const NoyauEntier& e, int y, int x0, int n,
                                        TamponsFlou& t) {
    run_entier_corps<R>(s, e, y, x0, n, t);
}
template <int R>
void run_entier_sse2(const PixView& s, const NoyauEntier& e, int y, int x0, int n, TamponsFlou& t) {
    run_entier_corps<R>(s, e, y, x0, n, t);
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


// Two pictures, integer kernel: rows in parallel, interior runs in 16-bit
// lanes, the border and the channels T divides through the double terms.
void flou_deux_images_entier(const PixView& s, const PixView& d, const NoyauPrepare& n, const NoyauEntier& e) {
    const int width = std::min(s.width, d.width);
    const int height = std::min(s.height, d.height);
    const int b = s.bpp;
    parcourir_bord_interieur(
        d, width, height, s.width, s.height, 2, 2,
        [&](int y, int x0, int nb, std::vector<double>&, guchar* ligne) {
            thread_local TamponsFlou t;
            const bool avx2 = simd_actif() == Simd::avx2;
            if (e.rayon == 1)
                avx2 ? run_entier_avx2<3>(s, e, y, x0, nb, t) : run_entier_sse2<3>(s, e, y, x0, nb, t);
            else
                avx2 ? run_entier_avx2<5>(s, e, y, x0, nb, t) : run_entier_sse2<5>(s, e, y, x0, nb, t);
            guchar* dst = ligne + static_cast<std::ptrdiff_t>(x0) * d.bpp;
            const std::uint8_t* q = t.quotients.data();
            if (b == 3 && d.bpp == 3)
                std::memcpy(dst, q, static_cast<std::size_t>(nb) * 3);
            else
                for (int i = 0; i < nb; ++i) std::memcpy(dst + i * d.bpp, q + i * b, 3);
            // Channels whose quotient is exact take the reference's double
            // sum. Their positions are listed first, without branches, so
            // that the sums below run without mispredicted jumps.
            const std::uint8_t* z = t.exacts.data();
            const int octets = nb * b;
            if (t.liste.size() < static_cast<std::size_t>(octets)) t.liste.resize(octets);
            int* liste = t.liste.data();
            int nombre = 0;
            for (int m = 0; m < octets; ++m) {
                liste[nombre] = m;
                nombre += z[m];
            }
            const guchar* centre = s.at(x0, y);
            for (int k = 0; k < nombre; ++k) {
                const int m = liste[k];
                const int i = b == 3 ? m / 3 : m >> 2;
                const guchar* c = centre + m;
                double somme = 0.0;
                for (const Terme& terme : n.termes) somme += terme.table[c[terme.octets]];
                dst[i * d.bpp + (m - i * b)] = vers_canal(somme);
            }
        },
        [&](int x, int y, guchar* ligne) { pixel_bord(s, n, x, y, ligne + x * d.bpp); });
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
ATELIER_CORPS void colonne_entiere_corps(const PixView& p, const NoyauPrepare& n, const NoyauEntier& e, int x,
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
ATELIER_CIBLE_AVX2 void colonne_entiere_avx2(const PixView& p, const NoyauPrepare& n, const NoyauEntier& e, int x,
                                             int debut, int fin, TamponBande& t) {
    colonne_entiere_corps<H>(p, n, e, x, debut, fin, t);
}
template <int H>
void colonne_entiere_sse2(const PixView& p, const NoyauPrepare& n, const NoyauEntier& e, int x, int debut, int fin,
                          TamponBande& t) {
    colonne_entiere_corps<H>(p, n, e, x, debut, fin, t);
}

// Rows [debut, fin) of column x in place, pixel by pixel (double terms) or,
// where the window lies inside and the kernel is an integer one, as a stretch.
void colonne_sur_place(const PixView& p, const NoyauPrepare& n, const NoyauEntier& e, int x, int debut, int fin,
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

void flou_sur_place(const PixView& p, const NoyauPrepare& n, const NoyauEntier& e) {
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
    const NoyauEntier e = noyau_entier(k);
    if (src == dst)
        flou_sur_place(s, n, e);
    else if (e.valide)
        flou_deux_images_entier(s, d, n, e);
    else
        flou_deux_images(s, d, n, norme);
}
