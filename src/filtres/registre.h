// Registry of the filters by name, with their options, valid ranges and
// defaults, shared by the command-line tool and the benchmarks so that both
// run the filters exactly as the command window does. Each entry builds the
// call of the fast version and of the reference version from its settings.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class GenreOption {
    Entier,        // one integer in min..max
    Reel,          // one finite number in min_reel..max_reel
    Choix,         // one of noms
    ListeEntiers,  // comma-separated integers, each in min..max (nombre of them, or at least one)
    ListeChoix,    // comma-separated names out of noms, at least one
    Drapeau,       // takes no value
};

struct OptionFiltre {
    const char* nom = nullptr;  // long option name, without the leading "--"
    GenreOption genre = GenreOption::Drapeau;
    const char* valeur = nullptr;  // placeholder shown in the help ("N", "D", "NAME", ...)
    const char* aide = nullptr;    // what the option sets
    const char* defaut = nullptr;  // default as it would be typed; nullptr when there is none
    long long min = 0, max = 0;            // Entier, ListeEntiers
    double min_reel = 0, max_reel = 0;     // Reel
    std::vector<const char*> noms;         // Choix, ListeChoix
    int nombre = 0;                        // ListeEntiers: exact count, 0 for any count >= 1
    const char* note = nullptr;            // what happens over the range, for the listing
};

// A checked option value. Entier and Choix keep their value (a choice as its
// index in noms) in entiers[0]; lists keep every item in order.
struct Valeur {
    std::vector<long long> entiers;
    double reel = 0;
    bool donnee = false;  // given by the user, not a default
};

// The settings of one run: every option that was given or has a default.
struct Reglages {
    std::map<std::string, Valeur> valeurs;
    bool a(const std::string& nom) const { return valeurs.count(nom) != 0; }
    bool donnee(const std::string& nom) const { return a(nom) && valeurs.at(nom).donnee; }
    long long entier(const std::string& nom) const { return valeurs.at(nom).entiers.at(0); }
    double reel(const std::string& nom) const { return valeurs.at(nom).reel; }
    const std::vector<long long>& liste(const std::string& nom) const { return valeurs.at(nom).entiers; }
};

enum class Version { Rapide, Reference };

// A filter call with its parameters bound: reads src, writes dst.
using Appel = std::function<void(GdkPixbuf* src, GdkPixbuf* dst)>;

struct FiltreRegistre {
    const char* nom;
    const char* resume;                  // one line: what it does, which library function runs
    std::vector<OptionFiltre> options;
    // Option sets the benchmarks run (as typed on the command line, "" for
    // the defaults); the first is also the example in the help.
    std::vector<const char*> exemples;
    // Checks what the single values cannot show (exclusive or required
    // options); returns the message, empty when the settings are fine.
    std::string (*verifier)(const Reglages&);
    Appel (*preparer)(const Reglages&, Version);
};

// Every filter, in the order of the listing.
const std::vector<FiltreRegistre>& registre_filtres();
// The filter of that name, or nullptr.
const FiltreRegistre* registre_trouver(const std::string& nom);
const OptionFiltre* registre_option(const FiltreRegistre& filtre, const std::string& nom);

// Parses and checks one option value given as text; on failure returns false
// with a message naming the option, the value and the valid range.
bool registre_lire_valeur(const OptionFiltre& option, const char* texte, Valeur* valeur, std::string* erreur);
// Builds the settings from (option name, text) pairs, later pairs winning:
// checks each value, adds the defaults, checks required and exclusive
// options. On failure returns false with the message.
bool registre_regler(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, std::string>>& donnees,
                     Reglages* reglages, std::string* erreur);
// Same from an option text such as "--kernels 11,12 --max" (the examples).
bool registre_regler_texte(const FiltreRegistre& filtre, const std::string& texte, Reglages* reglages,
                           std::string* erreur);

// "0..255", "any finite number", "croix|sobel|...", for help texts.
std::string registre_domaine(const OptionFiltre& option);
// The whole listing: filters, options, ranges, defaults.
std::string registre_liste();
