// The registry of the filters: every description (filtres/description.h,
// one NAME_description.cpp beside each filter's code), in the order of the
// listing, and what reads them: parsing and checking option values, building
// a run's settings, the listing and help texts. The command-line tool, the
// benchmarks and the window's commands all build their settings here, so
// the three run the filters the same way.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <utility>
#include <vector>

#include "filtres/description.h"
#include "filtres/noms_noyaux.h"

// Runs a prepared call and says whether it succeeded. False when the filter
// ran out of memory: it has printed its message and left dst as it was
// (filtres/manque_memoire.h), or an allocation failed on the calling thread
// (std::bad_alloc, caught here; dst may then be partly written, so the
// caller discards it).
bool registre_appeler(const Appel& appel, GdkPixbuf* src, GdkPixbuf* dst);

// Every filter, in the order of the listing (their rang).
const std::vector<FiltreRegistre>& registre_filtres();
// The filter of that name, or nullptr.
const FiltreRegistre* registre_trouver(const std::string& nom);
const OptionFiltre* registre_option(const FiltreRegistre& filtre, const std::string& nom);

// Parses and checks one option value given as text; on failure returns false
// with a message naming the option, the value and the valid range.
bool registre_lire_valeur(const OptionFiltre& option, const char* texte, Valeur* valeur, std::string* erreur);
// Checks a value read from the window against the option's range.
bool registre_verifier_valeur(const OptionFiltre& option, const Valeur& valeur, std::string* erreur);
// Builds the settings from checked values (option name, value), later ones
// winning: adds the defaults, makes the filter's settings struct, checks
// required and exclusive options. On failure returns false with the message.
bool registre_regler_valeurs(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, Valeur>>& valeurs,
                             Reglages* reglages, std::string* erreur);
// The same from (option name, text) pairs, each value parsed and checked
// first (registre_lire_valeur).
bool registre_regler(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, std::string>>& donnees,
                     Reglages* reglages, std::string* erreur);
// Same from an option text such as "--kernels 11,12 --max" (the examples).
bool registre_regler_texte(const FiltreRegistre& filtre, const std::string& texte, Reglages* reglages,
                           std::string* erreur);

// "0..255", "any finite number", "croix|sobel|...", for help texts.
std::string registre_domaine(const OptionFiltre& option);

// A word as typed, for a message: one of more than 64 bytes cut to its
// first characters and its length ("77777...7... (900000 bytes)"), so that
// a message stays readable whatever was typed or read from a file.
std::string registre_abrege(const std::string& mot);
// The whole listing: filters, options, ranges, defaults.
std::string registre_liste();
// What an option sets, its range, its default and what the window offers,
// as the listing, the help and the manual page say it.
std::string registre_description_option(const FiltreRegistre& filtre, const OptionFiltre& option);

// The text the window starts an option with: depart_fenetre if it has one,
// else the default (nullptr when there is neither).
const char* registre_texte_depart_fenetre(const OptionFiltre& option);
// The same, checked (false when there is neither or it does not read).
bool registre_valeur_depart_fenetre(const OptionFiltre& option, Valeur* valeur);
