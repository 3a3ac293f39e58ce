// Cartoon effect, fast version: the public edge and posterisation filters
// fill the two work pictures, then the merge runs over rows in parallel.
// The result is that of reference_cartoon.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "algorithmes.h"
#include "pixbuf_owner.h"

namespace {

// A missing source or destination is a programming error of the caller.
void verifier_images(GdkPixbuf* src, GdkPixbuf* dst) {
    if (!gdkpixbuf_est_image(src)) {
        std::fprintf(stderr, "Erreur: pixbuf_src existe pas\n");
        std::exit(1);
    }
    if (!gdkpixbuf_est_image(dst)) {
        std::fprintf(stderr, "Erreur: pixbuf_dst existe pas\n");
        std::exit(1);
    }
}

// A work picture of the source's size. Null, with a message naming the size,
// when it cannot be created; the caller then leaves the destination alone.
PixbufPtr image_de_travail(int width, int height) {
    PixbufPtr p = pixbuf_rgb_new(width, height);
    if (!p) std::fprintf(stderr, "Erreur: impossible de creer une image de travail de %d x %d pixels\n", width, height);
    return p;
}

// Both work pictures, or none. The edge filters write every pixel of the
// edge picture, and the posterisation every pixel of the pastel picture
// except with a level of 0, which leaves it black.
bool images_de_travail(int width, int height, guchar niveau, PixbufPtr& contours, PixbufPtr& pastel) {
    contours = image_de_travail(width, height);
    if (!contours) return false;
    pastel = image_de_travail(width, height);
    if (!pastel) return false;
    if (niveau == 0) gdk_pixbuf_fill(pastel.get(), 0x000000ff);
    return true;
}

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
    verifier_images(src, dst);
    PixbufPtr contours, pastel;
    if (!images_de_travail(gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), niveau, contours, pastel)) return;
    contour_n(src, contours.get(), filtres, count);
    pastelliser_round(src, pastel.get(), niveau);
    fusionner(contours.get(), pastel.get(), dst);
}

void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre) {
    verifier_images(src, dst);
    PixbufPtr contours, pastel;
    if (!images_de_travail(gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), niveau, contours, pastel)) return;
    contour2(src, contours.get(), filtre);
    pastelliser_round(src, pastel.get(), niveau);
    fusionner(contours.get(), pastel.get(), dst);
}
