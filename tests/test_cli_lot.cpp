// atelier-cli beyond one filter on one file: chains, batches, pipes, the
// version and kernel listings, encoder options. The tool runs as a separate
// process in a temporary folder.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>
#include <vector>

#include "cli_util.h"
#include "test_util.h"

namespace {

// Pictures shared by the cases of one suite: a crop of a photograph (real
// edges) and one with alpha, written as PNG into the suite's folder.
class CliFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempFolder>();
        PixbufPtr photo = load_test_photo("chelsea.png");
        PixbufPtr crop(gdk_pixbuf_new_subpixbuf(photo.get(), 180, 60, 64, 48));
        ASSERT_TRUE(gdk_pixbuf_save(crop.get(), at("in.png").c_str(), "png", nullptr, nullptr));
        PixbufPtr alpha = load_test_photo("astronaut-small-alpha.png");
        PixbufPtr alpha_crop(gdk_pixbuf_new_subpixbuf(alpha.get(), 40, 40, 50, 30));
        ASSERT_TRUE(gdk_pixbuf_save(alpha_crop.get(), at("alpha.png").c_str(), "png", nullptr, nullptr));
    }
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override {
        if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
    }
    // Files made by a case go; the suite's pictures stay.
    void TearDown() override {
        for (const std::string& n : entries_of(folder_->path()))
            if (n != "in.png" && n != "alpha.png") remove_tree(at(n));
    }
    static std::string at(const std::string& name) { return *folder_ / name; }
    static CliResult run(const std::string& args, const std::string& input = std::string()) {
        return run_cli(folder_->path(), args, input);
    }
    static PixbufPtr load(const std::string& name) {
        return PixbufPtr(gdk_pixbuf_new_from_file(at(name).c_str(), nullptr));
    }
    static std::unique_ptr<TempFolder> folder_;
};
std::unique_ptr<TempFolder> CliFiles::folder_;

// ---------------------------------------------------------------------------
// Chains: "A , B IN OUT" writes what "A IN T" then "B T OUT" write.

struct ChainCase {
    const char* input;
    std::vector<const char*> filters;  // each with its options
};

void PrintTo(const ChainCase& c, std::ostream* os) {
    for (const char* f : c.filters) *os << f << " , ";
    *os << c.input;
}

class Chains : public CliFiles, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chains, EqualTheFiltersRunOneAfterTheOther) {
    const ChainCase& c = GetParam();
    std::string chain;
    std::string previous = c.input;
    for (std::size_t i = 0; i < c.filters.size(); ++i) {
        chain += (i ? " , " : "") + std::string(c.filters[i]);
        const std::string next = "step" + std::to_string(i) + ".png";
        const CliResult r = run(std::string(c.filters[i]) + " " + previous + " " + next);
        ASSERT_EQ(r.status, 0) << c.filters[i] << ": " << r.err;
        previous = next;
    }
    const CliResult r = run(chain + " " + c.input + " chained.png");
    ASSERT_EQ(r.status, 0) << chain << ": " << r.err;
    EXPECT_EQ(r.err, "") << chain;
    PixbufPtr expected = load(previous);
    PixbufPtr got = load("chained.png");
    ASSERT_TRUE(expected && got) << chain;
    EXPECT_TRUE(same_pixels(expected.get(), got.get(), chain));
    // Same pixels through the same encoder at the same level: same bytes.
    EXPECT_EQ(file_bytes(at("chained.png")), file_bytes(at(previous))) << chain;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Chains,
    ::testing::Values(ChainCase{"in.png", {"grey"}},
                      ChainCase{"in.png", {"blur --kernel gaussian_blur", "edges --kernels 11,13"}},
                      ChainCase{"in.png", {"blur", "blur", "blur --kernel more_blur"}},
                      ChainCase{"alpha.png", {"pixelate --block 4", "bw --threshold 90"}},
                      // Options of every run may stand in any part of the chain.
                      ChainCase{"in.png", {"contrast --value 2", "pastel --mode floor", "quantize --level 2"}},
                      ChainCase{"in.png", {"noise-reduction", "canny --low 5 --high 30"}},
                      ChainCase{"in.png", {"smart-blur --directions N,S", "circle --x 30 --y 20 --radius 10"}}));

struct UsageCase {
    const char* args;
    const char* message;  // part of the one line on standard error
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.args; }

class ChainErrors : public CliFiles, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ChainErrors, AreUsageErrorsThatWriteNothing) {
    const UsageCase& c = GetParam();
    const std::vector<std::string> before = entries_of(folder_->path());
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": got " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args << ": no filter should have run";
    EXPECT_EQ(entries_of(folder_->path()), before) << c.args;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ChainErrors,
    ::testing::Values(UsageCase{"grey , in.png out.png", "unknown filter 'in.png'"},
                      UsageCase{"grey , , blur in.png out.png", "a filter name is needed on each side of ','"},
                      UsageCase{", grey in.png out.png", "a filter name is needed on each side of ','"},
                      UsageCase{"grey in.png out.png ,", "a filter name is needed on each side of ','"},
                      UsageCase{"grey in.png , blur out.png", "grey: 'in.png' is not an option; the files come after"},
                      UsageCase{"grey , sharpen in.png out.png", "unknown filter 'sharpen'"},
                      UsageCase{"grey , blur --kernel box in.png out.png", "--kernel: 'box' is not one of"},
                      UsageCase{"grey , edges in.png out.png", "edges: --kernels is required"},
                      UsageCase{"grey , blur --time in.png", "blur: expected INPUT and OUTPUT, got 1 file argument"},
                      UsageCase{"grey --compression 10 in.png out.png", "--compression: 10 is out of range (valid: 0..9)"},
                      UsageCase{"grey --compression 1 in.png out.jpg", "--compression applies to .png outputs only"}));

// ---------------------------------------------------------------------------
// Encoder options.

// PNG: the level changes the size, never the pixels; the default is level 3.
TEST_F(CliFiles, PngCompressionLevelChangesTheSizeNotThePixels) {
    for (const char* level : {"0", "3", "9"}) {
        const CliResult r = run(std::string("blur in.png out-") + level + ".png --compression " + level);
        ASSERT_EQ(r.status, 0) << level << ": " << r.err;
    }
    ASSERT_EQ(run("blur in.png out-default.png").status, 0);
    PixbufPtr stored = load("out-0.png");
    for (const char* name : {"out-3.png", "out-9.png", "out-default.png"}) {
        PixbufPtr p = load(name);
        ASSERT_TRUE(stored && p) << name;
        EXPECT_TRUE(same_pixels(stored.get(), p.get(), name));
    }
    EXPECT_GT(file_bytes(at("out-0.png")).size(), file_bytes(at("out-3.png")).size());
    EXPECT_GE(file_bytes(at("out-3.png")).size(), file_bytes(at("out-9.png")).size());
    EXPECT_EQ(file_bytes(at("out-default.png")), file_bytes(at("out-3.png")));
}

// ---------------------------------------------------------------------------
// Version: the project's, and the libraries this process runs on (the tests
// load the same ones).

TEST_F(CliFiles, VersionNamesTheProgramAndTheLibrariesItRunsOn) {
    const CliResult r = run("--version");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = std::string("atelier-cli ") + ATELIER_VERSION + "\nGLib " +
                                 std::to_string(glib_major_version) + "." + std::to_string(glib_minor_version) + "." +
                                 std::to_string(glib_micro_version) + ", gdk-pixbuf " +
                                 std::to_string(gdk_pixbuf_major_version) + "." +
                                 std::to_string(gdk_pixbuf_minor_version) + "." +
                                 std::to_string(gdk_pixbuf_micro_version) + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(run("--version extra").status, 2);
}

}  // namespace
