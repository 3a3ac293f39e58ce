// Pixelation by square blocks, and Andres' circle.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/reference.h"
#include "image/gdkpixbuf_accessors.h"
#include "test_util.h"

namespace {

void pixelate(bool fast, GdkPixbuf* src, GdkPixbuf* dst, unsigned bloc) {
    fast ? pixeliser(src, dst, bloc) : reference::pixeliser(src, dst, bloc);
}

std::string version(bool fast, unsigned bloc) {
    return std::string(fast ? "pixeliser " : "reference::pixeliser ") + std::to_string(bloc);
}

// Every pixel of the rectangle holds the truncated mean of the source's pixels there.
void expect_block_mean(GdkPixbuf* src, GdkPixbuf* dst, int x0, int y0, int w, int h, const std::string& what) {
    unsigned sum[3] = {0, 0, 0};
    for (int x = x0; x < x0 + w; ++x)
        for (int y = y0; y < y0 + h; ++y) {
            const Rgb c = pixel(src, x, y);
            for (int k = 0; k < 3; ++k) sum[k] += c[k];
        }
    const unsigned n = static_cast<unsigned>(w * h);
    const Rgb mean{guchar(sum[0] / n), guchar(sum[1] / n), guchar(sum[2] / n)};
    for (int x = x0; x < x0 + w; ++x)
        for (int y = y0; y < y0 + h; ++y)
            ASSERT_EQ(rgb_text(pixel(dst, x, y)), rgb_text(mean))
                << what << ", block at (" << x0 << ", " << y0 << ") of " << n << " pixels, pixel (" << x << ", " << y
                << ")";
}

// 23 x 12 in blocks of 10: 10, 10 and 3 wide, 10 and 2 high; each block is
// averaged over its own pixels only.
TEST(Pixeliser, EdgeBlocksAreAveragedOverTheirOwnPixels) {
    struct Block {
        int x0, y0, w, h;
    } blocks[] = {{0, 0, 10, 10}, {0, 10, 10, 2}, {10, 0, 10, 10}, {10, 10, 10, 2}, {20, 0, 3, 10}, {20, 10, 3, 2}};
    PixbufPtr src = make_noise(23, 12, 11);
    for (bool fast : {false, true}) {
        PixbufPtr dst = make_noise(23, 12, 12);
        pixelate(fast, src.get(), dst.get(), 10);
        for (const Block& b : blocks) expect_block_mean(src.get(), dst.get(), b.x0, b.y0, b.w, b.h, version(fast, 10));
    }
}

TEST(Pixeliser, SpecialBlockSizes) {
    PixbufPtr src = make_noise(23, 12, 13);
    for (bool fast : {false, true}) {
        // Size 1 copies the picture.
        PixbufPtr one = make_noise(23, 12, 14);
        pixelate(fast, src.get(), one.get(), 1);
        EXPECT_TRUE(same_pixels(src.get(), one.get(), version(fast, 1)));
        // A block covering the picture paints it with its mean colour, for
        // sizes far beyond it too (no wrap-around of the block positions).
        for (unsigned b : {23u, 24u, 1000u, UINT_MAX}) {
            PixbufPtr all = make_noise(23, 12, 15);
            pixelate(fast, src.get(), all.get(), b);
            expect_block_mean(src.get(), all.get(), 0, 0, 23, 12, version(fast, b));
        }
        // Size 0 leaves the destination unchanged.
        PixbufPtr zero = make_noise(23, 12, 16), before = copy_of(zero.get());
        pixelate(fast, src.get(), zero.get(), 0);
        EXPECT_TRUE(same_pixels(before.get(), zero.get(), version(fast, 0)));
        // Equal numbers of black and white pixels: 127, the remainder dropped.
        PixbufPtr half = make_picture(4, 2, false, [](int x, int) { return x % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; });
        pixelate(fast, half.get(), half.get(), 4);
        EXPECT_EQ(rgb_text(pixel(half.get(), 3, 1)), rgb_text({127, 127, 127})) << version(fast, 4);
    }
}

TEST(Pixeliser, FastMatchesReferenceOnPhotographsSizesAndInPlace) {
    std::vector<std::pair<std::string, PixbufPtr>> sources;
    for (const char* name : {"chelsea.png", "coffee.png:250,150,120x90", "astronaut-small-alpha.png:30,40,90x70"})
        sources.emplace_back(name, load_test_photo(name));
    sources.emplace_back("noise 37x23 alpha", make_noise(37, 23, 6, true));
    for (unsigned b : {1u, 2u, 3u, 7u, 10u, 55u, 500u}) {
        for (const auto& [name, photo] : sources) {
            ASSERT_TRUE(photo);
            const std::string on = version(true, b) + " on " + name;
            const int w = gdk_pixbuf_get_width(photo.get()), h = gdk_pixbuf_get_height(photo.get());
            for (auto [dw, dh, alpha] : {std::tuple{w, h, false}, {w - 7, h / 2, false}, {w + 3, h + 5, true}}) {
                PixbufPtr fast = make_noise(dw, dh, 3, alpha), ref = copy_of(fast.get());
                pixeliser(photo.get(), fast.get(), b);
                reference::pixeliser(photo.get(), ref.get(), b);
                ASSERT_TRUE(same_pixels(ref.get(), fast.get(), on + " into " + std::to_string(dw) + "x" +
                                                                   std::to_string(dh) + (alpha ? " alpha" : "")));
            }
            // Blocks are read completely before they are written and never
            // overlap: in place equals two pictures.
            PixbufPtr two = copy_of(photo.get()), ref_in_place = copy_of(photo.get()), in_place = copy_of(photo.get());
            reference::pixeliser(photo.get(), two.get(), b);
            reference::pixeliser(ref_in_place.get(), ref_in_place.get(), b);
            pixeliser(in_place.get(), in_place.get(), b);
            EXPECT_TRUE(same_pixels(two.get(), ref_in_place.get(), "reference " + on + " in place"));
            EXPECT_TRUE(same_pixels(two.get(), in_place.get(), on + " in place"));
        }
    }
    PixbufPtr pic = make_noise(5, 4, 8), before = copy_of(pic.get());
    for (bool fast : {false, true}) {
        pixelate(fast, nullptr, pic.get(), 2);
        pixelate(fast, pic.get(), nullptr, 2);
        EXPECT_TRUE(same_pixels(before.get(), pic.get(), version(fast, 2) + " with a null picture"));
    }
}

const Rgb ink{200, 100, 50};

// The pixels of p drawn in ink.
std::set<std::pair<int, int>> drawn(GdkPixbuf* p) {
    std::set<std::pair<int, int>> s;
    PixView v(p);
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            if (pixel(p, x, y) == ink) s.insert({x, y});
    return s;
}

// Andres' circle of radius r: distance from the centre in [r - 1/2, r + 1/2),
// clipped to a w x h picture; radius 0 is the centre alone.
std::set<std::pair<int, int>> ring(int xc, int yc, int r, int w, int h) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = x - xc, j = y - yc, d = 4 * (i * i + j * j);
            const bool on = r == 0 ? (i == 0 && j == 0) : (2 * r - 1) * (2 * r - 1) <= d && d < (2 * r + 1) * (2 * r + 1);
            if (on) s.insert({x, y});
        }
    return s;
}

std::string text(const std::set<std::pair<int, int>>& s) {
    std::string t;
    for (auto [x, y] : s) t.append("(").append(std::to_string(x)).append(", ").append(std::to_string(y)).append(") ");
    return t;
}

void circle(bool fast, GdkPixbuf* p, int xc, int yc, int r, Rgb c = ink) {
    fast ? draw_circle_andres(p, xc, yc, r, c[0], c[1], c[2]) : reference::draw_circle_andres(p, xc, yc, r, c[0], c[1], c[2]);
}

const char* circle_version(bool fast) { return fast ? "draw_circle_andres" : "reference::draw_circle_andres"; }

TEST(CircleAndres, WorkedPixels) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(circle_version(fast));
        PixbufPtr p = make_uniform(21, 21, {0, 0, 0});
        circle(fast, p.get(), 10, 10, 0);
        EXPECT_EQ(text(drawn(p.get())), "(10, 10) ") << "radius 0";

        p = make_uniform(21, 21, {0, 0, 0});
        circle(fast, p.get(), 10, 10, 1);
        EXPECT_EQ(drawn(p.get()).size(), 8u) << "radius 1: " << text(drawn(p.get()));
        EXPECT_FALSE(drawn(p.get()).count({10, 10})) << "radius 1 sets the centre";

        p = make_uniform(21, 21, {0, 0, 0});
        circle(fast, p.get(), 10, 10, 5);
        const auto five = drawn(p.get());
        for (auto [x, y, set] : {std::tuple{15, 10, true}, {14, 13, true}, {13, 14, true}, {12, 14, false}})
            EXPECT_EQ(five.count({x, y}) == 1, set) << "radius 5 at (10, 10), pixel (" << x << ", " << y << ")";

        p = make_uniform(21, 21, {0, 0, 0});
        circle(fast, p.get(), 10, 10, -3);
        EXPECT_TRUE(drawn(p.get()).empty()) << "negative radius drew " << text(drawn(p.get()));

        // A null picture is refused silently, without a toolkit critical.
        ::testing::internal::CaptureStderr();
        circle(fast, nullptr, 10, 10, 3);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "radius 3 on a null picture";
    }
}

// Every radius sets exactly its ring; circles partly or wholly outside are
// clipped pixel by pixel, and alpha bytes stay as they were.
TEST(CircleAndres, SetsExactlyTheRingClippedToThePicture) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(circle_version(fast));
        for (int r = 0; r <= 25; ++r) {
            PixbufPtr p = make_uniform(60, 60, {0, 0, 0});
            circle(fast, p.get(), 30, 30, r);
            EXPECT_EQ(text(drawn(p.get())), text(ring(30, 30, r, 60, 60))) << "radius " << r << " at (30, 30)";
        }
        for (auto [xc, yc, r] : {std::tuple{1, 2, 6}, {-5, -5, 8}, {12, 3, 4}, {40, 40, 3}}) {
            PixbufPtr p = make_uniform(10, 8, {0, 0, 0}, true);
            circle(fast, p.get(), xc, yc, r);
            EXPECT_EQ(text(drawn(p.get())), text(ring(xc, yc, r, 10, 8)))
                << "radius " << r << " at (" << xc << ", " << yc << ") on 10x8";
            PixView v(p.get());
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 10; ++x)
                    ASSERT_EQ(v.at(x, y)[3], 77) << "alpha written at (" << x << ", " << y << ")";
        }
    }
}

// Andres' algorithm as usually written: steps along one octant, setting its
// eight mirror images, d = r^2 + r - 1 - (x^2 + y^2) throughout. An
// independent oracle for the ring, feasible for radii up to a few millions.
void andres_pas_a_pas(GdkPixbuf* p, long long xc, long long yc, long long r) {
    auto poser = [p](long long x, long long y) {
        if (x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(p) && y < gdk_pixbuf_get_height(p))
            gdkpixbuf_set_pixel_color(p, static_cast<int>(x), static_cast<int>(y), ink[0], ink[1], ink[2]);
    };
    long long x = 0, y = r, d = r - 1;
    while (y >= x) {
        for (auto [i, j] : {std::pair{x, y}, {y, x}, {-x, y}, {-y, x}, {x, -y}, {y, -x}, {-x, -y}, {-y, -x}})
            poser(xc + i, yc + j);
        if (d >= 2 * x) {
            d -= 2 * x + 1;
            ++x;
        } else if (d < 2 * (r - y)) {
            d += 2 * y - 1;
            --y;
        } else {
            d += 2 * (y - x - 1);
            --y;
            ++x;
        }
    }
}

struct Far {
    int xc, yc, r;
    bool stepped;        // small enough for the step-by-step oracle
    std::size_t pixels;  // how many of the picture's pixels the ring holds
};

void PrintTo(const Far& f, std::ostream* os) {
    *os << "radius " << f.r << " at (" << f.xc << ", " << f.yc << ")";
}

// Centres far outside a small picture and radii up to the largest allowed:
// the picture meets the ring at every angle, or not at all.
class CircleFar : public ::testing::TestWithParam<Far> {};

TEST_P(CircleFar, BothVersionsSetTheSameRingAsTheStepByStepAlgorithm) {
    const Far f = GetParam();
    const std::string what = "radius " + std::to_string(f.r) + " at (" + std::to_string(f.xc) + ", " +
                             std::to_string(f.yc) + ") on 37x23";
    PixbufPtr fast = make_noise(37, 23, 4, true), ref = copy_of(fast.get());
    circle(true, fast.get(), f.xc, f.yc, f.r);
    circle(false, ref.get(), f.xc, f.yc, f.r);
    EXPECT_TRUE(same_pixels(ref.get(), fast.get(), what));
    EXPECT_EQ(drawn(fast.get()).size(), f.pixels) << what;
    if (f.stepped) {
        PixbufPtr oracle = make_noise(37, 23, 4, true);
        andres_pas_a_pas(oracle.get(), f.xc, f.yc, f.r);
        EXPECT_TRUE(same_pixels(oracle.get(), fast.get(), what + " against the stepping"));
    }
}

constexpr int R_MAX = 1 << 28;  // the largest radius and centre the command accepts

INSTANTIATE_TEST_SUITE_P(
    Extremes, CircleFar,
    ::testing::Values(Far{18, 11, 3000000, true, 0},         // whole ring outside, centre inside
                      Far{-1000000, 10, 1000010, true, 23},      // meets the picture head on
                      Far{-700000, -700000, 989960, true, 16},   // near 45 degrees
                      Far{30, -2000000, 2000010, true, 37},      // near 90 degrees
                      Far{20, 10, 5, true, 28},                  // partly outside
                      Far{2000, 1500, R_MAX, false, 0}, Far{18, 11, R_MAX, false, 0},
                      Far{-R_MAX, R_MAX, R_MAX, false, 0}, Far{-R_MAX, -R_MAX, R_MAX, false, 0},
                      Far{R_MAX, 11, R_MAX - 20, false, 23}, Far{-R_MAX, 5, R_MAX, false, 23},
                      Far{-189000000, -189000000, 267286384, false, 23}, Far{R_MAX, R_MAX, 0, false, 0}));

}  // namespace
