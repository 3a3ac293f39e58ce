#include <array>

#include "algorithmes.h"
#include "pixbuf_owner.h"

namespace {
using Table = std::array<guchar, 256>;

// A double cut to 0..255, then truncated toward zero (as the reference does).
guchar borner_tronquer(double v) {
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    return static_cast<guchar>(static_cast<int>(v));
}

// Applies a per-channel table to the pixels shared by both pictures. Each
// pixel depends on itself alone, so rows run in parallel and the same picture
// may be source and destination.
void appliquer_table(GdkPixbuf* src, GdkPixbuf* dst, const Table& table) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    const int width = s.width < d.width ? s.width : d.width;
    const int height = s.height < d.height ? s.height : d.height;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const guchar* ps = s.at(0, y);
        guchar* pd = d.at(0, y);
        for (int x = 0; x < width; ++x, ps += s.bpp, pd += d.bpp) {
            pd[0] = table[ps[0]];
            pd[1] = table[ps[1]];
            pd[2] = table[ps[2]];
        }
    }
}
}  // namespace

void noir_et_blanc(GdkPixbuf* src, GdkPixbuf* dst, guchar seuil) {
    const PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid()) return;
    const int width = s.width < d.width ? s.width : d.width;
    const int height = s.height < d.height ? s.height : d.height;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const guchar* ps = s.at(0, y);
        guchar* pd = d.at(0, y);
        for (int x = 0; x < width; ++x, ps += s.bpp, pd += d.bpp) {
            const unsigned moyenne = (static_cast<unsigned>(ps[0]) + ps[1] + ps[2]) / 3u;
            pd[0] = pd[1] = pd[2] = moyenne > seuil ? 0 : 255;
        }
    }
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
