// Checks and work pictures shared by both versions of the cartoon effect.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "filtres/manque_memoire.h"
#include "image/pixbuf_owner.h"

// A missing source or destination is a programming error of the caller.
// Run first by every cartoon call: it also starts the call's memory record.
inline void cartoon_verifier_images(GdkPixbuf* src, GdkPixbuf* dst) {
    filtre_effacer_manque_memoire();
    if (!gdkpixbuf_est_image(src)) {
        std::fprintf(stderr, "Erreur: pixbuf_src existe pas\n");
        std::exit(1);
    }
    if (!gdkpixbuf_est_image(dst)) {
        std::fprintf(stderr, "Erreur: pixbuf_dst existe pas\n");
        std::exit(1);
    }
}

// A work picture of the source's size. Null, with a message naming the size,
// when it cannot be created; the caller then leaves the destination alone.
inline PixbufPtr cartoon_image_de_travail(int width, int height) {
    PixbufPtr p = pixbuf_rgb_new(width, height);
    if (!p) {
        std::fprintf(stderr, "Erreur: impossible de creer une image de travail de %d x %d pixels\n", width, height);
        filtre_signaler_manque_memoire();
    }
    return p;
}

// Both work pictures, or none. The edge filters write every pixel of the
// edge picture, and the posterisation every pixel of the pastel picture
// except with a level of 0, which leaves it black.
inline bool cartoon_images_de_travail(int width, int height, guchar niveau, PixbufPtr& contours, PixbufPtr& pastel) {
    contours = cartoon_image_de_travail(width, height);
    if (!contours) return false;
    pastel = cartoon_image_de_travail(width, height);
    if (!pastel) return false;
    if (niveau == 0) gdk_pixbuf_fill(pastel.get(), 0x000000ff);
    return true;
}
