// The picture reader against what a user may hand it: things that are not
// regular files, pictures above the size limit (a tiny file announcing a
// huge picture), pictures cut short, and the sound ones it must not flag.
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "fichiers_util.h"
#include "image/chargement.h"
#include "test_util.h"

namespace {

// A temporary folder that lives as long as one test. Tests make their files through file(), and
// the destructor clears them out, so every path taken from it goes stale once the object leaves
// scope.
class Folder {
public:
    Folder() {
        // The six X's are replaced by GLib to give a name no other folder has, so tests running
        // side by side do not share files.
        gchar* d = g_dir_make_tmp("atelier-chargement-XXXXXX", nullptr);
        path_ = d ? d : "";
        g_free(d);
    }
    ~Folder() {
        // A folder can be removed only once it is empty, so its entries go first. Unlinking also
        // works on the FIFOs and sockets the rows create, but not on subfolders: tests must keep
        // everything at the top level.
        if (GDir* d = g_dir_open(path_.c_str(), 0, nullptr)) {
            while (const gchar* n = g_dir_read_name(d)) g_unlink((path_ + "/" + n).c_str());
            g_dir_close(d);
        }
        g_rmdir(path_.c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A photograph crop, and its encodings, shared by the rows.
GdkPixbuf* photo() {
    // Loaded and cropped once, on first use. The subpixbuf only points into the full photo's
    // pixels with that photo's row stride; copying it gives a standalone 120 x 90 picture and lets
    // the large one go.
    static PixbufPtr p = [] {
        PixbufPtr full = load_test_photo("chelsea.png");
        PixbufPtr crop(gdk_pixbuf_new_subpixbuf(full.get(), 100, 50, 120, 90));
        return PixbufPtr(gdk_pixbuf_copy(crop.get()));
    }();
    return p.get();
}
// Encoded once and returned by reference to a static, so that rows cutting the bytes at a fraction
// of their size all start from the same string, and references to it hold until the program ends.
const std::string& photo_png() {
    static const std::string s = encoded(photo(), "png");
    return s;
}
const std::string& photo_jpeg() {
    static const std::string s = encoded(photo(), "jpeg");
    return s;
}

// One row of the table: how to make the input, how to read it, and what must come back. The
// refusal and the incomplete flag are separate: a cut picture read leniently gives Aucun with
// incomplete true, the same picture read strictly gives Incomplete with incomplete true, and one
// above the limit gives TropGrande with incomplete false.
struct Input {
    const char* label;
    // Called inside the test, not when the table is built, so the files land in that test's own
    // folder.
    std::function<std::string(const Folder&)> make;  // returns the path to read
    OptionsChargement options;
    RefusChargement refus;
    bool incomplete;
    const char* explanation;  // part of explication(), or "" when there is none
};

// Lets GoogleTest print a failing row by its label; without it the parameter would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Input& i) { return os << i.label; }

std::string file_with(const Folder& f, const std::string& name, const std::string& bytes) {
    write_bytes(f.file(name), bytes);
    return f.file(name);
}

// Options with an explicit pixel limit. Rows that want strict reading alone pass the default limit
// here, since strict is the second argument.
OptionsChargement limit(guint64 n, bool strict = false) {
    OptionsChargement o;
    o.max_pixels = n;
    o.strict = strict;
    return o;
}

// The sizes sit on the edges of the arithmetic. 60000 x 60000 is 3600000000, too much for a signed
// 32-bit product; 65536 x 65536 is 4294967296, which wraps to 0 in 32 bits and would slip under
// any limit unless multiplied in 64. The limit itself is inclusive: the 120 x 90 photo has 10800
// pixels, refused at 10799 and accepted at 10800.
const Input INPUTS[] = {
    {"FIFO",
     [](const Folder& f) {
         // Nobody ever opens the writing end, so a plain blocking open for reading would hang the
         // test here instead of failing it.
         mkfifo(f.file("fifo.png").c_str(), 0600);
         return f.file("fifo.png");
     },
     {}, RefusChargement::PasUnFichier, false, "it is a FIFO (named pipe), not a regular file"},
    {"folder", [](const Folder& f) { return f.path(); }, {}, RefusChargement::PasUnFichier, false,
     "it is a folder, not a regular file"},
    {"character device", [](const Folder&) { return std::string("/dev/null"); }, {}, RefusChargement::PasUnFichier,
     false, "it is a character device, not a regular file"},
    {"socket",
     [](const Folder& f) {
         // Binding is what creates the socket's entry in the file system, and the entry stays
         // after the descriptor is closed. The address starts zeroed and the copy leaves its last
         // byte alone, so the path stays terminated; the folder's path must be short enough to fit
         // in sun_path.
         const std::string p = f.file("socket.png");
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::strncpy(a.sun_path, p.c_str(), sizeof a.sun_path - 1);
         bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
         close(fd);
         return p;
     },
     {}, RefusChargement::PasUnFichier, false, "it is a socket, not a regular file"},
    {"missing file", [](const Folder& f) { return f.file("missing.png"); }, {}, RefusChargement::Introuvable, false,
     "No such file"},
    {"empty file", [](const Folder& f) { return file_with(f, "empty.png", ""); }, {}, RefusChargement::Illisible,
     false, ""},
    {"text", [](const Folder& f) { return file_with(f, "text.jpg", "not a picture\n"); }, {},
     RefusChargement::Illisible, false, ""},
    {"69-byte PNG announcing 60000 x 60000",
     [](const Folder& f) { return file_with(f, "bomb.png", png_bomb(60000, 60000)); }, {}, RefusChargement::TropGrande,
     false, "the picture is 60000 x 60000 pixels (3600000000), above the limit of 100000000 pixels"},
    {"PNG announcing 65536 x 65536 under a huge limit",
     [](const Folder& f) { return file_with(f, "bomb2.png", png_bomb(65536, 65536)); }, limit(1ull << 31),
     RefusChargement::TropGrande, false, "(4294967296), above the limit of 2147483648 pixels"},
    {"JPEG announcing 60000 x 60000",
     [](const Folder& f) { return file_with(f, "bomb.jpg", jpeg_resized_header(photo_jpeg(), 60000, 60000)); }, {},
     RefusChargement::TropGrande, false, "the picture is 60000 x 60000 pixels (3600000000)"},
    {"BMP header announcing 60000 x 60000",
     [](const Folder& f) { return file_with(f, "bomb.bmp", bmp_bomb(60000, 60000)); }, {},
     RefusChargement::TropGrande, false, "the picture is 60000 x 60000 pixels (3600000000)"},
    {"GIF announcing 60000 x 60000",
     [](const Folder& f) { return file_with(f, "bomb.gif", gif_bomb(60000, 60000)); }, {},
     RefusChargement::TropGrande, false, "the picture is 60000 x 60000 pixels (3600000000)"},
    {"limit one pixel below the picture", [](const Folder& f) { return file_with(f, "p.png", photo_png()); },
     limit(120 * 90 - 1), RefusChargement::TropGrande, false, "the picture is 120 x 90 pixels (10800), above the limit of 10799 pixels"},
    {"limit exactly the picture", [](const Folder& f) { return file_with(f, "p.png", photo_png()); }, limit(120 * 90),
     RefusChargement::Aucun, false, ""},
    {"JPEG cut at 50 %",
     [](const Folder& f) { return file_with(f, "c50.jpg", photo_jpeg().substr(0, photo_jpeg().size() / 2)); }, {},
     RefusChargement::Aucun, true, "its data ends before the JPEG end-of-image marker"},
    {"JPEG cut at 90 %",
     [](const Folder& f) { return file_with(f, "c90.jpg", photo_jpeg().substr(0, photo_jpeg().size() * 9 / 10)); },
     {}, RefusChargement::Aucun, true, "its data ends before the JPEG end-of-image marker"},
    {"JPEG missing only its end marker",
     [](const Folder& f) { return file_with(f, "c99.jpg", photo_jpeg().substr(0, photo_jpeg().size() - 2)); }, {},
     RefusChargement::Aucun, true, "end-of-image marker"},
    {"JPEG cut at 50 %, strict",
     [](const Folder& f) { return file_with(f, "c50.jpg", photo_jpeg().substr(0, photo_jpeg().size() / 2)); },
     limit(CHARGEMENT_MAX_PIXELS_DEFAUT, true), RefusChargement::Incomplete, true,
     "the picture is incomplete: its data ends before the JPEG end-of-image marker"},
    {"PNG cut at 50 %",
     [](const Folder& f) { return file_with(f, "c50.png", photo_png().substr(0, photo_png().size() / 2)); }, {},
     RefusChargement::Aucun, true, "its data ends before the PNG end chunk (IEND)"},
    {"PNG cut at 90 %, strict",
     [](const Folder& f) { return file_with(f, "c90.png", photo_png().substr(0, photo_png().size() * 9 / 10)); },
     limit(CHARGEMENT_MAX_PIXELS_DEFAUT, true), RefusChargement::Incomplete, true, "(IEND)"},
    {"complete JPEG with bytes after its end marker",
     [](const Folder& f) { return file_with(f, "tail.jpg", photo_jpeg() + std::string(100, '\0')); }, {},
     RefusChargement::Aucun, false, ""},
    {"complete PNG", [](const Folder& f) { return file_with(f, "ok.png", photo_png()); }, {}, RefusChargement::Aucun,
     false, ""},
    {"PNG whose data chunk is not zlib data",
     [](const Folder& f) { return file_with(f, "notzlib.png", png_not_zlib(120, 90)); }, {}, RefusChargement::Aucun,
     true, "its pixel data is damaged: 0 of 90 rows could be decoded"},
    {"PNG whose data chunk is not zlib data, strict",
     [](const Folder& f) { return file_with(f, "notzlib.png", png_not_zlib(120, 90)); },
     limit(CHARGEMENT_MAX_PIXELS_DEFAUT, true), RefusChargement::Incomplete, true, "its pixel data is damaged"},
    {"PNG whose last rows are damaged",
     [](const Folder& f) {
         std::string png = photo_png();
         // The zlib stream's last kilobyte (its final rows and checksum)
         // overwritten, the chunk's CRC made right again.
         const std::size_t idat = png.find("IDAT");
         // A PNG chunk is a 4-byte big-endian length, a 4-byte type, the data, then a CRC. The
         // length therefore sits just before "IDAT" and the data begins 4 bytes after its start.
         // Each byte goes through an unsigned type first, as a char above 0x7F may be negative and
         // would smear ones over the higher bits. Bytes 00 00 20 00 give 8192.
         const std::size_t length = (std::size_t(std::uint8_t(png[idat - 4])) << 24) |
                                    (std::size_t(std::uint8_t(png[idat - 3])) << 16) |
                                    (std::size_t(std::uint8_t(png[idat - 2])) << 8) | std::uint8_t(png[idat - 1]);
         // With a length of 8192, data bytes 7168 to 8191 are overwritten. The data must hold at
         // least 1024 bytes, or the start would fall before it.
         for (std::size_t i = idat + 4 + length - 1024; i < idat + 4 + length; ++i) png[i] = static_cast<char>(i * 7);
         // The CRC covers the type and the data but not the length. With a matching one, the
         // damage has to be noticed while the pixel data is decoded, not by the chunk's checksum.
         const std::string crc = big_endian(png_crc(png.substr(idat, 4 + length)));
         png.replace(idat + 4 + length, 4, crc);
         return file_with(f, "tail.png", png);
     },
     {}, RefusChargement::Aucun, true, "the picture is incomplete"},
    {"JPEG with a bad Huffman code",
     [](const Folder& f) { return file_with(f, "huff.jpg", jpeg_damaged(photo_jpeg(), JpegDamage::BadHuffmanCode)); },
     {}, RefusChargement::Aucun, true, "its JPEG data is damaged (Corrupt JPEG data: bad Huffman code)"},
    {"JPEG whose scan ends early, end marker kept",
     [](const Folder& f) { return file_with(f, "short.jpg", jpeg_damaged(photo_jpeg(), JpegDamage::SegmentEndsEarly)); },
     limit(CHARGEMENT_MAX_PIXELS_DEFAUT, true), RefusChargement::Incomplete, true,
     "the picture is incomplete: its JPEG data is damaged (Corrupt JPEG data: premature end of data segment)"},
    {"JPEG with garbage before its start of scan",
     [](const Folder& f) { return file_with(f, "g.jpg", jpeg_damaged(photo_jpeg(), JpegDamage::GarbageBeforeScan)); },
     {}, RefusChargement::Aucun, true, "2 extraneous bytes before marker 0xda"},
    {"sparse file beyond the bytes any picture of the limit needs",
     [](const Folder& f) {
         const std::string p = file_with(f, "sparse.png", photo_png());
         // Growing the file leaves a hole, so it takes hardly any disk space. One byte past the
         // maximum is the smallest size to refuse, and the sound photo at the front means that
         // only the size can be the reason.
         EXPECT_EQ(truncate(p.c_str(), static_cast<off_t>(chargement_octets_max(120 * 90) + 1)), 0);
         return p;
     },
     limit(120 * 90), RefusChargement::TropLourde, false, "more than any picture of at most 10800 pixels needs"},
};

class Reader : public ::testing::TestWithParam<Input> {};

// Runs one row from making the input to checking the result. Enums are compared as integers so
// that a failure prints their values.
TEST_P(Reader, RefusesOrFlagsAsItShould) {
    const Input& in = GetParam();
    Folder folder;
    const std::string path = in.make(folder);
    const Chargement c = image_charger(path.c_str(), in.options);
    EXPECT_EQ(static_cast<int>(c.refus), static_cast<int>(in.refus)) << in.label << ": " << c.explication();
    EXPECT_EQ(c.incomplete, in.incomplete) << in.label << ": " << c.explication();
    // A picture comes back exactly when nothing was refused, which includes an incomplete one read
    // leniently.
    EXPECT_EQ(static_cast<bool>(c.image), in.refus == RefusChargement::Aucun) << in.label;
    if (in.refus != RefusChargement::Aucun || in.incomplete) {
        EXPECT_FALSE(c.explication().empty()) << in.label << ": no reason given";
        EXPECT_FALSE(c.explication_fr().empty()) << in.label << ": no French reason given";
    }
    // Searching for an empty string succeeds at position 0, so rows with "" accept any
    // explanation, or none.
    EXPECT_NE(c.explication().find(in.explanation), std::string::npos) << in.label << ": " << c.explication();
    // Every accepted row is built at 120 x 90, the cut and damaged ones included: a picture
    // missing data must keep its announced size. A new accepted row has to keep to that size too.
    if (c.image) {
        EXPECT_EQ(gdk_pixbuf_get_width(c.image.get()), 120) << in.label;
        EXPECT_EQ(gdk_pixbuf_get_height(c.image.get()), 90) << in.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Reader, ::testing::ValuesIn(INPUTS),
                         [](const ::testing::TestParamInfo<Input>& i) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must be unique. The index keeps apart labels that
                             // differ only in punctuation: "JPEG cut at 50 %", row 14, becomes
                             // "JPEG_cut_at_50___14".
                             std::string n = i.param.label;
                             for (char& ch : n)
                                 if (!g_ascii_isalnum(ch)) ch = '_';
                             return n + "_" + std::to_string(i.index);
                         });

// Standard input past the bytes any picture of the limit needs: refused
// once that much came in, the rest never read, nothing decoded.
TEST(ReaderStream, StopsAtTheBytesThePixelLimitCanNeed) {
    // A socket pair, so that the writer gets an error, not SIGPIPE, once the
    // reader stops.
    int tube[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, tube), 0);
    const guint64 maximum = chargement_octets_max(120 * 90);
    std::thread writer([&] {
        // The first block opens with a sound PNG padded with zeros to 1 MiB, and the following
        // ones are zeros only. The stream thus begins as an acceptable picture, leaving the byte
        // count as the only ground for refusal.
        std::string block = photo_png();
        block.resize(1 << 20, '\0');
        // Sends past the maximum and then closes its end, so a reader that failed to stop would
        // meet the end of the stream and fail the checks below rather than wait for ever.
        for (guint64 sent = 0; sent <= maximum + (1 << 20); sent += block.size()) {
            if (send(tube[1], block.data(), block.size(), MSG_NOSIGNAL) < 0) break;  // the reader stopped
            if (sent == 0) block.assign(block.size(), '\0');
        }
        close(tube[1]);
    });
    const Chargement c = image_charger_flux(tube[0], "standard input", limit(120 * 90));
    // Must come before the join: the writer may be blocked on a full socket buffer, and closing
    // this end is what makes its send fail and its loop end.
    close(tube[0]);
    writer.join();
    EXPECT_EQ(static_cast<int>(c.refus), static_cast<int>(RefusChargement::TropLourde)) << c.explication();
    EXPECT_NE(c.explication().find("more than " + std::to_string(maximum) + " bytes came in"), std::string::npos)
        << c.explication();
    EXPECT_FALSE(c.image);
}

// Planning reads the size from the first bytes, and refuses a FIFO
// without waiting for a writer.
TEST(ReaderSize, FromTheFirstBytesAndNeverFromAFifo) {
    Folder folder;
    // The 3 MiB of zeros after the picture must not hinder finding its size.
    const std::string png = file_with(folder, "p.png", photo_png() + std::string(3 << 20, '\0'));
    int w = 0, h = 0;
    EXPECT_TRUE(image_lire_taille(png.c_str(), &w, &h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    // Reading the size applies no pixel limit: the dimensions of a picture far too large to load
    // are still reported.
    const std::string bomb = file_with(folder, "bomb.png", png_bomb(60000, 60000));
    EXPECT_TRUE(image_lire_taille(bomb.c_str(), &w, &h));
    EXPECT_EQ(w, 60000);
    ASSERT_EQ(mkfifo(folder.file("fifo.png").c_str(), 0600), 0);
    Chargement refus;
    EXPECT_FALSE(image_lire_taille(folder.file("fifo.png").c_str(), &w, &h, &refus));
    EXPECT_EQ(static_cast<int>(refus.refus), static_cast<int>(RefusChargement::PasUnFichier)) << refus.explication();
    const std::string text = file_with(folder, "t.png", "not a picture");
    // Cleared because the FIFO left its refusal in it. A regular file that is no picture also
    // returns false, but with Aucun, which is how callers tell the two apart.
    refus = Chargement();
    EXPECT_FALSE(image_lire_taille(text.c_str(), &w, &h, &refus));
    EXPECT_EQ(static_cast<int>(refus.refus), static_cast<int>(RefusChargement::Aucun));
}

// What decoded of a PNG cut short is kept byte for byte; the rows never
// reached are grey, not whatever the memory held.
TEST(ReaderIncomplete, KeepsTheDecodedRowsAndPaintsTheRestGrey) {
    Folder folder;
    const std::string& png = photo_png();
    const std::string path = file_with(folder, "cut.png", png.substr(0, png.size() * 6 / 10));
    const Chargement c = image_charger(path.c_str());
    ASSERT_TRUE(c.image) << c.explication();
    ASSERT_TRUE(c.incomplete);
    PixView got(c.image.get()), want(photo());
    int first_grey = -1;
    // Looks for the first row that is grey from end to end; a single grey pixel in the photo does
    // not count.
    for (int y = 0; y < got.height && first_grey < 0; ++y) {
        bool grey = true;
        for (int x = 0; x < got.width; ++x) grey = grey && pixel(c.image.get(), x, y) == (Rgb{128, 128, 128});
        if (grey) first_grey = y;
    }
    // Also catches the case where no grey row was found, as first_grey is then still -1.
    ASSERT_GT(first_grey, 10) << "too little decoded from 60 % of the file";
    ASSERT_LT(first_grey, got.height) << "nothing grey: the cut went unnoticed";
    // The row just above the grey is left out, since the cut may fall inside it. With first_grey
    // at 50, rows 0 to 48 must match the photo and rows 50 to 89 must be grey.
    for (int y = 0; y < first_grey - 1; ++y)
        for (int x = 0; x < got.width; ++x)
            ASSERT_EQ(pixel(c.image.get(), x, y), pixel(photo(), x, y)) << "decoded pixel (" << x << ", " << y << ")";
    for (int y = first_grey; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            ASSERT_EQ(pixel(c.image.get(), x, y), (Rgb{128, 128, 128})) << "missing pixel (" << x << ", " << y << ")";
}

// The structure walks on their own: markers inside an embedded thumbnail or
// inside entropy-coded data do not count as the end.
TEST(ReaderIncomplete, JpegEndMarkerIsTheMainStreamsOwn) {
    const std::string& j = photo_jpeg();
    const auto* d = reinterpret_cast<const guchar*>(j.data());
    EXPECT_TRUE(chargement_jpeg_complet(d, j.size()));
    // An APP1 segment holding a whole small JPEG, end marker included, put
    // after SOI: the main stream cut in half must still be incomplete.
    const std::string thumb = encoded(make_uniform(8, 8, {9, 9, 9}).get(), "jpeg");
    // A JPEG segment's length counts its own two bytes but not the marker, and is stored high byte
    // first. A 600-byte thumbnail gives 602, written 02 5A. It has to fit in 16 bits, hence the
    // tiny 8 x 8 picture.
    const std::size_t len = thumb.size() + 2;
    const std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(len >> 8) + static_cast<char>(len & 0xFF) + thumb;
    const std::string with_thumb = j.substr(0, 2) + app1 + j.substr(2);
    const auto* t = reinterpret_cast<const guchar*>(with_thumb.data());
    EXPECT_TRUE(chargement_jpeg_complet(t, with_thumb.size()));
    // The sum keeps the whole APP1 segment and half of the main stream. With 4000 bytes of photo
    // and a segment of 604, it is 2302 + 302 = 2604, or 604 + 2000.
    EXPECT_FALSE(chargement_jpeg_complet(t, with_thumb.size() / 2 + app1.size() / 2));
    // Ends 10 bytes after the segment: the thumbnail's end marker is in the buffer, but the main
    // stream has hardly begun.
    EXPECT_FALSE(chargement_jpeg_complet(t, 2 + app1.size() + 10));
    // Not JPEG at all: nothing to say.
    const std::string& p = photo_png();
    EXPECT_TRUE(chargement_jpeg_complet(reinterpret_cast<const guchar*>(p.data()), p.size()));
    EXPECT_TRUE(chargement_png_complet(reinterpret_cast<const guchar*>(p.data()), p.size()));
    // One byte short already cuts into the CRC of the final IEND chunk.
    EXPECT_FALSE(chargement_png_complet(reinterpret_cast<const guchar*>(p.data()), p.size() - 1));
    EXPECT_TRUE(chargement_png_complet(d, j.size()));
}

// The window's limit from its environment variable.
TEST(ReaderLimit, EnvironmentVariable) {
    // An empty value is not the same as an unset one: both give the default limit, but only the
    // empty one is complained about. "12abc" must not be read as 12.
    const struct {
        const char* value;  // null: unset
        guint64 limit;
        bool complaint;
    } cases[] = {{nullptr, CHARGEMENT_MAX_PIXELS_DEFAUT, false},
                 {"5000", 5000, false},
                 {"400000000", 400000000, false},
                 {"0", CHARGEMENT_MAX_PIXELS_DEFAUT, true},
                 {"-3", CHARGEMENT_MAX_PIXELS_DEFAUT, true},
                 {"12abc", CHARGEMENT_MAX_PIXELS_DEFAUT, true},
                 {"", CHARGEMENT_MAX_PIXELS_DEFAUT, true}};
    for (const auto& c : cases) {
        // TRUE overwrites the value left by the case before.
        if (c.value) g_setenv(CHARGEMENT_VARIABLE_MAX_PIXELS, c.value, TRUE);
        else g_unsetenv(CHARGEMENT_VARIABLE_MAX_PIXELS);
        std::string complaint;
        EXPECT_EQ(chargement_max_pixels_environnement(&complaint), c.limit) << (c.value ? c.value : "unset");
        EXPECT_EQ(!complaint.empty(), c.complaint) << (c.value ? c.value : "unset") << ": " << complaint;
        if (c.complaint) {
            EXPECT_NE(complaint.find(CHARGEMENT_VARIABLE_MAX_PIXELS), std::string::npos) << complaint;
        }
    }
    // The environment belongs to the whole process, so the last case's value must not reach tests
    // run afterwards.
    g_unsetenv(CHARGEMENT_VARIABLE_MAX_PIXELS);
}

}  // namespace
