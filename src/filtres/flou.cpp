#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <thread>
#include <vector>

#include "filtres/algorithmes.h"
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

guchar borner_tronquer(double v) {
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    return static_cast<guchar>(static_cast<int>(v));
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
    out[0] = borner_tronquer(r);
    out[1] = borner_tronquer(g);
    out[2] = borner_tronquer(b);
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
    out[0] = borner_tronquer(r);
    out[1] = borner_tronquer(g);
    out[2] = borner_tronquer(b);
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
__attribute__((target_clones("avx2", "default"))) void ajouter_terme(double* a, const guchar* p, int octets,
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
                    q[0] = borner_tronquer(a[0]);
                    q[1] = borner_tronquer(a[1]);
                    q[2] = borner_tronquer(a[2]);
                }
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
constexpr int TRANCHE = 32;        // rows a column advances at most per turn

void flou_sur_place(const PixView& p, const NoyauPrepare& n) {
    const int width = p.width, height = p.height;
    std::vector<std::atomic<int>> fait(width);  // rows finished, per column
    for (auto& f : fait) f.store(0, std::memory_order_relaxed);
    const int bandes = (width + LARGEUR_BANDE - 1) / LARGEUR_BANDE;
#pragma omp parallel
    {
        const int threads = omp_get_num_threads();
        guchar resultat[3];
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
                    for (int y = debut; y < fin; ++y) {
                        pixel(p, n, x, y, resultat);
                        guchar* q = p.at(x, y);
                        q[0] = resultat[0];
                        q[1] = resultat[1];
                        q[2] = resultat[2];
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
    if (src == dst)
        flou_sur_place(s, n);
    else
        flou_deux_images(s, d, n, norme);
}
