// atelier-cli as a hostile user drives it: things that are not files among
// a batch's inputs, files far larger than any picture, damaged data that
// decodes to something, memory caps. Every run ends (a hang fails the
// test's time limit), reports what it refused with its reason, writes the
// good pictures, prints its summary, and never aborts.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <fstream>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cli_util.h"
#include "fichiers_util.h"
#include "filtres/canny_images_etapes.h"
#include "image/chargement.h"
#include "cli/options.h"
#include "filtres/algorithmes.h"
#include "filtres/manque_memoire.h"
#include "image/encodage.h"
#include "test_util.h"
#include "traitement/lot.h"

namespace {

struct HostileRun {
    const char* name;
    // Prepares the folder beyond in/a.png and in/b.png (two sound pictures).
    std::function<void(const TempFolder&)> setup;
    const char* args;
    long cap_kb;  // run under this address-space cap (ulimit -v), with 15 threads asked for; 0 for none
    int status;
    std::vector<const char*> messages;  // each in standard error
    std::vector<std::string> written;   // out/ afterwards (batches), or the files made beside the inputs
};

void PrintTo(const HostileRun& r, std::ostream* os) { *os << r.name; }

class Hostile : public ::testing::TestWithParam<HostileRun> {
protected:
    void SetUp() override {
        if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
        if (GetParam().cap_kb) SKIP_WITHOUT_ADDRESS_SPACE_CAP();
        ASSERT_EQ(g_mkdir(folder_.at("in").c_str(), 0755), 0);
        PixbufPtr photo = load_test_photo("chelsea.png");
        PixbufPtr crop(gdk_pixbuf_new_subpixbuf(photo.get(), 180, 60, 64, 48));
        ASSERT_TRUE(gdk_pixbuf_save(crop.get(), folder_.at("in/a.png").c_str(), "png", nullptr, nullptr));
        ASSERT_TRUE(gdk_pixbuf_save(crop.get(), folder_.at("in/b.jpg").c_str(), "jpeg", nullptr, nullptr));
    }
    struct Folder : TempFolder {
        std::string at(const std::string& n) const { return *this / n; }
    } folder_;
};

class Hostile_Inputs : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
        ASSERT_EQ(g_mkdir(at("in").c_str(), 0755), 0);
        PixbufPtr photo = load_test_photo("chelsea.png");
        PixbufPtr crop(gdk_pixbuf_new_subpixbuf(photo.get(), 180, 60, 64, 48));
        ASSERT_TRUE(gdk_pixbuf_save(crop.get(), at("in/a.png").c_str(), "png", nullptr, nullptr));
        ASSERT_TRUE(gdk_pixbuf_save(crop.get(), at("in/b.jpg").c_str(), "jpeg", nullptr, nullptr));
    }
    std::string at(const std::string& n) const { return folder_ / n; }
    CliResult run(const std::string& args) { return run_cli(folder_.path(), args); }
    TempFolder folder_;
};

// A picture file made huge and sparse: its first bytes a sound PNG.
void sparse(const TempFolder& f, const std::string& name, guint64 bytes) {
    const std::string p = f / name;
    ASSERT_TRUE(write_bytes(p, file_bytes(f / "in/a.png")));
    ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(bytes)), 0);
}

void fifo(const TempFolder& f, const std::string& name) { ASSERT_EQ(mkfifo((f / name).c_str(), 0600), 0); }

TEST_P(Hostile, EndsReportsAndNeverAborts) {
    const HostileRun& h = GetParam();
    h.setup(folder_);
    std::string command = std::string(ATELIER_CLI_PATH) + " " + h.args;
    if (h.cap_kb)
        command = "ulimit -v " + std::to_string(h.cap_kb) + " && OMP_NUM_THREADS=15 exec " + command;
    const CliResult r = run_program(folder_.path(), "/bin/sh", {"-c", command});
    EXPECT_EQ(r.status, h.status) << h.name << ": " << r.err;
    for (const char* m : h.messages) EXPECT_NE(r.err.find(m), std::string::npos) << h.name << ": no '" << m << "' in " << r.err;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << h.name << ": " << r.err;
    const std::string out = std::string(h.args).find("--output-dir") != std::string::npos ? "out" : ".";
    std::vector<std::string> made;
    for (const std::string& n : entries_of(folder_.at(out)))
        if (out == "out" || n.rfind("o", 0) == 0) made.push_back(n);
    EXPECT_EQ(made, h.written) << h.name << ": " << r.err;
}

const guint64 GIGA = guint64(1) << 30;

INSTANTIATE_TEST_SUITE_P(
    Cli, Hostile,
    ::testing::Values(
        HostileRun{"fifo_in_a_batch_folder", [](const TempFolder& f) { fifo(f, "in/p.png"); },
                   "grey --output-dir out in", 0, 1,
                   {"cannot read 'in/p.png': it is a FIFO (named pipe), not a regular file",
                    "2 of 3 pictures written to 'out'"},
                   {"a.png", "b.jpg"}},
        HostileRun{"fifo_named_in_a_batch", [](const TempFolder& f) { fifo(f, "p.png"); },
                   "grey --output-dir out p.png in/a.png", 0, 1,
                   {"cannot read 'p.png': it is a FIFO", "1 of 2 pictures written"}, {"a.png"}},
        HostileRun{"fifo_as_the_input", [](const TempFolder& f) { fifo(f, "p.png"); }, "grey p.png o.png", 0, 1,
                   {"cannot read 'p.png': it is a FIFO"}, {}},
        HostileRun{"sparse_30_gb_file", [](const TempFolder& f) { sparse(f, "s.png", 30 * GIGA); },
                   "grey s.png o.png", 0, 1,
                   {"cannot read 's.png': the file holds 32212254720 bytes, more than any picture of at most "
                    "100000000 pixels needs",
                    "(--max-pixels N raises it)"},
                   {}},
        HostileRun{"sparse_30_gb_file_in_a_batch", [](const TempFolder& f) { sparse(f, "in/s.png", 30 * GIGA); },
                   "grey --output-dir out in", 0, 1,
                   {"cannot read 'in/s.png': the file holds", "2 of 3 pictures written"}, {"a.png", "b.jpg"}},
        HostileRun{"file_under_the_byte_bound_beyond_the_memory_cap",
                   [](const TempFolder& f) { sparse(f, "s.png", 3 * GIGA / 2); }, "grey s.png o.png", 600000, 1,
                   {"cannot read 's.png': not enough memory to read it"}, {}},
        HostileRun{"memory_cap_in_a_batch", [](const TempFolder& f) { sparse(f, "in/s.png", 3 * GIGA / 2); },
                   "grey --output-dir out in --jobs 2", 600000, 1,
                   {"cannot read 'in/s.png': not enough memory", "2 of 3 pictures written"}, {"a.png", "b.jpg"}},
        HostileRun{"png_whose_data_is_not_zlib",
                   [](const TempFolder& f) { ASSERT_TRUE(write_bytes(f / "z.png", png_not_zlib(40, 30))); },
                   "grey z.png o.png", 0, 0,
                   {"warning: 'z.png': the picture is incomplete: its pixel data is damaged"}, {"o.png"}},
        HostileRun{"png_whose_data_is_not_zlib_strict",
                   [](const TempFolder& f) { ASSERT_TRUE(write_bytes(f / "in/z.png", png_not_zlib(40, 30))); },
                   "grey --strict --output-dir out in", 0, 1,
                   {"cannot read 'in/z.png': the picture is incomplete: its pixel data is damaged", "(refused: --strict)"},
                   {"a.png", "b.jpg"}},
        // Fifteen threads' stacks and a 12-megapixel picture do not fit
        // together: fewer threads, not libgomp's fatal error.
        HostileRun{"threads_that_cannot_all_be_created",
                   [](const TempFolder& f) {
                       PixbufPtr p = make_uniform(4000, 3000, {90, 120, 150});
                       ASSERT_TRUE(gdk_pixbuf_save(p.get(), (f / "big.png").c_str(), "png", nullptr, nullptr));
                   },
                   "canny big.png o.png", 150000, 0, {}, {"o.png"}},
        HostileRun{"threads_that_cannot_all_be_created_in_a_batch",
                   [](const TempFolder& f) {
                       PixbufPtr p = make_uniform(4000, 3000, {90, 120, 150});
                       ASSERT_TRUE(gdk_pixbuf_save(p.get(), (f / "in/big.png").c_str(), "png", nullptr, nullptr));
                   },
                   // One worker: the idle workers' own threads would hold address
                   // space beside it.
                   "canny --output-dir out in --jobs 1", 200000, 0, {"3 of 3 pictures written"},
                   {"a.png", "b.jpg", "big.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A batch never writes over one of its inputs, whether that input is
// processed, refused, or reached through a link: the whole plan is checked
// before the first write, and the outputs that touch no input are written.
TEST_F(Hostile_Inputs, AreNeverWrittenOver) {
    const std::string a_png = file_bytes(at("in/a.png"));
    ASSERT_TRUE(write_bytes(at("in/a.jpg"), file_bytes(at("in/b.jpg"))));
    ASSERT_EQ(g_mkdir(at("out").c_str(), 0755), 0);
    ASSERT_EQ(link(at("in/b.jpg").c_str(), at("out/b.jpg").c_str()), 0);    // a hard link to an input
    ASSERT_EQ(symlink("../in/a.jpg", at("out/a.jpg").c_str()), 0);          // a symbolic link to one
    const CliResult same = run("grey --format png --overwrite --output-dir in in");
    EXPECT_EQ(same.status, 1) << same.err;
    EXPECT_NE(same.err.find("'in/a.jpg' would write 'in/a.png', which is the input 'in/a.png' of this batch"),
              std::string::npos) << same.err;
    EXPECT_NE(same.err.find("'in/a.png' would write 'in/a.png', which is the input"), std::string::npos) << same.err;
    EXPECT_TRUE(same_bytes(a_png, file_bytes(at("in/a.png")), "in/a.png, an input"));
    EXPECT_EQ(entries_of(at("in")), (std::vector<std::string>{"a.jpg", "a.png", "b.jpg", "b.png"})) << same.err;
    const std::string b_jpg = file_bytes(at("in/b.jpg")), a_jpg = file_bytes(at("in/a.jpg"));
    const CliResult linked = run("grey --overwrite --output-dir out in/a.jpg in/b.jpg in/a.png");
    EXPECT_EQ(linked.status, 1) << linked.err;
    EXPECT_NE(linked.err.find("'in/b.jpg' would write 'out/b.jpg', which is the input 'in/b.jpg'"), std::string::npos)
        << linked.err;
    EXPECT_NE(linked.err.find("'in/a.jpg' would write 'out/a.jpg', which is the input 'in/a.jpg'"), std::string::npos)
        << linked.err;
    EXPECT_NE(linked.err.find("1 of 3 pictures written"), std::string::npos) << linked.err;
    EXPECT_TRUE(same_bytes(b_jpg, file_bytes(at("in/b.jpg")), "in/b.jpg, hard-linked as an output"));
    EXPECT_TRUE(same_bytes(a_jpg, file_bytes(at("in/a.jpg")), "in/a.jpg, linked to as an output"));
}

// Pictures that do not fit the batch's memory together wait and run one
// after the other instead of failing: all written, status 0.
TEST_F(Hostile_Inputs, PicturesBeyondTheMemoryBoundWaitTheirTurn) {
    ASSERT_TRUE(write_bytes(at("in/c.png"), file_bytes(at("in/a.png"))));
    const CliResult r = run("blur , grey --output-dir out in --memory 1M --jobs 3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(entries_of(at("out")), (std::vector<std::string>{"a.png", "b.jpg", "c.png"})) << r.err;
    for (const char* bad : {"--memory 0", "--memory 12x", "--memory 1000", "--memory -5G", "--memory 99999999999T"}) {
        const CliResult refused = run(std::string("grey --output-dir out2 in ") + bad);
        EXPECT_EQ(refused.status, 2) << bad << ": " << refused.err;
        EXPECT_NE(refused.err.find("--memory: "), std::string::npos) << bad << ": " << refused.err;
    }
}

// JPEG data that libjpeg only warns about, the loader decoding the rest, is
// never used silently: a warning with the part decoded, read from a file or
// from standard input; --strict refuses it, alone and in a batch, where the
// sound pictures are written.
class Hostile_DamagedJpeg : public ::testing::TestWithParam<JpegDamageCase> {
protected:
    void SetUp() override {
        if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
    }
    std::string at(const std::string& n) const { return folder_ / n; }
    CliResult run(const std::string& args, const std::string& input = std::string()) {
        return run_cli(folder_.path(), args, input);
    }
    TempFolder folder_;
};

TEST_P(Hostile_DamagedJpeg, WarnsOnEveryRouteAndStrictRefusesIt) {
    const JpegDamageCase& d = GetParam();
    PixbufPtr photo = load_test_photo("chelsea.png");
    PixbufPtr crop(gdk_pixbuf_new_subpixbuf(photo.get(), 100, 50, 160, 120));
    const std::string sound = encoded(crop.get(), "jpeg");
    const std::string damaged = jpeg_damaged(sound, d.how);
    ASSERT_FALSE(damaged.empty());
    ASSERT_EQ(g_mkdir(at("in").c_str(), 0755), 0);
    ASSERT_TRUE(write_bytes(at("in/d.jpg"), damaged));
    ASSERT_TRUE(write_bytes(at("in/sound.jpg"), sound));
    const std::string said = std::string("the picture is incomplete: its JPEG data is damaged ");

    const CliResult file = run("grey in/d.jpg o.png");
    EXPECT_EQ(file.status, 0) << d.name << ": " << file.err;
    EXPECT_NE(file.err.find("warning: 'in/d.jpg': " + said), std::string::npos) << d.name << ": " << file.err;
    EXPECT_NE(file.err.find(d.english), std::string::npos) << d.name << ": " << file.err;
    EXPECT_TRUE(g_file_test(at("o.png").c_str(), G_FILE_TEST_IS_REGULAR)) << d.name;

    const CliResult piped = run("grey --format png - o2.png", damaged);
    EXPECT_EQ(piped.status, 0) << d.name << ": " << piped.err;
    EXPECT_NE(piped.err.find(said), std::string::npos) << d.name << ": " << piped.err;
    EXPECT_NE(piped.err.find(d.english), std::string::npos) << d.name << ": " << piped.err;

    const CliResult strict = run("grey --strict in/d.jpg o3.png");
    EXPECT_EQ(strict.status, 1) << d.name << ": " << strict.err;
    EXPECT_NE(strict.err.find("cannot read 'in/d.jpg': " + said), std::string::npos) << d.name << ": " << strict.err;
    EXPECT_NE(strict.err.find("(refused: --strict)"), std::string::npos) << d.name << ": " << strict.err;
    EXPECT_FALSE(g_file_test(at("o3.png").c_str(), G_FILE_TEST_EXISTS)) << d.name;

    const CliResult batch = run("grey --strict --output-dir out in");
    EXPECT_EQ(batch.status, 1) << d.name << ": " << batch.err;
    EXPECT_NE(batch.err.find("cannot read 'in/d.jpg': " + said), std::string::npos) << d.name << ": " << batch.err;
    EXPECT_EQ(batch.err.find("'in/sound.jpg': "), std::string::npos) << d.name << ": the sound JPEG flagged: " << batch.err;
    EXPECT_EQ(entries_of(at("out")), (std::vector<std::string>{"sound.jpg"})) << d.name << ": " << batch.err;
}

INSTANTIATE_TEST_SUITE_P(Cli, Hostile_DamagedJpeg, ::testing::ValuesIn(JPEG_DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

// Recipe files as a hostile user hands them to --recipe: things that are not
// text files, files larger than any recipe, damaged text, recipes that name
// themselves, options out of range, unknown filters. Each run ends with a
// usage error naming the file and the reason, writes nothing and leaves no
// file behind.
struct HostileRecipeRun {
    const char* name;
    std::function<void(const TempFolder&)> setup;  // makes r (the recipe) beside in/a.png
    const char* recipe;                            // the recipe's path
    std::vector<const char*> messages;
};

void PrintTo(const HostileRecipeRun& r, std::ostream* os) { *os << r.name; }

class Hostile_Recipe : public Hostile_Inputs, public ::testing::WithParamInterface<HostileRecipeRun> {};

void text(const TempFolder& f, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(write_bytes(f / name, bytes));
}

TEST_P(Hostile_Recipe, IsAUsageErrorThatNamesTheReason) {
    const HostileRecipeRun& h = GetParam();
    h.setup(folder_);
    const std::vector<std::string> before = entries_of(folder_.path());
    for (const std::string& args : {std::string("--recipe ") + h.recipe + " in/a.png o.png",
                                    std::string("--recipe ") + h.recipe + " --output-dir out in"}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.status, 2) << h.name << ": " << args << ": " << r.err;
        for (const char* m : h.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << h.name << ": " << args << ": no '" << m << "' in " << r.err;
        EXPECT_TRUE(g_utf8_validate(r.err.c_str(), -1, nullptr)) << h.name << ": the message is not UTF-8";
        EXPECT_LT(r.err.size(), 4096u) << h.name << ": " << r.err.size() << " bytes of message";
        EXPECT_EQ(entries_of(folder_.path()), before) << h.name << ": " << args << ": " << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Hostile_Recipe,
    ::testing::Values(
        HostileRecipeRun{"fifo", [](const TempFolder& f) { fifo(f, "r"); }, "r",
                         {"--recipe: cannot read 'r': it is a FIFO (named pipe), not a regular file"}},
        HostileRecipeRun{"folder", [](const TempFolder& f) { ASSERT_EQ(g_mkdir((f / "r").c_str(), 0755), 0); }, "r",
                         {"--recipe: cannot read 'r': it is a folder, not a regular file"}},
        HostileRecipeRun{"dev_zero", [](const TempFolder&) {}, "/dev/zero",
                         {"--recipe: cannot read '/dev/zero': it is a character device, not a regular file"}},
        HostileRecipeRun{"missing", [](const TempFolder&) {}, "nowhere/r", {"--recipe: cannot read 'nowhere/r': No such file"}},
        HostileRecipeRun{"sparse_gigabyte",
                         [](const TempFolder& f) {
                             text(f, "r", "grey\n");
                             ASSERT_EQ(truncate((f / "r").c_str(), off_t(1) << 30), 0);
                         },
                         "r", {"--recipe: cannot read 'r': more than 1048576 bytes, more than any recipe holds"}},
        HostileRecipeRun{"nul_byte", [](const TempFolder& f) { text(f, "r", std::string("grey\n\0blur\n", 11)); }, "r",
                         {"--recipe: cannot read 'r': line 2 holds a NUL byte"}},
        HostileRecipeRun{"not_utf8", [](const TempFolder& f) { text(f, "r", "grey\nblur\n# \xe9t\xe9\n"); }, "r",
                         {"--recipe: cannot read 'r': line 3 is not UTF-8 text"}},
        HostileRecipeRun{"unterminated_quote", [](const TempFolder& f) { text(f, "r", "grey\nblur --kernel 'gauss\n"); },
                         "r", {"--recipe 'r': line 2: "}},
        HostileRecipeRun{"huge_line",
                         [](const TempFolder& f) { text(f, "r", "gamma --value " + std::string(900000, '7') + "\n"); }, "r",
                         {"--value: 777777777777777777777777777777777777777777777777... (900000 bytes) is not a finite number"}},
        HostileRecipeRun{"huge_line_unterminated",
                         [](const TempFolder& f) { text(f, "r", "grey\nblur --kernel '" + std::string(900000, 'k') + "\n"); },
                         "r", {"--recipe 'r': line 2: "}},
        HostileRecipeRun{"huge_filter_name", [](const TempFolder& f) { text(f, "r", std::string(900000, 'g') + "\n"); },
                         "r", {"unknown filter 'gggggggggggggggggggggggggggggggggggggggggggggggg... (900000 bytes)'"}},
        HostileRecipeRun{"names_itself", [](const TempFolder& f) { text(f, "r", "--recipe r\n"); }, "r",
                         {"--recipe"}},
        HostileRecipeRun{"unknown_filter", [](const TempFolder& f) { text(f, "r", "grey\nfrobnicate\n"); }, "r",
                         {"unknown filter 'frobnicate'"}},
        HostileRecipeRun{"value_out_of_range", [](const TempFolder& f) { text(f, "r", "pixelate --block 0\n"); }, "r",
                         {"--block"}},
        HostileRecipeRun{"no_step", [](const TempFolder& f) { text(f, "r", "# nothing\n\n   \n"); }, "r",
                         {"--recipe 'r': the recipe holds no step"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --show-recipe on what a hostile user hands it: things that are not
// picture files, damaged or huge text chunks, a recipe that is not text.
// Each run ends at once with its reason, or prints the recipe whole; libpng
// prints nothing of its own.
struct HostileShowRun {
    const char* name;
    std::function<std::string(const TempFolder&)> make;  // returns the file to show
    int status;
    const char* message;     // in standard error, or in standard output when the status is 0
    std::size_t printed;     // bytes on standard output when the status is 0
};

void PrintTo(const HostileShowRun& r, std::ostream* os) { *os << r.name; }

class Hostile_ShowRecipe : public Hostile_Inputs, public ::testing::WithParamInterface<HostileShowRun> {};

// A sound PNG of 40 x 30 pixels with 'chunk' after its header.
std::string png_with(const std::string& chunk) {
    const std::string png = encoded(make_uniform(40, 30, {10, 20, 30}).get(), "png");
    return png.substr(0, 33) + chunk + png.substr(33);
}

const std::string RECIPE_HEAD = "# atelier-cli --recipe FILE INPUT OUTPUT\n";

TEST_P(Hostile_ShowRecipe, EndsWithTheReasonOrTheWholeRecipe) {
    const HostileShowRun& h = GetParam();
    const std::string file = h.make(folder_);
    const CliResult r = run("--show-recipe " + file);
    EXPECT_EQ(r.status, h.status) << h.name << ": " << r.err;
    EXPECT_EQ(r.err.find("libpng"), std::string::npos) << h.name << ": " << r.err;
    if (h.status == 0) {
        EXPECT_EQ(r.out.size(), h.printed) << h.name;
        EXPECT_EQ(r.out.rfind(h.message, 0), 0u) << h.name;
    } else {
        EXPECT_NE(r.err.find(h.message), std::string::npos) << h.name << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << h.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Hostile_ShowRecipe,
    ::testing::Values(
        HostileShowRun{"fifo", [](const TempFolder& f) { fifo(f, "p.png"); return std::string("p.png"); }, 1,
                       "cannot read 'p.png': it is a FIFO (named pipe), not a regular file", 0},
        HostileShowRun{"dev_zero", [](const TempFolder&) { return std::string("/dev/zero"); }, 1,
                       "cannot read '/dev/zero': it is a character device, not a regular file", 0},
        HostileShowRun{"folder", [](const TempFolder&) { return std::string("in"); }, 1,
                       "cannot read 'in': it is a folder, not a regular file", 0},
        HostileShowRun{"header_then_end",
                       [](const TempFolder& f) {
                           const std::string ihdr = big_endian(60000) + big_endian(60000) + std::string("\x08\x02\0\0\0", 5);
                           text(f, "b.png", std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IEND", ""));
                           return std::string("b.png");
                       },
                       1, "cannot read 'b.png': not a picture file", 0},
        HostileShowRun{"recipe_not_utf8",
                       [](const TempFolder& f) {
                           text(f, "l.png", png_with(png_chunk("tEXt", std::string("atelier-recipe\0", 15) + RECIPE_HEAD +
                                                                           "# \xe9t\xe9\ngrey\n")));
                           return std::string("l.png");
                       },
                       1, "'l.png' carries a recipe that does not read: line 2 is not UTF-8 text", 0},
        // Its header announced only after 3 MB of text.
        HostileShowRun{"three_megabytes_of_recipe",
                       [](const TempFolder& f) {
                           std::string steps;
                           for (int i = 0; i < 600000; ++i) steps += "grey\n";
                           text(f, "t.png", png_with(png_chunk("tEXt", std::string("atelier-recipe\0", 15) + RECIPE_HEAD + steps)));
                           return std::string("t.png");
                       },
                       0, "# atelier-cli --recipe FILE INPUT OUTPUT\ngrey\ngrey\n", 41 + 600000 * 5},
        HostileShowRun{"compressed_text_bomb",
                       [](const TempFolder& f) {
                           // 32 MiB of '#' in a zTXt chunk of about 32 KB, beyond libpng's bound on a chunk.
                           const std::string big(32u << 20, '#');
                           gsize n = compressBound(big.size());
                           std::string z(n, '\0');
                           compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(big.data()),
                                     big.size(), 9);
                           z.resize(n);
                           text(f, "z.png", png_with(png_chunk("zTXt", std::string("atelier-recipe\0\0", 16) + z)));
                           return std::string("z.png");
                       },
                       1, "'z.png' carries no recipe", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The estimate per picture, and the default bound under an address-space
// limit: three quarters of the room left.
TEST(BatchMemory, EstimateAndBound) {
    Demande c;
    c.etapes.resize(1);
    Travail t;
    t.pixels = 1000000;
    t.octets = 300000;
    EXPECT_EQ(memoire_estimee(t, c), 300000u + 1000000u * 8 + (16u << 20));
    c.etapes.resize(2);
    c.reference = true;
    EXPECT_EQ(memoire_estimee(t, c), 300000u + 1000000u * 42 + (16u << 20));
    c.memoire = guint64(3) << 30;
    EXPECT_EQ(memoire_du_lot(c), guint64(3) << 30);
    c.memoire = 0;
    EXPECT_GE(memoire_du_lot(c), guint64(1) << 20);
    SKIP_WITHOUT_ADDRESS_SPACE_CAP();
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    std::ifstream status("/proc/self/status");
    std::string line;
    guint64 used = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) used = g_ascii_strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    rlimit capped = before;
    capped.rlim_cur = used + (guint64(400) << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    const guint64 bound = memoire_du_lot(c);
    setrlimit(RLIMIT_AS, &before);
    EXPECT_LE(bound, guint64(300) << 20);
    EXPECT_GE(bound, guint64(250) << 20);
}

// A picture that runs out of memory beside others runs again alone, once:
// written when it then fits, reported once when it fails alone too; the
// others are written either way. The batch runs here, its filter the grey
// conversion wrapped so that on the picture 71 pixels wide it fails as a
// filter that cannot get its work memory does (message printed, record
// raised, destination untouched): on its first run only, or on every run.
struct MemoryRerun {
    const char* name;
    bool fails_alone_too;
};

void PrintTo(const MemoryRerun& r, std::ostream* os) { *os << r.name; }

class Hostile_MemoryRerun : public ::testing::TestWithParam<MemoryRerun> {};

// What the batch tells of each picture.
struct Ends : SuiviLot {
    std::vector<std::pair<std::string, FinTravail>> ends;
    void fini(const Travail& t, const FinTravail& f, const std::vector<std::string>&) override {
        ends.emplace_back(t.entree, f);
    }
};

TEST_P(Hostile_MemoryRerun, RunsAgainAloneOnce) {
    const MemoryRerun& m = GetParam();
    TempFolder folder;
    const std::string in = folder / "in", out = folder / "out";
    ASSERT_EQ(g_mkdir(in.c_str(), 0755), 0);
    PixbufPtr photo = load_test_photo("chelsea.png");
    for (const auto& [name, width] : {std::pair{"a.png", 64}, std::pair{"b.png", 71}, std::pair{"c.png", 64}}) {
        PixbufPtr crop(gdk_pixbuf_new_subpixbuf(photo.get(), 180, 60, width, 48));
        ASSERT_TRUE(gdk_pixbuf_save(crop.get(), (in + "/" + name).c_str(), "png", nullptr, nullptr));
    }
    std::vector<std::string> words = {"atelier-cli", "grey", "--output-dir", out, "--jobs", "3", in};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    Demande c;
    std::string message;
    ASSERT_TRUE(lire_commande(static_cast<int>(argv.size()), argv.data(), &c, &message)) << message;
    std::vector<Travail> plan;
    ASSERT_TRUE(planifier_lot(c, &plan, &message)) << message;

    ASSERT_TRUE(preparer_dossier_sortie(out, &message, &message)) << message;

    // The runs of b, and what ran beside each.
    static std::atomic<int> running, started, runs_of_b;
    static std::vector<int> beside_b;
    static std::mutex lock;
    running = 0;
    started = 0;
    runs_of_b = 0;
    beside_b.clear();
    FiltreRegistre failing = *c.etapes[0].filtre;
    const bool always = m.fails_alone_too;
    failing.preparer = [grey = failing.preparer, always](const Reglages& r, Version v) -> Appel {
        Appel appel = grey(r, v);
        return [appel, always](GdkPixbuf* src, GdkPixbuf* dst) {
            ++running;
            // The first three runs wait for one another (5 s at most), so
            // that the pictures run side by side.
            if (++started <= 3)
                for (int i = 0; i < 500 && started < 3; ++i) g_usleep(10000);
            bool fail = false;
            if (gdk_pixbuf_get_width(src) == 71) {
                const bool first = ++runs_of_b == 1;
                {
                    // The first run: whether the three pictures met at the
                    // wait (none leaves it before); then the pictures
                    // running beside it, itself included.
                    std::lock_guard<std::mutex> g(lock);
                    beside_b.push_back(first ? started.load() : running.load());
                }
                fail = first || always;
            }
            if (fail) {
                std::fprintf(stderr, "grey: cannot allocate its work memory\n");
                filtre_signaler_manque_memoire();
            } else {
                appel(src, dst);
            }
            --running;
        };
    };
    c.etapes[0].filtre = &failing;

    Ends ends;
    EXPECT_EQ(executer_travaux(c, &plan, &ends), 0u) << m.name;
    EXPECT_EQ(runs_of_b.load(), 2) << m.name << ": b ran " << runs_of_b << " times";
    ASSERT_EQ(beside_b.size(), 2u) << m.name;
    EXPECT_EQ(beside_b[0], 3) << m.name << ": the first run of b was not beside the two others";
    EXPECT_EQ(beside_b[1], 1) << m.name << ": the second run of b was not alone";
    ASSERT_EQ(ends.ends.size(), 3u) << m.name << ": every picture told once";
    for (const auto& [entree, fin] : ends.ends) {
        const bool b = entree == in + "/b.png";
        EXPECT_EQ(fin.reussi, !(b && always)) << m.name << ": " << entree << ": " << fin.message;
        if (b && always) {
            EXPECT_TRUE(fin.memoire) << m.name;
            EXPECT_NE(fin.message.find("not enough memory to run the filter on a 71x48 picture"), std::string::npos)
                << m.name << ": " << fin.message;
            EXPECT_NE(fin.message.find("b.png"), std::string::npos) << m.name << ": " << fin.message;
        }
    }
    const std::vector<std::string> written =
        always ? std::vector<std::string>{"a.png", "c.png"} : std::vector<std::string>{"a.png", "b.png", "c.png"};
    EXPECT_EQ(entries_of(out), written) << m.name;
    // What the rerun wrote is the grey picture, byte for byte.
    if (!always) {
        PixbufPtr source(gdk_pixbuf_new_from_file((in + "/b.png").c_str(), nullptr));
        PixbufPtr want(gdk_pixbuf_copy(source.get()));
        niveau_de_gris(source.get(), want.get());
        PixbufPtr got(gdk_pixbuf_new_from_file((out + "/b.png").c_str(), nullptr));
        ASSERT_TRUE(got);
        EXPECT_TRUE(same_pixels(want.get(), got.get(), "b.png after its rerun"));
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, Hostile_MemoryRerun,
                         ::testing::Values(MemoryRerun{"fits_alone", false}, MemoryRerun{"fails_alone_too", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stage pictures: a.jpg and a.png keep theirs apart; one that cannot be
// written fails its picture (exit 1), the output written all the same.
TEST_F(Hostile_Inputs, StagePicturesAreUniqueAndTheirFailuresCount) {
    ASSERT_TRUE(write_bytes(at("in/a.jpg"), file_bytes(at("in/b.jpg"))));
    const CliResult r = run("canny --output-dir out in/a.png in/a.jpg --stages st");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> stages;
    for (const char* input : {"a.jpg.", "a.png."})
        for (int i = 0; i < 3; ++i) stages.push_back(std::string(input) + canny_nom_etape_png(i));
    EXPECT_EQ(entries_of(at("st")), stages);
    remove_tree(at("out"));
    ASSERT_EQ(g_mkdir(at("st2").c_str(), 0755), 0);
    ASSERT_EQ(g_mkdir(at("st2/a.png.canny_2_edge_directions.png").c_str(), 0755), 0);
    const CliResult blocked = run("canny --output-dir out in/a.png in/b.jpg --stages st2");
    EXPECT_EQ(blocked.status, 1) << blocked.err;
    EXPECT_NE(blocked.err.find("'out/a.png' is written, but a stage picture of 'in/a.png' is not: cannot write "
                               "'st2/a.png.canny_2_edge_directions.png'"),
              std::string::npos) << blocked.err;
    EXPECT_NE(blocked.err.find("1 of 2 pictures written"), std::string::npos) << blocked.err;
    EXPECT_EQ(entries_of(at("out")), (std::vector<std::string>{"a.png", "b.jpg"}));
    ASSERT_EQ(g_mkdir(at("st2/canny_2_edge_directions.png").c_str(), 0755), 0);
    const CliResult single = run("canny in/a.png o.png --stages st2");
    EXPECT_EQ(single.status, 1) << single.err;
    EXPECT_NE(single.err.find("the output is written, but a stage picture is not"), std::string::npos) << single.err;
}

// Interrupted while it writes, a run leaves no temporary file behind and
// ends by the signal; the existing output stays as it was.
struct Interruption {
    const char* name;
    int signal;
    bool batch;
};

void PrintTo(const Interruption& i, std::ostream* os) { *os << i.name; }

class Interrupted : public ::testing::TestWithParam<Interruption> {};

// The hidden temporary files of a folder.
std::vector<std::string> hidden_in(const std::string& folder) {
    std::vector<std::string> hidden;
    for (const std::string& n : entries_of(folder))
        if (n[0] == '.') hidden.push_back(n);
    return hidden;
}

TEST_P(Interrupted, LeavesNoTemporaryFile) {
    if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
    const Interruption& in = GetParam();
    TempFolder folder;
    // Noise at zlib level 9: a write that lasts, long enough to be caught.
    PixbufPtr noise = make_noise(1600, 1200, 7);
    ASSERT_TRUE(gdk_pixbuf_save(noise.get(), (folder / "n1.bmp").c_str(), "bmp", nullptr, nullptr));
    ASSERT_EQ(g_mkdir((folder / "out").c_str(), 0755), 0);
    ASSERT_TRUE(write_bytes(folder / "out/n1.png", "previous"));
    std::vector<std::string> words{ATELIER_CLI_PATH, "grey", "--compression", "9", "--overwrite"};
    if (in.batch) {
        ASSERT_TRUE(g_file_set_contents((folder / "n2.bmp").c_str(), file_bytes(folder / "n1.bmp").data(),
                                        static_cast<gssize>(file_bytes(folder / "n1.bmp").size()), nullptr));
        for (const char* w : {"--format", "png", "--output-dir", "out", "n1.bmp", "n2.bmp"}) words.push_back(w);
    } else {
        for (const char* w : {"n1.bmp", "out/n1.png"}) words.push_back(w);
    }
    std::vector<const gchar*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    GSubprocessLauncher* l = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    g_subprocess_launcher_set_cwd(l, folder.path().c_str());
    GSubprocess* p = g_subprocess_launcher_spawnv(l, argv.data(), nullptr);
    g_object_unref(l);
    ASSERT_NE(p, nullptr);
    // Waits for a temporary file to exist, then interrupts.
    bool caught = false;
    for (int i = 0; i < 20000 && !caught; ++i) {
        caught = !hidden_in(folder / "out").empty();
        if (!caught) g_usleep(500);
    }
    g_subprocess_send_signal(p, in.signal);
    g_subprocess_wait(p, nullptr, nullptr);
    EXPECT_TRUE(caught) << in.name << ": no write in flight was seen";
    EXPECT_TRUE(g_subprocess_get_if_signaled(p)) << in.name << ": the run did not end by the signal";
    if (g_subprocess_get_if_signaled(p)) {
        EXPECT_EQ(g_subprocess_get_term_sig(p), in.signal) << in.name;
    }
    g_object_unref(p);
    EXPECT_EQ(hidden_in(folder / "out"), std::vector<std::string>{}) << in.name;
    EXPECT_EQ(file_bytes(folder / "out/n1.png"), "previous") << in.name << ": the output was replaced";
}

INSTANTIATE_TEST_SUITE_P(Cli, Interrupted,
                         ::testing::Values(Interruption{"single_sigint", SIGINT, false},
                                           Interruption{"single_sigterm", SIGTERM, false},
                                           Interruption{"single_sighup", SIGHUP, false},
                                           Interruption{"batch_sigint", SIGINT, true},
                                           Interruption{"batch_sigterm", SIGTERM, true},
                                           Interruption{"batch_sighup", SIGHUP, true}),
                         [](const auto& info) { return std::string(info.param.name); });

PixbufPtr pixbuf_from_bytes(const std::string& bytes) {
    GdkPixbufLoader* l = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(l, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    gdk_pixbuf_loader_close(l, nullptr);
    GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(l);
    PixbufPtr r(p ? GDK_PIXBUF(g_object_ref(p)) : nullptr);
    g_object_unref(l);
    return r;
}

// Files hold the picture's bytes and nothing else: the same picture written
// to a file and to standard output, with the allocator filling fresh memory
// with different bytes, gives the same file in every format; BMP and TIFF
// read back as the picture. An odd width gives BMP rows padding.
class Formats : public ::testing::TestWithParam<const char*> {};

TEST_P(Formats, HoldOnlyThePicturesBytes) {
    if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
    const std::string format = GetParam();
    TempFolder folder;
    PixbufPtr noise = make_noise(37, 23, 3);
    ASSERT_TRUE(gdk_pixbuf_save(noise.get(), (folder / "in.png").c_str(), "png", nullptr, nullptr));
    const std::string cli = ATELIER_CLI_PATH;
    const CliResult to_file = run_program(
        folder.path(), "/bin/sh", {"-c", "MALLOC_PERTURB_=85 exec " + cli + " pastel in.png out." + format});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    const CliResult to_pipe = run_program(
        folder.path(), "/bin/sh", {"-c", "MALLOC_PERTURB_=170 exec " + cli + " pastel --format " + format + " in.png -"});
    ASSERT_EQ(to_pipe.status, 0) << to_pipe.err;
    EXPECT_TRUE(same_bytes(file_bytes(folder / ("out." + format)), to_pipe.out, format + ": file against pipe"));
    ASSERT_EQ(run_program(folder.path(), cli, {"pastel", "in.png", "ref.png"}).status, 0);
    PixbufPtr expected(gdk_pixbuf_new_from_file((folder / "ref.png").c_str(), nullptr));
    PixbufPtr back(gdk_pixbuf_new_from_file((folder / ("out." + format)).c_str(), nullptr));
    ASSERT_TRUE(expected && back) << format;
    if (format != "jpg") {
        EXPECT_TRUE(same_pixels(expected.get(), back.get(), format + " read back"));
    }
}

// gdk-pixbuf's TIFF leaves a byte before its directory unwritten when the
// compressed data ends on an odd offset: zeroed, and nothing else changed.
TEST(TiffGaps, AreZeroedAndNothingElse) {
    int gaps = 0;
    for (int width = 5; width < 12; ++width) {
        PixbufPtr noise = make_noise(width, 3, 11);
        gchar* data = nullptr;
        gsize size = 0;
        ASSERT_TRUE(gdk_pixbuf_save_to_buffer(noise.get(), &data, &size, "tiff", nullptr, nullptr));
        std::string tiff(data, size);
        g_free(data);
        const std::uint32_t directory = std::uint8_t(tiff[4]) | std::uint8_t(tiff[5]) << 8 |
                                        std::uint8_t(tiff[6]) << 16 | std::uint32_t(std::uint8_t(tiff[7])) << 24;
        std::string dirty = tiff;
        // The byte before the directory, when the strip (from offset 8, its
        // length in the directory's entry 279) does not reach it.
        std::uint32_t strip = 0;
        const std::size_t entries = std::uint8_t(tiff[directory]) | std::uint8_t(tiff[directory + 1]) << 8;
        for (std::size_t e = 0; e < entries; ++e) {
            const std::size_t i = directory + 2 + 12 * e;
            if ((std::uint8_t(tiff[i]) | std::uint8_t(tiff[i + 1]) << 8) == 279)
                strip = std::uint8_t(tiff[i + 8]) | std::uint8_t(tiff[i + 9]) << 8 | std::uint8_t(tiff[i + 10]) << 16;
        }
        const bool gap = 8 + strip < directory;
        if (gap) dirty[directory - 1] = '\xAA', ++gaps;
        ASSERT_TRUE(tiff_effacer_trous(reinterpret_cast<guchar*>(dirty.data()), dirty.size()));
        std::string cleaned = dirty;
        ASSERT_TRUE(tiff_effacer_trous(reinterpret_cast<guchar*>(tiff.data()), tiff.size()));
        EXPECT_TRUE(same_bytes(tiff, cleaned, "width " + std::to_string(width) + (gap ? " with a gap" : "")));
        PixbufPtr back = pixbuf_from_bytes(cleaned);
        ASSERT_TRUE(back) << width;
        EXPECT_TRUE(same_pixels(noise.get(), back.get(), "TIFF of width " + std::to_string(width)));
    }
    EXPECT_GT(gaps, 0) << "no width gave the encoder's gap: the test shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Cli, Formats, ::testing::Values("bmp", "tiff", "png", "jpg"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
