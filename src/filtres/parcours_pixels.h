// Walks over pictures shared by the fast filters: the pixels two pictures
// hold in common, and the rows of a windowed filter split into the border
// pixels (guarded) and interior runs (unguarded, vectorised).
#pragma once

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <vector>

#include "filtres/simd.h"
#include "image/pixbuf_owner.h"

// Pictures below this many pixels stay on one thread: waking the other
// threads of the pool costs tens of microseconds, as much as the whole work
// of a point filter on 32768 pixels; above it the threads pay off.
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
    const bool avx2 = simd_actif() == Simd::avx2;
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

using TableCanal = std::array<guchar, 256>;

namespace detail {
// out[i] = table[in[i]] for n bytes. With AVX2 the table is held as sixteen
// 16-byte pieces in registers: each byte is looked up in every piece by its
// low four bits (vpshufb) and the piece its high four bits name is kept.
ATELIER_CIBLE_AVX2 inline void table_octets_avx2(const guchar* in, guchar* out, std::size_t n,
                                                 const std::array<guchar, 256>& table) {
    __m256i morceaux[16];
    for (int k = 0; k < 16; ++k)
        morceaux[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&table[16 * k])));
    const __m256i quatre_bits = _mm256_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i bas = _mm256_and_si256(v, quatre_bits);
        const __m256i haut = _mm256_and_si256(_mm256_srli_epi16(v, 4), quatre_bits);
        __m256i r = _mm256_setzero_si256();
        for (int k = 0; k < 16; ++k) {
            const __m256i choisi = _mm256_cmpeq_epi8(haut, _mm256_set1_epi8(static_cast<char>(k)));
            r = _mm256_or_si256(r, _mm256_and_si256(choisi, _mm256_shuffle_epi8(morceaux[k], bas)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
    }
    for (; i < n; ++i) out[i] = table[in[i]];
}
inline void table_octets_sse2(const guchar* in, guchar* out, std::size_t n, const std::array<guchar, 256>& table) {
    for (std::size_t i = 0; i < n; ++i) out[i] = table[in[i]];
}
}  // namespace detail

// Maps every channel through the same 256-entry table. Pictures of three
// bytes per pixel on both sides are mapped as rows of bytes.
inline void appliquer_table(GdkPixbuf* src, GdkPixbuf* dst, const TableCanal& table) {
    const PixView s(src);
    const PixView d(dst);
    if (s.valid() && d.valid() && s.bpp == 3 && d.bpp == 3) {
        const int width = std::min(s.width, d.width);
        const int height = std::min(s.height, d.height);
        const std::size_t octets = static_cast<std::size_t>(width) * 3;
        const bool avx2 = simd_actif() == Simd::avx2;
#pragma omp parallel for schedule(static) if (en_parallele(width, height))
        for (int y = 0; y < height; ++y) {
            if (avx2)
                detail::table_octets_avx2(s.at(0, y), d.at(0, y), octets, table);
            else
                detail::table_octets_sse2(s.at(0, y), d.at(0, y), octets, table);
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
