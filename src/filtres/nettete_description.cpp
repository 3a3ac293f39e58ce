// The unsharp mask as the program offers it.
#include <cmath>

#include "filtres/nettete.h"
#include "filtres/description_outils.h"

using namespace champs;

namespace {
// flou is a position in the blur list, not a table, so it has a meaning only together with the
// order of registre_flous(). The fields stay as the user set them; preparer below turns them into
// the filter's arguments.
struct ReglagesNettete {
    int flou;   // in registre_flous()
    int rayon;  // 0: the kernel; 1..20: the Gaussian instead
    double quantite;
    int seuil;
};
}  // namespace

ATELIER_DESCRIPTIONS(nettete) {
    inscrire(liste,
             Description<ReglagesNettete>{
                 .nom = "unsharp",
                 .titre = "Netteté",
                 .resume = "sharpens: adds the difference between the picture and a blurred copy, times an amount",
                 .rang = 85,
                 .page = 1,
                 .bouton = "button_command_nettete",
                 .options =
                     {noyau_flou("blur", &ReglagesNettete::flou, "the blur's 5x5 kernel", "gaussian_blur_canny")
                          .radios(ids_numerotes("radiobutton_nettete_flou", 6))
                          .libelle("flou")
                          .place_legende(1),
                      entier("radius", &ReglagesNettete::rayon, "a Gaussian blur of this radius instead of the kernel",
                             "0", 0, NETTETE_RAYON_MAX)
                          .note("0 takes the --blur kernel")
                          .spin("spinbutton_nettete_rayon", 0, NETTETE_RAYON_MAX, 1, 5)
                          .libelle("gaussienne de rayon")
                          .zero_pour("blur")
                          .place_legende(1),
                      reel("amount", &ReglagesNettete::quantite, "amount", "1", 0, 5)
                          .note("taken to the nearest tenth; 0 copies the picture")
                          .curseur("hscale_nettete_quantite", 1, 1, 0, 5, 0.1, 0.5)
                          .libelle("quantité"),
                      entier("threshold", &ReglagesNettete::seuil, "differences below it are left alone", "0", 0, 255)
                          .curseur("hscale_nettete_seuil", 0, 0, 0, 255, 1, 10)
                          .libelle("seuil")},
                 .exemples = {"", "--radius 2", "--blur normal_blur --amount 2.5 --threshold 8"},
                 .voir_aussi = "nettete, nettete_gauss (--radius)",
                 .preparer = [](const ReglagesNettete& r, Version v) {
                     // The filter takes the amount in integer tenths. Rounding instead of
                     // truncating absorbs the binary error of the product and goes to the nearest
                     // step: 2.5 gives 25, 1.26 gives 13.
                     const int dixiemes = static_cast<int>(std::lround(r.quantite * 10));
                     // A radius above 0 wins over the blur table, whose index is then not read at
                     // all.
                     if (r.rayon > 0)
                         return lier(v, nettete_gauss, reference::nettete_gauss, r.rayon, dixiemes, r.seuil);
                     // Both versions receive the same table pointer. at() throws std::out_of_range
                     // for an index outside the list instead of reading past its end.
                     return lier(v, nettete, reference::nettete, registre_flous().at(r.flou).table, dixiemes, r.seuil);
                 },
                 .voisinage = [](const ReglagesNettete& r, int* marge, int*) {
                     *marge = r.rayon > 0 ? r.rayon : 2;
                     // The margin is the kernel's R, how far the window reaches on each side of a
                     // pixel: 2 for a 5x5 table, 7 for radius 7, whose window is 15x15. It must
                     // follow the choice made in preparer.
                     return true;
                 },
             });
}
