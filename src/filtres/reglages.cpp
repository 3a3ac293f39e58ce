// Option values: parsing the text the command line gives, checking the
// values the window reads, building a run's settings, and the listing.
#include <glib.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "filtres/registre.h"

namespace {

// A number as a user would type it ("0.1", "10"), whatever the locale.
std::string texte_reel(double d) {
    // g_ascii_formatd writes a point as decimal separator in every locale; ten significant digits
    // hide the binary tail of a value such as 0.1.
    char texte[G_ASCII_DTOSTR_BUF_SIZE];
    return g_ascii_formatd(texte, sizeof texte, "%.10g", d);
}

}  // namespace

std::string registre_abrege(const std::string& mot) {
    constexpr std::size_t LONG_MAX_MOT = 64, DEBUT = 48;
    if (mot.size() <= LONG_MAX_MOT) return mot;
    // mot[n] is the first byte to be dropped. If it continues a character (bits 10xxxxxx), the cut
    // moves back to that character's first byte: for a two-byte character at 47 and 48, n goes
    // from 48 to 47 and the whole character is left out.
    std::size_t n = DEBUT;
    while (n > 0 && (static_cast<unsigned char>(mot[n]) & 0xC0) == 0x80) --n;  // not inside a UTF-8 character
    return mot.substr(0, n) + "... (" + std::to_string(mot.size()) + " bytes)";
}

namespace {

// Shortens the word before quoting it, so messages built with it stay bounded in length.
std::string entre_guillemets(const std::string& texte) {
    std::string s(1, '\'');
    s += registre_abrege(texte);
    s += '\'';
    return s;
}

// Trims spaces only, not tabs. A text of nothing but spaces becomes empty, which the list parser
// then reports as an empty item.
std::string sans_espaces(const std::string& texte) {
    const std::size_t debut = texte.find_first_not_of(' ');
    if (debut == std::string::npos) return std::string();
    const std::size_t fin = texte.find_last_not_of(' ');
    return texte.substr(debut, fin - debut + 1);
}

// Keeps empty pieces so that the caller can refuse them: "1,,3" gives "1", "" and "3", and a final
// comma gives a last empty piece. The result holds at least one piece, even for an empty text.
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

// The position found is what gets stored as the option's value, so the order of noms is part of
// its meaning. Case is ignored for ASCII letters only; -1 means no match.
int indice_nom(const OptionFiltre& o, const std::string& texte) {
    for (std::size_t i = 0; i < o.noms.size(); ++i)
        if (g_ascii_strcasecmp(o.noms[i], texte.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

// Only the full int range gets the long wording; a range open on one side is still printed with
// both numbers.
std::string plage_entiers(long long min, long long max) {
    if (max == INT_MAX && min == INT_MIN) return "any integer from " + std::to_string(min) + " to " + std::to_string(max);
    return std::to_string(min) + ".." + std::to_string(max);
}

// Parses, then checks the inclusive range, with a different message for each failure. For kernel
// options the callers have already tried the text as a name, so the message here can say that it
// is neither an identifier nor a name.
bool lire_un_entier(const OptionFiltre& o, const std::string& texte, long long* v, std::string* erreur) {
    const std::string qui = std::string("--") + o.nom + ": ";
    const std::string plage = plage_entiers(o.min, o.max);
    if (!lire_entier_texte(texte, v)) {
        if (o.noyaux)
            *erreur = qui + entre_guillemets(texte) + " is not a kernel (valid: identifiers " + plage +
                      " or names such as sobel-0, sobel-NE, or sobel for its eight; atelier-cli --kernels lists them)";
        else
            *erreur = qui + entre_guillemets(texte) + " is not an integer (valid: " + plage + ")";
        return false;
    }
    if (*v < o.min || *v > o.max) {
        *erreur = qui + registre_abrege(texte) + " is out of range (valid: " + plage + ")";
        return false;
    }
    return true;
}


// "the window offers 10..70" when the window's range is narrower than the
// option's, joined to the option's own note.
std::string note_option(const OptionFiltre& o) {
    std::string note;
    const ControleFenetre& r = o.fenetre;
    // Only these two controls have a range to compare. An integer option is compared by min and
    // max, and other kinds by min_reel and max_reel.
    const bool reglable = r.genre == GenreControle::Curseur || r.genre == GenreControle::Spin;
    const bool entier = o.genre == GenreOption::Entier;
    if (reglable && (entier ? (r.min != o.min || r.max != o.max) : (r.min != o.min_reel || r.max != o.max_reel)))
        note = "the window offers " + std::to_string(static_cast<long long>(r.min)) + ".." +
               std::to_string(static_cast<long long>(r.max));
    if (o.note) note += (note.empty() ? "" : "; ") + std::string(o.note);
    return note;
}

// The settings from values already checked one by one.
bool regler_verifiees(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, Valeur>>& valeurs,
                      Reglages* reglages, std::string* erreur) {
    // Built aside and moved out at the end, so a failure leaves the caller's settings untouched.
    Reglages r;
    // A repeated name overwrites the earlier value: 10 then 20 for the same option leaves 20.
    for (const auto& [nom, v] : valeurs) r.valeurs[nom] = v;
    for (const OptionFiltre& o : filtre.options) {
        if (r.a(o.nom) || o.defaut == nullptr) continue;
        Valeur v;
        if (!registre_lire_valeur(o, o.defaut, &v, erreur)) return false;  // a faulty table, caught by the tests
        // registre_lire_valeur marks whatever it parses as given; clearing the mark keeps a
        // default distinguishable from a value the user supplied.
        v.donnee = false;
        r.valeurs[o.nom] = v;
    }
    // Runs once the defaults are in, so the typed settings are made from the complete set.
    // verifier comes after it and sees the result; an empty message means accepted.
    filtre.typer(&r);
    const std::string message = filtre.verifier(r);
    if (!message.empty()) {
        *erreur = message;
        return false;
    }
    *reglages = std::move(r);
    return true;
}

}  // namespace

// Also supplies the "valid:" part of the error messages, so a change of wording here shows in them
// as well as in the help.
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
            // DBL_MAX at an end of the range stands for no limit there, and is worded instead of
            // printed.
            if (o.min_reel == -DBL_MAX && o.max_reel == DBL_MAX) return "any finite number";
            if (o.max_reel == DBL_MAX) return "any finite number >= " + std::to_string(static_cast<long long>(o.min_reel));
            return texte_reel(o.min_reel) + ".." + texte_reel(o.max_reel);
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
            // registre_lire_valeur cuts this exact beginning off by its length to name the choices
            // alone; change the two together.
            return "comma-separated names out of " + noms;
        case GenreOption::Drapeau:
            return "no value";
    }
    return std::string();
}


// Parses into a local value and copies it out only on success, so *valeur is unchanged after a
// failure. A null text is read as an empty one.
bool registre_lire_valeur(const OptionFiltre& o, const char* texte_c, Valeur* valeur, std::string* erreur) {
    const std::string texte = texte_c ? texte_c : "";
    const std::string qui = std::string("--") + o.nom + ": ";
    Valeur v;
    switch (o.genre) {
        case GenreOption::Drapeau:
            // The presence of the option is its whole value, recorded by donnee below.
            break;
        case GenreOption::Entier: {
            long long n = 0;
            std::vector<int> ids;
            // A plain integer is tried first, so digits are not looked up as a name. Anything that
            // is neither goes on to lire_un_entier, which parses again and writes the error or
            // checks the range.
            if (o.noyaux && !lire_entier_texte(texte, &n) && registre_noyaux_nommes(texte, &ids)) {
                // A name may stand for a whole family, but this option holds a single kernel; the
                // message offers the family's first as an example.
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
            // g_ascii_strtod would skip leading white space, so such a text is kept from it; fin
            // then stays null and the next test refuses it, as it does an empty text.
            const double d = texte.empty() || g_ascii_isspace(texte[0]) ? 0 : g_ascii_strtod(texte.c_str(), &fin);
            // The whole text must be consumed: "12px" stops at 'p' and is refused, rather than
            // read as 12.
            if (fin == nullptr || fin == texte.c_str() || *fin != '\0') {
                *erreur = qui + entre_guillemets(texte) + " is not a number (valid: " + plage + ")";
                return false;
            }
            // Must come before the range test: strtod accepts "nan", for which both comparisons
            // below are false, so it would pass as in range. An overflow such as "1e999" gives
            // infinity and is caught here too.
            if (!std::isfinite(d)) {
                *erreur = qui + registre_abrege(texte) + " is not a finite number (valid: " + plage + ")";
                return false;
            }
            if (d < o.min_reel || d > o.max_reel) {
                *erreur = qui + registre_abrege(texte) + " is out of range (valid: " + plage + ")";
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
            // At least one piece comes back, so an empty text is refused as an empty item rather
            // than read as an empty list.
            const std::vector<std::string> morceaux = decouper(texte);
            for (const std::string& m : morceaux) {
                if (m.empty()) {
                    *erreur = qui + entre_guillemets(texte) + " has an empty item (valid: " + registre_domaine(o) + ")";
                    return false;
                }
                long long n = 0;
                if (o.genre == GenreOption::ListeChoix) {
                    n = indice_nom(o, m);
                    // substr drops the opening words of registre_domaine's text for lists, leaving
                    // only the names after "is not one of".
                    if (n < 0) {
                        *erreur = qui + entre_guillemets(m) + " is not one of " +
                                  registre_domaine(o).substr(std::strlen("comma-separated names out of "));
                        return false;
                    }
                } else if (std::vector<int> ids; o.noyaux && !lire_entier_texte(m, &n) && registre_noyaux_nommes(m, &ids)) {
                    // One item may add several values: "sobel,3" gives the family's eight
                    // identifiers and then 3. The continue skips the single push_back below, where
                    // n holds no identifier for a name.
                    v.entiers.insert(v.entiers.end(), ids.begin(), ids.end());
                    continue;
                } else if (!lire_un_entier(o, m, &n, erreur)) {
                    return false;
                }
                v.entiers.push_back(n);
            }
            // Counted after names are expanded, so a family counts for as many values as it has
            // kernels. A nombre of 0 leaves the length free.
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

// Applies the bounds of registre_lire_valeur to a value that never was text. The shape (number of
// items) is checked first, then each item.
bool registre_verifier_valeur(const OptionFiltre& o, const Valeur& v, std::string* erreur) {
    const std::string qui = std::string("--") + o.nom + ": ";
    // Writes the message and returns false, so that a check can report and leave in one statement.
    auto hors = [&](const std::string& valeur) {
        *erreur = qui + valeur + " is out of range (valid: " + registre_domaine(o) + ")";
        return false;
    };
    switch (o.genre) {
        case GenreOption::Drapeau:
            return true;
        case GenreOption::Reel:
            // A NaN fails neither comparison, hence the separate test for a finite value.
            if (!std::isfinite(v.reel) || v.reel < o.min_reel || v.reel > o.max_reel) return hors(texte_reel(v.reel));
            return true;
        case GenreOption::Entier:
        case GenreOption::Choix:
            if (v.entiers.size() != 1) return hors("a value of " + std::to_string(v.entiers.size()) + " items");
            break;
        case GenreOption::ListeEntiers:
        case GenreOption::ListeChoix:
            // An empty list is refused even when nombre is 0, although
            // registre_valeur_depart_fenetre can return one as a starting state.
            if (v.entiers.empty() || (o.nombre > 0 && static_cast<int>(v.entiers.size()) != o.nombre))
                return hors("a list of " + std::to_string(v.entiers.size()) + " items");
            break;
    }
    // Names are stored as positions, so their bounds come from the table: with three names, 0 to 2
    // are valid. Other items are held to min and max.
    const bool noms = o.genre == GenreOption::Choix || o.genre == GenreOption::ListeChoix;
    for (long long n : v.entiers)
        if (noms ? n < 0 || n >= static_cast<long long>(o.noms.size()) : n < o.min || n > o.max)
            return hors(std::to_string(n));
    return true;
}

// Every value is looked up and checked before any setting is built, since regler_verifiees does
// not check the given values again.
bool registre_regler_valeurs(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, Valeur>>& valeurs,
                             Reglages* reglages, std::string* erreur) {
    for (const auto& [nom, v] : valeurs) {
        const OptionFiltre* o = registre_option(filtre, nom);
        if (o == nullptr) {
            *erreur = std::string(filtre.nom) + ": unknown option --" + nom;
            return false;
        }
        if (!registre_verifier_valeur(*o, v, erreur)) return false;
    }
    return regler_verifiees(filtre, valeurs, reglages, erreur);
}

// Parsing already checks each value, so the result goes straight to regler_verifiees without
// registre_verifier_valeur. The pairs keep their order, on which the rule that later ones win
// depends.
bool registre_regler(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, std::string>>& donnees,
                     Reglages* reglages, std::string* erreur) {
    std::vector<std::pair<std::string, Valeur>> valeurs;
    for (const auto& [nom, texte] : donnees) {
        const OptionFiltre* o = registre_option(filtre, nom);
        if (o == nullptr) {
            *erreur = std::string(filtre.nom) + ": unknown option --" + nom;
            return false;
        }
        Valeur v;
        if (!registre_lire_valeur(*o, texte.c_str(), &v, erreur)) return false;
        valeurs.emplace_back(nom, v);
    }
    return regler_verifiees(filtre, valeurs, reglages, erreur);
}

// Simpler than the reading of recipes: it splits at spaces without any quoting, and does not cut a
// word at '='. A value therefore cannot contain a space, and has to follow its option as a
// separate word.
bool registre_regler_texte(const FiltreRegistre& filtre, const std::string& texte, Reglages* reglages,
                           std::string* erreur) {
    std::vector<std::pair<std::string, std::string>> donnees;
    gchar** mots = g_strsplit_set(texte.c_str(), " ", -1);
    for (gchar** m = mots; *m; ++m) {
        const std::string mot = *m;
        // Two spaces in a row, or one at either end, make g_strsplit_set return empty words.
        if (mot.empty()) continue;
        if (mot.rfind("--", 0) != 0) {
            *erreur = std::string(filtre.nom) + ": " + entre_guillemets(mot) + " is not an option";
            // The array belongs to this function and is released on both ways out.
            g_strfreev(mots);
            return false;
        }
        const std::string nom = mot.substr(2);
        const OptionFiltre* o = registre_option(filtre, nom);
        std::string valeur;
        // m[1] is null after the last word, so an option at the end gets an empty value, left to
        // registre_regler to judge. The ++m steps over the value so the loop does not take it for
        // an option. An unknown name takes no value either, and is reported by registre_regler
        // unless the word after it fails first.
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
            // A flag takes nothing after its name, so no placeholder is shown for it.
            if (o.genre != GenreOption::Drapeau) ligne += std::string(" ") + o.valeur;
            texte += ligne + "  " + registre_description_option(f, o) + "\n";
        }
    }
    return texte;
}

// Builds one line by adding only the parts that exist. With the help "size", integers 1..100,
// default 10 and a slider of 10..70, it reads "size; 1..100; default 10 (the window offers
// 10..70)".
std::string registre_description_option(const FiltreRegistre&, const OptionFiltre& o) {
    std::string d = o.aide;
    if (o.genre != GenreOption::Drapeau) d += "; " + registre_domaine(o);
    if (o.defaut) d += "; default " + std::string(o.defaut);
    const std::string note = note_option(o);
    if (!note.empty()) d += " (" + note + ")";
    return d;
}

// Returns the option's own pointer, not a copy, so it must not be freed.
const char* registre_texte_depart_fenetre(const OptionFiltre& option) {
    return option.depart_fenetre != nullptr ? option.depart_fenetre : option.defaut;
}

// The parser's message is dropped: the caller learns only whether there is a usable starting
// value.
bool registre_valeur_depart_fenetre(const OptionFiltre& option, Valeur* valeur) {
    const char* texte = registre_texte_depart_fenetre(option);
    std::string erreur;
    // Has to precede the look at texte[0] below, as the pointer may be null.
    if (texte == nullptr) return false;
    // An empty list: nothing ticked.
    if (texte[0] == '\0' && (option.genre == GenreOption::ListeChoix || option.genre == GenreOption::ListeEntiers)) {
        *valeur = Valeur();
        // Returned without the parser, which would refuse the empty text as an empty item.
        return true;
    }
    return registre_lire_valeur(option, texte, valeur, &erreur);
}
