// Posterisation and quantisation as the program offers them.
#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {
struct ReglagesPastel {
    guchar pas;
    int mode;  // round, floor, ceil
};
struct ReglagesQuantification {
    int niveau;
};
}  // namespace

ATELIER_DESCRIPTIONS(pastel) {
    inscrire(liste,
             Description<ReglagesPastel>{
                 .nom = "pastel",
                 .titre = "Pastel",
                 .resume = "posterises into flat pastel tones: every channel moves to a multiple of the step",
                 .rang = 50,
                 .page = 0,
                 .bouton = "button_command_pastel",
                 // The window runs the rounding variant: the floor and
                 // ceiling ones have no command.
                 .options = {entier("step", &ReglagesPastel::pas, "step", "40", 1, 255)
                                 .curseur("hscale_pastel", 0, 0, 10, 70, 10, 10)
                                 .libelle("pas"),
                             choix("mode", &ReglagesPastel::mode, "MODE",
                                   "to the nearer multiple, down, or up to the next one", "round",
                                   {"round", "floor", "ceil"})
                                 .libelle("arrondi")
                                 .libelles({"au plus proche", "vers le bas", "vers le haut"})},
                 .exemples = {"", "--mode floor", "--mode ceil"},
                 .voir_aussi = "pastelliser_round, pastelliser_floor (--mode floor), pastelliser_ceil (--mode ceil)",
                 .preparer = [](const ReglagesPastel& r, Version v) {
                     using Pastel = void(GdkPixbuf*, GdkPixbuf*, guchar);
                     static Pastel* const rapides[] = {pastelliser_round, pastelliser_floor, pastelliser_ceil};
                     static Pastel* const references[] = {reference::pastelliser_round, reference::pastelliser_floor,
                                                          reference::pastelliser_ceil};
                     return lier(v, rapides[r.mode], references[r.mode], r.pas);
                 },
             });
    inscrire(liste,
             Description<ReglagesQuantification>{
                 .nom = "quantize",
                 .titre = "Quantification des couleurs",
                 .resume = "reduces the colours: every channel keeps only a few of its bits",
                 .rang = 60,
                 .page = 0,
                 .bouton = "button_color_quantization",
                 // The library copies the picture at any other level: no use,
                 // so the levels are those the window offers. Levels 1 to 3
                 // by their buttons; level 4 whenever none of those is
                 // active, so radiobutton_quantiz_4 itself is never asked.
                 // The buttons start as the interface file leaves them:
                 // level 1 active.
                 .options = {entier("level", &ReglagesQuantification::niveau, "level", "4", 1, 4)
                                 .note("level 1 keeps bits 4..6, mask 0x70; 2, 3, 4 keep the 2, 3, 4 top bits")
                                 .radios(ids_numerotes("radiobutton_quantiz_", 4), {1, 2, 3, 4})
                                 .repli()
                                 .depart_fenetre("1")
                                 .libelle("niveau")},
                 .voir_aussi = "color_quantization",
                 .preparer = [](const ReglagesQuantification& r, Version v) {
                     return lier(v, color_quantization, reference::color_quantization, r.niveau);
                 },
             });
}
