// 5x5 kernel blur: borders, rounding, orientation, in-place traversal,
// traces, and the fast version against the reference.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/flou_sur_place.h"
#include "filtres/noyaux.h"
#include "filtres/reference.h"
#include "simd_util.h"
#include "test_util.h"

namespace {

// Runs one version and returns what it printed.
std::string blur(bool fast, GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* k) {
    ::testing::internal::CaptureStdout();
    fast ? flou(src, dst, k) : reference::flou(src, dst, k);
    return ::testing::internal::GetCapturedStdout();
}

std::string version(bool fast, const std::string& kernel) {
    return std::string(fast ? "flou " : "reference::flou ") + kernel;
}

struct Named {
    const char* name;
    const FiltreFlou* kernel;
    double sum;
};
const Named library[] = {{"normal_blur", &normal_blur, 10},       {"slight_blur", &slight_blur, 12},
                         {"very_little_blur", &very_little_blur, 20}, {"more_blur", &more_blur, 89},
                         {"gaussian_blur", &gaussian_blur, 29},   {"gaussian_blur_canny", &gaussian_blur_canny, 159}};

// A kernel with one weight w at K[i][j] besides the centre weight c.
struct Pair {
    FiltreFlou k = {};
    Pair(double c, int i, int j, double w) {
        k[2][2] = c;
        k[i][j] += w;
    }
};

// Uniform 9 x 7 pictures: missing neighbours darken the two outer rings, the
// weights being applied as multiples of 1/sum and truncated.
TEST(Flou, BordersAndRoundingOnUniformPictures) {
    struct Case {
        const char* kernel;
        const FiltreFlou* k;
        guchar value;
        int x, y;
        guchar expected;
    } cases[] = {
        {"normal_blur", &normal_blur, 100, 4, 3, 100},  // inside
        {"normal_blur", &normal_blur, 100, 1, 3, 100},  // one in: the outer ring has zero weights
        {"normal_blur", &normal_blur, 100, 1, 1, 100},
        {"normal_blur", &normal_blur, 100, 0, 3, 70},  // edge keeps 7 of 10
        {"normal_blur", &normal_blur, 100, 4, 0, 70},
        {"normal_blur", &normal_blur, 100, 0, 0, 50},  // corner keeps 5 of 10
        {"normal_blur", &normal_blur, 100, 8, 6, 50},
        {"normal_blur", &normal_blur, 255, 0, 0, 127},  // 127.5 truncated
        {"normal_blur", &normal_blur, 43, 4, 3, 42},    // sums to just under 43
        {"normal_blur", &normal_blur, 81, 4, 3, 80},
        {"gaussian_blur_canny", &gaussian_blur_canny, 255, 0, 0, 109},  // 68 of 159
        {"gaussian_blur_canny", &gaussian_blur_canny, 255, 0, 3, 166},  // 104 of 159
        {"gaussian_blur_canny", &gaussian_blur_canny, 255, 1, 1, 203},
        {"gaussian_blur_canny", &gaussian_blur_canny, 1, 4, 3, 0},  // 0.9999999999999999
        {"gaussian_blur_canny", &gaussian_blur_canny, 100, 4, 3, 99},
        {"gaussian_blur", &gaussian_blur, 255, 0, 0, 158},
        {"more_blur", &more_blur, 255, 0, 0, 114},
        {"slight_blur", &slight_blur, 255, 0, 0, 148},
        {"very_little_blur", &very_little_blur, 255, 0, 0, 191},
    };
    for (const Case& c : cases)
        for (bool fast : {false, true}) {
            PixbufPtr src = make_uniform(9, 7, {c.value, c.value, c.value});
            PixbufPtr dst = make_uniform(9, 7, {9, 9, 9});
            blur(fast, src.get(), dst.get(), c.k);
            EXPECT_EQ(rgb_text(pixel(dst.get(), c.x, c.y)), rgb_text({c.expected, c.expected, c.expected}))
                << version(fast, c.kernel) << " on uniform " << int(c.value) << ", pixel (" << c.x << ", " << c.y
                << ")";
        }
}

// K[i][j] weighs the neighbour (x + i - 2, y + j - 2): a single weight
// shifts the picture, and the pixels whose neighbour is missing turn black.
TEST(Flou, FirstIndexRunsAlongX) {
    PixbufPtr src = make_noise(9, 7, 21);
    for (auto [i, j] : {std::pair{4, 2}, {0, 2}, {2, 0}, {2, 4}, {0, 4}})
        for (bool fast : {false, true}) {
            FiltreFlou k = {};
            k[i][j] = 1.0;
            PixbufPtr dst = make_uniform(9, 7, {9, 9, 9});
            blur(fast, src.get(), dst.get(), &k);
            for (int x = 0; x < 9; ++x)
                for (int y = 0; y < 7; ++y) {
                    const int sx = x + i - 2, sy = y + j - 2;
                    const bool inside = sx >= 0 && sy >= 0 && sx < 9 && sy < 7;
                    const Rgb expected = inside ? pixel(src.get(), sx, sy) : Rgb{0, 0, 0};
                    ASSERT_EQ(rgb_text(pixel(dst.get(), x, y)), rgb_text(expected))
                        << version(fast, "single weight K[" + std::to_string(i) + "][" + std::to_string(j) + "]")
                        << ", pixel (" << x << ", " << y << ")";
                }
        }
}

// Results below 0 and above 255 saturate; a negative sum normalises too.
TEST(Flou, ResultsAreClampedToTheChannelRange) {
    FiltreFlou sharpen = {};
    sharpen[2][2] = 3;
    sharpen[1][2] = sharpen[3][2] = -1;
    Pair negative(-2, 2, 2, 0);
    struct Case {
        const char* kernel;
        const FiltreFlou* k;
        std::vector<guchar> in, out;  // one row of pixels
    } cases[] = {
        {"sharpen 3 / -1 left and right", &sharpen, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}},
        {"sharpen 3 / -1 left and right", &sharpen, {100, 10, 100, 200, 250}, {255, 0, 90, 250, 255}},
        {"centre -2", &negative.k, {0, 17, 255}, {0, 17, 255}},
    };
    for (const Case& c : cases)
        for (bool fast : {false, true}) {
            const int w = static_cast<int>(c.in.size());
            PixbufPtr src = make_picture(w, 1, false, [&](int x, int) { return Rgb{c.in[x], c.in[x], c.in[x]}; });
            PixbufPtr dst = make_uniform(w, 1, {9, 9, 9});
            blur(fast, src.get(), dst.get(), c.k);
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(int(pixel(dst.get(), x, 0)[0]), int(c.out[x]))
                    << version(fast, c.kernel) << ", pixel (" << x << ", 0) of input " << int(c.in[x]);
        }
}

// One line per call with the kernel's sum, also without a picture and in place.
TEST(Flou, PrintsTheSumOncePerCall) {
    PixbufPtr pic = make_noise(6, 5, 22);
    for (const Named& n : library)
        for (bool fast : {false, true}) {
            char line[80];
            std::snprintf(line, sizeof line, "Normalisation du filtre blur : sum=%f\n", n.sum);
            PixbufPtr dst = make_noise(6, 5, 23);
            EXPECT_EQ(blur(fast, pic.get(), dst.get(), n.kernel), line) << version(fast, n.name);
            EXPECT_EQ(blur(fast, dst.get(), dst.get(), n.kernel), line) << version(fast, n.name) << " in place";
            EXPECT_EQ(blur(fast, nullptr, dst.get(), n.kernel), line) << version(fast, n.name) << " without source";
            EXPECT_EQ(blur(fast, pic.get(), nullptr, n.kernel), line) << version(fast, n.name) << " without destination";
        }
    EXPECT_EQ(std::string("Normalisation du filtre blur : sum=159.000000\n"),
              blur(true, pic.get(), pic.get(), &gaussian_blur_canny));
}

// Weights summing to 0 cannot be normalised: the destination stays as it was.
TEST(Flou, KernelSummingToZeroLeavesDestinationUnchanged) {
    Pair zero(1, 1, 2, -1);
    PixbufPtr src = make_noise(8, 6, 24);
    for (bool fast : {false, true}) {
        PixbufPtr dst = make_noise(8, 6, 25), before = copy_of(dst.get());
        EXPECT_EQ(blur(fast, src.get(), dst.get(), &zero.k), "Normalisation du filtre blur : sum=0.000000\n");
        EXPECT_TRUE(same_pixels(before.get(), dst.get(), version(fast, "summing to 0")));
        blur(fast, dst.get(), dst.get(), &zero.k);
        EXPECT_TRUE(same_pixels(before.get(), dst.get(), version(fast, "summing to 0, in place")));
    }
}

// In place, the neighbours on the left and above are already blurred when a
// pixel is computed; those on the right and below are not.
TEST(Flou, InPlaceReadsAlreadyBlurredPixelsLeftAndAbove) {
    Pair left(1, 1, 2, 1), above(1, 2, 1, 1), right(1, 3, 2, 1), below(1, 2, 3, 1);
    struct Case {
        const char* kernel;
        const FiltreFlou* k;
        bool along_x;
        std::vector<guchar> in, in_place, two_pictures;
    } cases[] = {
        {"centre + left", &left.k, true, {0, 200, 200, 200}, {0, 100, 150, 175}, {0, 100, 200, 200}},
        {"centre + above", &above.k, false, {0, 200, 200, 200}, {0, 100, 150, 175}, {0, 100, 200, 200}},
        {"centre + right", &right.k, true, {0, 200, 200, 200}, {100, 200, 200, 100}, {100, 200, 200, 100}},
        {"centre + below", &below.k, false, {0, 200, 200, 200}, {100, 200, 200, 100}, {100, 200, 200, 100}},
    };
    for (const Case& c : cases)
        for (bool fast : {false, true}) {
            const int n = static_cast<int>(c.in.size());
            const int w = c.along_x ? n : 1, h = c.along_x ? 1 : n;
            auto fill = [&](int x, int y) {
                const guchar v = c.in[c.along_x ? x : y];
                return Rgb{v, v, v};
            };
            PixbufPtr src = make_picture(w, h, false, fill), same = make_picture(w, h, false, fill);
            PixbufPtr dst = make_uniform(w, h, {9, 9, 9});
            blur(fast, src.get(), dst.get(), c.k);
            blur(fast, same.get(), same.get(), c.k);
            for (int p = 0; p < n; ++p) {
                const int x = c.along_x ? p : 0, y = c.along_x ? 0 : p;
                EXPECT_EQ(int(pixel(same.get(), x, y)[0]), int(c.in_place[p]))
                    << version(fast, c.kernel) << " in place, pixel (" << x << ", " << y << ")";
                EXPECT_EQ(int(pixel(dst.get(), x, y)[0]), int(c.two_pictures[p]))
                    << version(fast, c.kernel) << " two pictures, pixel (" << x << ", " << y << ")";
            }
        }
}

// The library's kernels and two asymmetric ones, on photographs (one with
// alpha) and noise pictures down to sizes without any inside pixel.
TEST(Flou, FastMatchesReferenceOnPhotographsSizesAndInPlace) {
    Pair shifted(2, 4, 1, 1);
    FiltreFlou mixed = {};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) mixed[i][j] = (i * 7 + j * 3) % 5 - 1.5;
    std::vector<Named> kernels(std::begin(library), std::end(library));
    kernels.push_back({"asymmetric pair", &shifted.k, 3});
    kernels.push_back({"mixed signs", &mixed, 0});

    struct Source {
        std::string name;
        PixbufPtr picture;
        bool other_sizes;
    };
    std::vector<Source> sources;
    sources.push_back({"chelsea.png", load_test_photo("chelsea.png"), false});
    sources.push_back({"astronaut-small-alpha.png", load_test_photo("astronaut-small-alpha.png"), true});
    for (auto [w, h] : {std::pair{37, 23}, {1, 1}, {2, 3}, {4, 4}, {5, 5}, {3, 9}, {9, 3}})
        sources.push_back(
            {"noise " + std::to_string(w) + "x" + std::to_string(h), make_noise(w, h, w * 31 + h, w % 2), true});
    for (const Named& n : kernels)
        for (const Source& source : sources) {
            GdkPixbuf* photo = source.picture.get();
            ASSERT_TRUE(photo);
            const std::string on = std::string("flou ") + n.name + " on " + source.name;
            const int w = gdk_pixbuf_get_width(photo), h = gdk_pixbuf_get_height(photo);
            std::vector<std::tuple<int, int, bool>> sizes = {{w, h, false}};
            if (source.other_sizes) {
                sizes.push_back({w > 1 ? w - 1 : 1, h > 2 ? h / 2 : 1, false});
                sizes.push_back({w + 3, h + 5, true});
            }
            for (auto [dw, dh, alpha] : sizes) {
                PixbufPtr fast = make_noise(dw, dh, 3, alpha), ref = copy_of(fast.get());
                blur(true, photo, fast.get(), n.kernel);
                blur(false, photo, ref.get(), n.kernel);
                ASSERT_TRUE(same_pixels(ref.get(), fast.get(), on + " into " + std::to_string(dw) + "x" +
                                                                   std::to_string(dh) + (alpha ? " alpha" : "")));
            }
            PixbufPtr fast_in_place = copy_of(photo), ref_in_place = copy_of(photo);
            blur(true, fast_in_place.get(), fast_in_place.get(), n.kernel);
            blur(false, ref_in_place.get(), ref_in_place.get(), n.kernel);
            EXPECT_TRUE(same_pixels(ref_in_place.get(), fast_in_place.get(), on + " in place"));
        }
    // On a photograph the in-place result is not the two-picture result.
    PixbufPtr photo = copy_of(sources[0].picture.get()), two = copy_of(photo.get());
    blur(false, photo.get(), two.get(), &gaussian_blur_canny);
    blur(false, photo.get(), photo.get(), &gaussian_blur_canny);
    EXPECT_FALSE(same_pixels(two.get(), photo.get(), "in place vs two pictures"));
}

// The in-place result comes from a pipeline of column bands; it must not
// depend on how many threads run it, fewer or more than the bands or cores.
TEST(Flou, InPlaceResultDoesNotDependOnTheThreadCount) {
    PixbufPtr noise = make_noise(203, 61, 26);
    FiltreFlou mixed = {};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) mixed[i][j] = (i * 3 + j * 7) % 6 - 2.0;
    const int threads_before = omp_get_max_threads();
    for (const FiltreFlou* k : {&gaussian_blur_canny, &normal_blur, static_cast<const FiltreFlou*>(&mixed)}) {
        PixbufPtr ref = copy_of(noise.get());
        blur(false, ref.get(), ref.get(), k);
        for (int threads : {1, 2, 3, 8, 40}) {
            omp_set_num_threads(threads);
            PixbufPtr fast = copy_of(noise.get());
            blur(true, fast.get(), fast.get(), k);
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(), "flou in place with " + std::to_string(threads) + " threads"));
        }
    }
    omp_set_num_threads(threads_before);
}

// In place, the picture is cut into bands of columns that threads work on
// one after another, each a few rows behind the band on its left: widths on
// either side of a band's edge (32 columns), heights down to one row, with
// alpha, with one thread, a few, and more threads than bands. Blocks of one
// colour give sums the total divides (the channels the fast version sums
// in doubles), noise the others.
struct Bands {
    int w, h;
    bool alpha;
};
void PrintTo(const Bands& b, std::ostream* os) { *os << b.w << "x" << b.h << (b.alpha ? " alpha" : ""); }

class FlouInPlaceBands : public ::testing::TestWithParam<std::tuple<Bands, int>> {};

TEST_P(FlouInPlaceBands, MatchesReference) {
    const auto [size, threads] = GetParam();
    PixbufPtr noise = make_noise(size.w, size.h, size.w * 13 + size.h, size.alpha);
    PixbufPtr picture = make_picture(size.w, size.h, size.alpha, [&](int x, int y) {
        const int block = (x / 5 + 2 * (y / 3)) % 4;
        if (block == 0) return Rgb{255, 255, 255};
        if (block == 1) return Rgb{37, 0, 200};
        return pixel(noise.get(), x, y);
    });
    Pair asymmetric_5x5(3, 0, 4, 2), asymmetric_3x3(2, 3, 1, 1);
    const std::pair<const char*, const FiltreFlou*> kernels[] = {{"normal_blur", &normal_blur},
                                                                 {"gaussian_blur_canny", &gaussian_blur_canny},
                                                                 {"centre and a corner", &asymmetric_5x5.k},
                                                                 {"centre and one of the inner 3x3", &asymmetric_3x3.k}};
    const int threads_before = omp_get_max_threads();
    omp_set_num_threads(threads);
    for (const auto& [name, k] : kernels) {
        PixbufPtr fast = copy_of(picture.get()), ref = copy_of(picture.get());
        blur(true, fast.get(), fast.get(), k);
        blur(false, ref.get(), ref.get(), k);
        EXPECT_TRUE(same_pixels(ref.get(), fast.get(),
                                std::string("flou ") + name + " in place on " + std::to_string(size.w) + "x" +
                                    std::to_string(size.h) + (size.alpha ? " alpha" : "") + ", " +
                                    std::to_string(threads) + " threads"));
    }
    omp_set_num_threads(threads_before);
}

const Bands band_sizes[] = {{31, 9, false}, {32, 1, false}, {33, 40, true}, {34, 2, false},
                            {64, 70, false}, {65, 5, true}, {97, 33, false}, {161, 12, false}};

// The in-place walk with nothing computed (what the benchmarks time as the
// order's floor) gives the picture back: every pixel written is its own,
// the byte a four-byte write puts on the next pixel rewritten in its turn.
TEST(Flou, InPlaceOrderAloneGivesThePictureBack) {
    for (const Bands& size : {Bands{33, 40, false}, Bands{65, 5, true}, Bands{300, 120, false}, Bands{97, 33, true}})
        for (const FiltreFlou* k : {&normal_blur, &gaussian_blur_canny}) {
            PixbufPtr picture = make_noise(size.w, size.h, size.w + size.h, size.alpha), walked = copy_of(picture.get());
            flou_sur_place_ordre(walked.get(), *k);
            EXPECT_TRUE(same_pixels(picture.get(), walked.get(),
                                    std::string("order alone, radius ") + (k == &normal_blur ? "1" : "2") + " on " +
                                        std::to_string(size.w) + "x" + std::to_string(size.h) +
                                        (size.alpha ? " alpha" : "")));
        }
}

// Each band width the in-place blur chooses from, whatever the thread
// count, with each vector width: pictures on either side of a band's edge,
// alpha, several threads on a picture large enough for them, kernels of
// each radius and symmetry.
class FlouInPlaceWidths : public ::testing::TestWithParam<std::tuple<Simd, int>> {};

TEST_P(FlouInPlaceWidths, MatchesReference) {
    const auto [simd, colonnes] = GetParam();
    const AvecSimd avec(simd);
    FiltreFlou mirrors = {};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) mirrors[i][j] = 1 + std::abs(i - 2) + 2 * std::abs(j - 2);
    Pair asymmetric_5x5(3, 0, 4, 2);
    const std::pair<const char*, const FiltreFlou*> kernels[] = {{"normal_blur", &normal_blur},
                                                                 {"gaussian_blur_canny", &gaussian_blur_canny},
                                                                 {"mirror images", &mirrors},
                                                                 {"centre and a corner", &asymmetric_5x5.k}};
    const int threads_before = omp_get_max_threads();
    omp_set_num_threads(7);
    for (const Bands& size : {Bands{colonnes - 1, 9, false}, Bands{colonnes + 1, 40, true}, Bands{2 * colonnes + 3, 6, false},
                              Bands{300, 120, false}})
        for (const auto& [name, k] : kernels) {
            PixbufPtr fast = make_noise(size.w, size.h, size.w * 3 + size.h, size.alpha), ref = copy_of(fast.get());
            ASSERT_TRUE(flou_sur_place_bandes(fast.get(), *k, colonnes));
            blur(false, ref.get(), ref.get(), k);
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(),
                                    std::string("flou ") + name + " (" + nom_simd(simd) + ") in place in bands of " + std::to_string(colonnes) +
                                        " on " + std::to_string(size.w) + "x" + std::to_string(size.h) +
                                        (size.alpha ? " alpha" : "")));
        }
    omp_set_num_threads(threads_before);
}

INSTANTIATE_TEST_SUITE_P(Widths, FlouInPlaceWidths,
                         ::testing::Combine(::testing::Values(Simd::sse2, Simd::avx2), ::testing::Values(32, 64, 128)),
                         [](const ::testing::TestParamInfo<FlouInPlaceWidths::ParamType>& i) {
                             return std::string(nom_simd(std::get<0>(i.param))) + "_" +
                                    std::to_string(std::get<1>(i.param)) + "_columns";
                         });

INSTANTIATE_TEST_SUITE_P(Sizes, FlouInPlaceBands, ::testing::Combine(::testing::ValuesIn(band_sizes), ::testing::Values(1, 3, 16)),
                         [](const ::testing::TestParamInfo<FlouInPlaceBands::ParamType>& i) {
                             const Bands& b = std::get<0>(i.param);
                             return std::to_string(b.w) + "x" + std::to_string(b.h) + (b.alpha ? "_alpha" : "") +
                                    "_" + std::to_string(std::get<1>(i.param)) + "_threads";
                         });

}  // namespace
