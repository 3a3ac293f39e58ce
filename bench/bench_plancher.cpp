// What memory alone allows a point filter on the 12-megapixel photograph
// (36 MB read, 36 MB written), timed as the filters are, threads shared the
// same way (pour_chaque_ligne: one thread per 2^18 pixels, rows four at a
// time):
//   floor/copy               the rows copied with memcpy, the library's RGB
//                            copy (plain stores: each line is read before
//                            it is written)
//   floor/copy-streamed      the rows copied with non-temporal stores, as
//                            grey and bw write pictures of 16 MiB and more
//   floor/read               the rows read, nothing written
//   floor/threads            the rows shared, nothing read or written: what
//                            waking the threads and their meeting cost
// A point filter cannot beat floor/copy-streamed at the same thread count:
// the difference is what its arithmetic and its loop cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"
#include "banc.h"

namespace {

// n bytes from p to q, streamed from q's first 32-byte boundary on.
ATELIER_CIBLE_AVX2 void copier_directe(const guchar* p, guchar* q, std::size_t n) {
    std::size_t i = std::min(n, detail::avant_alignement_32(q));
    std::memcpy(q, p, i);
    for (; i + 32 <= n; i += 32)
        detail::stocker_32<true>(q + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    std::memcpy(q + i, p + i, n - i);
    _mm_sfence();
}

// A sum of every 32 bytes of a row, so that the reads are not optimised away.
ATELIER_CIBLE_AVX2 unsigned lire(const guchar* p, std::size_t n) {
    __m256i s = _mm256_setzero_si256();
    for (std::size_t i = 0; i + 32 <= n; i += 32)
        s = _mm256_xor_si256(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    return static_cast<unsigned>(_mm256_extract_epi32(s, 0));
}

enum class Plancher { copie, copie_directe, lecture, threads };

void mesurer(benchmark::State& state, Plancher quoi) {
    GdkPixbuf* source = photo_decodee();
    if (source == nullptr || simd_actif() != Simd::avx2) {
        state.SkipWithError("no benchmark picture, or no AVX2");
        return;
    }
    const PixView s(source);
    PixbufPtr destination = pixbuf_rgb_new(s.width, s.height);
    const PixView d(destination.get());
    const std::size_t octets = static_cast<std::size_t>(s.width) * s.bpp;
    std::vector<unsigned> sommes(static_cast<std::size_t>(s.height));
    for (auto _ : state) {
        pour_chaque_ligne(s.width, s.height, [&](int y) {
            switch (quoi) {
                case Plancher::copie: std::memcpy(d.at(0, y), s.at(0, y), octets); break;
                case Plancher::copie_directe: copier_directe(s.at(0, y), d.at(0, y), octets); break;
                case Plancher::lecture: sommes[static_cast<std::size_t>(y)] = lire(s.at(0, y), octets); break;
                case Plancher::threads: sommes[static_cast<std::size_t>(y)] = static_cast<unsigned>(y); break;
            }
        });
        benchmark::DoNotOptimize(sommes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.width) * s.height);
}

const bool enregistre = [] {
    for (auto [nom, quoi] : {std::pair{"floor/copy", Plancher::copie}, std::pair{"floor/copy-streamed", Plancher::copie_directe},
                             std::pair{"floor/read", Plancher::lecture}, std::pair{"floor/threads", Plancher::threads}})
        benchmark::RegisterBenchmark(nom, mesurer, quoi)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
