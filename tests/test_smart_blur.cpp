#include <gtest/gtest.h>
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/algorithmes2.h"
#include "filtres/reference.h"
#include "test_util.h"

namespace {

// Runs one version of the filter, keeps its trace out of the test log and
// returns it.
std::string smart_blur(bool fast, GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity,
                       const std::vector<Filtre>& filtres) {
    testing::internal::CaptureStdout();
    const int count = static_cast<int>(filtres.size());
    if (fast) {
        filter_smart_edged_blur(src, dst, size, sensitivity, filtres.data(), count);
    } else {
        reference::filter_smart_edged_blur(src, dst, size, sensitivity, filtres.data(), count);
    }
    return testing::internal::GetCapturedStdout();
}

void blur(bool fast, GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* dst, int size, double sensitivity) {
    if (fast) {
        blur_image(src, edge, dst, size, sensitivity);
    } else {
        reference::blur_image(src, edge, dst, size, sensitivity);
    }
}

const char* version(bool fast) { return fast ? "fast" : "reference"; }

TEST(SmartBlurBlend, AmountAndLerpWorkedExamples) {
    struct Amount {
        double deviation, sensitivity, amount;
    } amounts[] = {{10.5, 21, 0.5}, {21, 21, 1}, {22, 21, 1}, {0, 21, 0}, {3, 0, 1},
                   {0, 0, 0},  // flat window at sensitivity 0: the inverted edge colour
                   {7, 100, 0.07}};
    for (const Amount& a : amounts)
        EXPECT_DOUBLE_EQ(get_lerp_amount(a.deviation, a.sensitivity), a.amount)
            << "deviation " << a.deviation << " sensitivity " << a.sensitivity;
    EXPECT_EQ(lerp(0, 10, 0.25), 2.5);
    EXPECT_EQ(lerp(255, 100, 0.5), 177.5);
    struct Pixel {
        Rgb first, second;
        double amount;
        Rgb out;
    } pixels[] = {{{255, 255, 255}, {100, 50, 0}, 0.5, {177, 152, 127}},
                  {{255, 255, 255}, {100, 50, 0}, 0.0, {255, 255, 255}},
                  {{255, 255, 255}, {100, 50, 0}, 1.0, {100, 50, 0}},
                  {{0, 10, 200}, {255, 11, 100}, 0.999, {254, 10, 100}}};
    for (const Pixel& p : pixels) {
        Rgb out{};
        lerp_pixel(p.first[0], p.first[1], p.first[2], p.second[0], p.second[1], p.second[2], &out[0], &out[1],
                   &out[2], p.amount);
        EXPECT_EQ(rgb_text(out), rgb_text(p.out)) << rgb_text(p.first) << " to " << rgb_text(p.second) << " at "
                                                  << p.amount;
    }
}

// Deviation of the green channel alone, over the part of the window inside
// the picture.
TEST(SmartBlurBlend, RmsErrorRectOfWindows) {
    // Columns of green 0 and 255 alternating; red and blue vary freely.
    PixbufPtr p = make_picture(6, 4, false, [](int x, int y) {
        return Rgb{static_cast<guchar>(x * 40 + y), static_cast<guchar>(x % 2 ? 255 : 0), static_cast<guchar>(y * 60)};
    });
    struct Case {
        int x0, y0, w, h;
        double ecart;
    } cases[] = {
        {2, 1, 1, 1, 0.0},     // a single pixel
        {0, 0, 2, 4, 127.5},   // 0 and 255 in equal numbers
        {-5, -5, 7, 9, 127.5}, // reaching outside: columns 0 and 1 only
        {0, 0, 1, 4, 0.0},     // one flat column
        {0, 0, 3, 1, 120.20815280171308},
        {6, 0, 3, 3, 0.0},     // wholly outside: no pixel, no deviation
        {0, 0, 0, 4, 0.0},     // empty window
    };
    for (const Case& c : cases) {
        const std::string quoi = "window (" + std::to_string(c.x0) + ", " + std::to_string(c.y0) + ") " +
                                 std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_DOUBLE_EQ(reference::rms_error_rect(p.get(), c.x0, c.y0, c.w, c.h), c.ecart) << quoi;
        EXPECT_EQ(rms_error_rect(p.get(), c.x0, c.y0, c.w, c.h), reference::rms_error_rect(p.get(), c.x0, c.y0, c.w, c.h))
            << quoi;
    }
    EXPECT_DOUBLE_EQ(rms_error_image(p.get()), 127.5);
    EXPECT_EQ(rms_error_image(nullptr), 0.0);
}

TEST(SmartBlurBlend, InvertImageInPlaceAndKeepsAlpha) {
    PixbufPtr src = make_noise(13, 7, 4, true);
    for (bool fast : {false, true}) {
        PixbufPtr two = make_uniform(13, 7, {1, 2, 3}, true), in_place = copy_of(src.get());
        if (fast) {
            invert_image(src.get(), two.get());
            invert_image(in_place.get(), in_place.get());
        } else {
            reference::invert_image(src.get(), two.get());
            reference::invert_image(in_place.get(), in_place.get());
        }
        const Rgb a = pixel(src.get(), 5, 3);
        EXPECT_EQ(rgb_text(pixel(two.get(), 5, 3)), rgb_text({guchar(255 - a[0]), guchar(255 - a[1]), guchar(255 - a[2])}))
            << version(fast);
        EXPECT_EQ(PixView(two.get()).at(5, 3)[3], 77) << version(fast) << ": alpha written";
        EXPECT_TRUE(same_pixels(two.get(), in_place.get(), std::string("invert_image in place, ") + version(fast)));
    }
}

// Window 2 at (1, 1) covers (0, 0) to (1, 1): greens 255 255 234 234 have a
// deviation of 10.5, half the sensitivity 21, so edge white and source
// (100, 50, 0) blend to (177, 152, 127).
TEST(SmartBlurImage, BlendsHalfWayAtHalfTheSensitivity) {
    PixbufPtr edge = make_picture(2, 2, false, [](int x, int y) {
        return Rgb{255, static_cast<guchar>(x == y ? 255 : 234), 255};
    });
    PixbufPtr src = make_uniform(2, 2, {100, 50, 0});
    for (bool fast : {false, true}) {
        PixbufPtr dst = make_uniform(2, 2, {9, 9, 9});
        blur(fast, src.get(), edge.get(), dst.get(), 2, 21.0);
        EXPECT_EQ(rgb_text(pixel(dst.get(), 1, 1)), rgb_text({177, 152, 127})) << version(fast);
        // (0, 0) sees itself alone: flat, the edge colour.
        EXPECT_EQ(rgb_text(pixel(dst.get(), 0, 0)), rgb_text({255, 255, 255})) << version(fast);
    }
}

// Checkerboards of greens 255 and 234 have a deviation of exactly 10.5 in
// every window of an even size: at sensitivity 21 the amount is exactly 0.5,
// and with source channels at an even distance from the edge's the blend is
// a whole number, which only the exact second pass gets right.
TEST(SmartBlurImage, BlendsLandingOnWholeNumbersTakeTheExactPass) {
    const int w = 40, h = 24;
    PixbufPtr edge = make_picture(w, h, false, [](int x, int y) {
        return Rgb{255, static_cast<guchar>((x + y) % 2 ? 234 : 255), 255};
    });
    PixbufPtr src = make_uniform(w, h, {101, 52, 1});
    for (int size : {2, 4, 6}) {
        PixbufPtr ref = make_uniform(w, h, {9, 9, 9}), fast = copy_of(ref.get());
        blur(false, src.get(), edge.get(), ref.get(), size, 21.0);
        blur(true, src.get(), edge.get(), fast.get(), size, 21.0);
        // (255 + 101) / 2 = 178, (255 + 52) / 2 = 153.5, (255 + 1) / 2 = 128.
        EXPECT_EQ(rgb_text(pixel(ref.get(), 20, 10)), rgb_text({178, 153, 128})) << "size " << size;
        EXPECT_TRUE(same_pixels(ref.get(), fast.get(), "checkerboard, size " + std::to_string(size)));
    }
}

// Sensitivities at a window's deviation or a rounding away from it, where
// the amount is 1, or just below 1 and a source channel above the edge's
// loses one, or the sums alone cannot tell; and sensitivities so small or
// so large that their bounds leave the usual range of doubles. The
// checkerboard's windows of even sides all have the deviation 10.5.
struct Pres {
    int size;
    double sensitivity;
};

std::string nom(const Pres& p) {
    char texte[64];
    std::snprintf(texte, sizeof texte, "size %d sensitivity %.17g", p.size, p.sensitivity);
    return texte;
}

void PrintTo(const Pres& p, std::ostream* os) { *os << nom(p); }

class SmartBlurSensitivity : public ::testing::TestWithParam<Pres> {};

TEST_P(SmartBlurSensitivity, FastMatchesReferenceAtAndAroundTheDeviation) {
    const Pres p = GetParam();
    const int w = 37, h = 21;
    PixbufPtr edge = make_picture(w, h, false, [](int x, int y) {
        return Rgb{static_cast<guchar>(40 + x), static_cast<guchar>((x + y) % 2 ? 234 : 255), static_cast<guchar>(9 * y)};
    });
    PixbufPtr src = make_noise(w, h, 41);
    PixbufPtr ref = make_uniform(w, h, {9, 9, 9}), fast = copy_of(ref.get());
    blur(false, src.get(), edge.get(), ref.get(), p.size, p.sensitivity);
    blur(true, src.get(), edge.get(), fast.get(), p.size, p.sensitivity);
    EXPECT_TRUE(same_pixels(ref.get(), fast.get(), "blur_image " + nom(p)));
    if (!(p.sensitivity >= 0.0)) return;  // the command takes no negative sensitivity
    const std::vector<Filtre> sobel = famille(BASE_SOBEL, {0, 1, 2, 3, 4, 5, 6, 7});
    PixbufPtr ref2 = make_uniform(w, h, {9, 9, 9}), fast2 = copy_of(ref2.get());
    smart_blur(false, edge.get(), ref2.get(), p.size, p.sensitivity, sobel);
    smart_blur(true, edge.get(), fast2.get(), p.size, p.sensitivity, sobel);
    EXPECT_TRUE(same_pixels(ref2.get(), fast2.get(), "filter_smart_edged_blur " + nom(p)));
}

// What the reference computes at each pixel by its definition: the edge
// picture's two-pass deviation over the pixel's window, the amount, the
// blend. The reference takes the window's exact sums first and its two
// passes only where they leave the bytes in doubt; it must give these bytes.
::testing::AssertionResult is_the_definition(GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* got, int size,
                                             double sensitivity, const std::string& what) {
    const int w = gdk_pixbuf_get_width(src), h = gdk_pixbuf_get_height(src);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const double ecart = reference::rms_error_rect(edge, x - size / 2, y - size / 2, size, size);
            const Rgb e = pixel(edge, x, y), c = pixel(src, x, y);
            Rgb want;
            lerp_pixel(e[0], e[1], e[2], c[0], c[1], c[2], &want[0], &want[1], &want[2],
                       get_lerp_amount(ecart, sensitivity));
            if (pixel(got, x, y) != want)
                return ::testing::AssertionFailure() << what << ": pixel (" << x << ", " << y << ") is "
                                                     << rgb_text(pixel(got, x, y)) << ", the definition gives "
                                                     << rgb_text(want) << " (deviation " << ecart << ")";
        }
    return ::testing::AssertionSuccess();
}

TEST_P(SmartBlurSensitivity, ReferenceGivesTheDefinitionsBytes) {
    const Pres p = GetParam();
    const int w = 37, h = 21;
    PixbufPtr edge = make_picture(w, h, false, [](int x, int y) {
        return Rgb{static_cast<guchar>(40 + x), static_cast<guchar>((x + y) % 2 ? 234 : 255), static_cast<guchar>(9 * y)};
    });
    PixbufPtr src = make_noise(w, h, 41);
    PixbufPtr ref = make_uniform(w, h, {9, 9, 9});
    blur(false, src.get(), edge.get(), ref.get(), p.size, p.sensitivity);
    EXPECT_TRUE(is_the_definition(src.get(), edge.get(), ref.get(), p.size, p.sensitivity, "blur_image " + nom(p)));
}

INSTANTIATE_TEST_SUITE_P(
    NearTheDeviation, SmartBlurSensitivity,
    ::testing::Values(Pres{2, 10.5}, Pres{4, 10.5}, Pres{2, std::nextafter(10.5, 0.0)},
                      Pres{4, std::nextafter(10.5, 100.0)}, Pres{6, 10.5 * (1 + 1e-9)}, Pres{2, 10.5 * (1 - 1e-9)},
                      Pres{3, 10.5}, Pres{5, 21.0}));
INSTANTIATE_TEST_SUITE_P(
    FarFromIt, SmartBlurSensitivity,
    ::testing::Values(Pres{3, 0.0}, Pres{3, 5e-324}, Pres{4, 1e-300}, Pres{5, 1e-31}, Pres{5, 1e-29},
                      Pres{3, 1e29}, Pres{4, 1e31}, Pres{2, 1e300}, Pres{5, -1.0}, Pres{2, -0.0}));

// One pixel of a flat edge picture differs. With sensitivity 0 the source
// shows exactly where the window holds that pixel, and the edge colour
// (amount 0 for a flat window) everywhere else. Even sizes reach one pixel
// further left and up.
TEST(SmartBlurImage, WindowPlacementForOddAndEvenSizes) {
    const int w = 16, h = 14, px = 7, py = 6;
    PixbufPtr edge = make_picture(w, h, false, [](int x, int y) {
        return x == px && y == py ? Rgb{200, 200, 200} : Rgb{250, 240, 230};
    });
    PixbufPtr src = make_uniform(w, h, {10, 20, 30});
    struct Case {
        int size, premier, dernier;  // offsets from P of the pixels that see it
    } cases[] = {{1, 1, 0} /* a window of one pixel is always flat */, {2, 0, 1}, {3, -1, 1}, {4, -1, 2}, {5, -2, 2}, {6, -2, 3}};
    for (const Case& c : cases)
        for (bool fast : {false, true}) {
            PixbufPtr dst = make_uniform(w, h, {9, 9, 9});
            blur(fast, src.get(), edge.get(), dst.get(), c.size, 0.0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool voit = x - px >= c.premier && x - px <= c.dernier && y - py >= c.premier &&
                                      y - py <= c.dernier;
                    const Rgb attendu = voit ? Rgb{10, 20, 30} : pixel(edge.get(), x, y);
                    EXPECT_EQ(rgb_text(pixel(dst.get(), x, y)), rgb_text(attendu))
                        << version(fast) << " size " << c.size << " pixel (" << x << ", " << y << ")";
                }
        }
}

// A uniform source has a black edge picture inside, white once inverted:
// windows entirely inside are flat and come out white; near the borders the
// edge responses let the source show through.
TEST(SmartBlur, UniformSourceComesOutWhiteInside) {
    PixbufPtr src = make_uniform(20, 18, {100, 100, 100});
    const std::vector<Filtre> sobel = famille(BASE_SOBEL, {0, 1, 2, 3, 4, 5, 6, 7});
    for (bool fast : {false, true}) {
        PixbufPtr dst = make_uniform(20, 18, {9, 9, 9});
        smart_blur(fast, src.get(), dst.get(), 5, 21.0, sobel);
        for (int y = 3; y <= 14; ++y)
            for (int x = 3; x <= 16; ++x)
                EXPECT_EQ(rgb_text(pixel(dst.get(), x, y)), rgb_text({255, 255, 255}))
                    << version(fast) << " pixel (" << x << ", " << y << ")";
        EXPECT_NE(rgb_text(pixel(dst.get(), 0, 9)), rgb_text({255, 255, 255})) << version(fast) << " border";
        // Without any kernel the edge picture is black, white once inverted
        // and flat: white everywhere, at sensitivity 0 too.
        for (double sensibilite : {21.0, 0.0}) {
            PixbufPtr blanc = make_uniform(20, 18, {255, 255, 255}), sans = make_noise(20, 18, 6);
            PixbufPtr photo = make_noise(20, 18, 7);
            smart_blur(fast, photo.get(), sans.get(), 5, sensibilite, {});
            EXPECT_TRUE(same_pixels(blanc.get(), sans.get(),
                                    std::string(version(fast)) + " no kernel, sensitivity " + std::to_string(sensibilite)));
        }
    }
}

// One direction: the edge picture of contour (anchored window); several:
// contour_n (centred window), which also prints its trace.
TEST(SmartBlur, OneDirectionUsesContourSeveralUseContourN) {
    PixbufPtr src = load_test_photo("chelsea.png");
    ASSERT_TRUE(src);
    const int w = gdk_pixbuf_get_width(src.get()), h = gdk_pixbuf_get_height(src.get());
    struct Case {
        std::vector<Filtre> filtres;
        const char* trace;
    } cases[] = {
        {famille(BASE_SOBEL, {2}),
         "filter_smart_edged_blur(): starting process...\nfilter_smart_edged_blur(): end.\n"},
        {famille(BASE_SOBEL, {2, 5}),
         "filter_smart_edged_blur(): starting process...\ncontour_n()\nfilter_smart_edged_blur(): end.\n"},
    };
    for (const Case& c : cases) {
        const int count = static_cast<int>(c.filtres.size());
        PixbufPtr bords = make_uniform(w, h, {0, 0, 0}), attendu = make_uniform(w, h, {0, 0, 0});
        testing::internal::CaptureStdout();
        if (count == 1) {
            reference::contour(src.get(), bords.get(), c.filtres.data());
        } else {
            reference::contour_n(src.get(), bords.get(), c.filtres.data(), count);
        }
        testing::internal::GetCapturedStdout();
        reference::invert_image(bords.get(), bords.get());
        reference::blur_image(src.get(), bords.get(), attendu.get(), 5, 21.0);
        for (bool fast : {false, true}) {
            PixbufPtr dst = make_uniform(w, h, {9, 9, 9});
            EXPECT_EQ(smart_blur(fast, src.get(), dst.get(), 5, 21.0, c.filtres), c.trace) << version(fast);
            EXPECT_TRUE(same_pixels(attendu.get(), dst.get(),
                                    std::string(version(fast)) + " with " + std::to_string(count) + " kernels"));
        }
    }
    // The centred window of contour_n with that one kernel gives another picture.
    PixbufPtr seul = make_uniform(w, h, {0, 0, 0}), centre = make_uniform(w, h, {0, 0, 0});
    smart_blur(true, src.get(), seul.get(), 5, 21.0, famille(BASE_SOBEL, {2}));
    PixbufPtr bords = make_uniform(w, h, {0, 0, 0});
    testing::internal::CaptureStdout();
    contour_n(src.get(), bords.get(), famille(BASE_SOBEL, {2}).data(), 1);
    testing::internal::GetCapturedStdout();
    invert_image(bords.get(), bords.get());
    blur_image(src.get(), bords.get(), centre.get(), 5, 21.0);
    EXPECT_FALSE(same_pixels(centre.get(), seul.get(), "one kernel"));
}

struct Reglage {
    int size;
    double sensibilite;
    int base;
    std::vector<int> directions;
};

std::string nom(const Reglage& r) {
    return "size " + std::to_string(r.size) + " sensitivity " + std::to_string(r.sensibilite) + " family " +
           std::to_string(r.base) + " with " + std::to_string(r.directions.size()) + " directions";
}

TEST(SmartBlur, FastMatchesReferenceOnPhotographs) {
    // Sensitivities well above the deviations force the exact second pass
    // everywhere; low ones let the integer sums decide most pixels.
    const Reglage reglages[] = {
        {5, 21, BASE_SOBEL, {0, 1, 2, 3, 4, 5, 6, 7}},
        {2, 0, BASE_KIRSCH, {0}},
        {4, 100, BASE_PREWITT_A, {1, 6}},
        {7, 8.5, BASE_SCHARR, {0, 3, 4}},
        {9, 1000, BASE_SOBEL, {0, 4}},
    };
    for (const char* photo : {"chelsea.png", "coffee.png:250,150,120x90", "astronaut-small-alpha.png:30,40,90x70"}) {
        PixbufPtr src = load_test_photo(photo);
        ASSERT_TRUE(src);
        for (const Reglage& r : reglages) {
            const std::vector<Filtre> f = famille(r.base, r.directions);
            PixbufPtr ref = copy_of(src.get()), fast = copy_of(src.get());
            smart_blur(false, src.get(), ref.get(), r.size, r.sensibilite, f);
            smart_blur(true, src.get(), fast.get(), r.size, r.sensibilite, f);
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(), std::string(photo) + " " + nom(r)));
        }
    }
}

TEST(SmartBlur, FastMatchesReferenceOnNoiseForAnySizeAndDestination) {
    const Reglage reglages[] = {
        {30, 21, BASE_SOBEL, {0, 1, 2, 3, 4, 5, 6, 7}},
        {30, 1000, BASE_CROIX, {2, 3}},
        {1, 21, BASE_PREWITT_B, {0, 1}},
        {0, 21, BASE_SOBEL, {0, 1}},
        {-3, 5, BASE_SOBEL, {3}},
        {13, 0, BASE_KIRSCH, {0, 2, 4}},
        {8, 90, BASE_SCHARR, {5}},
        {6, 45, BASE_PREWITT_A, {}},  // no kernel: a white edge picture
    };
    PixbufPtr src = make_noise(61, 47, 12);
    for (const Reglage& r : reglages) {
        const std::vector<Filtre> f = famille(r.base, r.directions);
        // The source's size (with and without alpha: the fast version keeps
        // its edge picture in such a destination), smaller, larger.
        for (auto [dw, dh, alpha] :
             {std::tuple{61, 47, false}, {61, 47, true}, {40, 30, true}, {70, 55, false}}) {
            PixbufPtr ref = make_noise(dw, dh, 2, alpha), fast = copy_of(ref.get());
            smart_blur(false, src.get(), ref.get(), r.size, r.sensibilite, f);
            smart_blur(true, src.get(), fast.get(), r.size, r.sensibilite, f);
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(),
                                    nom(r) + " destination " + std::to_string(dw) + "x" + std::to_string(dh)));
        }
        // Same picture as source and destination: only pixel (x, y) of the
        // source is read for pixel (x, y), so the result is the two-picture one.
        PixbufPtr two = make_noise(61, 47, 3), ref = copy_of(src.get()), fast = copy_of(src.get());
        smart_blur(false, src.get(), two.get(), r.size, r.sensibilite, f);
        smart_blur(false, ref.get(), ref.get(), r.size, r.sensibilite, f);
        smart_blur(true, fast.get(), fast.get(), r.size, r.sensibilite, f);
        EXPECT_TRUE(same_pixels(two.get(), ref.get(), "reference in place " + nom(r)));
        EXPECT_TRUE(same_pixels(two.get(), fast.get(), "in place " + nom(r)));
        // Another picture object over the source's own pixels is the same picture.
        PixbufPtr par_vue = copy_of(src.get());
        PixbufPtr vue(gdk_pixbuf_new_subpixbuf(par_vue.get(), 0, 0, 61, 47));
        smart_blur(true, par_vue.get(), vue.get(), r.size, r.sensibilite, f);
        EXPECT_TRUE(same_pixels(two.get(), vue.get(), "into a view of the source " + nom(r)));
    }
}

// Into a destination of the source's size, the green of the edges is kept
// in a ring of rows while the blend overwrites them: a picture tall enough
// for the ring to wrap around at a few threads (not at 15 or 40), windows of
// a few rows and taller than the ring (up to the whole picture), with and
// without alpha, every pixel by its second pass (a negative sensitivity).
TEST(SmartBlur, FastMatchesReferenceWhateverTheRingOfRows) {
    const Reglage reglages[] = {
        {5, 1000, BASE_SOBEL, {0, 1}},     {30, 90, BASE_SOBEL, {0, 1, 2, 3, 4, 5, 6, 7}},
        {301, 1000, BASE_KIRSCH, {0, 2}},  {2000, 200, BASE_PREWITT_A, {1}},
        {1, 21, BASE_SCHARR, {0, 3}},      {0, 21, BASE_SOBEL, {0, 1}},
        {-3, 5, BASE_SOBEL, {3}},          {9, -1, BASE_CROIX, {2, 3}},
        {4, 0, BASE_SOBEL, {0, 1}},
    };
    PixbufPtr src = make_noise(23, 400, 41);
    const int threads_before = omp_get_max_threads();
    for (const Reglage& r : reglages) {
        const std::vector<Filtre> f = famille(r.base, r.directions);
        for (bool alpha : {false, true}) {
            PixbufPtr ref = make_noise(23, 400, 5, alpha);
            smart_blur(false, src.get(), ref.get(), r.size, r.sensibilite, f);
            for (int threads : {1, 2, 3, 15, 40}) {
                omp_set_num_threads(threads);
                PixbufPtr fast = make_noise(23, 400, 5, alpha);
                smart_blur(true, src.get(), fast.get(), r.size, r.sensibilite, f);
                EXPECT_TRUE(same_pixels(ref.get(), fast.get(),
                                        nom(r) + (alpha ? " alpha " : " ") + std::to_string(threads) + " threads"));
            }
            omp_set_num_threads(threads_before);
        }
    }
}

// blur_image on its own: an edge picture of another size than the source,
// and the edge picture as destination (each write changes later windows).
TEST(SmartBlurImage, FastMatchesReferenceForOtherEdgePictures) {
    PixbufPtr src = make_noise(50, 40, 21);
    for (auto [ew, eh, alpha] : {std::tuple{50, 40, true}, {30, 45, false}, {64, 20, false}}) {
        PixbufPtr edge = make_noise(ew, eh, 22, alpha);
        for (int size : {3, 10}) {
            PixbufPtr ref = make_noise(50, 40, 5), fast = copy_of(ref.get());
            reference::blur_image(src.get(), edge.get(), ref.get(), size, 60.0);
            blur_image(src.get(), edge.get(), fast.get(), size, 60.0);
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(),
                                    "edge " + std::to_string(ew) + "x" + std::to_string(eh) + " size " +
                                        std::to_string(size)));
            PixbufPtr ref_edge = copy_of(edge.get()), fast_edge = copy_of(edge.get());
            reference::blur_image(src.get(), ref_edge.get(), ref_edge.get(), size, 60.0);
            blur_image(src.get(), fast_edge.get(), fast_edge.get(), size, 60.0);
            EXPECT_TRUE(same_pixels(ref_edge.get(), fast_edge.get(), "edge as destination, size " +
                                                                         std::to_string(size)));
        }
    }
}

struct Large {
    int w, h, size;
    double sensitivity;
};

std::string nom(const Large& l) {
    return std::to_string(l.w) + "x" + std::to_string(l.h) + " size " + std::to_string(l.size) + " sensitivity " +
           std::to_string(l.sensitivity);
}

void PrintTo(const Large& l, std::ostream* os) { *os << nom(l); }

// Windows as wide as the picture or wider, up to the largest side the
// command accepts and beyond: both versions agree, and once the side
// reaches twice the picture's every window is the whole picture, so every
// pixel blends by the whole edge picture's deviation.
class SmartBlurWideWindow : public ::testing::TestWithParam<Large> {};

TEST_P(SmartBlurWideWindow, AgreesWithTheWholePictureDeviation) {
    const Large l = GetParam();
    PixbufPtr src = make_noise(l.w, l.h, 31);
    // Smooth edge picture with a few sharp lines: deviations near the
    // sensitivities of the table.
    PixbufPtr edge = make_picture(l.w, l.h, false, [](int x, int y) {
        return Rgb{static_cast<guchar>(200 + x % 50), static_cast<guchar>(x % 17 == 0 ? 40 : 180 + (x + y) % 60),
                   static_cast<guchar>(y % 256)};
    });
    PixbufPtr ref = make_noise(l.w, l.h, 8), fast = copy_of(ref.get());
    blur(false, src.get(), edge.get(), ref.get(), l.size, l.sensitivity);
    blur(true, src.get(), edge.get(), fast.get(), l.size, l.sensitivity);
    EXPECT_TRUE(same_pixels(ref.get(), fast.get(), nom(l)));
    if (static_cast<long long>(l.w) * l.h <= 1000) {
        EXPECT_TRUE(is_the_definition(src.get(), edge.get(), ref.get(), l.size, l.sensitivity, nom(l)));
    }
    if (static_cast<long long>(l.size) >= 2LL * std::max(l.w, l.h)) {
        const double part = get_lerp_amount(reference::rms_error_rect(edge.get(), 0, 0, l.w, l.h), l.sensitivity);
        for (int y = 0; y < l.h; ++y)
            for (int x = 0; x < l.w; ++x) {
                const Rgb e = pixel(edge.get(), x, y), c = pixel(src.get(), x, y);
                Rgb attendu;
                lerp_pixel(e[0], e[1], e[2], c[0], c[1], c[2], &attendu[0], &attendu[1], &attendu[2], part);
                ASSERT_EQ(rgb_text(pixel(fast.get(), x, y)), rgb_text(attendu))
                    << nom(l) << " pixel (" << x << ", " << y << ")";
            }
    }
    // The whole filter, on the same picture.
    const std::vector<Filtre> sobel = famille(BASE_SOBEL, {0, 1, 2, 3, 4, 5, 6, 7});
    PixbufPtr ref2 = make_noise(l.w, l.h, 9), fast2 = copy_of(ref2.get());
    smart_blur(false, src.get(), ref2.get(), l.size, l.sensitivity, sobel);
    smart_blur(true, src.get(), fast2.get(), l.size, l.sensitivity, sobel);
    EXPECT_TRUE(same_pixels(ref2.get(), fast2.get(), "filter_smart_edged_blur " + nom(l)));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmartBlurWideWindow,
    ::testing::Values(Large{23, 17, 23, 21}, Large{23, 17, 30, 21}, Large{23, 17, 45, 21}, Large{23, 17, 46, 21},
                      Large{23, 17, 47, 21}, Large{23, 17, 100000, 21}, Large{23, 17, 100000, 0},
                      Large{23, 17, INT_MAX, 1000}, Large{1, 1, 100000, 21}, Large{40, 3, 79, 5},
                      // More than 2^20 pixels in every window.
                      Large{1100, 1000, 100000, 21}, Large{1100, 1000, 2190, 40}));

// Without memory for the edge picture both versions say so and leave the
// destination as it was. Run in a child whose address space is capped just
// above what it already uses.
void smart_blur_sans_memoire(bool fast) {
    PixbufPtr src = make_noise(2000, 2000, 3);
    PixbufPtr dst = make_noise(2000, 2000, 4), avant = copy_of(dst.get());
    cap_address_space_near_current_use();
    smart_blur(fast, src.get(), dst.get(), 5, 21.0, famille(BASE_SOBEL, {0, 1}));
    std::_Exit(same_pixels(avant.get(), dst.get(), "") ? 0 : 3);
}

TEST(SmartBlur, EdgePictureThatCannotBeCreatedLeavesTheDestinationUnchanged) {
    SKIP_WITHOUT_ADDRESS_SPACE_CAP();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool fast : {false, true})
        // The fast version's work memory is a few hundred rows beside the
        // destination, which holds the edges: its working rows may be what
        // finds no room.
        EXPECT_EXIT(smart_blur_sans_memoire(fast), ::testing::ExitedWithCode(0),
                    fast ? "(filter_smart_edged_blur\\(\\): cannot create the 2000x2000 edge picture|"
                           "blur_image\\(\\): Erreur allocation memoire pour les lignes de travail)"
                         : "filter_smart_edged_blur\\(\\): cannot create the 2000x2000 edge picture")
            << version(fast);
}

}  // namespace
