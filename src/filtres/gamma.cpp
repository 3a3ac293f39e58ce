/*
 * Computes the gamma curve once per byte value, then maps the pixels through that table.
 */
#include "filtres/gamma.h"

#include <cmath>

#include "filtres/parcours_pixels.h"

void correction_gamma(GdkPixbuf* src, GdkPixbuf* dst, double gamma) {
    // An infinite gamma would make inverse 0, and pow(0, 0) = 1 would turn black white.
    if (!(gamma > 0.0) || !std::isfinite(gamma)) return;
    const double inverse = 1.0 / gamma;
    TableCanal table;
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<guchar>(std::floor(255.0 * std::pow(c / 255.0, inverse) + 0.5));
    appliquer_table(src, dst, table);
}
