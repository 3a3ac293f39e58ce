// Shared helpers for the tests: small pictures, photographs, comparisons
// that name the first differing pixel, kernel lists, and a filter's fast and
// reference calls built by the registry.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "filtres/noyaux.h"
#include "filtres/registre.h"
#include "image/pixbuf_owner.h"

// Parameters of table cases, as a failure message shows them.
inline void PrintTo(Version v, std::ostream* os) { *os << (v == Version::Rapide ? "fast" : "reference"); }

// The command window's sliders and spin buttons, as the filters'
// descriptions give them: each sets one option of one filter.
struct ReglageFenetre {
    const char* widget;  // identifier in the interface file
    const char* filtre;  // registry filter name
    const char* option;  // option of that filter
    bool curseur;        // a slider (GtkHScale); otherwise a spin button
    int chiffres;        // decimals shown beside a slider; -1: not set
    int arrondi;         // decimals a slider rounds the user's values to; -1: not set
    double min, max, pas, page;
    double depart;       // the value it starts at
};
inline void PrintTo(const ReglageFenetre& r, std::ostream* os) { *os << r.widget << " (" << r.filtre << " --" << r.option << ")"; }

inline const std::vector<ReglageFenetre>& reglages_fenetre() {
    static const std::vector<ReglageFenetre> tous = [] {
        std::vector<ReglageFenetre> r;
        for (const FiltreRegistre& f : registre_filtres())
            for (const OptionFiltre& o : f.options) {
                const ControleFenetre& c = o.fenetre;
                if (c.genre != GenreControle::Curseur && c.genre != GenreControle::Spin) continue;
                Valeur v;
                const double depart = !registre_valeur_depart_fenetre(o, &v) ? -1e300
                                      : o.genre == GenreOption::Reel         ? v.reel
                                                                             : static_cast<double>(v.entiers.at(0));
                r.push_back({c.widgets.at(0).c_str(), f.nom, o.nom, c.genre == GenreControle::Curseur, c.chiffres,
                             c.arrondi, c.min, c.max, c.pas, c.page, depart});
            }
        return r;
    }();
    return tous;
}

// The one of that widget, or null.
inline const ReglageFenetre* reglage_fenetre(const std::string& widget) {
    for (const ReglageFenetre& r : reglages_fenetre())
        if (widget == r.widget) return &r;
    return nullptr;
}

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

// The same noise in a picture whose rows end with 'pad' bytes of 0xA5 past
// their last pixel: a filter that writes into the padding, or reads it as a
// pixel, shows.
inline PixbufPtr make_padded_noise(int w, int h, std::uint32_t seed, bool alpha, int pad) {
    const int bpp = alpha ? 4 : 3;
    const int stride = w * bpp + pad;
    auto* data = static_cast<guchar*>(g_malloc(static_cast<gsize>(stride) * h));
    std::memset(data, 0xA5, static_cast<std::size_t>(stride) * h);
    PixbufPtr p(gdk_pixbuf_new_from_data(
        data, GDK_COLORSPACE_RGB, alpha, 8, w, h, stride, [](guchar* d, gpointer) { g_free(d); }, nullptr));
    PixbufPtr noise = make_noise(w, h, seed, alpha);
    for (int y = 0; y < h; ++y)
        std::memcpy(data + static_cast<std::size_t>(y) * stride,
                    gdk_pixbuf_get_pixels(noise.get()) + static_cast<std::size_t>(y) * gdk_pixbuf_get_rowstride(noise.get()),
                    static_cast<std::size_t>(w) * bpp);
    return p;
}

// The first padding byte of a row that is not 0xA5 any more, or -1.
inline int padding_written(GdkPixbuf* p) {
    const int bpp = gdk_pixbuf_get_has_alpha(p) ? 4 : 3;
    const int w = gdk_pixbuf_get_width(p), stride = gdk_pixbuf_get_rowstride(p);
    const guchar* data = gdk_pixbuf_get_pixels(p);
    for (int y = 0; y + 1 < gdk_pixbuf_get_height(p); ++y)
        for (int i = w * bpp; i < stride; ++i)
            if (data[static_cast<std::size_t>(y) * stride + i] != 0xA5) return y;
    return -1;
}

inline Rgb pixel(GdkPixbuf* p, int x, int y) {
    PixView v(p);
    const guchar* q = v.at(x, y);
    return {q[0], q[1], q[2]};
}

inline PixbufPtr copy_of(GdkPixbuf* p) { return PixbufPtr(gdk_pixbuf_copy(p)); }

// A photograph shipped with the tests (tests/data/NAME), RGB or RGBA; as
// "NAME:X,Y,WxH" its crop of that size at (X, Y), as a picture of its own,
// for comparisons where a whole photograph adds time but no case.
inline PixbufPtr load_test_photo(const std::string& name_and_crop) {
    const std::size_t colon = name_and_crop.find(':');
    const std::string name = name_and_crop.substr(0, colon);
    int x = 0, y = 0, w = 0, h = 0;
    if (colon != std::string::npos &&
        std::sscanf(name_and_crop.c_str() + colon + 1, "%d,%d,%dx%d", &x, &y, &w, &h) != 4) {
        ADD_FAILURE() << "bad crop in " << name_and_crop;
        return PixbufPtr();
    }
    const std::string path = std::string(ATELIER_SOURCE_DIR) + "/tests/data/" + name;
    GError* error = nullptr;
    PixbufPtr p(gdk_pixbuf_new_from_file(path.c_str(), &error));
    if (!p) {
        ADD_FAILURE() << "cannot load " << path << ": " << (error ? error->message : "?");
        g_clear_error(&error);
    }
    if (!p || colon == std::string::npos) return p;
    if (x < 0 || y < 0 || x + w > gdk_pixbuf_get_width(p.get()) || y + h > gdk_pixbuf_get_height(p.get())) {
        ADD_FAILURE() << name_and_crop << " lies outside the photograph";
        return PixbufPtr();
    }
    PixbufPtr part(gdk_pixbuf_new_subpixbuf(p.get(), x, y, w, h));
    return PixbufPtr(gdk_pixbuf_copy(part.get()));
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

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space
// (their shadow memory), and a program under a cap cannot even start: the
// tests that cap the address space are skipped in those builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ATELIER_AVEC_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ATELIER_AVEC_ASAN 1
#endif
#endif
#ifdef ATELIER_AVEC_ASAN
constexpr bool ESPACE_PLAFONNABLE = false;
#else
constexpr bool ESPACE_PLAFONNABLE = true;
#endif
#define SKIP_WITHOUT_ADDRESS_SPACE_CAP() \
    if (!ESPACE_PLAFONNABLE) GTEST_SKIP() << "address space caps do not work under Address- or ThreadSanitizer"

// For tests of allocation failures, in a child process: caps the address
// space at 1 MiB above what the process already uses. Large allocations
// are then always mapped afresh: they would otherwise find room, under the
// cap, in heap memory freed earlier (glibc raises its mapping threshold as
// large blocks are freed).
inline void cap_address_space_near_current_use() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    const rlim_t limite = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1 << 20);
    const rlimit r{limite, limite};
    setrlimit(RLIMIT_AS, &r);
}

// A text made fit for a parameterised test's name: every character that is
// not a letter or a digit becomes '_'.
inline std::string test_name(std::string text) {
    for (char& c : text)
        if (!g_ascii_isalnum(c)) c = '_';
    return text;
}

// Runs f with standard output captured, and returns what it printed.
inline std::string sortie_de(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// Kernels by identifier, in the order given, as the filters take a list.
inline std::vector<Filtre> kernels_of(const std::vector<int>& ids) {
    std::vector<Filtre> k(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) get_filtre(ids[i], &k[i]);
    return k;
}

// The kernels of the family starting at 'base' for the given directions,
// all eight in direction order by default.
inline std::vector<Filtre> famille(int base, const std::vector<int>& directions = {0, 1, 2, 3, 4, 5, 6, 7}) {
    std::vector<int> ids;
    for (int d : directions) ids.push_back(base + d);
    return kernels_of(ids);
}

// A filter's fast and reference calls with the same settings, built by the
// registry from an option text such as "--kernels 11 --max"; 'name' says
// both for failure messages.
struct FastAndReference {
    std::string name;
    Appel fast, reference;
};

inline FastAndReference registry_versions(const std::string& filter, const std::string& options) {
    FastAndReference v{filter + (options.empty() ? "" : " " + options), {}, {}};
    const FiltreRegistre* f = registre_trouver(filter);
    if (f == nullptr) {
        ADD_FAILURE() << "no filter " << filter << " in the registry";
        return v;
    }
    Reglages r;
    std::string message;
    if (!registre_regler_texte(*f, options, &r, &message)) {
        ADD_FAILURE() << v.name << ": " << message;
        return v;
    }
    v.fast = f->preparer(r, Version::Rapide);
    v.reference = f->preparer(r, Version::Reference);
    return v;
}
