/*
 * Each filter works out its rule once for the 256 possible channel values, then appliquer_table
 * applies that table from src to dst.
 */
#include <array>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/parcours_pixels.h"

namespace {
using Table = TableCanal;
}  // namespace

// A step of 0 has no multiples: the destination is left unchanged.
void pastelliser_round(GdkPixbuf* src, GdkPixbuf* dst, guchar pas) {
    // Returning here also keeps c % s from dividing by zero.
    if (pas == 0) return;
    const int s = pas;
    // Truncated, so a step of 5 gives 2: remainder 2 goes down, 3 goes up.
    const int moitie = static_cast<int>(s * 0.5);
    Table table;
    for (int c = 0; c < 256; ++c) {
        const int reste = c % s;
        // Rounding up can pass 255: with step 100, 255 leaves 55 and gives 300 before vers_canal.
        table[c] = vers_canal(reste > moitie ? c - reste + s : c - reste);
    }
    appliquer_table(src, dst, table);
}

void pastelliser_floor(GdkPixbuf* src, GdkPixbuf* dst, guchar pas) {
    if (pas == 0) return;
    const int s = pas;
    Table table;
    for (int c = 0; c < 256; ++c) table[c] = vers_canal(c - c % s);
    appliquer_table(src, dst, table);
}

void pastelliser_ceil(GdkPixbuf* src, GdkPixbuf* dst, guchar pas) {
    if (pas == 0) return;
    const int s = pas;
    Table table;
    // Multiples move too: with step 10, 20 becomes 30.
    for (int c = 0; c < 256; ++c) table[c] = vers_canal(c - c % s + s);
    appliquer_table(src, dst, table);
}

void color_quantization(GdkPixbuf* src, GdkPixbuf* dst, int niveau) {
    // Levels outside 1 to 4 keep this mask, which leaves channel values unchanged.
    guchar masque = 0xFF;
    switch (niveau) {
        case 1: masque = 0x70; break;
        case 2: masque = 0xC0; break;
        case 3: masque = 0xE0; break;
        case 4: masque = 0xF0; break;
        default: break;
    }
    Table table;
    for (int c = 0; c < 256; ++c) table[c] = static_cast<guchar>(c & masque);
    appliquer_table(src, dst, table);
}
