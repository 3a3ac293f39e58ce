// contour2 (the gradient), fast version: the norm of a 3x3 kernel's and its
// transpose's responses over the window centred on each pixel. Results are
// bit-identical to the straightforward loops in contour_reference.cpp:
// - with small integer weights both sums are exact integers, whatever the
//   order, and so is a^2 + b^2: interior rows take them in vector lanes and
//   the float root of that integer (see gradient.h and its test);
// - other weights keep sums built tap by tap in the same order, in the same
//   precision, with the same rounding after every addition; taps of weight
//   zero are left out, which changes at most the sign of a zero sum, and
//   every use of a sum ignores that sign;
// - pixels whose window leaves the picture go through the guarded rule;
// - rows are independent when source and destination differ, so they run in
//   parallel. When they are the same picture, the visiting order (x outer,
//   y inner) decides what each pixel sees, and that is reproduced: integer
//   kernels along t = 2x + y in strips of columns (BiaisSurPlace), others
//   pixel by pixel in tiles of the same order.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/contour_commun.h"
#include "filtres/gradient.h"
#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

using namespace contour_commun;

namespace {

// ---- contour2 ------------------------------------------------------------

guchar norme_gradient_1(double carre) { return vers_canal(static_cast<float>(std::sqrt(carre))); }

// contour2 at one pixel from its two sums.
template <typename T>
void norme_gradient(const T* a, const T* b, guchar out[3]) {
    for (int i = 0; i < 3; ++i) {
        if constexpr (std::is_integral_v<T>) {
            // |a|, |b| <= 32640: the squares and their sum are exact in 64 bits and in double.
            const std::int64_t carre = std::int64_t(a[i]) * a[i] + std::int64_t(b[i]) * b[i];
            out[i] = norme_carre<norme_gradient_1>(carre);
        } else {
            const double da = static_cast<float>(a[i]), db = static_cast<float>(b[i]);
            out[i] = norme_gradient_1(da * da + db * db);
        }
    }
}

// ---- rows of integer kernels --------------------------------------------
//
// With small integer weights (see entiers_exacts) both sums of every byte
// are exact in 16-bit lanes, and so is a^2 + b^2 in 32-bit ones (vpmaddwd of
// the interleaved pairs (a, b)); the root is taken in single precision, its
// truncation cut to 255 by the saturating packs (see norme_gradient_entiere).
// A row is a run of interleaved bytes: the taps are byte offsets, alpha
// bytes included (computed, then left out when written).

// One kernel's taps over interleaved bytes, in accumulation order.
struct PrisesOctets {
    int n = 0;
    std::ptrdiff_t decalage[9];  // from the byte computed to the byte weighed
    std::int16_t poids[9];
};

PrisesOctets prises_octets(const std::vector<Prise>& p, const PixView& s) {
    PrisesOctets o;
    for (const Prise& t : p) {
        o.decalage[o.n] = static_cast<std::ptrdiff_t>(t.dy) * s.rowstride + static_cast<std::ptrdiff_t>(t.dx) * s.bpp;
        o.poids[o.n] = static_cast<std::int16_t>(t.poids);
        ++o.n;
    }
    return o;
}

// One byte's integer sum, for the ends of short runs.
int somme_octet(const guchar* q, const PrisesOctets& p) {
    int s = 0;
    for (int t = 0; t < p.n; ++t) s += p.poids[t] * q[p.decalage[t]];
    return s;
}

void gradient_octets_scalaire(const guchar* q, const PrisesOctets& pa, const PrisesOctets& pb, guchar* out, int i,
                              int len) {
    for (; i < len; ++i) {
        const int a = somme_octet(q + i, pa), b = somme_octet(q + i, pb);
        out[i] = norme_gradient_entiere(a * a + b * b);
    }
}

#define EN_LIGNE_AVX2 __attribute__((target("avx2"), always_inline)) inline

// With AVX2 the taps go by pairs: the bytes of two cells interleaved, one
// vpmaddubsw multiplies them by their weights (signed bytes) and adds each
// pair; |w1| + |w2| <= 128 keeps that 16-bit sum from saturating. A kernel
// of an odd count gets a last tap of weight 0 on a cell it already reads.
struct PairesOctets {
    int paires = 0;
    std::ptrdiff_t decalage[10];
    std::int16_t poids[5];  // the pair's two weights, one per byte
};

// Pairs need weights that fit a signed byte.
bool en_paires(const PrisesOctets& p) {
    for (int t = 0; t < p.n; ++t)
        if (p.poids[t] < -128 || p.poids[t] > 127) return false;
    return true;
}

PairesOctets paires_octets(const PrisesOctets& p) {
    PairesOctets o;
    o.paires = (p.n + 1) / 2;
    for (int j = 0; j < o.paires; ++j) {
        const int t1 = 2 * j, t2 = std::min(2 * j + 1, p.n - 1);
        const int w2 = 2 * j + 1 < p.n ? p.poids[t2] : 0;
        o.decalage[2 * j] = p.decalage[t1];
        o.decalage[2 * j + 1] = p.decalage[t2];
        o.poids[j] = static_cast<std::int16_t>((p.poids[t1] & 0xFF) | ((w2 & 0xFF) << 8));
    }
    return o;
}

// trunc(sqrtf(float(n))) in eight 32-bit lanes: at most 46341, no overflow.
EN_LIGNE_AVX2 __m256i racines_avx2(__m256i n) {
    return _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(n)));
}

// The sums of 32 bytes in 16-bit lanes: bas holds bytes 0-7 and 16-23,
// haut bytes 8-15 and 24-31 (vpunpck*bw works within 128-bit halves).
template <int P>
EN_LIGNE_AVX2 void sommes32_avx2(const guchar* q, const std::ptrdiff_t* decalage, const __m256i* w, __m256i& bas,
                                 __m256i& haut) {
    bas = haut = _mm256_setzero_si256();
    for (int j = 0; j < P; ++j) {
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + decalage[2 * j]));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + decalage[2 * j + 1]));
        bas = _mm256_add_epi16(bas, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(u, v), w[j]));
        haut = _mm256_add_epi16(haut, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(u, v), w[j]));
    }
}

// Truncated roots of a^2 + b^2 in 16-bit lanes, in the lanes of a and b:
// vpmaddwd of the pairs (a, b) by themselves (|a|, |b| <= 32640: below 2^31),
// then vpackssdw, whose order undoes the unpacks'.
EN_LIGNE_AVX2 __m256i racines16_avx2(__m256i a, __m256i b) {
    const __m256i bas = _mm256_unpacklo_epi16(a, b), haut = _mm256_unpackhi_epi16(a, b);
    return _mm256_packs_epi32(racines_avx2(_mm256_madd_epi16(bas, bas)), racines_avx2(_mm256_madd_epi16(haut, haut)));
}

// 32 bytes of the result; vpackuswb puts the halves back in order and cuts
// the roots to 255.
template <int P>
EN_LIGNE_AVX2 void gradient32_avx2(const guchar* q, const std::ptrdiff_t* da, const __m256i* wa,
                                   const std::ptrdiff_t* db, const __m256i* wb, guchar* out) {
    __m256i a_bas, a_haut, b_bas, b_haut;
    sommes32_avx2<P>(q, da, wa, a_bas, a_haut);
    sommes32_avx2<P>(q, db, wb, b_bas, b_haut);
    const __m256i r = _mm256_packus_epi16(racines16_avx2(a_bas, b_bas), racines16_avx2(a_haut, b_haut));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), r);
}

// out[i] for the len bytes of a run starting at q, 32 at a time; the last
// 32 overlap the previous ones rather than go byte by byte, computed aside
// and only their new bytes kept, so that out may be q itself when no tap
// but the centre lies on q's run (in place, see BiaisSurPlace).
template <int P>
ATELIER_CIBLE_AVX2 void gradient_octets_avx2(const guchar* q, const PrisesOctets& pa, const PrisesOctets& pb,
                                             guchar* __restrict out, int len) {
    if (len < 32) return gradient_octets_scalaire(q, pa, pb, out, 0, len);
    const PairesOctets ppa = paires_octets(pa), ppb = paires_octets(pb);
    std::ptrdiff_t da[2 * P], db[2 * P];
    __m256i wa[P], wb[P];
    for (int j = 0; j < P; ++j) {
        wa[j] = _mm256_set1_epi16(ppa.poids[j]);
        wb[j] = _mm256_set1_epi16(ppb.poids[j]);
        for (int k = 0; k < 2; ++k) {
            da[2 * j + k] = ppa.decalage[2 * j + k];
            db[2 * j + k] = ppb.decalage[2 * j + k];
        }
    }
    int i = 0;
    for (; i + 32 <= len; i += 32) gradient32_avx2<P>(q + i, da, wa, db, wb, out + i);
    if (i == len) return;
    guchar dernier[32];
    gradient32_avx2<P>(q + len - 32, da, wa, db, wb, dernier);
    std::memcpy(out + i, dernier + (i - (len - 32)), static_cast<std::size_t>(len - i));
}

// The same in SSE2, 16 bytes at a time, out possibly q as well.
__m128i racines_sse2(__m128i n) { return _mm_cvttps_epi32(_mm_sqrt_ps(_mm_cvtepi32_ps(n))); }

template <int N>
__m128i sommes8_sse2(const guchar* q, const std::ptrdiff_t* decalage, const __m128i* w) {
    __m128i s = _mm_setzero_si128();
    for (int t = 0; t < N; ++t) {
        const __m128i octets = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + decalage[t]));
        s = _mm_add_epi16(s, _mm_mullo_epi16(_mm_unpacklo_epi8(octets, _mm_setzero_si128()), w[t]));
    }
    return s;
}

template <int N>
__m128i gradient8_sse2(const guchar* q, const std::ptrdiff_t* da, const __m128i* wa, const std::ptrdiff_t* db,
                       const __m128i* wb) {
    const __m128i a = sommes8_sse2<N>(q, da, wa), b = sommes8_sse2<N>(q, db, wb);
    const __m128i bas = _mm_unpacklo_epi16(a, b), haut = _mm_unpackhi_epi16(a, b);
    return _mm_packs_epi32(racines_sse2(_mm_madd_epi16(bas, bas)), racines_sse2(_mm_madd_epi16(haut, haut)));
}

template <int N>
void gradient_octets_sse2(const guchar* q, const PrisesOctets& pa, const PrisesOctets& pb, guchar* __restrict out,
                          int len) {
    std::ptrdiff_t da[N], db[N];
    __m128i wa[N], wb[N];
    for (int t = 0; t < N; ++t) {
        da[t] = pa.decalage[t];
        db[t] = pb.decalage[t];
        wa[t] = _mm_set1_epi16(pa.poids[t]);
        wb[t] = _mm_set1_epi16(pb.poids[t]);
    }
    if (len < 16) return gradient_octets_scalaire(q, pa, pb, out, 0, len);
    auto bloc = [&](int i, guchar* vers) {
        const __m128i r = _mm_packus_epi16(gradient8_sse2<N>(q + i, da, wa, db, wb),
                                           gradient8_sse2<N>(q + i + 8, da, wa, db, wb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(vers), r);
    };
    int i = 0;
    for (; i + 16 <= len; i += 16) bloc(i, out + i);
    if (i == len) return;
    guchar dernier[16];
    bloc(len - 16, dernier);
    std::memcpy(out + i, dernier + (i - (len - 16)), static_cast<std::size_t>(len - i));
}

// The kernel and its transpose have the same number of taps: one
// instance per count, with the taps' weights in registers.
template <int N>
void gradient_octets_n(const guchar* q, const PrisesOctets& pa, const PrisesOctets& pb, guchar* out, int len) {
    if (en_paires(pa) && simd_choisir(Routine::gradient_octets) == Simd::avx2)
        gradient_octets_avx2<(N + 1) / 2>(q, pa, pb, out, len);
    else
        gradient_octets_sse2<N>(q, pa, pb, out, len);
}

void gradient_octets(const guchar* q, const PrisesOctets& pa, const PrisesOctets& pb, guchar* out, int len) {
    switch (pa.n) {
        case 0: std::fill(out, out + len, guchar(0)); return;
        case 1: return gradient_octets_n<1>(q, pa, pb, out, len);
        case 2: return gradient_octets_n<2>(q, pa, pb, out, len);
        case 3: return gradient_octets_n<3>(q, pa, pb, out, len);
        case 4: return gradient_octets_n<4>(q, pa, pb, out, len);
        case 5: return gradient_octets_n<5>(q, pa, pb, out, len);
        case 6: return gradient_octets_n<6>(q, pa, pb, out, len);
        case 7: return gradient_octets_n<7>(q, pa, pb, out, len);
        case 8: return gradient_octets_n<8>(q, pa, pb, out, len);
        default: return gradient_octets_n<9>(q, pa, pb, out, len);
    }
}

struct Contour2 {
    std::vector<Prise> pa, pb;
    bool entier;
    std::vector<Groupe8> groupe;  // the kernel and its transpose, when entier
    explicit Contour2(const Filtre& f)
        : pa(prises(f, Orientation::directe, -1)),
          pb(prises(f, Orientation::transposee, -1)),
          entier(entiers_exacts(pa)) {
        if (entier) groupe = grouper({pa, pb});
    }
    // One pixel of d from s, wherever it lies.
    ATELIER_CORPS void pixel(const PixView& s, const PixView& d, int x, int y) const {
        const bool dedans = x >= 1 && y >= 1 && x + 1 < s.width && y + 1 < s.height;
        if (entier)
            dedans ? pixel_groupe(s, d, x, y) : pixel_en<int, true>(s, d, x, y);
        else
            dedans ? pixel_en<float, false>(s, d, x, y) : pixel_en<float, true>(s, d, x, y);
    }
    // Lanes 0 and 1 hold the kernel's and its transpose's sums: one
    // multiply-add of the lanes by themselves gives a^2 + b^2 in lane 0
    // (|a|, |b| <= 32640: no overflow).
    ATELIER_CORPS void pixel_groupe(const PixView& s, const PixView& d, int x, int y) const {
        __m128i sommes[3];
        sommes8_vecteurs(groupe[0], s, x, y, sommes);
        const guchar* table = table_carres<norme_gradient_1>();
        guchar* q = d.at(x, y);
        for (int k = 0; k < 3; ++k) {
            const std::int32_t carre = _mm_cvtsi128_si32(_mm_madd_epi16(sommes[k], sommes[k]));
            q[k] = carre < CARRE_255 ? table[carre] : 255;
        }
    }
    template <typename T, bool bord>
    void pixel_en(const PixView& s, const PixView& d, int x, int y) const {
        const Fenetre<T, bord> f(s, x, y);
        T a[3], b[3];
        f.somme(pa, a);
        f.somme(pb, b);
        guchar out[3];
        norme_gradient(a, b, out);
        ecrire(d, x, y, out[0], out[1], out[2]);
    }
    void ligne(const PixView& s, const PixView& d, int y, int x0, int n, std::vector<double>& scratch) const {
        if (entier)
            ligne_entiere(s, d, y, x0, n, scratch);
        else
            ligne_float(s, d, y, x0, n, scratch);
    }
    // Straight into the destination when both pictures have three bytes a
    // pixel, else through a buffer that drops the alpha bytes.
    void ligne_entiere(const PixView& s, const PixView& d, int y, int x0, int n, std::vector<double>& scratch) const {
        const int len = n * s.bpp;
        const bool direct = s.bpp == 3 && d.bpp == 3;
        guchar* out = direct ? d.at(x0, y) : tampon<guchar>(scratch, len);
        gradient_octets(s.at(x0, y), prises_octets(pa, s), prises_octets(pb, s), out, len);
        if (!direct) copier_canaux(out, s.bpp, d.at(x0, y), d.bpp, n);
    }
    void ligne_float(const PixView& s, const PixView& d, int y, int x0, int n, std::vector<double>& scratch) const {
        const std::size_t len = static_cast<std::size_t>(n) * s.bpp;
        float* a = tampon<float>(scratch, 2 * len);
        float* b = a + len;
        somme_ligne(s, y, x0, n, pa, a);
        somme_ligne(s, y, x0, n, pb, b);
        for (int i = 0; i < n; ++i) {
            guchar out[3];
            norme_gradient(a + i * s.bpp, b + i * s.bpp, out);
            ecrire(d, x0 + i, y, out[0], out[1], out[2]);
        }
    }
};

// A kernel's taps in the in-place buffer (see BiaisSurPlace).
PrisesOctets prises_biaisees(const std::vector<Prise>& p) {
    PrisesOctets o;
    for (const Prise& t : p) {
        o.decalage[o.n] = decalage_biais(t.dx, t.dy);
        o.poids[o.n] = static_cast<std::int16_t>(t.poids);
        ++o.n;
    }
    return o;
}

}  // namespace

void contour2(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre) {
    Cadre k;
    const Contour2 op(*filtre);
    switch (preparer(src, dst, k)) {
        case Acces::rien: return;
        case Acces::deux_images: centre_deux_images(k, op); return;
        case Acces::meme_image:
            if (op.entier) {
                const PrisesOctets pa = prises_biaisees(op.pa), pb = prises_biaisees(op.pb);
                biais_sur_place(k.s, [&](guchar* b, int len) { gradient_octets(b, pa, pb, b, len); });
            } else
                centre_sur_place(k.s, op);
            return;
        case Acces::chevauchement: sequentiel(k, op); return;
    }
}

guchar norme_gradient_entiere(std::int32_t n) {
    const int r = static_cast<int>(std::sqrt(static_cast<float>(n)));
    return static_cast<guchar>(r > 255 ? 255 : r);
}

namespace {
ATELIER_CIBLE_AVX2 void normes_gradient_avx2(const std::int32_t* n, guchar* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i bas = racines_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + i)));
        const __m256i haut = racines_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(n + i + 8)));
        // packs and packus work within 128-bit halves: quarters back in order.
        const __m256i r16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(bas, haut), 0xD8);
        const __m256i r8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(r16, r16), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(r8));
    }
    for (; i < count; ++i) out[i] = norme_gradient_entiere(n[i]);
}
void normes_gradient_sse2(const std::int32_t* n, guchar* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i bas = racines_sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n + i)));
        const __m128i haut = racines_sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n + i + 4)));
        const __m128i r16 = _mm_packs_epi32(bas, haut);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(r16, r16));
    }
    for (; i < count; ++i) out[i] = norme_gradient_entiere(n[i]);
}
}  // namespace

void normes_gradient(Simd copie, const std::int32_t* n, guchar* out, std::size_t count) {
    if (copie == Simd::avx2 && simd_actif() == Simd::avx2)
        normes_gradient_avx2(n, out, count);
    else
        normes_gradient_sse2(n, out, count);
}
