// The cartoon effect as the program offers it.
#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {
// A set noyau overrides famille, so both can hold a value at once; verifier decides which
// combinations the user may give.
struct ReglagesCartoon {
    // The option admits 1 to 255, so the level of 0, for which the effect keeps its posterised
    // picture black, does not come from here.
    guchar niveau;
    int famille;  // in registre_familles()
    std::optional<int> noyau;
};
}  // namespace

ATELIER_DESCRIPTIONS(cartoon) {
    inscrire(liste,
             Description<ReglagesCartoon>{
                 .nom = "cartoon",
                 .titre = "Cartoon",
                 .resume = "cartoon look: flat posterised colours with the strong edges drawn dark",
                 .rang = 110,
                 .page = 3,
                 .bouton = "button_command_cartoon",
                 .options = {entier("level", &ReglagesCartoon::niveau, "posterisation step", "40", 1, 255)
                                 .curseur("hscale_pastel_cartoon", 0, -1, 10, 70, 10, 10)
                                 .libelle("pas"),
                             famille(&ReglagesCartoon::famille, "sobel").radios(ids_familles("radiobutton_cartoon_")),
                             noyau("kernel", &ReglagesCartoon::noyau, "one kernel instead of a family").libelle("noyau")},
                 .exemples = {"", "--kernel 11"},
                 .voir_aussi = "effet_cartoon_n (a family's eight kernels), effet_cartoon (--kernel)",
                 .preparer = [](const ReglagesCartoon& r, Version v) {
                     // The kernel is tested first because famille holds a value even when the user
                     // names none: its default is sobel.
                     if (r.noyau) return lier(v, effet_cartoon, reference::effet_cartoon, r.niveau, noyaux({*r.noyau}));
                     // The 8 is the count effet_cartoon_n receives beside the kernels, so it must
                     // match what famille_complete yields.
                     return lier(v, effet_cartoon_n, reference::effet_cartoon_n, r.niveau,
                                 noyaux(famille_complete(r.famille)), 8);
                 },
                 .verifier = [](const ReglagesCartoon& r, const Reglages& donnees) {
                     // The family's value cannot show whether it was given, hence the question to
                     // donnees: "--family sobel --kernel 11" is refused although sobel is the
                     // default, while "--kernel 11" alone passes.
                     if (donnees.donnee("family") && r.noyau)
                         return std::string("cartoon: give either --family or --kernel, not both");
                     return std::string();
                 },
                 // The centred 3 x 3 edge window.
                 .voisinage = [](const ReglagesCartoon&, int* marge, int*) {
                     *marge = 2;
                     return true;
                 },
             });
}
