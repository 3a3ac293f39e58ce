#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"

// Every block is independent (read completely, then written, and blocks never
// overlap), so the same picture may be source and destination. A row of
// blocks is read first, its rows added byte by byte into column sums, then
// each block's sums are the sums of its columns: integer sums, so the means
// are the reference's whatever the order. Means come from the source's block;
// they are written to the destination's pixels of that block that lie inside
// it. A block size of 0 leaves the destination unchanged.

namespace {

// Adds n bytes of a row to their 32-bit column sums (vectorised: no
// dependence between bytes).
ATELIER_CORPS void ajouter_rangee_corps(const guchar* __restrict rangee, std::uint32_t* __restrict sommes, int n) {
    for (int o = 0; o < n; ++o) sommes[o] += rangee[o];
}
ATELIER_DEUX_COPIES(Routine::pixeliser_rangee, void, ajouter_rangee,
                    (const guchar* __restrict rangee, std::uint32_t* __restrict sommes, int n), (rangee, sommes, n))

// Column sums stay below 2^32 while a block holds fewer rows than this.
constexpr std::int64_t RANGEES_MAX_32 = (std::int64_t(1) << 32) / 255;

// One row of blocks, rows y0..y1 of the source, through column sums.
void rangee_de_blocs(const PixView& s, const PixView& d, std::int64_t b, int y0, int y1, int largeur_ecrite,
                     int hauteur_ecrite, std::vector<std::uint32_t>& sommes) {
    const int octets = s.width * s.bpp;
    sommes.assign(static_cast<std::size_t>(octets), 0);
    for (int y = y0; y < y1; ++y) ajouter_rangee(s.at(0, y), sommes.data(), octets);
    const int ye = std::min(y1, hauteur_ecrite);
    const std::uint64_t hauteur = static_cast<std::uint64_t>(y1 - y0);
    for (std::int64_t x0 = 0; x0 < s.width; x0 += b) {
        const int xa = static_cast<int>(x0);
        const int x1 = static_cast<int>(std::min<std::int64_t>(x0 + b, s.width));
        std::uint64_t somme[3] = {0, 0, 0};
        for (int x = xa; x < x1; ++x)
            for (int c = 0; c < 3; ++c) somme[c] += sommes[static_cast<std::size_t>(x) * s.bpp + c];
        const std::uint64_t nombre = static_cast<std::uint64_t>(x1 - xa) * hauteur;
        const guchar m[3] = {static_cast<guchar>(somme[0] / nombre), static_cast<guchar>(somme[1] / nombre),
                             static_cast<guchar>(somme[2] / nombre)};
        const int xe = std::min(x1, largeur_ecrite);
        if (xa >= xe || y0 >= ye) continue;
        // The block's first row, then, without alpha to keep, copies of it.
        guchar* premiere = d.at(xa, y0);
        for (guchar* q = premiere; q < premiere + static_cast<std::ptrdiff_t>(xe - xa) * d.bpp; q += d.bpp)
            std::memcpy(q, m, 3);
        for (int y = y0 + 1; y < ye; ++y) {
            guchar* q = d.at(xa, y);
            if (d.bpp == 3) {
                std::memcpy(q, premiere, static_cast<std::size_t>(xe - xa) * 3);
            } else {
                for (int x = xa; x < xe; ++x, q += d.bpp) std::memcpy(q, m, 3);
            }
        }
    }
}

// The same, block by block, for blocks too tall for 32-bit column sums.
void rangee_de_grands_blocs(const PixView& s, const PixView& d, std::int64_t b, int y0, int y1, int largeur_ecrite,
                            int hauteur_ecrite) {
    for (std::int64_t x0 = 0; x0 < s.width; x0 += b) {
        const int xa = static_cast<int>(x0);
        const int x1 = static_cast<int>(std::min<std::int64_t>(x0 + b, s.width));
        std::uint64_t somme[3] = {0, 0, 0};
        for (int y = y0; y < y1; ++y) {
            const guchar* p = s.at(xa, y);
            for (int x = xa; x < x1; ++x, p += s.bpp)
                for (int c = 0; c < 3; ++c) somme[c] += p[c];
        }
        const std::uint64_t nombre = static_cast<std::uint64_t>(x1 - xa) * static_cast<std::uint64_t>(y1 - y0);
        const guchar m[3] = {static_cast<guchar>(somme[0] / nombre), static_cast<guchar>(somme[1] / nombre),
                             static_cast<guchar>(somme[2] / nombre)};
        const int xe = std::min(x1, largeur_ecrite), ye = std::min(y1, hauteur_ecrite);
        for (int y = y0; y < ye; ++y) {
            guchar* q = d.at(xa, y);
            for (int x = xa; x < xe; ++x, q += d.bpp) std::memcpy(q, m, 3);
        }
    }
}

}  // namespace

void pixeliser(GdkPixbuf* src, GdkPixbuf* dst, unsigned int bloc) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid() || bloc == 0) return;
    const std::int64_t b = bloc;
    const std::int64_t rangees = (s.height + b - 1) / b;
    const int largeur_ecrite = std::min(s.width, d.width);
    const int hauteur_ecrite = std::min(s.height, d.height);
    // One row of blocks per iteration: threads write whole rows of pixels,
    // so no cache line is shared between two of them.
#pragma omp parallel if (en_parallele(s.width, s.height))
    {
        // Without room for a row of column sums, block by block: nothing
        // may be thrown out of a parallel region.
        std::vector<std::uint32_t> sommes;
        bool colonnes = true;
        try {
            sommes.reserve(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.bpp));
        } catch (const std::bad_alloc&) {
            colonnes = false;
        }
#pragma omp for schedule(dynamic, 1)
        for (std::int64_t rangee = 0; rangee < rangees; ++rangee) {
            const int y0 = static_cast<int>(rangee * b);
            const int y1 = static_cast<int>(std::min<std::int64_t>(y0 + b, s.height));
            if (colonnes && y1 - y0 < RANGEES_MAX_32)
                rangee_de_blocs(s, d, b, y0, y1, largeur_ecrite, hauteur_ecrite, sommes);
            else
                rangee_de_grands_blocs(s, d, b, y0, y1, largeur_ecrite, hauteur_ecrite);
        }
    }
}
