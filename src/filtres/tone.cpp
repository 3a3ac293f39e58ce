#include <array>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/parcours_pixels.h"

namespace {
using Table = TableCanal;
}  // namespace

void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil) {
    pour_chaque_pixel_commun(src, dst, [seuil](const guchar* ps, guchar* pd) {
        const unsigned moyenne = (static_cast<unsigned>(ps[0]) + ps[1] + ps[2]) / 3u;
        pd[0] = pd[1] = pd[2] = moyenne > seuil ? 0 : 255;
    });
}

void luminosite(GdkPixbuf* src, GdkPixbuf* dst, double intensite) {
    Table table;
    for (int c = 0; c < 256; ++c) table[c] = vers_canal(c + intensite);
    appliquer_table(src, dst, table);
}

void contraste(GdkPixbuf* src, GdkPixbuf* dst, double facteur) {
    Table table;
    for (int c = 0; c < 256; ++c) table[c] = vers_canal((c - 128) * facteur + 128);
    appliquer_table(src, dst, table);
}
