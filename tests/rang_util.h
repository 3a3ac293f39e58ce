// Fast against reference for the rank filters (median, morphology), called
// directly: every kind of picture of the registry's table, both vector
// widths, several thread counts, and the widths where the fast version's
// segments and vectors meet.
#pragma once

#include <gtest/gtest.h>
#include <omp.h>

#include <functional>
#include <string>
#include <vector>

#include "simd_util.h"
#include "test_util.h"

namespace rang {

using Appel = std::function<void(GdkPixbuf*, GdkPixbuf*)>;

struct Cas {
    std::string nom;
    int w, h;
    bool alpha_source, alpha_destination, padded, sur_place;
    int dw, dh;  // destination size
};

// The kinds of pictures: a photograph crop, padded rows with alpha, one
// pixel, one row, one column, smaller and larger destinations, in place,
// and widths about a segment (512 pixels of three bytes, 384 of four) and a
// vector (32 bytes).
inline std::vector<Cas> cas() {
    return {
        {"PhotoCrop", 41, 29, false, false, false, false, 41, 29},
        {"PaddedAlpha", 23, 17, true, true, true, false, 23, 17},
        {"OnePixel", 1, 1, false, false, false, false, 1, 1},
        {"OneRow", 19, 1, false, false, false, false, 19, 1},
        {"OneColumn", 1, 19, false, false, false, false, 1, 19},
        {"TwoByTwo", 2, 2, false, false, false, false, 2, 2},
        {"SmallerDestination", 29, 21, false, false, false, false, 22, 10},
        {"LargerDestination", 29, 21, false, true, false, false, 33, 26},
        {"AlphaToRgb", 37, 9, true, false, false, false, 37, 9},
        {"InPlace", 41, 29, false, false, false, true, 41, 29},
        {"InPlaceAlpha", 40, 12, true, true, false, true, 40, 12},
        {"Vector", 11, 6, false, false, false, false, 11, 6},
        {"VectorAndAByte", 12, 5, true, true, false, false, 12, 5},
        {"Segment", 512, 7, false, false, false, false, 512, 7},
        {"SegmentAndAPixel", 513, 6, false, false, false, false, 513, 6},
        {"SegmentAndLessThanAVector", 522, 5, false, false, false, false, 522, 5},
        {"SegmentAndAVector", 523, 5, false, false, false, false, 523, 5},
        {"SegmentAlpha", 390, 5, true, true, true, false, 390, 5},
        {"ThreeSegments", 1100, 40, false, false, false, false, 1100, 40},
    };
}

inline PixbufPtr source_de(const Cas& c) {
    if (c.nom == "PhotoCrop" || c.nom == "InPlace") return load_test_photo("chelsea.png:200,100,41x29");
    if (c.padded) return make_padded_noise(c.w, c.h, 3, c.alpha_source, 5);
    return make_noise(c.w, c.h, static_cast<std::uint32_t>(c.w * 31 + c.h), c.alpha_source);
}

// The fast and reference calls give the same bytes on c, the source left
// alone and the padding unwritten.
inline void comparer(const Appel& rapide, const Appel& ref, const std::string& quoi, const Cas& c) {
    const std::string what = quoi + " on " + c.nom + " (" + std::to_string(c.w) + "x" + std::to_string(c.h) + ", " +
                             nom_simd(simd_actif()) + ", " + std::to_string(omp_get_max_threads()) + " threads)";
    PixbufPtr source = source_de(c);
    ASSERT_TRUE(source) << what;
    if (c.sur_place) {
        PixbufPtr a = copy_of(source.get()), b = copy_of(source.get());
        rapide(a.get(), a.get());
        ref(b.get(), b.get());
        EXPECT_TRUE(same_pixels(b.get(), a.get(), what));
        return;
    }
    PixbufPtr d = c.padded ? make_padded_noise(c.dw, c.dh, 4, c.alpha_destination, 3)
                           : make_noise(c.dw, c.dh, 8, c.alpha_destination);
    PixbufPtr e = copy_of(d.get());
    PixbufPtr avant = copy_of(source.get());
    rapide(source.get(), d.get());
    ref(source.get(), e.get());
    EXPECT_TRUE(same_pixels(e.get(), d.get(), what));
    EXPECT_TRUE(same_pixels(avant.get(), source.get(), what + ": the source changed"));
    if (c.padded) {
        EXPECT_EQ(padding_written(d.get()), -1) << what << ": a row's padding was written";
    }
}

// Each case with both vector widths, at one thread and at three.
inline void comparer_partout(const Appel& rapide, const Appel& ref, const std::string& quoi) {
    const int avant = omp_get_max_threads();
    for (Simd s : {Simd::sse2, Simd::avx2}) {
        AvecSimd largeur(s);
        for (int fils : {1, 3}) {
            omp_set_num_threads(fils);
            for (const Cas& c : cas()) comparer(rapide, ref, quoi, c);
        }
    }
    omp_set_num_threads(avant);
}

// On the largest photograph of the tests (600 x 400), against the reference
// once, then at one, two and all threads, into another picture and in
// place (the bands then keep their neighbours' rows).
inline void comparer_sur_photo(const Appel& rapide, const Appel& ref, const std::string& quoi) {
    static const PixbufPtr photo = load_test_photo("coffee.png");
    ASSERT_TRUE(photo);
    PixbufPtr attendu = make_noise(600, 400, 5);
    ref(photo.get(), attendu.get());
    const int avant = omp_get_max_threads();
    for (Simd s : {Simd::sse2, Simd::avx2}) {
        AvecSimd largeur(s);
        for (int fils : {1, 2, avant}) {
            omp_set_num_threads(fils);
            PixbufPtr obtenu = make_noise(600, 400, 5), sur_place = copy_of(photo.get());
            rapide(photo.get(), obtenu.get());
            rapide(sur_place.get(), sur_place.get());
            const std::string comment = quoi + " on coffee.png, " + nom_simd(s) + ", " + std::to_string(fils) + " threads";
            EXPECT_TRUE(same_pixels(attendu.get(), obtenu.get(), comment));
            EXPECT_TRUE(same_pixels(attendu.get(), sur_place.get(), comment + ", in place"));
        }
    }
    omp_set_num_threads(avant);
}

}  // namespace rang
