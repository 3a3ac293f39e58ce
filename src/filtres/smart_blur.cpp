// Smart edged blur, fast version, and the small operations it is built
// from.
//
// The deviation of each window dominates the cost. Its first pass, the sum
// of integer green values, is exact in any order, so it comes from running
// integer sums; so does the exact integer variance n * sum(g^2) - sum(g)^2.
// That variance decides most windows without the second pass: a flat window
// (variance 0, deviation exactly 0), and through a tight enclosure of the
// deviation the reference would compute, every window whose amounts in that
// enclosure all blend to the same pixel. The few windows left
// get the second pass, the sum of (g - mean)^2 in the reference's own
// order, eight neighbouring windows side by side where they can.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/algorithmes2.h"
#include "filtres/fenetre_bornee.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

double get_lerp_amount(double deviation, double sensitivity) {
    if (deviation > sensitivity) return 1.0;
    // Sensitivity 0 leaves only a flat window (deviation 0) here, where 0 / 0
    // has no value: it takes the inverted edge colour, like any window whose
    // deviation is far below the sensitivity.
    if (sensitivity == 0.0) return 0.0;
    return deviation / sensitivity;
}

double lerp(double a, double b, double t) { return (b - a) * t + a; }

void lerp_pixel(guchar r1, guchar g1, guchar b1, guchar r2, guchar g2, guchar b2, guchar* r_out, guchar* g_out,
                guchar* b_out, double amount) {
    *r_out = static_cast<guchar>(lerp(r1, r2, amount));
    *g_out = static_cast<guchar>(lerp(g1, g2, amount));
    *b_out = static_cast<guchar>(lerp(b1, b2, amount));
}

double rms_error_rect(GdkPixbuf* pixbuf, int x0, int y0, int w, int h) {
    const PixView p(pixbuf);
    const int xa = static_cast<int>(std::max<long long>(x0, 0));
    const int xb = static_cast<int>(std::min<long long>(static_cast<long long>(x0) + w, p.width));
    const int ya = static_cast<int>(std::max<long long>(y0, 0));
    const int yb = static_cast<int>(std::min<long long>(static_cast<long long>(y0) + h, p.height));
    if (xa >= xb || ya >= yb) return 0.0;  // no pixel inside: no deviation
    double somme = 0.0;
    for (int x = xa; x < xb; ++x)
        for (int y = ya; y < yb; ++y) somme += p.at(x, y)[1];
    const int n = (xb - xa) * (yb - ya);
    const double moyenne = somme / n;
    double carres = 0.0;
    for (int x = xa; x < xb; ++x)
        for (int y = ya; y < yb; ++y) {
            const double d = p.at(x, y)[1] - moyenne;
            carres += d * d;
        }
    return std::sqrt(carres / n);
}

double rms_error_image(GdkPixbuf* pixbuf) {
    const PixView p(pixbuf);
    return rms_error_rect(pixbuf, 0, 0, p.width, p.height);
}

void invert_image(GdkPixbuf* src, GdkPixbuf* dst) {
    const PixView s(src), d(dst);
    const int w = std::min(s.width, d.width), h = std::min(s.height, d.height);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        const guchar* p = s.at(0, y);
        guchar* q = d.at(0, y);
        for (int x = 0; x < w; ++x, p += s.bpp, q += d.bpp) {
            // Read all three before writing: source and destination may be one.
            const guchar r = p[0], g = p[1], b = p[2];
            q[0] = 255 - r;
            q[1] = 255 - g;
            q[2] = 255 - b;
        }
    }
}

namespace {

constexpr int VOIES = 8;  // windows whose second pass runs side by side

// Green channel of the edge picture, in rows, as exact floats.
struct Verts {
    int w = 0, h = 0;
    std::unique_ptr<float[]> v;
    float at(int x, int y) const { return v[static_cast<std::size_t>(y) * w + x]; }
    const float* ligne(int y) const { return v.get() + static_cast<std::size_t>(y) * w; }
};

// Second pass of the reference, for one window: x outer, y inner.
double carres_un(const Verts& g, int xa, int xb, int ya, int yb, double moyenne) {
    double carres = 0.0;
    for (int x = xa; x < xb; ++x)
        for (int y = ya; y < yb; ++y) {
            const double d = g.at(x, y) - moyenne;
            carres += d * d;
        }
    return carres;
}

// The same for VOIES windows whose left columns are xa, xa + 1, ...: each
// lane adds its own terms in the very order of carres_un.
void carres_voies(const Verts& g, int xa, int largeur, int ya, int yb, const double* moyenne, double* carres) {
    double acc[VOIES] = {};
    for (int i = 0; i < largeur; ++i)
        for (int y = ya; y < yb; ++y) {
            const float* p = g.ligne(y) + xa + i;
            for (int l = 0; l < VOIES; ++l) {
                const double d = p[l] - moyenne[l];
                acc[l] += d * d;
            }
        }
    for (int l = 0; l < VOIES; ++l) carres[l] = acc[l];
}

// Where the blend of a window is decided without its second pass.
//
// The exact deviation is sigma = sqrt(N) / n with the integer
// N = n * sum(g^2) - sum(g)^2. The reference's first pass is exact (whole
// numbers below 2^53); its second pass gives sigma within a relative
// (n + 5) x 2^-53 / 2 (the summed terms are all positive), and its rounded
// mean adds n x (255 x 2^-53)^2 to a sum of squares of at least 1 / n, a
// relative n^2 x 2^-90 at most. So its deviation lies in [lo, hi] =
// sigma x (1 -+ marge) with marge = 1e-8 + n x 2^-50 + n^2 x 2^-88, twice
// and more those bounds, for every n a picture allows (under 2e-7 at 2^31);
// the 1e-8 covers the rounding of lo and hi themselves. Then:
// - lo above the sensitivity: the amount is 1;
// - hi not above it: the amount lies between lo / s and hi / s, division
//   rounding monotonically; the blend e + (s - e) x t, rounded and then
//   truncated, is monotonic in t, so when both ends give the same three
//   channels every amount between them does too, the reference's included.
// Anything else (a blend landing on a whole number, a deviation next to the
// sensitivity, a negative or NaN sensitivity) needs the second pass.
// Returns the amount to blend with, or a negative value for "undecided".
double part_sans_second_passage(unsigned __int128 N, long long n, double sensibilite, const guchar* e,
                                const guchar* s) {
    if (!(sensibilite >= 0.0)) return -1.0;
    const double taille = static_cast<double>(n);
    const double marge = 1e-8 + taille * 0x1p-50 + taille * taille * 0x1p-88;
    const double sigma = std::sqrt(static_cast<double>(N)) / taille;
    const double lo = sigma * (1.0 - marge), hi = sigma * (1.0 + marge);
    if (lo > sensibilite) return 1.0;
    if (!(hi <= sensibilite)) return -1.0;
    const double a = lo / sensibilite, b = hi / sensibilite;
    for (int c = 0; c < 3; ++c)
        if (static_cast<guchar>(lerp(e[c], s[c], a)) != static_cast<guchar>(lerp(e[c], s[c], b))) return -1.0;
    return a;
}

}  // namespace

void blur_image(GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* dst, int size, double sensitivity) {
    // Writing into the edge picture changes the windows of later pixels:
    // that result is the reference's own.
    if (dst == edge && dst != nullptr) {
        reference::blur_image(src, edge, dst, size, sensitivity);
        return;
    }
    const PixView s(src), e(edge), d(dst);
    if (!s.valid()) return;
    // Only the pixels the destination shares with the source are written.
    const int w = std::min(s.width, d.width), h = std::min(s.height, d.height);
    if (w <= 0 || h <= 0) return;
    size = fenetre_bornee(size, s.width, s.height, e.width, e.height);
    const int demi = static_cast<int>(size * 0.5);

    Verts g;
    g.w = e.width;
    g.h = e.height;
    try {
        g.v = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(g.w) * g.h);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        std::perror("blur_image(): Erreur allocation memoire pour le canal vert");
        return;
    }
#pragma omp parallel for schedule(static)
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) g.v[static_cast<std::size_t>(y) * g.w + x] = e.at(x, y)[1];

    // Rows in bands; each band slides its column sums down from row to row.
    constexpr int BANDE = 16;
    const int bandes = (h + BANDE - 1) / BANDE;
#pragma omp parallel
    {
        std::vector<long long> col(g.w), col2(g.w), pre(g.w + 1), pre2(g.w + 1);
        std::vector<double> part(w), moyenne(w + VOIES), carres(w + VOIES);
        std::vector<long long> compte(w);
        std::vector<unsigned char> besoin(w + VOIES);
        struct {
            int xa, xb, ya, yb;
            double carres;
        } deja = {0, -1, 0, -1, 0.0};  // the last second pass, by its rectangle
        // Rows [ya, yb) of the window of output row y, clipped to the edge picture.
        auto lignes = [&](int y, int* ya, int* yb) {
            *ya = std::clamp(y - demi, 0, g.h);
            *yb = std::clamp(static_cast<int>(std::min<long long>(static_cast<long long>(y) - demi + size, g.h)), *ya,
                             g.h);
        };
        auto colonnes = [&](int x, int* xa, int* xb) {
            *xa = std::clamp(x - demi, 0, g.w);
            *xb = std::clamp(static_cast<int>(std::min<long long>(static_cast<long long>(x) - demi + size, g.w)), *xa,
                             g.w);
        };
        auto ajouter_ligne = [&](int y, int signe) {
            const float* p = g.ligne(y);
            for (int x = 0; x < g.w; ++x) {
                const long long v = static_cast<long long>(p[x]);
                col[x] += signe * v;
                col2[x] += signe * v * v;
            }
        };
#pragma omp for schedule(dynamic, 1)
        for (int bande = 0; bande < bandes; ++bande) {
            const int y_debut = bande * BANDE, y_fin = std::min(h, y_debut + BANDE);
            int ya, yb;
            lignes(y_debut, &ya, &yb);
            std::fill(col.begin(), col.end(), 0);
            std::fill(col2.begin(), col2.end(), 0);
            for (int y = ya; y < yb; ++y) ajouter_ligne(y, 1);
            for (int y = y_debut; y < y_fin; ++y) {
                if (y > y_debut) {
                    int na, nb;
                    lignes(y, &na, &nb);
                    // Windows only move down: drop the rows left behind, add the new ones.
                    for (int r = ya; r < std::min(na, yb); ++r) ajouter_ligne(r, -1);
                    for (int r = std::max(yb, na); r < nb; ++r) ajouter_ligne(r, 1);
                    ya = na;
                    yb = nb;
                }
                pre[0] = pre2[0] = 0;
                for (int x = 0; x < g.w; ++x) {
                    pre[x + 1] = pre[x] + col[x];
                    pre2[x + 1] = pre2[x] + col2[x];
                }
                // Amount of every pixel the integer sums decide; the others
                // wait for their second pass with their mean.
                for (int x = 0; x < w; ++x) {
                    int xa, xb;
                    colonnes(x, &xa, &xb);
                    const long long n = static_cast<long long>(xb - xa) * (yb - ya);
                    besoin[x] = 0;
                    compte[x] = n;
                    if (n == 0) {
                        part[x] = get_lerp_amount(0.0, sensitivity);
                        continue;
                    }
                    const long long S = pre[xb] - pre[xa], Q = pre2[xb] - pre2[xa];
                    const unsigned __int128 nQ = static_cast<unsigned __int128>(n) * static_cast<unsigned long long>(Q);
                    const unsigned __int128 S2 = static_cast<unsigned __int128>(S) * static_cast<unsigned long long>(S);
                    if (nQ == S2) {
                        part[x] = get_lerp_amount(0.0, sensitivity);  // flat: deviation exactly 0
                        continue;
                    }
                    const guchar noir[3] = {0, 0, 0};
                    const double t = part_sans_second_passage(nQ - S2, n, sensitivity,
                                                              e.inside(x, y) ? e.at(x, y) : noir, s.at(x, y));
                    if (t >= 0.0) {
                        part[x] = t;
                    } else {
                        besoin[x] = 1;
                        moyenne[x] = static_cast<double>(S) / static_cast<double>(n);
                    }
                }
                // Second passes: eight windows at once where they all lie
                // fully inside horizontally, else one by one.
                for (int x0 = 0; x0 < w; x0 += VOIES) {
                    const int x1 = std::min(w, x0 + VOIES);
                    int combien = 0;
                    for (int x = x0; x < x1; ++x) combien += besoin[x];
                    if (combien == 0) continue;
                    const bool dedans = x1 - x0 == VOIES && size > 0 && x0 - demi >= 0 &&
                                        static_cast<long long>(x1 - 1) - demi + size <= g.w;
                    if (dedans && combien > 2) {
                        carres_voies(g, x0 - demi, size, ya, yb, &moyenne[x0], &carres[x0]);
                    } else {
                        for (int x = x0; x < x1; ++x) {
                            if (!besoin[x]) continue;
                            int xa, xb;
                            colonnes(x, &xa, &xb);
                            // Windows clipped to the same rectangle (those
                            // wider than the picture) share one second pass.
                            if (xa != deja.xa || xb != deja.xb || ya != deja.ya || yb != deja.yb) {
                                deja = {xa, xb, ya, yb, carres_un(g, xa, xb, ya, yb, moyenne[x])};
                            }
                            carres[x] = deja.carres;
                        }
                    }
                    for (int x = x0; x < x1; ++x)
                        if (besoin[x])
                            part[x] = get_lerp_amount(std::sqrt(carres[x] / static_cast<double>(compte[x])),
                                                      sensitivity);
                }
                const guchar* ps = s.at(0, y);
                guchar* pd = d.at(0, y);
                for (int x = 0; x < w; ++x, ps += s.bpp, pd += d.bpp) {
                    guchar er = 0, eg = 0, eb = 0;
                    if (e.inside(x, y)) {
                        const guchar* pe = e.at(x, y);
                        er = pe[0], eg = pe[1], eb = pe[2];
                    }
                    lerp_pixel(er, eg, eb, ps[0], ps[1], ps[2], &pd[0], &pd[1], &pd[2], part[x]);
                }
            }
        }
    }
}

void filter_smart_edged_blur(GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity, const Filtre* filtres,
                             int count) {
    const PixView s(src);
    if (!s.valid()) return;
    filtres_trace("filter_smart_edged_blur(): starting process...\n");
    PixbufPtr bords = pixbuf_rgb_new(s.width, s.height);
    if (!bords) {
        // Without memory the destination is left as it was.
        std::fprintf(stderr, "filter_smart_edged_blur(): cannot create the %dx%d edge picture\n", s.width, s.height);
        return;
    }
    if (count == 1) {
        contour(src, bords.get(), filtres);
    } else {
        contour_n(src, bords.get(), filtres, count);
    }
    invert_image(bords.get(), bords.get());
    blur_image(src, bords.get(), dst, size, sensitivity);
    filtres_trace("filter_smart_edged_blur(): end.\n");
}
