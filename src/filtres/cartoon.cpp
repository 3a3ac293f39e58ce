// Cartoon effect, fast version: the public edge and posterisation filters
// fill the two work pictures, then the merge runs over rows in parallel.
// The result is that of reference_cartoon.cpp.
#include <algorithm>

#include "filtres/algorithmes.h"
#include "filtres/cartoon_commun.h"
#include "image/pixbuf_owner.h"

namespace {

// Strong edges (every channel 128 or more) come out inverted, so dark; the
// rest of the picture takes the posterised colour. Each pixel depends on the
// work pictures alone, so rows run in parallel.
void fusionner(GdkPixbuf* contours, GdkPixbuf* pastel, GdkPixbuf* dst) {
    const PixView e(contours), p(pastel), d(dst);
    const int width = std::min(e.width, d.width);
    const int height = std::min(e.height, d.height);
#pragma omp parallel for schedule(static) if (static_cast<long>(width) * height >= 32768)
    for (int y = 0; y < height; ++y) {
        const guchar* pe = e.at(0, y);
        const guchar* pp = p.at(0, y);
        guchar* pd = d.at(0, y);
        for (int x = 0; x < width; ++x, pe += e.bpp, pp += p.bpp, pd += d.bpp) {
            if (pe[0] >= 128 && pe[1] >= 128 && pe[2] >= 128) {
                pd[0] = static_cast<guchar>(255 - pe[0]);
                pd[1] = static_cast<guchar>(255 - pe[1]);
                pd[2] = static_cast<guchar>(255 - pe[2]);
            } else {
                pd[0] = pp[0];
                pd[1] = pp[1];
                pd[2] = pp[2];
            }
        }
    }
}

}  // namespace

void effet_cartoon_n(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtres, int count) {
    cartoon_verifier_images(src, dst);
    PixbufPtr contours, pastel;
    if (!cartoon_images_de_travail(gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), niveau, contours, pastel)) return;
    contour_n(src, contours.get(), filtres, count);
    pastelliser_round(src, pastel.get(), niveau);
    fusionner(contours.get(), pastel.get(), dst);
}

void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre) {
    cartoon_verifier_images(src, dst);
    PixbufPtr contours, pastel;
    if (!cartoon_images_de_travail(gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), niveau, contours, pastel)) return;
    contour2(src, contours.get(), filtre);
    pastelliser_round(src, pastel.get(), niveau);
    fusionner(contours.get(), pastel.get(), dst);
}
