// Point filters: black-and-white threshold, brightness, contrast,
// posterisation and colour quantisation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/reference.h"
#include "test_util.h"

namespace {

using Filter = std::function<void(GdkPixbuf*, GdkPixbuf*)>;

// One filter with its parameter already bound, in both implementations. Thresholds, offsets,
// factors, steps and levels have different types, and binding them here lets the tests below loop
// over every filter through the same two-picture call.
struct Versions {
    std::string name;  // filter and parameter, for failure messages
    Filter fast, ref;
};

// The parameter tables both versions are compared on.
std::vector<Versions> all_versions() {
    std::vector<Versions> v;
    for (int t : {0, 1, 127, 200, 255}) {
        // Captured by value in the lambdas below, as they are called long after this loop variable
        // is gone.
        const guchar s = static_cast<guchar>(t);
        v.push_back({"noir_et_blanc " + std::to_string(t), [s](GdkPixbuf* a, GdkPixbuf* b) { noir_et_blanc(a, b, s); },
                     [s](GdkPixbuf* a, GdkPixbuf* b) { reference::noir_et_blanc(a, b, s); }});
    }
    // Offsets with a fraction on both sides of zero, because a sum is clamped and then truncated:
    // with -0.5 a channel of 1 gives 0.5 and comes out 0. The two ends push every channel to black
    // or to white.
    for (double i : {-255.0, -40.5, -0.5, 0.0, 0.5, 37.9, 255.0}) {
        v.push_back({"luminosite " + std::to_string(i), [i](GdkPixbuf* a, GdkPixbuf* b) { luminosite(a, b, i); },
                     [i](GdkPixbuf* a, GdkPixbuf* b) { reference::luminosite(a, b, i); }});
    }
    // The factor stretches the distance to 128: 0 flattens everything to 128, 1 changes nothing,
    // and 10 drives all but the middle values to 0 or 255.
    for (double f : {0.0, 0.1, 0.5, 1.0, 1.1, 2.2, 10.0}) {
        v.push_back({"contraste " + std::to_string(f), [f](GdkPixbuf* a, GdkPixbuf* b) { contraste(a, b, f); },
                     [f](GdkPixbuf* a, GdkPixbuf* b) { reference::contraste(a, b, f); }});
    }
    // Step 0 is the case that writes nothing. Steps 7, 10, 40 and 70 do not divide 255, so the
    // multiple above the last one that fits overshoots: for 70 that is 280, which has to saturate.
    for (int p : {0, 1, 7, 10, 40, 70, 255}) {
        const guchar s = static_cast<guchar>(p);
        const std::string n = std::string(" ").append(std::to_string(p));
        v.push_back({"pastelliser_round" + n, [s](GdkPixbuf* a, GdkPixbuf* b) { pastelliser_round(a, b, s); },
                     [s](GdkPixbuf* a, GdkPixbuf* b) { reference::pastelliser_round(a, b, s); }});
        v.push_back({"pastelliser_floor" + n, [s](GdkPixbuf* a, GdkPixbuf* b) { pastelliser_floor(a, b, s); },
                     [s](GdkPixbuf* a, GdkPixbuf* b) { reference::pastelliser_floor(a, b, s); }});
        v.push_back({"pastelliser_ceil" + n, [s](GdkPixbuf* a, GdkPixbuf* b) { pastelliser_ceil(a, b, s); },
                     [s](GdkPixbuf* a, GdkPixbuf* b) { reference::pastelliser_ceil(a, b, s); }});
    }
    // Levels 1 to 4 quantise; 0 and 5 lie just outside and, by the worked values, copy the colour.
    // For -1 the two versions are only required to agree.
    for (int l : {0, 1, 2, 3, 4, 5, -1}) {
        v.push_back({"color_quantization " + std::to_string(l),
                     [l](GdkPixbuf* a, GdkPixbuf* b) { color_quantization(a, b, l); },
                     [l](GdkPixbuf* a, GdkPixbuf* b) { reference::color_quantization(a, b, l); }});
    }
    // 5 thresholds, 7 offsets, 7 factors, 7 steps in three roundings and 7 levels make 47 entries.
    // Each one added here runs on all the sources of the comparison test.
    return v;
}

// Worked values: one pixel in, one pixel out, through both versions.
struct Worked {
    const char* filter;
    // Held as a double for all filters; run() converts it to the type the chosen filter takes.
    double param;
    Rgb in, out;
};

// Selects a filter by the short names of the worked table, which for the posterisations differ
// from those in all_versions(). An unknown name matches no line and leaves b untouched.
void run(const char* filter, double p, bool fast, GdkPixbuf* a, GdkPixbuf* b) {
    const std::string f = filter;
    const guchar s = static_cast<guchar>(p);
    const int l = static_cast<int>(p);
    if (f == "noir_et_blanc") fast ? noir_et_blanc(a, b, s) : reference::noir_et_blanc(a, b, s);
    if (f == "luminosite") fast ? luminosite(a, b, p) : reference::luminosite(a, b, p);
    if (f == "contraste") fast ? contraste(a, b, p) : reference::contraste(a, b, p);
    if (f == "round") fast ? pastelliser_round(a, b, s) : reference::pastelliser_round(a, b, s);
    if (f == "floor") fast ? pastelliser_floor(a, b, s) : reference::pastelliser_floor(a, b, s);
    if (f == "ceil") fast ? pastelliser_ceil(a, b, s) : reference::pastelliser_ceil(a, b, s);
    if (f == "quantization") fast ? color_quantization(a, b, l) : reference::color_quantization(a, b, l);
}

const Rgb W{255, 255, 255}, K{0, 0, 0};

// Contrast traced: factor 0.5 on 255 gives (255 - 128) * 0.5 + 128 = 191.5, truncated to 191;
// factor 10 on 115 gives -2, clamped to 0. Rounding sends an exact half down, so with step 40 a 20
// becomes 0 and 21 becomes 40. The ceil rows move an exact multiple on to the next one, 40 to 80.
// Quantisation at levels 2 to 4 keeps that many high bits: 0x3F at level 3 becomes 0x20.
const Worked worked[] = {
    // Brighter than the threshold turns black; a mean equal to it, white.
    {"noir_et_blanc", 127, {127, 128, 128}, W},
    {"noir_et_blanc", 127, {128, 128, 128}, K},
    {"noir_et_blanc", 127, {255, 0, 128}, W},  // mean 127
    {"noir_et_blanc", 255, {255, 255, 255}, W},
    {"noir_et_blanc", 0, {0, 0, 2}, W},  // mean 0 (remainder dropped)
    {"noir_et_blanc", 0, {1, 1, 1}, K},
    {"luminosite", 0, {12, 200, 255}, {12, 200, 255}},
    {"luminosite", 255, {0, 1, 2}, W},
    {"luminosite", -255, {255, 254, 0}, K},
    {"luminosite", 40, {200, 230, 0}, {240, 255, 40}},
    {"luminosite", 0.5, {0, 254, 255}, {0, 254, 255}},
    {"luminosite", -0.5, {0, 1, 255}, {0, 0, 254}},  // -0.5 clamps to 0, 0.5 and 254.5 truncate
    {"luminosite", 40.9, {10, 214, 215}, {50, 254, 255}},
    {"contraste", 1, {0, 128, 255}, {0, 128, 255}},
    {"contraste", 0, {0, 77, 255}, {128, 128, 128}},
    {"contraste", 0.5, {0, 1, 255}, {64, 64, 191}},
    {"contraste", 10, {115, 116, 140}, {0, 8, 248}},
    {"contraste", 10, {141, 0, 255}, {255, 0, 255}},
    {"contraste", 1.1, {18, 128, 28}, {6, 128, 17}},  // 6.99999999999998 and 17.99999999999998 truncate
    {"round", 40, {0, 20, 21}, {0, 0, 40}},
    {"round", 40, {60, 61, 235}, {40, 80, 240}},
    {"round", 40, {255, 240, 239}, {240, 240, 240}},
    {"round", 70, {35, 36, 245}, {0, 70, 210}},
    {"round", 70, {246, 255, 105}, {255, 255, 70}},  // 280 saturates; 105 is half a step above 70: down
    {"round", 7, {3, 4, 10}, {0, 7, 7}},
    {"round", 1, {0, 100, 255}, {0, 100, 255}},
    {"floor", 40, {39, 79, 255}, {0, 40, 240}},
    {"floor", 1, {0, 100, 255}, {0, 100, 255}},
    {"ceil", 40, {0, 39, 240}, {40, 40, 255}},
    {"ceil", 40, {40, 41, 200}, {80, 80, 240}},
    {"ceil", 1, {0, 100, 255}, {1, 101, 255}},
    {"quantization", 1, {255, 128, 127}, {112, 0, 112}},
    {"quantization", 2, {255, 128, 127}, {192, 128, 64}},
    {"quantization", 3, {255, 0x3F, 0xE1}, {0xE0, 0x20, 0xE0}},
    {"quantization", 4, {0x9F, 0x0F, 0xFF}, {0x90, 0x00, 0xF0}},
    {"quantization", 0, {0x9F, 0x0F, 0xFF}, {0x9F, 0x0F, 0xFF}},
    {"quantization", 5, {0x9F, 0x0F, 0xFF}, {0x9F, 0x0F, 0xFF}},
};

TEST(PointFilters, WorkedValues) {
    for (const Worked& c : worked) {
        for (bool fast : {false, true}) {
            PixbufPtr src = make_uniform(3, 2, c.in);
            // No row of the table expects (9, 9, 9), so a filter that writes nothing, or a
            // misspelt name in run(), fails.
            PixbufPtr dst = make_uniform(3, 2, {9, 9, 9});
            run(c.filter, c.param, fast, src.get(), dst.get());
            // (2, 1) is the last pixel of the last row, which a loop stopping short would miss.
            EXPECT_EQ(rgb_text(pixel(dst.get(), 2, 1)), rgb_text(c.out))
                << (fast ? "" : "reference::") << c.filter << " " << c.param << " on " << rgb_text(c.in);
        }
    }
}

// A step of 0 has no multiples: every posterisation leaves the destination as it was.
TEST(PointFilters, StepZeroLeavesDestinationUnchanged) {
    PixbufPtr src = make_noise(9, 7, 1);
    // These must be names run() knows: an unknown one also leaves the destination unchanged and
    // would pass here.
    for (const char* f : {"round", "floor", "ceil"})
        for (bool fast : {false, true}) {
            // Another seed than the source's, so that copying the source over would show.
            PixbufPtr dst = make_noise(9, 7, 2), before = copy_of(dst.get());
            run(f, 0, fast, src.get(), dst.get());
            EXPECT_TRUE(same_pixels(before.get(), dst.get(), std::string(fast ? "" : "reference ") + f + " step 0"));
        }
}

// Sources: the photographs (one with alpha) and noise pictures whose rows are
// padded. Destinations: same size, and on the smaller sources also smaller and
// larger with alpha, prefilled with noise so that unwritten pixels show.
TEST(PointFilters, FastMatchesReferenceOnPhotographsNoiseAndSizes) {
    struct Source {
        std::string name;
        PixbufPtr picture;
        // Whether destinations smaller and larger than the picture are tried as well.
        bool other_sizes;
    };
    std::vector<Source> sources;
    sources.push_back({"chelsea.png", load_test_photo("chelsea.png"), false});
    sources.push_back({"coffee.png crop", load_test_photo("coffee.png:250,150,120x90"), false});
    sources.push_back({"astronaut-small-alpha.png", load_test_photo("astronaut-small-alpha.png"), true});
    sources.push_back({"noise 37x23", make_noise(37, 23, 5), true});
    sources.push_back({"noise 37x23 alpha", make_noise(37, 23, 6, true), true});
    // The sources are loaded once and only read; whatever a filter overwrites is a copy.
    for (const Versions& v : all_versions()) {
        for (const Source& source : sources) {
            GdkPixbuf* photo = source.picture.get();
            // Stops the test if a photograph did not load, before its size is asked for.
            ASSERT_TRUE(photo);
            const std::string on = v.name + " on " + source.name;
            const int w = gdk_pixbuf_get_width(photo), h = gdk_pixbuf_get_height(photo);
            // Starting from copies gives both the source's size and alpha, and whatever a filter
            // leaves unwritten then matches the in-place runs below.
            PixbufPtr two = copy_of(photo), fast = copy_of(photo);
            v.ref(photo, two.get());
            v.fast(photo, fast.get());
            // Fatal, since the reference result is also the yardstick for both in-place checks.
            ASSERT_TRUE(same_pixels(two.get(), fast.get(), on));
            // Each pixel is read before it is written: in place equals two pictures.
            PixbufPtr fast_in_place = copy_of(photo), ref_in_place = copy_of(photo);
            v.fast(fast_in_place.get(), fast_in_place.get());
            v.ref(ref_in_place.get(), ref_in_place.get());
            EXPECT_TRUE(same_pixels(two.get(), ref_in_place.get(), "reference " + on + " in place"));
            EXPECT_TRUE(same_pixels(two.get(), fast_in_place.get(), on + " in place"));
            if (!source.other_sizes) continue;
            // For the 37x23 noise these are 30x11 and 40x28, so width and height both differ from
            // the source.
            for (auto [dw, dh, alpha] : {std::tuple{w - 7, h / 2, false}, {w + 3, h + 5, true}}) {
                // Both versions start from the same noise, so a pixel written by just one of them
                // shows as a difference.
                PixbufPtr fast_dst = make_noise(dw, dh, 3, alpha), ref_dst = copy_of(fast_dst.get());
                v.fast(photo, fast_dst.get());
                v.ref(photo, ref_dst.get());
                ASSERT_TRUE(same_pixels(ref_dst.get(), fast_dst.get(),
                                        on + " into " + std::to_string(dw) + "x" + std::to_string(dh) +
                                            (alpha ? " alpha" : "")));
            }
        }
    }
}

TEST(PointFilters, InvalidPicturesAreIgnored) {
    // The one picture serves as destination and as source and is not restored between filters:
    // after a stray write every later entry fails too, and the first name reported is the one to
    // look at.
    PixbufPtr pic = make_noise(5, 4, 8), before = copy_of(pic.get());
    for (const Versions& v : all_versions()) {
        v.fast(nullptr, pic.get());
        v.ref(nullptr, pic.get());
        v.fast(pic.get(), nullptr);
        v.ref(pic.get(), nullptr);
        // Leaves no picture to compare; the call just has to return.
        v.fast(nullptr, nullptr);
        EXPECT_TRUE(same_pixels(before.get(), pic.get(), v.name + " with a null picture"));
    }
}

}  // namespace
