/*
 * Computes erosion, dilation, opening and closing straight from the definition, visiting the
 * neighbours of each pixel one by one. The operation becomes one or two runs of identical passes,
 * and each pass reads the current picture and fills a separate one, which then becomes current.
 * The destination is written only after the last pass, so a failed copy on the way leaves it as it
 * was.
 */
#include <algorithm>

#include "filtres/morphologie.h"
#include "image/gdkpixbuf_accessors.h"
#include "image/pixbuf_owner.h"

namespace reference {

namespace {

// One erosion (minimum) or dilation (maximum) of src into dst, same size.
void passe(GdkPixbuf* src, GdkPixbuf* dst, bool minimum, bool carre, int r) {
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            // 255 and 0 are neutral for the minimum and the maximum; the centre pixel belongs to
            // both shapes, so a real byte takes their place.
            int m[3] = {minimum ? 255 : 0, minimum ? 255 : 0, minimum ? 255 : 0};
            for (int i = -r; i <= r; ++i) {
                for (int j = -r; j <= r; ++j) {
                    // The cross keeps the offsets with at least one zero coordinate: 9 of the 25
                    // for r = 2.
                    if (!carre && i != 0 && j != 0) continue;
                    guchar c[3];
                    // A false return leaves the neighbour out, so the 3 x 3 square at corner (0,
                    // 0) takes 4 pixels.
                    if (!gdkpixbuf_get_pixel_color(src, x + i, y + j, &c[0], &c[1], &c[2])) continue;
                    for (int k = 0; k < 3; ++k) m[k] = minimum ? std::min<int>(m[k], c[k]) : std::max<int>(m[k], c[k]);
                }
            }
            gdkpixbuf_set_pixel_color(dst, x, y, static_cast<guchar>(m[0]), static_cast<guchar>(m[1]),
                                      static_cast<guchar>(m[2]));
        }
    }
}

}  // namespace

void morphologie(GdkPixbuf* src, GdkPixbuf* dst, OperationMorphologie operation, FormeMorphologie forme, int taille,
                 int iterations) {
    if ((taille != 3 && taille != 5) || iterations < 1) return;
    if (forme != FormeMorphologie::carre && forme != FormeMorphologie::croix) return;
    bool premier_minimum;
    switch (operation) {
        case OperationMorphologie::erosion:
        case OperationMorphologie::ouverture: premier_minimum = true; break;
        case OperationMorphologie::dilatation:
        case OperationMorphologie::fermeture: premier_minimum = false; break;
        default: return;
    }
    const bool deux_temps = operation == OperationMorphologie::ouverture || operation == OperationMorphologie::fermeture;
    if (!gdkpixbuf_est_image(src) || !gdkpixbuf_est_image(dst)) return;
    PixbufPtr courante(gdk_pixbuf_copy(src));
    if (!courante) return;
    for (int temps = 0; temps < (deux_temps ? 2 : 1); ++temps) {
        // The second run takes the opposite kind: opening is minimum then maximum, closing the
        // reverse.
        const bool minimum = temps == 0 ? premier_minimum : !premier_minimum;
        for (int n = 0; n < iterations; ++n) {
            // A pass cannot work in place, as later pixels still need their neighbours' old
            // values. The copy supplies a picture of the same size, whose colours passe then
            // overwrites.
            PixbufPtr suivante(gdk_pixbuf_copy(courante.get()));
            if (!suivante) return;
            passe(courante.get(), suivante.get(), minimum, forme == FormeMorphologie::carre, taille / 2);
            courante = std::move(suivante);
        }
    }
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            guchar c[3];
            gdkpixbuf_get_pixel_color(courante.get(), x, y, &c[0], &c[1], &c[2]);
            gdkpixbuf_set_pixel_color(dst, x, y, c[0], c[1], c[2]);
        }
    }
}

}  // namespace reference
