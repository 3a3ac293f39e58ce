// The noise reduction as the program offers it.
#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

namespace {
// The filter has nothing to set; the empty type only fills the template parameter, and both
// lambdas ignore the value.
struct ReglagesReductionBruit {};
}  // namespace

ATELIER_DESCRIPTIONS(noise_reduction) {
    inscrire(liste, Description<ReglagesReductionBruit>{
                        .nom = "noise-reduction",
                        .titre = "Réduction du bruit",
                        .resume = "removes fine noise with a light 5x5 Gaussian smoothing",
                        .rang = 140,
                        .voir_aussi = "noise_reduction",
                        .preparer = [](const ReglagesReductionBruit&, Version v) {
                            // Both versions take just the two pictures, so no further argument is
                            // bound.
                            return lier(v, noise_reduction, reference::noise_reduction);
                        },
                        // The 5 x 5 window.
                        .voisinage = [](const ReglagesReductionBruit&, int* marge, int*) {
                            *marge = 2;
                            // The margin of 2 must match the kernel's size: the reference reads
                            // from x - 2 to x + 2, and likewise along y.
                            return true;
                        },
                    });
}
