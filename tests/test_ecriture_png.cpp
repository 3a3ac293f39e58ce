// The PNG writer: every kind of picture read back as it was written (by
// gdk-pixbuf's libpng, which checks every chunk's CRC and the stream's
// Adler-32), grey pictures as grey files, the same bytes whatever the thread
// count, its options and its failures.
#include <gtest/gtest.h>

#include <omp.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "image/ecriture_png.h"
#include "test_util.h"

namespace {

// Each round-trip test makes a picture, has png_encoder turn it into PNG bytes held in memory, and
// gives those bytes to gdk-pixbuf's own loader, so the writer is judged by an independent reader.
// The colour type is read straight from the file's bytes, because the decoded picture no longer
// tells how it was stored. Other tests compare the bytes across thread counts, follow options into
// the file and back, and make the receiving callback fail. The OpenMP thread count is shared by
// the whole process, so a test that changes it has to put it back.
std::string encode(GdkPixbuf* p, const OptionsPng& o = OptionsPng()) {
    std::string bytes, reason;
    const bool ok = png_encoder(
        p, o,
        [&bytes](const char* b, gsize n, std::string*) {
            bytes.append(b, n);
            return true;
        },
        &reason);
    EXPECT_TRUE(ok) << reason;
    return bytes;
}

PixbufPtr decode(const std::string& bytes) {
    GdkPixbufLoader* l = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GError* e = nullptr;
    // Closing comes only after a successful write, and it is the step that reports a stream ending
    // too early, so both results count.
    const bool ok = gdk_pixbuf_loader_write(l, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &e) &&
                    gdk_pixbuf_loader_close(l, &e);
    EXPECT_TRUE(ok) << (e ? e->message : "?");
    g_clear_error(&e);
    PixbufPtr p;
    // The loader owns the picture it returns. The extra reference keeps it alive once the loader
    // is released below.
    if (ok && gdk_pixbuf_loader_get_pixbuf(l)) p.reset(GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(l))));
    g_object_unref(l);
    return p;
}

// IHDR's colour type: 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA.
int colour_type(const std::string& png) { return png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1; }

// Alpha compared too, since same_pixels compares RGB.
bool same_alpha(GdkPixbuf* a, GdkPixbuf* b) {
    // Only the bounds of a are walked, so b must be at least as large. Pictures of three bytes per
    // pixel have no alpha to compare and count as equal.
    const PixView va(a), vb(b);
    if (va.bpp != vb.bpp) return false;
    if (va.bpp == 3) return true;
    for (int y = 0; y < va.height; ++y)
        for (int x = 0; x < va.width; ++x)
            if (va.at(x, y)[3] != vb.at(x, y)[3]) return false;
    return true;
}

// A picture whose three channels are equal everywhere.
PixbufPtr grey_noise(int w, int h, std::uint32_t seed, bool alpha) {
    // The first channel is copied over the other two. Alpha keeps its noise, so it generally
    // differs from the grey beside it.
    PixbufPtr p = make_noise(w, h, seed, alpha);
    const PixView v(p.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v.at(x, y)[1] = v.at(x, y)[2] = v.at(x, y)[0];
    return p;
}

// The maker is a plain function pointer, so its lambdas capture nothing and a picture is built
// only when its test runs, not when the table is initialised.
struct Case {
    const char* name;
    PixbufPtr (*make)();
    int type;  // the colour type the file should have
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case CASES[] = {
    // 600 x 400 RGB is 720 KB of rows: three bands, joined.
    {"rgb_600x400", [] { return make_noise(600, 400, 1); }, 2},
    {"rgb_padded_rows", [] { return make_padded_noise(37, 23, 2, false, 5); }, 2},
    {"rgba_300x300", [] { return make_noise(300, 300, 3, true); }, 6},
    {"rgba_padded_rows", [] { return make_padded_noise(29, 17, 4, true, 3); }, 6},
    // 1000 x 600 grey is 600 KB in the file: three bands.
    {"grey_1000x600", [] { return grey_noise(1000, 600, 5, false); }, 0},
    {"grey_alpha_300x200", [] { return grey_noise(300, 200, 6, true); }, 4},
    {"one_pixel", [] { return make_noise(1, 1, 7); }, 2},
    {"one_grey_pixel", [] { return make_uniform(1, 1, {9, 9, 9}); }, 0},
    {"one_row", [] { return make_noise(3000, 1, 8); }, 2},
    {"one_column", [] { return make_noise(1, 3000, 9); }, 2},
    {"photograph", [] { return load_test_photo("coffee.png"); }, 2},
    // One pixel of another colour makes the whole picture colour.
    {"grey_but_one_pixel",
     [] {
         PixbufPtr p = grey_noise(200, 100, 10, false);
         // The last pixel in reading order is changed by the lowest bit of one channel, for
         // instance 40 to 41, so a check that stops early or tolerates small differences would
         // wrongly call the picture grey.
         PixView(p.get()).at(199, 99)[2] ^= 1;
         return p;
     },
     2},
};

class PngWriter : public ::testing::TestWithParam<std::tuple<Case, int>> {};

TEST_P(PngWriter, ReadsBackAsWritten) {
    const auto& [c, level] = GetParam();
    const PixbufPtr p = c.make();
    ASSERT_TRUE(p) << c.name;
    OptionsPng o;
    o.niveau = level;
    const std::string png = encode(p.get(), o);
    const std::string what = std::string(c.name) + " at level " + std::to_string(level);
    // Checked apart from the pixels: gdk-pixbuf expands grey to RGB on reading, so a grey picture
    // stored as RGB would still pass the comparisons below.
    EXPECT_EQ(colour_type(png), c.type) << what;
    const PixbufPtr back = decode(png);
    ASSERT_TRUE(back) << what;
    EXPECT_EQ(gdk_pixbuf_get_has_alpha(back.get()), gdk_pixbuf_get_has_alpha(p.get())) << what;
    EXPECT_TRUE(same_pixels(p.get(), back.get(), what));
    EXPECT_TRUE(same_alpha(p.get(), back.get())) << what << ": alpha differs";
}

// Twelve pictures at three levels give 36 tests. Names such as one_row_level_6 keep to the
// letters, digits and underscores that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Image, PngWriter, ::testing::Combine(::testing::ValuesIn(CASES), ::testing::Values(0, 1, 6)),
                         [](const ::testing::TestParamInfo<std::tuple<Case, int>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_level_" +
                                    std::to_string(std::get<1>(i.param));
                         });

TEST(PngWriterBands, SameBytesWhateverTheThreadCount) {
    const PixbufPtr p = make_noise(700, 500, 11);
    const int before = omp_get_max_threads();
    for (int level : {1, 6}) {
        OptionsPng o;
        o.niveau = level;
        // The bytes to match are made with the thread count found at the start, which is why it is
        // restored at the end of each level and not just once after the loop.
        const std::string all = encode(p.get(), o);
        for (int threads : {1, 3}) {
            omp_set_num_threads(threads);
            // Compared with == inside EXPECT_TRUE so that a mismatch does not print two whole
            // binary files.
            EXPECT_TRUE(encode(p.get(), o) == all) << "level " << level << ", " << threads << " thread(s) against "
                                                   << before;
        }
        omp_set_num_threads(before);
    }
}

// The least ICC profile libpng takes: an RGB display profile's header, D50
// as its illuminant, no tags.
std::string smallest_rgb_profile() {
    std::string icc(132, '\0');
    auto u32 = [&icc](std::size_t at, guint32 v) {
        // Most significant byte first, as ICC numbers are stored: 132 becomes 0, 0, 0, 0x84.
        for (int i = 0; i < 4; ++i) icc[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The profile's declared size must equal the string's length. The four-byte replacements below
    // keep that length, the space in "RGB " and "XYZ " being part of the signature.
    u32(0, 132);
    u32(8, 0x02100000);
    icc.replace(12, 4, "mntr");
    icc.replace(16, 4, "RGB ");
    icc.replace(20, 4, "XYZ ");
    icc.replace(36, 4, "acsp");
    // The illuminant's X, Y and Z in 65536ths: 0xF6D6 is 63190, or about 0.9642, then 1.0 and
    // about 0.8249.
    u32(68, 0x0000F6D6);
    u32(72, 0x00010000);
    u32(76, 0x0000D32D);
    return icc;
}

TEST(PngWriterOptions, TakesGdkPixbufsKeysAndRefusesOthers) {
    // Writable arrays, since the option lists are of char* and a string literal cannot be passed
    // as one.
    char k1[] = "compression", v1[] = "6", k2[] = "tEXt::Title", v2[] = "coffee", k3[] = "icc-profile";
    const std::string profile = smallest_rgb_profile();
    gchar* icc = g_base64_encode(reinterpret_cast<const guchar*>(profile.data()), profile.size());
    // Keys and values are paired by position, and a null pointer ends each list.
    char* keys[] = {k1, k2, k3, nullptr};
    char* values[] = {v1, v2, icc, nullptr};
    OptionsPng o;
    ASSERT_TRUE(options_png_de(keys, values, &o));
    EXPECT_EQ(o.niveau, 6);
    ASSERT_EQ(o.textes.size(), 1u);
    EXPECT_EQ(o.textes[0].first, "Title");
    EXPECT_EQ(o.textes[0].second, "coffee");
    EXPECT_EQ(o.profil_icc, profile);
    // Written, then read back by gdk-pixbuf as its own options; a grey
    // picture with an RGB profile stays RGB.
    const PixbufPtr p = make_uniform(20, 10, {40, 40, 40});
    const std::string png = encode(p.get(), o);
    EXPECT_EQ(colour_type(png), 2);
    const PixbufPtr back = decode(png);
    ASSERT_TRUE(back);
    EXPECT_TRUE(same_pixels(p.get(), back.get(), "with a profile"));
    EXPECT_STREQ(gdk_pixbuf_get_option(back.get(), "tEXt::Title"), "coffee");
    // The profile as the iCCP chunk holds it: name, method 0, zlib data.
    const std::size_t at = png.find("iCCP");
    ASSERT_NE(at, std::string::npos);
    const std::string name = "ICC profile";
    // The length stands in the four bytes before the chunk's type, high byte first. Each goes
    // through guchar because a plain char of 0x80 or more may be negative and would fill the upper
    // bits.
    const guint32 length = (static_cast<guint32>(static_cast<guchar>(png[at - 4])) << 24) |
                           (static_cast<guint32>(static_cast<guchar>(png[at - 3])) << 16) |
                           (static_cast<guint32>(static_cast<guchar>(png[at - 2])) << 8) |
                           static_cast<guchar>(png[at - 1]);
    ASSERT_EQ(png.compare(at + 4, name.size() + 2, name + std::string(2, '\0')), 0);
    // The 16 spare bytes let a slightly overlong profile inflate and then fail the comparison,
    // instead of stopping at a full buffer.
    std::string inflated(profile.size() + 16, '\0');
    uLongf inflated_size = inflated.size();
    const std::size_t data = at + 4 + name.size() + 2;
    // The chunk's length excludes its type and CRC, so taking off the 11-byte name and the two
    // zero bytes leaves the size of the zlib data.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &inflated_size,
                         reinterpret_cast<const Bytef*>(png.data() + data), length - name.size() - 2),
              Z_OK);
    inflated.resize(inflated_size);
    EXPECT_EQ(inflated, profile);
    g_free(icc);

    for (const char* bad : {"x-dpi", "compression=10", "compression=-1", "compression=", "tEXt::="}) {
        const std::string text = bad;
        const std::size_t eq = text.find('=');
        // An entry without an equals sign is all key and gets the value 300, so "x-dpi" is refused
        // for its key and not for an empty value.
        std::string key = text.substr(0, eq), value = eq == std::string::npos ? "300" : text.substr(eq + 1);
        char* ks[] = {key.data(), nullptr};
        char* vs[] = {value.data(), nullptr};
        OptionsPng ignored;
        EXPECT_FALSE(options_png_de(ks, vs, &ignored)) << bad;
    }
    OptionsPng none;
    EXPECT_TRUE(options_png_de(nullptr, nullptr, &none));
    EXPECT_EQ(none.niveau, 1);
}

TEST(PngWriterFailures, AReceiverThatFailsStopsTheWriteWithItsReason) {
    const PixbufPtr p = make_noise(600, 400, 13);
    for (int fail_at : {0, 1, 2}) {
        int calls = 0;
        std::string reason;
        const bool ok = png_encoder(
            p.get(), OptionsPng(),
            [&](const char*, gsize, std::string* r) {
                // With fail_at at 2, calls 0 and 1 are accepted and the third fails, leaving calls
                // at 3. The picture must therefore be large enough to be handed over in at least
                // three calls.
                if (calls++ < fail_at) return true;
                *r = "No space left on device";
                return false;
            },
            &reason);
        EXPECT_FALSE(ok) << "failing at call " << fail_at;
        EXPECT_EQ(calls, fail_at + 1) << "nothing more is written after a failure";
        EXPECT_EQ(reason, "No space left on device");
    }
    std::string reason;
    // The receiver here accepts everything, so the refusal and its reason can come only from the
    // null picture.
    EXPECT_FALSE(png_encoder(nullptr, OptionsPng(), [](const char*, gsize, std::string*) { return true; }, &reason));
    EXPECT_NE(reason, "");
}

TEST(GreyPictures, AreThoseOfThreeEqualChannelsEverywhere) {
    EXPECT_TRUE(image_grise(grey_noise(1500, 800, 14, false).get()));  // rows shared between threads
    EXPECT_TRUE(image_grise(grey_noise(30, 20, 15, true).get()));
    PixbufPtr p = grey_noise(1500, 800, 16, false);
    // Flipping the top bit of the very last pixel moves one channel by 128. The difference lies in
    // the last row, so the answer must take in every thread's share of the rows.
    PixView(p.get()).at(1499, 799)[1] ^= 0x80;
    EXPECT_FALSE(image_grise(p.get()));
    PixbufPtr q = grey_noise(30, 20, 17, true);
    PixView(q.get()).at(0, 0)[3] ^= 1;  // alpha is not a colour
    EXPECT_TRUE(image_grise(q.get()));
    EXPECT_FALSE(image_grise(make_padded_noise(30, 20, 18, false, 4).get()));
}

}  // namespace
