// Cartoon effect, fast version. The result is the reference's: the public
// edge and posterisation filters give the two pictures, merged pixel by
// pixel.
//
// How: when the destination is another picture of the source's size, the
// edge filter writes straight into it (it writes every pixel), and the
// posterised rows are made band by band beside the merge, so that no
// picture-sized work picture is needed. Otherwise (the same picture, or a
// destination of another size) both work pictures are made first.
#include <omp.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/cartoon_commun.h"
#include "image/pixbuf_owner.h"

namespace {

// Strong edges (every channel 128 or more) come out inverted, so dark; the
// rest takes the posterised colour. Row of 'largeur' pixels.
void fusionner_ligne(const guchar* pe, int be, const guchar* pp, int bp, guchar* pd, int bd, int largeur) {
    for (int x = 0; x < largeur; ++x, pe += be, pp += bp, pd += bd) {
        if (pe[0] >= 128 && pe[1] >= 128 && pe[2] >= 128) {
            pd[0] = static_cast<guchar>(255 - pe[0]);
            pd[1] = static_cast<guchar>(255 - pe[1]);
            pd[2] = static_cast<guchar>(255 - pe[2]);
        } else {
            pd[0] = pp[0];
            pd[1] = pp[1];
            pd[2] = pp[2];
        }
    }
}

// Pictures below this many pixels stay on one thread: waking the others
// costs more than the merge.
constexpr long PETITE_IMAGE = 32768;

// Both work pictures, then the merge over the pixels the destination
// shares with them.
void avec_images_de_travail(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau,
                            const std::function<void(GdkPixbuf*, GdkPixbuf*)>& contours_de) {
    PixbufPtr contours, pastel;
    if (!cartoon_images_de_travail(gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), niveau, contours, pastel))
        return;
    contours_de(src, contours.get());
    pastelliser_round(src, pastel.get(), niveau);
    const PixView e(contours.get()), p(pastel.get()), d(dst);
    const int largeur = std::min(e.width, d.width), hauteur = std::min(e.height, d.height);
#pragma omp parallel for schedule(static) if (static_cast<long>(largeur) * hauteur >= PETITE_IMAGE)
    for (int y = 0; y < hauteur; ++y) fusionner_ligne(e.at(0, y), e.bpp, p.at(0, y), p.bpp, d.at(0, y), d.bpp, largeur);
}

// Rows posterised per band, into a band picture of each thread.
constexpr int BANDE = 16;

void dans_la_destination(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau,
                         const std::function<void(GdkPixbuf*, GdkPixbuf*)>& contours_de) {
    const PixView s(src), d(dst);
    const int w = s.width, h = s.height;
    const int fils = static_cast<long>(w) * h >= PETITE_IMAGE ? omp_get_max_threads() : 1;
    std::vector<PixbufPtr> bandes(fils);
    for (PixbufPtr& b : bandes) {
        b = cartoon_image_de_travail(w, std::min(h, BANDE));
        if (!b) return;  // without memory the destination is left as it was
        if (niveau == 0) gdk_pixbuf_fill(b.get(), 0x000000ff);  // the posterisation leaves it black
    }
    contours_de(src, dst);
    const int nb = (h + BANDE - 1) / BANDE;
#pragma omp parallel for schedule(dynamic, 1) num_threads(fils)
    for (int i = 0; i < nb; ++i) {
        const int y0 = i * BANDE, lignes = std::min(BANDE, h - y0);
        GdkPixbuf* bande = bandes[omp_get_thread_num()].get();
        PixbufPtr source(gdk_pixbuf_new_subpixbuf(src, 0, y0, w, lignes));
        PixbufPtr pastel(gdk_pixbuf_new_subpixbuf(bande, 0, 0, w, lignes));
        pastelliser_round(source.get(), pastel.get(), niveau);
        const PixView p(pastel.get());
        for (int y = y0; y < y0 + lignes; ++y) {
            guchar* q = d.at(0, y);
            // The edge pixel is read before the merged one replaces it.
            fusionner_ligne(q, d.bpp, p.at(0, y - y0), p.bpp, q, d.bpp, w);
        }
    }
}

// Whether two pictures' pixel memory overlaps (a picture and a view into it).
bool se_chevauchent(const PixView& a, const PixView& b) {
    auto fin = [](const PixView& v) {
        return v.pixels + static_cast<std::size_t>(v.height - 1) * v.rowstride + static_cast<std::size_t>(v.width) * v.bpp;
    };
    return a.pixels < fin(b) && b.pixels < fin(a);
}

void cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau,
             const std::function<void(GdkPixbuf*, GdkPixbuf*)>& contours_de) {
    cartoon_verifier_images(src, dst);
    const PixView s(src), d(dst);
    if (s.valid() && d.valid() && s.width == d.width && s.height == d.height && !se_chevauchent(s, d)) {
        dans_la_destination(src, dst, niveau, contours_de);
    } else {
        avec_images_de_travail(src, dst, niveau, contours_de);
    }
}

}  // namespace

void effet_cartoon_n(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtres, int count) {
    cartoon(src, dst, niveau, [&](GdkPixbuf* s, GdkPixbuf* e) { contour_n(s, e, filtres, count); });
}

void effet_cartoon(GdkPixbuf* src, GdkPixbuf* dst, guchar niveau, const Filtre* filtre) {
    cartoon(src, dst, niveau, [&](GdkPixbuf* s, GdkPixbuf* e) { contour2(s, e, filtre); });
}
