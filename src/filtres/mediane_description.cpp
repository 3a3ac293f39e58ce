// The median filter as the program offers it.
#include "filtres/description_outils.h"
#include "filtres/mediane.h"

using namespace champs;

namespace {
// Holds a position in the option's list of choices, not a side in pixels, so the values, radio
// buttons and labels below must stay in the same order.
struct ReglagesMediane {
    int taille;  // 0, 1, 2: 3 x 3, 5 x 5, 7 x 7
};
}  // namespace

ATELIER_DESCRIPTIONS(mediane) {
    inscrire(liste,
             Description<ReglagesMediane>{
                 .nom = "median",
                 .titre = "Médian",
                 .resume = "each channel becomes the median of its square window, the nearest pixel repeated past the edges",
                 .rang = 160,
                 .page = 6,
                 .bouton = "button_command_median",
                 .options = {choix("size", &ReglagesMediane::taille, "SIZE", "the window's side: 3, 5 or 7 pixels", "3",
                                   {"3", "5", "7"})
                                 .radios({"radiobutton_median_3", "radiobutton_median_5", "radiobutton_median_7"})
                                 .libelle("fenêtre")
                                 .libelles({"3 × 3", "5 × 5", "7 × 7"})},
                 .exemples = {"", "--size 5", "--size 7"},
                 .voir_aussi = "mediane",
                 .preparer = [](const ReglagesMediane& r, Version v) {
                     // Turns the position into an odd side: 0 gives 3, 1 gives 5 and 2 gives 7,
                     // the three sizes both implementations accept.
                     return lier(v, mediane, reference::mediane, 3 + 2 * r.taille);
                 },
                 .voisinage = [](const ReglagesMediane& r, int* marge, int*) {
                     *marge = 1 + r.taille;
                     // The margin just set is the window's radius, the same as side / 2: position
                     // 2 means side 7 and 3 pixels. The third parameter is left unwritten.
                     return true;
                 },
             });
}
