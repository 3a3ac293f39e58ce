// atelier-cli's chains in memory: the pictures kept between steps, runs and
// pictures of a batch, and the results written into them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "filtres/traces.h"
#include "test_util.h"
#include "traitement/chaine.h"

namespace {

// The calls of a chain, each "filter options", fast versions.
std::vector<Appel> chain_of(const std::vector<std::pair<std::string, std::string>>& steps) {
    std::vector<Appel> calls;
    for (const auto& [filter, options] : steps) calls.push_back(registry_versions(filter, options).fast);
    return calls;
}

// The chain run step by step into fresh pictures, as the filters' tests run
// them.
PixbufPtr step_by_step(const std::vector<Appel>& calls, GdkPixbuf* source) {
    PixbufPtr previous = copy_of(source);
    for (const Appel& call : calls) {
        PixbufPtr next = make_uniform(gdk_pixbuf_get_width(source), gdk_pixbuf_get_height(source), {0, 0, 0});
        call(previous.get(), next.get());
        previous = std::move(next);
    }
    return previous;
}

TEST(ReserveImages, GivesBackAKeptPictureOfTheSameLayoutOnly) {
    ReserveImages reserve(2);
    PixbufPtr a = reserve.prendre(30, 20);
    ASSERT_TRUE(a);
    EXPECT_FALSE(gdk_pixbuf_get_has_alpha(a.get()));
    GdkPixbuf* kept = a.get();
    reserve.rendre(std::move(a));
    EXPECT_EQ(reserve.gardees(), 1u);
    PixbufPtr again = reserve.prendre(30, 20);
    EXPECT_EQ(again.get(), kept) << "the kept 30x20 picture should have been given back";
    // Another size: a new picture, and the kept one of the old size goes, so
    // that the reserve never adds to what its users held.
    reserve.rendre(std::move(again));
    PixbufPtr other = reserve.prendre(31, 20);
    ASSERT_TRUE(other);
    EXPECT_EQ(gdk_pixbuf_get_width(other.get()), 31);
    EXPECT_EQ(reserve.gardees(), 0u);

    // Refused: alpha, a view into another picture, a picture held elsewhere.
    reserve.rendre(make_noise(30, 20, 1, true));
    PixbufPtr whole = make_noise(40, 30, 2);
    reserve.rendre(PixbufPtr(gdk_pixbuf_new_subpixbuf(whole.get(), 0, 0, 30, 20)));
    PixbufPtr shared = make_noise(30, 20, 3);
    g_object_ref(shared.get());
    reserve.rendre(PixbufPtr(shared.get()));
    EXPECT_EQ(reserve.gardees(), 0u);

    // Beyond the capacity the oldest goes.
    PixbufPtr p1 = make_noise(30, 20, 4), p2 = make_noise(30, 20, 5), p3 = make_noise(30, 20, 6);
    GdkPixbuf* second = p2.get();
    GdkPixbuf* third = p3.get();
    reserve.rendre(std::move(p1));
    reserve.rendre(std::move(p2));
    reserve.rendre(std::move(p3));
    EXPECT_EQ(reserve.gardees(), 2u);
    PixbufPtr t1 = reserve.prendre(30, 20), t2 = reserve.prendre(30, 20);
    EXPECT_TRUE((t1.get() == second && t2.get() == third) || (t1.get() == third && t2.get() == second));
}

struct ChainCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> steps;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ChainIntoKeptPictures : public ::testing::TestWithParam<ChainCase> {};

// Runs of --repeat and pictures of a batch write into the pictures earlier
// runs left, of every content: the results are those of fresh pictures.
TEST_P(ChainIntoKeptPictures, GivesTheSameBytesAsFreshPictures) {
    const ChainCase& c = GetParam();
    TracesCoupees sans_traces;
    const std::vector<Appel> calls = chain_of(c.steps);
    const PixbufPtr photo = load_test_photo("chelsea.png");
    ASSERT_TRUE(photo);
    const int w = gdk_pixbuf_get_width(photo.get()), h = gdk_pixbuf_get_height(photo.get());
    const PixbufPtr expected = step_by_step(calls, photo.get());

    ReserveImages reserve(2);
    reserve.rendre(make_noise(w, h, 7));
    reserve.rendre(make_noise(w, h, 8));
    std::string message;
    for (int run = 0; run < 3; ++run) {
        PixbufPtr got = appliquer_chaine(calls, photo.get(), &message, &reserve);
        ASSERT_TRUE(got) << message;
        EXPECT_TRUE(same_pixels(expected.get(), got.get(), std::string(c.name) + ", run " + std::to_string(run)));
        reserve.rendre(std::move(got));
    }
    // The source given away is written into by the chain's later steps.
    PixbufPtr owned = copy_of(photo.get());
    PixbufPtr got = appliquer_chaine(calls, std::move(owned), &message, &reserve);
    ASSERT_TRUE(got) << message;
    EXPECT_TRUE(same_pixels(expected.get(), got.get(), std::string(c.name) + ", from a source given away"));
    // And without a reserve.
    got = appliquer_chaine(calls, photo.get(), &message);
    ASSERT_TRUE(got) << message;
    EXPECT_TRUE(same_pixels(expected.get(), got.get(), std::string(c.name) + ", no reserve"));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ChainIntoKeptPictures,
    ::testing::Values(ChainCase{"grey", {{"grey", ""}}},
                      ChainCase{"blur_edges", {{"blur", "--kernel gaussian_blur"}, {"edges", "--kernels 11,13"}}},
                      ChainCase{"grey_blur_canny", {{"grey", ""}, {"blur", ""}, {"canny", ""}}},
                      ChainCase{"circle_pixelate_smart_blur",
                                {{"circle", "--x 30 --y 20 --radius 10"}, {"pixelate", "--block 7"},
                                 {"smart-blur", "--directions N,S"}}}),
    [](const ::testing::TestParamInfo<ChainCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A cancel raised while a filter runs: the filter ends, no other starts,
// and the chain gives no picture.
TEST(ChainCancel, StopsBetweenTwoFilters) {
    std::atomic<bool> annulation{false};
    int lances = 0;
    const Appel marque = [&](GdkPixbuf* src, GdkPixbuf* dst) {
        ++lances;
        gdk_pixbuf_copy_area(src, 0, 0, gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), dst, 0, 0);
        annulation.store(true);
    };
    PixbufPtr source = make_uniform(8, 6, {10, 20, 30});
    std::string message;
    EXPECT_FALSE(appliquer_chaine({marque, marque, marque}, std::move(source), &message, nullptr, &annulation));
    EXPECT_EQ(lances, 1);
    EXPECT_EQ(message, "cancelled");
    // Without the flag raised the whole chain runs.
    annulation.store(false);
    lances = 0;
    const Appel compte = [&](GdkPixbuf* src, GdkPixbuf* dst) {
        ++lances;
        gdk_pixbuf_copy_area(src, 0, 0, gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), dst, 0, 0);
    };
    EXPECT_TRUE(appliquer_chaine({compte, compte, compte}, make_uniform(8, 6, {1, 2, 3}), &message, nullptr, &annulation));
    EXPECT_EQ(lances, 3);
}

}  // namespace
