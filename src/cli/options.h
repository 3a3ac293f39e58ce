// The command line of atelier-cli read into a Commande: the chain of filters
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

#include <optional>
#include <string>
#include <vector>

#include "cli/formats.h"
#include "filtres/registre.h"
#include "image/chargement.h"

// The chain separator, an argument of its own.
inline constexpr const char* SEPARATEUR_CHAINE = ",";

// One filter of the chain with its settings.
struct Etape {
    const FiltreRegistre* filtre = nullptr;
    Reglages reglages;
    // --in-place: the step reads and writes the same picture, as the window
    // runs a filter from a picture into itself.
    bool sur_place = false;
};

struct Commande {
    std::vector<Etape> etapes;
    std::vector<std::string> fichiers;  // INPUT OUTPUT, or the inputs of a batch
    Encodage encodage;
    bool qualite_donnee = false;      // --quality
    bool compression_donnee = false;  // --compression
    int repetitions = 1;              // --repeat
    bool temps = false;               // --time
    bool reference = false;           // --reference
    const Format* format = nullptr;   // --format
    std::optional<std::string> dossier_sortie;  // --output-dir: a batch
    bool remplacer = false;           // --overwrite
    int travaux = 0;                  // --jobs: pictures at once in a batch; 0 for the cores
    guint64 memoire = 0;              // --memory: bytes the batch's pictures in flight may take; 0 for the default
    std::optional<std::string> etapes_canny;  // --stages DIR
    OptionsChargement lecture;        // --max-pixels, --strict
    bool bavard = false;              // --verbose: the filters' traces on standard error
    bool silencieux = false;          // --quiet: no warnings, no progress
    bool depouiller = false;          // --strip: no EXIF, no colour profile written
};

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
bool lire_commande(int argc, char** argv, Commande* commande, std::string* message);

// "blur , edges": the chain's filter names, for timings and messages.
std::string noms_chaine(const Commande& commande);
