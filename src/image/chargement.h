// Reading a picture file as the window and the command-line tool both do:
// only regular files, only pictures whose size stays under a limit, and
// pictures that the decoder returns although their data stops early are
// flagged as incomplete instead of passing silently.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "image/metadonnees.h"
#include "image/pixbuf_owner.h"

// Largest picture read unless the user raises the limit: 100 megapixels.
constexpr guint64 CHARGEMENT_MAX_PIXELS_DEFAUT = 100'000'000;

// Environment variable through which the window's user sets the limit.
constexpr const char* CHARGEMENT_VARIABLE_MAX_PIXELS = "ATELIER_MAX_PIXELS";

struct OptionsChargement {
    guint64 max_pixels = CHARGEMENT_MAX_PIXELS_DEFAUT;  // width x height at most
    bool strict = false;                                // refuse incomplete pictures too
    bool redresser = true;                              // turned upright by the EXIF orientation
};

// Why a file was not read.
enum class RefusChargement {
    Aucun,         // read (perhaps incomplete: see Chargement::incomplete)
    Introuvable,   // cannot be opened (missing, no permission, ...)
    PasUnFichier,  // a folder, a FIFO, a device or a socket
    TropGrande,    // the header's size exceeds max_pixels
    Illisible,     // not a picture the decoder reads, or nothing decoded
    Incomplete,    // decoded in part, refused because strict
    TropLourde,    // more bytes than any picture within max_pixels needs
    Memoire,       // not enough memory to read or decode it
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
    std::string raison_francaise;  // the same reason in French, from its code
    bool incomplete = false;       // the data ends early or is damaged
    std::string defaut;            // incomplete: what is wrong (English)
    std::string defaut_francais;   // the same in French, when the decoder's words are not used
    guint64 octets = 0;            // TropLourde: the bytes found; Memoire: the bytes asked for
    guint64 octets_max = 0;        // TropLourde: the most a picture within the limit needs
    bool octets_au_moins = false;  // TropLourde: the reading stopped there (a stream, a file that grew)
    Metadonnees metadonnees;       // EXIF and ICC profile, to write with the result

    // Why the file was refused, or what is missing from it, in English
    // ("it is a FIFO, not a regular file"), without the file's name.
    std::string explication() const;
    // The same in French, for the window's dialogs.
    std::string explication_fr() const;
    // What is wrong with an incomplete picture, in French, alone.
    std::string defaut_fr() const;
};

// Reads 'chemin'. Refuses anything but a regular file before reading a byte
// (a FIFO would block, a device never end), and a file of more bytes than
// chargement_octets_max(options.max_pixels) before allocating anything. The
// bytes go to a GdkPixbufLoader as they are read: the format is told by the
// first bytes, and a picture whose header announces more than
// options.max_pixels is refused there, before its pixels are allocated. A
// picture whose data ends before its end marker (JPEG, PNG), whose decoder
// reports an error or leaves rows undecoded (damaged PNG or JPEG data) is
// kept with 'incomplete' set, the rows never decoded painted grey; with
// options.strict it is refused instead. Running out of memory is a refusal
// (Memoire), never an exception.
// The file's EXIF data and ICC profile come with the picture, turned upright
// by its orientation unless options.redresser is false (image/metadonnees.h).
Chargement image_charger(const char* chemin, const OptionsChargement& options = {});

// The same from an open descriptor read to its end (standard input): at
// most chargement_octets_max(options.max_pixels) bytes are kept; more is
// refused as TropLourde. 'nom' stands for the stream in messages.
Chargement image_charger_flux(int fd, const char* nom, const OptionsChargement& options = {});

// The most bytes a file holding a picture of at most 'max_pixels' pixels
// can need in any format read here (16 bytes a pixel, and 64 MiB for
// metadata); beyond it a file is refused unread.
guint64 chargement_octets_max(guint64 max_pixels);

// The size a picture file announces in its first bytes, for planning: the
// same refusal of what is not a regular file as image_charger (then false
// with *refus filled when given), nothing decoded. False also when no size
// could be read (*refus then left as it is).
bool image_lire_taille(const char* chemin, int* largeur, int* hauteur, Chargement* refus = nullptr);

// The same checks and decoding for a picture already in memory (read from a
// pipe): 'nom' stands for the file in messages. The size limit applies as
// the decoder announces the size, before the pixels are allocated.
Chargement image_charger_octets(const guchar* octets, gsize taille, const char* nom,
                                const OptionsChargement& options = {});

// What kind of file a mode describes that is not a regular one, as the
// refusals say it: "a folder", "a FIFO (named pipe)", ...; in French "un
// dossier", "un tube nommé (FIFO)", ...
const char* chargement_genre(unsigned mode);
const char* chargement_genre_fr(unsigned mode);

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
