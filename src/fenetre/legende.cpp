/*
 * Turns a filter's settings into one short French phrase. Values come either from the command
 * window, through lecture_valeurs, or from command-line words that registre_lire_valeur parses.
 * Both routes meet in legende_valeurs, which picks the options worth saying, sorts and groups
 * them, and has valeur_texte write the values. legende_etape puts the filter's title in front.
 * Nothing is kept between calls.
 */
#include "fenetre/legende.h"

#include <algorithm>

#include "fenetre/lecture.h"

namespace {

// A real becomes a decimal number; other values are lists of integers, joined by slashes unless
// they are kernels, so {10, 15} gives "10/15".
std::string valeur_texte(const OptionFiltre& o, const Valeur& v) {
    if (o.genre == GenreOption::Reel) {
        // As the option's slider shows it ("1,50") where that is the value
        // exactly, else with the digits it needs.
        char tampon[G_ASCII_DTOSTR_BUF_SIZE];
        std::string s = g_ascii_formatd(tampon, sizeof tampon, "%g", v.reel);
        const int chiffres = o.fenetre.genre == GenreControle::Curseur ? o.fenetre.chiffres : 0;
        if (chiffres > 0) {
            const std::string format = "%." + std::to_string(chiffres) + "f";
            const std::string fixe = g_ascii_formatd(tampon, sizeof tampon, format.c_str(), v.reel);
            // Reading the fixed text back tells whether rounding lost anything: with two digits,
            // 1.5 gives "1.50" and is kept, while 1.234 gives "1.23", which differs, so "1.234"
            // stays.
            if (g_ascii_strtod(fixe.c_str(), nullptr) == v.reel) s = fixe;
        }
        // The g_ascii functions write a point whatever the locale, so this one replacement is
        // enough.
        std::replace(s.begin(), s.end(), '.', ',');
        return s;
    }
    if (o.noyaux) return registre_libelle_noyaux(v.entiers);
    const bool choix = o.genre == GenreOption::Choix || o.genre == GenreOption::ListeChoix;
    const std::vector<const char*>& noms = o.libelles.empty() ? o.noms : o.libelles;
    std::string s;
    for (long long e : v.entiers) {
        if (!s.empty()) s += "/";
        // An index outside the names is written as a number rather than read past the end of the
        // list.
        if (choix && e >= 0 && static_cast<std::size_t>(e) < noms.size())
            s += noms[static_cast<std::size_t>(e)];
        else
            s += std::to_string(e);
    }
    return s;
}

const char* libelle(const OptionFiltre& o) { return o.libelle != nullptr ? o.libelle : o.nom; }

}  // namespace

std::string legende_reglages(const Presentation* p, const FiltreRegistre& filtre) {
    std::vector<std::pair<std::string, Valeur>> valeurs;
    if (p == nullptr || !lecture_valeurs(p, filtre, &valeurs)) return "";
    return legende_valeurs(filtre, valeurs);
}

std::string legende_valeurs(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, Valeur>>& valeurs) {
    // The last value of each option, by the option's rank.
    std::vector<const Valeur*> de(filtre.options.size(), nullptr);
    for (const auto& [nom, valeur] : valeurs)
        for (std::size_t k = 0; k < filtre.options.size(); ++k)
            if (nom == filtre.options[k].nom) de[k] = &valeur;
    // An option whose 0 leaves the filter to another one: that one, or this.
    for (std::size_t k = 0; k < de.size(); ++k) {
        const OptionFiltre& o = filtre.options[k];
        // If option A names B in zero_pour, A=3 and B=5 leave only A, while A=0 and B=5 leave only
        // B. An option without a value decides nothing.
        if (o.zero_pour == nullptr || de[k] == nullptr || de[k]->entiers.empty()) continue;
        for (std::size_t j = 0; j < de.size(); ++j)
            if (de[k]->entiers[0] != 0 && std::string(filtre.options[j].nom) == o.zero_pour) de[j] = nullptr;
        if (de[k]->entiers[0] == 0) de[k] = nullptr;
    }
    std::vector<std::size_t> ordre;
    for (std::size_t k = 0; k < de.size(); ++k)
        // A flag not given says nothing.
        if (de[k] != nullptr && (filtre.options[k].genre != GenreOption::Drapeau || de[k]->entiers.empty() ||
                                 de[k]->entiers[0] != 0))
            ordre.push_back(k);
    // The ranks were pushed in ascending order, so a stable sort keeps the description's order
    // among options with equal place_legende.
    std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
        return filtre.options[a].place_legende < filtre.options[b].place_legende;
    });
    std::vector<bool> dit(filtre.options.size(), false);
    std::string texte;
    for (std::size_t k : ordre) {
        if (dit[k]) continue;
        const OptionFiltre& o = filtre.options[k];
        std::string partie;
        std::vector<std::size_t> groupe;
        // Walking ordre again keeps the group's members in caption order and includes k itself, so
        // a size of one means no other member was given.
        for (std::size_t j : ordre)
            if (o.groupe != nullptr && filtre.options[j].groupe != nullptr &&
                std::string(filtre.options[j].groupe) == o.groupe)
                groupe.push_back(j);
        if (groupe.size() > 1) {
            // Every given option of the group, at the place of the first;
            // one alone goes by its own name.
            partie = o.groupe;
            for (std::size_t j : groupe) {
                // A space follows the group's name, then slashes: 10 and 15 under "seuils" give
                // "seuils 10/15".
                partie += j == groupe.front() ? ' ' : '/';
                partie += valeur_texte(filtre.options[j], *de[j]);
                dit[j] = true;
            }
        } else if (o.genre == GenreOption::Drapeau) {
            partie = libelle(o);
        } else if (o.valeur_seule) {
            partie = valeur_texte(o, *de[k]);
        } else {
            partie = std::string(libelle(o)) + " " + valeur_texte(o, *de[k]);
        }
        dit[k] = true;
        if (!texte.empty()) texte += ", ";
        texte += partie;
    }
    return texte;
}

std::string legende_mots(const FiltreRegistre& filtre, const std::vector<std::string>& mots) {
    std::vector<std::pair<std::string, Valeur>> valeurs;
    for (std::size_t i = 0; i < mots.size(); ++i) {
        if (mots[i].rfind("--", 0) != 0) continue;
        const OptionFiltre* o = registre_option(filtre, mots[i].substr(2));
        if (o == nullptr) continue;
        const char* texte = "";
        if (o->genre != GenreOption::Drapeau) {
            // The next word is consumed as the value even if it starts with "--". An option left
            // without one ends the reading, and what was read before it is still used.
            if (i + 1 >= mots.size()) break;
            texte = mots[++i].c_str();
        }
        Valeur v;
        std::string erreur;
        if (registre_lire_valeur(*o, texte, &v, &erreur)) valeurs.emplace_back(o->nom, v);
    }
    return legende_valeurs(filtre, valeurs);
}

std::string legende_etape(const std::string& filtre, const std::vector<std::string>& mots) {
    const FiltreRegistre* f = registre_trouver(filtre);
    if (f == nullptr) return filtre;
    const std::string reglages = legende_mots(*f, mots);
    return reglages.empty() ? std::string(f->titre) : std::string(f->titre) + " — " + reglages;
}
