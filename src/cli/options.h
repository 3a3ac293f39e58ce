// The command line of atelier-cli read into a Demande: the chain of filters
// with their checked settings, the options of every run, the file arguments.
//
//   atelier-cli FILTER [OPTIONS] [, FILTER [OPTIONS]]... INPUT OUTPUT
//   atelier-cli FILTER [OPTIONS] [, FILTER [OPTIONS]]... --output-dir DIR INPUT...
//
// A lone "," between two filters chains them: each runs on the previous
// one's result, in memory. No option value or list is a lone comma (lists
// refuse empty items), and a file named "," is written "./," (or after
// "--", which ends the options: every word after it is a file), so the
// separator cannot be taken for either.
#pragma once

#include <string>
#include <vector>

#include "traitement/demande.h"

// The chain separator, an argument of its own.
inline constexpr const char* SEPARATEUR_CHAINE = ",";

// An option every filter takes.
struct OptionCommune {
    const char* nom;
    const char* valeur;  // placeholder; nullptr for a flag
    const char* aide;
};
// In the order of the help.
const std::vector<OptionCommune>& options_communes();

// The options every filter takes, as "--name VALUE  what it does" lines for
// the help.
std::string aide_options_communes();

// Reads argv (argv[1] is the first filter's name). False with the message
// of a usage error.
bool lire_commande(int argc, char** argv, Demande* commande, std::string* message);

// "blur , edges": the chain's filter names, for timings and messages.
std::string noms_chaine(const Demande& commande);
