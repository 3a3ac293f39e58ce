#include <array>

#include "filtres/algorithmes.h"
#include "filtres/parcours_pixels.h"

namespace {
using Table = TableCanal;

// A double cut to 0..255, then truncated toward zero (as the reference does).
guchar borner_tronquer(double v) {
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    return static_cast<guchar>(static_cast<int>(v));
}
}  // namespace

void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil) {
    pour_chaque_pixel_commun(src, dst, [seuil](const guchar* ps, guchar* pd) {
        const unsigned moyenne = (static_cast<unsigned>(ps[0]) + ps[1] + ps[2]) / 3u;
        pd[0] = pd[1] = pd[2] = moyenne > seuil ? 0 : 255;
    });
}

void luminosite(GdkPixbuf* src, GdkPixbuf* dst, double intensite) {
    Table table;
    for (int c = 0; c < 256; ++c) table[c] = borner_tronquer(c + intensite);
    appliquer_table(src, dst, table);
}

void contraste(GdkPixbuf* src, GdkPixbuf* dst, double facteur) {
    Table table;
    for (int c = 0; c < 256; ++c) table[c] = borner_tronquer((c - 128) * facteur + 128);
    appliquer_table(src, dst, table);
}
