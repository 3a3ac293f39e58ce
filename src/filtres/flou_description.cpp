// The kernel blur as the program offers it.
#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {
struct ReglagesFlou {
    int noyau;  // in registre_flous()
};
}  // namespace

ATELIER_DESCRIPTIONS(flou) {
    inscrire(liste, Description<ReglagesFlou>{
                        .nom = "blur",
                        .titre = "Flou",
                        .resume = "blurs with one of six 5x5 kernels",
                        .rang = 80,
                        .page = 1,
                        .bouton = "button_command_blur",
                        // The blur grid (radiobutton_blur, built by the window)
                        // asks its first five choices; the sixth is the fallback.
                        .options = {noyau_flou("kernel", &ReglagesFlou::noyau, "blur kernel", "normal_blur")
                                        .radios(ids_numerotes("radiobutton_blur", 6, true))
                                        .repli()
                                        .libelle("noyau")},
                        .exemples = {"", "--kernel gaussian_blur_canny"},
                        .voir_aussi = "flou",
                        .preparer = [](const ReglagesFlou& r, Version v) {
                            return lier(v, flou, reference::flou, registre_flous().at(r.noyau).table);
                        },
                        // The 5 x 5 window.
                        .voisinage = [](const ReglagesFlou&, int* marge, int*) {
                            *marge = 2;
                            return true;
                        },
                    });
}
