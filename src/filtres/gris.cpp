#include "filtres/algorithmes.h"
#include "filtres/parcours_pixels.h"

void niveau_de_gris(GdkPixbuf* src, GdkPixbuf* dst) {
    pour_chaque_pixel_commun(src, dst, [](const guchar* ps, guchar* pd) {
        const guchar gris = static_cast<guchar>((static_cast<unsigned>(ps[0]) + ps[1] + ps[2]) / 3u);
        pd[0] = pd[1] = pd[2] = gris;
    });
}
