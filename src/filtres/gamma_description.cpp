// Gamma correction as the program offers it.
#include "filtres/gamma.h"
#include "filtres/description_outils.h"

using namespace champs;

namespace {
// Carries the one setting from the option, which names this field by member pointer, to preparer,
// which reads it.
struct ReglagesGamma {
    double gamma;
};
}  // namespace

// Designated initialisers must follow the order in which Description declares its fields, so keep
// that order when adding one.
ATELIER_DESCRIPTIONS(gamma) {
    inscrire(liste, Description<ReglagesGamma>{
                        .nom = "gamma",
                        .titre = "Gamma",
                        .resume = "gamma correction: above 1 lightens the mid-tones, below 1 darkens them",
                        .rang = 45,
                        .page = 0,
                        .bouton = "button_command_gamma",
                        .options = {reel("value", &ReglagesGamma::gamma, "gamma", "1", 0.1, 10)
                                        .note("every channel c becomes 255 (c / 255)^(1 / value), to the nearest")
                                        .curseur("hscale_gamma", 2, 2, 0.1, 10, 0.01, 0.1)
                                        .libelle("gamma")
                                        .valeur_seule()},
                        .exemples = {"", "--value 2.2", "--value 0.45"},
                        .voir_aussi = "correction_gamma",
                        .preparer = [](const ReglagesGamma& r, Version v) {
                            // Passes correction_gamma and its namesake in reference side by side,
                            // with one gamma for both: a parameter added to one must be added to
                            // the other and here.
                            return lier(v, correction_gamma, reference::correction_gamma, r.gamma);
                        },
                    });
}
