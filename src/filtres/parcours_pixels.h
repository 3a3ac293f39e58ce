// Walks over pictures shared by the fast filters: the pixels two pictures
// hold in common, and the rows of a windowed filter split into the border
// pixels (guarded) and interior runs (unguarded, vectorised).
#pragma once

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "filtres/simd.h"
#include "image/pixbuf_owner.h"

// Pictures below this many pixels stay on one thread in the shared walks:
// waking the pool's threads would cost more than the work they share.
// Point filters, far cheaper per pixel, count their threads apart
// (threads_ponctuels below).
constexpr long PIXELS_PAR_THREAD_MIN = 32768;

// True when a pass over w x h pixels is worth sharing between threads.
inline bool en_parallele(long w, long h) { return w * h >= PIXELS_PAR_THREAD_MIN; }

namespace detail {
// One row with constant strides, so that the compiler vectorises f; the
// row is compiled for AVX2 too (see simd.h).
template <int BPP_S, int BPP_D, class F>
ATELIER_CORPS void ligne_commune(const guchar* ps, guchar* pd, int width, const F& f) {
    for (int x = 0; x < width; ++x) f(ps + x * BPP_S, pd + x * BPP_D);
}
template <int BPP_S, int BPP_D, class F>
ATELIER_CIBLE_AVX2 void ligne_commune_avx2(const guchar* ps, guchar* pd, int width, const F& f) {
    ligne_commune<BPP_S, BPP_D>(ps, pd, width, f);
}
template <int BPP_S, int BPP_D, class F>
void ligne_commune_sse2(const guchar* ps, guchar* pd, int width, const F& f) {
    ligne_commune<BPP_S, BPP_D>(ps, pd, width, f);
}

template <int BPP_S, int BPP_D, class F>
void pixels_communs(const PixView& s, const PixView& d, int width, int height, const F& f) {
    const bool avx2 = simd_choisir(Routine::pixels_communs) == Simd::avx2;
#pragma omp parallel for schedule(static) if (en_parallele(width, height))
    for (int y = 0; y < height; ++y) {
        if (avx2)
            ligne_commune_avx2<BPP_S, BPP_D>(s.at(0, y), d.at(0, y), width, f);
        else
            ligne_commune_sse2<BPP_S, BPP_D>(s.at(0, y), d.at(0, y), width, f);
    }
}
}  // namespace detail

// Calls f(source pixel, destination pixel) for every position inside both
// pictures. Each pixel depends on itself alone, so rows run in parallel and
// the same picture may be source and destination. Alpha bytes are left to f.
template <class F>
void pour_chaque_pixel_commun(GdkPixbuf* src, GdkPixbuf* dst, F f) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    const int width = std::min(s.width, d.width);
    const int height = std::min(s.height, d.height);
    // One instance per pair of pixel sizes: a stride known at compile time.
    if (s.bpp == 3 && d.bpp == 3)
        detail::pixels_communs<3, 3>(s, d, width, height, f);
    else if (s.bpp == 4 && d.bpp == 4)
        detail::pixels_communs<4, 4>(s, d, width, height, f);
    else if (s.bpp == 3)
        detail::pixels_communs<3, 4>(s, d, width, height, f);
    else
        detail::pixels_communs<4, 3>(s, d, width, height, f);
}

// Destinations of at least this many bytes (three bytes a pixel) are
// written with non-temporal stores on the AVX2 path: a picture that large
// leaves the caches before anyone reads it again, and a plain store first
// reads each line it fills. At all cores the point filters then move a
// third less memory (about a fifth less time on 12 megapixels); smaller
// pictures stay in the caches for the next filter or the display.
constexpr std::size_t OCTETS_ECRITURE_DIRECTE = std::size_t{16} << 20;

// True when w x h pixels of three bytes are written around the caches.
inline bool ecriture_directe(long w, long h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3 >= OCTETS_ECRITURE_DIRECTE;
}

// Pixels of a point filter worth one more thread. Waking a sleeping thread
// of the pool takes about 25 microseconds, one after the other (15 threads:
// 0.3 ms before the last one starts), about what a point filter takes on a
// quarter of a million pixels at one thread; with fewer pixels per thread
// the waking costs more than the thread saves.
constexpr long PIXELS_PAR_THREAD_PONCTUEL = 1L << 18;

// Threads for a point filter on w x h pixels: one per
// PIXELS_PAR_THREAD_PONCTUEL pixels, at least one, at most the pool.
inline int threads_ponctuels(long w, long h) {
    return static_cast<int>(std::clamp(w * h / PIXELS_PAR_THREAD_PONCTUEL, 1L, static_cast<long>(omp_get_max_threads())));
}

// Calls ligne(y) for every row y < h of a w-pixel-wide picture, rows
// shared between the threads in blocks of four taken as each thread is
// free: the threads that are awake start at once, the others join as they
// wake, and on a shared machine a thread that is interrupted leaves its
// rows to the others instead of holding up the whole call.
template <class Ligne>
void pour_chaque_ligne(int w, int h, const Ligne& ligne) {
    const int n = threads_ponctuels(w, h);
#pragma omp parallel for schedule(dynamic, 4) num_threads(n) if (n > 1)
    for (int y = 0; y < h; ++y) ligne(y);
}

namespace detail {
// One 32-byte store, plain or around the caches (p then 32-byte aligned).
template <bool DIRECTE>
ATELIER_CIBLE_AVX2 inline void stocker_32(guchar* p, __m256i v) {
    if constexpr (DIRECTE)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Bytes from p to the next 32-byte boundary.
inline std::size_t avant_alignement_32(const guchar* p) {
    return static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(p)) & 31u;
}

// A pshufb mask taking output byte k from byte source[k] - debut of a
// 16-byte part, or zero where source[k] lies outside that part (or is -1).
constexpr std::array<signed char, 16> prise(const std::array<int, 16>& source, int debut) {
    std::array<signed char, 16> m{};
    for (int k = 0; k < 16; ++k)
        m[k] = static_cast<signed char>(source[k] >= debut && source[k] < debut + 16 ? source[k] - debut : -128);
    return m;
}

// A 16-byte mask in both lanes.
ATELIER_CIBLE_AVX2 inline __m256i deux_voies(const std::array<signed char, 16>& m) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data())));
}

// Where the bytes come from in a lane's 48 bytes (16 pixels of three bytes):
// the red and green bytes of pixels 0..7 and of 8..15 side by side, their
// blue bytes zero-extended to 16 bits; then, from the lane's 16 results, each
// pixel's byte three times over.
inline constexpr std::array<int, 16> RV_BAS = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22};
inline constexpr std::array<int, 16> B_BAS = {2, -1, 5, -1, 8, -1, 11, -1, 14, -1, 17, -1, 20, -1, 23, -1};
inline constexpr std::array<int, 16> RV_HAUT = {24, 25, 27, 28, 30, 31, 33, 34, 36, 37, 39, 40, 42, 43, 45, 46};
inline constexpr std::array<int, 16> B_HAUT = {26, -1, 29, -1, 32, -1, 35, -1, 38, -1, 41, -1, 44, -1, 47, -1};
inline constexpr std::array<int, 16> TRIPLE[3] = {{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
                                                  {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
                                                  {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15}};

// (r + g + b) / 3 as 16-bit lanes: s * 0xAAAB >> 17 is s / 3 for every
// s below 2^15 (0xAAAB * 3 = 2^17 + 1; tests check 0..765).
ATELIER_CIBLE_AVX2 inline __m256i tiers_16(__m256i s) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(s, _mm256_set1_epi16(static_cast<short>(0xAAAB))), 1);
}

// One row of n pixels of three bytes: every pixel's three bytes become
// f(mean), f.avx2 doing the same on sixteen 16-bit means at a time. Blocks
// of 32 pixels (96 bytes) put bytes 0..47 in the low lanes and 48..95 in the
// high ones, so that each lane works on 16 whole pixels.
// With DIRECTE the blocks are stored around the caches, from the first
// pixel whose bytes start on a 32-byte boundary.
template <bool DIRECTE, class F>
ATELIER_CIBLE_AVX2 void moyennes_avx2(const guchar* ps, guchar* pd, int n, const F& f) {
    auto pixel = [&f](const guchar* p, guchar* q) {
        q[0] = q[1] = q[2] = f((static_cast<unsigned>(p[0]) + p[1] + p[2]) / 3u);
    };
    int x = 0;
    // 3 * 11 = 1 (mod 32): 3x bytes reach the boundary.
    if constexpr (DIRECTE) x = std::min(n, static_cast<int>(avant_alignement_32(pd) * 11 % 32));
    for (int i = 0; i < x; ++i) pixel(ps + 3 * i, pd + 3 * i);
    const __m256i rv0 = deux_voies(prise(RV_BAS, 0)), rv1 = deux_voies(prise(RV_BAS, 16));
    const __m256i b0 = deux_voies(prise(B_BAS, 0)), b1 = deux_voies(prise(B_BAS, 16));
    const __m256i rv2 = deux_voies(prise(RV_HAUT, 16)), rv3 = deux_voies(prise(RV_HAUT, 32));
    const __m256i b2 = deux_voies(prise(B_HAUT, 16)), b3 = deux_voies(prise(B_HAUT, 32));
    const __m256i t0 = deux_voies(prise(TRIPLE[0], 0)), t1 = deux_voies(prise(TRIPLE[1], 0));
    const __m256i t2 = deux_voies(prise(TRIPLE[2], 0));
    const __m256i uns = _mm256_set1_epi8(1);
    for (; x + 32 <= n; x += 32) {
        const guchar* p = ps + 3 * x;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
        const __m256i q0 = _mm256_permute2x128_si256(a, b, 0x30);  // bytes 0..15 | 48..63
        const __m256i q1 = _mm256_permute2x128_si256(a, c, 0x21);  // 16..31 | 64..79
        const __m256i q2 = _mm256_permute2x128_si256(b, c, 0x30);  // 32..47 | 80..95
        const __m256i rv_bas = _mm256_or_si256(_mm256_shuffle_epi8(q0, rv0), _mm256_shuffle_epi8(q1, rv1));
        const __m256i rv_haut = _mm256_or_si256(_mm256_shuffle_epi8(q1, rv2), _mm256_shuffle_epi8(q2, rv3));
        const __m256i bl_bas = _mm256_or_si256(_mm256_shuffle_epi8(q0, b0), _mm256_shuffle_epi8(q1, b1));
        const __m256i bl_haut = _mm256_or_si256(_mm256_shuffle_epi8(q1, b2), _mm256_shuffle_epi8(q2, b3));
        // maddubs adds each red byte to its green one (1 * r + 1 * g).
        const __m256i s_bas = _mm256_add_epi16(_mm256_maddubs_epi16(rv_bas, uns), bl_bas);
        const __m256i s_haut = _mm256_add_epi16(_mm256_maddubs_epi16(rv_haut, uns), bl_haut);
        const __m256i g = _mm256_packus_epi16(f.avx2(tiers_16(s_bas)), f.avx2(tiers_16(s_haut)));
        const __m256i o0 = _mm256_shuffle_epi8(g, t0), o1 = _mm256_shuffle_epi8(g, t1);
        const __m256i o2 = _mm256_shuffle_epi8(g, t2);
        guchar* q = pd + 3 * x;
        stocker_32<DIRECTE>(q, _mm256_permute2x128_si256(o0, o1, 0x20));
        stocker_32<DIRECTE>(q + 32, _mm256_permute2x128_si256(o2, o0, 0x30));
        stocker_32<DIRECTE>(q + 64, _mm256_permute2x128_si256(o1, o2, 0x31));
    }
    for (; x < n; ++x) pixel(ps + 3 * x, pd + 3 * x);
    if constexpr (DIRECTE) _mm_sfence();  // the streamed lines are in memory before the threads meet
}

// r + g + b of 8 pixels of four bytes, each in its 32 bits.
ATELIER_CIBLE_AVX2 inline __m256i sommes_alpha_8(const guchar* p) {
    const __m256i poids = _mm256_set1_epi32(0x00010101);  // red, green, blue, not alpha
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_madd_epi16(_mm256_maddubs_epi16(v, poids), _mm256_set1_epi16(1));
}

// The same for n pixels of four bytes, the destination's alpha bytes kept:
// 16 pixels (64 bytes) at a time.
template <class F>
ATELIER_CIBLE_AVX2 void moyennes_alpha_avx2(const guchar* ps, guchar* pd, int n, const F& f) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i t0 = _mm256_setr_epi8(0, 0, 0, -1, 2, 2, 2, -1, 4, 4, 4, -1, 6, 6, 6, -1, 0, 0, 0, -1, 2, 2, 2, -1,
                                        4, 4, 4, -1, 6, 6, 6, -1);
    const __m256i t1 = _mm256_add_epi8(t0, _mm256_andnot_si256(alpha, _mm256_set1_epi8(8)));
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const guchar* p = ps + 4 * x;
        guchar* q = pd + 4 * x;
        // Lane order after the pack: pixels 0..3, 8..11 | 4..7, 12..15.
        const __m256i g = f.avx2(tiers_16(_mm256_packs_epi32(sommes_alpha_8(p), sommes_alpha_8(p + 32))));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q),
                            _mm256_or_si256(_mm256_shuffle_epi8(g, t0), _mm256_and_si256(a, alpha)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 32),
                            _mm256_or_si256(_mm256_shuffle_epi8(g, t1), _mm256_and_si256(b, alpha)));
    }
    for (; x < n; ++x) {
        const guchar* p = ps + 4 * x;
        guchar* q = pd + 4 * x;
        q[0] = q[1] = q[2] = f((static_cast<unsigned>(p[0]) + p[1] + p[2]) / 3u);
    }
}
}  // namespace detail

// Gives the three channels of every pixel inside both pictures the byte
// f(mean of its red, green and blue), rounded down. F has
// guchar operator()(unsigned mean) and __m256i avx2(__m256i means) for
// sixteen 16-bit means (results 0..255 in 16-bit lanes), compiled for
// AVX2. Alpha bytes are kept; source and destination may be one picture.
template <class F>
void pour_chaque_moyenne(GdkPixbuf* src, GdkPixbuf* dst, const F& f) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    if (s.bpp != d.bpp || simd_choisir(Routine::moyennes) != Simd::avx2) {
        pour_chaque_pixel_commun(src, dst, [&f](const guchar* ps, guchar* pd) {
            pd[0] = pd[1] = pd[2] = f((static_cast<unsigned>(ps[0]) + ps[1] + ps[2]) / 3u);
        });
        return;
    }
    const int width = std::min(s.width, d.width);
    const int height = std::min(s.height, d.height);
    if (s.bpp == 4)
        pour_chaque_ligne(width, height,
                          [&](int y) { detail::moyennes_alpha_avx2(s.at(0, y), d.at(0, y), width, f); });
    else if (ecriture_directe(width, height))
        pour_chaque_ligne(width, height,
                          [&](int y) { detail::moyennes_avx2<true>(s.at(0, y), d.at(0, y), width, f); });
    else
        pour_chaque_ligne(width, height,
                          [&](int y) { detail::moyennes_avx2<false>(s.at(0, y), d.at(0, y), width, f); });
}

using TableCanal = std::array<guchar, 256>;

// What a table computes, when it is one of the shapes a byte instruction
// gives directly: every channel plus a constant, cut to 0..255 (brightness,
// contrast 1), or every channel ANDed with a mask (quantisation, steps that
// are powers of two). Anything else is looked up.
struct FormeTable {
    enum Sorte { recherche, plus_constante, et_masque } sorte = recherche;
    int constante = 0;  // c + constante, cut to 0..255
    guchar masque = 0;  // c & masque
};

// The shape of table, recognised only when it gives all 256 entries.
inline FormeTable forme_de(const TableCanal& table) {
    auto partout = [&table](auto regle) {
        for (int c = 0; c < 256; ++c)
            if (table[c] != regle(c)) return false;
        return true;
    };
    FormeTable f;
    // An entry strictly inside 0..255 is not cut: it names the constant.
    for (int c = 0; c < 256; ++c) {
        if (table[c] == 0 || table[c] == 255) continue;
        const int k = table[c] - c;
        if (partout([k](int v) { return std::clamp(v + k, 0, 255); })) {
            f.sorte = FormeTable::plus_constante;
            f.constante = k;
            return f;
        }
        break;
    }
    const guchar m = table[255];
    if (partout([m](int v) { return v & m; })) {
        f.sorte = FormeTable::et_masque;
        f.masque = m;
    }
    return f;
}

namespace detail {
// How a row of bytes is written: pixels of three bytes, plainly or around
// the caches (from out's first 32-byte boundary on), or pixels of four
// whose alpha bytes out keeps.
enum class Ecriture { simple, directe, alpha };

// out[i] = op(in[i]) 32 bytes at a time, the other bytes through the table.
template <Ecriture E, class Op>
ATELIER_CIBLE_AVX2 inline void octets_avx2(const guchar* in, guchar* out, std::size_t n, const TableCanal& table,
                                           const Op& op) {
    constexpr bool ALPHA = E == Ecriture::alpha;
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t i = 0;
    if constexpr (E == Ecriture::directe) i = std::min(n, avant_alignement_32(out));
    for (std::size_t j = 0; j < i; ++j) out[j] = table[in[j]];
    for (; i + 32 <= n; i += 32) {
        __m256i r = op(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
        if constexpr (ALPHA) r = _mm256_blendv_epi8(r, _mm256_loadu_si256(reinterpret_cast<__m256i*>(out + i)), alpha);
        stocker_32<E == Ecriture::directe>(out + i, r);
    }
    for (; i < n; ++i)
        if (!ALPHA || i % 4 != 3) out[i] = table[in[i]];
    if constexpr (E == Ecriture::directe) _mm_sfence();
}

// c + k cut to 0..255: saturating byte arithmetic, which cuts at both ends.
struct Monte {
    __m256i k;
    ATELIER_CIBLE_AVX2 __m256i operator()(__m256i v) const { return _mm256_adds_epu8(v, k); }
};
struct Descend {
    __m256i k;
    ATELIER_CIBLE_AVX2 __m256i operator()(__m256i v) const { return _mm256_subs_epu8(v, k); }
};
struct Masque {
    __m256i m;
    ATELIER_CIBLE_AVX2 __m256i operator()(__m256i v) const { return _mm256_and_si256(v, m); }
};

// Any table as sixteen 16-byte pieces: each byte is looked up in every
// piece by its low four bits (vpshufb), then the sixteen candidates are
// narrowed down by the high four bits, one bit at a time (vpblendvb reads
// each byte's top bit, where the shifts bring bits 4, 5 and 6).
struct Recherche {
    __m256i morceaux[16];
    ATELIER_CIBLE_AVX2 explicit Recherche(const TableCanal& table) {
        for (int k = 0; k < 16; ++k)
            morceaux[k] =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&table[16 * k])));
    }
    ATELIER_CIBLE_AVX2 __m256i operator()(__m256i v) const {
        const __m256i bas = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
        const __m256i bit4 = _mm256_slli_epi16(v, 3), bit5 = _mm256_slli_epi16(v, 2), bit6 = _mm256_slli_epi16(v, 1);
        __m256i c[8];
        for (int k = 0; k < 8; ++k)
            c[k] = _mm256_blendv_epi8(_mm256_shuffle_epi8(morceaux[2 * k], bas),
                                      _mm256_shuffle_epi8(morceaux[2 * k + 1], bas), bit4);
        for (int k = 0; k < 4; ++k) c[k] = _mm256_blendv_epi8(c[2 * k], c[2 * k + 1], bit5);
        for (int k = 0; k < 2; ++k) c[k] = _mm256_blendv_epi8(c[2 * k], c[2 * k + 1], bit6);
        return _mm256_blendv_epi8(c[0], c[1], v);
    }
};

// out[i] = table[in[i]] for n bytes, computed as the table's shape says.
template <Ecriture E>
ATELIER_CIBLE_AVX2 void table_octets_avx2(const guchar* in, guchar* out, std::size_t n, const TableCanal& table,
                                                 const FormeTable& forme) {
    switch (forme.sorte) {
        case FormeTable::plus_constante:
            if (forme.constante >= 0)
                octets_avx2<E>(in, out, n, table, Monte{_mm256_set1_epi8(static_cast<char>(forme.constante))});
            else
                octets_avx2<E>(in, out, n, table, Descend{_mm256_set1_epi8(static_cast<char>(-forme.constante))});
            return;
        case FormeTable::et_masque:
            octets_avx2<E>(in, out, n, table, Masque{_mm256_set1_epi8(static_cast<char>(forme.masque))});
            return;
        case FormeTable::recherche:
            octets_avx2<E>(in, out, n, table, Recherche(table));
            return;
    }
}
template <bool ALPHA>
void table_octets_sse2(const guchar* in, guchar* out, std::size_t n, const TableCanal& table) {
    for (std::size_t i = 0; i < n; ++i)
        if (!ALPHA || i % 4 != 3) out[i] = table[in[i]];
}
}  // namespace detail

namespace detail {
template <Ecriture E>
void appliquer_table_lignes(const PixView& s, const PixView& d, const TableCanal& table) {
    const int width = std::min(s.width, d.width);
    const int height = std::min(s.height, d.height);
    const std::size_t octets = static_cast<std::size_t>(width) * s.bpp;
    const FormeTable forme = forme_de(table);
    pour_chaque_ligne(width, height,
                      [&](int y) { table_octets_avx2<E>(s.at(0, y), d.at(0, y), octets, table, forme); });
}
}  // namespace detail

// Maps every channel through the same 256-entry table, alpha bytes kept.
// Pictures of one pixel size on both sides are mapped as rows of bytes.
inline void appliquer_table(GdkPixbuf* src, GdkPixbuf* dst, const TableCanal& table) {
    const PixView s(src);
    const PixView d(dst);
    if (s.valid() && d.valid() && s.bpp == d.bpp) {
        using detail::Ecriture;
        const int width = std::min(s.width, d.width);
        const int height = std::min(s.height, d.height);
        if (simd_choisir(Routine::table_octets) != Simd::avx2) {
            const std::size_t octets = static_cast<std::size_t>(width) * s.bpp;
            pour_chaque_ligne(width, height, [&](int y) {
                if (s.bpp == 4)
                    detail::table_octets_sse2<true>(s.at(0, y), d.at(0, y), octets, table);
                else
                    detail::table_octets_sse2<false>(s.at(0, y), d.at(0, y), octets, table);
            });
        } else if (s.bpp == 4) {
            detail::appliquer_table_lignes<Ecriture::alpha>(s, d, table);
        } else if (ecriture_directe(width, height)) {
            detail::appliquer_table_lignes<Ecriture::directe>(s, d, table);
        } else {
            detail::appliquer_table_lignes<Ecriture::simple>(s, d, table);
        }
        return;
    }
    pour_chaque_pixel_commun(src, dst, [&table](const guchar* ps, guchar* pd) {
        pd[0] = table[ps[0]];
        pd[1] = table[ps[1]];
        pd[2] = table[ps[2]];
    });
}

// Pixels per interior run of parcourir_bord_interieur: the run's sums stay
// in the first-level cache.
constexpr int PIXELS_PAR_SEGMENT = 512;

// Visits the w x h written pixels of a windowed filter reading a source of
// sw x sh pixels, rows in parallel. The window of (x, y) reaches avant
// pixels before and apres after it along x and y. In each row, the pixels
// whose window lies inside the source go to interieur(y, x0, n, scratch,
// ligne) in runs of at most PIXELS_PAR_SEGMENT, the others one by one to
// bord(x, y, ligne); ligne is where row y of the result goes (its pixel 0),
// in a picture of d's pixel size. scratch is a buffer of the calling thread,
// kept across its runs.
//
// sur_place: source and destination are one picture, and the window never
// reaches before its pixel (avant = 0). Each thread then takes one block of
// consecutive rows, top down: a row's result replaces it once the rows it
// read below are all that later rows still need. Only the first apres rows
// of a block are read by the block above, so their results wait in a
// buffer until every thread has finished.
template <class Interieur, class Bord>
void parcourir_bord_interieur(const PixView& d, int w, int h, int sw, int sh, int avant, int apres,
                              Interieur interieur, Bord bord, bool sur_place = false) {
    const int x_debut = std::min(avant, w);
    const int x_fin = std::max(x_debut, std::min(w, sw - apres));
    auto ligne = [&](int y, guchar* l, std::vector<double>& scratch) {
        if (y < avant || y >= sh - apres) {
            for (int x = 0; x < w; ++x) bord(x, y, l);
            return;
        }
        for (int x = 0; x < x_debut; ++x) bord(x, y, l);
        for (int x0 = x_debut; x0 < x_fin; x0 += PIXELS_PAR_SEGMENT)
            interieur(y, x0, std::min(PIXELS_PAR_SEGMENT, x_fin - x0), scratch, l);
        for (int x = x_fin; x < w; ++x) bord(x, y, l);
    };
    if (!sur_place) {
#pragma omp parallel if (en_parallele(w, h))
        {
            std::vector<double> scratch;
#pragma omp for schedule(dynamic, 4)
            for (int y = 0; y < h; ++y) ligne(y, d.at(0, y), scratch);
        }
        return;
    }
    const std::size_t octets_ligne = static_cast<std::size_t>(w) * d.bpp;
#pragma omp parallel if (en_parallele(w, h))
    {
        std::vector<double> scratch;
        const int n = omp_get_num_threads(), t = omp_get_thread_num();
        const int a = static_cast<int>(static_cast<long>(h) * t / n);
        const int b = static_cast<int>(static_cast<long>(h) * (t + 1) / n);
        const int attente = std::min(b, a + apres);  // rows [a, attente) wait
        std::vector<guchar> en_attente(static_cast<std::size_t>(attente - a) * octets_ligne);
        for (int y = a; y < attente; ++y) {
            guchar* l = en_attente.data() + (y - a) * octets_ligne;
            std::copy(d.at(0, y), d.at(0, y) + octets_ligne, l);  // keeps alpha bytes
            ligne(y, l, scratch);
        }
        for (int y = attente; y < b; ++y) ligne(y, d.at(0, y), scratch);
#pragma omp barrier
        for (int y = a; y < attente; ++y)
            std::copy(en_attente.data() + (y - a) * octets_ligne, en_attente.data() + (y - a + 1) * octets_ligne,
                      d.at(0, y));
    }
}
