// Registry of the filters by name, with their options, valid ranges and
// defaults, and of how the command window offers them: the one place that
// names filters, kernel families, blur orders, ranges and starting values.
// The command-line tool, the benchmarks and the window's handlers all build
// their settings here, so the three run the filters the same way. Each entry
// builds the call of the fast version and of the reference version from its
// settings.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "filtres/noyaux.h"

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
    bool noyaux = false;                   // Entier, ListeEntiers: 3x3 kernels, by identifier or name
    // Where the command window starts elsewhere than the default, the value
    // it starts with, as it would be typed ("" for an empty list).
    const char* depart_fenetre = nullptr;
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

// Runs a prepared call and says whether it succeeded. False when the filter
// ran out of memory: it has printed its message and left dst as it was
// (filtres/manque_memoire.h), or an allocation failed on the calling thread
// (std::bad_alloc, caught here; dst may then be partly written, so the
// caller discards it).
bool registre_appeler(const Appel& appel, GdkPixbuf* src, GdkPixbuf* dst);

struct FiltreRegistre {
    const char* nom;
    const char* resume;                  // one line, in plain words: what it does
    std::vector<OptionFiltre> options;
    // Option sets the benchmarks run (as typed on the command line, "" for
    // the defaults); the first is also the example in the help.
    std::vector<const char*> exemples;
    // Checks what the single values cannot show (exclusive or required
    // options); returns the message, empty when the settings are fine.
    std::string (*verifier)(const Reglages&);
    Appel (*preparer)(const Reglages&, Version);
    const char* voir_aussi = nullptr;    // the library functions that run, for the help's "see also"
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
// What an option sets, its range, its default and what the window offers,
// as the listing, the help and the manual page say it.
std::string registre_description_option(const FiltreRegistre& filtre, const OptionFiltre& option);

// ---------------------------------------------------------------------------
// Kernel families and blur tables, in the orders the window offers them.

// A directional kernel family: direction d (0..7) is kernel base + d. The
// name is the option value and the suffix of the window's choice buttons
// (radiobutton_canny_sobel), the title what the kernel tooltips show.
struct FamilleNoyaux {
    const char* nom;
    const char* titre;
    int base;
};
// The six families in the order of every family choice of the window and of
// the notebook pages: croix, sobel, scharr, prewitt_a, prewitt_b, kirsch.
const std::vector<FamilleNoyaux>& registre_familles();
// The family of that option name, or nullptr.
const FamilleNoyaux* registre_famille(const std::string& nom);

// Direction names 0..7 (N, NO, O, SO, S, SE, E, NE): option values and the
// suffix of the smart blur's check buttons (checkbutton_smart_NO).
const std::vector<const char*>& registre_directions();

// The identifiers of the kernel notebook's page: the six families in order,
// then the kernels before the first family. False outside 0..6.
bool registre_page_noyaux(int page, int* premier, int* dernier);
// "Sobel direction 3 (14)", "laplacien carré (0)": the kernel's tooltip.
std::string registre_nom_noyau(int id);
// The name a kernel is typed with on the command line: "sobel-3",
// "laplacien_carre". Empty outside 0..50.
std::string registre_nom_court_noyau(int id);
// The kernels a typed name stands for, in direction order: an identifier
// ("14"), a short name ("sobel-3"), a family and a direction name
// ("sobel-SO"), or a family alone for its eight ("sobel"); any case.
// False when the name is none of these.
bool registre_noyaux_nommes(const std::string& nom, std::vector<int>* ids);

// A blur table with its name. The list is in the order of the blur command's
// grid (icons 01..06), which is also the order of the options' names.
struct FlouNomme {
    const char* nom;
    const FiltreFlou* table;
};
const std::vector<FlouNomme>& registre_flous();
// The Canny command's smoothing choices radiobutton_canny_blur1..6 as
// indices into registre_flous(): the kernel library's order.
const std::vector<int>& registre_flous_canny();

// ---------------------------------------------------------------------------
// The command window's sliders and spin buttons.

// A widget that sets one option of one filter, with the range, increments
// and display the window gives it. It starts at the option's window start
// (registre_depart_fenetre).
struct ReglageFenetre {
    const char* widget;  // identifier in the interface file
    const char* filtre;  // registry filter name
    const char* option;  // option of that filter
    bool curseur;        // a slider (GtkHScale); otherwise a spin button
    int chiffres;        // decimals shown beside a slider; -1: not set
    int arrondi;         // decimals a slider rounds the user's values to; -1: not set
    double min, max, pas, page;
};
// Every slider and spin button of the command window.
const std::vector<ReglageFenetre>& registre_reglages_fenetre();
// The one of that widget identifier, or nullptr.
const ReglageFenetre* registre_reglage_fenetre(const std::string& widget);
// The window's reading of that option of that filter, or nullptr.
const ReglageFenetre* registre_reglage_option(const std::string& filtre, const std::string& option);
// The value a widget starts with: the option's default.
double registre_depart_fenetre(const ReglageFenetre& reglage);
// The text the window starts an option with: depart_fenetre if it has one,
// else the default (nullptr when there is neither).
const char* registre_texte_depart_fenetre(const OptionFiltre& option);
