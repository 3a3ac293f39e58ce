// RGB copy, fast version: rows in parallel through direct pixel access.
#include <algorithm>

#include "filtres/algorithmes.h"
#include "image/pixbuf_owner.h"

void copier_rgb(GdkPixbuf* src, GdkPixbuf* dst) {
    const PixView s(src);
    const PixView d(dst);
    const int w = std::min(s.width, d.width);
    const int h = std::min(s.height, d.height);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const guchar* p = s.at(x, y);
            guchar* q = d.at(x, y);
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
        }
}
