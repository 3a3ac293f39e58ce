// Drawing a circle as the program offers it.
#include "filtres/algorithmes.h"
#include "filtres/description_outils.h"
#include "filtres/reference.h"

using namespace champs;

namespace {

// The three numbers are optional so that a missing one can be told from 0, which is a valid
// column, row or radius.
struct ReglagesCercle {
    std::optional<int> x, y, rayon;
    // The option asks for three values from 0 to 255; preparer reads indices 0 to 2 without
    // testing the size.
    std::vector<int> couleur;  // red, green, blue
};

// The centre may lie outside the picture; these bounds keep every coordinate
// the drawing computes (centre plus or minus twice the radius) inside an int.
constexpr long long LIMITE_CERCLE = 1LL << 28;

}  // namespace

ATELIER_DESCRIPTIONS(cercle) {
    inscrire(liste, Description<ReglagesCercle>{
                        .nom = "circle",
                        .titre = "Cercle",
                        .resume = "draws a thin circle on a copy of the picture",
                        .rang = 150,
                        .options = {entier("x", &ReglagesCercle::x, "centre column; required", nullptr,
                                           -LIMITE_CERCLE, LIMITE_CERCLE)
                                        .note("may lie outside the picture")
                                        .libelle("x"),
                                    entier("y", &ReglagesCercle::y, "centre row; required", nullptr, -LIMITE_CERCLE,
                                           LIMITE_CERCLE)
                                        .note("may lie outside the picture")
                                        .libelle("y"),
                                    entier("radius", &ReglagesCercle::rayon, "radius in pixels; required", nullptr, 0,
                                           LIMITE_CERCLE)
                                        .note("0 sets the centre alone")
                                        .libelle("rayon"),
                                    liste_entiers("colour", &ReglagesCercle::couleur, "R,G,B", "colour of the circle",
                                                  "255,0,0", 0, 255, 3)
                                        .libelle("couleur")},
                        .exemples = {"--x 2000 --y 1500 --radius 1000"},
                        .voir_aussi = "draw_circle_andres",
                        // The reference run copies the picture through the
                        // accessors and tests every pixel against the ring.
                        .preparer = [](const ReglagesCercle& r, Version v) -> Appel {
                            // Needs settings that verifier has accepted, since dereferencing an
                            // empty optional is undefined. With the option's bounds, the centre
                            // plus twice the radius reaches at most 3 * 2^28 = 805306368, which
                            // fits an int.
                            const int x = *r.x, y = *r.y, rayon = *r.rayon;
                            // The narrowing loses nothing for values within the option's 0 to 255.
                            const auto rouge = static_cast<guchar>(r.couleur[0]), vert = static_cast<guchar>(r.couleur[1]),
                                       bleu = static_cast<guchar>(r.couleur[2]);
                            // The copy and the drawing are both chosen by v, so a run does not mix
                            // the reference code with the fast one.
                            const auto copier = version(v, copier_rgb, reference::copier_rgb);
                            const auto dessiner = version(v, draw_circle_andres, reference::draw_circle_andres);
                            // Captures by value because the returned call runs after preparer has
                            // ended, when references to its locals would dangle.
                            return [=](GdkPixbuf* s, GdkPixbuf* d) {
                                // The copy must come first: the drawing sets only the ring's
                                // pixels, and copying afterwards would wipe them out.
                                copier(s, d);
                                dessiner(d, x, y, rayon, rouge, vert, bleu);
                            };
                        },
                        .verifier = [](const ReglagesCercle& r, const Reglages&) {
                            // Presence is tested, not the value, so "--x 0" passes. The tests stop
                            // at the first missing option: with nothing given, only --x is
                            // reported.
                            if (!r.x) return std::string("circle: --x is required");
                            if (!r.y) return std::string("circle: --y is required");
                            if (!r.rayon) return std::string("circle: --radius is required");
                            return std::string();
                        },
                        // Not previewed: computed whole.
                        .voisinage = [](const ReglagesCercle&, int*, int*) { return false; },
                    });
}
