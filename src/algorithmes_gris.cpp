#include "algorithmes.h"
#include "pixbuf_owner.h"

// Each pixel depends on itself alone, so rows run in parallel and the same
// picture may be source and destination.
void niveau_de_gris(GdkPixbuf* src, GdkPixbuf* dst) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    const int width = s.width < d.width ? s.width : d.width;
    const int height = s.height < d.height ? s.height : d.height;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const guchar* ps = s.at(0, y);
        guchar* pd = d.at(0, y);
        for (int x = 0; x < width; ++x, ps += s.bpp, pd += d.bpp) {
            const guchar gris = static_cast<guchar>((static_cast<unsigned>(ps[0]) + ps[1] + ps[2]) / 3u);
            pd[0] = pd[1] = pd[2] = gris;
        }
    }
}
