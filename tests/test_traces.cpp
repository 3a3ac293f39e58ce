// The filters' traces and Canny's debug pictures can be turned off for one
// thread, without changing a single pixel of the result.
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "filtres/registre.h"
#include "filtres/traces.h"
#include "test_util.h"

namespace {

// Checks the trace switch by running each filter case twice, first with traces on and then under a
// TracesCoupees, and comparing printed text, files left in tmp/ and pixels. A table row goes
// through the registry to become an Appel, which a helper runs with stdout captured. The fixture
// gives every case its own working directory, so counting the files in tmp/ tells what that case
// wrote. A separate test covers nesting and the switch's limit to its own thread.
struct CasTrace {
    const char* filtre;
    const char* options;
    const char* trace;  // a line the filter prints when traces are on
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasTrace.
void PrintTo(const CasTrace& c, std::ostream* os) { *os << c.filtre << " " << c.options; }

const CasTrace CAS_TRACES[] = {
    {"blur", "", "Normalisation du filtre blur : sum=10.000000\n"},
    {"edges", "--kernels 11,15", "contour_n()\n"},
    {"smart-blur", "--directions N,E", "filter_smart_edged_blur(): end.\n"},
    {"cartoon", "", "contour_n()\n"},
    {"canny", "", "Normalisation du filtre blur : sum=159.000000\n"},
};

// Runs one filter version on a copy of 'src' and returns what it printed.
std::string lancer(const Appel& appel, GdkPixbuf* src, PixbufPtr* resultat) {
    *resultat = copy_of(src);
    testing::internal::CaptureStdout();
    // The destination starts as a copy of the source, so pixels a filter leaves alone are equal in
    // both runs and cannot cause a false difference.
    appel(src, resultat->get());
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

class TracesFiltre : public ::testing::TestWithParam<CasTrace> {
protected:
    // Canny writes its stage pictures into tmp/ of the working directory:
    // each case runs in a folder of its own that has one.
    void SetUp() override {
        // Saved before the g_chdir below, since TearDown needs it to go back.
        ancien_ = g_get_current_dir();
        dossier_ = g_dir_make_tmp("atelier-traces-XXXXXX", nullptr);
        ASSERT_NE(dossier_, nullptr);
        ASSERT_EQ(g_chdir(dossier_), 0);
        ASSERT_EQ(g_mkdir("tmp", 0700), 0);
    }
    void TearDown() override {
        // g_rmdir removes only empty directories, so the pictures go first, then tmp, then the
        // folder itself once the process has left it. For filters that write no picture, g_unlink
        // just fails and its result is ignored.
        for (const char* f : {"tmp/canny_1_noise_reduction.jpg", "tmp/canny_2_edge_directions.jpg",
                              "tmp/canny_3_non_maxima_suppression.jpg"})
            g_unlink(f);
        g_rmdir("tmp");
        g_chdir(ancien_);
        g_rmdir(dossier_);
        g_free(dossier_);
        g_free(ancien_);
    }
    static int fichiers_tmp() {
        int n = 0;
        GDir* d = g_dir_open("tmp", 0, nullptr);
        // -1 keeps an unreadable tmp/ distinct from an empty one, which counts 0 because GDir
        // skips "." and "..".
        if (d == nullptr) return -1;
        while (g_dir_read_name(d) != nullptr) ++n;
        g_dir_close(d);
        return n;
    }
    gchar* ancien_ = nullptr;
    gchar* dossier_ = nullptr;
};

TEST_P(TracesFiltre, CoupeesSurCeFilSansChangerLesPixels) {
    const CasTrace& c = GetParam();
    const FiltreRegistre* f = registre_trouver(c.filtre);
    ASSERT_NE(f, nullptr) << c.filtre;
    Reglages r;
    std::string erreur;
    ASSERT_TRUE(registre_regler_texte(*f, c.options, &r, &erreur)) << erreur;
    PixbufPtr src = make_noise(37, 23, 5);
    for (Version v : {Version::Rapide, Version::Reference}) {
        const char* version = v == Version::Rapide ? "fast" : "reference";
        // Built once per version and used for both runs, so only the switch differs between them.
        const Appel appel = f->preparer(r, v);
        PixbufPtr avec, sans;
        const std::string dit = lancer(appel, src.get(), &avec);
        EXPECT_NE(dit.find(c.trace), std::string::npos) << c.filtre << " " << version << " printed: " << dit;
        // Counted before the deletion below, which empties tmp/ so that the silent run must leave
        // it at 0.
        const int fichiers_avec = fichiers_tmp();
        for (const char* fichier : {"tmp/canny_1_noise_reduction.jpg", "tmp/canny_2_edge_directions.jpg",
                                    "tmp/canny_3_non_maxima_suppression.jpg"})
            g_unlink(fichier);
        std::string muet;
        {
            // The inner block ends this object's life before the check that traces are back on.
            TracesCoupees coupees;
            EXPECT_FALSE(filtres_traces_actives());
            muet = lancer(appel, src.get(), &sans);
        }
        EXPECT_TRUE(filtres_traces_actives()) << "the switch outlived its scope";
        EXPECT_EQ(muet, "") << c.filtre << " " << version << " printed with traces off";
        EXPECT_EQ(fichiers_tmp(), 0) << c.filtre << " " << version << " wrote into tmp/ with traces off";
        if (std::string(c.filtre) == "canny") {
            EXPECT_EQ(fichiers_avec, 3) << version << " Canny with traces on writes its three stage pictures";
        }
        EXPECT_TRUE(same_pixels(avec.get(), sans.get(), std::string(c.filtre) + " " + version + " with traces off"));
    }
}

INSTANTIATE_TEST_SUITE_P(Filtres, TracesFiltre, ::testing::ValuesIn(CAS_TRACES),
                         [](const auto& info) {
                             // Test names accept no hyphen: "smart-blur" becomes "smart_blur".
                             std::string n = info.param.filtre;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

// Another thread's switch leaves this thread's traces alone, and switches
// nest.
TEST(Traces, ParFilEtEmboitees) {
    // Starts as true, so the later EXPECT_FALSE passes only if the thread really stored false.
    bool ailleurs = true;
    std::thread autre([&] {
        TracesCoupees coupees;
        {
            TracesCoupees encore;
        }
        // Read after the inner switch has ended but while the outer one still lives.
        ailleurs = filtres_traces_actives();
    });
    // Joining first makes the thread's write to ailleurs visible here without a data race.
    autre.join();
    EXPECT_FALSE(ailleurs) << "an inner switch turned the traces back on when it ended";
    EXPECT_TRUE(filtres_traces_actives()) << "a switch on another thread silenced this one";
    testing::internal::CaptureStdout();
    filtres_trace("x=%d\n", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "x=3\n");
}

}  // namespace
