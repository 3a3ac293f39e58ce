// The floor of the edge filters' in-place order on the 12-megapixel
// photograph: the strips' walk along t = 2x + y (contour_commun.h), each
// line gathered from the picture and scattered back with no arithmetic
// between (order-in-place/edges). fast-in-place/gradient and
// fast-in-place/edges are this walk plus their sums; fast/ beside them is
// the two-picture time.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/contour_commun.h"
#include "image/pixbuf_owner.h"
#include "banc.h"

namespace {

void biais_seul(benchmark::State& state) {
    GdkPixbuf* source = photo_decodee();
    if (!source) return state.SkipWithError("cannot read the photograph");
    PixbufPtr image(gdk_pixbuf_copy(source));
    const PixView p(image.get());
    // Each line goes back as it came: the picture is unchanged.
    const auto rien = [](guchar*, int) {};
    mesurer_sur_copie(state, source, image.get(), [&] { contour_commun::biais_sur_place(p, rien); });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.width) * p.height);
}

}  // namespace

BENCHMARK(biais_seul)->Name("order-in-place/edges")->Unit(benchmark::kMillisecond)->UseRealTime();
