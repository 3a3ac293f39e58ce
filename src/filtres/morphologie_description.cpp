// Morphology as the program offers it.
#include "filtres/description_outils.h"
#include "filtres/morphologie.h"

using namespace champs;

namespace {
// Each of the three choices is kept as the position of the chosen word in its option list below,
// not as an enum value or a side in pixels. The two lambdas at the end of the description do the
// conversion.
struct ReglagesMorphologie {
    // Positions 0 to 3 must follow the order of the enumerators of OperationMorphologie, since the
    // value is cast to it directly; the margin also relies on open and close being the ones from 2
    // up.
    int operation;  // erode, dilate, open, close
    // Cast to FormeMorphologie in the same way, so square must stay 0 and cross 1.
    int forme;      // square, cross
    int taille;     // 0, 1: 3 x 3, 5 x 5
    int iterations;
};
}  // namespace

ATELIER_DESCRIPTIONS(morphologie) {
    inscrire(liste,
             Description<ReglagesMorphologie>{
                 .nom = "morphology",
                 .titre = "Morphologie",
                 .resume = "erodes or dilates each channel, its minimum or maximum over a square or a cross, or opens or closes it",
                 .rang = 170,
                 .page = 6,
                 .bouton = "button_command_morphologie",
                 .options = {choix("operation", &ReglagesMorphologie::operation, "OPERATION",
                                   "erode, dilate, open (erosions then dilations) or close (dilations then erosions)",
                                   "erode", {"erode", "dilate", "open", "close"})
                                 .radios({"radiobutton_morpho_erosion", "radiobutton_morpho_dilatation",
                                          "radiobutton_morpho_ouverture", "radiobutton_morpho_fermeture"})
                                 .libelle("opération")
                                 .libelles({"Érosion", "Dilatation", "Ouverture", "Fermeture"})
                                 .valeur_seule(),
                             choix("shape", &ReglagesMorphologie::forme, "SHAPE",
                                   "the element: the whole square, or its middle row and column", "square",
                                   {"square", "cross"})
                                 .radios({"radiobutton_morpho_carre", "radiobutton_morpho_croix"})
                                 .libelle("élément")
                                 .libelles({"Carré", "Croix"})
                                 .valeur_seule(),
                             choix("size", &ReglagesMorphologie::taille, "SIZE", "the element's side: 3 or 5 pixels", "3",
                                   {"3", "5"})
                                 .radios({"radiobutton_morpho_3", "radiobutton_morpho_5"})
                                 .libelle("taille")
                                 .libelles({"3 × 3", "5 × 5"})
                                 .valeur_seule(),
                             entier("iterations", &ReglagesMorphologie::iterations,
                                    "times each erosion or dilation is applied", "1", 1, 20)
                                 .spin("spinbutton_morpho_iterations", 1, 20, 1, 5)
                                 .libelle("itérations")},
                 .exemples = {"", "--operation open --size 5", "--operation close --shape cross --iterations 3",
                              "--operation dilate --shape cross --size 5 --iterations 2"},
                 .voir_aussi = "morphologie",
                 .preparer = [](const ReglagesMorphologie& r, Version v) {
                     // The side is worked out from its position: 0 gives 3 and 1 gives 5, the only
                     // two sides the filters accept; with any other they return without writing.
                     // Both functions take the same parameters, so one set of converted arguments
                     // serves either.
                     return lier(v, morphologie, reference::morphologie, static_cast<OperationMorphologie>(r.operation),
                                 static_cast<FormeMorphologie>(r.forme), 3 + 2 * r.taille, r.iterations);
                 },
                 .voisinage = [](const ReglagesMorphologie& r, int* marge, int*) {
                     // Each pass reaches one radius further, 1 for 3 x 3 and 2 for 5 x 5, and
                     // opening and closing run both kinds, hence the doubling. Open with size 5
                     // and 3 iterations makes 6 passes, so a result depends on source pixels up to
                     // 2 x 6 = 12 away.
                     const int passes = r.iterations * (r.operation >= 2 ? 2 : 1);
                     *marge = (1 + r.taille) * passes;
                     return true;
                 },
             });
}
