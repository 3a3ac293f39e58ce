// The unsharp mask as the program offers it.
#include <cmath>

#include "filtres/nettete.h"
#include "filtres/description_outils.h"

using namespace champs;

namespace {
struct ReglagesNettete {
    int flou;  // in registre_flous(), or its size for the Gaussian
    int rayon;
    double quantite;
    int seuil;
};

std::vector<const char*> noms_flous_nettete() {
    std::vector<const char*> n = noms_flous();
    n.push_back("gaussian");
    return n;
}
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
                     {choix("blur", &ReglagesNettete::flou, "NAME", "the blur: a 5x5 kernel, or gaussian (--radius)",
                            "gaussian_blur_canny", noms_flous_nettete())
                          .radios(ids_numerotes("radiobutton_nettete_flou", 7, false)),
                      entier("radius", &ReglagesNettete::rayon, "radius of the Gaussian blur (with --blur gaussian)", "2",
                             1, NETTETE_RAYON_MAX)
                          .spin("spinbutton_nettete_rayon", 1, NETTETE_RAYON_MAX, 1, 5),
                      reel("amount", &ReglagesNettete::quantite, "amount", "1", 0, 5)
                          .note("taken to the nearest tenth; 0 copies the picture")
                          .curseur("hscale_nettete_quantite", 1, 1, 0, 5, 0.1, 0.5),
                      entier("threshold", &ReglagesNettete::seuil, "differences below it are left alone", "0", 0, 255)
                          .curseur("hscale_nettete_seuil", 0, 0, 0, 255, 1, 10)},
                 .exemples = {"", "--blur gaussian --radius 2", "--blur normal_blur --amount 2.5 --threshold 8"},
                 .voir_aussi = "nettete, nettete_gauss (--blur gaussian)",
                 .preparer = [](const ReglagesNettete& r, Version v) {
                     const int dixiemes = static_cast<int>(std::lround(r.quantite * 10));
                     if (r.flou == static_cast<int>(registre_flous().size()))
                         return lier(v, nettete_gauss, reference::nettete_gauss, r.rayon, dixiemes, r.seuil);
                     return lier(v, nettete, reference::nettete, registre_flous().at(r.flou).table, dixiemes, r.seuil);
                 },
                 .voisinage = [](const ReglagesNettete& r, int* marge, int*) {
                     *marge = r.flou == static_cast<int>(registre_flous().size()) ? r.rayon : 2;
                     return true;
                 },
             });
}
