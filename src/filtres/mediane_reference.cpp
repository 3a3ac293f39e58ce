/*
 * Computes the median directly: for each pixel it gathers the window's values per channel, sorts
 * them and writes the middle one. Reads go through a copy made before the first write, so src and
 * dst may be the same picture. A refused size, a non-image or a failed copy returns before dst is
 * touched.
 */
#include <algorithm>
#include <vector>

#include "filtres/mediane.h"
#include "image/gdkpixbuf_accessors.h"
#include "image/pixbuf_owner.h"

namespace reference {

void mediane(GdkPixbuf* src, GdkPixbuf* dst, int taille) {
    if (taille != 3 && taille != 5 && taille != 7) return;
    if (!gdkpixbuf_est_image(src) || !gdkpixbuf_est_image(dst)) return;
    const PixbufPtr source(gdk_pixbuf_copy(src));
    if (!source) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    const int r = taille / 2;
    std::vector<guchar> valeurs[3];
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            for (auto& v : valeurs) v.clear();
            for (int i = -r; i <= r; ++i) {
                for (int j = -r; j <= r; ++j) {
                    guchar c[3];
                    gdkpixbuf_get_pixel_color(source.get(), std::clamp(x + i, 0, width - 1),
                                              std::clamp(y + j, 0, height - 1), &c[0], &c[1], &c[2]);
                    for (int k = 0; k < 3; ++k) valeurs[k].push_back(c[k]);
                }
            }
            guchar m[3];
            for (int k = 0; k < 3; ++k) {
                std::sort(valeurs[k].begin(), valeurs[k].end());
                // The window holds an odd number of values, so the middle is exact: 9 values give
                // index 4, 25 give 12.
                m[k] = valeurs[k][(valeurs[k].size() - 1) / 2];
            }
            gdkpixbuf_set_pixel_color(dst, x, y, m[0], m[1], m[2]);
        }
    }
}

}  // namespace reference
