/*
 * Translates between kernel identifiers and the words shown or typed for them, from constant
 * tables. From identifier to name is arithmetic: past the first three kernels, (id - BASE_CROIX) /
 * 8 picks the family's row and id minus its base the direction. The other way,
 * registre_noyaux_nommes tries the readings of a typed name in turn, with lire_entier_texte for
 * numbers and registre_nom_court_noyau for short names. The list accessors fill a static vector on
 * their first call and return that same vector afterwards, so pointers into it stay good.
 */
#include "filtres/noms_noyaux.h"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <iterator>

namespace {

// Plain arrays: constant-initialised, so that the names may be read during
// another file's static initialisation (the benchmarks register their cases
// that way).

// In the order of the blur command's grid.
const FlouNomme FLOUS[] = {{"normal_blur", &normal_blur, "Flou normal"},
                           {"slight_blur", &slight_blur, "Flou léger"},
                           {"very_little_blur", &very_little_blur, "Très léger flou"},
                           {"more_blur", &more_blur, "Flou fort"},
                           {"gaussian_blur", &gaussian_blur, "Gaussien"},
                           {"gaussian_blur_canny", &gaussian_blur_canny, "Gaussien (Canny)"}};
// The Canny command's choices blur1..blur6 offer the library's order:
// gaussian_blur_canny, gaussian_blur, more_blur, normal_blur, slight_blur,
// very_little_blur.
const int FLOUS_CANNY[] = {5, 4, 3, 0, 1, 2};

// Rows must stay in ascending order of base, 8 apart, because the functions below compute the row
// from the identifier: 14 gives (14 - 3) / 8 = 1, Sobel, and direction 14 - 11 = 3.
const FamilleNoyaux FAMILLES[] = {{"croix", "gradient croix", BASE_CROIX, "Gradient croix"},
                                  {"sobel", "Sobel", BASE_SOBEL, "Sobel"},
                                  {"scharr", "Scharr", BASE_SCHARR, "Scharr"},
                                  {"prewitt_a", "Prewitt A", BASE_PREWITT_A, "Prewitt A"},
                                  {"prewitt_b", "Prewitt B", BASE_PREWITT_B, "Prewitt B"},
                                  {"kirsch", "Kirsch", BASE_KIRSCH, "Kirsch"}};
// The kernels before the first family, by identifier.
const char* const AUTRES_NOYAUX[BASE_CROIX] = {"laplacien carré", "laplacien octogonal", "quick"};

// Direction d of a family is the kernel base + d; the window's check buttons
// carry these names.
const char* const DIRECTIONS[] = {"N", "NO", "O", "SO", "S", "SE", "E", "NE"};

// The result points into the table passed in, so that table must outlive it; a temporary vector
// would leave it dangling.
template <class T, class P>
const T* premier(const std::vector<T>& table, P convient) {
    for (const T& entree : table)
        if (convient(entree)) return &entree;
    return nullptr;
}

}  // namespace

bool lire_entier_texte(const std::string& texte, long long* resultat) {
    // g_ascii_strtoll skips leading blanks by itself, so they have to be refused beforehand.
    if (texte.empty() || g_ascii_isspace(texte[0])) return false;
    char* fin = nullptr;
    // The conversion sets errno only on overflow or a bad base, so an old ERANGE would otherwise
    // be taken for this call's.
    errno = 0;
    const long long v = g_ascii_strtoll(texte.c_str(), &fin, 10);
    // Refuses text without digits, where fin has not moved, and text with something after the
    // number, such as "14a".
    if (fin == texte.c_str() || *fin != '\0') return false;
    if (errno == ERANGE) {
        *resultat = v < 0 ? LLONG_MIN : LLONG_MAX;  // out of every range below
        return true;
    }
    *resultat = v;
    return true;
}


const std::vector<FamilleNoyaux>& registre_familles() {
    static const std::vector<FamilleNoyaux> familles(std::begin(FAMILLES), std::end(FAMILLES));
    return familles;
}

// The comparison is exact, case included, unlike that of registre_noyaux_nommes.
const FamilleNoyaux* registre_famille(const std::string& nom) {
    return premier(registre_familles(), [&](const FamilleNoyaux& f) { return nom == f.nom; });
}

const std::vector<const char*>& registre_directions() {
    static const std::vector<const char*> directions(std::begin(DIRECTIONS), std::end(DIRECTIONS));
    return directions;
}

// Both bounds are inclusive: page 1 gives 11..18 and page 6 gives 0..2. On false they are left
// unwritten.
bool registre_page_noyaux(int page, int* premier, int* dernier) {
    constexpr int familles = static_cast<int>(std::size(FAMILLES));
    if (page < 0 || page > familles) return false;
    // The kernels outside the families come last, on their own page.
    *premier = page < familles ? FAMILLES[page].base : 0;
    *dernier = page < familles ? FAMILLES[page].base + 7 : BASE_CROIX - 1;
    return true;
}

std::string registre_nom_noyau(int id) {
    std::string numero(1, '(');
    numero += std::to_string(id);
    numero += ')';
    // An unknown identifier still gets a text, its number alone: 60 gives "(60)".
    if (id < 0 || id >= NB_FILTRES) return numero;
    std::string nom;
    if (id < BASE_CROIX) {
        nom = AUTRES_NOYAUX[id];
    } else {
        const FamilleNoyaux& f = FAMILLES[(id - BASE_CROIX) / 8];
        nom = f.titre;
        nom += " direction ";
        nom += std::to_string(id - f.base);
    }
    nom += ' ';
    nom += numero;
    return nom;
}

std::string registre_libelle_noyaux(const std::vector<long long>& ids) {
    // -1 stands for a kernel without a family, which covers the first three as well as identifiers
    // out of range.
    auto famille = [](long long id) { return id >= BASE_CROIX && id < NB_FILTRES ? (id - BASE_CROIX) / 8 : -1; };
    if (ids.size() == 1) {
        const long long id = ids[0];
        if (famille(id) < 0) return registre_nom_noyau(static_cast<int>(id));
        const FamilleNoyaux& f = FAMILLES[famille(id)];
        return std::string(f.libelle) + " direction " + std::to_string(id - f.base) + " (" + std::to_string(id) + ")";
    }
    std::string texte;
    // The loop has no step of its own: each pass must advance i, by one for a kernel without a
    // family or past a whole run otherwise.
    for (std::size_t i = 0; i < ids.size();) {
        if (!texte.empty()) texte += " + ";
        const long long k = famille(ids[i]);
        if (k < 0) {
            texte += ids[i] >= 0 && ids[i] < BASE_CROIX ? AUTRES_NOYAUX[ids[i]] : "(" + std::to_string(ids[i]) + ")";
            ++i;
            continue;
        }
        // The kernels of that family that follow one another in the list.
        const FamilleNoyaux& f = FAMILLES[k];
        std::vector<long long> directions;
        // ids[i] itself belongs to family k, so this takes at least one entry. Only neighbours in
        // the list are grouped: a family interrupted by another kernel appears twice in the text.
        for (; i < ids.size() && famille(ids[i]) == k; ++i) directions.push_back(ids[i] - f.base);
        bool suivies = true;
        for (std::size_t d = 1; d < directions.size(); ++d) suivies = suivies && directions[d] == directions[d - 1] + 1;
        texte += f.libelle;
        // Eight directions, each one above the last, can only be 0 to 7, so the family's label is
        // enough. The same eight in another order are listed one by one.
        if (suivies && directions.size() == 8) continue;
        texte += directions.size() == 1 ? " direction " : " directions ";
        // A range needs three directions or more: 11, 12, 13 give "Sobel directions 0 à 2", while
        // 11, 12 give "Sobel directions 0/1".
        if (suivies && directions.size() >= 3) {
            texte += std::to_string(directions.front()) + " à " + std::to_string(directions.back());
            continue;
        }
        for (std::size_t d = 0; d < directions.size(); ++d) {
            if (d > 0) texte += '/';
            texte += std::to_string(directions[d]);
        }
    }
    return texte;
}

std::string registre_nom_court_noyau(int id) {
    // These are the typed forms, without spaces or accents, so they are kept apart from
    // AUTRES_NOYAUX but must follow the same order.
    static const char* const autres[BASE_CROIX] = {"laplacien_carre", "laplacien_octogonal", "quick"};
    if (id < 0 || id >= NB_FILTRES) return std::string();
    if (id < BASE_CROIX) return autres[id];
    const FamilleNoyaux& f = FAMILLES[(id - BASE_CROIX) / 8];
    return std::string(f.nom) + "-" + std::to_string(id - f.base);
}

bool registre_noyaux_nommes(const std::string& nom, std::vector<int>* ids) {
    long long n = 0;
    // Text that reads as a number is settled here: "51" fails at once and is not tried as a name.
    // *ids is written only on success.
    if (lire_entier_texte(nom, &n)) {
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
        // A match means nom is at least as long as the prefix, so the pointer past it below stays
        // inside the string. The rest is compared whole, which keeps "S" apart from "SO" and "SE":
        // "sobel-SO" gives 11 + 3 = 14.
        if (g_ascii_strncasecmp(prefixe.c_str(), nom.c_str(), prefixe.size()) != 0) continue;
        for (int d = 0; d < 8; ++d)
            if (g_ascii_strcasecmp(DIRECTIONS[d], nom.c_str() + prefixe.size()) == 0) {
                *ids = {f.base + d};
                return true;
            }
    }
    return false;
}

// Positions in this list serve as values elsewhere, in the sharpening settings and in FLOUS_CANNY,
// so moving a row of FLOUS changes what they select.
const std::vector<FlouNomme>& registre_flous() {
    static const std::vector<FlouNomme> flous(std::begin(FLOUS), std::end(FLOUS));
    return flous;
}

const std::vector<int>& registre_flous_canny() {
    static const std::vector<int> ordre(std::begin(FLOUS_CANNY), std::end(FLOUS_CANNY));
    return ordre;
}

