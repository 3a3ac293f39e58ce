// Smart edged blur, fast version, and the small operations it is built
// from.
//
// Per row of output, in bands of rows per thread:
// 1. the column sums of green and green^2 of the window's rows, moved down
//    one row at a time, in 32-bit integers across the row (exact: see
//    COTE_32_BITS), and their prefix sums along the row, eight at a time;
// 2. per pixel, from the exact integer variance N = n x sum(g^2) - sum(g)^2,
//    an enclosure [a, b] of the amount the reference computes (a flat
//    window, amount 1, or the deviation's bounds over the sensitivity),
//    eight pixels to a vector;
// 3. the blend of both ends, each channel in a double lane, eight pixels at
//    a time: where they agree (nearly everywhere) that is the reference's
//    pixel, since the blend is monotonic in the amount;
// 4. the few pixels left (a few thousand in 12 megapixels) get a tighter
//    enclosure, then if need be the reference's own second pass, the sum of
//    (g - mean)^2 in its order, and its blend.
// The filter does not invert its edge picture: the windows and the blend
// read each edge byte v as 255 - v (v ^ 0xFF), which is the same. Into a
// destination of the source's size, the edge picture is made there and the
// blend overwrites it row by row, the green that later windows read kept in
// a ring of a few hundred rows.
#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/simd.h"
#include "filtres/algorithmes2.h"
#include "filtres/smart_blur_commun.h"
#include "filtres/voisinage_borne.h"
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

// ---- What is read -------------------------------------------------------------

// The green channel of the edge picture as the windows see it: read in
// place, or from a copy of one byte per pixel in a ring of anneau rows (row
// y at y modulo anneau), and inverted on the way (255 - v is v ^ 0xFF for a
// byte) when the picture holds the edges before their inversion.
struct Vert {
    const guchar* p = nullptr;
    int w = 0, h = 0, rowstride = 0, bpp = 3, anneau = 0;
    guchar inverse = 0;
    Vert(const PixView& e, guchar inv) : p(e.pixels + 1), w(e.width), h(e.height), rowstride(e.rowstride), bpp(e.bpp), anneau(std::max(1, e.height)), inverse(inv) {}
    Vert(const guchar* verts, int largeur, int hauteur, int lignes) : p(verts), w(largeur), h(hauteur), rowstride(largeur), bpp(1), anneau(lignes) {}
    const guchar* ligne(int y) const {
        return p + static_cast<std::size_t>(y < anneau ? y : y % anneau) * rowstride;
    }
    int at(int x, int y) const { return ligne(y)[static_cast<std::size_t>(x) * bpp] ^ inverse; }
};

// The edge picture as the blend sees it: its pixels, inverted on the way
// like the green above; black beyond it (an edge picture smaller than the
// source), never inverted.
struct Bords {
    PixView v;
    guchar inverse = 0;
    void pixel(int x, int y, guchar out[3]) const {
        if (!v.inside(x, y)) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        const guchar* p = v.at(x, y);
        for (int c = 0; c < 3; ++c) out[c] = p[c] ^ inverse;
    }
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

// The windows of side cote over an edge picture we x he.
Fenetre fenetre_de(int cote, int we, int he) {
    Fenetre f;
    f.size = cote;
    f.demi = static_cast<int>(f.size * 0.5);
    f.w = we;
    f.h = he;
    return f;
}

// Windows up to this side keep their sums in 32 bits: 181^2 x 255^2 is
// below 2^31, so every window's sum of g and of g^2 fits a signed 32-bit
// integer, and differences of 32-bit prefix sums that wrap around are
// still exact. Wider windows take 64-bit sums and the scalar decision.
constexpr int COTE_32_BITS = 181;
static_assert(static_cast<long long>(COTE_32_BITS) * COTE_32_BITS * 255 * 255 < (1LL << 31));
static_assert(static_cast<long long>(COTE_32_BITS + 1) * (COTE_32_BITS + 1) * 255 * 255 >= (1LL << 31));
// The inversion as a mask, for every byte.
static_assert([] {
    for (int v = 0; v < 256; ++v)
        if ((v ^ 0xFF) != 255 - v) return false;
    return true;
}());

// A pixel whose second pass decides, with its edge and source colours
// (kept: the destination may be the edge picture or the source, its pixel
// already overwritten).
struct Attente {
    int x;
    guchar e[3], s[3];
};

// One thread's rows: the window's column sums of green and green^2 (kept
// as the window moves down) and their prefix sums along the row, all
// modulo 2^32 or 2^64 (T); per pixel an enclosure [a, b] of the amount the
// reference computes; the pixels left to the second pass.
template <class T>
struct Ligne {
    std::vector<T> col, col2, pre, pre2;
    std::vector<guchar> zero;  // a row of nothing, to add or remove alone
    std::vector<double> a, b;
    std::vector<Attente> attente;
    struct {
        int xa, xb, ya, yb;
        double carres;
    } deja = {0, -1, 0, -1, 0.0};  // the last second pass, by its rectangle

    void preparer(int we, int w) {
        col.assign(we, 0);
        col2.assign(we, 0);
        pre.assign(we + 1, 0);
        pre2.assign(we + 1, 0);
        zero.assign(static_cast<std::size_t>(we) * 4, 0);
        a.assign(w + 8, 0.0);
        b.assign(w + 8, 0.0);
        attente.reserve(w);  // at most one per pixel of a row: no allocation while filtering
    }
};

// ---- Stage 1: column sums -----------------------------------------------------------

// col += vi - vo and col2 += vi^2 - vo^2 for the bytes of one entering row
// and one leaving row (each xored with its own mask), modulo 2^bits of T.
template <class T, int BPP>
ATELIER_CORPS void colonnes_corps(const guchar* entre, guchar me, const guchar* sort, guchar ms, int w, T* col,
                                  T* col2) {
    for (int x = 0; x < w; ++x) {
        const T vi = static_cast<guchar>(entre[x * BPP] ^ me), vo = static_cast<guchar>(sort[x * BPP] ^ ms);
        col[x] += vi - vo;
        col2[x] += vi * vi - vo * vo;
    }
}
template <class T, int BPP>
ATELIER_CIBLE_AVX2 void colonnes_avx2(const guchar* entre, guchar me, const guchar* sort, guchar ms, int w, T* col,
                                      T* col2) {
    colonnes_corps<T, BPP>(entre, me, sort, ms, w, col, col2);
}
template <class T, int BPP>
void colonnes_sse2(const guchar* entre, guchar me, const guchar* sort, guchar ms, int w, T* col, T* col2) {
    colonnes_corps<T, BPP>(entre, me, sort, ms, w, col, col2);
}

// Row y_entre comes into the window and row y_sort leaves it (-1: none).
template <class T>
void deplacer_colonnes(const Vert& g, int y_entre, int y_sort, bool avx2, Ligne<T>& l) {
    const guchar* entre = y_entre >= 0 ? g.ligne(y_entre) : l.zero.data();
    const guchar* sort = y_sort >= 0 ? g.ligne(y_sort) : l.zero.data();
    const guchar me = y_entre >= 0 ? g.inverse : 0, ms = y_sort >= 0 ? g.inverse : 0;
    T* col = l.col.data();
    T* col2 = l.col2.data();
    switch (g.bpp) {
        case 1:
            (avx2 ? colonnes_avx2<T, 1> : colonnes_sse2<T, 1>)(entre, me, sort, ms, g.w, col, col2);
            break;
        case 3:
            (avx2 ? colonnes_avx2<T, 3> : colonnes_sse2<T, 3>)(entre, me, sort, ms, g.w, col, col2);
            break;
        default:
            (avx2 ? colonnes_avx2<T, 4> : colonnes_sse2<T, 4>)(entre, me, sort, ms, g.w, col, col2);
            break;
    }
}

// The column sums of rows [ya, yb), from scratch or moved from the previous
// row's window (windows only move down: the rows left behind go, the new
// ones come, in pairs).
template <class T>
void sommes_des_colonnes(const Vert& g, int ya, int yb, int ancien_ya, int ancien_yb, bool depart, bool avx2,
                         Ligne<T>& l) {
    if (depart) {
        std::fill(l.col.begin(), l.col.end(), 0);
        std::fill(l.col2.begin(), l.col2.end(), 0);
        for (int y = ya; y < yb; ++y) deplacer_colonnes(g, y, -1, avx2, l);
        return;
    }
    int sort = ancien_ya, entre = std::max(ancien_yb, ya);
    const int fin_sort = std::min(ya, ancien_yb);
    while (sort < fin_sort || entre < yb)
        deplacer_colonnes(g, entre < yb ? entre++ : -1, sort < fin_sort ? sort++ : -1, avx2, l);
}

// ---- Stage 2: prefix sums along the row -------------------------------------------

// pre[x] = col[0] + ... + col[x - 1], modulo 2^bits of T: a window's sums
// are then two differences, exact since they fit T.
template <class T>
void prefixes_un_a_un(const T* col, int x0, int n, T* pre) {
    T s = pre[x0];
    for (int x = x0; x < n; ++x) pre[x + 1] = s += col[x];
}

// The same in 32 bits with AVX2, eight at a time, for both arrays: each
// lane adds the lanes before it (two shifts within each half, then the
// first half's total into the second), then the total so far, which alone
// carries from one vector to the next. Returns the number done.
ATELIER_CIBLE_AVX2 __m256i prefixe_de_8(const std::uint32_t* col) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    const __m256i moitie = _mm256_shuffle_epi32(v, 0xFF);
    return _mm256_add_epi32(v, _mm256_permute2x128_si256(moitie, moitie, 0x08));
}
ATELIER_CIBLE_AVX2 int prefixes_avx2(const std::uint32_t* col, const std::uint32_t* col2, int n, std::uint32_t* pre,
                                     std::uint32_t* pre2) {
    __m256i total = _mm256_setzero_si256(), total2 = _mm256_setzero_si256();
    const __m256i dernier = _mm256_set1_epi32(7);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = prefixe_de_8(col + x), v2 = prefixe_de_8(col2 + x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pre + x + 1), _mm256_add_epi32(v, total));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pre2 + x + 1), _mm256_add_epi32(v2, total2));
        total = _mm256_add_epi32(total, _mm256_permutevar8x32_epi32(v, dernier));
        total2 = _mm256_add_epi32(total2, _mm256_permutevar8x32_epi32(v2, dernier));
    }
    return x;
}

template <class T>
void prefixes(int we, bool avx2, Ligne<T>& l) {
    l.pre[0] = l.pre2[0] = 0;
    int x = 0;
    if constexpr (sizeof(T) == 4) {
        if (avx2) {
            x = prefixes_avx2(l.col.data(), l.col2.data(), we, l.pre.data(), l.pre2.data());
        }
    }
    prefixes_un_a_un(l.col.data(), x, we, l.pre.data());
    prefixes_un_a_un(l.col2.data(), x, we, l.pre2.data());
}

// ---- Stage 3: an enclosure of every amount --------------------------------------

// The enclosure of one window (marge_de, intervalle_un) is in
// smart_blur_commun.h, shared with the reference version.

// The same for the windows of pixels x0..x1-1, all of nd pixels, whose sums
// are differences of 32-bit prefix sums, read at offsets fin and debut from
// x, for a sensitivity s >= 0. nd x Q and S^2 are below 2^49: N is exact.
// Its root is taken in single precision (eight to a vector, where doubles
// take four at half the speed): float(N) and its root each round by a
// relative 2^-24 at most, within 2^-23 of sqrt(N) together. k_lo and k_hi
// are (1 -+ marge) / (nd x s) with the margin widened by 2^-22 for that
// root: lo = root x k_lo is the bound above to within a few roundings more,
// which the margin's 1e-8 covers. The enclosure is [min(lo, 1),
// min(hi, 1)]: that is [1, 1] when lo is above 1 and [lo, hi] when hi is
// not; in between, the amount is 1 or the deviation over s, at least lo, so
// [lo, 1] holds it. A flat window gives [0, 0], its amount
// get_lerp_amount(0, s). With s = 0 the factors are 1e300 instead of
// infinite: any N > 0 (a root of 1 or more) gives [1, 1], as the
// reference's deviation above 0 does, and N = 0 gives [0, 0]. The pixels
// this wider enclosure leaves undecided get the scalar one (stage 5).
ATELIER_CORPS void intervalles_corps(const std::uint32_t* s_fin, const std::uint32_t* s_debut,
                                     const std::uint32_t* q_fin, const std::uint32_t* q_debut, int x0, int x1,
                                     double nd, double k_lo, double k_hi, double* __restrict a,
                                     double* __restrict b) {
    for (int x = x0; x < x1; ++x) {
        const double S = static_cast<std::int32_t>(s_fin[x] - s_debut[x]);
        const double Q = static_cast<std::int32_t>(q_fin[x] - q_debut[x]);
        const double r = std::sqrt(static_cast<float>(nd * Q - S * S));
        const double lo = r * k_lo, hi = r * k_hi;
        a[x] = lo < 1.0 ? lo : 1.0;
        b[x] = hi < 1.0 ? hi : 1.0;
    }
}
void intervalles_sse2(const std::uint32_t* s_fin, const std::uint32_t* s_debut, const std::uint32_t* q_fin,
                      const std::uint32_t* q_debut, int x0, int x1, double nd, double k_lo, double k_hi, double* a,
                      double* b) {
    intervalles_corps(s_fin, s_debut, q_fin, q_debut, x0, x1, nd, k_lo, k_hi, a, b);
}
// The same operations with AVX2, eight pixels at a time.
ATELIER_CIBLE_AVX2 void intervalles_avx2(const std::uint32_t* s_fin, const std::uint32_t* s_debut,
                                         const std::uint32_t* q_fin, const std::uint32_t* q_debut, int x0, int x1,
                                         double nd, double k_lo, double k_hi, double* a, double* b) {
    const __m256d n = _mm256_set1_pd(nd), kl = _mm256_set1_pd(k_lo), kh = _mm256_set1_pd(k_hi);
    const __m256d un = _mm256_set1_pd(1.0);
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256i S = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s_fin + x)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s_debut + x)));
        const __m256i Q = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q_fin + x)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q_debut + x)));
        __m128 N[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i s4 = h ? _mm256_extracti128_si256(S, 1) : _mm256_castsi256_si128(S);
            const __m128i q4 = h ? _mm256_extracti128_si256(Q, 1) : _mm256_castsi256_si128(Q);
            const __m256d sd = _mm256_cvtepi32_pd(s4), qd = _mm256_cvtepi32_pd(q4);
            N[h] = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(n, qd), _mm256_mul_pd(sd, sd)));
        }
        const __m256 racines = _mm256_sqrt_ps(_mm256_set_m128(N[1], N[0]));
        for (int h = 0; h < 2; ++h) {
            const __m256d r = _mm256_cvtps_pd(h ? _mm256_extractf128_ps(racines, 1) : _mm256_castps256_ps128(racines));
            _mm256_storeu_pd(a + x + 4 * h, _mm256_min_pd(_mm256_mul_pd(r, kl), un));
            _mm256_storeu_pd(b + x + 4 * h, _mm256_min_pd(_mm256_mul_pd(r, kh), un));
        }
    }
    intervalles_corps(s_fin, s_debut, q_fin, q_debut, x, x1, nd, k_lo, k_hi, a, b);
}

// Sensitivities whose bounds above neither overflow nor lose precision to
// subnormal numbers; others take the scalar decision.
bool sensibilite_en_vecteurs(double s) { return s == 0.0 || (s >= 1e-30 && s <= 1e30); }

// The enclosures of row y, whose windows span rows [ya, yb): pixels whose
// window lies inside horizontally share its size, and take the vector
// decision when their sums are 32-bit; the others are taken one by one.
template <class T>
void intervalles(const Fenetre& f, int ya, int yb, int w, double s, double plat, bool avx2, Ligne<T>& l) {
    auto un_pixel = [&](int x) {
        int xa, xb;
        f.colonnes(x, &xa, &xb);
        const long long n = static_cast<long long>(xb - xa) * (yb - ya);
        const unsigned long long S = static_cast<T>(l.pre[xb] - l.pre[xa]), Q = static_cast<T>(l.pre2[xb] - l.pre2[xa]);
        intervalle_un(S, Q, n, s, plat, &l.a[x], &l.b[x]);
    };
    if constexpr (sizeof(T) == 4) {
        // Columns whose window lies inside horizontally: [x0, x1).
        const int x0 = std::clamp(f.demi, 0, w);
        const int x1 = std::clamp(f.w - f.size + f.demi + 1, x0, w);
        if (f.size >= 1 && yb > ya && x1 > x0 && sensibilite_en_vecteurs(s)) {
            for (int x = 0; x < x0; ++x) un_pixel(x);
            for (int x = x1; x < w; ++x) un_pixel(x);
            const double nd = static_cast<double>(f.size) * (yb - ya), marge = marge_de(nd) + 0x1p-22;
            const double k_lo = s == 0.0 ? 1e300 : (1.0 - marge) / (nd * s);
            const double k_hi = s == 0.0 ? 1e300 : (1.0 + marge) / (nd * s);
            const std::uint32_t* pre = l.pre.data();
            const std::uint32_t* pre2 = l.pre2.data();
            const int debut = -f.demi, fin = f.size - f.demi;
            (avx2 ? intervalles_avx2 : intervalles_sse2)(pre + fin, pre + debut, pre2 + fin, pre2 + debut, x0, x1, nd,
                                                         k_lo, k_hi, l.a.data(), l.b.data());
            return;
        }
    }
    for (int x = 0; x < w; ++x) un_pixel(x);
}

// ---- Stage 4: the blend -----------------------------------------------------------

// The blend e + (s - e) x t, rounded and then truncated, is monotonic in t
// (each operation rounds monotonically): when both ends a and b of an
// enclosure give the same three channels, every amount between them does
// too, the reference's included, and that is the pixel. With a = b = 1 it
// is s and with a = b = 0 it is e, both exactly. Pixels whose ends differ
// wait for their second pass, their edge colour kept in attente.

// Blends e and s by both ends a and b into out when they agree.
bool melange_des_bouts(const guchar* e, const guchar* s, double a, double b, guchar* out) {
    int r[3];
    for (int c = 0; c < 3; ++c) {
        // lerp(e, s, t) = (s - e) x t + e, the difference exact as an integer.
        const double ec = e[c], dc = s[c] - e[c];
        r[c] = static_cast<int>(dc * a + ec);
        if (r[c] != static_cast<int>(dc * b + ec)) return false;
    }
    for (int c = 0; c < 3; ++c) out[c] = static_cast<guchar>(r[c]);
    return true;
}

// Pixels x0..x1-1 one by one: ps, pe and pd point at pixel x0, pe's bytes
// xored with inv (pe_pas 0: one colour for all).
void melanger_un_a_un(const guchar* ps, int ps_pas, const guchar* pe, int pe_pas, guchar inv, guchar* pd,
                      int pd_pas, int x0, int x1, const double* a, const double* b, std::vector<Attente>& attente) {
    for (int x = x0; x < x1; ++x, ps += ps_pas, pe += pe_pas, pd += pd_pas) {
        const guchar e[3] = {static_cast<guchar>(pe[0] ^ inv), static_cast<guchar>(pe[1] ^ inv),
                             static_cast<guchar>(pe[2] ^ inv)};
        if (!melange_des_bouts(e, ps, a[x], b[x], pd)) attente.push_back({x, {e[0], e[1], e[2]}, {ps[0], ps[1], ps[2]}});
    }
}

// The same with AVX2 for RGB pictures, eight pixels (24 bytes) at a time:
// each byte's blend in a double lane, its pixel's ends spread over its three
// bytes. Returns the number of pixels done; the rest are left to the above.
ATELIER_CIBLE_AVX2 inline __m128i quatre_octets(const guchar* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(v)));
}
// trunc((s - e) x t + e) in four lanes, from d = s - e and e.
ATELIER_CIBLE_AVX2 inline __m128i bout(__m256d d, __m256d e, __m256d t) {
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(d, t), e));
}
// The ends of four pixels spread over their 12 bytes, four by four (k = 0,
// 1, 2): the pixel of each byte is 0 0 0 1 | 1 1 2 2 | 2 3 3 3.
ATELIER_CIBLE_AVX2 inline __m256d par_octet(__m256d t, int k) {
    switch (k) {
        case 0: return _mm256_permute4x64_pd(t, 0x40);
        case 1: return _mm256_permute4x64_pd(t, 0xA5);
        default: return _mm256_permute4x64_pd(t, 0xFE);
    }
}
// Six groups of four values in 0..255 as 24 bytes: the packs saturate nothing.
ATELIER_CIBLE_AVX2 inline void ranger(const __m128i r[6], __m128i* bas, __m128i* haut) {
    *bas = _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
    *haut = _mm_packus_epi16(_mm_packs_epi32(r[4], r[5]), _mm_setzero_si128());
}
// First, eight pixels in single precision, eight bytes to a vector: the
// float blend F = e + (s - e) x t, t the float nearest a, is within 2.3e-5
// of the double one at a (t within 2^-25 of a, so 255 x 2^-25 from the
// product, and each of the two float roundings under 256 within 2^-17),
// and the double blend at b is within 255 x (b - a) more (plus roundings
// of 1e-13). So both ends' double results lie in [F - m, F + m] with m =
// 6e-5 + 256 x (b - a) as computed in float (which also covers the
// roundings of F - m and F + m themselves, 2^-17 each): where both
// truncate alike, that is both ends' result, and so the pixel's. A byte
// whose result is exact in float takes m = 0: s = e (the blend is e for
// any amount) or an end a = b of exactly 0 or 1 (e or s exactly). Results
// lie in 0..255 (the blend never leaves [e, s]), so truncation toward zero
// of F - m above -1 is the floor that matters. Returns false, writing
// nothing, when some byte is too near a whole number: the double blend
// then decides.
// 1.0f in the lanes of four pixels whose ends a = b are exactly 0 or 1, else 0.
ATELIER_CIBLE_AVX2 inline __m128 exacts(__m256d a, __m256d b) {
    const __m256d un = _mm256_set1_pd(1.0);
    const __m256d oui = _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ),
                                      _mm256_or_pd(_mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_EQ_OQ),
                                                   _mm256_cmp_pd(a, un, _CMP_EQ_OQ)));
    return _mm256_cvtpd_ps(_mm256_and_pd(oui, un));
}
ATELIER_CIBLE_AVX2 inline bool melange_en_float(const guchar* s, const guchar* e, __m256i masque, __m256d a0,
                                                __m256d a1, __m256d b0, __m256d b1, guchar* pd) {
    const __m256 t = _mm256_set_m128(_mm256_cvtpd_ps(a1), _mm256_cvtpd_ps(a0));
    const __m256 l = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(b1, a1)), _mm256_cvtpd_ps(_mm256_sub_pd(b0, a0)));
    const __m256 zero = _mm256_setzero_ps(), un = _mm256_set1_ps(1.0f);
    // An enclosure that is not one (b < a, or NaN) is left to the double blend.
    if (_mm256_movemask_ps(_mm256_cmp_ps(l, zero, _CMP_GE_OQ)) != 0xFF) return false;
    // Ends a = b of exactly 0 or 1, told in double (a float of 1 may stand for less).
    const __m256 bout_exact = _mm256_cmp_ps(_mm256_set_m128(exacts(a1, b1), exacts(a0, b0)), un, _CMP_EQ_OQ);
    const __m256 m = _mm256_andnot_ps(bout_exact,
                                      _mm256_add_ps(_mm256_set1_ps(6e-5f), _mm256_mul_ps(_mm256_set1_ps(256.0f), l)));
    // The pixel of each of the 24 bytes, eight by eight.
    const __m256i pixel[3] = {_mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2), _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5),
                              _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7)};
    __m128i r[6];
    int differents = 0;
    for (int v = 0; v < 3; ++v) {
        const __m256i e8 = _mm256_xor_si256(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + 8 * v))), masque);
        const __m256i s8 = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8 * v)));
        const __m256 d = _mm256_cvtepi32_ps(_mm256_sub_epi32(s8, e8));
        const __m256 mv = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(s8, e8)),
                                           _mm256_permutevar8x32_ps(m, pixel[v]));
        const __m256 f = _mm256_add_ps(_mm256_mul_ps(d, _mm256_permutevar8x32_ps(t, pixel[v])), _mm256_cvtepi32_ps(e8));
        const __m256i bas = _mm256_cvttps_epi32(_mm256_sub_ps(f, mv));
        const __m256i haut = _mm256_cvttps_epi32(_mm256_add_ps(f, mv));
        differents |= ~_mm256_movemask_epi8(_mm256_cmpeq_epi32(bas, haut));
        r[2 * v] = _mm256_castsi256_si128(bas);
        r[2 * v + 1] = _mm256_extracti128_si256(bas, 1);
    }
    if (differents != 0) return false;
    __m128i o_bas, o_haut;
    ranger(r, &o_bas, &o_haut);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pd), o_bas);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pd + 16), o_haut);
    return true;
}

ATELIER_CIBLE_AVX2 int melanger_avx2(const guchar* ps, const guchar* pe, guchar inv, guchar* pd, int n,
                                     const double* a, const double* b, std::vector<Attente>& attente) {
    const __m128i masque = _mm_set1_epi32(inv);  // 255 - v is v ^ 0xFF in a lane too
    const __m256i masque8 = _mm256_set1_epi32(inv);
    const __m256d un = _mm256_set1_pd(1.0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const guchar* s = ps + 3 * i;
        const guchar* e = pe + 3 * i;
        const __m256d a4[2] = {_mm256_loadu_pd(a + i), _mm256_loadu_pd(a + i + 4)};
        const __m256d b4[2] = {_mm256_loadu_pd(b + i), _mm256_loadu_pd(b + i + 4)};
        // Eight amounts of exactly 1 (common in busy areas) keep the source.
        const __m256d tous = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(a4[0], un, _CMP_EQ_OQ),
                                                         _mm256_cmp_pd(a4[1], un, _CMP_EQ_OQ)),
                                           _mm256_and_pd(_mm256_cmp_pd(b4[0], un, _CMP_EQ_OQ),
                                                         _mm256_cmp_pd(b4[1], un, _CMP_EQ_OQ)));
        if (_mm256_movemask_pd(tous) == 0xF) {
            const __m128i bas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i haut = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pd + 3 * i), bas);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pd + 3 * i + 16), haut);
            continue;
        }
        if (melange_en_float(s, e, masque8, a4[0], a4[1], b4[0], b4[1], pd + 3 * i)) continue;
        __m128i ra[6], rb[6];
        for (int q = 0; q < 6; ++q) {
            const __m128i e4 = _mm_xor_si128(quatre_octets(e + 4 * q), masque);
            const __m256d d = _mm256_cvtepi32_pd(_mm_sub_epi32(quatre_octets(s + 4 * q), e4));
            const __m256d ec = _mm256_cvtepi32_pd(e4);
            ra[q] = bout(d, ec, par_octet(a4[q / 3], q % 3));
            rb[q] = bout(d, ec, par_octet(b4[q / 3], q % 3));
        }
        __m128i oa_bas, oa_haut, ob_bas, ob_haut;
        ranger(ra, &oa_bas, &oa_haut);
        ranger(rb, &ob_bas, &ob_haut);
        const unsigned differents =
            (~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(oa_bas, ob_bas))) & 0xFFFFu) |
            ((~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(oa_haut, ob_haut))) & 0xFFu) << 16);
        if (differents != 0) {
            // Rare: the pixels whose ends differ wait, with their colours
            // (read before the store below may overwrite them).
            for (int p = 0; p < 8; ++p)
                if ((differents >> (3 * p)) & 7u) {
                    const guchar* cs = s + 3 * p;
                    const guchar* ce = e + 3 * p;
                    attente.push_back({i + p, {static_cast<guchar>(ce[0] ^ inv), static_cast<guchar>(ce[1] ^ inv),
                                               static_cast<guchar>(ce[2] ^ inv)}, {cs[0], cs[1], cs[2]}});
                }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pd + 3 * i), oa_bas);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pd + 3 * i + 16), oa_haut);
    }
    return i;
}

// The blend of row y. The edge picture may be the destination itself: each
// edge pixel is read before its blend replaces it.
template <class T>
void melanger(const PixView& s, const Bords& e, const PixView& d, int y, int w, bool avx2, Ligne<T>& l) {
    const guchar noir[3] = {0, 0, 0};
    const int dedans = y < e.v.height ? std::min(w, e.v.width) : 0;
    const guchar* ps = s.at(0, y);
    guchar* pd = d.at(0, y);
    int x = 0;
    if (dedans > 0) {
        const guchar* pe = e.v.at(0, y);
        if (avx2 && s.bpp == 3 && e.v.bpp == 3 && d.bpp == 3) {
            x = melanger_avx2(ps, pe, e.inverse, pd, dedans, l.a.data(), l.b.data(), l.attente);
        }
        melanger_un_a_un(ps + static_cast<std::size_t>(x) * s.bpp, s.bpp, pe + static_cast<std::size_t>(x) * e.v.bpp,
                         e.v.bpp, e.inverse, pd + static_cast<std::size_t>(x) * d.bpp, d.bpp, x, dedans, l.a.data(),
                         l.b.data(), l.attente);
        x = dedans;
    }
    melanger_un_a_un(ps + static_cast<std::size_t>(x) * s.bpp, s.bpp, noir, 0, 0, pd + static_cast<std::size_t>(x) * d.bpp,
                     d.bpp, x, w, l.a.data(), l.b.data(), l.attente);
}

// ---- Stage 5: the second passes ----------------------------------------------------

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

// The pixels of row y left in attente: first the scalar enclosure, tighter
// than the vector one (unless the sensitivity leaves every pixel to its
// second pass); then their deviation as the reference computes it (its
// first pass is the exact integer sum), their amount and their blend.
template <class T>
void seconds_passages(const Fenetre& f, const Vert& g, const PixView& d, int y, int ya, int yb, double sensibilite,
                      bool encadrer, double plat, Ligne<T>& l) {
    for (const Attente& p : l.attente) {
        int xa, xb;
        f.colonnes(p.x, &xa, &xb);
        const long long n = static_cast<long long>(xb - xa) * (yb - ya);
        const unsigned long long S = static_cast<T>(l.pre[xb] - l.pre[xa]);
        guchar* pd = d.at(p.x, y);
        if (encadrer) {
            double a, b;
            intervalle_un(S, static_cast<T>(l.pre2[xb] - l.pre2[xa]), n, sensibilite, plat, &a, &b);
            if (melange_des_bouts(p.e, p.s, a, b, pd)) continue;
        }
        double ecart = 0.0;
        if (n > 0) {
            // Windows clipped to the same rectangle (those wider than the
            // picture) share one second pass.
            if (xa != l.deja.xa || xb != l.deja.xb || ya != l.deja.ya || yb != l.deja.yb)
                l.deja = {xa, xb, ya, yb,
                          carres_un(g, xa, xb, ya, yb, static_cast<double>(S) / static_cast<double>(n))};
            ecart = std::sqrt(l.deja.carres / static_cast<double>(n));
        }
        lerp_pixel(p.e[0], p.e[1], p.e[2], p.s[0], p.s[1], p.s[2], &pd[0], &pd[1], &pd[2],
                   get_lerp_amount(ecart, sensibilite));
    }
}

// Every thread's rows, or a message and false without memory.
template <class T>
bool preparer_lignes(std::vector<Ligne<T>>& lignes, int we, int w) {
    try {
        lignes.resize(omp_get_max_threads());
        for (Ligne<T>& l : lignes) l.preparer(we, w);
        return true;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        std::perror("blur_image(): Erreur allocation memoire pour les lignes de travail");
        filtre_signaler_manque_memoire();
        return false;
    }
}

// Rows in bands; each band slides its column sums down from row to row,
// after summing its first window whole: about eight bands per thread for an
// even share, of up to 256 rows, so that the first window (up to 181 rows
// here) costs little beside the band.
int hauteur_de_bande(int h, int threads) { return std::clamp(h / (8 * threads), 16, 256); }

// Nothing to ready or to wait for: the windows read the edge picture itself.
struct SansAnneau {
    void avant(int) {}
    void apres(int) {}
};

// The blend of blur_image, the green of the edge picture read through g;
// the edge picture may be the destination itself when g holds its green
// apart, as each edge pixel is read before its blend replaces it. Bands are
// taken in order; o.avant(bande) readies the green its windows read and
// o.apres(bande) says they are done with it.
template <class T, class Ordre = SansAnneau>
void flouter_par_fenetres(const PixView& s, const Bords& e, const PixView& d, const Vert& g, int cote,
                          double sensitivity, std::vector<Ligne<T>>& lignes, Ordre&& o = {}) {
    // Only the pixels the destination shares with the source are written.
    const int w = std::min(s.width, d.width), h = std::min(s.height, d.height);
    const Fenetre f = fenetre_de(cote, e.v.width, e.v.height);
    const bool avx2 = simd_choisir(Routine::smart_blur_fenetres) == Simd::avx2;
    // A negative or undefined sensitivity: every pixel by its second pass.
    const bool exacte = !(sensitivity >= 0.0);
    const double plat = exacte ? 0.0 : get_lerp_amount(0.0, sensitivity);
    const int threads = static_cast<int>(lignes.size());
    const int bande_h = hauteur_de_bande(h, threads);
    const int bandes = (h + bande_h - 1) / bande_h;
    std::atomic<int> prochaine{0};
#pragma omp parallel num_threads(threads)
    for (;;) {
        // In order: a band may wait only for bands before it (see Anneau).
        const int bande = prochaine.fetch_add(1, std::memory_order_relaxed);
        if (bande >= bandes) break;
        Ligne<T>& l = lignes[omp_get_thread_num()];
        o.avant(bande);
        const int y_debut = bande * bande_h, y_fin = std::min(h, y_debut + bande_h);
        int ya = 0, yb = 0;
        for (int y = y_debut; y < y_fin; ++y) {
            const int ancien_ya = ya, ancien_yb = yb;
            f.lignes(y, &ya, &yb);
            sommes_des_colonnes(g, ya, yb, ancien_ya, ancien_yb, y == y_debut, avx2, l);
            prefixes(f.w, avx2, l);
            l.attente.clear();
            if (exacte) {
                for (int x = 0; x < w; ++x) {
                    Attente p{x, {}, {}};
                    e.pixel(x, y, p.e);
                    std::copy(s.at(x, y), s.at(x, y) + 3, p.s);
                    l.attente.push_back(p);
                }
            } else {
                intervalles(f, ya, yb, w, sensitivity, plat, avx2, l);
                melanger(s, e, d, y, w, avx2, l);
            }
            seconds_passages(f, g, d, y, ya, yb, sensitivity, !exacte, plat, l);
        }
        o.apres(bande);
    }
}

// Calls f with every thread's rows for windows of side cote over an edge
// picture we wide, blending w pixels per row: 32-bit sums up to
// COTE_32_BITS. Without memory, says so and returns false before f runs.
template <class F>
bool avec_lignes(int cote, int we, int w, F&& f) {
    if (cote <= COTE_32_BITS) {
        std::vector<Ligne<std::uint32_t>> lignes;
        if (!preparer_lignes(lignes, we, w)) return false;
        f(lignes);
    } else {
        std::vector<Ligne<std::uint64_t>> lignes;
        if (!preparer_lignes(lignes, we, w)) return false;
        f(lignes);
    }
    return true;
}

// The inverted green of picture p, one byte per pixel.
template <int BPP>
ATELIER_CORPS void verts_inverses_corps(const guchar* p, int w, guchar* v) {
    for (int x = 0; x < w; ++x) v[x] = static_cast<guchar>(255 - p[x * BPP + 1]);
}
template <int BPP>
ATELIER_CIBLE_AVX2 void verts_inverses_avx2(const guchar* p, int w, guchar* v) {
    verts_inverses_corps<BPP>(p, w, v);
}
template <int BPP>
void verts_inverses_sse2(const guchar* p, int w, guchar* v) {
    verts_inverses_corps<BPP>(p, w, v);
}
// Row y of picture p into v.
void verts_inverses(const PixView& p, int y, bool avx2, guchar* v) {
    if (p.bpp == 3)
        (avx2 ? verts_inverses_avx2<3> : verts_inverses_sse2<3>)(p.at(0, y), p.width, v);
    else
        (avx2 ? verts_inverses_avx2<4> : verts_inverses_sse2<4>)(p.at(0, y), p.width, v);
}

// The inverted green of the edge picture held in the destination, in a ring
// of rows that the bands fill as they start, where the whole picture's green
// would take a third of a picture more. Band b copies rows [fin(b - 1),
// fin(b)): its own rows and those its windows read below them, before any
// of them is blended (the bands after it wait for its copy before blending).
// Its windows then wait for the copies of the rows above. A row's slot is
// taken again only once every band that reads the row it holds is done.
// Each band waits only for bands before it, and they are taken in order: the
// first unfinished band always goes on.
struct Anneau {
    const PixView& d;
    Fenetre f;
    int h = 0, bande_h = 0, bandes = 0, lignes = 0;
    bool avx2 = false;
    std::unique_ptr<guchar[]> octets;
    std::unique_ptr<std::atomic<int>[]> copiee, finie;

    Anneau(const PixView& dest, const Fenetre& fenetres) : d(dest), f(fenetres) {}

    // Band b's rows [*y0, *y1) and the rows its windows read, [*ya, *yb).
    void rangs(int b, int* y0, int* y1, int* ya, int* yb) const {
        *y0 = b * bande_h;
        *y1 = std::min(h, *y0 + bande_h);
        int premier_fin, dernier_debut;
        f.lignes(*y0, ya, &premier_fin);
        f.lignes(*y1 - 1, &dernier_debut, yb);
        *yb = std::max(*ya, *yb);
    }
    // The end of the rows copied by bands 0..b: their rows and what they read.
    int fin(int b) const {
        if (b < 0) return 0;
        int y0, y1, ya, yb;
        rangs(b, &y0, &y1, &ya, &yb);
        return std::max(y1, yb);
    }
    // The rows of the ring: every band's rows and what it reads, then room
    // for the bands of the other threads to run ahead without waiting: two
    // rounds of bands (with one, bands waited on slow ones often enough to
    // cost a tenth of the time at 15 threads).
    static int taille(const Anneau& a, int threads) {
        int n = 0;
        for (int b = 0; b < a.bandes; ++b) {
            int y0, y1, ya, yb;
            a.rangs(b, &y0, &y1, &ya, &yb);
            n = std::max(n, a.fin(b) - std::min(ya, y0));
        }
        return static_cast<int>(std::min<long long>(a.h, n + static_cast<long long>(2 * threads + 1) * a.bande_h));
    }
    static void attendre(const std::atomic<int>& drapeau) {
        while (drapeau.load(std::memory_order_acquire) == 0) std::this_thread::yield();
    }

    void avant(int b) {
        int y0, y1, ya, yb;
        rangs(b, &y0, &y1, &ya, &yb);
        const int debut = fin(b - 1), fin_b = fin(b);
        // The slots of rows [debut, fin_b) held rows lignes earlier: the
        // bands reading any of those are done first (the lowest ones).
        for (int j = 0; j < b; ++j) {
            int j0, j1, ja, jb;
            rangs(j, &j0, &j1, &ja, &jb);
            if (ja >= fin_b - lignes) break;
            attendre(finie[j]);
        }
        for (int y = debut; y < fin_b; ++y)
            verts_inverses(d, y, avx2, octets.get() + static_cast<std::size_t>(y % lignes) * d.width);
        copiee[b].store(1, std::memory_order_release);
        const int bas = std::min(ya, y0);
        for (int j = b - 1; j >= 0 && fin(j) > bas; --j) attendre(copiee[j]);
    }
    void apres(int b) { finie[b].store(1, std::memory_order_release); }
};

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
    const int cote = voisinage_borne(size, s.width, s.height, e.width, e.height);
    // Without memory the destination stays as it was.
    avec_lignes(cote, e.width, std::min(s.width, d.width), [&](auto& lignes) {
        flouter_par_fenetres(s, Bords{e, 0}, d, Vert(e, 0), cote, sensitivity, lignes);
    });
}

void filter_smart_edged_blur(GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity, const Filtre* filtres,
                             int count) {
    filtre_effacer_manque_memoire();
    const PixView s(src);
    if (!s.valid()) return;
    filtres_trace("filter_smart_edged_blur(): starting process...\n");
    // The edges, not yet inverted: the windows and the blend invert them as
    // they read them, which is the same as inverting the picture first.
    auto contours_de = [&](GdkPixbuf* bords) {
        if (count == 1) {
            contour(src, bords, filtres);
        } else {
            contour_n(src, bords, filtres, count);
        }
    };
    const PixView d(dst);
    if (d.valid() && d.width == s.width && d.height == s.height && !se_chevauchent(s, d)) {
        // Another picture of the source's size holds the edge picture
        // itself, the inverted green of the rows the windows read in a ring
        // beside it: a few hundred rows of one byte a pixel.
        const int cote = voisinage_borne(size, s.width, s.height, s.width, s.height);
        const int threads = omp_get_max_threads();  // as many as the working rows are made for
        Anneau anneau(d, fenetre_de(cote, s.width, s.height));
        anneau.h = s.height;
        anneau.bande_h = hauteur_de_bande(s.height, threads);
        anneau.bandes = (s.height + anneau.bande_h - 1) / anneau.bande_h;
        anneau.lignes = Anneau::taille(anneau, threads);
        anneau.avx2 = simd_choisir(Routine::smart_blur_verts) == Simd::avx2;
        try {
            anneau.octets = std::make_unique_for_overwrite<guchar[]>(static_cast<std::size_t>(s.width) * anneau.lignes);
            anneau.copiee = std::make_unique<std::atomic<int>[]>(anneau.bandes);
            anneau.finie = std::make_unique<std::atomic<int>[]>(anneau.bandes);
        } catch (const std::bad_alloc&) {
            // The same failure as the edge picture's: the destination stays as it was.
            std::fprintf(stderr, "filter_smart_edged_blur(): cannot create the %dx%d edge picture\n", s.width,
                         s.height);
            filtre_signaler_manque_memoire();
            return;
        }
        const bool fait = avec_lignes(cote, s.width, s.width, [&](auto& lignes) {
            contours_de(dst);
            flouter_par_fenetres(s, Bords{d, 0xFF}, d, Vert(anneau.octets.get(), s.width, s.height, anneau.lignes),
                                 cote, sensitivity, lignes, anneau);
        });
        if (!fait) return;  // the destination stays as it was
    } else {
        PixbufPtr bords = pixbuf_rgb_new(s.width, s.height);
        if (!bords) {
            // Without memory the destination is left as it was.
            std::fprintf(stderr, "filter_smart_edged_blur(): cannot create the %dx%d edge picture\n", s.width,
                         s.height);
            filtre_signaler_manque_memoire();
            return;
        }
        const PixView e(bords.get());
        const int w = std::min(s.width, d.width);
        if (w > 0 && std::min(s.height, d.height) > 0) {
            const int cote = voisinage_borne(size, s.width, s.height, e.width, e.height);
            const bool fait = avec_lignes(cote, e.width, w, [&](auto& lignes) {
                contours_de(bords.get());
                flouter_par_fenetres(s, Bords{e, 0xFF}, d, Vert(e, 0xFF), cote, sensitivity, lignes);
            });
            if (!fait) return;
        } else {
            contours_de(bords.get());
        }
    }
    filtres_trace("filter_smart_edged_blur(): end.\n");
}
