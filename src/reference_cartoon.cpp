// Cartoon effect, written as plain loops over the guarded accessors: strong
// edges drawn dark over a posterised picture.
#include <cstdio>
#include <cstdlib>

#include "gdkpixbuf_accessors.h"
#include "pixbuf_owner.h"
#include "reference.h"

namespace reference {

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

// A work picture of the source's size, black. Null, with a message naming
// the size, when it cannot be created; the caller then leaves the
// destination alone.
PixbufPtr image_de_travail(int width, int height) {
    PixbufPtr p = pixbuf_rgb_new(width, height);
    if (!p) {
        std::fprintf(stderr, "Erreur: impossible de creer une image de travail de %d x %d pixels\n", width, height);
        return p;
    }
    gdk_pixbuf_fill(p.get(), 0x000000ff);
    return p;
}

// Strong edges (every channel 128 or more) come out inverted, so dark; the
// rest of the picture takes the posterised colour.
void fusionner(GdkPixbuf* contours, GdkPixbuf* pastel, GdkPixbuf* dst, int width, int height) {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar er = 0, eg = 0, eb = 0, pr = 0, pg = 0, pb = 0;
            gdkpixbuf_get_pixel_color(contours, x, y, &er, &eg, &eb);
            gdkpixbuf_get_pixel_color(pastel, x, y, &pr, &pg, &pb);
            if (er >= 128 && eg >= 128 && eb >= 128)
                gdkpixbuf_set_pixel_color(dst, x, y, 255 - er, 255 - eg, 255 - eb);
            else
                gdkpixbuf_set_pixel_color(dst, x, y, pr, pg, pb);
        }
    }
}

// Both work pictures, or none.
bool images_de_travail(int width, int height, PixbufPtr& contours, PixbufPtr& pastel) {
    contours = image_de_travail(width, height);
    if (!contours) return false;
    pastel = image_de_travail(width, height);
    return static_cast<bool>(pastel);
}

}  // namespace

void effet_cartoon_n(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtres, int count) {
    verifier_images(src, dst);
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    PixbufPtr contours, pastel;
    if (!images_de_travail(width, height, contours, pastel)) return;
    contour_n(src, contours.get(), filtres, count);
    pastelliser_round(src, pastel.get(), niveau);
    fusionner(contours.get(), pastel.get(), dst, width, height);
}

void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre) {
    verifier_images(src, dst);
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    PixbufPtr contours, pastel;
    if (!images_de_travail(width, height, contours, pastel)) return;
    contour2(src, contours.get(), filtre);
    pastelliser_round(src, pastel.get(), niveau);
    fusionner(contours.get(), pastel.get(), dst, width, height);
}

}  // namespace reference
