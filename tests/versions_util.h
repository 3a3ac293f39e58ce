// Fast against reference for a filter called directly (not through the
// registry), where sizes, threads and vector widths matter: a picture of
// rows longer than the vector loops' blocks, at one thread, three and all of
// them, with each vector width the processor offers, with and without alpha,
// and in place.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <functional>
#include <string>

#include "simd_util.h"
#include "test_util.h"

using FiltreDirect = std::function<void(GdkPixbuf*, GdkPixbuf*)>;

inline void comparer_sur_grande_image(const std::string& nom, const FiltreDirect& rapide,
                                      const FiltreDirect& reference, int w = 263, int h = 181) {
    const int avant = omp_get_max_threads();
    for (bool alpha : {false, true}) {
        const PixbufPtr source = make_padded_noise(w, h, 31, alpha, 5);
        PixbufPtr attendu = make_noise(w, h, 32, !alpha);
        reference(source.get(), attendu.get());
        for (Simd s : {Simd::sse2, Simd::avx2}) {
            AvecSimd largeur(s);
            for (int threads : {1, 3, avant}) {
                omp_set_num_threads(threads);
                const std::string quoi = nom + ", " + std::to_string(w) + "x" + std::to_string(h) +
                                         (alpha ? " with alpha" : "") + ", " + nom_simd(simd_actif()) + ", " +
                                         std::to_string(threads) + " thread(s)";
                PixbufPtr obtenu = make_noise(w, h, 32, !alpha);
                rapide(source.get(), obtenu.get());
                EXPECT_TRUE(same_pixels(attendu.get(), obtenu.get(), quoi));
                PixbufPtr sur_place = copy_of(source.get()), sur_place_ref = copy_of(source.get());
                rapide(sur_place.get(), sur_place.get());
                reference(sur_place_ref.get(), sur_place_ref.get());
                EXPECT_TRUE(same_pixels(sur_place_ref.get(), sur_place.get(), quoi + ", in place"));
            }
        }
    }
    omp_set_num_threads(avant);
}
