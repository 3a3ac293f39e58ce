// The smart blur's stages apart, fast versions, on the 12-megapixel
// photograph: its edge picture (eight Sobel directions, as the filter's
// default), the inversion of that picture, and blur_image, the window
// deviations and the blend, on the inverted edge picture made once. The
// whole filter is fast/smart-blur in atelier_bench.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>

#include "filtres/algorithmes.h"
#include "filtres/algorithmes2.h"
#include "filtres/noyaux.h"
#include "filtres/traces.h"
#include "image/pixbuf_owner.h"
#include "banc.h"

namespace {

// The photograph, its edge picture, the same inverted, decoded and made once.
struct Etapes {
    PixbufPtr source, bords, inverses;
    Filtre sobel[8];
};

const Etapes* etapes() {
    static const Etapes* e = [] {
        auto* p = new Etapes;
        p->source = PixbufPtr(gdk_pixbuf_new_from_file(photo_banc().c_str(), nullptr));
        if (!p->source) return p;
        const int w = gdk_pixbuf_get_width(p->source.get()), h = gdk_pixbuf_get_height(p->source.get());
        for (int k = 0; k < 8; ++k) get_filtre(BASE_SOBEL + k, &p->sobel[k]);
        p->bords = pixbuf_rgb_new(w, h);
        p->inverses = pixbuf_rgb_new(w, h);
        TracesCoupees sans_traces;
        contour_n(p->source.get(), p->bords.get(), p->sobel, 8);
        invert_image(p->bords.get(), p->inverses.get());
        return p;
    }();
    return e;
}

PixbufPtr destination(const Etapes* e) {
    return pixbuf_rgb_new(gdk_pixbuf_get_width(e->source.get()), gdk_pixbuf_get_height(e->source.get()));
}

void edges8(benchmark::State& state) {
    const Etapes* e = etapes();
    if (!e->source) return state.SkipWithError("cannot read the photograph");
    PixbufPtr dst = destination(e);
    TracesCoupees sans_traces;
    for (auto _ : state) contour_n(e->source.get(), dst.get(), e->sobel, 8);
}

void inversion(benchmark::State& state) {
    const Etapes* e = etapes();
    if (!e->source) return state.SkipWithError("cannot read the photograph");
    PixbufPtr dst = destination(e);
    for (auto _ : state) invert_image(e->bords.get(), dst.get());
}

void blend(benchmark::State& state) {
    const Etapes* e = etapes();
    if (!e->source) return state.SkipWithError("cannot read the photograph");
    PixbufPtr dst = destination(e);
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) blur_image(e->source.get(), e->inverses.get(), dst.get(), size, 21.0);
}

}  // namespace

BENCHMARK(edges8)->Name("smart-blur-stage/contour_n 8 sobel")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(inversion)->Name("smart-blur-stage/invert_image")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(blend)->Name("smart-blur-stage/blur_image")->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();
