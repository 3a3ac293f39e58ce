// A photograph opened in the window: shown upright by its EXIF orientation,
// and its EXIF data and colour profile written with the saved results.
#include <glib/gstdio.h>

#include "gui_fixture.h"
#include "photo_util.h"

namespace {

using Photo = Atelier;

TEST_F(Photo, OpenedUprightAndSavedWithItsMetadata) {
    gchar* d = g_dir_make_tmp("atelier-gui-photo-XXXXXX", nullptr);
    const std::string dir = d;
    g_free(d);
    const std::string camera = dir + "/camera.jpg";
    const std::string profile = test_icc_profile();
    // The JPEG is stored 40 wide and 30 high with orientation 6, a quarter turn, so upright it
    // measures 30 by 40.
    const std::string bytes = camera_jpeg(40, 30, 6, profile);
    // The length is passed because JPEG data holds zero bytes, where a string length would stop.
    ASSERT_TRUE(g_file_set_contents(camera.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
    start(camera);
    // A fatal assertion inside start() only leaves start(), so the test must stop here itself
    // before it reads p_.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gdk_pixbuf_get_width(p_->pixbuf0.get()), 30) << "picture 0 is not upright";
    EXPECT_EQ(gdk_pixbuf_get_height(p_->pixbuf0.get()), 40);
    EXPECT_EQ(gdk_pixbuf_get_width(p_->pixbuf1.get()), 30);
    for (const char* name : {"saved.jpg", "saved.png"}) {
        const std::string out = dir + "/" + name;
        ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 1, out.c_str(), dir.c_str())) << name;
        const FileMetadata m = file_metadata(out);
        EXPECT_EQ(m.tag("Exif.Image.Make"), "Atelier Test Camera") << name;
        // The saved pixels are already turned; keeping 6 would make a viewer turn them again.
        EXPECT_EQ(m.tag("Exif.Image.Orientation"), "1") << name;
        EXPECT_EQ(m.tag("Exif.Photo.PixelXDimension"), "30") << name;
        EXPECT_EQ(m.icc, profile) << name;
        g_unlink(out.c_str());
    }
    g_unlink(camera.c_str());
    // g_rmdir removes only an empty folder, hence the unlinks before it.
    g_rmdir(dir.c_str());
}

}  // namespace
