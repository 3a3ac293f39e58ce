// Owning handle for GdkPixbuf references, and direct views of their pixels
// for the fast filter paths.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <memory>

#include "image/gdkpixbuf_accessors.h"

struct PixbufUnref {
    void operator()(GdkPixbuf* p) const {
        if (p) g_object_unref(p);
    }
};
// Holds one reference; releases it when destroyed.
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufUnref>;

// New RGB picture without alpha, 8 bits per sample; null when it cannot be
// allocated (or for a size of 0).
inline PixbufPtr pixbuf_rgb_new(int width, int height) {
    if (width <= 0 || height <= 0) return PixbufPtr();
    return PixbufPtr(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
}

// Raw view of a picture's pixels. An invalid picture gives an empty view
// (width and height 0), so loops over it do nothing.
struct PixView {
    guchar* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rowstride = 0;
    int bpp = 3;  // bytes per pixel: 4 with alpha, else 3

    PixView() = default;
    explicit PixView(GdkPixbuf* p) {
        if (!gdkpixbuf_est_image(p)) return;
        width = gdk_pixbuf_get_width(p);
        height = gdk_pixbuf_get_height(p);
        rowstride = gdk_pixbuf_get_rowstride(p);
        bpp = gdk_pixbuf_get_has_alpha(p) ? 4 : 3;
        pixels = gdk_pixbuf_get_pixels(p);
        if (pixels == nullptr) width = height = 0;
    }
    bool valid() const { return pixels != nullptr; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    guchar* at(int x, int y) const {
        return pixels + static_cast<std::size_t>(y) * rowstride + static_cast<std::size_t>(x) * bpp;
    }
};
