// Output formats of a run of the filters (atelier-cli, the window's
// batches): which file types it writes, how a format is chosen (--format or
// the output's extension) and with which encoder options.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "image/metadonnees.h"

struct Format {
    const char* extension;  // with its dot, as written on an output name
    const char* type;       // GdkPixbuf's name for the encoder
};

// ".png, .jpg, .jpeg, .tiff, .tif, .bmp": for messages.
extern const char* const FORMATS_TEXTE;
// "png|jpg|jpeg|tiff|tif|bmp": the values --format takes.
extern const char* const NOMS_FORMATS_TEXTE;

// The format of an output name by its extension (any case), or nullptr.
const Format* format_de(const std::string& chemin);
// The format a --format value names (png, jpg, jpeg, tiff, tif, bmp), or nullptr.
const Format* format_nomme(const std::string& nom);
bool est_jpeg(const Format& format);
bool est_png(const Format& format);

// The command line's JPEG quality unless --quality says otherwise.
inline constexpr int QUALITE_JPEG_DEFAUT = 90;

// How to encode: JPEG quality, PNG zlib level.
struct Encodage {
    // JPEG quality 1..100. 90 keeps a photograph's detail at a half or a
    // quarter of the size of 100, which the window keeps for its saves.
    int qualite = QUALITE_JPEG_DEFAUT;
    int compression = 1; // PNG level 0..9 (image/ecriture_png.h); 1, runs only, is the fastest
    // The recipe that made the picture, kept in the file where its format
    // has a place for it (image/metadonnees.h: PNG, JPEG, TIFF); empty: none.
    std::string recette;
};

// Encodes 'image' in memory; false with the encoder's message.
// With 'meta', its EXIF data and ICC profile go into the file where the
// format holds them (image/metadonnees.h); *avertissement says when they
// could not.
bool encoder(GdkPixbuf* image, const Format& format, const Encodage& encodage, std::string* donnees,
             std::string* message, const Metadonnees* meta = nullptr, std::string* avertissement = nullptr);
// Writes 'image' to 'chemin' through the safe writer (image/ecriture.h):
// a failure leaves the target as it was and nothing behind. False with a
// message naming the file and the reason.
// *message_fr, when given, receives the message in French.
bool ecrire_fichier(GdkPixbuf* image, const std::string& chemin, const Format& format, const Encodage& encodage,
                    std::string* message, const Metadonnees* meta = nullptr, std::string* avertissement = nullptr,
                    std::string* message_fr = nullptr);
