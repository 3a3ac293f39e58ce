// Shared helpers for the tests: small pictures, photographs, comparisons
// that name the first differing pixel.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "image/pixbuf_owner.h"

using Rgb = std::array<guchar, 3>;

// A w x h picture (alpha optional, alpha bytes 77) filled by f(x, y).
inline PixbufPtr make_picture(int w, int h, bool alpha, const std::function<Rgb(int, int)>& f) {
    PixbufPtr p(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, w, h));
    PixView v(p.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            guchar* q = v.at(x, y);
            const Rgb c = f(x, y);
            q[0] = c[0];
            q[1] = c[1];
            q[2] = c[2];
            if (alpha) q[3] = 77;
        }
    return p;
}

inline PixbufPtr make_uniform(int w, int h, Rgb c, bool alpha = false) {
    return make_picture(w, h, alpha, [c](int, int) { return c; });
}

// Deterministic noise picture: every filter path sees all channel values.
inline PixbufPtr make_noise(int w, int h, std::uint32_t seed, bool alpha = false) {
    std::uint32_t s = seed * 2654435761u + 1u;
    PixbufPtr p = make_picture(w, h, alpha, [&s](int, int) {
        Rgb c;
        for (auto& v : c) {
            s = s * 1664525u + 1013904223u;
            v = static_cast<guchar>(s >> 24);
        }
        return c;
    });
    return p;
}

inline Rgb pixel(GdkPixbuf* p, int x, int y) {
    PixView v(p);
    const guchar* q = v.at(x, y);
    return {q[0], q[1], q[2]};
}

inline PixbufPtr copy_of(GdkPixbuf* p) { return PixbufPtr(gdk_pixbuf_copy(p)); }

// A photograph shipped with the tests (tests/data/NAME), RGB or RGBA.
inline PixbufPtr load_test_photo(const std::string& name) {
    const std::string path = std::string(ATELIER_SOURCE_DIR) + "/tests/data/" + name;
    GError* error = nullptr;
    PixbufPtr p(gdk_pixbuf_new_from_file(path.c_str(), &error));
    if (!p) {
        ADD_FAILURE() << "cannot load " << path << ": " << (error ? error->message : "?");
        g_clear_error(&error);
    }
    return p;
}

inline std::string rgb_text(const Rgb& c) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", c[0], c[1], c[2]);
    return text;
}

// Same size and same RGB values everywhere (alpha bytes too when both have
// them); otherwise names the first differing pixel and both values.
inline ::testing::AssertionResult same_pixels(GdkPixbuf* expected, GdkPixbuf* actual, const std::string& what) {
    PixView e(expected), a(actual);
    if (e.width != a.width || e.height != a.height)
        return ::testing::AssertionFailure() << what << ": sizes differ, " << e.width << "x" << e.height << " vs "
                                             << a.width << "x" << a.height;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const guchar* p = e.at(x, y);
            const guchar* q = a.at(x, y);
            const bool alpha_differs = e.bpp == 4 && a.bpp == 4 && p[3] != q[3];
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2] || alpha_differs)
                return ::testing::AssertionFailure()
                       << what << ": pixel (" << x << ", " << y << ") expected " << rgb_text({p[0], p[1], p[2]})
                       << " got " << rgb_text({q[0], q[1], q[2]}) << (alpha_differs ? " (alpha differs)" : "");
        }
    return ::testing::AssertionSuccess();
}

// For tests of allocation failures, in a child process: caps the address
// space at 1 MiB above what the process already uses.
inline void cap_address_space_near_current_use() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    const rlim_t limite = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1 << 20);
    const rlimit r{limite, limite};
    setrlimit(RLIMIT_AS, &r);
}
