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
#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/simd.h"
#include "filtres/algorithmes2.h"
#include "filtres/fenetre_bornee.h"
#include "filtres/manque_memoire.h"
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

// The green channel of the edge picture, read in place.
struct Vert {
    const guchar* p = nullptr;
    int w = 0, h = 0, rowstride = 0, bpp = 3;
    explicit Vert(const PixView& e) : p(e.pixels + 1), w(e.width), h(e.height), rowstride(e.rowstride), bpp(e.bpp) {}
    Vert(const guchar* verts, int largeur, int hauteur) : p(verts), w(largeur), h(hauteur), rowstride(largeur), bpp(1) {}
    int at(int x, int y) const { return p[static_cast<std::size_t>(y) * rowstride + static_cast<std::size_t>(x) * bpp]; }
};

// The window of output pixel (x, y), clipped to the edge picture: columns
// [xa, xb), rows [ya, yb).
struct Fenetre {
    int size = 0, demi = 0, w = 0, h = 0;
    void lignes(int y, int* ya, int* yb) const {
        *ya = std::clamp(y - demi, 0, h);
        *yb = std::clamp(static_cast<int>(std::min<long long>(static_cast<long long>(y) - demi + size, h)), *ya, h);
    }
    void colonnes(int x, int* xa, int* xb) const {
        *xa = std::clamp(x - demi, 0, w);
        *xb = std::clamp(static_cast<int>(std::min<long long>(static_cast<long long>(x) - demi + size, w)), *xa, w);
    }
};

// Second pass of the reference, for one window: x outer, y inner.
double carres_un(const Vert& g, int xa, int xb, int ya, int yb, double moyenne) {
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
void carres_voies(const Vert& g, int xa, int largeur, int ya, int yb, const double* moyenne, double* carres) {
    double acc[VOIES] = {};
    for (int i = 0; i < largeur; ++i)
        for (int y = ya; y < yb; ++y)
            for (int l = 0; l < VOIES; ++l) {
                const double d = g.at(xa + i + l, y) - moyenne[l];
                acc[l] += d * d;
            }
    for (int l = 0; l < VOIES; ++l) carres[l] = acc[l];
}

// The margin of the enclosure below, for a window of n pixels.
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
double marge_de(double n) { return 1e-8 + n * 0x1p-50 + n * n * 0x1p-88; }

// Whether amounts a and b blend e and s into the same three bytes.
bool meme_melange(double a, double b, const guchar* e, const guchar* s) {
    for (int c = 0; c < 3; ++c)
        if (static_cast<guchar>(lerp(e[c], s[c], a)) != static_cast<guchar>(lerp(e[c], s[c], b))) return false;
    return true;
}

// The amount of a window of n pixels with N as above, or a negative value
// when its second pass must decide. Any n.
double part_sans_second_passage(unsigned __int128 N, long long n, double sensibilite, const guchar* e,
                                const guchar* s) {
    if (!(sensibilite >= 0.0)) return -1.0;
    const double taille = static_cast<double>(n);
    const double marge = marge_de(taille);
    const double sigma = std::sqrt(static_cast<double>(N)) / taille;
    const double lo = sigma * (1.0 - marge), hi = sigma * (1.0 + marge);
    if (lo > sensibilite) return 1.0;
    if (!(hi <= sensibilite)) return -1.0;
    const double a = lo / sensibilite, b = hi / sensibilite;
    return meme_melange(a, b, e, s) ? a : -1.0;
}

// One thread's rows: the window's column sums of green and green^2 (kept
// as the window moves down), their prefix sums along the row, and per
// pixel the amount, or the mean for a window its second pass decides.
struct Ligne {
    std::vector<long long> col, col2;
    std::vector<double> pre, pre2;  // exact: whole numbers below 2^53
    std::vector<double> part, haut, moyenne, carres;
    std::vector<long long> compte;
    std::vector<unsigned char> besoin;
    struct {
        int xa, xb, ya, yb;
        double carres;
    } deja = {0, -1, 0, -1, 0.0};  // the last second pass, by its rectangle

    void preparer(int we, int w) {
        col.assign(we, 0);
        col2.assign(we, 0);
        pre.assign(we + 1, 0.0);
        pre2.assign(we + 1, 0.0);
        part.assign(w, 0.0);
        haut.assign(w, 0.0);
        moyenne.assign(w + VOIES, 0.0);
        carres.assign(w + VOIES, 0.0);
        compte.assign(w, 0);
        besoin.assign(w + VOIES, 0);
    }
};

// Stage 1: column sums of rows [ya, yb) from scratch, or moved from the
// previous row's window (windows only move down: the rows left behind go,
// the new ones come).
void ajouter_ligne(const Vert& g, int y, int signe, Ligne& l) {
    for (int x = 0; x < g.w; ++x) {
        const long long v = g.at(x, y);
        l.col[x] += signe * v;
        l.col2[x] += signe * v * v;
    }
}
void sommes_des_colonnes(const Vert& g, int ya, int yb, int ancien_ya, int ancien_yb, bool depart, Ligne& l) {
    if (depart) {
        std::fill(l.col.begin(), l.col.end(), 0);
        std::fill(l.col2.begin(), l.col2.end(), 0);
        for (int y = ya; y < yb; ++y) ajouter_ligne(g, y, 1, l);
        return;
    }
    for (int r = ancien_ya; r < std::min(ya, ancien_yb); ++r) ajouter_ligne(g, r, -1, l);
    for (int r = std::max(ancien_yb, ya); r < yb; ++r) ajouter_ligne(g, r, 1, l);
}

// Stage 2: prefix sums along the row, so that a window's sums are two
// differences.
void prefixes(int we, Ligne& l) {
    l.pre[0] = l.pre2[0] = 0.0;
    long long a = 0, b = 0;
    for (int x = 0; x < we; ++x) {
        a += l.col[x];
        b += l.col2[x];
        l.pre[x + 1] = static_cast<double>(a);
        l.pre2[x + 1] = static_cast<double>(b);
    }
}

// The amounts of pixels x0..x1-1 whose windows have nd pixels and sums
// S = s_fin[x] - s_debut[x], Q likewise; 2 in besoin marks those whose
// amount lies between lo / s (in part) and hi / s (in haut), for the blend
// to check. Without
// branches, so that it runs in vectors (this file is built without errno
// for roots, which here are of exact variances, never negative).
ATELIER_CLONES_AVX2 void parts_en_vecteurs(
    const double* s_debut, const double* s_fin, const double* q_debut, const double* q_fin, int x0, int x1,
    double nd, double marge, double sensibilite, double part_plate, double* __restrict part,
    double* __restrict haut, unsigned char* __restrict besoin) {
    for (int x = x0; x < x1; ++x) {
        const double S = s_fin[x] - s_debut[x], Q = q_fin[x] - q_debut[x];
        const double N = nd * Q - S * S;
        const double sigma = std::sqrt(N) / nd;
        const double lo = sigma * (1.0 - marge), hi = sigma * (1.0 + marge);
        const double t = lo / sensibilite;
        const bool plat = N == 0.0, un = lo > sensibilite, entre = hi <= sensibilite;
        const double p1 = un ? 1.0 : t;
        part[x] = plat ? part_plate : p1;
        haut[x] = hi / sensibilite;
        const unsigned char b1 = entre ? 2 : 1;
        besoin[x] = (plat | un) ? 0 : b1;
    }
}

// Stage 3: the amount of every pixel of row y that its integer sums decide;
// the others get besoin and their mean. Pixels whose window lies inside
// horizontally share its size, and take the same computation in doubles
// (exact while n x sum(g^2) stays below 2^53, so for n below 2^18).
void parts_decidees(const Fenetre& f, const PixView& s, const PixView& e, int y, int ya, int yb, int w,
                    double sensibilite, Ligne& l) {
    const guchar noir[3] = {0, 0, 0};
    const double part_plate = get_lerp_amount(0.0, sensibilite);
    auto un_pixel = [&](int x) {
        int xa, xb;
        f.colonnes(x, &xa, &xb);
        const long long n = static_cast<long long>(xb - xa) * (yb - ya);
        l.besoin[x] = 0;
        l.compte[x] = n;
        if (n == 0) {
            l.part[x] = part_plate;
            return;
        }
        const long long S = static_cast<long long>(l.pre[xb] - l.pre[xa]);
        const unsigned long long Q = static_cast<unsigned long long>(l.pre2[xb] - l.pre2[xa]);
        const unsigned __int128 nQ = static_cast<unsigned __int128>(n) * Q;
        const unsigned __int128 S2 = static_cast<unsigned __int128>(S) * static_cast<unsigned long long>(S);
        if (nQ == S2) {
            l.part[x] = part_plate;  // flat: deviation exactly 0
            return;
        }
        const double t =
            part_sans_second_passage(nQ - S2, n, sensibilite, e.inside(x, y) ? e.at(x, y) : noir, s.at(x, y));
        if (t >= 0.0) {
            l.part[x] = t;
        } else {
            l.besoin[x] = 1;
            l.moyenne[x] = static_cast<double>(S) / static_cast<double>(n);
        }
    };
    // Columns whose window lies inside horizontally: [x0, x1).
    const int x0 = std::min(w, f.demi);
    const int x1 = std::max(x0, std::min(w, f.w - f.size + f.demi + 1));
    const long long n = static_cast<long long>(f.size) * (yb - ya);
    const bool en_doubles = sensibilite > 0.0 && n > 0 && n < (1 << 18) && y < e.height && x1 <= e.width;
    if (!en_doubles) {
        for (int x = 0; x < w; ++x) un_pixel(x);
        return;
    }
    for (int x = 0; x < x0; ++x) un_pixel(x);
    for (int x = x1; x < w; ++x) un_pixel(x);
    const double nd = static_cast<double>(n), marge = marge_de(nd);
    const int gauche = -f.demi, droite = f.size - f.demi;
    const double* pre = l.pre.data();
    const double* pre2 = l.pre2.data();
    double* part = l.part.data();
    unsigned char* besoin = l.besoin.data();
    parts_en_vecteurs(pre + gauche, pre + droite, pre2 + gauche, pre2 + droite, x0, x1, nd, marge, sensibilite,
                      part_plate, part, l.haut.data(), besoin);
    for (int x = x0; x < x1; ++x) {
        if (besoin[x] == 0) continue;
        l.compte[x] = n;
        l.moyenne[x] = (pre[x + droite] - pre[x + gauche]) / nd;
    }
}

// Stage 5: the second passes: eight windows at once where they all lie
// fully inside horizontally, else one by one; then their amounts.
void seconds_passages(const Fenetre& f, const Vert& g, int ya, int yb, int w, double sensibilite, Ligne& l) {
    for (int x0 = 0; x0 < w; x0 += VOIES) {
        const int x1 = std::min(w, x0 + VOIES);
        int combien = 0;
        for (int x = x0; x < x1; ++x) combien += l.besoin[x] == 1;
        if (combien == 0) continue;
        const bool dedans = x1 - x0 == VOIES && f.size > 0 && x0 - f.demi >= 0 &&
                            static_cast<long long>(x1 - 1) - f.demi + f.size <= g.w;
        if (dedans && combien > 2) {
            carres_voies(g, x0 - f.demi, f.size, ya, yb, &l.moyenne[x0], &l.carres[x0]);
        } else {
            for (int x = x0; x < x1; ++x) {
                if (l.besoin[x] != 1) continue;
                int xa, xb;
                f.colonnes(x, &xa, &xb);
                // Windows clipped to the same rectangle (those wider than
                // the picture) share one second pass.
                if (xa != l.deja.xa || xb != l.deja.xb || ya != l.deja.ya || yb != l.deja.yb)
                    l.deja = {xa, xb, ya, yb, carres_un(g, xa, xb, ya, yb, l.moyenne[x])};
                l.carres[x] = l.deja.carres;
            }
        }
        for (int x = x0; x < x1; ++x)
            if (l.besoin[x] == 1)
                l.part[x] = get_lerp_amount(std::sqrt(l.carres[x] / static_cast<double>(l.compte[x])), sensibilite);
    }
}

// Stage 4: the blend of row y where its amount is known (besoin 0), or
// bounded between part and haut (besoin 2): there, when both ends blend to
// the same bytes, so does the reference's amount between them; otherwise
// the pixel waits for its second pass (besoin becomes 1). An edge picture
// smaller than the source gives black beyond it.
void melanger_decides(const PixView& s, const PixView& e, const PixView& d, int y, int w, Ligne& l) {
    const guchar noir[4] = {0, 0, 0, 0};
    const int dedans = y < e.height ? std::min(w, e.width) : 0;
    const guchar* ps = s.at(0, y);
    const guchar* pe = dedans > 0 ? e.at(0, y) : noir;
    int pas_e = dedans > 0 ? e.bpp : 0;
    guchar* pd = d.at(0, y);
    const double* part = l.part.data();
    const double* haut = l.haut.data();
    unsigned char* besoin = l.besoin.data();
    for (int x = 0; x < w; ++x, ps += s.bpp, pd += d.bpp) {
        if (x == dedans) pe = noir, pas_e = 0;
        const guchar* c = pe;
        pe += pas_e;
        const unsigned char b = besoin[x];
        if (b == 1) continue;
        // lerp(e, s, t) = (s - e) x t + e, the difference exact as an integer.
        const double e0 = c[0], e1 = c[1], e2 = c[2];
        const double d0 = ps[0] - c[0], d1 = ps[1] - c[1], d2 = ps[2] - c[2];
        const double t = part[x];
        const int r = static_cast<int>(d0 * t + e0), g = static_cast<int>(d1 * t + e1),
                  bl = static_cast<int>(d2 * t + e2);
        if (b == 2) {
            const double u = haut[x];
            if (static_cast<int>(d0 * u + e0) != r || static_cast<int>(d1 * u + e1) != g ||
                static_cast<int>(d2 * u + e2) != bl) {
                besoin[x] = 1;
                continue;
            }
        }
        pd[0] = static_cast<guchar>(r);
        pd[1] = static_cast<guchar>(g);
        pd[2] = static_cast<guchar>(bl);
    }
}

// Stage 6: the blend of the pixels their second pass decided.
void melanger_seconds(const PixView& s, const PixView& e, const PixView& d, int y, int w, const Ligne& l) {
    const guchar noir[3] = {0, 0, 0};
    const int dedans = y < e.height ? std::min(w, e.width) : 0;
    for (int x = 0; x < w; ++x) {
        if (l.besoin[x] != 1) continue;
        const guchar* pe = x < dedans ? e.at(x, y) : noir;
        const guchar* ps = s.at(x, y);
        guchar* pd = d.at(x, y);
        lerp_pixel(pe[0], pe[1], pe[2], ps[0], ps[1], ps[2], &pd[0], &pd[1], &pd[2], l.part[x]);
    }
}

}  // namespace

namespace {

// Every thread's rows, or a message and false without memory.
bool preparer_lignes(std::vector<Ligne>& lignes, int we, int w) {
    try {
        lignes.resize(omp_get_max_threads());
        for (Ligne& l : lignes) l.preparer(we, w);
        return true;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        std::perror("blur_image(): Erreur allocation memoire pour les lignes de travail");
        filtre_signaler_manque_memoire();
        return false;
    }
}

// The blend of blur_image, the green of the edge picture e read through g;
// e may be d itself when g holds its green apart, as each edge pixel is
// read before the blended pixel replaces it.
void flouter_par_fenetres(const PixView& s, const PixView& e, const PixView& d, const Vert& g, int size,
                          double sensitivity, std::vector<Ligne>& lignes) {
    // Only the pixels the destination shares with the source are written.
    const int w = std::min(s.width, d.width), h = std::min(s.height, d.height);
    Fenetre f;
    f.size = fenetre_bornee(size, s.width, s.height, e.width, e.height);
    f.demi = static_cast<int>(f.size * 0.5);
    f.w = e.width;
    f.h = e.height;
    // Rows in bands; each band slides its column sums down from row to row.
    constexpr int BANDE = 16;
    const int bandes = (h + BANDE - 1) / BANDE;
#pragma omp parallel for schedule(dynamic, 1) num_threads(static_cast<int>(lignes.size()))
    for (int bande = 0; bande < bandes; ++bande) {
        Ligne& l = lignes[omp_get_thread_num()];
        const int y_debut = bande * BANDE, y_fin = std::min(h, y_debut + BANDE);
        int ya = 0, yb = 0;
        for (int y = y_debut; y < y_fin; ++y) {
            const int ancien_ya = ya, ancien_yb = yb;
            f.lignes(y, &ya, &yb);
            sommes_des_colonnes(g, ya, yb, ancien_ya, ancien_yb, y == y_debut, l);
            prefixes(f.w, l);
            parts_decidees(f, s, e, y, ya, yb, w, sensitivity, l);
            melanger_decides(s, e, d, y, w, l);
            seconds_passages(f, g, ya, yb, w, sensitivity, l);
            melanger_seconds(s, e, d, y, w, l);
        }
    }
}

// Whether two views' pixel memory overlaps (a picture and a view into it).
bool se_chevauchent(const PixView& a, const PixView& b) {
    auto fin = [](const PixView& v) {
        return v.pixels + static_cast<std::size_t>(v.height - 1) * v.rowstride + static_cast<std::size_t>(v.width) * v.bpp;
    };
    return a.pixels < fin(b) && b.pixels < fin(a);
}

}  // namespace

void blur_image(GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* dst, int size, double sensitivity) {
    filtre_effacer_manque_memoire();
    // Writing into the edge picture changes the windows of later pixels:
    // that result is the reference's own.
    if (dst == edge && dst != nullptr) {
        reference::blur_image(src, edge, dst, size, sensitivity);
        return;
    }
    const PixView s(src), e(edge), d(dst);
    if (!s.valid()) return;
    if (std::min(s.width, d.width) <= 0 || std::min(s.height, d.height) <= 0) return;
    std::vector<Ligne> lignes;
    if (!preparer_lignes(lignes, e.width, std::min(s.width, d.width))) return;  // the destination stays as it was
    flouter_par_fenetres(s, e, d, Vert(e), size, sensitivity, lignes);
}

void filter_smart_edged_blur(GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity, const Filtre* filtres,
                             int count) {
    filtre_effacer_manque_memoire();
    const PixView s(src);
    if (!s.valid()) return;
    filtres_trace("filter_smart_edged_blur(): starting process...\n");
    auto contours_de = [&](GdkPixbuf* bords) {
        if (count == 1) {
            contour(src, bords, filtres);
        } else {
            contour_n(src, bords, filtres, count);
        }
        invert_image(bords, bords);
    };
    const PixView d(dst);
    if (d.valid() && d.width == s.width && d.height == s.height && !se_chevauchent(s, d)) {
        // Another picture of the source's size holds the edge picture
        // itself, its green kept apart for the windows: a third of a picture
        // of work memory instead of one.
        std::vector<Ligne> lignes;
        std::unique_ptr<guchar[]> verts;
        try {
            verts = std::make_unique_for_overwrite<guchar[]>(static_cast<std::size_t>(s.width) * s.height);
        } catch (const std::bad_alloc&) {
            // The same failure as the edge picture's: the destination stays as it was.
            std::fprintf(stderr, "filter_smart_edged_blur(): cannot create the %dx%d edge picture\n", s.width,
                         s.height);
            filtre_signaler_manque_memoire();
            return;
        }
        if (!preparer_lignes(lignes, s.width, s.width)) return;
        contours_de(dst);
        guchar* v = verts.get();
#pragma omp parallel for schedule(static)
        for (int y = 0; y < s.height; ++y) {
            const guchar* p = d.at(0, y) + 1;
            guchar* q = v + static_cast<std::size_t>(y) * s.width;
            for (int x = 0; x < s.width; ++x) q[x] = p[static_cast<std::size_t>(x) * d.bpp];
        }
        flouter_par_fenetres(s, d, d, Vert(v, s.width, s.height), size, sensitivity, lignes);
    } else {
        PixbufPtr bords = pixbuf_rgb_new(s.width, s.height);
        if (!bords) {
            // Without memory the destination is left as it was.
            std::fprintf(stderr, "filter_smart_edged_blur(): cannot create the %dx%d edge picture\n", s.width,
                         s.height);
            filtre_signaler_manque_memoire();
            return;
        }
        contours_de(bords.get());
        blur_image(src, bords.get(), dst, size, sensitivity);
    }
    filtres_trace("filter_smart_edged_blur(): end.\n");
}
