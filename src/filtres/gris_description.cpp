// The grey conversion as the program offers it.
#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

namespace {
// Empty because the conversion has nothing to set; it still serves as the template argument of
// Description and as the parameter type of preparer.
struct ReglagesGris {};
}  // namespace

ATELIER_DESCRIPTIONS(gris) {
    inscrire(liste, Description<ReglagesGris>{
                        .nom = "grey",
                        .titre = "Niveaux de gris",
                        .resume = "turns the picture grey: every pixel takes the mean of its red, green and blue",
                        .rang = 10,
                        .page = 0,
                        .bouton = "button_command_niveau_gris",
                        .voir_aussi = "niveau_de_gris",
                        .preparer = [](const ReglagesGris&, Version v) {
                            // With no settings to pass on, lier gets just v and the two functions,
                            // and the settings parameter stays unnamed.
                            return lier(v, niveau_de_gris, reference::niveau_de_gris);
                        },
                    });
}
