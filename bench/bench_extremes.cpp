// The options at the ends of their ranges on the 12-megapixel photograph,
// fast versions: the settings that used to take hours (a smart blur window
// wider than the picture, a circle whose radius reaches far beyond it) stay
// within a few seconds. The photograph is ATELIER_BENCH_PICTURE, or
// shared/photos/bench-12mp.jpg next to the source tree.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>

#include "filtres/registre.h"
#include "filtres/traces.h"
#include "image/pixbuf_owner.h"
#include "banc.h"

namespace {

void extreme(benchmark::State& state, const char* filtre, const char* options) {
    PixbufPtr src(gdk_pixbuf_new_from_file(photo_banc().c_str(), nullptr));
    const FiltreRegistre* f = registre_trouver(filtre);
    Reglages r;
    std::string erreur;
    if (!src || f == nullptr || !registre_regler_texte(*f, options, &r, &erreur)) {
        state.SkipWithError(("cannot set up " + std::string(filtre) + " " + options + ": " + erreur).c_str());
        return;
    }
    PixbufPtr dst = pixbuf_rgb_new(gdk_pixbuf_get_width(src.get()), gdk_pixbuf_get_height(src.get()));
    const Appel appel = f->preparer(r, Version::Rapide);
    TracesCoupees sans_traces;
    for (auto _ : state) appel(src.get(), dst.get());
    state.SetLabel(std::string(filtre) + " " + options);
}

}  // namespace

BENCHMARK_CAPTURE(extreme, smart_blur_widest, "smart-blur", "--size 100000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme, smart_blur_1024, "smart-blur", "--size 1024")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme, smart_blur_widest_flat, "smart-blur", "--size 100000 --sensitivity 0")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme, circle_largest, "circle", "--x 2000 --y 1500 --radius 268435456")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme, circle_far_centre, "circle", "--x -268435456 --y 1500 --radius 268435456")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(extreme, pixelate_largest, "pixelate", "--block 2147483647")->Unit(benchmark::kMillisecond);
