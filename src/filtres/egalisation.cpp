// Histogram equalisation, fast version: the histogram counted by every
// thread over its share of the rows (each row's greys computed in vector
// code first), the counts added, then the mapping as tables: for the
// luminance a 256 x 256 table of every channel value for every grey, for
// the channels one table each.
#include "filtres/egalisation.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"

namespace {

using Histogramme = std::array<std::uint64_t, 256>;

// M from h (egalisation.h), for a picture of n pixels.
std::array<guchar, 256> correspondance(const Histogramme& h, std::uint64_t n) {
    std::array<guchar, 256> M{};
    int m = 0;
    while (m < 255 && h[m] == 0) ++m;
    const std::uint64_t cm = h[m];
    std::uint64_t C = 0;
    for (int v = 0; v < 256; ++v) {
        C += h[v];
        if (n == cm)
            M[v] = static_cast<guchar>(v);
        else if (v >= m)
            M[v] = static_cast<guchar>((2 * 255 * (C - cm) + (n - cm)) / (2 * (n - cm)));
    }
    return M;
}

// The greys of n pixels of BPP bytes.
template <int BPP>
ATELIER_CORPS void gris_ligne(const guchar* __restrict p, int n, guchar* __restrict g) {
    for (int x = 0; x < n; ++x)
        g[x] = static_cast<guchar>((static_cast<unsigned>(p[BPP * x]) + p[BPP * x + 1] + p[BPP * x + 2]) / 3u);
}
template <int BPP>
ATELIER_CIBLE_AVX2 void gris_ligne_avx2(const guchar* p, int n, guchar* g) {
    gris_ligne<BPP>(p, n, g);
}
template <int BPP>
void gris_ligne_sse2(const guchar* p, int n, guchar* g) {
    gris_ligne<BPP>(p, n, g);
}

void gris(const PixView& s, int y, int n, guchar* g) {
    const bool avx2 = simd_choisir(Routine::egalisation_gris) == Simd::avx2;
    if (s.bpp == 3)
        avx2 ? gris_ligne_avx2<3>(s.at(0, y), n, g) : gris_ligne_sse2<3>(s.at(0, y), n, g);
    else
        avx2 ? gris_ligne_avx2<4>(s.at(0, y), n, g) : gris_ligne_sse2<4>(s.at(0, y), n, g);
}

// Four counts side by side, so that runs of one value do not wait on one
// counter, added at the end.
struct Comptes {
    std::array<std::array<std::uint32_t, 256>, 4> c{};
    void compter(const guchar* v, int n, int pas) {
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            ++c[0][v[pas * i]];
            ++c[1][v[pas * (i + 1)]];
            ++c[2][v[pas * (i + 2)]];
            ++c[3][v[pas * (i + 3)]];
        }
        for (; i < n; ++i) ++c[0][v[pas * i]];
    }
    void ajouter_a(Histogramme& h) const {
        for (const auto& t : c)
            for (int v = 0; v < 256; ++v) h[v] += t[v];
    }
};

// Histograms of the source over every thread's rows: 'canaux' of them, of
// the greys (0) or of the channels (0..2).
template <int CANAUX>
std::array<Histogramme, CANAUX> histogrammes(const PixView& s) {
    std::array<Histogramme, CANAUX> h{};
    const int n = threads_ponctuels(s.width, s.height);
    std::vector<std::array<Comptes, CANAUX>> parts(static_cast<std::size_t>(n));
#pragma omp parallel num_threads(n) if (n > 1)
    {
        std::array<Comptes, CANAUX>& mes = parts[static_cast<std::size_t>(omp_get_thread_num())];
        std::vector<guchar> g(CANAUX == 1 ? static_cast<std::size_t>(s.width) : 0);
#pragma omp for schedule(dynamic, 16)
        for (int y = 0; y < s.height; ++y) {
            if constexpr (CANAUX == 1) {
                gris(s, y, s.width, g.data());
                mes[0].compter(g.data(), s.width, 1);
            } else {
                for (int k = 0; k < 3; ++k) mes[k].compter(s.at(0, y) + k, s.width, s.bpp);
            }
        }
    }
    for (const auto& p : parts)
        for (int k = 0; k < CANAUX; ++k) p[k].ajouter_a(h[k]);
    return h;
}

}  // namespace

void egaliser_luminance(GdkPixbuf* src, GdkPixbuf* dst) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    const std::array<guchar, 256> M =
        correspondance(histogrammes<1>(s)[0], static_cast<std::uint64_t>(s.width) * s.height);
    // T[Y][c]: channel c of a pixel of grey Y.
    std::vector<guchar> T(256 * 256);
    for (int c = 0; c < 256; ++c) T[c] = static_cast<guchar>(c);
    for (int Y = 1; Y < 256; ++Y)
        for (int c = 0; c < 256; ++c)
            T[Y * 256 + c] = static_cast<guchar>(std::min(255, (2 * c * M[Y] + Y) / (2 * Y)));
    const int w = std::min(s.width, d.width);
    const int h = std::min(s.height, d.height);
    const guchar* t = T.data();
    const int bs = s.bpp, bd = d.bpp;
    // Each row's greys are read before its pixels are written: in place
    // needs nothing more.
    std::vector<std::vector<guchar>> greys(static_cast<std::size_t>(omp_get_max_threads()),
                                           std::vector<guchar>(static_cast<std::size_t>(w)));
    pour_chaque_ligne(w, h, [&](int y) {
        guchar* g = greys[static_cast<std::size_t>(omp_get_thread_num())].data();
        gris(s, y, w, g);
        const guchar* p = s.at(0, y);
        guchar* q = d.at(0, y);
        for (int x = 0; x < w; ++x) {
            const guchar* ligne = t + (static_cast<std::size_t>(g[x]) << 8);
            const guchar* a = p + bs * x;
            guchar* b = q + bd * x;
            const guchar r = ligne[a[0]], v = ligne[a[1]], bl = ligne[a[2]];
            b[0] = r;
            b[1] = v;
            b[2] = bl;
        }
    });
}

void egaliser_canaux(GdkPixbuf* src, GdkPixbuf* dst) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    const std::array<Histogramme, 3> hs = histogrammes<3>(s);
    const std::uint64_t n = static_cast<std::uint64_t>(s.width) * s.height;
    const std::array<guchar, 256> M[3] = {correspondance(hs[0], n), correspondance(hs[1], n),
                                          correspondance(hs[2], n)};
    const int w = std::min(s.width, d.width);
    const int h = std::min(s.height, d.height);
    const int bs = s.bpp, bd = d.bpp;
    pour_chaque_ligne(w, h, [&](int y) {
        const guchar* p = s.at(0, y);
        guchar* q = d.at(0, y);
        for (int x = 0; x < w; ++x) {
            const guchar r = M[0][p[bs * x]], v = M[1][p[bs * x + 1]], b = M[2][p[bs * x + 2]];
            q[bd * x] = r;
            q[bd * x + 1] = v;
            q[bd * x + 2] = b;
        }
    });
}
