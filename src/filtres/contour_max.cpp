// contour_max, fast version: white where a 3x3 kernel dominates its transpose
// and its quarter turn, then near-white pixels beside white ones turned
// white. Results are bit-identical to the straightforward loops in
// contour_reference.cpp:
// - with small integer weights every sum is exact, so the picture goes
//   through planes of rows in vector lanes, both passes band by band (see
//   contour_max_entier below);
// - other weights keep sums built tap by tap in the same order, in the same
//   precision, with the same rounding after every addition; taps of weight
//   zero are left out, which changes at most the sign of a zero sum, and
//   every use of a sum ignores that sign;
// - the window lies at or after its pixel in visiting order (x outer, y
//   inner), so the first pass never reads a pixel it has replaced, and the
//   second reads the first's result: rows run in parallel, even when source
//   and destination are the same picture.

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/contour_commun.h"
#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

using namespace contour_commun;

namespace {

// ---- contour_max -----------------------------------------------------------

// First pass at one pixel from its three orientations' sums: white where the
// kernel as given dominates, else its own response. Integer sums are exact
// and give the same floats as the single-precision sums.
template <typename T>
void dominance(const T* a_brut, const T* b_brut, const T* c_brut, guchar out[3]) {
    float a[3], b[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = borne_0_255(static_cast<float>(a_brut[i]));
        b[i] = borne_0_255(static_cast<float>(b_brut[i]));
        c[i] = borne_0_255(static_cast<float>(c_brut[i]));
    }
    const float ma = (a[0] + a[1] + a[2]) / 3.0f;
    const float mb = (b[0] + b[1] + b[2]) / 3.0f;
    const float mc = (c[0] + c[1] + c[2]) / 3.0f;
    if (ma > mb && ma > mc && ma != 0.0f) {
        out[0] = out[1] = out[2] = 255;
    } else {
        out[0] = static_cast<guchar>(a[0]);
        out[1] = static_cast<guchar>(a[1]);
        out[2] = static_cast<guchar>(a[2]);
    }
}

// The same decision from exact integer sums (dominance_ligne below). The
// single-precision means are the channel totals (integers 0..765, exact)
// divided by 3; that division keeps every strict order and every equality
// between such totals, and only a total of 0 gives a mean of 0. So
// comparing the totals decides alike; a total of 765 is pure white.
bool est_blanc(const guchar* q) { return q[0] == 255 && q[1] == 255 && q[2] == 255; }

// Flags the pixels of a row the second pass may turn white: no channel at
// 255 and a channel mean (remainder dropped) above 200, i.e. a total of 603
// or more.
template <int BPP>
ATELIER_CORPS void candidats_corps(const guchar* __restrict q, int w, std::uint8_t* __restrict c) {
    for (int x = 0; x < w; ++x) {
        const int r = q[x * BPP], g = q[x * BPP + 1], b = q[x * BPP + 2];
        c[x] = (r != 255) & (g != 255) & (b != 255) & (r + g + b >= 603);
    }
}
template <int BPP>
ATELIER_CIBLE_AVX2 void candidats_avx2(const guchar* q, int w, std::uint8_t* c) {
    candidats_corps<BPP>(q, w, c);
}
template <int BPP>
void candidats_sse2(const guchar* q, int w, std::uint8_t* c) {
    candidats_corps<BPP>(q, w, c);
}
void reperer_candidats(int bpp, const guchar* q, int w, std::uint8_t* c) {
    const bool avx2 = simd_choisir(Routine::contour_max_candidats) == Simd::avx2;
    if (bpp == 3)
        avx2 ? candidats_avx2<3>(q, w, c) : candidats_sse2<3>(q, w, c);
    else
        avx2 ? candidats_avx2<4>(q, w, c) : candidats_sse2<4>(q, w, c);
}

// ---- integer kernels: planes of rows, both passes band by band ------------
//
// With small integer weights (see entiers_exacts) every sum is an exact
// integer, and zero for a neighbour outside the source, exactly as if the
// guarded rule skipped it. So each source row is split into three planes
// (red, green, blue) padded with zeros past the source, and every written
// pixel, borders included, goes through the same vector loops:
// - the three orientations' sums of each plane, cut to 0..255 (the
//   saturating vpackuswb is that cut);
// - the first pass from the channel totals 0..765 (comparing the float means
//   is comparing the totals: see the test of that identity), branch-free;
// - the second pass of row y as soon as the first pass has done row y + 2,
//   the last row its window reads, from a ring of three first-pass rows.

// A cell of the window and its weight in each orientation: the kernel as
// given (a), its transpose (b) and its quarter turn (c).
struct Case3 {
    int dx, dy;
    std::int16_t w[3];
};

std::vector<Case3> cases_ponderees(const Filtre& f) {
    std::vector<Case3> v;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const float wa = f[r][c], wb = f[c][r], wc = f[2 - c][r];
            if (wa != 0.0f || wb != 0.0f || wc != 0.0f)
                v.push_back({r, c, {std::int16_t(wa), std::int16_t(wb), std::int16_t(wc)}});
        }
    return v;
}

// One plane's sums over n pixels (a multiple of the vector width), each
// orientation's cut to a byte: lignes are the plane's rows y, y + 1, y + 2
// from the first pixel of the run.
using Lignes3 = const guchar* const*;

// AVX2: the cells go by pairs, their bytes interleaved so that one
// vpmaddubsw weighs and adds both (|w1| + |w2| <= 128: no saturation);
// packus puts the halves that vpunpck*bw separated back in order.
constexpr int PAIRES_MAX = 5;
struct Paires3 {
    int n = 0;
    int dx[2 * PAIRES_MAX], dy[2 * PAIRES_MAX];
    std::int16_t w[PAIRES_MAX][3];  // per orientation, the pair's weights as two signed bytes
};

bool poids_octets(const std::vector<Case3>& cases) {
    for (const Case3& c : cases)
        for (std::int16_t w : c.w)
            if (w < -128 || w > 127) return false;
    return true;
}

Paires3 paires3(const std::vector<Case3>& cases) {
    Paires3 p;
    p.n = static_cast<int>(cases.size() + 1) / 2;
    for (int j = 0; j < p.n; ++j) {
        const Case3& u = cases[2 * j];
        const bool seule = 2 * j + 1 == static_cast<int>(cases.size());
        const Case3& v = seule ? u : cases[2 * j + 1];  // read again, weighed 0
        p.dx[2 * j] = u.dx, p.dy[2 * j] = u.dy, p.dx[2 * j + 1] = v.dx, p.dy[2 * j + 1] = v.dy;
        for (int o = 0; o < 3; ++o)
            p.w[j][o] = static_cast<std::int16_t>((u.w[o] & 0xFF) | ((seule ? 0 : v.w[o] & 0xFF) << 8));
    }
    return p;
}

// The whole first pass of n pixels (a multiple of 32) in AVX2 registers:
// lignes[dy] is plane 0 of row y + dy, planes 1 and 2 follow it plane
// after plane. For each plane, the pairs' bytes are interleaved
// (vpunpcklbw: bytes 0-7 and 16-23 of a vector, vpunpckhbw: 8-15 and 24-31)
// and weighed in 16-bit lanes; vpackuswb then cuts every sum to 0..255 (it
// saturates exactly so) and puts both halves back in order. The channel
// totals 0..765 and the comparisons go back to 16-bit lanes; their masks are
// packed to bytes the same way.
// Where the kernel's total t[0] is above the transpose's and the quarter
// turn's, and not zero: all ones in those 16-bit lanes.
ATELIER_CIBLE_AVX2 __attribute__((always_inline)) inline __m256i domine_16(const __m256i* t) {
    return _mm256_andnot_si256(_mm256_cmpeq_epi16(t[0], _mm256_setzero_si256()),
                               _mm256_and_si256(_mm256_cmpgt_epi16(t[0], t[1]), _mm256_cmpgt_epi16(t[0], t[2])));
}

template <int P, bool C_OPPOSE>
ATELIER_CIBLE_AVX2 void premiere_passe_avx2(Lignes3 lignes, std::ptrdiff_t pas_plan, const Paires3& p, int n,
                                            guchar* const* out, guchar* blanc) {
    const guchar* u[P];
    const guchar* v[P];
    __m256i w[P][3];
    for (int j = 0; j < P; ++j) {
        u[j] = lignes[p.dy[2 * j]] + p.dx[2 * j];
        v[j] = lignes[p.dy[2 * j + 1]] + p.dx[2 * j + 1];
        for (int o = 0; o < 3; ++o) w[j][o] = _mm256_set1_epi16(p.w[j][o]);
    }
    const __m256i zero = _mm256_setzero_si256(), uns = _mm256_set1_epi8(1);
    for (int x = 0; x < n; x += 32) {
        __m256i coupe[3][3];  // [orientation][plane]: the cut sums, one byte a pixel
        for (int k = 0; k < 3; ++k) {
            const std::ptrdiff_t i = x + k * pas_plan;
            __m256i bas[3] = {zero, zero, zero}, haut[3] = {zero, zero, zero};
            for (int j = 0; j < P; ++j) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u[j] + i));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v[j] + i));
                const __m256i paire_bas = _mm256_unpacklo_epi8(a, b), paire_haut = _mm256_unpackhi_epi8(a, b);
                for (int o = 0; o < (C_OPPOSE ? 2 : 3); ++o) {
                    bas[o] = _mm256_add_epi16(bas[o], _mm256_maddubs_epi16(paire_bas, w[j][o]));
                    haut[o] = _mm256_add_epi16(haut[o], _mm256_maddubs_epi16(paire_haut, w[j][o]));
                }
            }
            if (C_OPPOSE) bas[2] = _mm256_sub_epi16(zero, bas[1]), haut[2] = _mm256_sub_epi16(zero, haut[1]);
            for (int o = 0; o < 3; ++o) coupe[o][k] = _mm256_packus_epi16(bas[o], haut[o]);
        }
        // Totals: planes 0 and 1 side by side added by vpmaddubsw (1 * c0 + 1 * c1), then plane 2.
        __m256i t_bas[3], t_haut[3];
        for (int o = 0; o < 3; ++o) {
            t_bas[o] = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(coupe[o][0], coupe[o][1]), uns),
                                        _mm256_unpacklo_epi8(coupe[o][2], zero));
            t_haut[o] = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(coupe[o][0], coupe[o][1]), uns),
                                         _mm256_unpackhi_epi8(coupe[o][2], zero));
        }
        const __m256i masque = _mm256_packs_epi16(domine_16(t_bas), domine_16(t_haut));  // 0 or 255 a pixel
        for (int k = 0; k < 3; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[k] + x), _mm256_or_si256(coupe[0][k], masque));
        const __m256i blanc_pur = _mm256_set1_epi16(765);
        const __m256i pur = _mm256_packs_epi16(_mm256_cmpeq_epi16(t_bas[0], blanc_pur), _mm256_cmpeq_epi16(t_haut[0], blanc_pur));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blanc + x), _mm256_and_si256(_mm256_or_si256(masque, pur), uns));
    }
}

// SSE2: every cell widened to 16 bits and multiplied by each weight.
template <int N>
void sommes_plan_sse2(Lignes3 lignes, const std::vector<Case3>& cases, int n, guchar* __restrict a,
                      guchar* __restrict b, guchar* __restrict c) {
    const guchar* q[N];
    __m128i w[N][3];
    for (int t = 0; t < N; ++t) {
        q[t] = lignes[cases[t].dy] + cases[t].dx;
        for (int o = 0; o < 3; ++o) w[t][o] = _mm_set1_epi16(cases[t].w[o]);
    }
    guchar* out[3] = {a, b, c};
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < n; x += 16) {
        __m128i bas[3], haut[3];
        for (int o = 0; o < 3; ++o) bas[o] = haut[o] = zero;
        for (int t = 0; t < N; ++t) {
            const __m128i octets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q[t] + x));
            const __m128i lo = _mm_unpacklo_epi8(octets, zero), hi = _mm_unpackhi_epi8(octets, zero);
            for (int o = 0; o < 3; ++o) {
                bas[o] = _mm_add_epi16(bas[o], _mm_mullo_epi16(lo, w[t][o]));
                haut[o] = _mm_add_epi16(haut[o], _mm_mullo_epi16(hi, w[t][o]));
            }
        }
        for (int o = 0; o < 3; ++o)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[o] + x), _mm_packus_epi16(bas[o], haut[o]));
    }
}

// The cells and their pairs, and which copy of the sums runs.
struct Sommes3 {
    std::vector<Case3> cases;
    Paires3 paires;
    bool avx2;      // the whole first pass in AVX2 registers
    bool c_oppose;  // the quarter turn weighs every cell as minus the transpose: its sums are theirs negated
    explicit Sommes3(const Filtre& f)
        : cases(cases_ponderees(f)),
          paires(paires3(cases)),
          avx2(!cases.empty() && poids_octets(cases) && simd_choisir(Routine::contour_max_sommes) == Simd::avx2),
          c_oppose(std::all_of(cases.begin(), cases.end(), [](const Case3& c) { return c.w[2] == -c.w[1]; })) {}
    // n rounded up to whole vectors: the planes and the outputs have room for it.
    void premiere(Lignes3 lignes, std::ptrdiff_t pas_plan, int n, guchar* const* out, guchar* blanc) const {
        if (c_oppose) return premiere_en<true>(lignes, pas_plan, n, out, blanc);
        premiere_en<false>(lignes, pas_plan, n, out, blanc);
    }
    template <bool C_OPPOSE>
    void premiere_en(Lignes3 lignes, std::ptrdiff_t pas_plan, int n, guchar* const* out, guchar* blanc) const {
        switch (paires.n) {
            case 1: return premiere_passe_avx2<1, C_OPPOSE>(lignes, pas_plan, paires, n, out, blanc);
            case 2: return premiere_passe_avx2<2, C_OPPOSE>(lignes, pas_plan, paires, n, out, blanc);
            case 3: return premiere_passe_avx2<3, C_OPPOSE>(lignes, pas_plan, paires, n, out, blanc);
            case 4: return premiere_passe_avx2<4, C_OPPOSE>(lignes, pas_plan, paires, n, out, blanc);
            default: return premiere_passe_avx2<5, C_OPPOSE>(lignes, pas_plan, paires, n, out, blanc);
        }
    }
    void plan(Lignes3 lignes, int n, guchar* a, guchar* b, guchar* c) const {
        switch (cases.size()) {
            case 0: std::fill(a, a + n, 0), std::fill(b, b + n, 0), std::fill(c, c + n, 0); return;
            case 1: return sommes_plan_sse2<1>(lignes, cases, n, a, b, c);
            case 2: return sommes_plan_sse2<2>(lignes, cases, n, a, b, c);
            case 3: return sommes_plan_sse2<3>(lignes, cases, n, a, b, c);
            case 4: return sommes_plan_sse2<4>(lignes, cases, n, a, b, c);
            case 5: return sommes_plan_sse2<5>(lignes, cases, n, a, b, c);
            case 6: return sommes_plan_sse2<6>(lignes, cases, n, a, b, c);
            case 7: return sommes_plan_sse2<7>(lignes, cases, n, a, b, c);
            case 8: return sommes_plan_sse2<8>(lignes, cases, n, a, b, c);
            default: return sommes_plan_sse2<9>(lignes, cases, n, a, b, c);
        }
    }
};

// 16 bytes, and 16 lanes of 16 bits, as GCC vectors: the same code makes
// AVX2 or SSE2 instructions, whichever target it is compiled for.
typedef guchar Octets16 __attribute__((vector_size(16)));
typedef std::uint16_t Mots16 __attribute__((vector_size(32)));

// Unaligned loads and stores of such vectors (macros: a function passing
// them would have another calling convention in each target).
#define CHARGER16(v, p) std::memcpy(&(v), (p), 16)
#define RANGER16(p, v) std::memcpy((p), &(v), 16)

// First pass of n pixels (a multiple of 32) from the cut sums (s[o][k]:
// orientation o, plane k): the planes to keep (white or the kernel's own
// response) and the flags of pure white the second pass looks for.
// Branch-free; once per target.
ATELIER_CORPS void dominance_plans_corps(const guchar* const (*s)[3], int n, guchar* const* out, guchar* blanc) {
    for (int x = 0; x < n; x += 16) {
        Octets16 a[3];
        Mots16 t[3];
        for (int o = 0; o < 3; ++o) {
            t[o] = Mots16{};
            for (int k = 0; k < 3; ++k) {
                Octets16 v;
                CHARGER16(v, s[o][k] + x);
                if (o == 0) a[k] = v;
                t[o] += __builtin_convertvector(v, Mots16);
            }
        }
        const auto domine = (t[0] > t[1]) & (t[0] > t[2]) & (t[0] != 0);
        const Octets16 masque = __builtin_convertvector(domine, Octets16);  // 0 or 255
        for (int k = 0; k < 3; ++k) {
            const Octets16 o = a[k] | masque;
            RANGER16(out[k] + x, o);
        }
        const Octets16 drapeau = __builtin_convertvector((domine | (t[0] == 765)) & 1, Octets16);
        RANGER16(blanc + x, drapeau);
    }
}
ATELIER_CIBLE_AVX2 void dominance_plans_avx2(const guchar* const (*s)[3], int n, guchar* const* out, guchar* blanc) {
    dominance_plans_corps(s, n, out, blanc);
}
void dominance_plans_sse2(const guchar* const (*s)[3], int n, guchar* const* out, guchar* blanc) {
    dominance_plans_corps(s, n, out, blanc);
}

// Three bytes a pixel with vpshufb, 16 pixels (48 bytes) at a time: byte i
// of plane k is byte 3i + k of the pixels, taken from the 16 bytes holding it.
struct Melanges3 {
    alignas(16) guchar separer[3][3][16];     // [plane][16 bytes of pixels]
    alignas(16) guchar entrelacer[3][3][16];  // [16 bytes of pixels][plane]
    constexpr Melanges3() : separer(), entrelacer() {
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 16; ++i) {
                    const int octet = 3 * i + k - 16 * j;
                    separer[k][j][i] = octet >= 0 && octet < 16 ? guchar(octet) : 0x80;
                    const int g = 16 * j + i;  // byte i of the j-th 16 bytes of pixels
                    entrelacer[j][k][i] = g % 3 == k ? guchar(g / 3) : 0x80;
                }
    }
};
constexpr Melanges3 melanges3;

// A 16-byte mask of melanges3 in both lanes.
ATELIER_CIBLE_AVX2 inline __m256i deux_voies(const guchar* m) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}

// 32 pixels of three bytes from their planes, into q[0..95]. Each lane
// interleaves its 16 pixels (lane 0 pixels 0..15, lane 1 16..31) into three
// 16-byte parts; vperm2i128 then puts the parts in order. With DIRECTE the
// stores go around the caches (q 16-byte aligned).
template <bool DIRECTE>
ATELIER_CIBLE_AVX2 __attribute__((always_inline)) inline void entrelacer_32(const __m256i* v, guchar* q) {
    __m256i part[3];
    for (int j = 0; j < 3; ++j)
        part[j] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(v[0], deux_voies(melanges3.entrelacer[j][0])),
                            _mm256_shuffle_epi8(v[1], deux_voies(melanges3.entrelacer[j][1]))),
            _mm256_shuffle_epi8(v[2], deux_voies(melanges3.entrelacer[j][2])));
    const __m256i o[3] = {_mm256_permute2x128_si256(part[0], part[1], 0x20),   // bytes 0..31
                          _mm256_permute2x128_si256(part[2], part[0], 0x30),   // 32..63
                          _mm256_permute2x128_si256(part[1], part[2], 0x31)};  // 64..95
    for (int j = 0; j < 3; ++j) {
        if constexpr (DIRECTE) {
            // 16-byte streaming stores: rows are 16-byte aligned, not always 32.
            _mm_stream_si128(reinterpret_cast<__m128i*>(q + 32 * j), _mm256_castsi256_si128(o[j]));
            _mm_stream_si128(reinterpret_cast<__m128i*>(q + 32 * j + 16), _mm256_extracti128_si256(o[j], 1));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 32 * j), o[j]);
        }
    }
}

// Second pass of n pixels (a multiple of 32) of row y: p are the first
// pass's planes of row y, w0..w2 its white flags of rows y..y + 2 (two more
// pixels each). Pixels with no channel at 255, a total of 603 or more (a
// mean above 200) and a white pixel in their window turn white. Once per
// target.
ATELIER_CORPS void seconde_passe_corps(const guchar* const* p, const guchar* w0, const guchar* w1, const guchar* w2,
                                       int n, guchar* const* out) {
    const Octets16 blanc = Octets16{} + 255;
    for (int x = 0; x < n; x += 16) {
        Octets16 voisin = Octets16{};
        for (const guchar* w : {w0, w1, w2})
            for (int i = 0; i < 3; ++i) {
                Octets16 u;
                CHARGER16(u, w + x + i);
                voisin |= u;
            }
        Octets16 v[3];
        Mots16 total = Mots16{};
        auto sans_255 = Octets16{} == 0;  // all lanes true
        for (int k = 0; k < 3; ++k) {
            CHARGER16(v[k], p[k] + x);
            total += __builtin_convertvector(v[k], Mots16);
            sans_255 &= v[k] != blanc;
        }
        const auto presque = sans_255 & __builtin_convertvector(total >= 603, decltype(sans_255)) & (voisin != 0);
        const Octets16 masque = reinterpret_cast<const Octets16&>(presque);
        for (int k = 0; k < 3; ++k) {
            const Octets16 o = v[k] | masque;
            RANGER16(out[k] + x, o);
        }
    }
}
// The same in AVX2 registers, 32 pixels at a time; the totals in 16-bit
// lanes, the halves packed back in order. The blocks before pleins (a
// multiple of 32) go straight into ligne as pixels of three bytes
// (entrelacer_32), around the caches with DIRECTE; the others into out.
template <bool DIRECTE>
ATELIER_CIBLE_AVX2 void seconde_passe_avx2(const guchar* const* p, const guchar* w0, const guchar* w1,
                                           const guchar* w2, int n, guchar* const* out, int pleins, guchar* ligne) {
    const __m256i zero = _mm256_setzero_si256(), blanc = _mm256_set1_epi8(-1), seuil = _mm256_set1_epi16(602);
    const guchar* w[3] = {w0, w1, w2};
    for (int x = 0; x < n; x += 32) {
        __m256i voisin = zero;
        for (const guchar* l : w)
            for (int i = 0; i < 3; ++i)
                voisin = _mm256_or_si256(voisin, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + x + i)));
        __m256i v[3], a_255 = zero, total_bas = zero, total_haut = zero;
        for (int k = 0; k < 3; ++k) {
            v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p[k] + x));
            a_255 = _mm256_or_si256(a_255, _mm256_cmpeq_epi8(v[k], blanc));
            total_bas = _mm256_add_epi16(total_bas, _mm256_unpacklo_epi8(v[k], zero));
            total_haut = _mm256_add_epi16(total_haut, _mm256_unpackhi_epi8(v[k], zero));
        }
        const __m256i clair =
            _mm256_packs_epi16(_mm256_cmpgt_epi16(total_bas, seuil), _mm256_cmpgt_epi16(total_haut, seuil));
        const __m256i masque =
            _mm256_andnot_si256(_mm256_or_si256(a_255, _mm256_cmpeq_epi8(voisin, zero)), clair);
        for (int k = 0; k < 3; ++k) v[k] = _mm256_or_si256(v[k], masque);
        if (x < pleins) {
            entrelacer_32<DIRECTE>(v, ligne + 3 * static_cast<std::ptrdiff_t>(x));
        } else {
            for (int k = 0; k < 3; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[k] + x), v[k]);
        }
    }
    if constexpr (DIRECTE) _mm_sfence();  // the streamed lines are in memory before another thread reads them
}
void seconde_passe_sse2(const guchar* const* p, const guchar* w0, const guchar* w1, const guchar* w2, int n,
                        guchar* const* out) {
    seconde_passe_corps(p, w0, w1, w2, n, out);
}

// n pixels of BPP bytes split into three planes, and back (the alpha bytes
// of the destination left as they are). Once per target.
template <int BPP>
ATELIER_CORPS void separer_corps(const guchar* __restrict q, int n, guchar* __restrict r, guchar* __restrict g,
                                 guchar* __restrict b) {
    for (int x = 0; x < n; ++x) {
        r[x] = q[x * BPP];
        g[x] = q[x * BPP + 1];
        b[x] = q[x * BPP + 2];
    }
}
template <int BPP>
ATELIER_CORPS void entrelacer_corps(const guchar* __restrict r, const guchar* __restrict g,
                                    const guchar* __restrict b, int n, guchar* __restrict q) {
    for (int x = 0; x < n; ++x) {
        q[x * BPP] = r[x];
        q[x * BPP + 1] = g[x];
        q[x * BPP + 2] = b[x];
    }
}

template <int BPP>
ATELIER_CIBLE_AVX2 void separer_avx2(const guchar* q, int n, guchar* r, guchar* g, guchar* b) {
    int x = 0;
    if constexpr (BPP == 3) {
        guchar* plans[3] = {r, g, b};
        __m128i m[3][3];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) m[k][j] = _mm_load_si128(reinterpret_cast<const __m128i*>(melanges3.separer[k][j]));
        // 32 pixels at a time: vperm2i128 gives each lane the 48 bytes of
        // its 16 pixels (lane 0 pixels 0..15, lane 1 16..31).
        for (; x + 32 <= n; x += 32) {
            const guchar* p = q + 3 * x;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
            const __m256i in[3] = {_mm256_permute2x128_si256(a, b, 0x30),   // bytes 0..15 | 48..63
                                   _mm256_permute2x128_si256(a, c, 0x21),   // 16..31 | 64..79
                                   _mm256_permute2x128_si256(b, c, 0x30)};  // 32..47 | 80..95
            for (int k = 0; k < 3; ++k) {
                const __m256i v = _mm256_or_si256(
                    _mm256_or_si256(_mm256_shuffle_epi8(in[0], deux_voies(melanges3.separer[k][0])),
                                    _mm256_shuffle_epi8(in[1], deux_voies(melanges3.separer[k][1]))),
                    _mm256_shuffle_epi8(in[2], deux_voies(melanges3.separer[k][2])));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(plans[k] + x), v);
            }
        }
        for (; x + 16 <= n; x += 16) {
            __m128i in[3];
            for (int j = 0; j < 3; ++j) in[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 3 * x + 16 * j));
            for (int k = 0; k < 3; ++k) {
                const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], m[k][0]), _mm_shuffle_epi8(in[1], m[k][1])),
                                               _mm_shuffle_epi8(in[2], m[k][2]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(plans[k] + x), v);
            }
        }
    }
    separer_corps<BPP>(q + x * BPP, n - x, r + x, g + x, b + x);
}
template <int BPP>
void separer_sse2(const guchar* q, int n, guchar* r, guchar* g, guchar* b) {
    separer_corps<BPP>(q, n, r, g, b);
}
template <int BPP>
ATELIER_CIBLE_AVX2 void entrelacer_avx2(const guchar* r, const guchar* g, const guchar* b, int n, guchar* q) {
    int x = 0;
    if constexpr (BPP == 3)
        for (; x + 32 <= n; x += 32) {
            const __m256i v[3] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r + x)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + x)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x))};
            entrelacer_32<false>(v, q + 3 * x);
        }
    entrelacer_corps<BPP>(r + x, g + x, b + x, n - x, q + x * BPP);
}
template <int BPP>
void entrelacer_sse2(const guchar* r, const guchar* g, const guchar* b, int n, guchar* q) {
    entrelacer_corps<BPP>(r, g, b, n, q);
}

void separer(bool avx2, int bpp, const guchar* q, int n, guchar* const* plans) {
    if (bpp == 3)
        avx2 ? separer_avx2<3>(q, n, plans[0], plans[1], plans[2]) : separer_sse2<3>(q, n, plans[0], plans[1], plans[2]);
    else
        avx2 ? separer_avx2<4>(q, n, plans[0], plans[1], plans[2]) : separer_sse2<4>(q, n, plans[0], plans[1], plans[2]);
}
void entrelacer(bool avx2, int bpp, guchar* const* plans, int n, guchar* q) {
    if (bpp == 3)
        avx2 ? entrelacer_avx2<3>(plans[0], plans[1], plans[2], n, q)
             : entrelacer_sse2<3>(plans[0], plans[1], plans[2], n, q);
    else
        avx2 ? entrelacer_avx2<4>(plans[0], plans[1], plans[2], n, q)
             : entrelacer_sse2<4>(plans[0], plans[1], plans[2], n, q);
}

// Asks for a row of pixels in the first-level cache, where the split into
// planes reads it next (a few percent faster than the second-level cache
// on 12 megapixels at one thread).
void prelire(const guchar* p, std::size_t octets) {
    for (std::size_t o = 0; o < octets; o += 64) __builtin_prefetch(p + o, 0, 3);
}

// Pixels per run of the first pass: its nine rows of cut sums stay in the
// first-level cache.
constexpr int PIXELS_PAR_RUN = 512;

// The work of one thread over bands of rows.
class BandesMax {
public:
    // apres: for each band, in place, the source rows past its end that its
    // last rows read, copied before any row was replaced (else empty).
    BandesMax(const Cadre& k, const Sommes3& sommes, int hauteur_bande, const std::vector<guchar>& apres)
        : k_(k), sommes_(sommes), hauteur_(hauteur_bande), apres_(apres), avx2_(simd_choisir(Routine::contour_max_bandes) == Simd::avx2),
          directe_(k.d.bpp == 3 && ecriture_directe(k.w, k.h)),
          largeur_(((k.w + 127) / 64 | 1) * 64),
          memoire_(static_cast<std::size_t>(largeur_) * (3 * 3 + 3 * 4 + 3) + 9 * PIXELS_PAR_RUN) {}

    // Writes rows [a, b) of the result.
    void bande(int a, int b) {
        a_ = a;
        b_ = b;
        charger(a);
        charger(a + 1);
        for (int y = a; y < b; ++y) {
            // The window of row y reaches rows y + 1 and y + 2.
            for (int r = y == a ? a : y + 2; r <= y + 2; ++r) premiere_passe(r);
            seconde_passe(y);
        }
    }

private:
    guchar* plan_source(int r, int k) { return memoire_.data() + (static_cast<std::size_t>(r % 3) * 3 + k) * largeur_; }
    guchar* plan_premiere(int r, int k) {
        return memoire_.data() + (9 + static_cast<std::size_t>(r % 3) * 4 + k) * largeur_;
    }
    guchar* blancs(int r) { return plan_premiere(r, 3); }
    guchar* plan_final(int k) { return memoire_.data() + (21 + static_cast<std::size_t>(k)) * largeur_; }
    guchar* sommes(int o, int k) { return memoire_.data() + 24 * static_cast<std::size_t>(largeur_) + (o * 3 + k) * PIXELS_PAR_RUN; }

    // Source row r into the ring of planes: the columns the written pixels
    // read, zeros past the source.
    void charger(int r) {
        guchar* plans[3] = {plan_source(r, 0), plan_source(r, 1), plan_source(r, 2)};
        const int n = r < k_.s.height ? std::min(k_.s.width, k_.w + 2) : 0;
        if (n > 0) {
            const std::size_t octets = static_cast<std::size_t>(k_.s.width) * k_.s.bpp;
            const guchar* q = k_.s.at(0, r);
            if (!apres_.empty() && r >= b_) q = apres_.data() + (static_cast<std::size_t>(a_ / hauteur_) * 4 + (r - b_)) * octets;
            // The next row is asked for now, so that it is on its way while
            // this one is split and filtered.
            if (r + 1 < k_.s.height && (apres_.empty() || r + 1 < b_)) prelire(k_.s.at(0, r + 1), octets);
            separer(avx2_, k_.s.bpp, q, n, plans);
        }
        for (guchar* p : plans) std::fill(p + n, p + largeur_, guchar(0));
    }

    // First-pass row r: its planes and white flags, from source rows r..r + 2
    // (row r + 2 loaded here). Past the written rows, only the white flags
    // of the destination's own pixels, which nothing writes.
    void premiere_passe(int r) {
        guchar* w = blancs(r);
        if (r >= k_.h) {
            for (int x = 0; x < k_.w + 2; ++x) w[x] = k_.d.inside(x, r) && est_blanc(k_.d.at(x, r));
            return;
        }
        charger(r + 2);
        guchar* premiere[3] = {plan_premiere(r, 0), plan_premiere(r, 1), plan_premiere(r, 2)};
        if (sommes_.avx2) {
            const guchar* lignes[3] = {plan_source(r, 0), plan_source(r + 1, 0), plan_source(r + 2, 0)};
            sommes_.premiere(lignes, largeur_, (k_.w + 31) / 32 * 32, premiere, w);
        } else {
            // Through rows of cut sums, a run at a time.
            for (int x0 = 0; x0 < k_.w; x0 += PIXELS_PAR_RUN) {
                const int n = (std::min(PIXELS_PAR_RUN, k_.w - x0) + 31) / 32 * 32;
                const guchar* s[3][3];
                for (int k = 0; k < 3; ++k) {
                    const guchar* lignes[3] = {plan_source(r, k) + x0, plan_source(r + 1, k) + x0,
                                               plan_source(r + 2, k) + x0};
                    sommes_.plan(lignes, n, sommes(0, k), sommes(1, k), sommes(2, k));
                    for (int o = 0; o < 3; ++o) s[o][k] = sommes(o, k);
                }
                guchar* out[3] = {premiere[0] + x0, premiere[1] + x0, premiere[2] + x0};
                avx2_ ? dominance_plans_avx2(s, n, out, w + x0) : dominance_plans_sse2(s, n, out, w + x0);
            }
        }
        for (int x = k_.w; x < k_.w + 2; ++x) w[x] = k_.d.inside(x, r) && est_blanc(k_.d.at(x, r));
    }

    void seconde_passe(int y) {
        const guchar* p[3] = {plan_premiere(y, 0), plan_premiere(y, 1), plan_premiere(y, 2)};
        guchar* out[3] = {plan_final(0), plan_final(1), plan_final(2)};
        const int n = (k_.w + 31) / 32 * 32;
        guchar* ligne = k_.d.at(0, y);
        if (!avx2_) {
            seconde_passe_sse2(p, blancs(y), blancs(y + 1), blancs(y + 2), n, out);
            entrelacer(avx2_, k_.d.bpp, out, k_.w, ligne);
            return;
        }
        // Pixels of three bytes: the whole blocks straight into the row, the
        // rest through the planes.
        const int pleins = k_.d.bpp == 3 ? k_.w / 32 * 32 : 0;
        if (directe_ && reinterpret_cast<std::uintptr_t>(ligne) % 16 == 0)
            seconde_passe_avx2<true>(p, blancs(y), blancs(y + 1), blancs(y + 2), n, out, pleins, ligne);
        else
            seconde_passe_avx2<false>(p, blancs(y), blancs(y + 1), blancs(y + 2), n, out, pleins, ligne);
        guchar* reste[3] = {out[0] + pleins, out[1] + pleins, out[2] + pleins};
        entrelacer(avx2_, k_.d.bpp, reste, k_.w - pleins, ligne + static_cast<std::ptrdiff_t>(pleins) * k_.d.bpp);
    }

    const Cadre& k_;
    const Sommes3& sommes_;
    const int hauteur_;
    const std::vector<guchar>& apres_;
    const bool avx2_;
    // The result written around the caches: it leaves them before anyone
    // reads it again (see ecriture_directe).
    const bool directe_;
    // Of a plane: the written pixels rounded up to whole vectors, and the
    // window's reach; an odd number of cache lines, so that the planes read
    // together do not fall on the same cache sets (4096 bytes apart they
    // would, a 4000-pixel row being just under).
    const int largeur_;
    std::vector<guchar> memoire_;
    int a_ = 0, b_ = 0;
};

// Rows cut into bands, a few per thread so that a busy processor does not
// hold the others up; each band does the first pass of its last rows' two
// rows below again. In place, a band's last rows read the source rows just
// past it, which the next band replaces: they are copied first.
void contour_max_entier(const Cadre& k, const Filtre& f) {
    const Sommes3 sommes(f);
    const bool parallele = en_parallele(k.w, k.h);
    const int threads = parallele ? omp_get_max_threads() : 1;
    const int hauteur = std::max(16, (k.h + 4 * threads - 1) / (4 * threads));
    const int bandes = (k.h + hauteur - 1) / hauteur;
    const std::size_t octets = static_cast<std::size_t>(k.s.width) * k.s.bpp;
    std::vector<guchar> apres;
    if (k.sur_place) apres.resize(static_cast<std::size_t>(bandes) * 4 * octets);
#pragma omp parallel if (parallele)
    {
        if (k.sur_place) {
#pragma omp for schedule(static)
            for (int j = 0; j < bandes; ++j) {
                const int b = std::min(k.h, (j + 1) * hauteur);
                for (int r = b; r < std::min(b + 4, k.s.height); ++r)
                    std::copy(k.s.at(0, r), k.s.at(0, r) + octets, apres.data() + (static_cast<std::size_t>(j) * 4 + (r - b)) * octets);
            }
        }
        BandesMax travail(k, sommes, hauteur, apres);
#pragma omp for schedule(dynamic, 1)
        for (int j = 0; j < bandes; ++j) travail.bande(j * hauteur, std::min(k.h, (j + 1) * hauteur));
    }
}

// Other weights: float sums tap by tap, the first pass into the picture
// and a map of its white pixels, then the second pass over the picture.
void contour_max_flottant(const Cadre& k, const Filtre& f) {
    const std::vector<Prise> pa = prises(f, Orientation::directe, 0);
    const std::vector<Prise> pb = prises(f, Orientation::transposee, 0);
    const std::vector<Prise> pc = prises(f, Orientation::quart_de_tour, 0);
    const int bpp = k.s.bpp;
    // Which written pixels the first pass left pure white.
    std::vector<std::uint8_t> blanc(static_cast<std::size_t>(k.w) * k.h);
    parcourir(
        k, 0, 2,
        [&](int y, int x0, int n, std::vector<double>& scratch, guchar* vers) {
            const std::size_t len = static_cast<std::size_t>(n) * bpp;
            float* a = tampon<float>(scratch, 3 * len);
            float* b = a + len;
            float* c = b + len;
            somme_ligne(k.s, y, x0, n, pa, a);
            somme_ligne(k.s, y, x0, n, pb, b);
            somme_ligne(k.s, y, x0, n, pc, c);
            guchar* q = vers + static_cast<std::ptrdiff_t>(x0) * k.d.bpp;
            std::uint8_t* q_blanc = &blanc[static_cast<std::size_t>(y) * k.w + x0];
            for (int i = 0; i < n; ++i, q += k.d.bpp) {
                dominance(a + i * bpp, b + i * bpp, c + i * bpp, q);
                q_blanc[i] = est_blanc(q);
            }
        },
        [&](int x, int y, guchar* vers) {
            float a[3], b[3], c[3];
            somme_pixel(k.s, x, y, pa, a);
            somme_pixel(k.s, x, y, pb, b);
            somme_pixel(k.s, x, y, pc, c);
            guchar* q = vers + x * k.d.bpp;
            dominance(a, b, c, q);
            blanc[static_cast<std::size_t>(y) * k.w + x] = est_blanc(q);
        });

    // Second pass. The window of (x, y) lies at or after it in visiting
    // order, so it must see the first pass's result: the map above for the
    // pixels written, the destination itself for those beyond the source,
    // which nothing writes.
    const PixView& d = k.d;
#pragma omp parallel if (en_parallele(k.w, k.h))
    {
        std::vector<std::uint8_t> candidats(static_cast<std::size_t>(k.w) + 8, 0);
#pragma omp for schedule(dynamic, 16)
        for (int y = 0; y < k.h; ++y) {
            // Near-white pixels (no channel at 255, mean above 200) are few:
            // they are found first, without branches.
            reperer_candidats(d.bpp, d.at(0, y), k.w, candidats.data());
            for (int x0 = 0; x0 < k.w; x0 += 8) {
                std::uint64_t huit;
                std::memcpy(&huit, candidats.data() + x0, 8);
                if (huit == 0) continue;
                for (int x = x0; x < std::min(x0 + 8, k.w); ++x) {
                    if (!candidats[x]) continue;
                    bool voisin_blanc = false;
                    for (int r = 0; r < 3 && !voisin_blanc; ++r)
                        for (int c = 0; c < 3; ++c) {
                            const int vx = x + r, vy = y + c;
                            if (!d.inside(vx, vy)) continue;
                            if (vx < k.w && vy < k.h ? blanc[static_cast<std::size_t>(vy) * k.w + vx] != 0
                                                     : est_blanc(d.at(vx, vy)))
                                voisin_blanc = true;
                        }
                    if (voisin_blanc) ecrire(d, x, y, 255, 255, 255);
                }
            }
        }
    }
}

}  // namespace

void contour_max(GdkPixbuf* src, GdkPixbuf* dst, const Filtre* filtre) {
    fenetre_en_avant(
        src, dst,
        [filtre](const Cadre& k) {
            if (entiers_exacts(prises(*filtre, Orientation::directe, 0)))
                contour_max_entier(k, *filtre);
            else
                contour_max_flottant(k, *filtre);
        },
        [filtre](GdkPixbuf* s, GdkPixbuf* d) { reference::contour_max(s, d, filtre); });
}
