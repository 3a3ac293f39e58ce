// What a run of the filters is asked to do, whoever asks: the chain of
// filters with their checked settings, the options of every run, the input
// files. atelier-cli reads it from its command line (cli/options.h), the
// window builds it from a recipe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "filtres/registre.h"
#include "image/chargement.h"
#include "traitement/formats.h"

// The name that stands for standard input or output.
inline constexpr const char* NOM_FLUX = "-";
inline bool est_flux(const std::string& chemin) { return chemin == NOM_FLUX; }

// One filter of the chain with its settings.
struct Etape {
    const FiltreRegistre* filtre = nullptr;
    Reglages reglages;
    // --in-place: the step reads and writes the same picture, as the window
    // runs a filter from a picture into itself.
    bool sur_place = false;
};

struct Demande {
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
    // The filters' traces off on the threads of a batch (filtres/traces.h):
    // a batch the window runs for itself beside its own commands.
    bool traces_coupees = false;
};

// The recipe the outputs carry (Encodage::recette): the chain's steps in
// the words of a recipe file, unless --strip.
void demande_inscrire_recette(Demande* commande);

// The steps of a recipe file's text (filtres/recette_texte.h) as the
// command's chain, its other fields left as they are. False with the
// message naming the line.
bool demande_lire_recette(const std::string& texte, Demande* commande, std::string* erreur);
