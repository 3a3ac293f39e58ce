// A run's checked settings written back as the command-line words that give
// them again: registre_regler over these words gives the same values. The
// window writes the recipe of each picture with them, and the command-line
// tool the recipe it stores in the files it writes.
#pragma once

#include <string>
#include <vector>

#include "filtres/description.h"

// The option words ("--kernel", "gaussian_blur", "--max", ...) for every
// value the settings hold that was given rather than defaulted, in the
// order of the filter's options. A number is written with the fewest digits
// that read back to the same double; kernels by their identifiers.
std::vector<std::string> registre_mots_reglages(const FiltreRegistre& filtre, const Reglages& reglages);

// The same as (option name, text) pairs, as registre_regler takes them (a
// flag's text empty).
std::vector<std::pair<std::string, std::string>> registre_textes_reglages(const FiltreRegistre& filtre,
                                                                          const Reglages& reglages);

// One word as a POSIX shell reads it: unchanged when it holds only safe
// characters, else between single quotes.
std::string registre_mot_shell(const std::string& mot);
