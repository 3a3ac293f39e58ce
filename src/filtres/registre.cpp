#include "filtres/registre.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "filtres/algorithmes.h"
#include "filtres/algorithmes2.h"
#include "filtres/manque_memoire.h"
#include "filtres/noyaux.h"
#include "filtres/reference.h"

namespace {

// ---------------------------------------------------------------------------
// Names the options accept.

// Plain arrays: constant-initialised, so the registry may be built during
// another file's static initialisation (the benchmarks register their cases
// that way).

// In the order of the blur command's grid.
const FlouNomme FLOUS[] = {{"normal_blur", &normal_blur},     {"slight_blur", &slight_blur},
                           {"very_little_blur", &very_little_blur}, {"more_blur", &more_blur},
                           {"gaussian_blur", &gaussian_blur}, {"gaussian_blur_canny", &gaussian_blur_canny}};
// The Canny command's choices blur1..blur6 offer the library's order:
// gaussian_blur_canny, gaussian_blur, more_blur, normal_blur, slight_blur,
// very_little_blur.
const int FLOUS_CANNY[] = {5, 4, 3, 0, 1, 2};

const FamilleNoyaux FAMILLES[] = {{"croix", "gradient croix", BASE_CROIX}, {"sobel", "Sobel", BASE_SOBEL},
                                  {"scharr", "Scharr", BASE_SCHARR},        {"prewitt_a", "Prewitt A", BASE_PREWITT_A},
                                  {"prewitt_b", "Prewitt B", BASE_PREWITT_B}, {"kirsch", "Kirsch", BASE_KIRSCH}};
// The kernels before the first family, by identifier.
const char* const AUTRES_NOYAUX[BASE_CROIX] = {"laplacien carré", "laplacien octogonal", "quick"};

// Direction d of a family is the kernel base + d; the window's check buttons
// carry these names.
const char* const DIRECTIONS[] = {"N", "NO", "O", "SO", "S", "SE", "E", "NE"};

std::vector<const char*> noms_flous() {
    std::vector<const char*> n;
    for (const FlouNomme& f : FLOUS) n.push_back(f.nom);
    return n;
}

std::vector<const char*> noms_familles() {
    std::vector<const char*> n;
    for (const FamilleNoyaux& f : FAMILLES) n.push_back(f.nom);
    return n;
}

// The circle's centre may lie outside the picture; these bounds keep every
// coordinate the drawing computes (centre plus or minus twice the radius)
// inside an int.
constexpr long long LIMITE_CERCLE = 1LL << 28;
// A window of that side already covers any picture gdk-pixbuf can hold in
// memory; the bound keeps the window's corner arithmetic inside an int.
constexpr long long LIMITE_FENETRE = 100000;

// ---------------------------------------------------------------------------
// Kernel lists: count consecutive Filtre, as contour_n takes them.

using Noyaux = std::shared_ptr<Filtre[]>;

Noyaux noyaux(const std::vector<int>& ids) {
    Noyaux liste = std::make_shared<Filtre[]>(std::max<std::size_t>(ids.size(), 1));
    for (std::size_t i = 0; i < ids.size(); ++i) get_filtre(ids[i], &liste[i]);
    return liste;
}

// The eight kernels of a family in direction order.
std::vector<int> famille_complete(long long indice) {
    std::vector<int> ids;
    for (int d = 0; d < 8; ++d) ids.push_back(FAMILLES[indice].base + d);
    return ids;
}

// ---------------------------------------------------------------------------
// Option descriptions.

OptionFiltre option(const char* nom, GenreOption genre, const char* valeur, const char* aide, const char* defaut) {
    OptionFiltre o;
    o.nom = nom;
    o.genre = genre;
    o.valeur = valeur;
    o.aide = aide;
    o.defaut = defaut;
    return o;
}

OptionFiltre entier(const char* nom, const char* aide, const char* defaut, long long min, long long max,
                    const char* note = nullptr) {
    OptionFiltre o = option(nom, GenreOption::Entier, "N", aide, defaut);
    o.min = min;
    o.max = max;
    o.note = note;
    return o;
}

OptionFiltre reel(const char* nom, const char* aide, const char* defaut, double min, double max,
                  const char* note = nullptr) {
    OptionFiltre o = option(nom, GenreOption::Reel, "D", aide, defaut);
    o.min_reel = min;
    o.max_reel = max;
    o.note = note;
    return o;
}

OptionFiltre choix(const char* nom, const char* valeur, const char* aide, const char* defaut,
                   std::vector<const char*> noms) {
    OptionFiltre o = option(nom, GenreOption::Choix, valeur, aide, defaut);
    o.noms = std::move(noms);
    return o;
}

OptionFiltre noyau(const char* nom, const char* aide) {
    OptionFiltre o = entier(nom, aide, nullptr, 0, NB_FILTRES - 1);
    o.valeur = "ID";
    o.noyaux = true;
    return o;
}

// The option, started by the window at another value than its default.
OptionFiltre depart(OptionFiltre o, const char* depart_fenetre) {
    o.depart_fenetre = depart_fenetre;
    return o;
}

OptionFiltre famille(const char* defaut) {
    return choix("family", "F", "kernel family", defaut, noms_familles());
}

}  // namespace

bool registre_appeler(const Appel& appel, GdkPixbuf* src, GdkPixbuf* dst) {
    filtre_effacer_manque_memoire();
    try {
        appel(src, dst);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return !filtre_manque_memoire();
}

namespace {

// ---------------------------------------------------------------------------
// The filters.

// A filter's fast or reference version: both share one signature.
template <class F>
F* version(Version v, F* rapide, F* reference) {
    return v == Version::Reference ? reference : rapide;
}

// An argument as the filter takes it: a kernel list as the address of its
// first kernel, any other value as it is.
template <class T>
const T& brut(const T& valeur) {
    return valeur;
}
const Filtre* brut(const Noyaux& noyaux) { return noyaux.get(); }

// Binds the chosen version of one filter to its arguments, which the call
// keeps (kernel lists included) for as long as it lives.
template <class F, class... A>
Appel lier(Version v, F* rapide, F* reference, A... arguments) {
    F* filtre = version(v, rapide, reference);
    return [=](GdkPixbuf* s, GdkPixbuf* d) { filtre(s, d, brut(arguments)...); };
}

std::string aucune_verification(const Reglages&) { return std::string(); }

guchar octet(const Reglages& r, const char* nom) { return static_cast<guchar>(r.entier(nom)); }

Appel preparer_gris(const Reglages&, Version v) { return lier(v, niveau_de_gris, reference::niveau_de_gris); }

Appel preparer_nb(const Reglages& r, Version v) {
    return lier(v, noir_et_blanc, reference::noir_et_blanc, octet(r, "threshold"));
}

Appel preparer_luminosite(const Reglages& r, Version v) {
    return lier(v, luminosite, reference::luminosite, r.reel("value"));
}

Appel preparer_contraste(const Reglages& r, Version v) {
    return lier(v, contraste, reference::contraste, r.reel("value"));
}

// Modes in the order of the option's names: round, floor, ceil.
Appel preparer_pastel(const Reglages& r, Version v) {
    using Pastel = void(GdkPixbuf*, GdkPixbuf*, guchar);
    static Pastel* const rapides[] = {pastelliser_round, pastelliser_floor, pastelliser_ceil};
    static Pastel* const references[] = {reference::pastelliser_round, reference::pastelliser_floor,
                                         reference::pastelliser_ceil};
    const long long mode = r.entier("mode");
    return lier(v, rapides[mode], references[mode], octet(r, "step"));
}

Appel preparer_quantification(const Reglages& r, Version v) {
    return lier(v, color_quantization, reference::color_quantization, static_cast<int>(r.entier("level")));
}

Appel preparer_pixeliser(const Reglages& r, Version v) {
    return lier(v, pixeliser, reference::pixeliser, static_cast<unsigned int>(r.entier("block")));
}

Appel preparer_flou(const Reglages& r, Version v) {
    return lier(v, flou, reference::flou, FLOUS[r.entier("kernel")].table);
}

std::string verifier_contours(const Reglages& r) {
    if (!r.a("kernels")) return "edges: --kernels is required (kernel identifiers 0..50, e.g. --kernels 11,15)";
    if (r.a("max") && r.liste("kernels").size() != 1)
        return "edges: --max applies to a single kernel, not to " + std::to_string(r.liste("kernels").size());
    return std::string();
}

Appel preparer_contours(const Reglages& r, Version v) {
    const std::vector<long long>& l = r.liste("kernels");
    const Noyaux k = noyaux(std::vector<int>(l.begin(), l.end()));
    const int n = static_cast<int>(l.size());
    if (n > 1) return lier(v, contour_n, reference::contour_n, k, n);
    if (r.a("max")) return lier(v, contour_max, reference::contour_max, k);
    return lier(v, contour, reference::contour, k);
}

std::string verifier_gradient(const Reglages& r) {
    if (!r.a("kernel")) return "gradient: --kernel is required (a kernel identifier 0..50)";
    return std::string();
}

Appel preparer_gradient(const Reglages& r, Version v) {
    return lier(v, contour2, reference::contour2, noyaux({static_cast<int>(r.entier("kernel"))}));
}

std::string verifier_cartoon(const Reglages& r) {
    if (r.donnee("family") && r.a("kernel")) return "cartoon: give either --family or --kernel, not both";
    return std::string();
}

Appel preparer_cartoon(const Reglages& r, Version v) {
    const guchar niveau = octet(r, "level");
    if (r.a("kernel"))
        return lier(v, effet_cartoon, reference::effet_cartoon, niveau, noyaux({static_cast<int>(r.entier("kernel"))}));
    return lier(v, effet_cartoon_n, reference::effet_cartoon_n, niveau, noyaux(famille_complete(r.entier("family"))),
                8);
}

Appel preparer_flou_intelligent(const Reglages& r, Version v) {
    const int taille = static_cast<int>(r.entier("size"));
    const double sensibilite = r.reel("sensitivity");
    // The chosen directions in the order N, NO, O, ..., NE whatever the order
    // they were typed in, each once, as the window's check buttons give them.
    std::vector<long long> directions = r.liste("directions");
    std::sort(directions.begin(), directions.end());
    directions.erase(std::unique(directions.begin(), directions.end()), directions.end());
    std::vector<int> ids;
    for (long long d : directions) ids.push_back(FAMILLES[r.entier("family")].base + static_cast<int>(d));
    return lier(v, filter_smart_edged_blur, reference::filter_smart_edged_blur, taille, sensibilite, noyaux(ids),
                static_cast<int>(ids.size()));
}

Appel preparer_canny(const Reglages& r, Version v) {
    return lier(v, algorithme_canny, reference::algorithme_canny, FLOUS[r.entier("blur")].table,
                noyaux({FAMILLES[r.entier("family")].base}), octet(r, "low"), octet(r, "high"));
}

Appel preparer_reduction_bruit(const Reglages&, Version v) {
    return lier(v, noise_reduction, reference::noise_reduction);
}

std::string verifier_cercle(const Reglages& r) {
    for (const char* nom : {"x", "y", "radius"})
        if (!r.a(nom)) return std::string("circle: --") + nom + " is required";
    return std::string();
}

// The reference run copies the picture through the accessors and tests
// every pixel against the ring.
Appel preparer_cercle(const Reglages& r, Version v) {
    const int x = static_cast<int>(r.entier("x"));
    const int y = static_cast<int>(r.entier("y"));
    const int rayon = static_cast<int>(r.entier("radius"));
    const std::vector<long long>& c = r.liste("colour");
    const guchar rouge = static_cast<guchar>(c[0]), vert = static_cast<guchar>(c[1]), bleu = static_cast<guchar>(c[2]);
    const auto copier = version(v, copier_rgb, reference::copier_rgb);
    const auto dessiner = version(v, draw_circle_andres, reference::draw_circle_andres);
    return [=](GdkPixbuf* s, GdkPixbuf* d) {
        copier(s, d);
        dessiner(d, x, y, rayon, rouge, vert, bleu);
    };
}

// The command window's sliders and spin buttons: the ranges, increments and
// display it gives each option. Starting values are the options' defaults.
const ReglageFenetre REGLAGES_FENETRE[] = {
    // widget                      filter        option         slider digits round  min   max   step  page
    {"hscale_contraste",           "contrast",   "value",       true,  1,  1,     0,   10,   0.1,  0.1},
    {"hscale_luminosite",          "brightness", "value",       true,  0, -1,  -255,  255,   1,    10},
    {"hscale_noir_blanc",          "bw",         "threshold",   true,  0, -1,     0,  255,   1,    10},
    {"hscale_pastel",              "pastel",     "step",        true,  0,  0,    10,   70,   10,   10},
    {"spinbutton_bloc_pixeliser",  "pixelate",   "block",       false, -1, -1,    5,   55,   5,    5},
    {"hscale_canny_high",          "canny",      "high",        true,  0,  0,     0,  255,   1,    10},
    {"hscale_canny_low",           "canny",      "low",         true,  0,  0,     0,  255,   1,    10},
    {"spinbutton_smart_size",      "smart-blur", "size",        false, -1, -1,    2,   30,   1,    5},
    {"hscale_smart_sensitivity",   "smart-blur", "sensitivity", true,  0,  0,     0,  100,   0.5,  5},
    {"hscale_pastel_cartoon",      "cartoon",    "level",       true,  0, -1,    10,   70,   10,   10},
};

// "the window offers 10..70" when the window's range is narrower than the
// option's, joined to the option's own note.
std::string note_option(const FiltreRegistre& f, const OptionFiltre& o) {
    std::string note;
    const ReglageFenetre* r = registre_reglage_option(f.nom, o.nom);
    const bool entier = o.genre == GenreOption::Entier;
    if (r != nullptr && (entier ? (r->min != o.min || r->max != o.max) : (r->min != o.min_reel || r->max != o.max_reel)))
        note = "the window offers " + std::to_string(static_cast<long long>(r->min)) + ".." +
               std::to_string(static_cast<long long>(r->max));
    if (o.note) note += (note.empty() ? "" : "; ") + std::string(o.note);
    return note;
}

std::vector<FiltreRegistre> construire() {
    std::vector<FiltreRegistre> f;
    f.push_back({"grey", "turns the picture grey: every pixel takes the mean of its red, green and blue", {}, {""},
                 aucune_verification, preparer_gris, "niveau_de_gris"});
    f.push_back({"bw",
                 "black and white: pixels whose mean is above the threshold turn black, the others white",
                 {entier("threshold", "threshold", "127", 0, 255)},
                 {""},
                 aucune_verification,
                 preparer_nb,
                 "noir_et_blanc"});
    f.push_back({"brightness",
                 "makes the picture lighter or darker: adds a value to every channel",
                 {reel("value", "added value", "0", -DBL_MAX, DBL_MAX)},
                 {""},
                 aucune_verification,
                 preparer_luminosite,
                 "luminosite"});
    f.push_back({"contrast",
                 "raises or lowers the contrast: every channel is scaled around mid-grey, 128",
                 {reel("value", "factor", "1", -DBL_MAX, DBL_MAX,
                       "a negative factor also inverts the picture")},
                 {""},
                 aucune_verification,
                 preparer_contraste,
                 "contraste"});
    f.push_back({"pastel",
                 "posterises into flat pastel tones: every channel moves to a multiple of the step",
                 {entier("step", "step", "40", 1, 255),
                  choix("mode", "MODE", "to the nearer multiple, down, or up to the next one", "round",
                        {"round", "floor", "ceil"})},
                 {"", "--mode floor", "--mode ceil"},
                 aucune_verification,
                 preparer_pastel,
                 "pastelliser_round, pastelliser_floor (--mode floor), pastelliser_ceil (--mode ceil)"});
    f.push_back({"quantize",
                 "reduces the colours: every channel keeps only a few of its bits",
                 // The window's level buttons start as the interface file
                 // leaves them: level 1 active.
                 // The library copies the picture at any other level: no
                 // use, so the levels are those the window offers.
                 {depart(entier("level", "level", "4", 1, 4,
                                "level 1 keeps bits 4..6, mask 0x70; 2, 3, 4 keep the 2, 3, 4 top bits"),
                         "1")},
                 {""},
                 aucune_verification,
                 preparer_quantification,
                 "color_quantization"});
    f.push_back({"pixelate",
                 "pixelates: paints square blocks with their mean colour",
                 {entier("block", "block side in pixels", "10", 1, INT_MAX)},
                 {""},
                 aucune_verification,
                 preparer_pixeliser,
                 "pixeliser"});
    f.push_back({"blur",
                 "blurs with one of six 5x5 kernels",
                 {choix("kernel", "NAME", "blur kernel", "normal_blur", noms_flous())},
                 {"", "--kernel gaussian_blur_canny"},
                 aucune_verification,
                 preparer_flou,
                 "flou"});
    {
        OptionFiltre ids = noyau("kernels", "kernels, in the order given (a family stands for its eight); required");
        ids.genre = GenreOption::ListeEntiers;
        ids.valeur = "ID,ID,...";
        OptionFiltre max = option("max", GenreOption::Drapeau, nullptr,
                                  "with one kernel: its three orientations, the dominant one in white (contour_max)",
                                  nullptr);
        f.push_back({"edges",
                     "draws the edges in white on black, as seen by one or more 3x3 kernels",
                     {ids, max},
                     {"--kernels 11", "--kernels 11 --max", "--kernels 11,12,13,14,15,16,17,18"},
                     verifier_contours,
                     preparer_contours,
                     "contour (one kernel), contour_max (--max), contour_n (several kernels)"});
    }
    f.push_back({"gradient",
                 "edge strength in every direction from one 3x3 kernel and its transpose",
                 {noyau("kernel", "kernel; required")},
                 {"--kernel 11"},
                 verifier_gradient,
                 preparer_gradient,
                 "contour2"});
    f.push_back({"cartoon",
                 "cartoon look: flat posterised colours with the strong edges drawn dark",
                 {entier("level", "posterisation step", "40", 1, 255), famille("sobel"),
                  noyau("kernel", "one kernel instead of a family")},
                 {"", "--kernel 11"},
                 verifier_cartoon,
                 preparer_cartoon,
                 "effet_cartoon_n (a family's eight kernels), effet_cartoon (--kernel)"});
    {
        OptionFiltre directions =
            option("directions", GenreOption::ListeChoix, "DIR,...",
                   "directions of the family's kernels, used in the order N, NO, O, SO, S, SE, E, NE",
                   "N,NO,O,SO,S,SE,E,NE");
        directions.noms.assign(std::begin(DIRECTIONS), std::end(DIRECTIONS));
        // The window's direction buttons start unticked: the user picks.
        directions.depart_fenetre = "";
        f.push_back({"smart-blur",
                     "smooths flat areas and keeps the edges, by the local contrast",
                     {entier("size", "window side in pixels", "5", 1, LIMITE_FENETRE),
                      reel("sensitivity", "deviation at which the source is kept in full", "21", 0, DBL_MAX),
                      famille("sobel"), directions},
                     {""},
                     aucune_verification,
                     preparer_flou_intelligent,
                     "filter_smart_edged_blur"});
    }
    f.push_back({"canny",
                 "thin white edges on black with the Canny detector; --stages DIR keeps its three stage pictures",
                 {choix("blur", "NAME", "smoothing kernel", "gaussian_blur_canny", noms_flous()), famille("croix"),
                  entier("low", "low threshold", "10", 0, 255), entier("high", "high threshold", "15", 0, 255)},
                 {""},
                 aucune_verification,
                 preparer_canny,
                 "algorithme_canny (direction 0 of the family)"});
    f.push_back({"noise-reduction", "removes fine noise with a light 5x5 Gaussian smoothing", {}, {""},
                 aucune_verification, preparer_reduction_bruit, "noise_reduction"});
    {
        OptionFiltre couleur = option("colour", GenreOption::ListeEntiers, "R,G,B", "colour of the circle", "255,0,0");
        couleur.min = 0;
        couleur.max = 255;
        couleur.nombre = 3;
        f.push_back({"circle",
                     "draws a thin circle on a copy of the picture",
                     {entier("x", "centre column; required", nullptr, -LIMITE_CERCLE, LIMITE_CERCLE,
                             "may lie outside the picture"),
                      entier("y", "centre row; required", nullptr, -LIMITE_CERCLE, LIMITE_CERCLE,
                             "may lie outside the picture"),
                      entier("radius", "radius in pixels; required", nullptr, 0, LIMITE_CERCLE,
                             "0 sets the centre alone"),
                      couleur},
                     {"--x 2000 --y 1500 --radius 1000"},
                     verifier_cercle,
                     preparer_cercle,
                     "draw_circle_andres"});
    }
    return f;
}

// ---------------------------------------------------------------------------
// Reading values.

std::string entre_guillemets(const std::string& texte) { return "'" + texte + "'"; }

bool lire_entier(const std::string& texte, long long* resultat) {
    if (texte.empty() || g_ascii_isspace(texte[0])) return false;
    char* fin = nullptr;
    errno = 0;
    const long long v = g_ascii_strtoll(texte.c_str(), &fin, 10);
    if (fin == texte.c_str() || *fin != '\0') return false;
    if (errno == ERANGE) {
        *resultat = v < 0 ? LLONG_MIN : LLONG_MAX;  // out of every range below
        return true;
    }
    *resultat = v;
    return true;
}

std::string sans_espaces(const std::string& texte) {
    const std::size_t debut = texte.find_first_not_of(' ');
    if (debut == std::string::npos) return std::string();
    const std::size_t fin = texte.find_last_not_of(' ');
    return texte.substr(debut, fin - debut + 1);
}

std::vector<std::string> decouper(const std::string& texte) {
    std::vector<std::string> morceaux;
    std::size_t debut = 0;
    while (true) {
        const std::size_t virgule = texte.find(',', debut);
        morceaux.push_back(sans_espaces(texte.substr(debut, virgule == std::string::npos ? std::string::npos
                                                                                           : virgule - debut)));
        if (virgule == std::string::npos) break;
        debut = virgule + 1;
    }
    return morceaux;
}

int indice_nom(const OptionFiltre& o, const std::string& texte) {
    for (std::size_t i = 0; i < o.noms.size(); ++i)
        if (g_ascii_strcasecmp(o.noms[i], texte.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

std::string plage_entiers(long long min, long long max) {
    if (max == INT_MAX && min == INT_MIN) return "any integer from " + std::to_string(min) + " to " + std::to_string(max);
    return std::to_string(min) + ".." + std::to_string(max);
}

bool lire_un_entier(const OptionFiltre& o, const std::string& texte, long long* v, std::string* erreur) {
    const std::string qui = std::string("--") + o.nom + ": ";
    const std::string plage = plage_entiers(o.min, o.max);
    if (!lire_entier(texte, v)) {
        if (o.noyaux)
            *erreur = qui + entre_guillemets(texte) + " is not a kernel (valid: identifiers " + plage +
                      " or names such as sobel-0, sobel-NE, or sobel for its eight; atelier-cli --kernels lists them)";
        else
            *erreur = qui + entre_guillemets(texte) + " is not an integer (valid: " + plage + ")";
        return false;
    }
    if (*v < o.min || *v > o.max) {
        *erreur = qui + texte + " is out of range (valid: " + plage + ")";
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

const std::vector<FiltreRegistre>& registre_filtres() {
    static const std::vector<FiltreRegistre> filtres = construire();
    return filtres;
}

// The first entry of a table that 'convient' accepts, or nullptr.
template <class T, class P>
const T* premier(const std::vector<T>& table, P convient) {
    for (const T& entree : table)
        if (convient(entree)) return &entree;
    return nullptr;
}

const FiltreRegistre* registre_trouver(const std::string& nom) {
    return premier(registre_filtres(), [&](const FiltreRegistre& f) { return nom == f.nom; });
}

const OptionFiltre* registre_option(const FiltreRegistre& filtre, const std::string& nom) {
    return premier(filtre.options, [&](const OptionFiltre& o) { return nom == o.nom; });
}

const std::vector<FamilleNoyaux>& registre_familles() {
    static const std::vector<FamilleNoyaux> familles(std::begin(FAMILLES), std::end(FAMILLES));
    return familles;
}

const FamilleNoyaux* registre_famille(const std::string& nom) {
    return premier(registre_familles(), [&](const FamilleNoyaux& f) { return nom == f.nom; });
}

const std::vector<const char*>& registre_directions() {
    static const std::vector<const char*> directions(std::begin(DIRECTIONS), std::end(DIRECTIONS));
    return directions;
}

bool registre_page_noyaux(int page, int* premier, int* dernier) {
    constexpr int familles = static_cast<int>(std::size(FAMILLES));
    if (page < 0 || page > familles) return false;
    // The kernels outside the families come last, on their own page.
    *premier = page < familles ? FAMILLES[page].base : 0;
    *dernier = page < familles ? FAMILLES[page].base + 7 : BASE_CROIX - 1;
    return true;
}

std::string registre_nom_noyau(int id) {
    if (id < 0 || id >= NB_FILTRES) return "(" + std::to_string(id) + ")";
    if (id < BASE_CROIX) return std::string(AUTRES_NOYAUX[id]) + " (" + std::to_string(id) + ")";
    const FamilleNoyaux& f = FAMILLES[(id - BASE_CROIX) / 8];
    return std::string(f.titre) + " direction " + std::to_string(id - f.base) + " (" + std::to_string(id) + ")";
}

std::string registre_nom_court_noyau(int id) {
    static const char* const autres[BASE_CROIX] = {"laplacien_carre", "laplacien_octogonal", "quick"};
    if (id < 0 || id >= NB_FILTRES) return std::string();
    if (id < BASE_CROIX) return autres[id];
    const FamilleNoyaux& f = FAMILLES[(id - BASE_CROIX) / 8];
    return std::string(f.nom) + "-" + std::to_string(id - f.base);
}

bool registre_noyaux_nommes(const std::string& nom, std::vector<int>* ids) {
    long long n = 0;
    if (lire_entier(nom, &n)) {
        if (n < 0 || n >= NB_FILTRES) return false;
        *ids = {static_cast<int>(n)};
        return true;
    }
    for (int id = 0; id < NB_FILTRES; ++id)
        if (g_ascii_strcasecmp(registre_nom_court_noyau(id).c_str(), nom.c_str()) == 0) {
            *ids = {id};
            return true;
        }
    for (const FamilleNoyaux& f : FAMILLES) {
        if (g_ascii_strcasecmp(f.nom, nom.c_str()) == 0) {
            ids->clear();
            for (int d = 0; d < 8; ++d) ids->push_back(f.base + d);
            return true;
        }
        const std::string prefixe = std::string(f.nom) + "-";
        if (g_ascii_strncasecmp(prefixe.c_str(), nom.c_str(), prefixe.size()) != 0) continue;
        for (int d = 0; d < 8; ++d)
            if (g_ascii_strcasecmp(DIRECTIONS[d], nom.c_str() + prefixe.size()) == 0) {
                *ids = {f.base + d};
                return true;
            }
    }
    return false;
}

const std::vector<FlouNomme>& registre_flous() {
    static const std::vector<FlouNomme> flous(std::begin(FLOUS), std::end(FLOUS));
    return flous;
}

const std::vector<int>& registre_flous_canny() {
    static const std::vector<int> ordre(std::begin(FLOUS_CANNY), std::end(FLOUS_CANNY));
    return ordre;
}

const std::vector<ReglageFenetre>& registre_reglages_fenetre() {
    static const std::vector<ReglageFenetre> reglages(std::begin(REGLAGES_FENETRE), std::end(REGLAGES_FENETRE));
    return reglages;
}

const ReglageFenetre* registre_reglage_fenetre(const std::string& widget) {
    return premier(registre_reglages_fenetre(), [&](const ReglageFenetre& r) { return widget == r.widget; });
}

const ReglageFenetre* registre_reglage_option(const std::string& filtre, const std::string& option) {
    return premier(registre_reglages_fenetre(),
                   [&](const ReglageFenetre& r) { return filtre == r.filtre && option == r.option; });
}

const char* registre_texte_depart_fenetre(const OptionFiltre& option) {
    return option.depart_fenetre != nullptr ? option.depart_fenetre : option.defaut;
}

double registre_depart_fenetre(const ReglageFenetre& reglage) {
    const FiltreRegistre* f = registre_trouver(reglage.filtre);
    const OptionFiltre* o = f ? registre_option(*f, reglage.option) : nullptr;
    Valeur v;
    std::string erreur;
    // A table naming a missing option or lacking a start is caught by the tests.
    if (o == nullptr || !registre_lire_valeur(*o, registre_texte_depart_fenetre(*o), &v, &erreur)) return 0;
    return o->genre == GenreOption::Reel ? v.reel : static_cast<double>(v.entiers.at(0));
}

std::string registre_domaine(const OptionFiltre& o) {
    std::string noms;
    for (const char* n : o.noms) {
        if (!noms.empty()) noms += '|';
        noms += n;
    }
    switch (o.genre) {
        case GenreOption::Entier:
            if (o.noyaux) return plage_entiers(o.min, o.max) + " or a kernel name (atelier-cli --kernels)";
            return plage_entiers(o.min, o.max);
        case GenreOption::Reel:
            if (o.min_reel == -DBL_MAX && o.max_reel == DBL_MAX) return "any finite number";
            if (o.max_reel == DBL_MAX) return "any finite number >= " + std::to_string(static_cast<long long>(o.min_reel));
            return std::to_string(o.min_reel) + ".." + std::to_string(o.max_reel);
        case GenreOption::Choix:
            return noms;
        case GenreOption::ListeEntiers:
            if (o.nombre > 0)
                return std::to_string(o.nombre) + " comma-separated integers " + plage_entiers(o.min, o.max);
            if (o.noyaux)
                return "comma-separated kernel identifiers " + plage_entiers(o.min, o.max) +
                       " or names (atelier-cli --kernels)";
            return "comma-separated integers " + plage_entiers(o.min, o.max);
        case GenreOption::ListeChoix:
            return "comma-separated names out of " + noms;
        case GenreOption::Drapeau:
            return "no value";
    }
    return std::string();
}

bool registre_lire_valeur(const OptionFiltre& o, const char* texte_c, Valeur* valeur, std::string* erreur) {
    const std::string texte = texte_c ? texte_c : "";
    const std::string qui = std::string("--") + o.nom + ": ";
    Valeur v;
    switch (o.genre) {
        case GenreOption::Drapeau:
            break;
        case GenreOption::Entier: {
            long long n = 0;
            std::vector<int> ids;
            if (o.noyaux && !lire_entier(texte, &n) && registre_noyaux_nommes(texte, &ids)) {
                if (ids.size() != 1) {
                    *erreur = qui + entre_guillemets(texte) + " names the " + std::to_string(ids.size()) +
                              " kernels of a family; give one, such as " + registre_nom_court_noyau(ids[0]);
                    return false;
                }
                v.entiers.push_back(ids[0]);
                break;
            }
            if (!lire_un_entier(o, texte, &n, erreur)) return false;
            v.entiers.push_back(n);
            break;
        }
        case GenreOption::Reel: {
            const std::string plage = registre_domaine(o);
            char* fin = nullptr;
            const double d = texte.empty() || g_ascii_isspace(texte[0]) ? 0 : g_ascii_strtod(texte.c_str(), &fin);
            if (fin == nullptr || fin == texte.c_str() || *fin != '\0') {
                *erreur = qui + entre_guillemets(texte) + " is not a number (valid: " + plage + ")";
                return false;
            }
            if (!std::isfinite(d)) {
                *erreur = qui + texte + " is not a finite number (valid: " + plage + ")";
                return false;
            }
            if (d < o.min_reel || d > o.max_reel) {
                *erreur = qui + texte + " is out of range (valid: " + plage + ")";
                return false;
            }
            v.reel = d;
            break;
        }
        case GenreOption::Choix: {
            const int i = indice_nom(o, texte);
            if (i < 0) {
                *erreur = qui + entre_guillemets(texte) + " is not one of " + registre_domaine(o);
                return false;
            }
            v.entiers.push_back(i);
            break;
        }
        case GenreOption::ListeEntiers:
        case GenreOption::ListeChoix: {
            const std::vector<std::string> morceaux = decouper(texte);
            for (const std::string& m : morceaux) {
                if (m.empty()) {
                    *erreur = qui + entre_guillemets(texte) + " has an empty item (valid: " + registre_domaine(o) + ")";
                    return false;
                }
                long long n = 0;
                if (o.genre == GenreOption::ListeChoix) {
                    n = indice_nom(o, m);
                    if (n < 0) {
                        *erreur = qui + entre_guillemets(m) + " is not one of " +
                                  registre_domaine(o).substr(std::strlen("comma-separated names out of "));
                        return false;
                    }
                } else if (std::vector<int> ids; o.noyaux && !lire_entier(m, &n) && registre_noyaux_nommes(m, &ids)) {
                    v.entiers.insert(v.entiers.end(), ids.begin(), ids.end());
                    continue;
                } else if (!lire_un_entier(o, m, &n, erreur)) {
                    return false;
                }
                v.entiers.push_back(n);
            }
            if (o.nombre > 0 && static_cast<int>(v.entiers.size()) != o.nombre) {
                *erreur = qui + entre_guillemets(texte) + " needs " + std::to_string(o.nombre) + " values, not " +
                          std::to_string(v.entiers.size()) + " (valid: " + registre_domaine(o) + ")";
                return false;
            }
            break;
        }
    }
    v.donnee = true;
    *valeur = v;
    return true;
}

bool registre_regler(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, std::string>>& donnees,
                     Reglages* reglages, std::string* erreur) {
    Reglages r;
    for (const auto& [nom, texte] : donnees) {
        const OptionFiltre* o = registre_option(filtre, nom);
        if (o == nullptr) {
            *erreur = std::string(filtre.nom) + ": unknown option --" + nom;
            return false;
        }
        Valeur v;
        if (!registre_lire_valeur(*o, texte.c_str(), &v, erreur)) return false;
        r.valeurs[nom] = v;
    }
    for (const OptionFiltre& o : filtre.options) {
        if (r.a(o.nom) || o.defaut == nullptr) continue;
        Valeur v;
        if (!registre_lire_valeur(o, o.defaut, &v, erreur)) return false;  // a faulty table, caught by the tests
        v.donnee = false;
        r.valeurs[o.nom] = v;
    }
    const std::string message = filtre.verifier(r);
    if (!message.empty()) {
        *erreur = message;
        return false;
    }
    *reglages = std::move(r);
    return true;
}

bool registre_regler_texte(const FiltreRegistre& filtre, const std::string& texte, Reglages* reglages,
                           std::string* erreur) {
    std::vector<std::pair<std::string, std::string>> donnees;
    gchar** mots = g_strsplit_set(texte.c_str(), " ", -1);
    for (gchar** m = mots; *m; ++m) {
        const std::string mot = *m;
        if (mot.empty()) continue;
        if (mot.rfind("--", 0) != 0) {
            *erreur = std::string(filtre.nom) + ": " + entre_guillemets(mot) + " is not an option";
            g_strfreev(mots);
            return false;
        }
        const std::string nom = mot.substr(2);
        const OptionFiltre* o = registre_option(filtre, nom);
        std::string valeur;
        if (o != nullptr && o->genre != GenreOption::Drapeau && m[1] != nullptr) valeur = *++m;
        donnees.emplace_back(nom, valeur);
    }
    g_strfreev(mots);
    return registre_regler(filtre, donnees, reglages, erreur);
}

std::string registre_liste() {
    std::string texte;
    for (const FiltreRegistre& f : registre_filtres()) {
        texte += std::string(f.nom) + "\n    " + f.resume + "\n";
        if (f.voir_aussi) texte += std::string("    see also: ") + f.voir_aussi + "\n";
        for (const OptionFiltre& o : f.options) {
            std::string ligne = std::string("    --") + o.nom;
            if (o.genre != GenreOption::Drapeau) ligne += std::string(" ") + o.valeur;
            texte += ligne + "  " + registre_description_option(f, o) + "\n";
        }
    }
    return texte;
}

std::string registre_description_option(const FiltreRegistre& f, const OptionFiltre& o) {
    std::string d = o.aide;
    if (o.genre != GenreOption::Drapeau) d += "; " + registre_domaine(o);
    if (o.defaut) d += "; default " + std::string(o.defaut);
    const std::string note = note_option(f, o);
    if (!note.empty()) d += " (" + note + ")";
    return d;
}
