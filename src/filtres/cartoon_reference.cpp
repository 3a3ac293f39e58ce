// Cartoon effect, written as plain loops over the guarded accessors: strong
// edges drawn dark over a posterised picture.

#include "image/gdkpixbuf_accessors.h"
#include "filtres/cartoon_commun.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"

namespace reference {

namespace {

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

}  // namespace

void effet_cartoon_n(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtres, int count) {
    cartoon_verifier_images(src, dst);
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    PixbufPtr contours, pastel;
    if (!cartoon_images_de_travail(width, height, niveau, contours, pastel)) return;
    contour_n(src, contours.get(), filtres, count);
    pastelliser_round(src, pastel.get(), niveau);
    fusionner(contours.get(), pastel.get(), dst, width, height);
}

void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre) {
    cartoon_verifier_images(src, dst);
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    PixbufPtr contours, pastel;
    if (!cartoon_images_de_travail(width, height, niveau, contours, pastel)) return;
    contour2(src, contours.get(), filtre);
    pastelliser_round(src, pastel.get(), niveau);
    fusionner(contours.get(), pastel.get(), dst, width, height);
}

}  // namespace reference
