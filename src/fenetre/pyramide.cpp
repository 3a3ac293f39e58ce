#include "fenetre/pyramide.h"

#include <algorithm>
#include <cmath>

namespace {

// Level k + 1 from level k (RGB, three bytes a pixel): each pixel from the
// block of up to 2 x 2 pixels it covers (fewer at odd edges).
PixbufPtr reduire(GdkPixbuf* haut, Reduction reduction) {
    const PixView s(haut);
    const int w = (s.width + 1) / 2, h = (s.height + 1) / 2;
    PixbufPtr bas(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h));
    if (!bas) return bas;
    guchar* pixels = gdk_pixbuf_get_pixels(bas.get());
    const int pas = gdk_pixbuf_get_rowstride(bas.get());
    const int bpp = s.bpp;
#pragma omp parallel for schedule(static) if (std::size_t(w) * h > 100000)
    for (int y = 0; y < h; ++y) {
        const int y0 = 2 * y, y1 = std::min(2 * y + 1, s.height - 1);
        const guchar* l0 = s.at(0, y0);
        const guchar* l1 = s.at(0, y1);
        guchar* d = pixels + std::size_t(y) * pas;
        for (int x = 0; x < w; ++x, d += 3) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, s.width - 1);
            const guchar* a = l0 + std::size_t(x0) * bpp;
            const guchar* b = l0 + std::size_t(x1) * bpp;
            const guchar* c = l1 + std::size_t(x0) * bpp;
            const guchar* e = l1 + std::size_t(x1) * bpp;
            for (int k = 0; k < 3; ++k) {
                if (reduction == Reduction::Maximum)
                    d[k] = std::max(std::max(a[k], b[k]), std::max(c[k], e[k]));
                else
                    d[k] = static_cast<guchar>((a[k] + b[k] + c[k] + e[k] + 2) / 4);
            }
        }
    }
    return bas;
}

}  // namespace

int pyramide_niveau_pour(double zoom) {
    if (!(zoom > 0) || zoom > 0.5) return 0;
    return std::max(0, static_cast<int>(std::floor(std::log2(1.0 / zoom) + 1e-9)));
}

void Pyramide::oublier() {
    moyenne_.clear();
    maximum_.clear();
    part_claire_ = -2;
}

void Pyramide::suivre(GdkPixbuf* src) {
    const void* pixels = gdk_pixbuf_read_pixels(src);
    if (pixels != source_ || gdk_pixbuf_get_width(src) != largeur_ || gdk_pixbuf_get_height(src) != hauteur_) {
        oublier();
        source_ = pixels;
        largeur_ = gdk_pixbuf_get_width(src);
        hauteur_ = gdk_pixbuf_get_height(src);
    }
}

GdkPixbuf* Pyramide::niveau(GdkPixbuf* src, int k, Reduction reduction) {
    std::vector<PixbufPtr>& niveaux = reduction == Reduction::Maximum ? maximum_ : moyenne_;
    while (static_cast<int>(niveaux.size()) < k) {
        GdkPixbuf* haut = niveaux.empty() ? src : niveaux.back().get();
        if (gdk_pixbuf_get_width(haut) < 2 && gdk_pixbuf_get_height(haut) < 2) break;
        PixbufPtr bas = reduire(haut, reduction);
        if (!bas) break;  // no memory: the level above serves
        niveaux.push_back(std::move(bas));
    }
    if (niveaux.empty()) return src;
    return niveaux[std::min<std::size_t>(niveaux.size(), k) - 1].get();
}

void Pyramide::peindre(GdkPixbuf* src, double zoom, int x0, int y0, int w, int h, std::uint8_t* dst, int stride,
                       Reduction reduction) {
    const int k = gdk_pixbuf_get_has_alpha(src) ? 0 : pyramide_niveau_pour(zoom);
    if (k == 0) {
        echelle_region(src, zoom, x0, y0, w, h, dst, stride, reduction);
        return;
    }
    suivre(src);
    GdkPixbuf* n = niveau(src, k, reduction);
    // The level's own zoom: its pixel covers (picture width / level width)
    // picture pixels.
    const double facteur = double(gdk_pixbuf_get_width(src)) / gdk_pixbuf_get_width(n);
    echelle_region(n, zoom * facteur, x0, y0, w, h, dst, stride, reduction);
}

double Pyramide::part_claire(GdkPixbuf* src) {
    if (gdk_pixbuf_get_has_alpha(src) || gdk_pixbuf_get_width(src) < 4 || gdk_pixbuf_get_height(src) < 4) return -1;
    suivre(src);
    if (part_claire_ > -2) return part_claire_;
    GdkPixbuf* n = niveau(src, 1, Reduction::Moyenne);
    if (n == src) return part_claire_ = -1;
    const PixView v(n);
    std::size_t claires = 0;
#pragma omp parallel for reduction(+ : claires) schedule(static)
    for (int y = 0; y < v.height; ++y) {
        const guchar* q = v.at(0, y);
        for (int x = 0; x < v.width; ++x, q += 3) claires += std::max({q[0], q[1], q[2]}) > 48;
    }
    return part_claire_ = double(claires) / (double(v.width) * v.height);
}

int Pyramide::niveaux(Reduction reduction) const {
    return static_cast<int>((reduction == Reduction::Maximum ? maximum_ : moyenne_).size());
}
