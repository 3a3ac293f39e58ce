// Andres' circle, straightforward version: every pixel of the picture, x
// outer and y inner, tested against the ring's definition.
#include "filtres/reference.h"
#include "image/gdkpixbuf_accessors.h"

namespace reference {

void draw_circle_andres(GdkPixbuf* pixbuf, int xc, int yc, int rayon, guchar red, guchar green, guchar blue) {
    if (!gdkpixbuf_est_image(pixbuf)) return;
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    // Squares of distances up to 2^32 and more: 128-bit arithmetic.
    const __int128 interieur = (2 * static_cast<__int128>(rayon) - 1) * (2 * static_cast<__int128>(rayon) - 1);
    const __int128 exterieur = (2 * static_cast<__int128>(rayon) + 1) * (2 * static_cast<__int128>(rayon) + 1);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const __int128 i = static_cast<__int128>(x) - xc, j = static_cast<__int128>(y) - yc;
            const __int128 quatre = 4 * (i * i + j * j);
            const bool pose = rayon == 0 ? i == 0 && j == 0 : rayon > 0 && interieur <= quatre && quatre < exterieur;
            if (pose) gdkpixbuf_set_pixel_color(pixbuf, x, y, red, green, blue);
        }
}

}  // namespace reference
