#include <cstddef>
#include <cstdio>
#include <vector>

#include "algorithmes.h"
#include "pixbuf_owner.h"

namespace {

// One non-zero weight of the kernel: its offset in the window and the table
// of (c * K[i][j]) * norm for every channel value c. The table holds exactly
// the products the accumulation adds; a zero weight would add +0.0 and
// change nothing, so it is left out.
struct Terme {
    int di, dj;            // offset along x and y, -2..2
    std::ptrdiff_t octets;  // the same offset in bytes of the source
    const double* table;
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
            n.termes.push_back({i - 2, j - 2, octets, t});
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
// parallel.
void flou_deux_images(const PixView& s, const PixView& d, const NoyauPrepare& n) {
    const int width = s.width < d.width ? s.width : d.width;
    const int height = s.height < d.height ? s.height : d.height;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        guchar* q = d.at(0, y);
        int x = 0;
        if (y >= 2 && y < s.height - 2) {
            for (; x < width && x < 2; ++x, q += d.bpp) pixel_bord(s, n, x, y, q);
            const int fin = width < s.width - 2 ? width : s.width - 2;
            for (; x < fin; ++x, q += d.bpp) pixel_interieur(s, n, x, y, q);
        }
        for (; x < width; ++x, q += d.bpp) pixel_bord(s, n, x, y, q);
    }
}

// Same picture: pixel (x, y) reads the blurred columns to its left and the
// blurred pixels above it, as the traversal x outer, y inner leaves them.
void flou_sur_place(const PixView& p, const NoyauPrepare& n) {
    guchar resultat[3];
    for (int x = 0; x < p.width; ++x)
        for (int y = 0; y < p.height; ++y) {
            pixel(p, n, x, y, resultat);
            guchar* q = p.at(x, y);
            q[0] = resultat[0];
            q[1] = resultat[1];
            q[2] = resultat[2];
        }
}

}  // namespace

void flou(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau) {
    if (noyau == nullptr) return;
    const FiltreFlou& k = *noyau;
    double somme = 0.0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) somme += k[i][j];
    std::printf("Normalisation du filtre blur : sum=%f\n", somme);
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
        flou_deux_images(s, d, n);
}
