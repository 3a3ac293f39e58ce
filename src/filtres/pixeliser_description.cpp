// Pixelation as the program offers it.
#include <algorithm>
#include <climits>

#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {
// Describes the block-averaging filter to the program: the block side read from the single option
// lands in this struct, which one callback binds to the fast and reference routines, and another
// turns into the spacing at which parts of a picture start.
struct ReglagesPixeliser {
    unsigned int bloc;
};
}  // namespace

ATELIER_DESCRIPTIONS(pixeliser) {
    inscrire(liste, Description<ReglagesPixeliser>{
                        .nom = "pixelate",
                        .titre = "Pixeliser",
                        .resume = "pixelates: paints square blocks with their mean colour",
                        .rang = 70,
                        .page = 1,
                        .bouton = "button_command_pixeliser",
                        .options = {entier("block", &ReglagesPixeliser::bloc, "block side in pixels", "10", 1, INT_MAX)
                                        .spin("spinbutton_bloc_pixeliser", 5, 55, 5, 5)
                                        .libelle("taille des blocs")},
                        .voir_aussi = "pixeliser",
                        .preparer = [](const ReglagesPixeliser& r, Version v) {
                            // Both routines take the same arguments, so one call covers either
                            // version; they return without writing for a block of 0, which the
                            // option's lower bound of 1 excludes.
                            return lier(v, pixeliser, reference::pixeliser, r.bloc);
                        },
                        // A block's pixels read the whole block: parts start on blocks.
                        .voisinage = [](const ReglagesPixeliser& r, int*, int* pas) {
                            *pas = static_cast<int>(std::min(r.bloc, 1u << 20));
                            // A block of 10 gives a step of 10; the unnamed first pointer is left
                            // unwritten.
                            return true;
                        },
                    });
}
