// "-" as INPUT or OUTPUT: the picture comes from standard input or goes to
// standard output, so that atelier-cli sits in a pipeline.
#pragma once

#include <string>

#include "image/chargement.h"
#include "traitement/demande.h"

// Before any filter runs: keeps standard output for the picture and sends
// whatever else would be printed there (the filters' traces) to standard
// error, so that the picture's bytes are all a reader gets. False with a
// message when standard output cannot be used.
bool reserver_sortie_standard(std::string* message);

// Reads the whole of standard input and decodes it with the loader's checks.
// Chargement::chemin is "standard input".
Chargement lire_entree_standard(const OptionsChargement& options);

// Encodes 'image' and writes it to the standard output kept by
// reserver_sortie_standard. False with "cannot write standard output: ...".
bool ecrire_sortie_standard(GdkPixbuf* image, const Format& format, const Encodage& encodage, std::string* message,
                            const Metadonnees* meta = nullptr, std::string* avertissement = nullptr);
