// Histogram equalisation as the program offers it.
#include "filtres/egalisation.h"
#include "filtres/description_outils.h"

using namespace champs;

namespace {
// Holds the chosen option as its position in the choice list below: 0 for luminance, 1 for
// channels.
struct ReglagesEgalisation {
    int mode;  // luminance, channels
};
}  // namespace

ATELIER_DESCRIPTIONS(egalisation) {
    // Designated initialisers must follow the order in which Description declares its members, so
    // a new field cannot be added at just any place in this list.
    inscrire(liste, Description<ReglagesEgalisation>{
                        .nom = "equalize",
                        .titre = "Égalisation d'histogramme",
                        .resume = "spreads the tones over the whole range by the cumulative histogram",
                        .rang = 47,
                        .page = 0,
                        .bouton = "button_command_egalisation",
                        .options = {choix("mode", &ReglagesEgalisation::mode, "MODE",
                                          "the grey's histogram with the colours scaled (luminance), or each "
                                          "channel's own (channels)",
                                          "luminance", {"luminance", "channels"})
                                        .radios({"radiobutton_egalisation_luminance",
                                                 "radiobutton_egalisation_canaux"})
                                        .libelle("mode")
                                        .libelles({"sur la luminance", "par canal"})
                                        .valeur_seule()},
                        .exemples = {"", "--mode channels"},
                        .voir_aussi = "egaliser_luminance, egaliser_canaux (--mode channels)",
                        .preparer = [](const ReglagesEgalisation& r, Version v) {
                            // The order of the words in the choice list decides which functions
                            // run here: if "channels" left second place, this test would have to
                            // change with it. Any value other than 1 takes the luminance pair.
                            // Each branch hands lier the requested version with a global function
                            // and its namesake in reference, which have the same signature.
                            return r.mode == 1 ? lier(v, egaliser_canaux, reference::egaliser_canaux)
                                               : lier(v, egaliser_luminance, reference::egaliser_luminance);
                        },
                        // Every pixel's result depends on the whole picture's histogram.
                        .voisinage = [](const ReglagesEgalisation&, int*, int*) { return false; },
                    });
}
