// The tone filters as the program offers them: black and white, brightness,
// contrast.
#include <cfloat>

#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {
// Settings of the black and white filter alone; the options table writes into them through a
// member pointer and preparer reads them back.
struct ReglagesNoirBlanc {
    // A guchar holds exactly the 0 to 255 the option declares as its bounds; widening those bounds
    // needs a wider type here.
    guchar seuil;
};
// Shared by brightness and contrast, which read the same field differently: an amount added,
// neutral at 0, or a factor, neutral at 1. Hence the two different defaults.
struct ReglagesTon {
    double valeur;
};
}  // namespace

// The ranks 20, 30 and 40 follow the order of the three entries, all on page 0.
ATELIER_DESCRIPTIONS(tone) {
    inscrire(liste,
             Description<ReglagesNoirBlanc>{
                 .nom = "bw",
                 .titre = "Noir et blanc",
                 .resume = "black and white: pixels whose mean is above the threshold turn black, the others white",
                 .rang = 20,
                 .page = 0,
                 .bouton = "button_command_noir_blanc",
                 .options = {entier("threshold", &ReglagesNoirBlanc::seuil, "threshold", "127", 0, 255)
                                 .curseur("hscale_noir_blanc", 0, -1, 0, 255, 1, 10)
                                 .libelle("seuil")},
                 .voir_aussi = "noir_et_blanc",
                 .preparer = [](const ReglagesNoirBlanc& r, Version v) {
                     // Both versions are bound with the same single argument, so a parameter added
                     // to one must be added to the other.
                     return lier(v, noir_et_blanc, reference::noir_et_blanc, r.seuil);
                 },
             });
    // The slider stops at -255 and 255, enough to carry a channel from one end of its range to the
    // other, while the option itself accepts any finite double.
    inscrire(liste, Description<ReglagesTon>{
                        .nom = "brightness",
                        .titre = "Luminosité",
                        .resume = "makes the picture lighter or darker: adds a value to every channel",
                        .rang = 30,
                        .page = 0,
                        .bouton = "button_command_luminosite",
                        .options = {reel("value", &ReglagesTon::valeur, "added value", "0", -DBL_MAX, DBL_MAX)
                                        .curseur("hscale_luminosite", 0, -1, -255, 255, 1, 10)
                                        .libelle("valeur ajoutée")},
                        .voir_aussi = "luminosite",
                        .preparer = [](const ReglagesTon& r, Version v) {
                            // The value goes on as a double, neither rounded nor clamped here.
                            return lier(v, luminosite, reference::luminosite, r.valeur);
                        },
                    });
    // By the summary's rule, a channel at 100 becomes 128 + 2 x (100 - 128) = 72 with factor 2,
    // and 156 with factor -1. The slider starts at 0, so negative factors lie outside its range.
    inscrire(liste, Description<ReglagesTon>{
                        .nom = "contrast",
                        .titre = "Contraste",
                        .resume = "raises or lowers the contrast: every channel is scaled around mid-grey, 128",
                        .rang = 40,
                        .page = 0,
                        .bouton = "button_command_contraste",
                        .options = {reel("value", &ReglagesTon::valeur, "factor", "1", -DBL_MAX, DBL_MAX)
                                        .note("a negative factor also inverts the picture")
                                        .curseur("hscale_contraste", 1, 1, 0, 10, 0.1, 0.1)
                                        .libelle("facteur")},
                        .voir_aussi = "contraste",
                        .preparer = [](const ReglagesTon& r, Version v) {
                            return lier(v, contraste, reference::contraste, r.valeur);
                        },
                    });
}
