// The median filter: worked values, then the fast version against the
// reference on every kind of picture.
#include <gtest/gtest.h>

#include <string>

#include "filtres/mediane.h"
#include "rang_util.h"
#include "test_util.h"

namespace {

using Version = std::function<void(GdkPixbuf*, GdkPixbuf*, int)>;

struct Nommee {
    const char* nom;
    Version f;
};

void PrintTo(const Nommee& v, std::ostream* os) { *os << v.nom; }

const Nommee VERSIONS[] = {
    {"mediane", [](GdkPixbuf* s, GdkPixbuf* d, int t) { mediane(s, d, t); }},
    {"reference::mediane", [](GdkPixbuf* s, GdkPixbuf* d, int t) { reference::mediane(s, d, t); }},
};

class MedianWorked : public ::testing::TestWithParam<Nommee> {};

// A grey picture of 10 with one pixel of salt at 250: every 3 x 3 window
// holds it at most once, so it goes and nothing else moves.
TEST_P(MedianWorked, SaltPixelRemoved) {
    PixbufPtr src = make_picture(5, 4, false, [](int x, int y) {
        return x == 2 && y == 1 ? Rgb{250, 250, 250} : Rgb{10, 20, 30};
    });
    PixbufPtr dst = make_noise(5, 4, 1);
    GetParam().f(src.get(), dst.get(), 3);
    EXPECT_TRUE(same_pixels(make_uniform(5, 4, {10, 20, 30}).get(), dst.get(), std::string(GetParam().nom) + " 3"));
}

// 2 x 2 pixels: the nearest pixel repeated makes the corner count four
// times in its own window, its two neighbours twice and the opposite corner
// once: (10, 20 | 30, 40) gives (20, 20 | 30, 30) in red, 255 - that in
// green, and blue (the same ranks, from 0, 9, 99, 200) the window's fifth.
TEST_P(MedianWorked, NearestPixelRepeatedAtTheEdges) {
    const Rgb c[2][2] = {{{10, 245, 0}, {30, 225, 99}}, {{20, 235, 9}, {40, 215, 200}}};  // [x][y]
    PixbufPtr src = make_picture(2, 2, false, [&](int x, int y) { return c[x][y]; });
    PixbufPtr dst = make_noise(2, 2, 2);
    GetParam().f(src.get(), dst.get(), 3);
    const std::string what = std::string(GetParam().nom) + " 3 on 2x2";
    EXPECT_EQ(rgb_text(pixel(dst.get(), 0, 0)), rgb_text({20, 235, 9})) << what << ", pixel (0, 0)";
    EXPECT_EQ(rgb_text(pixel(dst.get(), 1, 0)), rgb_text({20, 235, 9})) << what << ", pixel (1, 0)";
    EXPECT_EQ(rgb_text(pixel(dst.get(), 0, 1)), rgb_text({30, 225, 99})) << what << ", pixel (0, 1)";
    EXPECT_EQ(rgb_text(pixel(dst.get(), 1, 1)), rgb_text({30, 225, 99})) << what << ", pixel (1, 1)";
}

// Rows of 0, 10 .. 60 and windows of 5 and 7: the median of a window whose
// columns are alike is the median of its rows, the top and bottom rows
// repeated. 5 x 5 at row 0 reads rows 0, 0, 0, 1, 2 (median 0), at row 1
// rows 0, 0, 1, 2, 3 (10); 7 x 7 at row 0 rows 0, 0, 0, 0, 1, 2, 3 (0), at
// row 2 rows 0, 0, 1 .. 5 (20): each row keeps its value, where a rule
// leaving out the pixels past the edges would move the first and last.
TEST_P(MedianWorked, WindowsOfFiveAndSevenAlongAColumn) {
    PixbufPtr src = make_picture(3, 7, false, [](int, int y) { return Rgb{guchar(10 * y), guchar(60 - 10 * y), 7}; });
    for (int taille : {5, 7}) {
        PixbufPtr dst = make_noise(3, 7, 3);
        GetParam().f(src.get(), dst.get(), taille);
        for (int y = 0; y < 7; ++y) {
            const int r = 10 * y;
            EXPECT_EQ(rgb_text(pixel(dst.get(), 1, y)), rgb_text({guchar(r), guchar(60 - r), 7}))
                << GetParam().nom << " " << taille << ", pixel (1, " << y << ")";
        }
    }
}

// Rows of 200 and of 0: a 3 x 3 window takes the value of two of its three
// rows. A lone dark row goes; a band of three dark rows stays whole.
TEST_P(MedianWorked, ThinLinesGoThickOnesStay) {
    PixbufPtr src = make_picture(6, 9, false, [](int, int y) {
        return y == 1 || (y >= 4 && y <= 6) ? Rgb{0, 0, 0} : Rgb{200, 200, 200};
    });
    PixbufPtr dst = make_noise(6, 9, 4);
    GetParam().f(src.get(), dst.get(), 3);
    for (int y = 0; y < 9; ++y) {
        const guchar v = y >= 4 && y <= 6 ? 0 : 200;
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(rgb_text(pixel(dst.get(), x, y)), rgb_text({v, v, v}))
                << GetParam().nom << " 3, pixel (" << x << ", " << y << ")";
    }
}

// Sizes other than 3, 5 and 7 leave the destination as it was; alpha bytes
// of the destination are kept.
TEST_P(MedianWorked, OtherSizesWriteNothingAndAlphaIsKept) {
    PixbufPtr src = make_noise(6, 5, 5, true);
    for (int taille : {-1, 0, 1, 2, 4, 9}) {
        PixbufPtr dst = make_noise(6, 5, 6, true), avant = copy_of(dst.get());
        GetParam().f(src.get(), dst.get(), taille);
        EXPECT_TRUE(same_pixels(avant.get(), dst.get(), std::string(GetParam().nom) + " " + std::to_string(taille)));
    }
    PixbufPtr dst = make_uniform(6, 5, {1, 2, 3}, true);
    gdk_pixbuf_fill(dst.get(), 0x01020311);
    GetParam().f(src.get(), dst.get(), 5);
    const PixView v(dst.get());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(v.at(x, y)[3], 0x11) << GetParam().nom << " 5, alpha of (" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(Versions, MedianWorked, ::testing::ValuesIn(VERSIONS),
                         [](const ::testing::TestParamInfo<Nommee>& i) { return test_name(i.param.nom); });

class MedianFastAgainstReference : public ::testing::TestWithParam<int> {};

TEST_P(MedianFastAgainstReference, EveryKindOfPicture) {
    const int t = GetParam();
    rang::comparer_partout([t](GdkPixbuf* s, GdkPixbuf* d) { mediane(s, d, t); },
                           [t](GdkPixbuf* s, GdkPixbuf* d) { reference::mediane(s, d, t); },
                           "mediane " + std::to_string(t));
}

TEST_P(MedianFastAgainstReference, WholePhotographAtEveryThreadCount) {
    const int t = GetParam();
    rang::comparer_sur_photo([t](GdkPixbuf* s, GdkPixbuf* d) { mediane(s, d, t); },
                             [t](GdkPixbuf* s, GdkPixbuf* d) { reference::mediane(s, d, t); },
                             "mediane " + std::to_string(t));
}

// The registry's --size calls the library with that size, both versions.
TEST(MedianRegistry, SizeOptionReachesTheFilter) {
    PixbufPtr src = load_test_photo("chelsea.png:100,80,40x30");
    ASSERT_TRUE(src);
    for (int t : {3, 5, 7}) {
        const FastAndReference v = registry_versions("median", "--size " + std::to_string(t));
        ASSERT_TRUE(v.fast && v.reference) << v.name;
        PixbufPtr attendu = make_noise(40, 30, 1), rapide = copy_of(attendu.get()), ref = copy_of(attendu.get());
        mediane(src.get(), attendu.get(), t);
        v.fast(src.get(), rapide.get());
        v.reference(src.get(), ref.get());
        EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), v.name + ", fast"));
        EXPECT_TRUE(same_pixels(attendu.get(), ref.get(), v.name + ", reference"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MedianFastAgainstReference, ::testing::Values(3, 5, 7),
                         [](const ::testing::TestParamInfo<int>& i) { return "Size" + std::to_string(i.param); });

}  // namespace
