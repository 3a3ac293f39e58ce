// Recipe files: one step per line in the command line's own words
// ("blur --kernel gaussian_blur", "pixelate --block 20 --in-place"), words
// quoted as a shell quotes them, '#' starting a comment, blank lines
// ignored. atelier-cli --recipe runs one as the chain of its steps; the
// window writes and reads the same text.
#pragma once

#include <string>
#include <vector>

#include "filtres/description.h"
#include "image/metadonnees.h"

// The words of every line, the lines joined by lone commas (the chain
// separator): "blur --kernel gaussian_blur , edges --kernels 1". False with
// the message (naming the line) when a line does not read as words or the
// file holds no step.
bool recette_mots_texte(const std::string& texte, std::vector<std::string>* mots, std::string* erreur);

// The most bytes a recipe file may hold: far more than any recipe needs
// (a step's line is some tens of bytes).
inline constexpr std::size_t RECETTE_OCTETS_MAX = std::size_t(1) << 20;

// Reads the recipe file 'chemin' into *texte: a regular file only (a FIFO,
// a device or a folder refused before a byte is read, so that none blocks
// or runs forever), of at most RECETTE_OCTETS_MAX bytes, holding UTF-8 text
// without NUL bytes. False with the reason, without the file's name, in
// English and in French.
bool recette_lire_fichier(const std::string& chemin, std::string* texte, std::string* erreur,
                          std::string* erreur_fr);

// Whether 'texte' is UTF-8 text without NUL bytes, as every recipe is;
// false with the line that is not, in English and in French.
bool recette_verifier_texte(const std::string& texte, std::string* erreur, std::string* erreur_fr);

// One step of a recipe read for the window: its filter, checked settings,
// and whether it runs in place.
struct EtapeLue {
    const FiltreRegistre* filtre = nullptr;
    Reglages reglages;
    bool sur_place = false;
};
// Reads every step, checking its filter, its options and their values as
// the command line does; false with the message naming the line.
bool recette_lire_texte(const std::string& texte, std::vector<EtapeLue>* etapes, std::string* erreur);

// The key of the PNG text chunk holding the recipe of the picture.
inline constexpr const char* RECETTE_CLE_PNG = PROVENANCE_CLE_PNG;
// The recipe as written into a picture file (image/metadonnees.h: a PNG's
// text chunk, a JPEG's comment, a TIFF's ImageDescription): the comment
// line PROVENANCE_DEBUT begins, then one line per step; plain ASCII.
std::string recette_texte_fichier(const std::vector<std::string>& lignes);

// One line of a recipe file for a step.
std::string recette_ligne(const std::string& filtre, const std::vector<std::string>& mots, bool sur_place);
