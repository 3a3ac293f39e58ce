// The panes as a zoomable view: zoom steps, the display scaling of a
// region, fitting, linked scrolling, previews and the visible zone, driven
// on the real widgets of a shown main window.
#include <cairo.h>
#include <glib/gstdio.h>

#include <cmath>
#include <functional>
#include <map>

#include <gdk/gdkkeysyms.h>

#include "fenetre/echelle.h"
#include "fenetre/statut.h"
#include "fenetre/vue.h"
#include "gui_attente.h"
#include "gui_fixture.h"

namespace {

// Zoom steps ---------------------------------------------------------------

struct PasCase {
    double depart;
    int sens;
    double attendu;
};

class ZoomSteps : public ::testing::TestWithParam<PasCase> {};

TEST_P(ZoomSteps, NextStepIsAPowerOfTheStepWithinBounds) {
    const PasCase& t = GetParam();
    EXPECT_NEAR(zoom_suivant(t.depart, t.sens), t.attendu, 1e-12) << "from " << t.depart << " sens " << t.sens;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ZoomSteps,
    ::testing::Values(PasCase{1.0, 1, 1.25}, PasCase{1.0, -1, 0.8}, PasCase{1.25, -1, 1.0}, PasCase{0.8, 1, 1.0},
                      // A fitted zoom between two steps goes to the neighbouring steps.
                      PasCase{0.3, 1, std::pow(1.25, -5)}, PasCase{0.3, -1, std::pow(1.25, -6)},
                      // Bounds: 1/16 and 8.
                      PasCase{ZOOM_MAX, 1, ZOOM_MAX}, PasCase{7.5, 1, ZOOM_MAX}, PasCase{ZOOM_MIN, -1, ZOOM_MIN},
                      PasCase{0.07, -1, std::pow(1.25, -12)}, PasCase{0.065, -1, ZOOM_MIN},
                      // A very large picture fitted below the smallest step.
                      PasCase{0.01, -1, 0.01}, PasCase{0.01, 1, ZOOM_MIN}, PasCase{9.0, 1, 9.0}));

// Display scaling of a region ----------------------------------------------

// Straightforward definition: screen pixel X shows the mean of the picture
// columns [X / z, (X + 1) / z) (at least one), rows alike, premultiplied.
std::uint32_t attendu(GdkPixbuf* src, double z, int X, int Y) {
    const int w = gdk_pixbuf_get_width(src), h = gdk_pixbuf_get_height(src);
    auto plage = [z](int i, int n, int* a, int* b) {
        *a = int(std::floor(i / z));
        *b = std::max(*a + 1, int(std::floor((i + 1) / z)));
        *a = std::clamp(*a, 0, n);
        *b = std::clamp(*b, 0, n);
    };
    int x0, x1, y0, y1;
    plage(X, w, &x0, &x1);
    plage(Y, h, &y0, &y1);
    if (x0 >= x1 || y0 >= y1) return 0;
    double sa = 0, sr = 0, sg = 0, sb = 0, n = 0;
    PixView v(src);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const guchar* q = v.at(x, y);
            const double a = v.bpp == 4 ? q[3] : 255;
            sa += a;
            sr += q[0] * a / 255;
            sg += q[1] * a / 255;
            sb += q[2] * a / 255;
            n += 1;
        }
    auto r = [n](double s) { return std::uint32_t(std::floor(s / n + 0.5)); };
    return (r(sa) << 24) | (r(sr) << 16) | (r(sg) << 8) | r(sb);
}

struct EchelleCase {
    const char* label;
    int w, h;
    bool alpha;
    double zoom;
    int x0, y0, rw, rh;  // region in screen pixels
};

class DisplayScaling : public ::testing::TestWithParam<EchelleCase> {};

TEST_P(DisplayScaling, RegionMatchesTheDefinition) {
    const EchelleCase& t = GetParam();
    PixbufPtr src = make_noise(t.w, t.h, 7, t.alpha);
    const int stride = t.rw * 4;
    std::vector<std::uint8_t> dst(std::size_t(stride) * t.rh, 0xAB);
    echelle_region(src.get(), t.zoom, t.x0, t.y0, t.rw, t.rh, dst.data(), stride);
    for (int y = 0; y < t.rh; ++y)
        for (int x = 0; x < t.rw; ++x) {
            const std::uint32_t got = reinterpret_cast<const std::uint32_t*>(dst.data() + std::size_t(y) * stride)[x];
            const std::uint32_t want = attendu(src.get(), t.zoom, t.x0 + x, t.y0 + y);
            // The premultiplied mean may round one unit apart.
            for (int c = 0; c < 4; ++c) {
                const int g = (got >> (8 * c)) & 255, e = (want >> (8 * c)) & 255;
                ASSERT_LE(std::abs(g - e), 1) << t.label << " zoom " << t.zoom << " screen pixel (" << t.x0 + x
                                              << ", " << t.y0 + y << ") byte " << c << ": expected " << e << " got "
                                              << g;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Regions, DisplayScaling,
    ::testing::Values(EchelleCase{"100 %", 13, 9, false, 1.0, 0, 0, 13, 9},
                      EchelleCase{"enlarged x3, inner region", 13, 9, false, 3.0, 5, 4, 20, 17},
                      EchelleCase{"enlarged x1.25", 17, 11, false, 1.25, 0, 0, 22, 14},
                      EchelleCase{"halved, odd size", 13, 9, false, 0.5, 0, 0, 7, 5},
                      EchelleCase{"reduced to 1/3 past the edge", 31, 20, false, 1.0 / 3, 0, 0, 12, 8},
                      EchelleCase{"reduced, alpha", 24, 16, true, 0.4, 1, 1, 8, 5},
                      EchelleCase{"enlarged, alpha", 6, 5, true, 2.0, 0, 0, 12, 10},
                      EchelleCase{"1/16 of a large picture", 300, 200, false, 1.0 / 16, 0, 0, 19, 13}));

TEST(DisplayScalingLarge, ReducedPictureIsTheMeanOfEachBlock) {
    // A 4 x 4 checkerboard of 8 x 8 blocks at 1/8: every screen pixel is
    // exactly one block's colour; at 1/16 the mean of four blocks.
    PixbufPtr src = make_picture(32, 32, false, [](int x, int y) {
        const bool blanc = ((x / 8) + (y / 8)) % 2 == 0;
        return blanc ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    });
    std::uint32_t px[16] = {};
    echelle_region(src.get(), 1.0 / 8, 0, 0, 4, 4, reinterpret_cast<std::uint8_t*>(px), 16);
    for (int i = 0; i < 16; ++i) {
        const bool blanc = ((i % 4) + (i / 4)) % 2 == 0;
        EXPECT_EQ(px[i], blanc ? 0xFFFFFFFFu : 0xFF000000u) << "block " << i % 4 << ", " << i / 4;
    }
    std::uint32_t un[4] = {};
    echelle_region(src.get(), 1.0 / 16, 0, 0, 2, 2, reinterpret_cast<std::uint8_t*>(un), 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(un[i], 0xFF808080u) << "pixel " << i;
}

}  // namespace

// The view on the shown main window ----------------------------------------

class View : public Atelier {
protected:
    // The main window shown at a known size, laid out and painted.
    void show(const std::string& picture, int width = 1000, int height = 600) {
        start(picture);
        ASSERT_FALSE(HasFatalFailure());
        gtk_window_resize(p_->mainwindow, width, height);
        gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
        ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(p_->image2)); })) << "never mapped";
        settle();
    }
    // Lets pending resizes and redraws happen.
    void settle() {
        pump_events();
        gdk_window_process_all_updates();
        pump_events();
    }
    void scroll_home() {
        settle();
        for (int i = 0; i < 3; ++i) {
            gtk_adjustment_set_value(hadj(i), 0);
            gtk_adjustment_set_value(vadj(i), 0);
        }
        settle();
    }
    GtkAdjustment* hadj(int i) { return gtk_scrolled_window_get_hadjustment(vue_defilement(p_->vue, i)); }
    GtkAdjustment* vadj(int i) { return gtk_scrolled_window_get_vadjustment(vue_defilement(p_->vue, i)); }
    GdkRectangle zone(int i) {
        GdkRectangle z{-1, -1, -1, -1};
        EXPECT_TRUE(presentation_zone_visible(i, &z)) << "pane " << i;
        return z;
    }
    // What pane i shows at picture pixel (x, y), read back from the screen.
    Rgb shown(int i, int x, int y) {
        GtkImage* images[3] = {p_->image0, p_->image1, p_->image2};
        GtkWidget* w = GTK_WIDGET(images[i]);
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        GdkPixbuf* pic = gtk_image_get_pixbuf(images[i]);
        const double z = vue_zoom(p_->vue, i);
        const int sw = taille_zoomee(gdk_pixbuf_get_width(pic), z), sh = taille_zoomee(gdk_pixbuf_get_height(pic), z);
        const int ox = a.x + (a.width - sw) / 2, oy = a.y + (a.height - sh) / 2;
        const int bx = ox + int(std::floor((x + 0.5) * z)), by = oy + int(std::floor((y + 0.5) * z));
        // Only what the pane shows counts: the point must be in its visible area.
        const double vx = bx - gtk_adjustment_get_value(hadj(i)), vy = by - gtk_adjustment_get_value(vadj(i));
        EXPECT_TRUE(vx >= 0 && vx < gtk_adjustment_get_page_size(hadj(i)) && vy >= 0 &&
                    vy < gtk_adjustment_get_page_size(vadj(i)))
            << "pane " << i << ": picture pixel " << x << ", " << y << " is scrolled out of view";
        gint rx = 0, ry = 0;
        gdk_window_get_origin(gtk_widget_get_window(w), &rx, &ry);
        PixbufPtr capture(gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, rx + bx,
                                                       ry + by, 0, 0, 1, 1));
        EXPECT_TRUE(capture) << "pane " << i << " screen pixel " << rx + bx << ", " << ry + by;
        return capture ? pixel(capture.get(), 0, 0) : Rgb{0, 0, 0};
    }
};

// Start-up fits the whole photograph into each pane, below 100 %; the
// visible zone is the whole picture.
TEST_F(View, StartsFittedWithTheWholePictureVisible) {
    show(test_photo_path("chelsea.png"), 900, 500);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(vue_ajustee(p_->vue));
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(vue_zoom(p_->vue, i), 1.0) << "pane " << i;
        EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, i), vue_zoom(p_->vue, 0)) << "pane " << i;
        const GdkRectangle z = zone(i);
        EXPECT_EQ(z.x, 0);
        EXPECT_EQ(z.y, 0);
        EXPECT_EQ(z.width, 451) << "pane " << i;
        EXPECT_EQ(z.height, 300) << "pane " << i;
        EXPECT_LE(gtk_adjustment_get_upper(hadj(i)), gtk_adjustment_get_page_size(hadj(i))) << "pane " << i;
    }
}

// At 100 % the widgets ask for their buffers' own size, as without zoom;
// the view is one buffer pixel per screen pixel.
TEST_F(View, HundredPercentShowsTheBufferPixelForPixel) {
    show(test_photo_path("chelsea.png"), 900, 500);
    ASSERT_FALSE(HasFatalFailure());
    vue_zoom_fixer(p_->vue, 1.0);
    scroll_home();
    GtkImage* images[3] = {p_->image0, p_->image1, p_->image2};
    for (int i = 0; i < 3; ++i) {
        gint w = 0, h = 0;
        gtk_widget_get_size_request(GTK_WIDGET(images[i]), &w, &h);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        const GdkRectangle z = zone(i);
        EXPECT_EQ(z.width, int(gtk_adjustment_get_page_size(hadj(i)))) << "pane " << i;
    }
    for (auto [x, y] : {std::pair{10, 10}, std::pair{100, 57}}) {
        EXPECT_EQ(shown(1, x, y), pixel(p_->pixbuf1.get(), x, y)) << "pixel " << x << ", " << y;
        EXPECT_EQ(shown(0, x, y), pixel(p_->pixbuf0.get(), x, y)) << "pixel " << x << ", " << y;
    }
}

// Linked panes scroll together; unlinked they scroll alone; linking again
// brings them back to pane 0.
TEST_F(View, LinkedPanesScrollTogether) {
    show(test_photo_path("chelsea.png"), 900, 500);
    ASSERT_FALSE(HasFatalFailure());
    vue_zoom_fixer(p_->vue, 2.0);
    settle();
    ASSERT_GT(gtk_adjustment_get_upper(hadj(1)), gtk_adjustment_get_page_size(hadj(1)) + 100);
    gtk_adjustment_set_value(hadj(1), 100);
    gtk_adjustment_set_value(vadj(1), 80);
    settle();
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(hadj(i)), 100) << "pane " << i;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(vadj(i)), 80) << "pane " << i;
        EXPECT_EQ(zone(i).x, zone(0).x) << "pane " << i;
        EXPECT_EQ(zone(i).y, zone(0).y) << "pane " << i;
    }
    vue_lier(p_->vue, false);
    gtk_adjustment_set_value(hadj(2), 10);
    settle();
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(hadj(0)), 100);
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(hadj(2)), 10);
    vue_lier(p_->vue, true);
    settle();
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(hadj(2)), 100);
}

// A preview paints instead of the picture, at the view's zoom, and leaves
// the buffer alone; null paints the picture again.
TEST_F(View, PreviewPaintsInsteadOfThePicture) {
    show(test_photo_path("chelsea.png"), 900, 500);
    ASSERT_FALSE(HasFatalFailure());
    for (double z : {1.0, 0.5, 2.0}) {
        SCOPED_TRACE(z);
        vue_zoom_fixer(p_->vue, z);
        scroll_home();
        PixbufPtr avant = copy_of(p_->pixbuf1.get());
        PixbufPtr rouge = make_uniform(451, 300, {250, 10, 20});
        presentation_montrer_apercu(1, rouge.get());
        rouge.reset();  // the view keeps its own reference
        settle();
        EXPECT_EQ(shown(1, 20, 30), (Rgb{250, 10, 20}));
        EXPECT_EQ(shown(2, 20, 30), pixel(p_->pixbuf2.get(), 20, 30)) << "other panes keep their pictures";
        EXPECT_TRUE(same_pixels(avant.get(), p_->pixbuf1.get(), "picture 1 under a preview"));
        EXPECT_EQ(gtk_image_get_pixbuf(p_->image1), p_->pixbuf1.get());
        presentation_montrer_apercu(1, nullptr);
        settle();
        const Rgb attendu = z >= 1 ? pixel(p_->pixbuf1.get(), 20, 30) : shown(2, 20, 30);
        EXPECT_EQ(shown(1, 20, 30), attendu);
    }
}

// The visible zone follows zoom and scroll, in picture pixels.
TEST_F(View, VisibleZoneFollowsZoomAndScroll) {
    show(test_photo_path("chelsea.png"), 900, 500);
    ASSERT_FALSE(HasFatalFailure());
    vue_zoom_fixer(p_->vue, 4.0);
    settle();
    gtk_adjustment_set_value(hadj(0), 400);
    gtk_adjustment_set_value(vadj(0), 200);
    settle();
    const GdkRectangle z = zone(0);
    const double page_w = gtk_adjustment_get_page_size(hadj(0)), page_h = gtk_adjustment_get_page_size(vadj(0));
    EXPECT_EQ(z.x, 100);
    EXPECT_EQ(z.y, 50);
    EXPECT_EQ(z.width, int(std::ceil((400 + page_w) / 4)) - 100);
    EXPECT_EQ(z.height, int(std::ceil((200 + page_h) / 4)) - 50);
    GdkRectangle rien;
    EXPECT_FALSE(presentation_zone_visible(3, &rien));
    EXPECT_FALSE(presentation_zone_visible(-1, &rien));
}

// A picture so wide that it fits only below the smallest zoom step is still
// shown whole when fitted.
TEST_F(View, VeryWidePictureFitsBelowTheSmallestStep) {
    gchar* dir = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
    const std::string path = std::string(dir) + "/large.png";
    PixbufPtr large = make_noise(9000, 200, 3);
    ASSERT_TRUE(gdk_pixbuf_save(large.get(), path.c_str(), "png", nullptr, nullptr));
    show(path, 900, 500);
    g_unlink(path.c_str());
    g_rmdir(dir);
    g_free(dir);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_LT(vue_zoom(p_->vue, 0), ZOOM_MIN);
    for (int i = 0; i < 3; ++i) {
        const GdkRectangle z = zone(i);
        EXPECT_EQ(z.width, 9000) << "pane " << i;
        EXPECT_EQ(z.height, 200) << "pane " << i;
    }
}

// The read-out after the view moves ------------------------------------------

namespace {

// A picture of its own, larger than the panes at 100 % both ways, written
// to a temporary folder for the test.
class PictureFile {
public:
    PictureFile(int w, int h) {
        dir_ = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
        path_ = std::string(dir_) + "/grande.png";
        PixbufPtr pic = make_noise(w, h, 11);
        gdk_pixbuf_save(pic.get(), path_.c_str(), "png", nullptr, nullptr);
    }
    ~PictureFile() {
        g_unlink(path_.c_str());
        g_rmdir(dir_);
        g_free(dir_);
    }
    const std::string& path() const { return path_; }

private:
    gchar* dir_ = nullptr;
    std::string path_;
};

}  // namespace

class ReadOut : public View {
protected:
    void SetUp() override {
        gdk_display_get_pointer(gdk_display_get_default(), nullptr, &pointer_x_, &pointer_y_, nullptr);
    }
    // The pointer goes back where it was: the display outlives the test.
    void TearDown() override {
        gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), pointer_x_, pointer_y_);
        View::TearDown();
    }
    GtkImage* image(int i) {
        GtkImage* images[3] = {p_->image0, p_->image1, p_->image2};
        return images[i];
    }
    GdkWindow* bin(int i) { return gtk_viewport_get_bin_window(GTK_VIEWPORT(gtk_widget_get_parent(GTK_WIDGET(image(i))))); }
    // Screen position (root window) of picture pixel (x, y) of pane i.
    void screen_point(int i, int x, int y, gint* sx, gint* sy) {
        GtkAllocation a;
        gtk_widget_get_allocation(GTK_WIDGET(image(i)), &a);
        GdkPixbuf* pic = gtk_image_get_pixbuf(image(i));
        const double z = vue_zoom(p_->vue, i);
        const int zw = taille_zoomee(gdk_pixbuf_get_width(pic), z), zh = taille_zoomee(gdk_pixbuf_get_height(pic), z);
        gint rx = 0, ry = 0;
        gdk_window_get_origin(bin(i), &rx, &ry);
        *sx = rx + a.x + (a.width - zw) / 2 + int(std::floor((x + 0.5) * z));
        *sy = ry + a.y + (a.height - zh) / 2 + int(std::floor((y + 0.5) * z));
    }
    // Picture pixel of pane i under screen point (sx, sy), from the view's
    // zoom and scroll as they are now.
    bool pixel_at(int i, gint sx, gint sy, int* x, int* y) {
        gint rx = 0, ry = 0;
        gdk_window_get_origin(bin(i), &rx, &ry);
        return vue_pixel_sous(p_->vue, i, sx - rx, sy - ry, x, y);
    }
    void warp(gint sx, gint sy) {
        gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), sx, sy);
        gdk_display_sync(gdk_display_get_default());
        settle();
    }
    // The wheel turned up with Ctrl at screen point (sx, sy) over pane i.
    void ctrl_wheel(int i, gint sx, gint sy) {
        gint bx = 0, by = 0;
        gdk_window_get_origin(bin(i), &bx, &by);
        GdkEvent* e = gdk_event_new(GDK_SCROLL);
        e->scroll.window = GDK_WINDOW(g_object_ref(bin(i)));
        e->scroll.send_event = TRUE;
        e->scroll.time = GDK_CURRENT_TIME;
        e->scroll.x = sx - bx;
        e->scroll.y = sy - by;
        e->scroll.state = GDK_CONTROL_MASK;
        e->scroll.direction = GDK_SCROLL_UP;
        e->scroll.device = gdk_display_get_core_pointer(gdk_display_get_default());
        gtk_main_do_event(e);
        gdk_event_free(e);
        settle();
    }
    // What the status bar must read with the pointer on pixel (x, y).
    std::string expected_readout(int x, int y) {
        GdkPixbuf* pics[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
        std::string s = "x " + std::to_string(x) + ", y " + std::to_string(y) + "   ";
        for (int i = 0; i < 3; ++i) {
            const Rgb c = pixel(pics[i], x, y);
            if (i > 0) s += " | ";
            s += std::to_string(i) + " : " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                 std::to_string(c[2]);
        }
        return s;
    }
    gint pointer_x_ = 0, pointer_y_ = 0;
};

// Defect: relinking after zooming pane 2 alone sent every pane to the
// picture's far corner. Linking again gives every pane pane 0's view.
TEST_F(ReadOut, RelinkTakesPaneZerosView) {
    PictureFile big(1600, 1200);
    show(big.path(), 1000, 600);
    ASSERT_FALSE(HasFatalFailure());
    vue_zoom_fixer(p_->vue, 1.0);
    settle();
    gtk_adjustment_set_value(hadj(0), 500);
    gtk_adjustment_set_value(vadj(0), 400);
    settle();
    vue_lier(p_->vue, false);
    gint sx = 0, sy = 0;
    screen_point(2, 600, 500, &sx, &sy);
    for (int k = 0; k < 3; ++k) ctrl_wheel(2, sx, sy);
    ASSERT_NEAR(vue_zoom(p_->vue, 2), std::pow(1.25, 3), 1e-9);
    ASSERT_DOUBLE_EQ(vue_zoom(p_->vue, 0), 1.0);
    vue_lier(p_->vue, true);
    settle();
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, i), 1.0) << "pane " << i;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(hadj(i)), 500) << "pane " << i;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(vadj(i)), 400) << "pane " << i;
    }
}

// Defect: with the pointer still, a zoom or a scroll left the old pixel in
// the status bar. It reads the pixel now under the pointer, in all three
// pictures at once.
TEST_F(ReadOut, StillPointerReadsThePixelUnderItAfterZoomAndScroll) {
    PictureFile big(1600, 1200);
    show(big.path(), 1000, 600);
    ASSERT_FALSE(HasFatalFailure());
    set_active(p_->radiobutton_sortie2, true);
    click("button_command_pixeliser");  // picture 2 differs from picture 1
    settle();
    gint sx = 0, sy = 0;
    screen_point(1, 800, 600, &sx, &sy);
    warp(sx, sy);
    auto check = [&](const char* after) {
        int x = -1, y = -1;
        ASSERT_TRUE(pixel_at(1, sx, sy, &x, &y)) << after;
        const std::string want = expected_readout(x, y);
        EXPECT_TRUE(wait_until([&] { return statut_texte_pixel(p_->statut) == want; }, 2000))
            << after << ": shows '" << statut_texte_pixel(p_->statut) << "', expected '" << want << "'";
    };
    check("pointer put on the pane");
    vue_zoom_fixer(p_->vue, 1.0);  // Ctrl+1
    settle();
    check("100 %");
    gtk_adjustment_set_value(vadj(1), gtk_adjustment_get_value(vadj(1)) + 37);
    settle();
    check("a scroll");
    vue_zoom_pas(p_->vue, 1);
    settle();
    check("a zoom step");
}

// Defect: unlinked, the status bar gave pane 0's zoom whatever pane the
// pointer was on. It gives the zoom of the pane under the pointer.
TEST_F(ReadOut, ZoomReadOutIsThePanesUnderThePointer) {
    show(test_photo_path("chelsea.png"), 1000, 600);
    ASSERT_FALSE(HasFatalFailure());
    vue_zoom_fixer(p_->vue, 0.5);
    vue_lier(p_->vue, false);
    gint sx = 0, sy = 0;
    screen_point(2, 100, 100, &sx, &sy);
    ctrl_wheel(2, sx, sy);
    ctrl_wheel(2, sx, sy);
    ASSERT_NEAR(vue_zoom(p_->vue, 2), 0.64, 1e-9);
    screen_point(2, 100, 100, &sx, &sy);
    warp(sx, sy);
    EXPECT_TRUE(wait_until([&] { return statut_texte_zoom(p_->statut) == "Zoom 64 %"; }, 2000))
        << statut_texte_zoom(p_->statut);
    screen_point(0, 100, 100, &sx, &sy);
    warp(sx, sy);
    EXPECT_TRUE(wait_until([&] { return statut_texte_zoom(p_->statut) == "Zoom 50 %"; }, 2000))
        << statut_texte_zoom(p_->statut);
}

// Defect: Ctrl + wheel from the fitted view lost the pointed point while
// the picture was smaller than the pane in height. Fifteen steps without
// moving the pointer end on the point the first step was about.
TEST_F(ReadOut, CtrlWheelKeepsThePointWhileThePictureIsSmallerThanThePane) {
    show(test_photo_path("chelsea.png"), 1000, 700);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(vue_ajustee(p_->vue));
    // Near the top right: far from the centre, where a centred picture drifts.
    const int px = 380, py = 40;
    gint sx = 0, sy = 0;
    screen_point(1, px, py, &sx, &sy);
    for (int k = 0; k < 15; ++k) ctrl_wheel(1, sx, sy);
    ASSERT_GT(vue_zoom(p_->vue, 1), 4.0);
    int x = -1, y = -1;
    ASSERT_TRUE(pixel_at(1, sx, sy, &x, &y));
    EXPECT_LE(std::abs(x - px), 1) << "pointed at " << px << ", " << py << ", now on " << x << ", " << y;
    EXPECT_LE(std::abs(y - py), 1) << "pointed at " << px << ", " << py << ", now on " << x << ", " << y;
}

// Defect: "Enregistrer l'image 1" showed Ctrl+1, which zooms, and Ctrl+S was
// shown nowhere. No key is shown by two menu items, and each shown key does
// what its item does.
TEST_F(View, MenuShowsEachKeyOnceOnTheItemItActivates) {
    show(test_photo_path("chelsea.png"), 900, 500);
    ASSERT_FALSE(HasFatalFailure());
    GtkWidget* barre = GTK_WIDGET(object("menubar"));
    ASSERT_NE(barre, nullptr);
    std::map<std::string, std::string> par_touche;  // shown key -> item
    std::map<std::string, std::string> par_item;
    std::function<void(GtkWidget*)> parcourir = [&](GtkWidget* w) {
        if (GTK_IS_MENU_ITEM(w)) {
            if (GtkWidget* sous = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w))) parcourir(sous);
            GtkWidget* enfant = gtk_bin_get_child(GTK_BIN(w));
            if (GTK_IS_ACCEL_LABEL(enfant)) {
                GtkAccelLabel* l = GTK_ACCEL_LABEL(enfant);
                gtk_accel_label_refetch(l);
                std::string touche = l->accel_string ? l->accel_string : "";
                touche.erase(0, touche.find_first_not_of(' '));
                const std::string nom = gtk_label_get_label(GTK_LABEL(enfant));
                if (!touche.empty()) {
                    EXPECT_EQ(par_touche.count(touche), 0u)
                        << touche << " shown by '" << par_touche[touche] << "' and by '" << nom << "'";
                    par_touche[touche] = nom;
                }
                par_item[nom] = touche;
            }
        } else if (GTK_IS_CONTAINER(w)) {
            GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* e = enfants; e != nullptr; e = e->next) parcourir(GTK_WIDGET(e->data));
            g_list_free(enfants);
        }
    };
    parcourir(barre);
    EXPECT_EQ(par_item["Enregistrer l'image _1"], "Ctrl+S");
    EXPECT_EQ(par_item["Taille _réelle (100 %)"], "Ctrl+1");
    // The key shown does what the item does: Ctrl+1 zooms, not saves.
    int sauve = 0;
    const gulong h = g_signal_connect(object("imagemenuitem_save1"), "activate",
                                      G_CALLBACK(+[](GtkMenuItem*, gpointer d) { ++*static_cast<int*>(d); }), &sauve);
    g_signal_handlers_block_by_func(object("imagemenuitem_save1"), reinterpret_cast<gpointer>(on_imagemenuitem_save1_activate),
                                    nullptr);
    vue_zoom_fixer(p_->vue, 0.5);
    EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(p_->mainwindow), GDK_1, GDK_CONTROL_MASK));
    settle();
    EXPECT_DOUBLE_EQ(vue_zoom(p_->vue, 0), 1.0);
    EXPECT_EQ(sauve, 0) << "Ctrl+1 saved picture 1";
    EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(p_->mainwindow), GDK_s, GDK_CONTROL_MASK));
    EXPECT_EQ(sauve, 1) << "Ctrl+S did not save picture 1";
    g_signal_handlers_unblock_by_func(object("imagemenuitem_save1"),
                                      reinterpret_cast<gpointer>(on_imagemenuitem_save1_activate), nullptr);
    g_signal_handler_disconnect(object("imagemenuitem_save1"), h);
}
