// The Canny detector as the program offers it.
#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {
struct ReglagesCanny {
    int flou;     // in registre_flous()
    int famille;  // in registre_familles(): its direction 0
    guchar bas, haut;
};
}  // namespace

ATELIER_DESCRIPTIONS(canny) {
    inscrire(
        liste,
        Description<ReglagesCanny>{
            .nom = "canny",
            .titre = "Canny",
            .resume = "thin white edges on black with the Canny detector; --stages DIR keeps its three stage pictures",
            .rang = 130,
            .page = 5,
            .bouton = "button_command_canny",
            // The smoothing choices radiobutton_canny_blur1..6 offer the
            // kernel library's order; without an active one nothing runs.
            // Without an active family, the default, the cross gradient.
            // Captions: "seuils 10/15, Gradient croix, Gaussien (Canny)".
            .options = {noyau_flou("blur", &ReglagesCanny::flou, "smoothing kernel", "gaussian_blur_canny")
                            .radios(ids_numerotes("radiobutton_canny_blur", 6), {5, 4, 3, 0, 1, 2})
                            .libelle("lissage")
                            .place_legende(2),
                        famille(&ReglagesCanny::famille, "croix")
                            .radios(ids_familles("radiobutton_canny_"))
                            .facultatif()
                            .place_legende(1),
                        entier("low", &ReglagesCanny::bas, "low threshold", "10", 0, 255)
                            .curseur("hscale_canny_low", 0, 0, 0, 255, 1, 10)
                            .libelle("seuil bas")
                            .groupe("seuils"),
                        entier("high", &ReglagesCanny::haut, "high threshold", "15", 0, 255)
                            .curseur("hscale_canny_high", 0, 0, 0, 255, 1, 10)
                            .libelle("seuil haut")
                            .groupe("seuils")},
            .voir_aussi = "algorithme_canny (direction 0 of the family)",
            .preparer = [](const ReglagesCanny& r, Version v) {
                return lier(v, algorithme_canny, reference::algorithme_canny, registre_flous().at(r.flou).table,
                            noyaux({registre_familles().at(r.famille).base}), r.bas, r.haut);
            },
            // The tracing follows edges across the whole picture.
            .voisinage = [](const ReglagesCanny&, int*, int*) { return false; },
        });
}
