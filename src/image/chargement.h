// Reading a picture file as the window and the command-line tool both do:
// only regular files, only pictures whose size stays under a limit, and
// pictures that the decoder returns although their data stops early are
// flagged as incomplete instead of passing silently.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "image/pixbuf_owner.h"

// Largest picture read unless the user raises the limit: 100 megapixels.
constexpr guint64 CHARGEMENT_MAX_PIXELS_DEFAUT = 100'000'000;

// Environment variable through which the window's user sets the limit.
constexpr const char* CHARGEMENT_VARIABLE_MAX_PIXELS = "ATELIER_MAX_PIXELS";

struct OptionsChargement {
    guint64 max_pixels = CHARGEMENT_MAX_PIXELS_DEFAUT;  // width x height at most
    bool strict = false;                                // refuse incomplete pictures too
};

// Why a file was not read.
enum class RefusChargement {
    Aucun,         // read (perhaps incomplete: see Chargement::incomplete)
    Introuvable,   // cannot be opened (missing, no permission, ...)
    PasUnFichier,  // a folder, a FIFO, a device or a socket
    TropGrande,    // the header's size exceeds max_pixels
    Illisible,     // not a picture the decoder reads, or nothing decoded
    Incomplete,    // decoded in part, refused because strict
};

// The outcome of one read. 'image' is set exactly when 'refus' is Aucun.
struct Chargement {
    PixbufPtr image;
    RefusChargement refus = RefusChargement::Aucun;
    std::string chemin;
    std::string genre;             // PasUnFichier: "a folder", "a FIFO", ...
    int largeur = 0, hauteur = 0;  // size read from the header, when known
    guint64 limite = 0;            // TropGrande: the limit applied
    std::string raison;            // the system's or the decoder's own words
    bool incomplete = false;       // the data ends early or is damaged
    std::string defaut;            // incomplete: what is wrong (English)

    // Why the file was refused, or what is missing from it, in English
    // ("it is a FIFO, not a regular file"), without the file's name.
    std::string explication() const;
    // The same in French, for the window's dialogs.
    std::string explication_fr() const;
    // What is wrong with an incomplete picture, in French, alone.
    std::string defaut_fr() const;
};

// Reads 'chemin'. Refuses anything but a regular file before reading a byte
// (a FIFO would block, a device never end), reads the size from the header
// (gdk_pixbuf_get_file_info) and refuses pictures above options.max_pixels
// before decoding, then decodes with a GdkPixbufLoader. A picture whose
// data ends before its end marker (JPEG, PNG) or that the decoder reports as
// damaged is kept with 'incomplete' set, the rows never decoded painted grey;
// with options.strict it is refused instead.
Chargement image_charger(const char* chemin, const OptionsChargement& options = {});

// The same checks and decoding for a picture already in memory (read from a
// pipe): 'nom' stands for the file in messages. The size limit applies as
// the decoder announces the size, before the pixels are allocated.
Chargement image_charger_octets(const guchar* octets, gsize taille, const char* nom,
                                const OptionsChargement& options = {});

// The window's limit: ATELIER_MAX_PIXELS when it holds a positive whole
// number, else the default. 'message' receives a complaint about an
// unusable value (empty when the variable is unset or fine).
guint64 chargement_max_pixels_environnement(std::string* message);

// Whether 'donnees' holds a JPEG stream through its end-of-image marker,
// walking the marker segments (so the markers of an embedded thumbnail do not
// count). Data that is not JPEG gives true.
bool chargement_jpeg_complet(const guchar* donnees, gsize taille);

// Whether 'donnees' holds a PNG stream through its IEND chunk, walking the
// chunks by their lengths. Data that is not PNG gives true.
bool chargement_png_complet(const guchar* donnees, gsize taille);
