/*
 * Works in two passes over the source: the first counts values into one histogram or three,
 * correspondance turns each into a table of 256 entries, and the second writes the pixels looked
 * up there.
 */
#include <array>

#include "image/gdkpixbuf_accessors.h"
#include "filtres/egalisation.h"

namespace reference {

namespace {

using Histogramme = std::array<long long, 256>;
using Correspondance = std::array<long long, 256>;

// M from h (egalisation.h), for a picture of n pixels.
Correspondance correspondance(const Histogramme& h, long long n) {
    Correspondance M{};
    // Stopping at 255 keeps the index inside the array even when no lower value is present.
    int m = 0;
    while (m < 255 && h[m] == 0) ++m;
    const long long cm = h[m];
    long long C = 0;
    for (int v = 0; v < 256; ++v) {
        C += h[v];
        // A single value gives n - cm = 0, which the division below could not take. Otherwise,
        // with h[10] = 1, h[20] = 1, h[30] = 2 and n = 4, cm is 1: 20 goes to 513 / 6 = 85 and 30
        // to 1533 / 6 = 255.
        if (n == cm)
            M[v] = v;
        else if (v >= m)
            M[v] = (2 * 255 * (C - cm) + (n - cm)) / (2 * (n - cm));
        else
            M[v] = 0;
    }
    return M;
}

}  // namespace

void egaliser_luminance(GdkPixbuf* src, GdkPixbuf* dst) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    Histogramme h{};
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            guchar r = 0, g = 0, b = 0;
            gdkpixbuf_get_pixel_color(src, x, y, &r, &g, &b);
            ++h[(r + g + b) / 3];
        }
    const Correspondance M = correspondance(h, static_cast<long long>(width) * height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            guchar c[3] = {0, 0, 0};
            if (!gdkpixbuf_get_pixel_color(src, x, y, &c[0], &c[1], &c[2])) continue;
            // Taken before the loop, which overwrites c through references: all three channels
            // need the same original grey.
            const int Y = (c[0] + c[1] + c[2]) / 3;
            if (Y > 0) {
                for (guchar& v : c) {
                    // For (200, 100, 0), Y = 100 and M[Y] = 150, the channels come to 300, cut to
                    // 255, then 150 and 0.
                    const long long e = (2 * v * M[Y] + Y) / (2 * Y);
                    v = static_cast<guchar>(e > 255 ? 255 : e);
                }
            }
            gdkpixbuf_set_pixel_color(dst, x, y, c[0], c[1], c[2]);
        }
}

void egaliser_canaux(GdkPixbuf* src, GdkPixbuf* dst) {
    if (!gdkpixbuf_est_image(src)) return;
    const int width = gdk_pixbuf_get_width(src);
    const int height = gdk_pixbuf_get_height(src);
    Histogramme h[3] = {};
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            guchar c[3] = {0, 0, 0};
            gdkpixbuf_get_pixel_color(src, x, y, &c[0], &c[1], &c[2]);
            for (int k = 0; k < 3; ++k) ++h[k][c[k]];
        }
    const long long n = static_cast<long long>(width) * height;
    // C never exceeds n, so the entries stay within 0..255 and the casts to guchar below lose
    // nothing.
    const Correspondance M[3] = {correspondance(h[0], n), correspondance(h[1], n), correspondance(h[2], n)};
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            guchar c[3] = {0, 0, 0};
            if (!gdkpixbuf_get_pixel_color(src, x, y, &c[0], &c[1], &c[2])) continue;
            gdkpixbuf_set_pixel_color(dst, x, y, static_cast<guchar>(M[0][c[0]]), static_cast<guchar>(M[1][c[1]]),
                                      static_cast<guchar>(M[2][c[2]]));
        }
}

}  // namespace reference
