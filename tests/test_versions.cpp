// Every filter of the registry, fast against reference, byte for byte, on
// every kind of picture a filter meets: a photograph crop, padded rows with
// alpha, one pixel, one row, one column, a smaller and a larger destination,
// and in place. The pictures are small so that the reference runs in
// milliseconds; the sizes where tiling and threads matter are tested on the
// fast path in the filters' own files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <omp.h>

#include "filtres/algorithmes.h"
#include "filtres/noyaux.h"
#include "filtres/reference.h"
#include "filtres/registre.h"
#include "filtres/simd.h"
#include "filtres/traces.h"
#include "simd_util.h"
#include "test_util.h"

namespace {

// Settings beyond the registry's examples, so that every option and every
// branch of a filter's call meets every picture kind.
const std::map<std::string, std::vector<const char*>>& extra_settings() {
    static const std::map<std::string, std::vector<const char*>> extra = {
        {"bw", {"--threshold 0", "--threshold 255"}},
        {"brightness", {"--value -40.5", "--value 0.5", "--value 255"}},
        {"contrast", {"--value 0", "--value 2.2", "--value -1.5"}},
        {"pastel", {"--step 1 --mode ceil", "--step 7", "--step 70 --mode round", "--step 255 --mode floor"}},
        {"quantize", {"--level 1", "--level 2", "--level 3"}},
        {"pixelate", {"--block 1", "--block 7", "--block 100"}},
        {"blur",
         {"--kernel slight_blur", "--kernel very_little_blur", "--kernel more_blur", "--kernel gaussian_blur"}},
        {"edges", {"--kernels 0,1,2", "--kernels 50 --max", "--kernels 43"}},
        {"gradient", {"--kernel 0", "--kernel 43"}},
        {"cartoon", {"--family kirsch --level 255", "--kernel 0 --level 1"}},
        {"smart-blur",
         {"--size 3 --sensitivity 0 --directions E", "--size 30 --family kirsch --directions N,S",
          "--size 2 --sensitivity 100 --family croix", "--size 2 --sensitivity 0 --family kirsch --directions N",
          "--size 4 --sensitivity 100 --family prewitt_a --directions NO,E",
          "--size 7 --sensitivity 8.5 --family scharr --directions N,SO,S", "--size 9 --sensitivity 1000 --directions N,S"}},
        {"median", {"--size 3"}},
        {"morphology",
         {"--operation dilate", "--operation open --shape cross", "--operation erode --size 5 --iterations 20",
          "--operation close --size 5 --iterations 9"}},
        {"canny",
         {"--blur normal_blur --family sobel --low 0 --high 0", "--family kirsch --low 40 --high 20",
          "--blur very_little_blur --family scharr --low 255 --high 255"}},
        {"circle", {"--x 10 --y 8 --radius 6 --colour 0,255,0", "--x 0 --y 0 --radius 0", "--x -3 --y 40 --radius 9"}},
    };
    return extra;
}

struct Settings {
    std::string filter, options;
    int row;  // for the test name
};

void PrintTo(const Settings& s, std::ostream* os) { *os << s.filter << " " << s.options; }

std::vector<Settings> every_setting() {
    std::vector<Settings> all;
    for (const FiltreRegistre& f : registre_filtres()) {
        std::vector<std::string> options(f.exemples.begin(), f.exemples.end());
        const auto extra = extra_settings().find(f.nom);
        if (extra != extra_settings().end()) options.insert(options.end(), extra->second.begin(), extra->second.end());
        for (std::size_t i = 0; i < options.size(); ++i) all.push_back({f.nom, options[i], static_cast<int>(i)});
    }
    return all;
}

enum class Kind { PhotoCrop, PaddedAlpha, OnePixel, OneRow, OneColumn, SmallerDestination, LargerDestination, InPlace };

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::PhotoCrop: return "PhotoCrop";
        case Kind::PaddedAlpha: return "PaddedAlpha";
        case Kind::OnePixel: return "OnePixel";
        case Kind::OneRow: return "OneRow";
        case Kind::OneColumn: return "OneColumn";
        case Kind::SmallerDestination: return "SmallerDestination";
        case Kind::LargerDestination: return "LargerDestination";
        case Kind::InPlace: return "InPlace";
    }
    return "?";
}

// A 41 x 29 crop of a photograph, away from its borders, as a picture of its
// own.
PixbufPtr photo_crop() {
    static const PixbufPtr photo = load_test_photo("chelsea.png");
    if (!photo) return PixbufPtr();
    PixbufPtr part(gdk_pixbuf_new_subpixbuf(photo.get(), 200, 100, 41, 29));
    return copy_of(part.get());
}

// The source of a kind, and the destination both versions start from (noise,
// so that pixels a filter should leave alone show when written).
struct Pictures {
    PixbufPtr source, destination;
};

Pictures pictures_for(Kind k) {
    switch (k) {
        case Kind::PhotoCrop:
        case Kind::InPlace: return {photo_crop(), make_noise(41, 29, 2)};
        case Kind::PaddedAlpha: return {make_padded_noise(23, 17, 3, true, 5), make_padded_noise(23, 17, 4, true, 3)};
        case Kind::OnePixel: return {make_noise(1, 1, 5), make_noise(1, 1, 6)};
        case Kind::OneRow: return {make_noise(19, 1, 7), make_noise(19, 1, 8)};
        case Kind::OneColumn: return {make_noise(1, 19, 9), make_noise(1, 19, 10)};
        case Kind::SmallerDestination: return {make_noise(29, 21, 11), make_noise(22, 10, 12)};
        case Kind::LargerDestination: return {make_noise(29, 21, 13), make_noise(33, 26, 14, true)};
    }
    return {};
}

class FastAgainstReference : public ::testing::TestWithParam<std::tuple<Settings, Kind>> {};

TEST_P(FastAgainstReference, SameBytes) {
    const auto& [settings, kind] = GetParam();
    const FastAndReference v = registry_versions(settings.filter, settings.options);
    ASSERT_TRUE(v.fast && v.reference) << v.name;
    Pictures p = pictures_for(kind);
    ASSERT_TRUE(p.source && p.destination) << kind_name(kind);
    const std::string what = v.name + " on " + kind_name(kind);
    // The traces are the commands' business; the pixels are the same either way.
    TracesCoupees sans_traces;
    if (kind == Kind::InPlace) {
        PixbufPtr fast = copy_of(p.source.get()), ref = copy_of(p.source.get());
        v.fast(fast.get(), fast.get());
        v.reference(ref.get(), ref.get());
        EXPECT_TRUE(same_pixels(ref.get(), fast.get(), what));
        return;
    }
    // A destination of the source's size is written whole: the reference
    // starts from other noise, so that a pixel either version leaves alone
    // shows (atelier-cli writes into pictures that earlier runs left as they
    // were).
    const bool whole = kind == Kind::PhotoCrop || kind == Kind::OnePixel || kind == Kind::OneRow ||
                       kind == Kind::OneColumn;
    PixbufPtr ref = whole ? make_noise(gdk_pixbuf_get_width(p.destination.get()),
                                       gdk_pixbuf_get_height(p.destination.get()), 99)
                          : copy_of(p.destination.get());
    PixbufPtr source_before = copy_of(p.source.get());
    v.fast(p.source.get(), p.destination.get());
    v.reference(p.source.get(), ref.get());
    EXPECT_TRUE(same_pixels(ref.get(), p.destination.get(), what));
    EXPECT_TRUE(same_pixels(source_before.get(), p.source.get(), what + ": the source changed"));
    if (kind == Kind::PaddedAlpha) {
        EXPECT_EQ(padding_written(p.destination.get()), -1) << what << ": the fast version wrote into a row's padding";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Registry, FastAgainstReference,
    ::testing::Combine(::testing::ValuesIn(every_setting()),
                       ::testing::Values(Kind::PhotoCrop, Kind::PaddedAlpha, Kind::OnePixel, Kind::OneRow,
                                         Kind::OneColumn, Kind::SmallerDestination, Kind::LargerDestination,
                                         Kind::InPlace)),
    [](const ::testing::TestParamInfo<std::tuple<Settings, Kind>>& i) {
        return test_name(std::get<0>(i.param).filter + "_" + std::to_string(std::get<0>(i.param).row) + "_" +
                         kind_name(std::get<1>(i.param)));
    });

// Where size matters, on the largest photograph shipped with the tests (600 x
// 400): the fast version's bands, tiles and thread shares must not show in
// its result. Every setting of the table, fast path only: one thread, an odd
// count and all threads give the same bytes, into destinations of different
// noise (every pixel written, wherever the bands and tiles fall).
class FastOnWholePhotograph : public ::testing::TestWithParam<Settings> {};

TEST_P(FastOnWholePhotograph, SameBytesWhateverTheThreadCount) {
    const FastAndReference v = registry_versions(GetParam().filter, GetParam().options);
    ASSERT_TRUE(v.fast) << v.name;
    static const PixbufPtr photo = load_test_photo("coffee.png");
    ASSERT_TRUE(photo);
    TracesCoupees sans_traces;
    const int threads_before = omp_get_max_threads();
    PixbufPtr all = make_noise(600, 400, 21);
    v.fast(photo.get(), all.get());
    for (int threads : {1, 3}) {
        omp_set_num_threads(threads);
        PixbufPtr some = make_noise(600, 400, 30 + threads);
        v.fast(photo.get(), some.get());
        EXPECT_TRUE(same_pixels(all.get(), some.get(), v.name + " on coffee.png, " + std::to_string(threads) +
                                                            " thread(s) against " + std::to_string(threads_before)));
    }
    omp_set_num_threads(threads_before);
}

INSTANTIATE_TEST_SUITE_P(Registry, FastOnWholePhotograph, ::testing::ValuesIn(every_setting()),
                         [](const ::testing::TestParamInfo<Settings>& i) {
                             return test_name(i.param.filter + "_" + std::to_string(i.param.row));
                         });

// And once per filter, at its first example, against the reference on a
// whole photograph (451 x 300), so that a band or tile boundary that only a
// picture of that size crosses is compared with the definition.
class FastAgainstReferenceOnWholePhotograph : public ::testing::TestWithParam<std::string> {};

TEST_P(FastAgainstReferenceOnWholePhotograph, SameBytes) {
    const FiltreRegistre* f = registre_trouver(GetParam());
    ASSERT_NE(f, nullptr);
    const FastAndReference v = registry_versions(f->nom, f->exemples.at(0));
    ASSERT_TRUE(v.fast && v.reference) << v.name;
    const PixbufPtr photo = load_test_photo("chelsea.png");
    ASSERT_TRUE(photo);
    TracesCoupees sans_traces;
    PixbufPtr fast = make_noise(451, 300, 22), ref = copy_of(fast.get());
    v.fast(photo.get(), fast.get());
    v.reference(photo.get(), ref.get());
    EXPECT_TRUE(same_pixels(ref.get(), fast.get(), v.name + " on chelsea.png"));
}

std::vector<std::string> filter_names() {
    std::vector<std::string> n;
    for (const FiltreRegistre& f : registre_filtres()) n.push_back(f.nom);
    return n;
}

INSTANTIATE_TEST_SUITE_P(Registry, FastAgainstReferenceOnWholePhotograph, ::testing::ValuesIn(filter_names()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return test_name(i.param); });

// Pictures of 16 MiB and more take other paths (stores around the caches,
// other bands): at each filter's first example, the fast version writes
// every pixel of a 2400 x 2400 result, whatever the destination held before.
class FastOnLargePicture : public ::testing::TestWithParam<std::string> {};

TEST_P(FastOnLargePicture, WritesEveryPixel) {
    const FiltreRegistre* f = registre_trouver(GetParam());
    ASSERT_NE(f, nullptr);
    const FastAndReference v = registry_versions(f->nom, f->exemples.at(0));
    ASSERT_TRUE(v.fast) << v.name;
    static const PixbufPtr photo = [] {
        const PixbufPtr small = load_test_photo("coffee.png");
        return PixbufPtr(small ? gdk_pixbuf_scale_simple(small.get(), 2400, 2400, GDK_INTERP_BILINEAR) : nullptr);
    }();
    ASSERT_TRUE(photo);
    TracesCoupees sans_traces;
    PixbufPtr black = pixbuf_rgb_new(2400, 2400), white = pixbuf_rgb_new(2400, 2400);
    gdk_pixbuf_fill(black.get(), 0x000000ff);
    gdk_pixbuf_fill(white.get(), 0xffffffff);
    v.fast(photo.get(), black.get());
    v.fast(photo.get(), white.get());
    EXPECT_TRUE(same_pixels(black.get(), white.get(), v.name + " on 2400x2400, into black against into white"));
}

INSTANTIATE_TEST_SUITE_P(Registry, FastOnLargePicture, ::testing::ValuesIn(filter_names()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return test_name(i.param); });

// Every filter of the registry has settings in the table above.
TEST(FastAgainstReferenceTable, CoversEveryFilter) {
    std::map<std::string, int> rows;
    for (const Settings& s : every_setting()) ++rows[s.filter];
    for (const FiltreRegistre& f : registre_filtres()) EXPECT_GT(rows[f.nom], 0) << f.nom;
    for (const auto& [filter, options] : extra_settings())
        EXPECT_NE(registre_trouver(filter), nullptr) << "extra settings for an unknown filter " << filter;
}

// Every vectorised routine is reached through simd_choisir, and the copy it
// chooses is the one in use: the table's fast versions, run once more, run
// that copy of every routine and never the other. Run with ATELIER_SIMD=sse2
// (the ctest entry versions.portable, which runs the whole table so), that
// is every portable copy; imposed by a test, the same.
void expect_every_routine_ran(Simd copie) {
    simd_oublier_courses();
    TracesCoupees sans_traces;
    static const PixbufPtr photo = load_test_photo("coffee.png");
    ASSERT_TRUE(photo);
    for (const Settings& s : every_setting()) {
        const FastAndReference v = registry_versions(s.filter, s.options);
        ASSERT_TRUE(v.fast) << v.name;
        for (Kind k : {Kind::PhotoCrop, Kind::PaddedAlpha, Kind::OneRow, Kind::SmallerDestination, Kind::InPlace}) {
            Pictures p = pictures_for(k);
            if (k == Kind::InPlace)
                v.fast(p.source.get(), p.source.get());
            else
                v.fast(p.source.get(), p.destination.get());
        }
        PixbufPtr whole = make_noise(600, 400, 21), in_place = copy_of(photo.get());
        v.fast(photo.get(), whole.get());
        v.fast(in_place.get(), in_place.get());
    }
    // Weights that are not small integers, and blur kernels whose columns
    // are not symmetric, take routines of their own, which no kernel of the
    // library reaches: the library's entries with such weights, against the
    // reference too.
    Filtre moitie;
    get_filtre(0, &moitie);
    for (auto& ligne : moitie)
        for (float& poids : ligne) poids *= 0.5f;
    FiltreFlou fraction = {};
    fraction[1][2] = 0.5;
    fraction[2][2] = 3;
    FiltreFlou coin = {};  // integers, but its columns are not symmetric
    coin[2][2] = 170;
    coin[0][4] = 16;
    Filtre sobel;
    get_filtre(BASE_SOBEL, &sobel);
    using Appel = std::function<void(GdkPixbuf*, GdkPixbuf*)>;
    const struct {
        const char* name;
        Appel fast, reference;
        bool in_place;
    } weights[] = {
        {"blur, a weight of 0.5", [&](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &fraction); },
         [&](GdkPixbuf* s, GdkPixbuf* d) { reference::flou(s, d, &fraction); }, false},
        {"canny, a blur kernel of one corner",
         [&](GdkPixbuf* s, GdkPixbuf* d) { algorithme_canny(s, d, &coin, &sobel, 20, 40); },
         [&](GdkPixbuf* s, GdkPixbuf* d) { reference::algorithme_canny(s, d, &coin, &sobel, 20, 40); }, false},
        {"contour_max, kernel 0 halved", [&](GdkPixbuf* s, GdkPixbuf* d) { contour_max(s, d, &moitie); },
         [&](GdkPixbuf* s, GdkPixbuf* d) { reference::contour_max(s, d, &moitie); }, false},
        {"contour_n, kernel 0 halved, in place", [&](GdkPixbuf* s, GdkPixbuf* d) { contour_n(s, d, &moitie, 1); },
         [&](GdkPixbuf* s, GdkPixbuf* d) { reference::contour_n(s, d, &moitie, 1); }, true},
    };
    for (const auto& w : weights) {
        PixbufPtr fast = w.in_place ? copy_of(photo.get()) : make_noise(600, 400, 23);
        PixbufPtr ref = copy_of(fast.get());
        w.fast(w.in_place ? fast.get() : photo.get(), fast.get());
        w.reference(w.in_place ? ref.get() : photo.get(), ref.get());
        EXPECT_TRUE(same_pixels(ref.get(), fast.get(), std::string(w.name) + " (" + nom_simd(copie) + ") on coffee.png"));
    }
    const Simd autre = copie == Simd::avx2 ? Simd::sse2 : Simd::avx2;
    for (int i = 0; i < NOMBRE_DE_ROUTINES; ++i) {
        const Routine r = static_cast<Routine>(i);
        EXPECT_TRUE(simd_a_couru(r, copie)) << nom_routine(r) << ": its " << nom_simd(copie) << " copy never ran";
        EXPECT_FALSE(simd_a_couru(r, autre)) << nom_routine(r) << ": its " << nom_simd(autre) << " copy ran while "
                                             << nom_simd(copie) << " was in use";
    }
}

TEST(FastAgainstReferenceTable, RunsTheCopyInUseOfEveryRoutine) {
    const char* e = std::getenv("ATELIER_SIMD");
    if (e != nullptr && std::strcmp(e, "sse2") == 0) {
        EXPECT_EQ(simd_actif(), Simd::sse2) << "ATELIER_SIMD=sse2 does not choose the portable copy";
    }
    expect_every_routine_ran(simd_actif());
}

TEST(FastAgainstReferenceTable, RunsThePortableCopyOfEveryRoutineWhenImposed) {
    const AvecSimd portable(Simd::sse2);
    expect_every_routine_ran(Simd::sse2);
}

}  // namespace
