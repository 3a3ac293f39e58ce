// Noise reduction, fast version.
//
// What is computed is the reference's: each channel's weighted sum, times
// 1 / 159, cut and truncated. The sum of channel x weight is an integer S
// in 0..255 x 159 (exact in the reference's doubles too, a missing
// neighbour adding nothing), so the result depends on S alone: a table
// built with the reference's own expression gives it exactly. Where that
// table is S / 159 throughout (checked when it is built) rows divide by a
// product in vectors instead of reading it.
// How: integer sums row by row (lissage_entier.h), rows in parallel.
#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canal.h"
#include "filtres/lissage_entier.h"
#include "filtres/noise_reduction_commun.h"
#include "filtres/reference.h"
#include "image/pixbuf_owner.h"

namespace {

// One thread's rows: the sums of a row and its result, packed RGB.
struct Fil {
    LigneDeSommes colonnes;
    std::vector<std::uint16_t> sommes;
    std::vector<guchar> rgb;
};

// Pictures below this many pixels stay on one thread: waking the others
// costs more than their share of the work.
constexpr long PETITE_IMAGE = 16384;

}  // namespace

void noise_reduction(GdkPixbuf* src, GdkPixbuf* dst) {
    // In place, later pixels read neighbours already replaced: that result
    // is the reference's own.
    if (src == dst) {
        reference::noise_reduction(src, dst);
        return;
    }
    const PixView s(src), d(dst);
    if (!s.valid()) return;
    const FiltreFlou& noyau = NOYAU_NOISE_REDUCTION;
    NoyauEntier n;
    if (!noyau_entier(noyau, &n)) return;  // a constant kernel: cannot happen
    const double facteur = 1.0 / somme_filtre_flou(noyau);
    const int w = s.width, h = s.height;
    const int lw = std::min(w, d.width), lh = std::min(h, d.height);
    if (lw <= 0 || lh <= 0) return;

    std::vector<guchar> table(static_cast<std::size_t>(255) * n.somme + 1);
    bool quotient = true;
    for (std::size_t S = 0; S < table.size(); ++S) {
        table[S] = vers_canal(static_cast<double>(S) * facteur);
        quotient = quotient && table[S] == S / n.somme;
    }
    const DivisionParProduit division = division_par_produit(n.somme);
    const bool en_vecteurs = quotient && division.valide;

    const int fils = static_cast<long>(lw) * lh >= PETITE_IMAGE ? omp_get_max_threads() : 1;
    std::vector<Fil> travail;
    try {
        travail.resize(fils);
        for (Fil& f : travail) {
            f.colonnes.preparer(n, w);
            f.sommes.assign(3 * static_cast<std::size_t>(w), 0);
            f.rgb.assign(3 * static_cast<std::size_t>(w), 0);
        }
    } catch (const std::bad_alloc&) {
        // Without memory the destination is left as it was.
        errno = ENOMEM;
        std::perror("noise_reduction(): Erreur allocation memoire pour les lignes de travail");
        return;
    }
#pragma omp parallel for schedule(dynamic, 16) num_threads(fils)
    for (int y = 0; y < lh; ++y) {
        Fil& f = travail[omp_get_thread_num()];
        const guchar* lignes[5];
        for (int l = 0; l < 5; ++l) {
            const int yy = y + l - 2;
            lignes[l] = (yy >= 0 && yy < h) ? s.at(0, yy) : nullptr;
        }
        sommes_de_ligne(n, lignes, w, s.bpp, f.colonnes, f.sommes.data());
        guchar* q = d.at(0, y);
        const bool direct = en_vecteurs && d.bpp == 3;
        guchar* v = direct ? q : f.rgb.data();
        const int m = 3 * lw;
        if (en_vecteurs) {
            quotients_seuls(division, f.sommes.data(), m, v);
        } else {
            for (int j = 0; j < m; ++j) v[j] = table[f.sommes[j]];
        }
        if (!direct)
            for (int x = 0; x < lw; ++x) std::memcpy(q + static_cast<std::size_t>(x) * d.bpp, v + 3 * x, 3);
    }
}
