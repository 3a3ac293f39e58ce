// Canny edge detector, straightforward version: every pass visits x outer,
// y inner, and every pixel goes through the guarded accessors.
#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "filtres/canal.h"
#include "filtres/manque_memoire.h"
#include "filtres/canny_commun.h"
#include "filtres/canny_images_etapes.h"
#include "image/gdkpixbuf_accessors.h"
#include "image/pixbuf_io.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

namespace {

// Work arrays, indexed [x * h + y]. Allocated in the order theta, gradient,
// maxima, marks; a failure is reported with the array's message and leaves
// them empty.
struct Tableaux {
    std::vector<double> theta, gradient;
    std::vector<int> maxima, marks;

    bool allouer(std::size_t n) {
        const char* quoi = "Erreur allocation memoire pout theta";
        try {
            theta.assign(n, 0.0);
            quoi = "Erreur allocation memoire pout gradient";
            gradient.assign(n, 0.0);
            quoi = "Erreur allocation memoire pout maxima";
            maxima.assign(n, 0);
            marks.assign(n, 0);
            return true;
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            std::perror(quoi);
            filtre_signaler_manque_memoire();
            return false;
        }
    }
};

// Tracing from (x, y) in the order of the recursive definition (depth first,
// the first neighbour completely before the second), with the pending
// pixels on a heap stack so that edges as long as the picture fit.
void suivre(GdkPixbuf* dst, int x, int y, int w, int h, Tableaux& t, guchar seuil_bas) {
    struct Cadre {
        int x, y, suivant;  // suivant: next neighbour to consider, 0..2
    };
    auto entrer = [&](int px, int py, std::vector<Cadre>& pile) {
        if (px < 0 || py < 0 || px >= w || py >= h) return;
        const std::size_t i = static_cast<std::size_t>(px) * h + py;
        if (t.maxima[i] == 0 || !(t.gradient[i] > seuil_bas)) return;
        gdkpixbuf_set_pixel_color(dst, px, py, 255, 255, 255);
        t.marks[i] = 1;
        pile.push_back({px, py, 0});
    };
    std::vector<Cadre> pile;
    entrer(x, y, pile);
    while (!pile.empty()) {
        Cadre& c = pile.back();
        int dx[2], dy[2];
        const int classe = canny_classe_de_theta(t.theta[static_cast<std::size_t>(c.x) * h + c.y]);
        if (c.suivant == 2 || !canny_voisins_suite(classe, &dx[0], &dy[0], &dx[1], &dy[1])) {
            pile.pop_back();
            continue;
        }
        const int nx = c.x + dx[c.suivant], ny = c.y + dy[c.suivant];
        ++c.suivant;  // before entrer, which may grow the stack and move c
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const std::size_t n = static_cast<std::size_t>(nx) * h + ny;
        if (t.maxima[n] == 1 && t.marks[n] == 0) entrer(nx, ny, pile);
    }
}

}  // namespace

namespace reference {

void canny_lisser(GdkPixbuf* src, GdkPixbuf* lisse, const FiltreFlou* noyau, double facteur) {
    if (!gdkpixbuf_est_image(src)) return;
    const int w = gdk_pixbuf_get_width(src);
    const int h = gdk_pixbuf_get_height(src);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            double ar = 0.0, ag = 0.0, ab = 0.0;
            for (int k = 0; k < 5; ++k) {
                for (int l = 0; l < 5; ++l) {
                    guchar r, g, b;
                    if (!gdkpixbuf_get_pixel_color(src, x + k - 2, y + l - 2, &r, &g, &b)) continue;
                    const double poids = (*noyau)[k][l];
                    ar += (r * poids) * facteur;
                    ag += (g * poids) * facteur;
                    ab += (b * poids) * facteur;
                }
            }
            gdkpixbuf_set_pixel_color(lisse, x, y, vers_canal(ar), vers_canal(ag), vers_canal(ab));
        }
    }
}

void algorithme_canny(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau_flou, const Filtre* filtre,
                      guchar seuil_bas, guchar seuil_haut) {
    filtre_effacer_manque_memoire();
    if (!gdkpixbuf_est_image(src)) return;
    const int w = gdk_pixbuf_get_width(src);
    const int h = gdk_pixbuf_get_height(src);

    // 1. Work arrays and pictures. Without memory the destination is left
    // as it was: the user's pictures are worth more than this result.
    Tableaux t;
    if (!t.allouer(static_cast<std::size_t>(w) * h)) return;
    PixbufPtr lisse = pixbuf_rgb_new(w, h);
    PixbufPtr directions = pixbuf_rgb_new(w, h);
    if (!lisse || !directions) {
        std::fprintf(stderr, "Erreur allocation memoire pour les images de travail %dx%d\n", w, h);
        filtre_signaler_manque_memoire();
        return;
    }
    auto at = [h](int x, int y) { return static_cast<std::size_t>(x) * h + y; };

    // 2. Normalisation.
    const double somme = somme_filtre_flou(*noyau_flou);
    filtres_trace("Normalisation du filtre blur : sum=%f\n", somme);
    const double facteur = 1.0 / somme;

    // 3. Smoothing.
    canny_lisser(src, lisse.get(), noyau_flou, facteur);
    canny_ecrire_etape(lisse.get(), 0);

    // 4. Gradient and direction of the grey level.
    const Filtre& f = *filtre;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            double s1 = 0.0, s2 = 0.0;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    guchar rr, gg, bb;
                    if (!gdkpixbuf_get_pixel_color(lisse.get(), x + r - 1, y + c - 1, &rr, &gg, &bb)) continue;
                    const int gris = (rr + gg + bb) / 3;
                    s1 += gris * static_cast<double>(f[2 - r][c]);
                    s2 += gris * static_cast<double>(f[c][r]);
                }
            }
            t.gradient[at(x, y)] = std::sqrt(s1 * s1 + s2 * s2);
            const int classe = canny_classe(canny_angle(s1, s2));
            t.theta[at(x, y)] = classe;
            guchar cr, cg, cb;
            canny_couleur(classe, &cr, &cg, &cb);
            gdkpixbuf_set_pixel_color(directions.get(), x, y, cr, cg, cb);
        }
    }
    canny_ecrire_etape(directions.get(), 1);

    // 5. Non-maximum suppression across the direction.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            int dx1, dy1, dx2, dy2;
            int maximum = 0;
            if (canny_voisins_travers(canny_classe_de_theta(t.theta[at(x, y)]), &dx1, &dy1, &dx2, &dy2)) {
                const double g = t.gradient[at(x, y)];
                bool un_voisin = false, plus_grand = true;
                for (auto [vx, vy] : {std::pair{x + dx1, y + dy1}, std::pair{x + dx2, y + dy2}}) {
                    if (vx < 0 || vy < 0 || vx >= w || vy >= h) continue;
                    un_voisin = true;
                    if (!(g > t.gradient[at(vx, vy)])) plus_grand = false;
                }
                maximum = un_voisin && plus_grand ? 1 : 0;
            }
            t.maxima[at(x, y)] = maximum;
            if (maximum == 0) gdkpixbuf_set_pixel_color(directions.get(), x, y, 0, 0, 0);
        }
    }
    canny_ecrire_etape(directions.get(), 2);

    // 6. Clearing.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) gdkpixbuf_set_pixel_color(dst, x, y, 0, 0, 0);

    // 7. Tracing from every pixel above the high threshold.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (t.gradient[at(x, y)] > seuil_haut) suivre(dst, x, y, w, h, t, seuil_bas);
}

}  // namespace reference
