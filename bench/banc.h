// What the benchmark programs share: the photograph they time.
#pragma once

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "image/pixbuf_owner.h"

// ATELIER_BENCH_PICTURE, or shared/photos/bench-12mp.jpg beside the source
// tree, where the project's photographs are kept.
inline std::string photo_banc() {
    const char* env = std::getenv("ATELIER_BENCH_PICTURE");
    if (env && *env) return env;
    return std::string(ATELIER_SOURCE_DIR) + "/../shared/photos/bench-12mp.jpg";
}

// The photograph decoded once for the whole program, whichever of its
// files asks first, or why it cannot be read.
struct PhotoBanc {
    PixbufPtr image;
    std::string erreur;
};
inline const PhotoBanc& photo_banc_lue() {
    static const PhotoBanc lue = [] {
        PhotoBanc l;
        GError* e = nullptr;
        l.image = PixbufPtr(gdk_pixbuf_new_from_file(photo_banc().c_str(), &e));
        if (!l.image)
            l.erreur = "benchmark picture " + photo_banc() + " cannot be read (" + (e ? e->message : "?") +
                       "); set ATELIER_BENCH_PICTURE to a photograph";
        g_clear_error(&e);
        return l;
    }();
    return lue;
}
// The photograph itself, null if it cannot be read.
inline GdkPixbuf* photo_decodee() { return photo_banc_lue().image.get(); }

// Times appel() on image, a copy of source whose pixels are put back,
// untimed, before every run: a filter on one picture then always filters
// the photograph itself, not the result of the run before.
template <typename Appel>
void mesurer_sur_copie(benchmark::State& state, GdkPixbuf* source, GdkPixbuf* image, Appel appel) {
    const guint8* debut = gdk_pixbuf_read_pixels(source);
    const gsize octets = gdk_pixbuf_get_byte_length(source);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(debut, debut + octets, gdk_pixbuf_get_pixels(image));
        state.ResumeTiming();
        appel();
        benchmark::ClobberMemory();
    }
}
