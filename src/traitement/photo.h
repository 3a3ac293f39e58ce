// What a run of the filters carries from a picture read to the picture written,
// beside the filtered pixels: the EXIF data and colour profile (unless
// --strip), and the alpha channel where the output's format holds it. The
// filters write RGB at the positions they read, so the input's alpha stays
// right for their result. What the output cannot hold is said once a run.
#pragma once

#include <string>
#include <vector>

#include "image/chargement.h"
#include "image/pixbuf_owner.h"
#include "traitement/demande.h"
#include "traitement/formats.h"

struct Accompagnement {
    Metadonnees meta;
    std::vector<guchar> alpha;  // one byte a pixel, row by row; empty when not kept
    int largeur = 0, hauteur = 0;
};

// Taken from 'lu' (read from 'nom', as messages name it) for an output of
// 'format', before the chain runs. Appends to *avertissements (one line
// each, without the program's name) what the output will lack, each kind
// once a run: "alpha dropped", "16-bit input read as 8-bit", metadata a
// format cannot hold.
// With 'avertissements_fr', the same lines in French, naming the file as
// 'nom_fr' does.
Accompagnement accompagnement_lire(const Demande& c, const Chargement& lu, const Format& format,
                                   const std::string& nom, std::vector<std::string>* avertissements,
                                   const std::string& nom_fr = std::string(),
                                   std::vector<std::string>* avertissements_fr = nullptr);

// A new batch of the same process (the window's): each kind of warning is
// said once again.
void accompagnement_nouveau_lot();

// The alpha channel of 'image' into 'a' (nothing without one): what a PNG
// or TIFF result of it carries.
void accompagnement_alpha(GdkPixbuf* image, Accompagnement* a);

// The result with the input's alpha put back (a new picture with alpha), or
// the result itself when there is none to put back. Null when memory runs
// out.
PixbufPtr accompagnement_appliquer(const Accompagnement& a, PixbufPtr resultat);
