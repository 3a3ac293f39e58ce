#include <climits>

#include "filtres/algorithmes.h"
#include "image/gdkpixbuf_accessors.h"

namespace {
// Sets one pixel; positions beyond int (a huge radius) lie outside any picture.
void poser(GdkPixbuf* p, long long x, long long y, guchar r, guchar g, guchar b) {
    if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX) return;
    gdkpixbuf_set_pixel_color(p, static_cast<int>(x), static_cast<int>(y), r, g, b);
}
}  // namespace

// Andres' circle: exactly the pixels whose distance from the centre lies in
// [r - 1/2, r + 1/2), so circles of consecutive radii tile the plane. The
// arithmetic is in 64 bits so that no radius overflows it; pixels outside
// the picture are refused by the accessor.
void draw_circle_andres(GdkPixbuf* pixbuf, int xc, int yc, int rayon, guchar red, guchar green, guchar blue) {
    long long x = 0, y = rayon, d = static_cast<long long>(rayon) - 1;
    const long long r = rayon;
    while (y >= x) {
        poser(pixbuf, xc + x, yc + y, red, green, blue);
        poser(pixbuf, xc + y, yc + x, red, green, blue);
        poser(pixbuf, xc - x, yc + y, red, green, blue);
        poser(pixbuf, xc - y, yc + x, red, green, blue);
        poser(pixbuf, xc + x, yc - y, red, green, blue);
        poser(pixbuf, xc + y, yc - x, red, green, blue);
        poser(pixbuf, xc - x, yc - y, red, green, blue);
        poser(pixbuf, xc - y, yc - x, red, green, blue);
        if (d >= 2 * x) {
            d = d - 2 * x - 1;
            x = x + 1;
        } else if (d < 2 * (r - y)) {
            d = d + 2 * y - 1;
            y = y - 1;
        } else {
            d = d + 2 * (y - x - 1);
            y = y - 1;
            x = x + 1;
        }
    }
}
