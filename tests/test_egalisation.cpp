// Histogram equalisation: worked values of the mapping and of the colour
// scaling, and the fast version against the reference where sizes, threads
// and vector widths matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filtres/egalisation.h"
#include "test_util.h"
#include "versions_util.h"

namespace {

using Egaliser = void (*)(GdkPixbuf*, GdkPixbuf*);

// A picture of one row with these pixels.
PixbufPtr rangee(const std::vector<Rgb>& pixels, bool alpha = false) {
    return make_picture(static_cast<int>(pixels.size()), 1, alpha,
                        [&pixels](int x, int) { return pixels[static_cast<std::size_t>(x)]; });
}

struct Worked {
    const char* what;
    bool luminance;
    std::vector<Rgb> in, out;
};

class EqualisationValues : public ::testing::TestWithParam<Worked> {};

TEST_P(EqualisationValues, BothVersions) {
    const Worked& w = GetParam();
    const PixbufPtr p = rangee(w.in);
    const PixbufPtr attendu = rangee(w.out);
    const Egaliser rapide = w.luminance ? egaliser_luminance : egaliser_canaux;
    const Egaliser ref = w.luminance ? reference::egaliser_luminance : reference::egaliser_canaux;
    for (Egaliser f : {rapide, ref}) {
        PixbufPtr q = make_noise(static_cast<int>(w.in.size()), 1, 3);
        f(p.get(), q.get());
        EXPECT_TRUE(same_pixels(attendu.get(), q.get(), std::string(w.what) + (f == rapide ? ", fast" : ", reference")));
    }
}

// Greys 10, 20, 20, 30: N = 4, m = 10, Cm = 1; M[20] = floor((2 x 255 x 2
// + 3) / 6) = 170, M[30] = floor(1533 / 6) = 255. In colour, (30, 60, 90)
// of grey 60 (M = 255, the lightest of two) scales by 255 / 60: 30 gives
// floor((2 x 30 x 255 + 60) / 120) = 128, 60 gives 255, 90 is cut at 255.
INSTANTIATE_TEST_SUITE_P(
    Table, EqualisationValues,
    ::testing::Values(
        Worked{"greys, luminance", true, {{10, 10, 10}, {20, 20, 20}, {20, 20, 20}, {30, 30, 30}},
               {{0, 0, 0}, {170, 170, 170}, {170, 170, 170}, {255, 255, 255}}},
        Worked{"greys, channels", false, {{10, 10, 10}, {20, 20, 20}, {20, 20, 20}, {30, 30, 30}},
               {{0, 0, 0}, {170, 170, 170}, {170, 170, 170}, {255, 255, 255}}},
        Worked{"colour kept, luminance", true, {{30, 60, 90}, {10, 10, 10}}, {{128, 255, 255}, {0, 0, 0}}},
        // Each channel on its own: red 30, 10; green 60, 10; blue 90, 5, 10
        // ... two values each, so 0 and 255.
        Worked{"colour, channels", false, {{30, 60, 90}, {10, 10, 10}}, {{255, 255, 255}, {0, 0, 0}}},
        // One value: kept.
        Worked{"one grey, luminance", true, {{7, 8, 9}, {7, 8, 9}}, {{7, 8, 9}, {7, 8, 9}}},
        Worked{"one value per channel", false, {{7, 8, 9}, {7, 8, 9}}, {{7, 8, 9}, {7, 8, 9}}},
        // Grey 0 is kept as it is; grey 100 goes to 255, (100, 100, 101) too.
        Worked{"grey 0 kept", true, {{0, 0, 2}, {100, 100, 101}}, {{0, 0, 2}, {255, 255, 255}}},
        // Halves up: greys 0, 1, 2, 3 once each, N - Cm = 3: M[1] =
        // floor((510 + 3) / 6) = 85, M[2] = floor(1023 / 6) = 170; red 1 of
        // grey 2 scales to floor((2 x 1 x 170 + 2) / 4) = 85.
        Worked{"scaling rounds", true, {{0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {3, 3, 3}},
               {{0, 0, 0}, {85, 85, 85}, {85, 170, 255}, {255, 255, 255}}}));

TEST(Equalisation, FastAgainstReferenceOnALargePicture) {
    comparer_sur_grande_image("egaliser_luminance", egaliser_luminance, reference::egaliser_luminance);
    comparer_sur_grande_image("egaliser_canaux", egaliser_canaux, reference::egaliser_canaux);
    // A photograph: a histogram that is not flat.
    const PixbufPtr photo = load_test_photo("coffee.png");
    ASSERT_TRUE(photo);
    struct Mode {
        Egaliser f, g;
        const char* nom;
    };
    for (const Mode& m : {Mode{egaliser_luminance, reference::egaliser_luminance, "luminance"},
                          Mode{egaliser_canaux, reference::egaliser_canaux, "channels"}}) {
        const auto& [f, g, nom] = m;
        PixbufPtr a = make_noise(600, 400, 1), b = copy_of(a.get());
        f(photo.get(), a.get());
        g(photo.get(), b.get());
        EXPECT_TRUE(same_pixels(b.get(), a.get(), std::string(nom) + " on coffee.png"));
    }
}

TEST(Equalisation, SmallPicturesAndOtherDestinations) {
    for (auto [w, h] : {std::pair{1, 1}, {1, 9}, {9, 1}, {5, 2}})
        for (auto [dw, dh] : {std::pair{w, h}, {w + 3, h + 2}, {std::max(1, w - 1), std::max(1, h - 1)}})
            for (bool lum : {true, false}) {
                const PixbufPtr p = make_noise(w, h, 5, true);
                PixbufPtr q = make_noise(dw, dh, 6), ref = copy_of(q.get());
                (lum ? egaliser_luminance : egaliser_canaux)(p.get(), q.get());
                (lum ? reference::egaliser_luminance : reference::egaliser_canaux)(p.get(), ref.get());
                EXPECT_TRUE(same_pixels(ref.get(), q.get(),
                                        std::string(lum ? "luminance " : "channels ") + std::to_string(w) + "x" +
                                            std::to_string(h) + " into " + std::to_string(dw) + "x" +
                                            std::to_string(dh)));
            }
}

}  // namespace
