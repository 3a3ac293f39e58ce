// Unsharp masking: worked values on tiny pictures (the border rule, the
// roundings, the threshold), the Gaussian's weights, and the fast version
// against the reference where sizes, threads and vector widths matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filtres/nettete.h"
#include "filtres/nettete_commun.h"
#include "filtres/noyaux.h"
#include "test_util.h"
#include "versions_util.h"

namespace {

using Nettete = void (*)(GdkPixbuf*, GdkPixbuf*, const FiltreFlou*, int, int);

// A 3x3 grey picture of 100 with 200 in its middle.
PixbufPtr point_clair() {
    return make_picture(3, 3, false, [](int x, int y) {
        const guchar v = x == 1 && y == 1 ? 200 : 100;
        return Rgb{v, v, v};
    });
}

struct Worked {
    int dixiemes, seuil, x, y, expected;
};

// normal_blur (weights 1 around 2, W = 10) on point_clair():
// - middle: S = 2 x 200 + 8 x 100 = 1200, b = 120, d = 80;
// - corner (0, 0) and edge (1, 0): the neighbours outside are pixels of 100
//   of the picture's edge, so S = 9 x 100 + 200 (the middle, weight 1) =
//   1100, b = floor(1105 / 10) = 110, d = -10.
class NetteteValues : public ::testing::TestWithParam<Worked> {};

TEST_P(NetteteValues, BothVersions) {
    const Worked& w = GetParam();
    const PixbufPtr p = point_clair();
    for (Nettete f : {nettete, reference::nettete}) {
        PixbufPtr q = make_noise(3, 3, 9);
        f(p.get(), q.get(), &normal_blur, w.dixiemes, w.seuil);
        const Rgb got = pixel(q.get(), w.x, w.y);
        EXPECT_EQ(got[2], w.expected) << (f == nettete ? "fast" : "reference") << " amount " << w.dixiemes
                                      << "/10 threshold " << w.seuil << " at (" << w.x << ", " << w.y << "): expected "
                                      << w.expected << " got " << int(got[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NormalBlur, NetteteValues,
    ::testing::Values(Worked{10, 0, 1, 1, 255},   // 200 + 80, cut
                      Worked{5, 0, 1, 1, 240},    // 200 + floor(405 / 10)
                      Worked{1, 0, 1, 1, 208},    // 200 + floor(85 / 10)
                      Worked{0, 0, 1, 1, 200},    // no amount
                      Worked{10, 0, 0, 0, 90},    // 100 + floor(-95 / 10) = 100 - 10
                      Worked{5, 0, 0, 0, 95},     // -5 exactly: 100 + floor(-45 / 10)
                      Worked{15, 0, 0, 0, 85},    // -15
                      Worked{10, 10, 0, 0, 90},   // |d| = 10 is not below 10
                      Worked{10, 11, 0, 0, 100},  // below 11: left alone
                      Worked{50, 80, 1, 1, 255},  // 80 is not below 80
                      Worked{50, 81, 1, 1, 200},
                      Worked{10, 0, 1, 0, 90}, Worked{10, 0, 2, 2, 90}));

// Halves go up. In a picture one pixel wide every neighbour column is the
// pixel's own, so under normal_blur S(y) = 3 P(y - 1) + 4 P(y) + 3 P(y + 1),
// rows cut to the picture.
TEST(Nettete, HalvesGoUp) {
    // 10, 11, 12: S = 103, 110, 117, b = 10, 11, 12, d = 0: a ramp stays.
    PixbufPtr rampe = make_picture(1, 3, false, [](int, int y) {
        const guchar v = static_cast<guchar>(10 + y);
        return Rgb{v, v, v};
    });
    // 10, 13: S = 7 x 10 + 3 x 13 = 109, b = 11, d = -1, and S = 3 x 10 +
    // 7 x 13 = 121, b = 12, d = 1; at amount 1.5, -1.5 and 1.5 round up.
    PixbufPtr marche = make_picture(1, 2, false, [](int, int y) {
        const guchar v = y == 0 ? 10 : 13;
        return Rgb{v, v, v};
    });
    for (Nettete f : {nettete, reference::nettete}) {
        const char* qui = f == nettete ? "fast" : "reference";
        PixbufPtr q = make_noise(1, 3, 1);
        f(rampe.get(), q.get(), &normal_blur, 50, 0);
        EXPECT_TRUE(same_pixels(rampe.get(), q.get(), std::string(qui) + ": a ramp under normal_blur"));
        PixbufPtr m = make_noise(1, 2, 1);
        f(marche.get(), m.get(), &normal_blur, 15, 0);
        EXPECT_EQ(pixel(m.get(), 0, 0)[0], 9) << qui << ": 10 - 1.5 rounds to 9";
        EXPECT_EQ(pixel(m.get(), 0, 1)[0], 15) << qui << ": 13 + 1.5 rounds to 15";
    }
}

TEST(Nettete, GaussianWeights) {
    const NoyauNettete n = noyau_nettete_gauss(2);
    ASSERT_TRUE(n.valide);
    EXPECT_EQ(n.gauss, (std::vector<int>{9, 39, 64, 39, 9}));
    EXPECT_EQ(n.somme, 160 * 160);
    EXPECT_EQ(noyau_nettete_gauss(1).gauss, (std::vector<int>{9, 64, 9}));
    EXPECT_EQ(noyau_nettete_gauss(20).gauss.front(), 9);
    EXPECT_EQ(noyau_nettete_gauss(20).gauss.size(), 41u);
    EXPECT_FALSE(noyau_nettete_gauss(0).valide);
    EXPECT_FALSE(noyau_nettete_gauss(NETTETE_RAYON_MAX + 1).valide);
}

// A flat picture stays flat to its edges, whatever the blur.
TEST(Nettete, FlatStaysFlat) {
    const PixbufPtr p = make_uniform(9, 7, {30, 140, 250});
    for (const FiltreFlou* k : {&normal_blur, &slight_blur, &very_little_blur, &more_blur, &gaussian_blur,
                                &gaussian_blur_canny}) {
        PixbufPtr q = make_noise(9, 7, 1), r = make_noise(9, 7, 1);
        nettete(p.get(), q.get(), k, 50, 0);
        reference::nettete(p.get(), r.get(), k, 50, 0);
        EXPECT_TRUE(same_pixels(p.get(), q.get(), "fast, a 5x5 kernel"));
        EXPECT_TRUE(same_pixels(p.get(), r.get(), "reference, a 5x5 kernel"));
    }
    for (int r : {1, 4, 20}) {
        PixbufPtr q = make_noise(9, 7, 1);
        nettete_gauss(p.get(), q.get(), r, 50, 0);
        EXPECT_TRUE(same_pixels(p.get(), q.get(), "fast, Gaussian radius " + std::to_string(r)));
    }
}

TEST(Nettete, OutOfRangeLeavesTheDestination) {
    const PixbufPtr p = make_noise(6, 5, 1);
    const FiltreFlou nul = {};
    struct Cas {
        const char* quoi;
        FiltreDirect f;
    };
    const std::vector<Cas> cas = {
        {"amount 51", [](GdkPixbuf* s, GdkPixbuf* d) { nettete(s, d, &normal_blur, 51, 0); }},
        {"amount -1", [](GdkPixbuf* s, GdkPixbuf* d) { reference::nettete(s, d, &normal_blur, -1, 0); }},
        {"threshold 256", [](GdkPixbuf* s, GdkPixbuf* d) { nettete(s, d, &normal_blur, 10, 256); }},
        {"no kernel", [](GdkPixbuf* s, GdkPixbuf* d) { nettete(s, d, nullptr, 10, 0); }},
        {"weights summing to 0", [&nul](GdkPixbuf* s, GdkPixbuf* d) { nettete(s, d, &nul, 10, 0); }},
        {"radius 0", [](GdkPixbuf* s, GdkPixbuf* d) { nettete_gauss(s, d, 0, 10, 0); }},
        {"radius 21", [](GdkPixbuf* s, GdkPixbuf* d) { reference::nettete_gauss(s, d, 21, 10, 0); }},
    };
    for (const Cas& c : cas) {
        PixbufPtr q = make_noise(6, 5, 2), avant = copy_of(q.get());
        c.f(p.get(), q.get());
        EXPECT_TRUE(same_pixels(avant.get(), q.get(), c.quoi));
    }
}

// Every kernel of the library takes the 16-bit path, and a kernel outside
// it (sum 257) is still computed as defined.
TEST(Nettete, FastAgainstReferenceOnALargePicture) {
    const FiltreFlou somme_257 = {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 249, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}};
    struct Cas {
        const char* nom;
        const FiltreFlou* k;
        int dixiemes, seuil;
    };
    for (const Cas& c : {Cas{"normal_blur", &normal_blur, 10, 0}, Cas{"slight_blur", &slight_blur, 50, 3},
                         Cas{"very_little_blur", &very_little_blur, 25, 0}, Cas{"more_blur", &more_blur, 7, 20},
                         Cas{"gaussian_blur", &gaussian_blur, 15, 1},
                         Cas{"gaussian_blur_canny", &gaussian_blur_canny, 10, 0},
                         Cas{"sum 257", &somme_257, 30, 2}}) {
        const std::string nom = std::string(c.nom) + " amount " + std::to_string(c.dixiemes) + "/10 threshold " +
                                std::to_string(c.seuil);
        comparer_sur_grande_image(
            nom, [c](GdkPixbuf* s, GdkPixbuf* d) { nettete(s, d, c.k, c.dixiemes, c.seuil); },
            [c](GdkPixbuf* s, GdkPixbuf* d) { reference::nettete(s, d, c.k, c.dixiemes, c.seuil); }, 131, 67);
    }
    for (int r : {1, 2, 5, 20})
        comparer_sur_grande_image(
            "Gaussian radius " + std::to_string(r),
            [r](GdkPixbuf* s, GdkPixbuf* d) { nettete_gauss(s, d, r, 20, 2); },
            [r](GdkPixbuf* s, GdkPixbuf* d) { reference::nettete_gauss(s, d, r, 20, 2); }, 97, 45);
}

// Pictures narrower or shorter than the kernel, and destinations of
// another size.
TEST(Nettete, SmallPicturesAndOtherDestinations) {
    for (auto [w, h] : {std::pair{1, 1}, {1, 9}, {9, 1}, {2, 3}, {4, 4}, {5, 2}})
        for (int r : {0, 3}) {
            const PixbufPtr p = make_noise(w, h, 5);
            for (auto [dw, dh] : {std::pair{w, h}, {w + 3, h + 2}, {std::max(1, w - 1), std::max(1, h - 1)}}) {
                PixbufPtr q = make_noise(dw, dh, 6, true), ref = copy_of(q.get());
                if (r == 0) {
                    nettete(p.get(), q.get(), &more_blur, 40, 1);
                    reference::nettete(p.get(), ref.get(), &more_blur, 40, 1);
                } else {
                    nettete_gauss(p.get(), q.get(), r, 40, 1);
                    reference::nettete_gauss(p.get(), ref.get(), r, 40, 1);
                }
                EXPECT_TRUE(same_pixels(ref.get(), q.get(),
                                        std::to_string(w) + "x" + std::to_string(h) + " into " + std::to_string(dw) +
                                            "x" + std::to_string(dh) + (r ? ", Gaussian radius 3" : ", more_blur")));
            }
        }
}

}  // namespace
