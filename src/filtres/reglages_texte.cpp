// Settings back to the command line's words.
#include "filtres/reglages_texte.h"

#include <glib.h>

#include <cstring>

#include "filtres/noms_noyaux.h"
#include "filtres/registre.h"

namespace {

// The shortest decimal text g_ascii_strtod reads back as d.
std::string texte_reel(double d) {
    char tampon[G_ASCII_DTOSTR_BUF_SIZE];
    // Seventeen significant digits identify any finite double, so the loop returns by then at the
    // latest. 0.1 already matches at one digit, while 0.25 fails as "0.2" and returns at two.
    for (int chiffres = 1; chiffres <= 17; ++chiffres) {
        char format[8];
        g_snprintf(format, sizeof format, "%%.%dg", chiffres);
        g_ascii_formatd(tampon, sizeof tampon, format, d);
        if (g_ascii_strtod(tampon, nullptr) == d) return tampon;
    }
    // Reached only by a NaN, which compares unequal even to itself.
    return g_ascii_dtostr(tampon, sizeof tampon, d);
}

// The family whose eight kernels, direction 0 to 7, start at ids[debut], if any.
const FamilleNoyaux* famille_entiere(const std::vector<long long>& ids, std::size_t debut) {
    // The subtraction is unsigned, so debut must not exceed ids.size(); the caller passes an index
    // inside the list.
    if (ids.size() - debut < 8) return nullptr;
    for (const FamilleNoyaux& f : registre_familles()) {
        bool entiere = true;
        // With base 8, only 8, 9, ... 15 in that order match; a gap or a swap stops the scan of
        // this family.
        for (int d = 0; d < 8 && entiere; ++d) entiere = ids[debut + static_cast<std::size_t>(d)] == f.base + d;
        if (entiere) return &f;
    }
    return nullptr;
}

std::string texte_valeur(const OptionFiltre& o, const Valeur& v) {
    std::string texte;
    switch (o.genre) {
        case GenreOption::Drapeau:
            return texte;
        case GenreOption::Reel:
            return texte_reel(v.reel);
        case GenreOption::Entier:
        case GenreOption::ListeEntiers:
        case GenreOption::Choix:
        case GenreOption::ListeChoix:
            for (std::size_t i = 0; i < v.entiers.size(); ++i) {
                const long long n = v.entiers[i];
                // The comma goes before each item but the first, so 3 and 5 give "3,5".
                if (!texte.empty()) texte += ',';
                if (o.noyaux) {
                    // A family's eight directions in order read back from its name alone.
                    const FamilleNoyaux* famille = famille_entiere(v.entiers, i);
                    if (famille != nullptr) {
                        texte += famille->nom;
                        // Seven here and one from the loop's own increment step past the eight
                        // kernels: from i = 0 the next item is 8.
                        i += 7;
                        continue;
                    }
                }
                const bool nom = o.genre == GenreOption::Choix || o.genre == GenreOption::ListeChoix;
                // An index outside the option's names falls through to the kernel's short name,
                // then to the plain number.
                if (nom && n >= 0 && n < static_cast<long long>(o.noms.size()))
                    texte += o.noms[static_cast<std::size_t>(n)];
                else if (o.noyaux && !registre_nom_court_noyau(static_cast<int>(n)).empty())
                    texte += registre_nom_court_noyau(static_cast<int>(n));  // "sobel-3", read as 14
                else
                    texte += std::to_string(n);
            }
            return texte;
    }
    return texte;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> registre_textes_reglages(const FiltreRegistre& filtre,
                                                                          const Reglages& reglages) {
    std::vector<std::pair<std::string, std::string>> textes;
    for (const OptionFiltre& o : filtre.options) {
        const auto v = reglages.valeurs.find(o.nom);
        // Values absent or merely defaulted are skipped, so the text holds just what was given.
        if (v == reglages.valeurs.end() || !v->second.donnee) continue;
        textes.emplace_back(o.nom, texte_valeur(o, v->second));
    }
    return textes;
}

std::vector<std::string> registre_mots_reglages(const FiltreRegistre& filtre, const Reglages& reglages) {
    std::vector<std::string> mots;
    for (const OptionFiltre& o : filtre.options) {
        const auto v = reglages.valeurs.find(o.nom);
        if (v == reglages.valeurs.end() || !v->second.donnee) continue;
        mots.push_back(std::string("--") + o.nom);
        // A flag is one word; any other option adds a second, even when its text is empty.
        if (o.genre != GenreOption::Drapeau) mots.push_back(texte_valeur(o, v->second));
    }
    return mots;
}

std::string registre_mot_shell(const std::string& mot) {
    // An empty word must be quoted as '', or the shell would drop the argument.
    bool sur = !mot.empty();
    for (char c : mot)
        if (!g_ascii_isalnum(c) && std::strchr("-_.,/:=+@%", c) == nullptr) sur = false;
    if (sur) return mot;
    std::string cite = "'";
    for (char c : mot) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added, and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            cite += "'\\''";
        else
            cite += c;
    }
    return cite + "'";
}
