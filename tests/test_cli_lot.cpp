// atelier-cli beyond one filter on one file: chains, batches, pipes, the
// version and kernel listings, encoder options. The tool runs as a separate
// process in a temporary folder.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filtres/noyaux.h"
#include "filtres/registre.h"
#include "traitement/lot.h"
#include "cli_util.h"
#include "fichiers_util.h"
#include "test_util.h"

namespace {

// Pictures shared by the cases of one suite: a crop of a photograph (real
// edges) and one with alpha, written as PNG into the suite's folder.
class CliFiles : public ::testing::Test {
protected:
    // Runs once for each suite built on this fixture, before its first case. The cases take in.png
    // and alpha.png as given, and anything that changed them would reach the later cases of the
    // suite.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TempFolder>();
        PixbufPtr photo = load_test_photo("chelsea.png");
        // A sub-pixbuf points into the photograph's pixels and holds a reference to it, so nothing
        // is copied before the save. The crop is 64 wide and 48 high; the test of Canny's stages
        // relies on that width.
        PixbufPtr crop(gdk_pixbuf_new_subpixbuf(photo.get(), 180, 60, 64, 48));
        ASSERT_TRUE(gdk_pixbuf_save(crop.get(), at("in.png").c_str(), "png", nullptr, nullptr));
        PixbufPtr alpha = load_test_photo("astronaut-small-alpha.png");
        PixbufPtr alpha_crop(gdk_pixbuf_new_subpixbuf(alpha.get(), 40, 40, 50, 30));
        ASSERT_TRUE(gdk_pixbuf_save(alpha_crop.get(), at("alpha.png").c_str(), "png", nullptr, nullptr));
    }
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override {
        // A skip in SetUp keeps the body of the case from running, while TearDown still runs.
        if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
    }
    // Files made by a case go; the suite's pictures stay.
    void TearDown() override {
        // Cases reuse names such as out.png and out, and several compare folder listings, so
        // leftovers of one case would change the result of the next.
        for (const std::string& n : entries_of(folder_->path()))
            if (n != "in.png" && n != "alpha.png") remove_tree(at(n));
    }
    static std::string at(const std::string& name) { return *folder_ / name; }
    // Arguments are paths relative to the suite's folder, in which the tool is started. The
    // messages the tests look for, such as 'in/broken.jpg', are relative for the same reason.
    static CliResult run(const std::string& args, const std::string& input = std::string()) {
        return run_cli(folder_->path(), args, input);
    }
    // A file that is missing or cannot be decoded gives a null pointer and the reason is dropped,
    // so callers assert the pointer before they compare pixels.
    static PixbufPtr load(const std::string& name) {
        return PixbufPtr(gdk_pixbuf_new_from_file(at(name).c_str(), nullptr));
    }
    // One pointer serves all the suites derived from this class. That works because suites run one
    // after the other and each resets it at its end; at() needs it to be set.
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

// WithParamInterface adds GetParam() to a fixture that already derives from Test, so the
// parameterised suites here can share CliFiles and its pictures.
class Chains : public CliFiles, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chains, EqualTheFiltersRunOneAfterTheOther) {
    const ChainCase& c = GetParam();
    std::string chain;
    std::string previous = c.input;
    // Builds the chain and runs its steps in the same pass. For blur, blur and "blur --kernel
    // more_blur" the chain is "blur , blur , blur --kernel more_blur", and the steps leave
    // step0.png, step1.png and step2.png, each read by the next step.
    for (std::size_t i = 0; i < c.filters.size(); ++i) {
        chain += (i ? " , " : "") + std::string(c.filters[i]);
        // The steps go through PNG because it is lossless: a lossy format in between would change
        // the pixels the next filter reads, and the chain could not equal the steps.
        const std::string next = "step" + std::to_string(i) + ".png";
        const CliResult r = run(std::string(c.filters[i]) + " --strip " + previous + " " + next);
        ASSERT_EQ(r.status, 0) << c.filters[i] << ": " << r.err;
        previous = next;
    }
    // --strip: each file would otherwise carry the recipe that made it.
    const CliResult r = run(chain + " --strip " + c.input + " chained.png");
    ASSERT_EQ(r.status, 0) << chain << ": " << r.err;
    EXPECT_EQ(r.err, "") << chain;
    // After the loop previous names the last step's file, the result the whole chain has to
    // reproduce.
    PixbufPtr expected = load(previous);
    PixbufPtr got = load("chained.png");
    ASSERT_TRUE(expected && got) << chain;
    EXPECT_TRUE(same_pixels(expected.get(), got.get(), chain));
    // Same pixels through the same encoder at the same level: same bytes.
    EXPECT_TRUE(same_bytes(file_bytes(at(previous)), file_bytes(at("chained.png")), chain));
}

// The first case is a chain of one filter, which has no comma at all; the alpha.png case carries
// transparency through two steps.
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

// The command lines here have to be refused before any filter starts. The suite is instantiated a
// second time further down, with the cases for --stages.
class ChainErrors : public CliFiles, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ChainErrors, AreUsageErrorsThatWriteNothing) {
    const UsageCase& c = GetParam();
    // The listing is taken before the run and compared after it, so an output or a temporary file
    // left by a refused run shows up.
    const std::vector<std::string> before = entries_of(folder_->path());
    const CliResult r = run(c.args);
    // Status 2 stands for a command line that cannot be accepted; runs that fail on a file or on
    // their input give 1 in the tests below.
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": got " << r.err;
    // Exactly one newline means the message is a single complete line, without a usage text after
    // it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args << ": no filter should have run";
    EXPECT_EQ(entries_of(folder_->path()), before) << c.args;
}

// The word after a comma is read as a filter name, which is why "grey , in.png out.png" complains
// of an unknown filter 'in.png'. File names are accepted after the last filter and nowhere
// earlier, and each error names the filter or option concerned.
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

// PNG: the level changes the size, never the pixels; the default is level 1.
TEST_F(CliFiles, PngCompressionLevelChangesTheSizeNotThePixels) {
    for (const char* level : {"0", "1", "3", "9"}) {
        const CliResult r = run(std::string("blur in.png out-") + level + ".png --compression " + level);
        ASSERT_EQ(r.status, 0) << level << ": " << r.err;
    }
    ASSERT_EQ(run("blur in.png out-default.png").status, 0);
    // Level 0 stores the data without compressing it, which makes this file both the reference for
    // the pixels and the upper end for the sizes.
    PixbufPtr stored = load("out-0.png");
    for (const char* name : {"out-1.png", "out-3.png", "out-9.png", "out-default.png"}) {
        PixbufPtr p = load(name);
        ASSERT_TRUE(stored && p) << name;
        EXPECT_TRUE(same_pixels(stored.get(), p.get(), name));
    }
    EXPECT_GT(file_bytes(at("out-0.png")).size(), file_bytes(at("out-3.png")).size());
    // Equality is allowed here: on a picture this small, level 9 may find nothing more to gain
    // than level 3 did.
    EXPECT_GE(file_bytes(at("out-3.png")).size(), file_bytes(at("out-9.png")).size());
    EXPECT_TRUE(same_bytes(file_bytes(at("out-1.png")), file_bytes(at("out-default.png")), "default level"));
}

// A result of three equal channels everywhere is a grey PNG (a third of the
// bytes), the same RGB once read; others stay RGB. Standard output alike.
TEST_F(CliFiles, GreyResultsAreWrittenAsGreyPng) {
    struct Run {
        const char* args;
        int colour_type;  // IHDR: 0 grey, 2 RGB
    };
    // The cases cover a grey result, a black and white one, a grey result followed by a filter
    // that keeps the channels equal, a colour result that has to stay RGB, and a grey result sent
    // to standard output.
    for (const Run& c : {Run{"grey in.png out.png", 0}, Run{"bw in.png out.png", 0},
                         Run{"grey , blur in.png out.png", 0}, Run{"blur in.png out.png", 2},
                         Run{"grey in.png - --format png", 0}}) {
        std::string args = c.args;
        // A dash between two spaces marks the run that writes to standard output; in that case
        // --format follows the dash.
        const bool pipe = args.find(" - ") != std::string::npos;
        const CliResult r = run(args);
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        const std::string bytes = pipe ? r.out : file_bytes(at("out.png"));
        if (pipe) {
            // The piped bytes are put into a file so that load() can decode them in the same way
            // as out.png.
            ASSERT_TRUE(g_file_set_contents(at("piped.png").c_str(), bytes.data(), bytes.size(), nullptr));
        }
        ASSERT_GT(bytes.size(), 25u) << c.args;
        // The colour type is byte 25 of a PNG: 8 bytes of signature, 4 of length, 4 for the name
        // IHDR, 4 of width, 4 of height and 1 of bit depth come first, 25 in all. The size check
        // above keeps the index in range.
        EXPECT_EQ(static_cast<unsigned char>(bytes[25]), c.colour_type) << c.args;
        // Makes the same run with a BMP output as the reference. "grey in.png - --format png" is
        // cut at " - " and becomes "grey in.png out.bmp"; the option has to go, since it would
        // contradict the .bmp name.
        std::string bmp = args.substr(0, args.find(pipe ? " - " : " out.png")) + " out.bmp";
        ASSERT_EQ(run(bmp).status, 0) << bmp;
        // gdk-pixbuf turns a grey PNG into RGB when it loads it, so the two pictures can be
        // compared channel by channel whatever the colour type in the file.
        PixbufPtr expected = load("out.bmp"), got = load(pipe ? "piped.png" : "out.png");
        ASSERT_TRUE(expected && got) << c.args;
        EXPECT_FALSE(gdk_pixbuf_get_has_alpha(got.get())) << c.args;
        EXPECT_TRUE(same_pixels(expected.get(), got.get(), c.args));
    }
}

// ---------------------------------------------------------------------------
// Version: the project's, and the libraries this process runs on (the tests
// load the same ones).

TEST_F(CliFiles, VersionNamesTheProgramAndTheLibrariesItRunsOn) {
    const CliResult r = run("--version");
    ASSERT_EQ(r.status, 0) << r.err;
    // These are variables of the loaded libraries, not the upper-case macros fixed at compile
    // time, so the expected text follows the libraries present when the test runs.
    const std::string expected = std::string("atelier-cli ") + ATELIER_VERSION + "\nGLib " +
                                 std::to_string(glib_major_version) + "." + std::to_string(glib_minor_version) + "." +
                                 std::to_string(glib_micro_version) + ", gdk-pixbuf " +
                                 std::to_string(gdk_pixbuf_major_version) + "." +
                                 std::to_string(gdk_pixbuf_minor_version) + "." +
                                 std::to_string(gdk_pixbuf_micro_version) + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    // --version takes no argument: a further word is a usage error.
    EXPECT_EQ(run("--version extra").status, 2);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Pipes: "-" reads standard input, writes standard output.

struct PipeCase {
    const char* args;     // "-" for standard input or output
    bool input_on_stdin;  // in.png's bytes on standard input
    const char* same_as;  // the same run between files, writing file-out
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.args; }

// Each case makes two runs, one through a pipe and one between files, and compares both the
// picture and the text the filters print.
class Pipes : public CliFiles, public ::testing::WithParamInterface<PipeCase> {};

// The picture through a pipe is the file the same run writes, byte for byte;
// the filters' traces go to standard error instead of mixing with it.
TEST_P(Pipes, CarryThePictureAndNothingElse) {
    const PipeCase& c = GetParam();
    const CliResult r = run(c.args, c.input_on_stdin ? file_bytes(at("in.png")) : std::string());
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    // file-out has no extension to tell the format, so each of these reference runs gives --format
    // itself.
    const CliResult f = run(c.same_as);
    ASSERT_EQ(f.status, 0) << c.same_as << ": " << f.err;
    // Output goes to standard output when "-" is the last word or is followed directly by an
    // option. "blur - out.png" meets neither test, because there the dash is the input; in "- -
    // --format png" the second dash matches.
    const bool to_stdout = cli_words(c.args).back() == "-" || std::string(c.args).find(" - --") != std::string::npos;
    if (to_stdout) {
        EXPECT_TRUE(same_bytes(file_bytes(at("file-out")), r.out, std::string(c.args) + ": standard output"));
        // The text that a run between files prints on standard output has to appear on standard
        // error here, unchanged, since standard output carries the picture.
        EXPECT_EQ(r.err, f.out) << c.args;
    } else {
        EXPECT_TRUE(same_bytes(file_bytes(at("file-out")), file_bytes(at("out.png")), c.args));
        // With a file as output the traces stay on standard output, even when the input came from
        // a pipe.
        EXPECT_EQ(r.out, f.out) << c.args;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Pipes,
    ::testing::Values(PipeCase{"blur - out.png", true, "blur in.png file-out --format png"},
                      PipeCase{"blur in.png - --format png", false, "blur in.png file-out --format png"},
                      PipeCase{"edges --kernels 11,12 , grey - - --format png", true,
                               "edges --kernels 11,12 , grey in.png file-out --format png"},
                      PipeCase{"grey in.png - --format jpg --quality 80", false,
                               "grey in.png file-out --format jpg --quality 80"},
                      PipeCase{"grey in.png - --format tiff", false, "grey in.png file-out --format tiff"},
                      PipeCase{"grey in.png - --format bmp", false, "grey in.png file-out --format bmp"},
                      PipeCase{"grey in.png - --format png --compression 9", false,
                               "grey in.png file-out --format png --compression 9"}));

struct FailureCase {
    const char* args;
    const char* input;  // bytes on standard input
    int status;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.args; }

// Runs refused with their reason: the exit status, the message, nothing on
// standard output and no file made or changed.
class RefusedRuns : public CliFiles, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RefusedRuns, AreReportedAndWriteNothing) {
    const FailureCase& c = GetParam();
    // A plain file for the case that gives it as output folder. It is made before the listing, so
    // it counts as already there.
    ASSERT_TRUE(g_file_set_contents(at("plain").c_str(), "x", -1, nullptr));
    const std::vector<std::string> before = entries_of(folder_->path());
    const CliResult r = run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": got " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(entries_of(folder_->path()), before) << c.args;
}

// The first three command lines are wrong in themselves and give 2. In the others the command line
// is right and the input is not, which gives 1, with a message of its own when nothing at all came
// in.
INSTANTIATE_TEST_SUITE_P(
    Pipes, RefusedRuns,
    ::testing::Values(
        FailureCase{"grey in.png -", "", 2, "writing to standard output (-) needs --format png|jpg|jpeg|tiff|tif|bmp"},
        FailureCase{"grey in.png out.jpg --format png", "", 2, "'out.jpg' names a jpg file, not --format png"},
        FailureCase{"grey in.png - --format webp", "", 2, "--format: 'webp' is not one of png|jpg|jpeg|tiff|tif|bmp"},
        FailureCase{"grey - out.png", "", 1, "cannot read standard input: nothing came in (empty input)"},
        FailureCase{"grey - out.png", "not a picture", 1, "cannot read standard input"},
        FailureCase{"grey - - --format png", "not a picture", 1, "cannot read standard input"}));

// ---------------------------------------------------------------------------
// Batches.

class Batches : public CliFiles {
protected:
    // in/ holds two pictures, a file that is not one, and a text file that
    // is not a picture by its name (left alone).
    void SetUp() override {
        // The base class runs first because it decides whether the tool is there to be tested. The
        // two pictures below are copies of the suite's own, and TearDown removes the whole in/
        // folder after each case.
        CliFiles::SetUp();
        ASSERT_EQ(g_mkdir(at("in").c_str(), 0755), 0);
        // file_bytes returns temporaries; they live until the end of the full expression, so the
        // pointer stays valid for the whole call.
        ASSERT_TRUE(g_file_set_contents(at("in/a.png").c_str(), file_bytes(at("in.png")).data(),
                                        file_bytes(at("in.png")).size(), nullptr));
        ASSERT_TRUE(g_file_set_contents(at("in/b.png").c_str(), file_bytes(at("alpha.png")).data(),
                                        file_bytes(at("alpha.png")).size(), nullptr));
        // The name is a picture's and the content is not: a batch counts this file among its
        // pictures and fails on it, while notes.txt is not counted. That is where the "3" and the
        // "1 failed" expected below come from.
        ASSERT_TRUE(g_file_set_contents(at("in/broken.jpg").c_str(), "not a picture", -1, nullptr));
        ASSERT_TRUE(g_file_set_contents(at("in/notes.txt").c_str(), "notes", -1, nullptr));
    }
    // The bytes a single run of 'chain' writes for 'input'.
    std::string single(const std::string& chain, const std::string& input, const std::string& ext = ".png") {
        // The extension of this name picks the output format. The file is removed once its bytes
        // are read, so a later call does not meet it and folder listings are not disturbed.
        const std::string out = "single" + ext;
        const CliResult r = run(chain + " " + input + " " + out);
        EXPECT_EQ(r.status, 0) << chain << " " << input << ": " << r.err;
        std::string bytes = file_bytes(at(out));
        g_remove(at(out).c_str());
        return bytes;
    }
};

TEST_F(Batches, FolderWithABadFileWritesTheOthersAndFails) {
    // The default, one job and three jobs have to give the same files and the same counts: how the
    // work is spread must not show in the result.
    for (const char* jobs : {"", " --jobs 1", " --jobs 3"}) {
        const std::string chain = "blur --kernel gaussian_blur , edges --kernels 11,13";
        const CliResult r = run(chain + " --output-dir out in" + jobs);
        // One bad picture makes the whole batch end with 1, although the other two are written.
        EXPECT_EQ(r.status, 1) << jobs << ": " << r.err;
        EXPECT_EQ(entries_of(at("out")), (std::vector<std::string>{"a.png", "b.png"})) << jobs;
        EXPECT_TRUE(same_bytes(single(chain, "in/a.png"), file_bytes(at("out/a.png")), jobs));
        EXPECT_TRUE(same_bytes(single(chain, "in/b.png"), file_bytes(at("out/b.png")), jobs));
        EXPECT_NE(r.err.find("atelier-cli: cannot read 'in/broken.jpg': "), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("notes.txt"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("in/a.png -> out/a.png\n"), std::string::npos) << r.err;
        // The total is 3: a.png, b.png and broken.jpg.
        EXPECT_NE(r.err.find("atelier-cli: 2 of 3 pictures written to 'out' in "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(", 1 failed\n"), std::string::npos) << r.err;
        // The next round has to start without outputs, as a batch keeps the files it finds instead
        // of writing them again.
        remove_tree(at("out"));
    }
}

TEST_F(Batches, FilesAndFoldersMixWithTheFormatChosen) {
    // Neither out nor out/grey exists, so the tool has to make both levels. The chosen format
    // replaces the input's extension: a.png becomes a.jpg.
    const CliResult r = run("grey --output-dir out/grey in/a.png in/b.png --format jpg --quality 90");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(entries_of(at("out/grey")), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    // The single run gets its format from the .jpg name and the batch from --format; both ways
    // have to lead to the same encoder settings.
    EXPECT_TRUE(same_bytes(single("grey --quality 90", "in/a.png", ".jpg"), file_bytes(at("out/grey/a.jpg")), "a.jpg"));
    EXPECT_NE(r.err.find("atelier-cli: 2 of 2 pictures written to 'out/grey' in "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
}

TEST_F(Batches, ExistingOutputsAreKeptUnlessOverwrite) {
    ASSERT_EQ(g_mkdir(at("out").c_str(), 0755), 0);
    // The old output is a text that no run would produce, so any write to the file shows when it
    // is read back.
    ASSERT_TRUE(g_file_set_contents(at("out/a.png").c_str(), "previous", -1, nullptr));
    const CliResult kept = run("grey --output-dir out in/a.png in/b.png");
    // Kept as asked: not a failure.
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(file_bytes(at("out/a.png")), "previous");
    EXPECT_NE(kept.err.find("atelier-cli: 'out/a.png' exists already; kept (--overwrite replaces it)"),
              std::string::npos)
        << kept.err;
    // a.png is kept and b.png is written, hence 1 of 2. Kept files are counted apart from
    // failures, and that is why the status stays 0.
    EXPECT_NE(kept.err.find("atelier-cli: 1 of 2 pictures written to 'out' in "), std::string::npos) << kept.err;
    EXPECT_NE(kept.err.find(", 1 kept (they exist already; --overwrite replaces them)\n"), std::string::npos)
        << kept.err;
    EXPECT_EQ(kept.err.find("failed"), std::string::npos) << kept.err;
    // The same batch again: everything kept, nothing failed.
    const CliResult again = run("grey --output-dir out in/a.png in/b.png");
    // Now both outputs exist: 0 written, 2 kept, and still status 0, so a batch can be repeated
    // without being taken for a failed one.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("0 of 2 pictures written to 'out' in "), std::string::npos) << again.err;
    EXPECT_NE(again.err.find(", 2 kept"), std::string::npos) << again.err;
    // --quiet: nothing at all when nothing failed.
    EXPECT_EQ(run("grey --output-dir out in/a.png in/b.png --quiet").err, "");
    EXPECT_TRUE(same_bytes(single("grey", "in/b.png"), file_bytes(at("out/b.png")), "b.png"));

    const CliResult replaced = run("grey --output-dir out in/a.png in/b.png --overwrite");
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_TRUE(same_bytes(single("grey", "in/a.png"), file_bytes(at("out/a.png")), "a.png"));
    // An exact listing: a temporary file left behind by the replacement would appear here as a
    // third name.
    EXPECT_EQ(entries_of(at("out")), (std::vector<std::string>{"a.png", "b.png"})) << "no temporary file left";
}

TEST_F(Batches, TwoInputsOfOneNameAndUnwritableFormatsAreRefused) {
    ASSERT_EQ(g_mkdir(at("in2").c_str(), 0755), 0);
    PixbufPtr a = load("in.png");
    ASSERT_TRUE(gdk_pixbuf_save(a.get(), at("in2/a.png").c_str(), "png", nullptr, nullptr));
    // An .ico picture can be read, but it is not among the formats the tool writes, so without
    // --format its output has no format.
    ASSERT_TRUE(gdk_pixbuf_save(a.get(), at("in2/c.ico").c_str(), "ico", nullptr, nullptr));
    ASSERT_TRUE(gdk_pixbuf_save(a.get(), at("in2/d.tif").c_str(), "tiff", nullptr, nullptr));
    // Outputs take the file name of the input without its folder, so in/a.png and in2/a.png both
    // lead to out/a.png. The first one given is written and the second is refused; the good inputs
    // after it are still done.
    const CliResult r = run("grey --output-dir out in/a.png in2/a.png in2/c.ico in2/d.tif");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("'in2/a.png' would write 'out/a.png' as 'in/a.png' does"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no output format for 'c.ico'"), std::string::npos) << r.err;
    // A .tif input is written as .tif.
    EXPECT_EQ(entries_of(at("out")), (std::vector<std::string>{"a.png", "d.tif"}));
    EXPECT_TRUE(same_bytes(single("grey", "in/a.png"), file_bytes(at("out/a.png")), "a.png"));
    // --format gives every picture one.
    EXPECT_EQ(run("grey --output-dir out2 in2/c.ico in2/d.tif --format tif").status, 0);
    // With --format tif the .ico input is accepted too: c.ico becomes c.tif, and d.tif keeps its
    // name.
    EXPECT_EQ(entries_of(at("out2")), (std::vector<std::string>{"c.tif", "d.tif"}));
}

// A second instantiation of RefusedRuns; its prefix has to differ from the earlier "Pipes", or the
// test names would clash. The last case uses the file "plain" that the test body makes, and it is
// the one giving 1, as the command line itself is well formed.
INSTANTIATE_TEST_SUITE_P(
    Batches, RefusedRuns,
    ::testing::Values(
        FailureCase{"grey --output-dir out", "", 2, "--output-dir needs at least one INPUT"},
        FailureCase{"grey --output-dir out - in.png", "", 2, "'-' (standard input) cannot be part of a batch"},
        FailureCase{"grey --output-dir out in.png --repeat 2", "", 2, "--repeat and --time measure one picture"},
        FailureCase{"grey --output-dir out in.png --jobs 0", "", 2, "--jobs: 0 is out of range (valid: 1..1024)"},
        FailureCase{"grey --output-dir out in.png --format bmp --compression 2", "", 2,
                    "--compression applies to PNG output only"},
        FailureCase{"grey --output-dir plain in.png", "", 1, "cannot write into 'plain': it is not a folder"}));

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Sharing the cores: many small pictures run one thread each side by side, a
// few large ones share the cores between their filters' threads.

struct ShareCase {
    // jobs is the value of --jobs, 0 when the number is left to the program; left is the number of
    // pictures still to be done.
    int cores, jobs, left;
    int files, threads_each;
};

void PrintTo(const ShareCase& c, std::ostream* os) {
    *os << c.cores << " cores, --jobs " << c.jobs << ", " << c.left << " pictures left";
}

class CoreSharing : public ::testing::TestWithParam<ShareCase> {};

TEST_P(CoreSharing, KeepsEveryCoreBusyWithoutOversubscribing) {
    const ShareCase& c = GetParam();
    // The number of files is chosen first and the cores are then divided among them, rounding
    // down: 15 cores with 4 pictures left give 4 files of 3 threads, and 15 cores with 1 picture
    // give it all 15.
    const Partage p = partager_coeurs(c.cores, c.jobs, c.left);
    EXPECT_EQ(p.fichiers, c.files);
    EXPECT_EQ(p.fils_par_fichier, c.threads_each);
    // The product may exceed the cores when the files alone do: --jobs 40 on 15 cores gives 40
    // files of 1 thread, and 40 is within max(15, 40).
    EXPECT_LE(p.fichiers * p.fils_par_fichier, std::max(c.cores, p.fichiers));
}

// The edge cases are a --jobs below the core count (2 on 15 gives 7 threads each), one above it,
// and a core count of 0, which is treated as 1 so that at least one file and one thread come out.
INSTANTIATE_TEST_SUITE_P(Cli, CoreSharing,
                         ::testing::Values(ShareCase{15, 0, 100, 15, 1}, ShareCase{15, 0, 15, 15, 1},
                                           ShareCase{15, 0, 4, 4, 3}, ShareCase{15, 0, 1, 1, 15},
                                           ShareCase{16, 0, 2, 2, 8}, ShareCase{15, 2, 100, 2, 7},
                                           ShareCase{15, 40, 100, 40, 1}, ShareCase{1, 0, 5, 1, 1},
                                           ShareCase{0, 0, 3, 1, 1}));

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Kernels by name: the listing, and the names the kernel options take.

struct KernelName {
    const char* name;
    std::vector<int> ids;  // empty: no kernel has that name
};

void PrintTo(const KernelName& c, std::ostream* os) { *os << "'" << c.name << "'"; }

class KernelNames : public ::testing::TestWithParam<KernelName> {};

TEST_P(KernelNames, DesignateTheirKernels) {
    const KernelName& c = GetParam();
    // The vector starts with a value that is no kernel: if the function added to it instead of
    // replacing its content, the comparison below would fail.
    std::vector<int> ids{-99};
    const bool known = registre_noyaux_nommes(c.name, &ids);
    EXPECT_EQ(known, !c.ids.empty()) << c.name;
    if (known) {
        // The order counts as well as the members: a family name has to give its kernels by rising
        // identifier.
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

// A direction can be a number or a compass name: the sobel family starts at 11, so sobel-3 is 14,
// and sobel-SO is the same kernel. A bare family name gives its 8 kernels, and case does not
// matter. Numbers past the last kernel, directions past 7, unfinished names and a direction on a
// single kernel such as quick are refused.
INSTANTIATE_TEST_SUITE_P(
    Cli, KernelNames,
    ::testing::Values(KernelName{"0", {0}}, KernelName{"50", {50}}, KernelName{"laplacien_carre", {0}},
                      KernelName{"laplacien_octogonal", {1}}, KernelName{"quick", {2}}, KernelName{"croix-0", {3}},
                      KernelName{"croix-N", {3}}, KernelName{"sobel-3", {14}}, KernelName{"sobel-SO", {14}},
                      KernelName{"SOBEL-ne", {18}}, KernelName{"prewitt_a-E", {33}}, KernelName{"kirsch-7", {50}},
                      KernelName{"sobel", {11, 12, 13, 14, 15, 16, 17, 18}},
                      KernelName{"Kirsch", {43, 44, 45, 46, 47, 48, 49, 50}}, KernelName{"51", {}},
                      KernelName{"-1", {}}, KernelName{"sobel-8", {}}, KernelName{"sobel-", {}},
                      KernelName{"sobel-NNE", {}}, KernelName{"sobelx", {}}, KernelName{"", {}},
                      KernelName{"quick-0", {}}));

// Every short name leads back to its kernel, and the window's name is the
// registry's.
TEST(KernelNamesAll, ShortNamesRoundTrip) {
    for (int id = 0; id < NB_FILTRES; ++id) {
        std::vector<int> ids;
        // A fresh vector is used for each kernel, and the name has to lead to exactly one
        // identifier: a short name that was also a family name would give several.
        ASSERT_TRUE(registre_noyaux_nommes(registre_nom_court_noyau(id), &ids)) << id;
        EXPECT_EQ(ids, std::vector<int>{id}) << registre_nom_court_noyau(id);
    }
}

TEST_F(CliFiles, KernelListingShowsEveryTableWithBothNames) {
    const CliResult r = run("--kernels");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int id = 0; id < NB_FILTRES; ++id) {
        Filtre k;
        // The expected text is built from the same table the filters use, so a kernel that is
        // changed or added needs no change in this loop.
        get_filtre(id, &k);
        // As it lies over the picture: row j holds K[0][j], K[1][j], K[2][j].
        std::string table = registre_nom_court_noyau(id) + "  " + registre_nom_noyau(id) + "\n";
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                char cell[16];
                // %5g pads to five characters and drops useless zeros, so 1.0 is written as four
                // spaces and "1".
                std::snprintf(cell, sizeof cell, "%5g", static_cast<double>(k[i][j]));
                table += cell;
            }
            table += "\n";
        }
        // The newline in front ties the short name to the start of a line, so it cannot match the
        // end of a longer name.
        EXPECT_NE(r.out.find("\n" + table), std::string::npos) << "kernel " << id << " missing:\n" << table;
    }
    // One table is written out by hand. The loop above would accept a listing whose rows and
    // columns were exchanged together with its own indices; this one fixes the orientation.
    EXPECT_NE(r.out.find("sobel-0  Sobel direction 0 (11)\n    1    0   -1\n    2    0   -2\n    1    0   -1\n"),
              std::string::npos);

    // Kernels can be given in a comma list, as separate words, or both. Whatever the spelling
    // asked for, the listing shows the numbered short name: kirsch-NE appears as kirsch-7.
    const CliResult some = run("--kernels kirsch-NE,0 sobel");
    ASSERT_EQ(some.status, 0) << some.err;
    EXPECT_NE(some.out.find("kirsch-7  Kirsch direction 7 (50)"), std::string::npos);
    EXPECT_NE(some.out.find("laplacien_carre  laplacien carré (0)"), std::string::npos);
    EXPECT_NE(some.out.find("sobel-7  Sobel direction 7 (18)"), std::string::npos);
    // With names given, the listing holds those kernels alone; the families not asked for stay
    // out.
    EXPECT_EQ(some.out.find("scharr"), std::string::npos);

    const CliResult bad = run("--kernels sobel-9");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--kernels: 'sobel-9' is not a kernel"), std::string::npos) << bad.err;
}

// A kernel option given names runs the same kernels as given numbers.
struct SameRun {
    const char* by_name;
    const char* by_number;
};

void PrintTo(const SameRun& c, std::ostream* os) { *os << c.by_name; }

// Each case runs the same filter twice, with the kernels named and then numbered, and needs both
// output files to be identical.
class KernelOptions : public CliFiles, public ::testing::WithParamInterface<SameRun> {};

TEST_P(KernelOptions, TakeNamesAsTheirIdentifiers) {
    const SameRun& c = GetParam();
    // Neither run has --strip, so the recipe each file carries is compared as well: it must not
    // depend on how the kernels were spelled.
    const CliResult a = run(std::string(c.by_name) + " in.png named.png");
    const CliResult b = run(std::string(c.by_number) + " in.png numbered.png");
    ASSERT_EQ(a.status, 0) << c.by_name << ": " << a.err;
    ASSERT_EQ(b.status, 0) << c.by_number << ": " << b.err;
    EXPECT_TRUE(same_bytes(file_bytes(at("numbered.png")), file_bytes(at("named.png")), c.by_name));
}

// The cases take a whole family, a list mixing a compass name, a single kernel and a numbered
// direction (croix starts at 3, so croix-2 is 5), and options that accept one kernel.
INSTANTIATE_TEST_SUITE_P(
    Cli, KernelOptions,
    ::testing::Values(SameRun{"edges --kernels sobel", "edges --kernels 11,12,13,14,15,16,17,18"},
                      SameRun{"edges --kernels kirsch-NE,quick,croix-2", "edges --kernels 50,2,5"},
                      SameRun{"edges --kernels scharr-E --max", "edges --kernels 25 --max"},
                      SameRun{"gradient --kernel prewitt_b-3", "gradient --kernel 38"},
                      SameRun{"cartoon --kernel Sobel-O", "cartoon --kernel 13"}));

// Takes the same kind of case as ChainErrors, but checks just the status and the message, which
// may go on with the list of valid names.
class KernelOptionErrors : public CliFiles, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(KernelOptionErrors, NameTheValueAndTheValidNames) {
    const UsageCase& c = GetParam();
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": got " << r.err;
}

// A family name counts as its 8 kernels once expanded, so it is too many for --max and for options
// that take a single kernel. Those options still accept one member, such as sobel-0.
INSTANTIATE_TEST_SUITE_P(
    Cli, KernelOptionErrors,
    ::testing::Values(
        UsageCase{"edges --kernels sobel-9 in.png out.png",
                  "--kernels: 'sobel-9' is not a kernel (valid: identifiers 0..50 or names such as sobel-0"},
        UsageCase{"edges --kernels sobel --max in.png out.png", "--max applies to a single kernel, not to 8"},
        UsageCase{"gradient --kernel sobel in.png out.png",
                  "--kernel: 'sobel' names the 8 kernels of a family; give one, such as sobel-0"},
        UsageCase{"cartoon --kernel 51 in.png out.png", "--kernel: 51 is out of range (valid: 0..50)"}));

// ---------------------------------------------------------------------------
// Help for people: what each filter does in plain words first, the library
// function it runs after "See also".

class FilterHelp : public CliFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(FilterHelp, SaysWhatItDoesThenTheLibraryFunction) {
    const FiltreRegistre* f = registre_trouver(GetParam());
    // The rest of the test reads through this pointer, so a name missing from the registry has to
    // stop it here.
    ASSERT_NE(f, nullptr);
    const CliResult r = run(std::string(f->nom) + " --help");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string usage_end = "INPUT OUTPUT\n\n";
    const std::size_t start = r.out.find(usage_end);
    ASSERT_NE(start, std::string::npos) << r.out;
    // The summary has to come directly after the usage line and its blank line. The comparison
    // takes one character more than the summary, the newline, so a longer line that merely starts
    // with the summary fails.
    EXPECT_EQ(r.out.compare(start + usage_end.size(), std::strlen(f->resume) + 1, std::string(f->resume) + "\n"), 0)
        << r.out;
    // An assertion, because the strings built below would be undefined behaviour with a null
    // pointer.
    ASSERT_NE(f->voir_aussi, nullptr) << f->nom;
    EXPECT_NE(r.out.find(std::string("See also: ") + f->voir_aussi), std::string::npos) << r.out;
    // The first line is for people: no library function names in it.
    const std::string first(f->resume);
    // An underscore or an opening parenthesis serves as the sign of a function name, so a summary
    // for another filter has to do without both.
    EXPECT_EQ(first.find('_'), std::string::npos) << f->nom << ": " << first;
    EXPECT_EQ(first.find('('), std::string::npos) << f->nom << ": " << first;

    const CliResult help = run("--help");
    EXPECT_NE(help.out.find(std::string("  ") + f->nom), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(std::string(" ") + f->resume + "\n"), std::string::npos) << f->nom << " in --help";

    const CliResult list = run("--list");
    // --list gives three lines for each filter: the name, then the summary and the library
    // function, both indented by four spaces.
    EXPECT_NE(list.out.find(std::string(f->nom) + "\n    " + f->resume + "\n    see also: " + f->voir_aussi + "\n"),
              std::string::npos)
        << f->nom;
}

// The cases come from the registry, so a new filter is tested without being added here. The vector
// holds pointers to the registry's names, which have to stay valid for the whole run.
INSTANTIATE_TEST_SUITE_P(Cli, FilterHelp, ::testing::ValuesIn([] {
                             std::vector<const char*> noms;
                             for (const FiltreRegistre& f : registre_filtres()) noms.push_back(f.nom);
                             return noms;
                         }()),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             // GoogleTest accepts letters, digits and underscores in case names,
                             // so "smart-blur" becomes "smart_blur". Two filters that differ just
                             // in such a character would get the same name.
                             for (char& ch : n)
                                 if (!g_ascii_isalnum(ch)) ch = '_';
                             return n;
                         });

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Canny's stage pictures: only with --stages, whatever the working directory
// holds.

class CannyWithoutStages : public CliFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(CannyWithoutStages, WritesNothingButTheOutput) {
    // An existing tmp folder in the working directory must not lead Canny to write its stages
    // there; the test checks that it is still empty afterwards.
    ASSERT_EQ(g_mkdir(at("tmp").c_str(), 0755), 0);
    ASSERT_EQ(g_mkdir(at("in").c_str(), 0755), 0);
    ASSERT_TRUE(g_file_set_contents(at("in/a.png").c_str(), file_bytes(at("in.png")).data(),
                                    file_bytes(at("in.png")).size(), nullptr));
    const CliResult r = run(GetParam());
    ASSERT_EQ(r.status, 0) << GetParam() << ": " << r.err;
    EXPECT_EQ(entries_of(at("tmp")), std::vector<std::string>{}) << GetParam();
    std::vector<std::string> made;
    // What the test made itself is left out, so that made holds what the run added.
    for (const std::string& n : entries_of(folder_->path()))
        if (n != "in.png" && n != "alpha.png" && n != "tmp" && n != "in") made.push_back(n);
    // "out" is a file in the first three cases and the output folder in the batch case, so a
    // single expectation fits all four.
    EXPECT_EQ(made, std::vector<std::string>{"out"}) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Cli, CannyWithoutStages,
                         ::testing::Values("canny in.png out --format png", "canny --reference in.png out --format png",
                                           "grey , canny , blur in.png out --format bmp",
                                           "canny --output-dir out in"));

TEST_F(CliFiles, StagesGoAsPngIntoTheFolderAsked) {
    ASSERT_EQ(g_mkdir(at("tmp").c_str(), 0755), 0);
    // Neither st nor st/fast exists yet, so the tool has to make the whole path.
    const CliResult fast = run("canny --family sobel in.png out.png --stages st/fast");
    ASSERT_EQ(fast.status, 0) << fast.err;
    const CliResult ref = run("canny --family sobel in.png out-ref.png --stages st/ref --reference");
    ASSERT_EQ(ref.status, 0) << ref.err;
    // In the order of the sorted listing they are compared with; the digit in each name keeps that
    // the order of the stages.
    const std::vector<std::string> names = {"canny_1_noise_reduction.png", "canny_2_edge_directions.png",
                                            "canny_3_non_maxima_suppression.png"};
    EXPECT_EQ(entries_of(at("st/fast")), names);
    EXPECT_EQ(entries_of(at("tmp")), std::vector<std::string>{});
    for (const std::string& n : names) {
        PixbufPtr a = load("st/fast/" + n);
        PixbufPtr b = load("st/ref/" + n);
        ASSERT_TRUE(a && b) << n;
        // 64 is the width of in.png: the stage pictures have the size of the input.
        EXPECT_EQ(gdk_pixbuf_get_width(a.get()), 64) << n;
        EXPECT_TRUE(same_pixels(b.get(), a.get(), n + ": fast against reference"));
    }
    EXPECT_TRUE(same_bytes(file_bytes(at("out-ref.png")), file_bytes(at("out.png")), "canny with --stages"));

    // In a batch each picture's stages carry its input's whole name.
    ASSERT_EQ(run("canny --output-dir lot in.png alpha.png --stages st/lot").status, 0);
    std::vector<std::string> batch;
    // The input's name, a dot and the stage's name are joined, as in
    // "in.png.canny_1_noise_reduction.png". Without the input's name the second picture's stages
    // would replace the first one's; with its extension, inputs such as a.png and a.jpg stay apart
    // too.
    for (const char* picture : {"alpha.png.", "in.png."})
        for (const std::string& n : names) batch.push_back(picture + n);
    EXPECT_EQ(entries_of(at("st/lot")), batch);
}

// More cases for ChainErrors, under another prefix because "Cli" is taken. --stages needs exactly
// one canny step in the chain: with none there is nothing to write, and with two the names would
// not tell which step a picture came from.
INSTANTIATE_TEST_SUITE_P(
    CliStages, ChainErrors,
    ::testing::Values(UsageCase{"grey in.png out.png --stages st",
                                "--stages writes the stage pictures of canny, which is not in the chain"},
                      UsageCase{"canny , canny in.png out.png --stages st",
                                "--stages keeps the stage pictures of one canny step, and the chain has 2"},
                      UsageCase{"canny in.png out.png --stages", "canny: --stages needs a value (atelier-cli canny --help)"}));

TEST_F(CliFiles, StagesIntoAFileAreRefused) {
    ASSERT_TRUE(g_file_set_contents(at("plain").c_str(), "x", -1, nullptr));
    const CliResult r = run("canny in.png out.png --stages plain");
    // The command line is well formed and the folder is what fails, so the status is 1 and not 2.
    // The output must not be written either.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--stages: 'plain' is not a folder"), std::string::npos) << r.err;
    EXPECT_FALSE(g_file_test(at("out.png").c_str(), G_FILE_TEST_EXISTS));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Many machines: tools/atelier-parallel through GNU parallel, on this
// machine (":"), through a stand-in for ssh that runs the "remote" side here
// in a home folder of its own (so that --transferfile, --return and
// --cleanup really copy and remove files), and both mixed. Every output is
// the single-process batch's, byte for byte.

bool on_path(const char* program) {
    gchar* p = g_find_program_in_path(program);
    const bool found = p != nullptr;
    g_free(p);
    return found;
}

struct Spread {
    // Becomes part of the test's name, so it has to be made of letters, digits and underscores.
    const char* name;
    const char* machines;  // the wrapper's options for the machines
    bool remote;           // needs rsync
    bool without_shell;    // run with SHELL unset, as from cron or env -i
};

void PrintTo(const Spread& s, std::ostream* os) { *os << s.name; }

// Adds a home folder to the in/ folder of Batches, and a local ssh server for the cases whose
// machines mention REALSSH. spread() is the way to run the wrapper; run() stays available for the
// single-process reference.
class ParallelRecipe : public Batches, public ::testing::WithParamInterface<Spread> {
protected:
    void SetUp() override {
        Batches::SetUp();
        if (!on_path("parallel")) GTEST_SKIP() << "GNU parallel is not installed (tools/install-deps.sh)";
        if (GetParam().remote && !on_path("rsync")) GTEST_SKIP() << "rsync, which parallel copies with, is missing";
        ASSERT_EQ(g_mkdir(at("home").c_str(), 0755), 0);
        if (std::string(GetParam().machines).find("REALSSH") != std::string::npos) {
            // A real ssh server on the loopback address, logging in to the
            // test's home folder (tests/sshd_local.sh).
            ASSERT_EQ(g_mkdir(at("sshd").c_str(), 0700), 0);
            // The script gets a folder for its own files and the home folder to log in to. It
            // answers with 77 when no server can be started, which skips the case instead of
            // failing it.
            const CliResult server = run_program(
                folder_->path(), "/bin/sh",
                {std::string(ATELIER_SOURCE_DIR) + "/tests/sshd_local.sh", "start", at("sshd"), at("home")});
            if (server.status == 77) GTEST_SKIP() << "no ssh server can be started here (openssh-server, tools/install-deps.sh)";
            ASSERT_EQ(server.status, 0) << server.err;
            // The first line of the script's output is the login command; the newline and anything
            // after it are dropped.
            ssh_ = server.out.substr(0, server.out.find('\n'));
        }
    }
    void TearDown() override {
        // ssh_ is filled once the server has started, so an empty one means there is nothing to
        // stop. The server has to be stopped before the base class clears the folder, because the
        // sshd folder given to the script is in there.
        if (!ssh_.empty())
            run_program(folder_->path(), "/bin/sh",
                        {std::string(ATELIER_SOURCE_DIR) + "/tests/sshd_local.sh", "stop", at("sshd")});
        Batches::TearDown();
    }
    std::string ssh_;  // the command that logs in to the real server
    // The wrapper, with the test's home folder (parallel's own files, and
    // the stand-in remote's login folder).
    CliResult spread(const std::string& args) {
        // The words are the arguments of env: options such as -u SHELL first, then HOME=..., then
        // the program and what it takes. env would read a -u placed after the assignment as the
        // program to run.
        std::vector<std::string> words;
        if (GetParam().without_shell) words = {"-u", "SHELL"};
        words.push_back("HOME=" + at("home"));
        words.push_back(std::string(ATELIER_SOURCE_DIR) + "/tools/atelier-parallel");
        // SSH and REALSSH are placeholders in the case's text, replaced when they are a whole
        // word. ssh_ goes in as one word even if it holds spaces, since --ssh takes a single
        // value.
        for (const std::string& w : cli_words(GetParam().machines)) {
            std::string word = w;
            if (word == "SSH") word = std::string(ATELIER_SOURCE_DIR) + "/tests/ssh_local.sh";
            if (word == "REALSSH") word = ssh_;
            words.push_back(word);
        }
        // The wrapper is told which atelier-cli to run, so the one just built is tested and not an
        // installed one.
        words.push_back("--cli");
        words.push_back(ATELIER_CLI_PATH);
        for (const std::string& w : cli_words(args)) words.push_back(w);
        return run_program(folder_->path(), "/usr/bin/env", words);
    }
    // What the remote side left in its login folder, apart from parallel's
    // own files.
    std::vector<std::string> left_in_home() {
        std::vector<std::string> left;
        for (const std::string& n : entries_of(at("home")))
            if (n != ".parallel") left.push_back(n);
        return left;
    }
};

TEST_P(ParallelRecipe, WritesTheBatchsFilesByteForByte) {
    // The second round changes the extension of the outputs, so the wrapper has to expect, and
    // bring back, files named a.jpg and b.jpg for inputs that end in .png.
    for (const char* format : {"", " --format jpg --quality 90"}) {
        const std::string chain = std::string("blur --kernel gaussian_blur , edges --kernels 11,13") + format;
        const CliResult reference = run(chain + " --output-dir ref in");
        EXPECT_EQ(reference.status, 1) << reference.err;  // in/broken.jpg
        const CliResult spread_run = spread("-o par " + chain + " ::: in");
        EXPECT_EQ(spread_run.status, 1) << GetParam().name << format << ": " << spread_run.err;
        EXPECT_NE(spread_run.err.find("atelier-parallel: 1 of 3 pictures failed"), std::string::npos) << spread_run.err;
        EXPECT_NE(spread_run.err.find("cannot read 'in/broken.jpg'"), std::string::npos) << spread_run.err;
        const std::vector<std::string> names = entries_of(at("ref"));
        // Two files have to exist in the reference; without this check, two empty folders would
        // pass as equal.
        EXPECT_EQ(names.size(), 2u) << format;
        EXPECT_EQ(entries_of(at("par")), names) << GetParam().name << format;
        for (const std::string& n : names)
            EXPECT_TRUE(same_bytes(file_bytes(at("ref/" + n)), file_bytes(at("par/" + n)),
                                   std::string(GetParam().name) + format + ": " + n));
        EXPECT_EQ(left_in_home(), std::vector<std::string>{}) << GetParam().name << ": the remote side kept files";
        EXPECT_EQ(entries_of(at("in")), (std::vector<std::string>{"a.png", "b.png", "broken.jpg", "notes.txt"}))
            << "the inputs must stay";
        // Both folders go before the next format, because outputs already there would be kept and
        // counted as such.
        remove_tree(at("ref"));
        remove_tree(at("par"));
    }
}

TEST_P(ParallelRecipe, AllGoodGivesStatusZeroAndKeepsExistingOutputs) {
    const CliResult first = spread("-o par grey ::: in/a.png in/b.png");
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("atelier-parallel: 2 pictures written to 'par'"), std::string::npos) << first.err;
    EXPECT_TRUE(same_bytes(single("grey", "in/a.png"), file_bytes(at("par/a.png")), "a.png"));
    // Text in place of the picture, so that a replaced file is told from a kept one by its bytes.
    ASSERT_TRUE(g_file_set_contents(at("par/a.png").c_str(), "previous", -1, nullptr));
    // Run again: what exists is kept, and that is no failure.
    const CliResult again = spread("-o par grey ::: in/a.png in/b.png");
    EXPECT_EQ(again.status, 0) << again.err;
    // Compared inside EXPECT_TRUE so that a failure prints its message and not the bytes of a
    // whole picture.
    EXPECT_TRUE(file_bytes(at("par/a.png")) == "previous") << GetParam().name << ": an existing output was replaced";
    EXPECT_NE(again.err.find("'par/a.png' exists already; kept (--overwrite replaces it)"), std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find("atelier-parallel: 0 pictures written to 'par', 2 kept (they exist already; "
                             "--overwrite replaces them)"),
              std::string::npos)
        << again.err;
    // After a partial run, the missing one is filled in.
    ASSERT_EQ(g_remove(at("par/b.png").c_str()), 0);
    // a.png is still there and b.png was just removed, hence 1 picture written, in the singular,
    // and 1 kept.
    const CliResult filled = spread("-o par grey ::: in/a.png in/b.png");
    EXPECT_EQ(filled.status, 0) << filled.err;
    EXPECT_NE(filled.err.find("atelier-parallel: 1 picture written to 'par', 1 kept"), std::string::npos)
        << filled.err;
    EXPECT_TRUE(same_bytes(single("grey", "in/b.png"), file_bytes(at("par/b.png")), "b.png filled in"));
    EXPECT_EQ(spread("-o par grey --quiet ::: in/a.png in/b.png").err, "") << "--quiet";
    // Just a.png is given, so that the text put there above is seen to be replaced by the picture.
    EXPECT_EQ(spread("-o par grey --overwrite ::: in/a.png").status, 0);
    EXPECT_TRUE(same_bytes(single("grey", "in/a.png"), file_bytes(at("par/a.png")), "a.png with --overwrite"));
}

// Names a shell would split, unquote or run, a name that reads as an
// option, and several jobs at once on each machine: every output comes back
// whole, nothing is run, and success is said only for what came back.
TEST_P(ParallelRecipe, NamesThatShellsMangleComeBack) {
    // The third name would create a file HACKED if a shell expanded it, and "-dash.png" would be
    // taken for options by a program that got it bare. The p files add enough work for several
    // jobs to run at once.
    const std::vector<std::string> names = {"with space.png", "it's.png", "a$(touch HACKED).png", "-dash.png",
                                            "q\"uote.png", "p1.png", "p2.png", "p3.png"};
    ASSERT_EQ(g_mkdir(at("odd").c_str(), 0755), 0);
    // The same picture is stored under each name, so a single expected result does for all eight.
    const std::string picture = file_bytes(at("in/a.png"));
    for (const std::string& n : names) ASSERT_TRUE(write_bytes(at("odd/" + n), picture)) << n;
    // The folder is given and not the names, so the wrapper has to find and quote them itself.
    const CliResult r = spread("-o par grey ::: odd");
    EXPECT_EQ(r.status, 0) << GetParam().name << ": " << r.err;
    EXPECT_NE(r.err.find("atelier-parallel: 8 pictures written to 'par'"), std::string::npos) << r.err;
    const std::string expected = single("grey", "in/a.png");
    // Sorted because entries_of gives its names in order, while the list above is in the order of
    // its cases.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(entries_of(at("par")), sorted) << GetParam().name << ": " << r.err;
    for (const std::string& n : names)
        EXPECT_TRUE(same_bytes(expected, file_bytes(at("par/" + n)), std::string(GetParam().name) + ": " + n));
    // Looked for in both places where the command could have run: the working folder here, and the
    // home folder in which the remote side logs in.
    EXPECT_FALSE(g_file_test(at("HACKED").c_str(), G_FILE_TEST_EXISTS)) << "a name was run as a command";
    EXPECT_FALSE(g_file_test(at("home/HACKED").c_str(), G_FILE_TEST_EXISTS)) << "a name was run as a command";
    EXPECT_EQ(left_in_home(), std::vector<std::string>{}) << GetParam().name << ": the remote side kept files";
    // An output lost on the way is a failure, never "written".
    remove_tree(at("par"));
    // A ninth input that cannot be decoded yields no output to bring back. With par removed, the
    // eight good ones are done again, and the summary has to say 1 of 9.
    ASSERT_TRUE(write_bytes(at("odd/unreadable.png"), "not a picture"));
    const CliResult lost = spread("-o par grey ::: odd");
    EXPECT_EQ(lost.status, 1) << lost.err;
    EXPECT_NE(lost.err.find("'par/unreadable.png' did not come back"), std::string::npos) << lost.err;
    EXPECT_NE(lost.err.find("1 of 9 pictures failed"), std::string::npos) << lost.err;
}

// In parallel's -S, ":" is this machine without ssh, and the number before a slash is the count of
// CPUs to assume there. The mixed cases send some pictures through ssh and keep others here, so
// local and copied outputs have to end up side by side in the same folder.
INSTANTIATE_TEST_SUITE_P(Cli, ParallelRecipe,
                         ::testing::Values(Spread{"this_machine", "-S :", false, false},
                                           Spread{"stand_in_remote", "-S 2/localhost --ssh SSH", true, false},
                                           Spread{"mixed", "-S 1/: -S 2/localhost --ssh SSH", true, false},
                                           Spread{"remote_without_shell", "-S 2/localhost --ssh SSH", true, true},
                                           Spread{"real_ssh", "-S 4/127.0.0.1 --ssh REALSSH", true, false},
                                           Spread{"real_ssh_and_here", "-S 2/: -S 3/127.0.0.1 --ssh REALSSH", true,
                                                  false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Derives from Batches and not from ParallelRecipe, so it is not skipped where GNU parallel is
// missing: the wrapper has to refuse these command lines before it needs that program.
class ParallelRecipeUsage : public Batches, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ParallelRecipeUsage, IsRefusedWithTheReason) {
    const FailureCase& c = GetParam();
    std::vector<std::string> words = {std::string(ATELIER_SOURCE_DIR) + "/tools/atelier-parallel"};
    for (const std::string& w : cli_words(c.args)) words.push_back(w);
    const CliResult r = run_program(folder_->path(), "/bin/bash", words);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": got " << r.err;
    // The output folder must not be made for a command line that is refused.
    EXPECT_FALSE(g_file_test(at("par").c_str(), G_FILE_TEST_EXISTS)) << c.args;
}

// No machine called "host" is needed: the paths are refused before anything is sent. With other
// machines a path has to stay below the current folder, which rules out both "/tmp/x.png" and
// "../par".
INSTANTIATE_TEST_SUITE_P(
    Cli, ParallelRecipeUsage,
    ::testing::Values(FailureCase{"grey ::: in", "", 2, "-o DIR is needed"},
                      FailureCase{"-o par grey in", "", 2, "':::' must come between CHAIN and the inputs"},
                      FailureCase{"-o par ::: in", "", 2, "CHAIN is missing"},
                      FailureCase{"-o par grey :::", "", 2, "no INPUT after ':::'"},
                      FailureCase{"-o par grey --output-dir x ::: in", "", 2, "-o DIR gives the output folder"},
                      FailureCase{"-S host -o par grey ::: /tmp/x.png", "", 2,
                                  "'/tmp/x.png': with other machines, inputs and DIR are relative to this folder"},
                      FailureCase{"-S host -o ../par grey ::: in", "", 2, "'../par': with other machines"}));

}  // namespace

namespace {

// On a terminal the batch draws a bar in place (done/total, files per
// second, time left) instead of a line per picture; script(1) gives it one.
TEST_F(Batches, ProgressIsABarOnATerminal) {
    gchar* script = g_find_program_in_path("script");
    const bool has_script = script != nullptr;
    g_free(script);
    if (!has_script) GTEST_SKIP() << "script (util-linux) is not installed";
    // Standard output goes to /dev/null to drop the filters' traces; standard error stays on the
    // terminal that script provides, and that is where the bar is drawn.
    const std::string command = std::string(ATELIER_CLI_PATH) + " grey --output-dir out in >/dev/null";
    // -c gives the command, -e returns its exit status instead of script's own, and -q leaves out
    // script's messages. Its record goes to /dev/null, while what the terminal shows still arrives
    // in r.out.
    const CliResult r = run_program(folder_->path(), "script", {"-qec", command, "/dev/null"});
    EXPECT_EQ(r.status, 1) << r.out;  // in/broken.jpg
    // By pixels, with the time gone and left.
    EXPECT_TRUE(g_regex_match_simple("\\r\\x1b\\[K\\[#{30}\\] 3/3  [0-9.]+/[0-9.]+ Mpx  [0-9:]+ elapsed, [0-9:]+ left",
                                     r.out.c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
        << r.out;
    // From the start, before any picture is done.
    EXPECT_TRUE(g_regex_match_simple("\\r\\x1b\\[K\\[\\.{30}\\] 0/3  0\\.0/[0-9.]+ Mpx  0:00 elapsed, --:-- left",
                                     r.out.c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
        << r.out;
    // The bar replaces the "in/a.png -> out/a.png" lines that a batch writes when standard error
    // is not a terminal.
    EXPECT_EQ(r.out.find("-> out/a.png"), std::string::npos) << "a line per picture on a terminal: " << r.out;
    // Errors and the closing summary are still printed beside the bar. They are looked for in
    // r.out because script passes on all that reaches its terminal through its own standard
    // output. The bar ends at 3/3 although one picture failed: it counts the pictures dealt with,
    // the summary those written.
    EXPECT_NE(r.out.find("cannot read 'in/broken.jpg'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("atelier-cli: 2 of 3 pictures written to 'out'"), std::string::npos) << r.out;
    EXPECT_EQ(entries_of(at("out")), (std::vector<std::string>{"a.png", "b.png"}));
}

}  // namespace
