// The smart edged blur as the program offers it.
#include <algorithm>
#include <cfloat>

#include "filtres/algorithmes2.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {

struct ReglagesFlouIntelligent {
    int taille;
    double sensibilite;
    int famille;                  // in registre_familles()
    std::vector<int> directions;  // 0..7, N, NO, ..., NE
};

// A window of that side already covers any picture gdk-pixbuf can hold in
// memory; the bound keeps the window's corner arithmetic inside an int.
constexpr long long LIMITE_FENETRE = 100000;

}  // namespace

ATELIER_DESCRIPTIONS(smart_blur) {
    inscrire(
        liste,
        Description<ReglagesFlouIntelligent>{
            .nom = "smart-blur",
            .titre = "Flou intelligent",
            .resume = "smooths flat areas and keeps the edges, by the local contrast",
            .rang = 120,
            .page = 4,
            .bouton = "button_command_smart_edged_blur",
            // The window's direction buttons start unticked: the user picks.
            .options = {entier("size", &ReglagesFlouIntelligent::taille, "window side in pixels", "5", 1,
                               LIMITE_FENETRE)
                            .spin("spinbutton_smart_size", 2, 30, 1, 5)
                            .libelle("fenêtre"),
                        reel("sensitivity", &ReglagesFlouIntelligent::sensibilite,
                             "deviation at which the source is kept in full", "21", 0, DBL_MAX)
                            .curseur("hscale_smart_sensitivity", 0, 0, 0, 100, 0.5, 5)
                            .libelle("sensibilité"),
                        famille(&ReglagesFlouIntelligent::famille, "sobel").radios(ids_familles("radiobutton_smart_")),
                        liste_choix("directions", &ReglagesFlouIntelligent::directions, "DIR,...",
                                    "directions of the family's kernels, used in the order N, NO, O, SO, S, SE, E, NE",
                                    "N,NO,O,SO,S,SE,E,NE", registre_directions())
                            .cases(ids_directions("checkbutton_smart_"))
                            .depart_fenetre("")
                            .libelle("directions")},
            .voir_aussi = "filter_smart_edged_blur",
            .preparer = [](const ReglagesFlouIntelligent& r, Version v) {
                // The chosen directions in the order N, NO, O, ..., NE
                // whatever the order they were typed in, each once, as the
                // window's check buttons give them.
                std::vector<int> directions = r.directions;
                std::sort(directions.begin(), directions.end());
                directions.erase(std::unique(directions.begin(), directions.end()), directions.end());
                std::vector<int> ids;
                for (int d : directions) ids.push_back(registre_familles().at(r.famille).base + d);
                return lier(v, filter_smart_edged_blur, reference::filter_smart_edged_blur, r.taille, r.sensibilite,
                            noyaux(ids), static_cast<int>(ids.size()));
            },
            // The edge picture reads up to two pixels away, the deviation's
            // window up to its size around that.
            .voisinage = [](const ReglagesFlouIntelligent& r, int* marge, int*) {
                *marge = std::min(r.taille, 1 << 20) + 2;
                return true;
            },
            .label_message = "label_smart_msg",
            .message = "Cochez une direction !!",
        });
}
