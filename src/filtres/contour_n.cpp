// contour_n, fast version: the Euclidean norm of several 3x3 kernels'
// responses, each cut to 0..255. Bit-identical to the plain loops in
// contour_reference.cpp:
// - with small integer weights every sum is an exact integer and so is the
//   sum of the cut squares, which the double loops hold exactly too: rows
//   run in vector lanes, a kernel and its exact negative sharing one
//   response (see "integer kernels in vector lanes");
// - other weights keep double sums built tap by tap in the same order;
// - rows are independent when source and destination differ, so they run in
//   parallel. When they are the same picture, the visiting order (x outer,
//   y inner) decides what each pixel sees, and that is reproduced: integer
//   kernels along t = 2x + y in strips of columns (BiaisSurPlace), others
//   pixel by pixel in tiles of the same order (centre_sur_place).

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/contour_commun.h"
#include "filtres/parcours_pixels.h"
#include "filtres/racine_bornee.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"
#include "filtres/traces.h"

using namespace contour_commun;

namespace {

// Sum of the squares of the eight lanes, each first cut to 0..255.
ATELIER_CORPS std::int32_t carres_bornes(__m128i s) {
    const __m128i b = _mm_min_epi16(_mm_max_epi16(s, _mm_setzero_si128()), _mm_set1_epi16(255));
    __m128i c = _mm_madd_epi16(b, b);  // four sums of two squares
    c = _mm_add_epi32(c, _mm_shuffle_epi32(c, _MM_SHUFFLE(1, 0, 3, 2)));
    c = _mm_add_epi32(c, _mm_shuffle_epi32(c, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(c);
}

// contour_n at one pixel: Euclidean norm of the cut responses.
guchar norme_n(double cumul) {
    double v = std::sqrt(cumul);
    if (v > 255.0) v = 255.0;
    return static_cast<guchar>(v);
}

// With integer sums, the same norm through a table (see TableCarres).
guchar norme_n(std::int32_t cumul) { return norme_carre<norme_n>(cumul); }

// ---- integer kernels in vector lanes ---------------------------------------
//
// With small integer weights (see entiers_exacts) each response is an exact
// integer of magnitude 32640 at most, so it is computed in 16-bit lanes, one
// lane per byte of the row (channels interleaved as they lie, alpha bytes
// computed and dropped). The cut responses, squared and added with
// vpmaddwd, give in 32 bits the exact integer the double loops hold, and the
// norm is its clamped integer square root (racine_bornee.h).

// One response to compute: a kernel's weights, laid out for the vector
// lanes. deux_signes: the list also holds the kernel's exact negative,
// whose response is -s; of clamp(s, 0, 255) and clamp(-s, 0, 255) one is 0,
// so the two contribute min(|s|, 255)^2 together.
struct Reponse {
    int nb = 0;  // non-zero taps, for the SSE2 lanes and the scalar tails
    int case_fenetre[9];
    alignas(16) std::int16_t poids[9][8];
    // The window cells paired across the centre, (0, 8) (1, 7) (2, 6) (3, 5)
    // (4, none), each pair's two weights alternating, for vpmaddubsw, and
    // which pairs weigh anything: kernels that turn about the centre (Sobel,
    // Prewitt, Scharr...) have a line or a diagonal of zeros through it, so
    // two pairs of the five are zero in each.
    alignas(32) std::int8_t paires[5][32] = {};
    bool utile[5] = {};
    bool deux_signes = false;
};

// The pair of window cell c, and its place in the pair (0 or 1).
constexpr int paire_de(int c) { return c <= 4 ? c : 8 - c; }
constexpr int place_de(int c) { return c <= 4 ? 0 : 1; }

// True when b is a's exact negative, weight by weight.
bool opposes(const Filtre& a, const Filtre& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (a[r][c] != -b[r][c]) return false;
    return true;
}

// The responses of a list of integer kernels: each kernel is paired with the
// first unpaired exact negative after it, if any; the others stand alone.
// A kernel listed twice counts twice, as in the plain loops.
std::vector<Reponse> reponses(const Filtre* filtres, int count) {
    std::vector<Reponse> out;
    std::vector<bool> pris(count, false);
    for (int i = 0; i < count; ++i) {
        if (pris[i]) continue;
        pris[i] = true;
        Reponse r;
        for (int j = i + 1; j < count && !r.deux_signes; ++j)
            if (!pris[j] && opposes(filtres[i], filtres[j])) pris[j] = r.deux_signes = true;
        for (const Prise& t : prises(filtres[i], Orientation::directe, -1)) {
            r.case_fenetre[r.nb] = t.case_fenetre;
            std::fill(r.poids[r.nb], r.poids[r.nb] + 8, static_cast<std::int16_t>(t.poids));
            ++r.nb;
            for (int k = place_de(t.case_fenetre); k < 32; k += 2)
                r.paires[paire_de(t.case_fenetre)][k] = static_cast<std::int8_t>(t.poids);
            r.utile[paire_de(t.case_fenetre)] = true;
        }
        out.push_back(r);
    }
    return out;
}

// The lanes' conditions beyond entiers_exacts: every weight fits a signed
// byte (for vpmaddubsw, whose pair sums, at most 128 * 255 = 32640, then
// never reach its saturation) and the squares of count kernels, 255^2 each,
// add up in 32 bits.
bool voies_exactes(const Filtre* filtres, int count) {
    for (int i = 0; i < count; ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (std::fabs(filtres[i][r][c]) > 127.0f) return false;
    return count <= 30000;  // 30000 * 255^2 < 2^31
}

// Where the nine window cells of a run of pixels lie: byte i of cell
// r * 3 + c (horizontal offset r - 1, vertical c - 1) is ligne[r * 3 + c][i +
// decalage[r * 3 + c]], i being the byte of the pixel itself in its row (or
// line, in place); the offset is added to i first, so that no pointer leaves
// its row.
struct Lignes {
    const guchar* ligne[9];
    int decalage[9];
    const guchar* at(int c, int i) const { return ligne[c] + (i + decalage[c]); }
};

// The cells for the pixels of row y of s.
Lignes lignes_de(const PixView& s, int y) {
    Lignes l;
    for (int c = 0; c < 9; ++c) {
        l.ligne[c] = s.at(0, y + c % 3 - 1);
        l.decalage[c] = (c / 3 - 1) * s.bpp;
    }
    return l;
}

// One byte of the result without vectors (row tails), same integers.
ATELIER_CORPS guchar octet_n(const Lignes& s, int i, const Reponse* rep, int nr) {
    std::int32_t cumul = 0;
    for (int k = 0; k < nr; ++k) {
        int v = 0;
        for (int t = 0; t < rep[k].nb; ++t) v += rep[k].poids[t][0] * *s.at(rep[k].case_fenetre[t], i);
        v = std::min(rep[k].deux_signes ? std::abs(v) : std::max(v, 0), 255);
        cumul += v * v;
    }
    return racine_bornee(cumul);
}

// racine_bornee in lanes of 32 bits: float is exact below 255^2, and every
// n above it still converts to at least 65025.
inline __m128i racines_sse2(__m128i n) {
    return _mm_cvttps_epi32(_mm_sqrt_ps(_mm_min_ps(_mm_cvtepi32_ps(n), _mm_set1_ps(65025.0f))));
}
ATELIER_CIBLE_AVX2 inline __m256i racines_avx2(__m256i n) {
    return _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_min_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(65025.0f))));
}

// Bytes [i, i + 8) with SSE2: the nine cells widened to 16 bits once, each
// response built tap by tap in 16-bit lanes (which wrap modulo 2^16, so only
// the final sum must fit), cut, squared in pairs and added.
void bloc_sse2(const Lignes& s, int i, const Reponse* rep, int nr, guchar* out) {
    const __m128i zero = _mm_setzero_si128(), max = _mm_set1_epi16(255);
    __m128i px[9];
    for (int c = 0; c < 9; ++c)
        px[c] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.at(c, i))), zero);
    auto reponse = [&](const Reponse& r) {
        __m128i v = zero;
        for (int t = 0; t < r.nb; ++t)
            v = _mm_add_epi16(v, _mm_mullo_epi16(px[r.case_fenetre[t]],
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(r.poids[t]))));
        // |v| <= 32640: its negative does not wrap.
        return _mm_min_epi16(_mm_max_epi16(v, r.deux_signes ? _mm_sub_epi16(zero, v) : zero), max);
    };
    __m128i bas = zero, haut = zero;
    for (int k = 0; k < nr; k += 2) {
        const __m128i a = reponse(rep[k]), b = k + 1 < nr ? reponse(rep[k + 1]) : zero;
        const __m128i u = _mm_unpacklo_epi16(a, b), v = _mm_unpackhi_epi16(a, b);
        bas = _mm_add_epi32(bas, _mm_madd_epi16(u, u));  // a^2 + b^2 lane by lane
        haut = _mm_add_epi32(haut, _mm_madd_epi16(v, v));
    }
    const __m128i r = _mm_packs_epi32(racines_sse2(bas), racines_sse2(haut));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(r, r));
}

// One response with AVX2 from the interleaved pairs of cells (see
// bloc_avx2), cut to 0..255: its "bas" and "haut" lanes.
ATELIER_CIBLE_AVX2 __attribute__((always_inline)) inline void reponse_avx2(const Reponse& r, const __m256i bas[5],
                                                                         const __m256i haut[5], __m256i& rb,
                                                                         __m256i& rh) {
    rb = rh = _mm256_setzero_si256();
    for (int p = 0; p < 5; ++p) {
        if (!r.utile[p]) continue;
        const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(r.paires[p]));
        rb = _mm256_add_epi16(rb, _mm256_maddubs_epi16(bas[p], w));
        rh = _mm256_add_epi16(rh, _mm256_maddubs_epi16(haut[p], w));
    }
    const __m256i zero = _mm256_setzero_si256(), max = _mm256_set1_epi16(255);
    rb = _mm256_min_epi16(r.deux_signes ? _mm256_abs_epi16(rb) : _mm256_max_epi16(rb, zero), max);
    rh = _mm256_min_epi16(r.deux_signes ? _mm256_abs_epi16(rh) : _mm256_max_epi16(rh, zero), max);
}

// c0, c1 += a^2 + b^2 lane by lane, in 32 bits.
ATELIER_CIBLE_AVX2 inline void plus_carres_avx2(__m256i a, __m256i b, __m256i& c0, __m256i& c1) {
    const __m256i u = _mm256_unpacklo_epi16(a, b), v = _mm256_unpackhi_epi16(a, b);
    c0 = _mm256_add_epi32(c0, _mm256_madd_epi16(u, u));
    c1 = _mm256_add_epi32(c1, _mm256_madd_epi16(v, v));
}

// Bytes [i, i + 32) with AVX2: the bytes of each pair of cells (across the
// centre, see Reponse) interleaved, so that one vpmaddubsw gives w_a * a +
// w_b * b in 16-bit lanes, for the pairs a response weighs. Unpacking
// works within each 128-bit half: "bas" lanes hold bytes 0-7 and 16-23,
// "haut" lanes 8-15 and 24-31, and the final packs restore the order.
template <int NR>
ATELIER_CIBLE_AVX2 __attribute__((always_inline)) inline void bloc_avx2_en(const Lignes& s, int i, const Reponse* rep,
                                                                         int nr, guchar* out) {
    if constexpr (NR > 0) nr = NR;  // a count known here unrolls the responses
    const __m256i zero = _mm256_setzero_si256();
    __m256i bas[5], haut[5];
    for (int p = 0; p < 5; ++p) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.at(p, i)));
        const __m256i b = p < 4 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.at(8 - p, i))) : zero;
        bas[p] = _mm256_unpacklo_epi8(a, b);
        haut[p] = _mm256_unpackhi_epi8(a, b);
    }
    __m256i carres[4] = {zero, zero, zero, zero};
    for (int k = 0; k < nr; k += 2) {
        __m256i ab, ah, bb = zero, bh = zero;
        reponse_avx2(rep[k], bas, haut, ab, ah);
        if (k + 1 < nr) reponse_avx2(rep[k + 1], bas, haut, bb, bh);
        plus_carres_avx2(ab, bb, carres[0], carres[1]);
        plus_carres_avx2(ah, bh, carres[2], carres[3]);
    }
    const __m256i r0 = _mm256_packs_epi32(racines_avx2(carres[0]), racines_avx2(carres[1]));
    const __m256i r1 = _mm256_packs_epi32(racines_avx2(carres[2]), racines_avx2(carres[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(r0, r1));
}

// Bytes [debut, fin) of a row whose windows lie inside the source, into out:
// vector blocks, the last one overlapping the one before it, computed aside
// and only its new bytes kept (in place, out is the centre line itself and
// the bytes already written are new values); runs shorter than one block
// byte by byte.
template <int N, class Bloc>
ATELIER_CORPS void ligne_n_corps(const Lignes& s, int debut, int fin, const Reponse* rep, int nr, guchar* out,
                                 Bloc bloc) {
    if (fin - debut < N) {
        for (int i = debut; i < fin; ++i) out[i - debut] = octet_n(s, i, rep, nr);
        return;
    }
    int i = debut;
    for (; i + N <= fin; i += N) bloc(s, i, rep, nr, out + (i - debut));
    if (i == fin) return;
    guchar dernier[N];
    bloc(s, fin - N, rep, nr, dernier);
    std::memcpy(out + (i - debut), dernier + (i - (fin - N)), static_cast<std::size_t>(fin - i));
}
ATELIER_CIBLE_AVX2 void ligne_n_avx2(const Lignes& s, int debut, int fin, const Reponse* rep, int nr, guchar* out) {
    // Eight kernels that are four pairs of opposites (every family turned
    // eight ways) are four responses.
    switch (nr) {
        case 1: return ligne_n_corps<32>(s, debut, fin, rep, nr, out, bloc_avx2_en<1>);
        case 2: return ligne_n_corps<32>(s, debut, fin, rep, nr, out, bloc_avx2_en<2>);
        case 4: return ligne_n_corps<32>(s, debut, fin, rep, nr, out, bloc_avx2_en<4>);
        default: return ligne_n_corps<32>(s, debut, fin, rep, nr, out, bloc_avx2_en<0>);
    }
}
void ligne_n_sse2(const Lignes& s, int debut, int fin, const Reponse* rep, int nr, guchar* out) {
    ligne_n_corps<8>(s, debut, fin, rep, nr, out, bloc_sse2);
}

// racines_bornees with the lanes of one target.
ATELIER_CIBLE_AVX2 void racines_avx2(const std::int32_t* n, std::size_t count, guchar* out) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        alignas(32) std::int32_t r[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(r),
                           racines_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + i))));
        for (int k = 0; k < 8; ++k) out[i + k] = static_cast<guchar>(r[k]);
    }
    for (; i < count; ++i) out[i] = racine_bornee(n[i]);
}
void racines_sse2(const std::int32_t* n, std::size_t count, guchar* out) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        alignas(16) std::int32_t r[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(r),
                        racines_sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n + i))));
        for (int k = 0; k < 4; ++k) out[i + k] = static_cast<guchar>(r[k]);
    }
    for (; i < count; ++i) out[i] = racine_bornee(n[i]);
}

struct ContourN {
    std::vector<std::vector<Prise>> p;
    // Integer sums, and squares of integers 0..255 added up in 32 bits:
    // the double sums of the plain loops hold the same integers exactly.
    bool entier = true;
    ContourN(const Filtre* filtres, int count) {
        for (int i = 0; i < count; ++i) {
            p.push_back(prises(filtres[i], Orientation::directe, -1));
            entier = entier && entiers_exacts(p.back());
        }
        entier = entier && voies_exactes(filtres, count);
        if (entier) {
            groupes = grouper(p);
            rep = reponses(filtres, count);
        }
    }
    std::vector<Groupe8> groupes;
    // One pixel of d from s, wherever it lies.
    template <class Vue>
    ATELIER_CORPS void pixel(const Vue& s, const Vue& d, int x, int y) const {
        const bool dedans = x >= 1 && y >= 1 && x + 1 < s.width && y + 1 < s.height;
        if (entier)
            dedans ? pixel_groupes(s, d, x, y) : pixel_en<int, true>(s, d, x, y);
        else
            dedans ? pixel_en<double, false>(s, d, x, y) : pixel_en<double, true>(s, d, x, y);
    }
    template <class Vue>
    ATELIER_CORPS void pixel_groupes(const Vue& s, const Vue& d, int x, int y) const {
        std::int32_t cumul[3] = {0, 0, 0};
        for (const Groupe8& g : groupes) {
            __m128i sommes[3];
            sommes8_vecteurs(g, s, x, y, sommes);
            for (int k = 0; k < 3; ++k) cumul[k] += carres_bornes(sommes[k]);
        }
        ecrire(d, x, y, norme_n(cumul[0]), norme_n(cumul[1]), norme_n(cumul[2]));
    }
    template <typename T, bool bord, class Vue>
    void pixel_en(const Vue& s, const Vue& d, int x, int y) const {
        const Fenetre<T, bord, Vue> f(s, x, y);
        T cumul[3] = {T(0), T(0), T(0)};
        for (const std::vector<Prise>& noyau : p) {
            T v[3];
            f.somme(noyau, v);
            for (int i = 0; i < 3; ++i) {
                const T b = borne_0_255(v[i]);
                cumul[i] = cumul[i] + b * b;
            }
        }
        ecrire(d, x, y, norme_n(cumul[0]), norme_n(cumul[1]), norme_n(cumul[2]));
    }
    void ligne(const PixView& s, const PixView& d, int y, int x0, int n, std::vector<double>& scratch) const {
        if (entier)
            ligne_entiere(s, d, y, x0, n, scratch);
        else
            ligne_en<double, double>(s, d, y, x0, n, scratch);
    }
    std::vector<Reponse> rep;  // when entier
    // An interior run in vector lanes, straight into the destination when
    // both pictures have three bytes per pixel.
    void ligne_entiere(const PixView& s, const PixView& d, int y, int x0, int n, std::vector<double>& scratch) const {
        const Lignes l = lignes_de(s, y);
        const int debut = x0 * s.bpp, fin = (x0 + n) * s.bpp;
        const bool direct = s.bpp == 3 && d.bpp == 3;
        guchar* out = direct ? d.at(x0, y) : tampon<guchar>(scratch, static_cast<std::size_t>(fin - debut));
        if (simd_choisir(Routine::contour_n_ligne) == Simd::avx2)
            ligne_n_avx2(l, debut, fin, rep.data(), static_cast<int>(rep.size()), out);
        else
            ligne_n_sse2(l, debut, fin, rep.data(), static_cast<int>(rep.size()), out);
        if (!direct) copier_canaux(out, s.bpp, d.at(x0, y), d.bpp, n);
    }
    // Sums in S (int16_t for integer kernels, else double), squares of the
    // cut sums accumulated in C (int32_t, else double).
    template <typename S, typename C>
    void ligne_en(const PixView& s, const PixView& d, int y, int x0, int n, std::vector<double>& scratch) const {
        const std::size_t len = static_cast<std::size_t>(n) * s.bpp;
        C* cumul = tampon<C>(scratch, len + (len * sizeof(S) + sizeof(C) - 1) / sizeof(C));
        S* somme = reinterpret_cast<S*>(cumul + len);
        std::fill(cumul, cumul + len, C(0));
        for (const std::vector<Prise>& noyau : p) {
            somme_ligne(s, y, x0, n, noyau, somme);
            for (std::size_t i = 0; i < len; ++i) {
                const C b = borne_0_255(somme[i]);
                cumul[i] = cumul[i] + b * b;
            }
        }
        for (int i = 0; i < n; ++i) {
            const C* c = cumul + i * s.bpp;
            ecrire(d, x0 + i, y, norme_n(c[0]), norme_n(c[1]), norme_n(c[2]));
        }
    }
};

// ---- integer kernels in place ----------------------------------------------

// One run of a line of the in-place buffer (see BiaisSurPlace), replaced
// by its results: the nine cells of every pixel at fixed offsets from it.
void ligne_biaisee(const ContourN& op, guchar* b, int len) {
    Lignes l;
    for (int c = 0; c < 9; ++c) {
        const int dx = c / 3 - 1, dy = c % 3 - 1;
        l.ligne[c] = b + (decalage_biais(dx, dy) - 3 * dx);
        l.decalage[c] = 3 * dx;
    }
    const int nr = static_cast<int>(op.rep.size());
    if (simd_choisir(Routine::contour_n_biais) == Simd::avx2)
        ligne_n_avx2(l, 0, len, op.rep.data(), nr, b);
    else
        ligne_n_sse2(l, 0, len, op.rep.data(), nr, b);
}

}  // namespace

void contour_n(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtres, int count) {
    filtres_trace("contour_n()\n");
    Cadre k;
    const ContourN op(filtres, count);
    switch (preparer(src, dst, k)) {
        case Acces::rien: return;
        case Acces::deux_images: centre_deux_images(k, op); return;
        case Acces::meme_image:
            if (op.entier)
                biais_sur_place(k.s, [&](guchar* b, int len) { ligne_biaisee(op, b, len); });
            else
                centre_sur_place(k.s, op);
            return;
        case Acces::chevauchement: break;
    }
    // Partly shared pixel memory: the plain visiting order, one pixel at a
    // time (the reference would print the trace a second time).
    sequentiel(k, op);
}

void racines_bornees(const std::int32_t* n, std::size_t count, guchar* out) {
    if (simd_actif() == Simd::avx2)
        racines_avx2(n, count, out);
    else
        racines_sse2(n, count, out);
}
