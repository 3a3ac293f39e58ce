// Gamma correction: worked values of the table, and the fast version against
// the reference where sizes, threads and vector widths matter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "filtres/gamma.h"
#include "test_util.h"
#include "versions_util.h"

namespace {

// One row of the table: a gamma, input bytes and the bytes expected for them. The test walks in
// and reads out at the same index, so out needs at least as many entries as in.
struct GammaWorked {
    double gamma;
    std::vector<int> in, out;
};

// floor(255 (c / 255)^(1 / gamma) + 1/2), worked out by hand with a calculator.
class GammaValues : public ::testing::TestWithParam<GammaWorked> {};

TEST_P(GammaValues, BothVersions) {
    const GammaWorked& w = GetParam();
    for (std::size_t i = 0; i < w.in.size(); ++i) {
        const guchar c = static_cast<guchar>(w.in[i]);
        for (bool fast : {true, false}) {
            PixbufPtr p = make_uniform(3, 2, {c, c, c}, true);
            // The destination starts as noise, so a pixel the filter fails to write would keep a
            // stale value.
            PixbufPtr q = make_noise(3, 2, 4, true);
            // Copied before the filter runs, because the alpha check below compares the
            // destination with its earlier self.
            PixbufPtr alpha_before = copy_of(q.get());
            (fast ? correction_gamma : reference::correction_gamma)(p.get(), q.get(), w.gamma);
            // (2, 1) is the last pixel of the 3 x 2 picture, so a loop that stops short shows
            // here.
            const Rgb got = pixel(q.get(), 2, 1);
            EXPECT_EQ(got[0], w.out[i]) << (fast ? "fast" : "reference") << " gamma " << w.gamma << ", value "
                                        << w.in[i] << " at (2, 1): expected " << w.out[i] << " got " << int(got[0]);
            EXPECT_EQ(gdk_pixbuf_get_pixels(q.get())[3], gdk_pixbuf_get_pixels(alpha_before.get())[3])
                << "the destination's alpha changed";
        }
    }
}

// For example, with gamma 2.2 the value 128 gives 255 * 0.502^0.4545 = 186.4, hence 186; with
// gamma 0.5 the exponent is 2 and 128 gives 64.25, hence 64.
INSTANTIATE_TEST_SUITE_P(Table, GammaValues,
                         ::testing::Values(GammaWorked{2.2, {0, 1, 2, 64, 128, 254, 255}, {0, 21, 28, 136, 186, 255, 255}},
                                           GammaWorked{0.5, {0, 1, 64, 128, 254, 255}, {0, 0, 16, 64, 253, 255}},
                                           GammaWorked{0.1, {0, 128, 254, 255}, {0, 0, 245, 255}},
                                           GammaWorked{10, {0, 1, 2, 128, 255}, {0, 147, 157, 238, 255}}));

TEST(Gamma, OneCopiesEveryValue) {
    // Column x holds x, 255 - x and x, so every channel meets all 256 byte values.
    PixbufPtr p = make_picture(256, 1, false, [](int x, int) {
        const guchar c = static_cast<guchar>(x);
        return Rgb{c, static_cast<guchar>(255 - x), c};
    });
    for (bool fast : {true, false}) {
        PixbufPtr q = make_noise(256, 1, 3);
        (fast ? correction_gamma : reference::correction_gamma)(p.get(), q.get(), 1.0);
        EXPECT_TRUE(same_pixels(p.get(), q.get(), std::string(fast ? "fast" : "reference") + " gamma 1"));
    }
}

TEST(Gamma, NoGammaLeavesTheDestination) {
    const PixbufPtr p = make_noise(5, 4, 1);
    for (double g : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        for (bool fast : {true, false}) {
            // Declarators initialise left to right, so avant copies a finished q. Its seed differs
            // from the source's, so even a plain copy would be noticed.
            PixbufPtr q = make_noise(5, 4, 2), avant = copy_of(q.get());
            (fast ? correction_gamma : reference::correction_gamma)(p.get(), q.get(), g);
            EXPECT_TRUE(same_pixels(avant.get(), q.get(), "gamma " + std::to_string(g)));
        }
}

// These gammas give exponents from 10 down to 0.1, with 1.0 as the identity.
TEST(Gamma, FastAgainstReferenceOnALargePicture) {
    for (double g : {0.1, 0.45, 1.0, 2.2, 10.0})
        comparer_sur_grande_image(
            "gamma " + std::to_string(g), [g](GdkPixbuf* s, GdkPixbuf* d) { correction_gamma(s, d, g); },
            [g](GdkPixbuf* s, GdkPixbuf* d) { reference::correction_gamma(s, d, g); });
}

}  // namespace
