// The command-line tool, run as a separate process: every filter against the
// library called directly, every class of bad input with its exit status and
// message (and no output written or changed), output formats, timing.
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/algorithmes2.h"
#include "filtres/reference.h"
#include "filtres/registre.h"
#include "fichiers_util.h"
#include "test_util.h"

namespace {

using Filter = std::function<void(GdkPixbuf*, GdkPixbuf*)>;

// Result of one run of the tool. The status stays -1 both when the process could not be started
// and when a signal ended it, so a crash can't be mistaken for the statuses 0, 1 and 2 that the
// tests expect.
struct CliRun {
    int status = -1;  // exit status, -1 when the tool did not exit normally
    std::string out, err;
};

// Caps the size of files the tool may write, to make a write fail midway.
void limit_file_size(gpointer bytes) {
    // Called through g_spawn_sync in the child, after the fork and before the tool starts, so the
    // limit binds the tool and leaves the test program free. The pointer is to a parameter of
    // run(), which is still alive because run() waits there.
    const rlim_t limit = *static_cast<rlim_t*>(bytes);
    // Zero stands for no limit, the default in run() and in ErrorCase; it is never applied as a
    // limit of zero bytes.
    if (limit == 0) return;
    const struct rlimit r = {limit, limit};
    // A write past this limit raises SIGXFSZ, which kills a process that neither ignores nor
    // handles it. The tests that set a limit expect status 1, so the tool has to outlive the
    // signal and report the failed write itself.
    setrlimit(RLIMIT_FSIZE, &r);
}

// Cuts on spaces only, with no quoting, so no argument in these tests can hold a space or be
// empty. Runs of spaces count as one, and an empty text gives no words, which is how run("")
// starts the tool without arguments.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    gchar** parts = g_strsplit(text.c_str(), " ", -1);
    // The array from g_strsplit ends with a null pointer; two spaces in a row leave an empty
    // string in it, skipped here.
    for (gchar** p = parts; *p; ++p)
        if (**p) words.push_back(*p);
    // The vector holds its own copies by now, so the whole array can be freed.
    g_strfreev(parts);
    return words;
}

// Returns a marker rather than an empty string when the file can't be read, so that a vanished
// output differs from an output that was emptied.
std::string read_file(const std::string& path) {
    gchar* data = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path.c_str(), &data, &size, nullptr)) return "<missing>";
    // Built from pointer and size, because pictures contain zero bytes that would end a C string
    // early.
    std::string s(data, size);
    g_free(data);
    return s;
}

// Sorted because the directory order is not defined: two snapshots of an unchanged folder must
// compare equal. GLib leaves out "." and "..". A folder that can't be opened gives an empty list.
std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    GDir* d = g_dir_open(folder.c_str(), 0, nullptr);
    if (!d) return names;
    while (const gchar* n = g_dir_read_name(d)) names.push_back(n);
    // The names read belong to the GDir and would dangle after this call; the vector already holds
    // copies.
    g_dir_close(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Kernels copied out of the library, as a caller of the filters holds them.
struct Kernels {
    // Room for eight kernels, with no check in the constructor: a longer list of ids would write
    // past the end. The longest lists in this program, the two full families, have exactly eight.
    Filtre k[8];
    int n = 0;
    // Keeps the ids in the order given and counts them: {0, 11, 50} fills k[0] to k[2] and leaves
    // n at 3, the pair that the functions taking several kernels receive.
    Kernels(std::initializer_list<int> ids) {
        for (int id : ids) get_filtre(id, &k[n++]);
    }
};

// The input files are made once for the whole suite and shared by its tests, so a test must leave
// them as they are. Outputs are given names starting with "out", which TearDown clears after each
// test; any other name has to be removed by the test that made it.
class Cli : public ::testing::Test {
protected:
    // An ASSERT that fails here only returns from this function, leaving the later inputs unmade.
    static void SetUpTestSuite() {
        gchar* folder = g_dir_make_tmp("atelier-cli-XXXXXX", nullptr);
        ASSERT_NE(folder, nullptr);
        // Set before any file is made, since path() builds every name from it.
        folder_ = folder;
        g_free(folder);
        // A crop of a photograph: real edges for the edge filters.
        PixbufPtr photo = load_test_photo("chelsea.png");
        // A subpixbuf shares the pixels of the photograph; the copy made next has its own, so the
        // photograph can be released. The size matters elsewhere: 64 x 48 is 3072 pixels, the
        // number the --max-pixels cases are built around.
        PixbufPtr crop(gdk_pixbuf_new_subpixbuf(photo.get(), 180, 60, 64, 48));
        input_ = PixbufPtr(gdk_pixbuf_copy(crop.get()));
        ASSERT_TRUE(gdk_pixbuf_save(input_.get(), path("in.png").c_str(), "png", nullptr, nullptr));
        PixbufPtr alpha = load_test_photo("astronaut-small-alpha.png");
        ASSERT_TRUE(gdk_pixbuf_get_has_alpha(alpha.get()));
        alpha_ = PixbufPtr(gdk_pixbuf_new_subpixbuf(alpha.get(), 40, 40, 50, 30));
        // Replaces the view on the large photograph by a separate copy. The copy is complete
        // before the assignment releases the view it was made from.
        alpha_ = PixbufPtr(gdk_pixbuf_copy(alpha_.get()));
        ASSERT_TRUE(gdk_pixbuf_save(alpha_.get(), path("alpha.png").c_str(), "png", nullptr, nullptr));
        ASSERT_TRUE(g_file_set_contents(path("text.png").c_str(), "not a picture\n", -1, nullptr));
        // Hostile inputs: a FIFO (reading it would wait for a writer), a
        // 69-byte PNG announcing 60000 x 60000, a JPEG cut at half and at 90 %.
        ASSERT_EQ(mkfifo(path("fifo.png").c_str(), 0600), 0);
        ASSERT_TRUE(write_bytes(path("bomb.png"), png_bomb(60000, 60000)));
        const std::string jpeg = encoded(input_.get(), "jpeg");
        // Makes sure that there is a real encoding to cut, so both truncated files below hold a
        // beginning of a JPEG and lack its end.
        ASSERT_GT(jpeg.size(), 100u);
        ASSERT_TRUE(write_bytes(path("cut-50.jpg"), jpeg.substr(0, jpeg.size() / 2)));
        ASSERT_TRUE(write_bytes(path("cut-90.jpg"), jpeg.substr(0, jpeg.size() * 9 / 10)));
    }
    static void TearDownTestSuite() {
        // g_rmdir removes only an empty folder, so everything goes first, the inputs and the FIFO
        // included.
        for (const std::string& n : folder_entries(folder_)) g_remove(path(n).c_str());
        g_rmdir(folder_.c_str());
        input_.reset();
        alpha_.reset();
    }
    // A skip in SetUp keeps the test body from running, so without the tool the tests of this
    // fixture show as skipped rather than failed.
    void SetUp() override {
        if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
    }
    void TearDown() override {
        // Matches names that start with "out", such as out-90.jpg. "-out.png" does not match,
        // which is why the test that writes it removes it itself.
        for (const std::string& n : folder_entries(folder_))
            if (n.rfind("out", 0) == 0) g_remove(path(n).c_str());
    }

    // For the test's own file access. The tool is given bare names, resolved in its working
    // folder, so its messages can be compared with fixed text such as 'in.png' whatever the
    // temporary folder is called.
    static std::string path(const std::string& name) { return folder_ + "/" + name; }

    // Runs the tool in the test folder with the words of 'args'.
    static CliRun run(const std::string& args, rlim_t file_size_limit = 0) {
        // argv will point into these strings and into 'program', so both must be complete before
        // the pointers are taken and stay untouched until the tool has ended.
        std::vector<std::string> words = split(args);
        std::vector<char*> argv;
        std::string program = ATELIER_CLI_PATH;
        // By convention the first entry is the program itself. The spawn flags ask for no search
        // in PATH, so the path is used as it stands.
        argv.push_back(program.data());
        for (std::string& w : words) argv.push_back(w.data());
        // The end of the argument list is marked by a null pointer, not by a count.
        argv.push_back(nullptr);
        gchar* out = nullptr;
        gchar* err = nullptr;
        int wait_status = 0;
        GError* error = nullptr;
        CliRun r;
        // Blocks until the tool ends and collects both streams, so no deadlock can come from a
        // full pipe. The null after argv lets the child inherit the environment of the test
        // program.
        const gboolean spawned =
            g_spawn_sync(folder_.c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT, limit_file_size, &file_size_limit,
                         &out, &err, &wait_status, &error);
        // EXPECT, because ASSERT returns without a value and can't be used in a function that
        // returns a CliRun. The test goes on with the status still at -1.
        EXPECT_TRUE(spawned) << (error ? error->message : "");
        g_clear_error(&error);
        // Both pointers stay null when the spawn failed, and a std::string can't be assigned from
        // null.
        if (out) r.out = out;
        if (err) r.err = err;
        g_free(out);
        g_free(err);
        // The wait status packs the exit code together with the way the process ended; the code
        // means something only after a normal exit.
        if (spawned && WIFEXITED(wait_status)) r.status = WEXITSTATUS(wait_status);
        return r;
    }

    // Gives a null pointer when the file is missing or can't be decoded, so callers check it
    // before using the picture.
    static PixbufPtr load(const std::string& name) {
        return PixbufPtr(gdk_pixbuf_new_from_file(path(name).c_str(), nullptr));
    }

    // What the tool must produce: the filter from the decoded input into a
    // new RGB picture of its size.
    static PixbufPtr direct(GdkPixbuf* in, const Filter& f) {
        // Always without alpha, even for an input that has it: the filters' results are compared
        // as RGB, and alpha is checked separately.
        PixbufPtr out = pixbuf_rgb_new(gdk_pixbuf_get_width(in), gdk_pixbuf_get_height(in));
        // Opaque black, as RGBA. It gives pixels that a filter leaves unwritten, at the borders
        // for instance, a defined value to compare.
        gdk_pixbuf_fill(out.get(), 0x000000ff);
        f(in, out.get());
        return out;
    }

    static std::string folder_;
    // The pixels that were saved as in.png and alpha.png, kept in memory. PNG is lossless, so a
    // filter applied to these should give what the tool gets from the files.
    static PixbufPtr input_, alpha_;
};

std::string Cli::folder_;
PixbufPtr Cli::input_;
PixbufPtr Cli::alpha_;

// Pairs a command line with the library call that it has to equal, pixel for pixel.
struct FilterCase {
    const char* args;  // IN and OUT stand for the input and output files
    Filter expected;
};

// Every filter, with defaults and with options, options before, between and
// after the file names.
std::vector<FilterCase> filter_cases() {
    // The lambdas capture these by value: each case carries its own kernels, and a pointer such as
    // &k13.k[0] is taken from that copy when the case runs, long after this function has returned.
    const Kernels sobel{11, 12, 13, 14, 15, 16, 17, 18};
    const Kernels kirsch{43, 44, 45, 46, 47, 48, 49, 50};
    // The single directions come from the families' order: E is six places after N, so 11 + 6 = 17
    // in the default family and 35 + 6 = 41 in prewitt_b.
    const Kernels k13{13}, k12{12}, k19{19}, k3{3}, k11{11}, list{0, 11, 50}, east{17}, prewitt_b_n_e{35, 41};
    return {
        {"grey IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { niveau_de_gris(s, d); }},
        {"bw IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { noir_et_blanc(s, d, 127); }},
        {"bw IN --threshold 200 OUT", [](GdkPixbuf* s, GdkPixbuf* d) { noir_et_blanc(s, d, 200); }},
        {"brightness IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { luminosite(s, d, 0); }},
        {"brightness --value -40.5 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { luminosite(s, d, -40.5); }},
        {"brightness IN OUT --value=300", [](GdkPixbuf* s, GdkPixbuf* d) { luminosite(s, d, 300); }},
        {"contrast IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { contraste(s, d, 1); }},
        {"contrast --value 2.5 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { contraste(s, d, 2.5); }},
        {"contrast --value -1 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { contraste(s, d, -1); }},
        {"pastel IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_round(s, d, 40); }},
        {"pastel --step 7 --mode floor IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_floor(s, d, 7); }},
        {"pastel --mode ceil IN OUT --step 255", [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_ceil(s, d, 255); }},
        {"pastel --step 1 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_round(s, d, 1); }},
        {"quantize IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { color_quantization(s, d, 4); }},
        {"quantize --level 1 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { color_quantization(s, d, 1); }},
        {"quantize --level 3 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { color_quantization(s, d, 3); }},
        {"pixelate IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { pixeliser(s, d, 10); }},
        {"pixelate --block 1 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { pixeliser(s, d, 1); }},
        {"pixelate --block 7 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { pixeliser(s, d, 7); }},
        {"blur IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &normal_blur); }},
        {"blur --kernel more_blur IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &more_blur); }},
        {"edges --kernels 13 IN OUT", [k13](GdkPixbuf* s, GdkPixbuf* d) { contour(s, d, &k13.k[0]); }},
        {"edges IN OUT --max --kernels 13", [k13](GdkPixbuf* s, GdkPixbuf* d) { contour_max(s, d, &k13.k[0]); }},
        {"edges --kernels 0,11,50 IN OUT", [list](GdkPixbuf* s, GdkPixbuf* d) { contour_n(s, d, list.k, list.n); }},
        {"gradient --kernel 19 IN OUT", [k19](GdkPixbuf* s, GdkPixbuf* d) { contour2(s, d, &k19.k[0]); }},
        {"cartoon IN OUT", [sobel](GdkPixbuf* s, GdkPixbuf* d) { effet_cartoon_n(s, d, 40, sobel.k, 8); }},
        {"cartoon --family kirsch --level 30 IN OUT",
         [kirsch](GdkPixbuf* s, GdkPixbuf* d) { effet_cartoon_n(s, d, 30, kirsch.k, 8); }},
        {"cartoon --kernel 12 IN OUT", [k12](GdkPixbuf* s, GdkPixbuf* d) { effet_cartoon(s, d, 40, &k12.k[0]); }},
        {"smart-blur IN OUT",
         [sobel](GdkPixbuf* s, GdkPixbuf* d) { filter_smart_edged_blur(s, d, 5, 21, sobel.k, 8); }},
        {"smart-blur --directions E IN OUT",
         [east](GdkPixbuf* s, GdkPixbuf* d) { filter_smart_edged_blur(s, d, 5, 21, east.k, 1); }},
        // Directions are used in the order N, NO, ..., NE whatever the order typed.
        {"smart-blur --directions E,N --family prewitt_b --size 3 --sensitivity 10.5 IN OUT",
         [prewitt_b_n_e](GdkPixbuf* s, GdkPixbuf* d) {
             filter_smart_edged_blur(s, d, 3, 10.5, prewitt_b_n_e.k, 2);
         }},
        {"canny IN OUT",
         [k3](GdkPixbuf* s, GdkPixbuf* d) { algorithme_canny(s, d, &gaussian_blur_canny, &k3.k[0], 10, 15); }},
        {"canny --blur normal_blur --family sobel --low 20 --high 60 IN OUT",
         [k11](GdkPixbuf* s, GdkPixbuf* d) { algorithme_canny(s, d, &normal_blur, &k11.k[0], 20, 60); }},
        {"noise-reduction IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { noise_reduction(s, d); }},
        {"circle --x 20 --y 15 --radius 9 --colour 0,255,0 IN OUT",
         [](GdkPixbuf* s, GdkPixbuf* d) {
             // The circle is drawn over the picture, and direct() hands over a black one, so the
             // input is copied in first.
             gdk_pixbuf_copy_area(s, 0, 0, gdk_pixbuf_get_width(s), gdk_pixbuf_get_height(s), d, 0, 0);
             draw_circle_andres(d, 20, 15, 9, 0, 255, 0);
         }},
        {"circle --x -3 --y 40 --radius 30 IN OUT",
         [](GdkPixbuf* s, GdkPixbuf* d) {
             gdk_pixbuf_copy_area(s, 0, 0, gdk_pixbuf_get_width(s), gdk_pixbuf_get_height(s), d, 0, 0);
             // A centre outside the picture: x runs from -33 to 27 and y from 10 to 70 on a
             // picture of 64 x 48, so the drawing has to be clipped on the left and at the bottom.
             // No colour is typed, which makes 255,0,0 the expected default.
             draw_circle_andres(d, -3, 40, 30, 255, 0, 0);
         }},
        {"blur --reference --kernel gaussian_blur IN OUT",
         [](GdkPixbuf* s, GdkPixbuf* d) { reference::flou(s, d, &gaussian_blur); }},
        {"edges --kernels 0,11,50 --reference IN OUT",
         [list](GdkPixbuf* s, GdkPixbuf* d) { reference::contour_n(s, d, list.k, list.n); }},
        {"pastel --reference --mode ceil IN OUT",
         [](GdkPixbuf* s, GdkPixbuf* d) { reference::pastelliser_ceil(s, d, 40); }},
    };
}

// Replaces only words that are exactly IN or OUT, so "grey IN OUT" becomes "grey in.png out.png"
// while an option or a literal file name passes through unchanged. The words are joined by single
// spaces, ready for run() to split again.
std::string with_files(std::string args, const std::string& in, const std::string& out) {
    std::vector<std::string> words = split(args);
    std::string result;
    for (const std::string& w : words) result += (result.empty() ? "" : " ") + (w == "IN" ? in : w == "OUT" ? out : w);
    return result;
}

TEST_F(Cli, EveryFilterGivesTheLibrarysResult) {
    for (const FilterCase& c : filter_cases()) {
        const CliRun r = run(with_files(c.args, "in.png", "out.png"));
        // ASSERT ends the test at the first case that fails, since the checks below need the
        // picture that this run should have written.
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        // A successful run is silent; a stray trace or warning fails here even when the picture is
        // right.
        EXPECT_EQ(r.err, "") << c.args;
        PixbufPtr got = load("out.png");
        ASSERT_TRUE(got) << c.args;
        EXPECT_FALSE(gdk_pixbuf_get_has_alpha(got.get())) << c.args;
        // Computed in this process by calling the library, so a difference points at the tool: its
        // defaults, its parsing or its reading and writing.
        PixbufPtr expected = direct(input_.get(), c.expected);
        EXPECT_TRUE(same_pixels(expected.get(), got.get(), c.args));
    }
}

// A picture with alpha is filtered as it was decoded; the output has none.
// The filters' RGB result with the input's alpha where the format holds it
// (PNG); JPEG drops it and says so.
TEST_F(Cli, InputWithAlphaKeepsItWhereTheFormatHoldsIt) {
    const FilterCase cases[] = {
        {"blur IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &normal_blur); }},
        {"pixelate --block 4 IN OUT", [](GdkPixbuf* s, GdkPixbuf* d) { pixeliser(s, d, 4); }},
    };
    for (const FilterCase& c : cases) {
        const CliRun r = run(with_files(c.args, "alpha.png", "out.png"));
        ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
        PixbufPtr got = load("out.png");
        ASSERT_TRUE(got);
        // Has to stop the test when it fails: the loop below reads a fourth byte per pixel, which
        // exists only in a picture with alpha.
        ASSERT_TRUE(gdk_pixbuf_get_has_alpha(got.get())) << c.args;
        PixbufPtr expected = direct(alpha_.get(), c.expected);
        // The expected picture has no alpha, so this compares the three colours only; the loop
        // that follows covers the fourth channel.
        EXPECT_TRUE(same_pixels(expected.get(), got.get(), std::string(c.args) + " on a picture with alpha"));
        // The input's alpha, every byte of it.
        PixView a(alpha_.get()), b(got.get());
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                ASSERT_EQ(a.at(x, y)[3], b.at(x, y)[3]) << c.args << ": alpha at (" << x << ", " << y << ")";
    }
    // Losing the alpha is a warning, not an error: the status stays 0 and the output is written.
    const CliRun jpeg = run("grey alpha.png out.jpg");
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    EXPECT_NE(jpeg.err.find("atelier-cli: warning: 'alpha.png': alpha dropped: JPEG holds no transparency"),
              std::string::npos)
        << jpeg.err;
    // --quiet silences the warning for the very command that has just produced it.
    EXPECT_EQ(run("grey alpha.png out.jpg --quiet").err, "");
}

// Brightness 0 changes nothing: PNG out of PNG in is the same picture.
TEST_F(Cli, PngRoundTripIsLossless) {
    for (const char* in : {"in.png", "alpha.png"}) {
        const CliRun r = run(std::string("brightness ") + in + " out.png");
        ASSERT_EQ(r.status, 0) << r.err;
        PixbufPtr got = load("out.png");
        // Read back from the file with the same loader as the output, so both sides have gone
        // through the same decoding.
        PixbufPtr original = load(in);
        ASSERT_TRUE(got && original);
        // same_pixels compares RGB (alpha only when both have it).
        EXPECT_TRUE(same_pixels(original.get(), got.get(), std::string("round trip of ") + in));
    }
}

TEST_F(Cli, OutputFormatFollowsTheExtension) {
    PixbufPtr expected = direct(input_.get(), [](GdkPixbuf* s, GdkPixbuf* d) { niveau_de_gris(s, d); });
    // These formats keep the pixels exactly, so the result can be compared pixel for pixel. The
    // upper-case names check that the case of the extension doesn't matter. JPEG is lossy and is
    // checked by other means below.
    for (const char* name : {"out.tiff", "out.tif", "out.TIF", "out.bmp", "out.PNG"}) {
        const CliRun r = run(std::string("grey in.png ") + name);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        PixbufPtr got = load(name);
        ASSERT_TRUE(got) << name;
        EXPECT_TRUE(same_pixels(expected.get(), got.get(), std::string("grey to ") + name));
    }
    // Recognises the format from the contents, so this fails if another format had been written
    // under the .bmp name.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path("out.bmp").c_str(), nullptr, nullptr);
    ASSERT_NE(format, nullptr);
    gchar* format_name = gdk_pixbuf_format_get_name(format);  // a copy to free
    EXPECT_STREQ(format_name, "bmp");
    g_free(format_name);

    // JPEG: quality 90 by default, higher or lower on request.
    ASSERT_EQ(run("grey in.png out-default.jpg").status, 0);
    ASSERT_EQ(run("grey in.png out-90.jpg --quality 90").status, 0);
    // The same pixels at the same quality encode to the same bytes, so equal files show that the
    // default is 90.
    EXPECT_EQ(read_file(path("out-default.jpg")), read_file(path("out-90.jpg"))) << "the default is not quality 90";
    ASSERT_EQ(run("grey in.png out-100.jpg --quality 100").status, 0);
    // File size serves as the measure of quality: the same picture has to take more bytes at 100
    // than at 90.
    EXPECT_GT(read_file(path("out-100.jpg")).size(), read_file(path("out-90.jpg")).size());
    ASSERT_EQ(run("grey in.png out-10.jpeg --quality 10").status, 0);
    PixbufPtr best = load("out-100.jpg");
    PixbufPtr worst = load("out-10.jpeg");
    ASSERT_TRUE(best && worst);
    // JPEG changes the pixels, so only the dimensions are compared with the 64 x 48 input.
    EXPECT_EQ(gdk_pixbuf_get_width(best.get()), 64);
    EXPECT_EQ(gdk_pixbuf_get_height(worst.get()), 48);
    EXPECT_GT(read_file(path("out-100.jpg")).size(), read_file(path("out-10.jpeg")).size());
}

// One refused command line and all that is expected of it. The rows leave out the last field
// unless they need a failing write.
struct ErrorCase {
    const char* args;  // IN and OUT as above
    const char* out;   // the output file, relative to the test folder
    int status;
    const char* message;  // part of the one line on standard error
    // In bytes, handed to run(); zero, the default, sets no limit.
    rlim_t file_size_limit = 0;
};

// Bad input of every kind: one line on standard error naming the value or
// the file, status 2 for usage and 1 for files, and the output untouched,
// whether it existed before or not.
TEST_F(Cli, BadInputIsRefusedAndLosesNothing) {
    // Many rows sit one step outside a range: 256 for 0..255, 5 for 1..4, 101 for 1..100. A limit
    // of 3071 pixels is one less than the 64 x 48 = 3072 of in.png, and the announced 60000 x
    // 60000 makes 3600000000 pixels against a default limit of 100000000.
    const ErrorCase cases[] = {
        {"sharpen IN OUT", "out.png", 2, "unknown filter 'sharpen'"},
        {"--time grey IN OUT", "out.png", 2, "the filter name comes first"},
        {"bw --strength 3 IN OUT", "out.png", 2, "bw: unknown option '--strength' (atelier-cli bw --help)"},
        {"bw IN OUT --threshold", "out.png", 2, "bw: --threshold needs a value (atelier-cli bw --help)"},
        {"bw --threshold 12x IN OUT", "out.png", 2, "--threshold: '12x' is not an integer (valid: 0..255)"},
        {"bw --threshold 256 IN OUT", "out.png", 2, "--threshold: 256 is out of range (valid: 0..255)"},
        {"bw --threshold 99999999999999999999 IN OUT", "out.png", 2, "is out of range (valid: 0..255)"},
        {"pastel --step 0 IN OUT", "out.png", 2, "--step: 0 is out of range (valid: 1..255)"},
        {"pastel --mode median IN OUT", "out.png", 2, "--mode: 'median' is not one of round|floor|ceil"},
        // The library copies the picture at other levels: refused.
        {"quantize --level 0 IN OUT", "out.png", 2, "--level: 0 is out of range (valid: 1..4)"},
        {"quantize --level -7 IN OUT", "out.png", 2, "--level: -7 is out of range (valid: 1..4)"},
        {"quantize --level 5 IN OUT", "out.png", 2, "--level: 5 is out of range (valid: 1..4)"},
        {"pixelate --block 0 IN OUT", "out.png", 2, "--block: 0 is out of range (valid: 1..2147483647)"},
        {"brightness --value inf IN OUT", "out.png", 2, "--value: inf is not a finite number"},
        {"contrast --value 1,5 IN OUT", "out.png", 2, "--value: '1,5' is not a number"},
        {"blur --kernel box IN OUT", "out.png", 2, "--kernel: 'box' is not one of normal_blur|"},
        {"edges IN OUT", "out.png", 2, "edges: --kernels is required"},
        {"edges --kernels 11,51 IN OUT", "out.png", 2, "--kernels: 51 is out of range (valid: 0..50)"},
        {"edges --kernels 11,,12 IN OUT", "out.png", 2, "--kernels: '11,,12' has an empty item"},
        {"edges --kernels 11,12 --max IN OUT", "out.png", 2, "--max applies to a single kernel"},
        {"gradient IN OUT", "out.png", 2, "gradient: --kernel is required"},
        {"cartoon --family sobel --kernel 3 IN OUT", "out.png", 2, "either --family or --kernel"},
        {"cartoon --level 0 IN OUT", "out.png", 2, "--level: 0 is out of range (valid: 1..255)"},
        {"smart-blur --size 0 IN OUT", "out.png", 2, "--size: 0 is out of range"},
        {"smart-blur --sensitivity -1 IN OUT", "out.png", 2,
         "--sensitivity: -1 is out of range (valid: any finite number >= 0)"},
        {"smart-blur --directions N,UP IN OUT", "out.png", 2, "--directions: 'UP' is not one of N|NO|O"},
        {"canny --high 256 IN OUT", "out.png", 2, "--high: 256 is out of range (valid: 0..255)"},
        {"canny --family sobel_x IN OUT", "out.png", 2, "--family: 'sobel_x' is not one of croix|sobel|"},
        {"circle --x 1 --y 1 IN OUT", "out.png", 2, "circle: --radius is required"},
        {"circle --x 1 --y 1 --radius -1 IN OUT", "out.png", 2, "--radius: -1 is out of range"},
        {"circle --x 1 --y 1 --radius 2 --colour 1,2,300 IN OUT", "out.png", 2, "--colour: 300 is out of range"},
        {"circle --x 1 --y 1 --radius 2 --colour 1,2 IN OUT", "out.png", 2, "--colour: '1,2' needs 3 values"},
        {"grey --repeat 0 IN OUT", "out.png", 2, "--repeat: 0 is out of range"},
        {"grey --quality 101 IN OUT", "out.jpg", 2, "--quality: 101 is out of range (valid: 1..100)"},
        {"grey --quality 0 IN OUT", "out.jpg", 2, "--quality: 0 is out of range (valid: 1..100)"},
        // The nearest name, in the words of every other message.
        {"gray IN OUT", "out.png", 2,
         "unknown filter 'gray'; did you mean 'grey'? (atelier-cli --list shows them, atelier-cli --help the usage)"},
        {"blur --kernal gaussian_blur IN OUT", "out.png", 2,
         "blur: unknown option '--kernal'; did you mean '--kernel'? (atelier-cli blur --help)"},
        {"grey --qualty 80 IN OUT", "out.jpg", 2, "grey: unknown option '--qualty'; did you mean '--quality'?"},
        {"smart IN OUT", "out.png", 2, "unknown filter 'smart'; did you mean 'smart-blur'?"},
        {"grey --quality 90 IN OUT", "out.png", 2, "--quality applies to .jpg and .jpeg outputs only"},
        {"grey IN OUT", "out.webp", 2,
         "'out.webp': unsupported output format (supported: .png, .jpg, .jpeg, .tiff, .tif, .bmp)"},
        {"grey IN OUT", "out", 2, "unsupported output format"},
        {"grey IN OUT extra.png", "out.png", 2, "expected INPUT and OUTPUT, got 3 file arguments"},
        {"grey IN -- OUT extra.png", "out.png", 2, "expected INPUT and OUTPUT, got 3 file arguments"},
        // A flag takes no value: neither acted on nor ignored.
        {"edges --kernels 11 --max=0 IN OUT", "out.png", 2, "edges: --max takes no value (got '--max=0')"},
        {"edges --kernels 11 --max=no IN OUT", "out.png", 2, "--max takes no value"},
        {"grey --reference=no IN OUT", "out.png", 2, "grey: --reference takes no value (got '--reference=no')"},
        {"grey --time=1 IN OUT", "out.png", 2, "--time takes no value"},
        {"grey --strict=false IN OUT", "out.png", 2, "--strict takes no value"},
        {"grey --max-pixels 0 IN OUT", "out.png", 2, "--max-pixels: 0 is out of range"},
        {"grey --max-pixels 1e9 IN OUT", "out.png", 2, "--max-pixels: '1e9' is not an integer"},
        // File errors.
        {"grey missing.png OUT", "out.png", 1, "cannot read 'missing.png'"},
        {"grey text.png OUT", "out.png", 1, "cannot read 'text.png'"},
        {"grey . OUT", "out.png", 1, "cannot read '.': it is a folder"},
        {"grey fifo.png OUT", "out.png", 1, "cannot read 'fifo.png': it is a FIFO (named pipe), not a regular file"},
        {"grey /dev/null OUT", "out.png", 1, "cannot read '/dev/null': it is a character device, not a regular file"},
        {"grey bomb.png OUT", "out.png", 1,
         "cannot read 'bomb.png': the picture is 60000 x 60000 pixels (3600000000), above the limit of 100000000 "
         "pixels (--max-pixels N raises it)"},
        {"grey --max-pixels 3071 IN OUT", "out.png", 1,
         "cannot read 'in.png': the picture is 64 x 48 pixels (3072), above the limit of 3071 pixels"},
        {"grey --strict cut-50.jpg OUT", "out.png", 1,
         "cannot read 'cut-50.jpg': the picture is incomplete: its data ends before the JPEG end-of-image marker "
         "(refused: --strict)"},
        {"grey --strict cut-90.jpg OUT", "out.png", 1, "cannot read 'cut-90.jpg': the picture is incomplete"},
        {"grey IN OUT", "nofolder/out.png", 1, "cannot write 'nofolder/out.png': folder 'nofolder' does not exist"},
        {"grey IN OUT", "in.png/out.png", 1, "cannot write 'in.png/out.png'"},
        // The disk fills up while the picture is written.
        {"grey IN OUT", "out.png", 1, "cannot write 'out.png'", 2048},
        {"grey IN OUT", "out.bmp", 1, "cannot write 'out.bmp'", 2048},
    };
    const std::string previous = "previous contents\n";
    for (const ErrorCase& c : cases) {
        const std::string args = with_files(c.args, "in.png", c.out);
        // Each case runs first without an output file, then over an existing one: the first pass
        // shows that nothing is created, the second that nothing is replaced or emptied.
        for (bool existed : {false, true}) {
            gchar* folder = g_path_get_dirname(path(c.out).c_str());
            // False for "nofolder/out.png", whose folder doesn't exist, and for "in.png/out.png",
            // whose parent is a regular file.
            const bool folder_exists = g_file_test(folder, G_FILE_TEST_IS_DIR);
            g_free(folder);
            // No earlier output can be put where there is no folder, so such a case has only its
            // first pass.
            if (existed && !folder_exists) continue;
            if (existed) {
                ASSERT_TRUE(g_file_set_contents(path(c.out).c_str(), previous.c_str(), -1, nullptr));
            }
            // Taken after the earlier output is in place, so that file belongs to the expected
            // state.
            const std::vector<std::string> before = folder_entries(folder_);

            // With the limit of 2048 bytes the write stops midway: as BMP, 64 x 48 pixels of three
            // bytes already need 9216.
            const CliRun r = run(args, c.file_size_limit);
            const std::string what = args + (existed ? " (output existed)" : "");
            // EXPECT from here on, so that one run reports every wrong case in the table and not
            // just the first.
            EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": got " << r.err;
            // A search backwards from position 0 can match only at the start, so this asks for the
            // prefix.
            EXPECT_EQ(r.err.rfind("atelier-cli: ", 0), 0u) << what << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
            EXPECT_EQ(r.out, "") << what << ": no filter should have run";
            // Compares the whole folder, so a temporary file left behind by the tool is caught as
            // well as an output that appeared or was deleted.
            EXPECT_EQ(folder_entries(folder_), before) << what << ": files appeared or vanished";
            if (existed) {
                // The list of names can't show a file that was rewritten; the contents can.
                EXPECT_EQ(read_file(path(c.out)), previous) << what << ": output changed";
            }
            // Clears the way for the next pass or case, which may use the same name and must start
            // without it.
            if (folder_exists) g_remove(path(c.out).c_str());
        }
    }
}

// Inputs that are read, with a warning when incomplete; '--' ends the
// options, so that a file name may start with '-'.
TEST_F(Cli, InputsReadWithinTheLimitsAndWarnings) {
    // One expected picture serves every complete input below, because they all apply grey to
    // in.png.
    PixbufPtr grey_of_input = direct(input_.get(), [](GdkPixbuf* s, GdkPixbuf* d) { niveau_de_gris(s, d); });
    // The first row allows exactly 3072 pixels, the size of in.png, and must pass. With the 3071
    // refused in the other table, it fixes the limit as inclusive.
    const struct {
        const char* args;
        const char* out;      // written by the run, relative to the test folder
        const char* warning;  // part of the one line on standard error, or "" for none
    } cases[] = {
        {"grey --max-pixels 3072 in.png out.png", "out.png", ""},
        {"grey -- in.png -out.png", "-out.png", ""},
        {"grey in.png -- -out.png", "-out.png", ""},
        {"grey cut-50.jpg out.png", "out.png",
         "atelier-cli: warning: 'cut-50.jpg': the picture is incomplete: its data ends before the JPEG end-of-image "
         "marker; the part decoded is used (--strict refuses it)"},
        {"grey cut-90.jpg out.png", "out.png", "'cut-90.jpg': the picture is incomplete"},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        // An empty warning means a complete input: standard error must be silent and the pixels
        // exact.
        if (*c.warning == '\0') {
            EXPECT_EQ(r.err, "") << c.args;
            PixbufPtr got = load(c.out);
            ASSERT_TRUE(got) << c.args;
            EXPECT_TRUE(same_pixels(grey_of_input.get(), got.get(), c.args));
        } else {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.args << ": got " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
            PixbufPtr got = load(c.out);
            ASSERT_TRUE(got) << c.args << ": the part decoded is written";
            // For a cut JPEG, the pixels after the cut depend on the decoder, so only the full
            // size announced by its header is checked.
            EXPECT_EQ(gdk_pixbuf_get_width(got.get()), 64) << c.args;
            EXPECT_EQ(gdk_pixbuf_get_height(got.get()), 48) << c.args;
        }
        // Done after every case, so that no output is left for the next one to be judged by.
        // TearDown would also miss "-out.png", whose name doesn't start with "out".
        g_remove(path(c.out).c_str());
    }
}

// A write that fails after the filter ran: the filter's trace is there (on
// standard error, with --verbose), the output is not.
TEST_F(Cli, FailedWriteAfterTheFilterLeavesNoPartialFile) {
    const CliRun r = run("blur in.png out.png --verbose", 2048);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    // The trace must be the very start of standard error, with the write error after it. That
    // order shows that the filter had run before the output failed.
    EXPECT_EQ(r.err.rfind("Normalisation du filtre blur : sum=10.000000\n", 0), 0u) << r.err;
    EXPECT_FALSE(g_file_test(path("out.png").c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(Cli, RepeatAndTimeMeasureOnStandardError) {
    const CliRun r = run("blur in.png out.png --repeat 3 --time");
    ASSERT_EQ(r.status, 0) << r.err;
    // Nothing but the timing: the filter's traces only with --verbose.
    EXPECT_EQ(r.out, "");
    // Anchored at both ends, so the timing line must be all that standard error holds. The size in
    // it is that of the input, and the run count is the value given to --repeat.
    EXPECT_TRUE(g_regex_match_simple("^blur 64x48: median [0-9.]+ ms, min [0-9.]+ ms over 3 runs\n$", r.err.c_str(),
                                     G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
        << r.err;
    // With it, the filter's own trace once per run, on standard error.
    const CliRun bavard = run("blur in.png out.png --repeat 3 --verbose");
    ASSERT_EQ(bavard.status, 0) << bavard.err;
    std::string traces;
    for (int i = 0; i < 3; ++i) traces += "Normalisation du filtre blur : sum=10.000000\n";
    // Equality, not a search: exactly three traces and nothing else, since --time was not asked
    // for in this run.
    EXPECT_EQ(bavard.err, traces);
    EXPECT_EQ(bavard.out, "");
    // The two options contradict each other and count as a usage error. out.png is still expected
    // from the run before, and is read next.
    EXPECT_EQ(run("blur in.png out.png --quiet --verbose").status, 2);
    PixbufPtr got = load("out.png");
    PixbufPtr expected = direct(input_.get(), [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &normal_blur); });
    ASSERT_TRUE(got);
    // Compared with a single blur: every repeat must start again from the input, not from the
    // result of the previous run.
    EXPECT_TRUE(same_pixels(expected.get(), got.get(), "blur --repeat 3"));
}

TEST_F(Cli, ListAndHelpDescribeEveryFilter) {
    const CliRun list = run("--list");
    EXPECT_EQ(list.status, 0);
    // Goes through the registry itself, so a filter added there is checked here without a change
    // to this test. The newline after the name asks for it at the end of a line.
    for (const FiltreRegistre& f : registre_filtres())
        EXPECT_NE(list.out.find(std::string(f.nom) + "\n"), std::string::npos) << f.nom << " not listed";
    EXPECT_NE(list.out.find("--threshold N  threshold; 0..255; default 127"), std::string::npos) << list.out;

    const CliRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("atelier-cli FILTER [OPTIONS] INPUT OUTPUT"), std::string::npos) << help.out;

    const CliRun filter_help = run("smart-blur --help");
    EXPECT_EQ(filter_help.status, 0);
    EXPECT_NE(filter_help.out.find("--sensitivity"), std::string::npos) << filter_help.out;
    // The same default sensitivity that the plain smart-blur case passes to the library.
    EXPECT_NE(filter_help.out.find("default 21"), std::string::npos) << filter_help.out;

    const CliRun nothing = run("");
    // With no arguments at all the tool reports a usage error, unlike --help, which ends with 0.
    EXPECT_EQ(nothing.status, 2);
}

// The benchmarks register their cases while the program's static objects are
// being built; the registry built then must already hold every name.
const std::string settings_at_start_up = [] {
    Reglages r;
    std::string message;
    // Direction and family names are both looked up here, before main() starts. The result of the
    // call is dropped because the message is what the test below checks: it stays empty when the
    // settings are accepted.
    registre_regler_texte(*registre_trouver("smart-blur"), "--directions N,E --family kirsch", &r, &message);
    return message;
}();

// The work was done while static objects were being built; this only reports it, since a failure
// can't be recorded before the tests run.
TEST(Registry, BuiltDuringStaticInitialisationKeepsTheDirectionNames) { EXPECT_EQ(settings_at_start_up, ""); }

// The registry's own tables: every default and every example the benchmarks
// run makes valid settings, and the fast and reference calls it builds agree.
TEST(Registry, DefaultsAndExamplesAreValidAndBothVersionsAgree) {
    // Neither side is a multiple of common block sizes: blocks of 10 leave 3 columns and 7 rows
    // over, so the partial blocks at the edges are compared too.
    PixbufPtr src = make_noise(23, 17, 5);
    for (const FiltreRegistre& f : registre_filtres()) {
        // Without this, a filter with no examples would pass through the loop below untested.
        ASSERT_FALSE(f.exemples.empty()) << f.nom;
        for (const char* exemple : f.exemples) {
            // New settings for each example, so that no value carries over from the one before.
            Reglages r;
            std::string message;
            ASSERT_TRUE(registre_regler_texte(f, exemple, &r, &message)) << f.nom << " " << exemple << ": " << message;
            // Both outputs start with the same colour, so pixels that neither version writes
            // compare equal, while a pixel written by only one of them can show up as a
            // difference.
            PixbufPtr fast = make_uniform(23, 17, {1, 2, 3});
            PixbufPtr ref = make_uniform(23, 17, {1, 2, 3});
            // preparer turns the settings into a function of source and destination, the same
            // shape as the filters in the table of cases, and is called at once. The source is
            // shared by both versions, so a filter that altered it would disturb the comparison.
            f.preparer(r, Version::Rapide)(src.get(), fast.get());
            f.preparer(r, Version::Reference)(src.get(), ref.get());
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(), std::string(f.nom) + " " + exemple));
        }
    }
}

}  // namespace
