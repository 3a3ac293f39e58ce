/*
 * Checks single-pixel reads and writes on pictures, then the conversion to grey. The accessor
 * tests compare return codes and look at raw bytes, so a write outside the intended pixel shows up
 * as a changed filler value. The grey tests run the conversion and its counterpart in the
 * reference namespace from identical starting buffers and require the same pixels. Fixed colours
 * pin the rounding, while photographs exercise differing sizes, alpha and conversion in place.
 */
#include <gtest/gtest.h>

#include "filtres/algorithmes.h"
#include "image/gdkpixbuf_accessors.h"
#include "filtres/reference.h"
#include "test_util.h"

namespace {

TEST(Accessors, BoundsAreCheckedOnBothSides) {
    PixbufPtr p = make_uniform(5, 4, {1, 2, 3});
    struct Case {
        int x, y, expected;
    } cases[] = {{0, 0, 1}, {4, 3, 1}, {5, 0, 0}, {0, 4, 0}, {-1, 0, 0}, {0, -1, 0}, {5, 4, 0}, {-1, -1, 0}};
    for (const Case& c : cases) {
        // Nines differ from the fill of 1, 2, 3, so a refused read that still copied a pixel would
        // be noticed below.
        guchar r = 9, g = 9, b = 9;
        EXPECT_EQ(gdkpixbuf_get_pixel_color(p.get(), c.x, c.y, &r, &g, &b), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(gdkpixbuf_set_pixel_color(p.get(), c.x, c.y, 7, 8, 9), c.expected) << c.x << "," << c.y;
        if (c.expected == 0) {
            EXPECT_EQ(rgb_text({r, g, b}), rgb_text({9, 9, 9})) << "refused read stored values";
        }
    }
}

// A plain GObject is a live object of the wrong type, so the accessors have to test the type, not
// just for null. The same r, g, b pass through both refused reads and must still hold 5, 6, 7 at
// the end.
TEST(Accessors, RefuseNullAndNonPictures) {
    guchar r = 5, g = 6, b = 7;
    EXPECT_EQ(gdkpixbuf_get_pixel_color(nullptr, 0, 0, &r, &g, &b), 0);
    EXPECT_EQ(gdkpixbuf_set_pixel_color(nullptr, 0, 0, 1, 1, 1), 0);
    GObject* not_a_picture = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    EXPECT_EQ(gdkpixbuf_get_pixel_color(reinterpret_cast<GdkPixbuf*>(not_a_picture), 0, 0, &r, &g, &b), 0);
    EXPECT_EQ(gdkpixbuf_set_pixel_color(reinterpret_cast<GdkPixbuf*>(not_a_picture), 0, 0, 1, 1, 1), 0);
    g_object_unref(not_a_picture);
    EXPECT_EQ(rgb_text({r, g, b}), rgb_text({5, 6, 7}));
}

// Layout: 4 bytes per pixel with alpha, 3 without; the alpha byte and the
// padding after each row are never touched.
TEST(Accessors, AlphaStrideAndRowPaddingAreRespected) {
    for (bool alpha : {false, true}) {
        // Width 3 gives a rowstride padded to a multiple of 4 without alpha.
        PixbufPtr p(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, 3, 2));
        const int rowstride = gdk_pixbuf_get_rowstride(p.get());
        const int bpp = alpha ? 4 : 3;
        guchar* data = gdk_pixbuf_get_pixels(p.get());
        const int size = rowstride * 2;
        for (int i = 0; i < size; ++i) data[i] = 0xAA;
        // All pixels are written before any is read back, so a write that spills into an earlier
        // pixel is caught. Storing x and y as the colour makes swapped axes or a wrong row offset
        // visible.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) ASSERT_EQ(gdkpixbuf_set_pixel_color(p.get(), x, y, x, y, 200), 1);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const guchar* q = data + y * rowstride + x * bpp;
                EXPECT_EQ(q[0], x);
                EXPECT_EQ(q[1], y);
                EXPECT_EQ(q[2], 200);
                if (alpha) {
                    EXPECT_EQ(q[3], 0xAA) << "alpha byte written at " << x << "," << y;
                }
                guchar r, g, b;
                gdkpixbuf_get_pixel_color(p.get(), x, y, &r, &g, &b);
                EXPECT_EQ(rgb_text({r, g, b}), rgb_text({guchar(x), guchar(y), 200}));
            }
            if (y == 0) {
                // Without alpha a row uses 3 * 3 = 9 bytes of a rowstride of 12, so bytes 9 to 11
                // are checked. With alpha the 12 bytes fill the row and the loop does nothing.
                for (int i = 3 * bpp; i < rowstride; ++i) EXPECT_EQ(data[i], 0xAA) << "padding byte " << i;
            }
        }
    }
}

TEST(Grey, PlainMeanWithRemainderDropped) {
    struct Case {
        Rgb in;
        // The division truncates: 10 + 20 + 31 = 61 gives 20, and 255 + 255 + 254 = 764 gives 254,
        // where rounding would give 255.
        guchar grey;
    } cases[] = {{{0, 0, 0}, 0},     {{255, 255, 255}, 255}, {{10, 20, 31}, 20},
                 {{100, 0, 0}, 33},  {{255, 255, 254}, 254}, {{1, 1, 0}, 0}};
    for (const Case& c : cases) {
        PixbufPtr src = make_uniform(2, 2, c.in);
        PixbufPtr dst = make_uniform(2, 2, {9, 9, 9});
        PixbufPtr ref = make_uniform(2, 2, {9, 9, 9});
        niveau_de_gris(src.get(), dst.get());
        reference::niveau_de_gris(src.get(), ref.get());
        EXPECT_EQ(rgb_text(pixel(dst.get(), 1, 1)), rgb_text({c.grey, c.grey, c.grey})) << rgb_text(c.in);
        EXPECT_TRUE(same_pixels(ref.get(), dst.get(), "niveau_de_gris " + rgb_text(c.in)));
    }
}

TEST(Grey, FastMatchesReferenceOnPhotographsSizesAndInPlace) {
    for (const char* name : {"chelsea.png", "astronaut-small-alpha.png"}) {
        PixbufPtr photo = load_test_photo(name);
        ASSERT_TRUE(photo);
        const int w = gdk_pixbuf_get_width(photo.get()), h = gdk_pixbuf_get_height(photo.get());
        // Destinations smaller and larger than the source, with and without alpha.
        for (auto [dw, dh, alpha] : {std::tuple{w, h, false}, {w - 7, h / 2, false}, {w + 3, h + 5, true}}) {
            // Both destinations start from the same noise, so a pixel written by only one of the
            // two conversions shows up as a difference.
            PixbufPtr fast = make_noise(dw, dh, 3, alpha), ref = copy_of(fast.get());
            niveau_de_gris(photo.get(), fast.get());
            reference::niveau_de_gris(photo.get(), ref.get());
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(), std::string("niveau_de_gris ") + name));
        }
        PixbufPtr in_place = copy_of(photo.get()), ref = copy_of(photo.get());
        niveau_de_gris(in_place.get(), in_place.get());
        // The reference reads the untouched photograph, so the in-place result must match a
        // conversion whose source never changes underneath it.
        reference::niveau_de_gris(photo.get(), ref.get());
        EXPECT_TRUE(same_pixels(ref.get(), in_place.get(), std::string("in place ") + name));
    }
}

}  // namespace
