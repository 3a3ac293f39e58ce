// Where Canny's stage pictures go: the window's tmp/ by default, elsewhere
// or nowhere for the thread that chooses so.
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <string>
#include <thread>
#include <vector>

#include "cli_util.h"
#include "filtres/canny_images_etapes.h"
#include "filtres/registre.h"
#include "test_util.h"

namespace {

// Kept in sorted order, since the tests compare whole folder listings with vectors built from it
// and vector equality depends on order.
const std::vector<std::string> STAGE_NAMES = {"canny_1_noise_reduction", "canny_2_edge_directions",
                                              "canny_3_non_maxima_suppression"};

// Each case in a folder of its own holding tmp/, as the working directory.
class CannyStages : public ::testing::TestWithParam<Version> {
protected:
    // A failed ASSERT here skips the test body but TearDown still runs, so the old working
    // directory is saved before anything can fail.
    void SetUp() override {
        gchar* ancien = g_get_current_dir();
        previous_ = ancien;
        g_free(ancien);
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_EQ(g_chdir(folder_.path().c_str()), 0);
        ASSERT_EQ(g_mkdir("tmp", 0700), 0);
        Reglages r;
        std::string message;
        ASSERT_TRUE(registre_regler_texte(*registre_trouver("canny"), "--family sobel --low 5 --high 20", &r, &message))
            << message;
        canny_ = registre_trouver("canny")->preparer(r, GetParam());
    }
    // Runs before the members are destroyed, so the process has already left the folder when
    // folder_ goes away.
    void TearDown() override { g_chdir(previous_.c_str()); }

    // Each call draws into a fresh black picture of the source's size, so results of two runs can
    // be compared without one overwriting the other.
    PixbufPtr run() {
        PixbufPtr dst = make_uniform(41, 29, {0, 0, 0});
        canny_(src_.get(), dst.get());
        return dst;
    }
    const char* version() const { return GetParam() == Version::Rapide ? "fast" : "reference"; }

    TempFolder folder_;
    std::string previous_;
    PixbufPtr src_ = make_noise(41, 29, 3);
    Appel canny_;
};

TEST_P(CannyStages, GoToTmpByDefaultNowhereWhenSoChosen) {
    PixbufPtr by_default = run();
    std::vector<std::string> jpeg;
    for (const std::string& n : STAGE_NAMES) jpeg.push_back(n + ".jpg");
    EXPECT_EQ(entries_of("tmp"), jpeg) << version();
    // Emptied so that the next listing shows only what the second run writes.
    for (const std::string& n : jpeg) g_remove(("tmp/" + n).c_str());

    // Declared outside the block because the picture is compared after the choice has ended.
    PixbufPtr without;
    {
        EtapesCannyVers nowhere(nullptr);
        without = run();
    }
    EXPECT_EQ(entries_of("tmp"), std::vector<std::string>{}) << version() << " wrote stage pictures";
    // Also catches stage pictures dropped into the working directory itself.
    EXPECT_EQ(entries_of("."), std::vector<std::string>{"tmp"}) << version();
    EXPECT_TRUE(same_pixels(by_default.get(), without.get(), std::string("canny without stages, ") + version()));
}

TEST_P(CannyStages, GoAsPngIntoTheChosenFolder) {
    ASSERT_EQ(g_mkdir("stages", 0700), 0);
    {
        // The second argument is put straight before the stage name, giving for example
        // stages/photo.canny_1_noise_reduction.png.
        EtapesCannyVers there("stages", "photo.");
        run();
        EXPECT_EQ(there.echec(), "");
    }
    std::vector<std::string> png;
    for (const std::string& n : STAGE_NAMES) png.push_back("photo." + n + ".png");
    EXPECT_EQ(entries_of("stages"), png) << version();
    EXPECT_EQ(entries_of("tmp"), std::vector<std::string>{}) << version();
    // The stage pictures are the same for both versions of the detector.
    for (Version other : {Version::Rapide, Version::Reference}) {
        // The settings must match those in SetUp, or the pictures would differ for a reason other
        // than the version. One of the two passes compares the tested version with itself.
        Reglages r;
        std::string message;
        ASSERT_TRUE(registre_regler_texte(*registre_trouver("canny"), "--family sobel --low 5 --high 20", &r, &message));
        // Made and removed in each pass, as g_mkdir fails on a folder that already exists.
        ASSERT_EQ(g_mkdir("other", 0700), 0);
        {
            EtapesCannyVers there("other");
            PixbufPtr dst = make_uniform(41, 29, {0, 0, 0});
            registre_trouver("canny")->preparer(r, other)(src_.get(), dst.get());
        }
        for (const std::string& n : STAGE_NAMES) {
            PixbufPtr a(gdk_pixbuf_new_from_file(("stages/photo." + n + ".png").c_str(), nullptr));
            PixbufPtr b(gdk_pixbuf_new_from_file(("other/" + n + ".png").c_str(), nullptr));
            // Loading gives null for a missing or unreadable file, so this must stop the test
            // before the pixels are compared.
            ASSERT_TRUE(a && b) << n;
            EXPECT_TRUE(same_pixels(a.get(), b.get(), n + ", " + version() + " against the other version"));
        }
        remove_tree("other");
    }
}

TEST_P(CannyStages, AFailedWriteIsKeptForTheCaller) {
    EtapesCannyVers missing("no-such-folder");
    run();
    // The three are written side by side: the first to fail is kept.
    EXPECT_TRUE(g_regex_match_simple("^cannot write 'no-such-folder/canny_[123]_[a-z_]+\\.png': folder "
                                     "'no-such-folder' does not exist$",
                                     missing.echec().c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
        << version() << ": " << missing.echec();
    // A failed write does not fall back to the default folder.
    EXPECT_EQ(entries_of("tmp"), std::vector<std::string>{}) << version();
}

// The choice is the thread's own and nests.
TEST_P(CannyStages, ChoiceIsPerThreadAndNests) {
    {
        EtapesCannyVers nowhere(nullptr);
        {
            EtapesCannyVers inner(nullptr);
        }
        // The end of the inner choice must bring back the outer one, not the default.
        EXPECT_FALSE(canny_etapes_voulues()) << "an inner choice undid the outer one";
        std::thread other([this] { run(); });
        // Joined inside the block, so the outer choice stays in force during the whole run of the
        // other thread.
        other.join();
    }
    EXPECT_EQ(entries_of("tmp").size(), 3u) << version() << ": another thread's choice silenced this one";
    EXPECT_TRUE(canny_etapes_voulues());
}

// The lambda names the cases, as in Filtres/CannyStages.ChoiceIsPerThreadAndNests/fast.
INSTANTIATE_TEST_SUITE_P(Filtres, CannyStages, ::testing::Values(Version::Rapide, Version::Reference),
                         [](const auto& info) { return info.param == Version::Rapide ? "fast" : "reference"; });

}  // namespace
