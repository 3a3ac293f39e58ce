// Real photographs through atelier-cli: turned upright by their EXIF
// orientation, their EXIF data and colour profile kept (orientation reset,
// sizes updated, no stale thumbnail) unless --strip, alpha kept where the
// format holds it, and a word when something cannot be kept.
#include <gtest/gtest.h>

#include "cli_util.h"
#include "image/chargement.h"
#include "photo_util.h"
#include "test_util.h"

namespace {

class Photos : public ::testing::Test {
protected:
    void SetUp() override {
        profile_ = test_icc_profile();
        ASSERT_TRUE(write("camera.jpg", camera_jpeg(40, 30, 6, profile_)));
    }
    bool write(const std::string& name, const std::string& bytes) {
        return g_file_set_contents(at(name).c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    }
    std::string at(const std::string& name) const { return folder_ / name; }
    CliResult run(const std::string& args) { return run_cli(folder_.path(), args); }
    PixbufPtr load(const std::string& name) { return PixbufPtr(gdk_pixbuf_new_from_file(at(name).c_str(), nullptr)); }

    TempFolder folder_;
    std::string profile_;
};

class PhotoFormats : public Photos, public ::testing::WithParamInterface<const char*> {};

TEST_P(PhotoFormats, CameraJpegThroughAFilterKeepsItsTagsAndProfileUpright) {
    const std::string out = std::string("out.") + GetParam();
    const CliResult r = run("brightness --value 0 camera.jpg " + out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << out;
    PixbufPtr got = load(out);
    ASSERT_TRUE(got) << out;
    EXPECT_EQ(gdk_pixbuf_get_width(got.get()), 30) << out << ": not turned upright";
    EXPECT_EQ(gdk_pixbuf_get_height(got.get()), 40) << out;
    const FileMetadata m = file_metadata(at(out));
    ASSERT_TRUE(m.read) << out;
    EXPECT_EQ(m.tag("Exif.Image.Orientation"), "1") << out;
    EXPECT_EQ(m.tag("Exif.Image.Make"), "Atelier Test Camera") << out;
    EXPECT_EQ(m.tag("Exif.Image.Model"), "TC-1") << out;
    EXPECT_EQ(m.tag("Exif.Image.Artist"), "Ada Lovelace") << out;
    EXPECT_EQ(m.tag("Exif.Photo.DateTimeOriginal"), "2026:05:01 10:11:12") << out;
    EXPECT_EQ(m.tag("Exif.Photo.PixelXDimension"), "30") << out;
    EXPECT_EQ(m.tag("Exif.Photo.PixelYDimension"), "40") << out;
    EXPECT_FALSE(m.has_thumbnail()) << out << ": the thumbnail shows the picture before the filter";
    EXPECT_EQ(m.icc, profile_) << out << ": the colour profile";
    // GdkPixbuf finds the profile too (the window and other programs read it).
    const char* icc = gdk_pixbuf_get_option(got.get(), "icc-profile");
    ASSERT_NE(icc, nullptr) << out << ": GdkPixbuf reads no profile";
    gsize n = 0;
    guchar* bytes = g_base64_decode(icc, &n);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), profile_) << out;
    g_free(bytes);
}

INSTANTIATE_TEST_SUITE_P(Cli, PhotoFormats, ::testing::Values("jpg", "png", "tiff"));

// The recipe goes in beside the camera's tags and profile, in the place the
// format keeps for a text (a JPEG's comment, a TIFF's ImageDescription, a
// PNG's text chunk), and stays with its own file: a picture made from that
// file carries its own recipe, and no trace of the first one in its tags.
TEST_P(PhotoFormats, RecipeGoesBesideTheTagsAndStaysWithItsFile) {
    const std::string out = std::string("out.") + GetParam();
    ASSERT_EQ(run("grey , pixelate --block 3 camera.jpg " + out).status, 0);
    const std::string recette = "# atelier-cli --recipe FILE INPUT OUTPUT\ngrey\npixelate --block 3\n";
    const CliResult montree = run("--show-recipe " + out);
    EXPECT_EQ(montree.out, recette) << out << ": " << montree.err;
    const FileMetadata m = file_metadata(at(out));
    EXPECT_EQ(m.tag("Exif.Image.Make"), "Atelier Test Camera") << out;
    EXPECT_EQ(m.icc, profile_) << out;
    if (std::string(GetParam()) == "jpg") {
        EXPECT_EQ(m.comment, recette);
    }
    if (std::string(GetParam()) == "tiff") {
        EXPECT_EQ(m.tag("Exif.Image.ImageDescription"), recette);
    }

    for (const char* suivant : {"again.jpg", "again.png", "again.tiff"}) {
        const CliResult r = run("blur " + out + " " + suivant);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(run(std::string("--show-recipe ") + suivant).out,
                  "# atelier-cli --recipe FILE INPUT OUTPUT\nblur\n")
            << out << " -> " << suivant;
        const FileMetadata s = file_metadata(at(suivant));
        EXPECT_EQ(s.tag("Exif.Image.Make"), "Atelier Test Camera") << out << " -> " << suivant;
        EXPECT_EQ(s.tag("Exif.Image.ImageDescription").find("pixelate"), std::string::npos)
            << out << " -> " << suivant << ": the first file's recipe came along in the tags";
    }
}



// The pixels as a viewer shows them: the stored layout turned by the
// orientation, exactly (brightness 0 changes nothing, PNG loses nothing).
TEST_F(Photos, PixelsAreTurnedAsTheOrientationSays) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        ASSERT_TRUE(write("o.jpg", camera_jpeg(40, 30, orientation, profile_)));
        const CliResult r = run("brightness --value 0 o.jpg o.png");
        ASSERT_EQ(r.status, 0) << r.err;
        PixbufPtr stored = load("o.jpg");  // GdkPixbuf leaves the layout as stored
        ASSERT_TRUE(stored);
        PixbufPtr upright(gdk_pixbuf_apply_embedded_orientation(stored.get()));
        PixbufPtr got = load("o.png");
        ASSERT_TRUE(upright && got);
        EXPECT_TRUE(same_pixels(upright.get(), got.get(), "orientation " + std::to_string(orientation)));
    }
}

TEST_F(Photos, StripDropsTheMetadataAndNoAutorotateKeepsTheStoredLayout) {
    ASSERT_EQ(run("grey camera.jpg stripped.jpg --strip").status, 0);
    const FileMetadata s = file_metadata(at("stripped.jpg"));
    EXPECT_TRUE(s.exif.empty()) << "--strip kept " << s.exif.count() << " EXIF tags";
    EXPECT_EQ(s.icc, "");
    PixbufPtr turned = load("stripped.jpg");
    ASSERT_TRUE(turned);
    EXPECT_EQ(gdk_pixbuf_get_width(turned.get()), 30) << "--strip turns the pixels all the same";

    ASSERT_EQ(run("grey camera.jpg stored.png --no-autorotate").status, 0);
    PixbufPtr stored = load("stored.png");
    ASSERT_TRUE(stored);
    EXPECT_EQ(gdk_pixbuf_get_width(stored.get()), 40);
    EXPECT_EQ(gdk_pixbuf_get_height(stored.get()), 30);
    // The pixels as stored: the tag still says how to show them.
    EXPECT_EQ(file_metadata(at("stored.png")).tag("Exif.Image.Orientation"), "6");
}

// A batch and a pipe carry the same metadata as a single run.
TEST_F(Photos, BatchesAndPipesKeepTheMetadataToo) {
    ASSERT_EQ(g_mkdir(at("in").c_str(), 0755), 0);
    ASSERT_TRUE(write("in/a.jpg", camera_jpeg(40, 30, 8, profile_)));
    const CliResult b = run("grey --output-dir out in --format png");
    ASSERT_EQ(b.status, 0) << b.err;
    const FileMetadata m = file_metadata(at("out/a.png"));
    EXPECT_EQ(m.tag("Exif.Image.Make"), "Atelier Test Camera");
    EXPECT_EQ(m.tag("Exif.Image.Orientation"), "1");
    EXPECT_EQ(m.icc, profile_);
    const CliResult p = run_cli(folder_.path(), "grey - - --format jpg", file_bytes(at("camera.jpg")));
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_TRUE(write("piped.jpg", p.out));
    EXPECT_EQ(file_metadata(at("piped.jpg")).tag("Exif.Image.Artist"), "Ada Lovelace");
    EXPECT_EQ(file_metadata(at("piped.jpg")).icc, profile_);
}

// A JPEG comment holds 64 KiB: a longer recipe is left out of a JPEG, and
// said, the tags and profile written all the same; PNG and TIFF hold it.
TEST_F(Photos, RecipeTooLongForAJpegCommentIsSaid) {
    std::string longue;
    for (int i = 0; i < 3500; ++i) longue += "brightness --value 0\n";  // 73 500 bytes
    ASSERT_TRUE(write("longue.recette", longue));
    const CliResult jpeg = run("--recipe longue.recette camera.jpg longue.jpg");
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    EXPECT_NE(jpeg.err.find("recipe not written"), std::string::npos) << jpeg.err;
    const FileMetadata m = file_metadata(at("longue.jpg"));
    EXPECT_EQ(m.comment, "");
    EXPECT_EQ(m.tag("Exif.Image.Make"), "Atelier Test Camera");
    EXPECT_EQ(m.icc, profile_);
    EXPECT_EQ(run("--show-recipe longue.jpg").status, 1);
    for (const char* nom : {"longue.png", "longue.tiff"}) {
        const CliResult r = run(std::string("--recipe longue.recette camera.jpg ") + nom);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << nom;
        EXPECT_EQ(run(std::string("--show-recipe ") + nom).out.size(), longue.size() + 41) << nom;  // and its first line
    }
}

// Alpha stays where the format holds it; otherwise, and for 16-bit input, a
// warning once a run, none with --quiet.
TEST_F(Photos, AlphaIsKeptOrItsLossSaidOnce) {
    const std::string astronaut = std::string(ATELIER_SOURCE_DIR) + "/tests/data/astronaut-small-alpha.png";
    PixbufPtr in(gdk_pixbuf_new_from_file(astronaut.c_str(), nullptr));
    ASSERT_TRUE(in && gdk_pixbuf_get_has_alpha(in.get()));
    for (const char* out : {"alpha.png", "alpha.tiff"}) {
        const CliResult r = run("grey " + astronaut + " " + out);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << out;
        PixbufPtr got = load(out);
        ASSERT_TRUE(got && gdk_pixbuf_get_has_alpha(got.get())) << out << ": alpha dropped";
        PixView a(in.get()), b(got.get());
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                ASSERT_EQ(a.at(x, y)[3], b.at(x, y)[3]) << out << ": alpha at (" << x << ", " << y << ")";
    }
    ASSERT_EQ(g_mkdir(at("in").c_str(), 0755), 0);
    for (const char* name : {"in/a.png", "in/b.png"})
        ASSERT_TRUE(write(name, file_bytes(astronaut)));
    ASSERT_TRUE(write("in/deep.png", png_16_bits(5, 4)));
    const CliResult batch = run("grey --output-dir out in --format jpg");
    ASSERT_EQ(batch.status, 0) << batch.err;
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(batch.err, "alpha dropped: JPEG holds no transparency"), 1u) << batch.err;
    EXPECT_EQ(count(batch.err, "in/deep.png': 16-bit input read as 8-bit"), 1u) << batch.err;
    const CliResult quiet = run("grey --output-dir out2 in --format jpg --quiet");
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

// WebP is read wherever its GdkPixbuf loader is installed (optional).
TEST_F(Photos, WebpIsReadWhereItsLoaderIsInstalled) {
    bool writable = false;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* f = formats; f; f = f->next) {
        gchar* name = gdk_pixbuf_format_get_name(static_cast<GdkPixbufFormat*>(f->data));
        if (std::string(name) == "webp" && gdk_pixbuf_format_is_writable(static_cast<GdkPixbufFormat*>(f->data)))
            writable = true;
        g_free(name);
    }
    g_slist_free(formats);
    if (!writable) GTEST_SKIP() << "no WebP loader (Debian's webp-pixbuf-loader)";
    PixbufPtr p = make_noise(24, 16, 7);
    ASSERT_TRUE(gdk_pixbuf_save(p.get(), at("in.webp").c_str(), "webp", nullptr, nullptr));
    const CliResult r = run("grey in.webp out.png");
    ASSERT_EQ(r.status, 0) << r.err;
    PixbufPtr got = load("out.png");
    ASSERT_TRUE(got);
    EXPECT_EQ(gdk_pixbuf_get_width(got.get()), 24);
    EXPECT_EQ(gdk_pixbuf_get_height(got.get()), 16);
}

// The loader itself: the window reads pictures through it too.
TEST_F(Photos, TheLoaderTurnsThePictureAndKeepsWhatToWrite) {
    Chargement lu = image_charger(at("camera.jpg").c_str());
    ASSERT_TRUE(lu.image) << lu.explication();
    EXPECT_EQ(gdk_pixbuf_get_width(lu.image.get()), 30);
    EXPECT_TRUE(lu.metadonnees.redressee());
    EXPECT_EQ(lu.metadonnees.orientation_lue(), 6);
    EXPECT_EQ(lu.metadonnees.profil_icc(), profile_);
    OptionsChargement tel_quel;
    tel_quel.redresser = false;
    Chargement brut = image_charger(at("camera.jpg").c_str(), tel_quel);
    ASSERT_TRUE(brut.image);
    EXPECT_EQ(gdk_pixbuf_get_width(brut.image.get()), 40);
    EXPECT_FALSE(brut.metadonnees.redressee());
    // A file with no metadata, or with damaged metadata, reads as before.
    std::string damaged = file_bytes(at("camera.jpg"));
    const std::size_t exif = damaged.find("Exif");
    ASSERT_NE(exif, std::string::npos);
    for (std::size_t i = exif + 10; i < exif + 40; ++i) damaged[i] = '\xff';
    ASSERT_TRUE(write("damaged.jpg", damaged));
    Chargement abime = image_charger(at("damaged.jpg").c_str());
    ASSERT_TRUE(abime.image) << abime.explication();
}

}  // namespace
