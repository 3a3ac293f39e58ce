// What a photograph carries around its pixels, read with the file and
// written again with the result: its EXIF data (camera, date, author,
// orientation...) and its ICC colour profile. Read and written with
// libexiv2, which handles EXIF and ICC in JPEG, PNG and TIFF buffers alike.
//
// A picture is turned upright by its orientation as it is read (see
// image_charger); its EXIF is then written with orientation 1, the sizes it
// stores set to the result's, and without the thumbnail, which shows the
// picture as it was before the filters.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

class Metadonnees {
public:
    // Nothing to write: no EXIF, no profile.
    bool vide() const;
    bool a_exif() const;
    const std::string& profil_icc() const { return icc_; }
    // The orientation the file stored (1..8; 1 without a tag).
    int orientation_lue() const { return orientation_lue_; }
    // Bits per sample of the file (16 for a 16-bit PNG or TIFF); 8 when not
    // known. The decoder gives 8-bit pixels whatever it is.
    int bits_par_canal() const { return bits_; }
    // The pixels were turned upright: the orientation written is 1.
    bool redressee() const { return redressee_; }
    void marquer_redressee() { redressee_ = true; }
    // Drops everything (--strip).
    void effacer();
    // Drops the colour profile alone (one an encoder refuses).
    void oublier_profil() { icc_.clear(); }

    struct Exif;  // libexiv2's data, kept out of this header
private:
    friend Metadonnees metadonnees_lire(const guchar*, gsize);
    friend bool metadonnees_inscrire(const Metadonnees&, int, int, std::string*, std::string*, const std::string&);
    std::shared_ptr<const Exif> exif_;
    std::string icc_;
    int orientation_lue_ = 1;
    int bits_ = 8;
    bool redressee_ = false;
};

// Reads the metadata of an encoded picture held in memory. A file without
// any, in a format libexiv2 does not know, or whose metadata is damaged,
// gives empty metadata: the picture is read all the same. A description
// that is the provenance of a picture written here (below) is left out: it
// tells how that file was made, not the pictures made from it.
Metadonnees metadonnees_lire(const guchar* octets, gsize taille);

// The provenance of a picture written here: how it was made (the recipe of
// its filters), as plain text, in the place each format keeps for a text
// that other programs show: a PNG's tEXt chunk PROVENANCE_CLE_PNG, a JPEG's
// comment (COM segment, which holds PROVENANCE_JPEG_MAX bytes at most), a
// TIFF's ImageDescription. BMP has no such place.
inline constexpr const char* PROVENANCE_CLE_PNG = "atelier-recipe";
inline constexpr gsize PROVENANCE_JPEG_MAX = 65533;
// How every provenance text begins: what tells it from a comment or a
// description another program wrote.
inline constexpr const char* PROVENANCE_DEBUT = "# atelier-cli --recipe";
// Whether pictures of GdkPixbuf format 'type' hold one ("png", "jpeg", "tiff").
bool provenance_inscriptible(const char* type);
// The provenance an encoded picture in memory carries (PNG, JPEG, TIFF);
// false when it carries none, or a comment or description that is not one.
bool provenance_lire(const guchar* octets, gsize taille, std::string* texte);

// Whether libexiv2 writes metadata into pictures of GdkPixbuf format
// 'type' ("jpeg", "png", "tiff"; not "bmp").
bool metadonnees_inscriptibles(const char* type);

// Puts the metadata into the encoded picture *encode (JPEG, PNG or TIFF of
// width x height pixels), in memory, and 'provenance' when it is not empty
// (as a JPEG's comment or a TIFF's ImageDescription; a PNG's goes in with
// the encoder's text chunks). False with the reason when libexiv2 refuses;
// *encode is then unchanged.
bool metadonnees_inscrire(const Metadonnees& m, int largeur, int hauteur, std::string* encode, std::string* raison,
                          const std::string& provenance = std::string());

// Turns 'image' upright by the orientation its decoder announced (JPEG,
// TIFF) or, failing that, the EXIF one of 'm' (PNG, WebP), except for HEIF
// and AVIF, whose decoder applies the file's own transformations already. Returns the
// picture to use (the same one when nothing is to be done; null when
// memory runs out) and marks 'm' as turned when it was.
// With 'tourner' false the stored layout is kept (HEIF and AVIF have none
// other: their decoder turns them all the same).
GdkPixbuf* metadonnees_redresser(GdkPixbuf* image, const char* format, Metadonnees* m, bool tourner);

// libexiv2's version, for --version.
std::string metadonnees_version();

struct EchecEcriture;

// Saves 'pixbuf' as image_enregistrer does (image/pixbuf_io.h), with the
// metadata 'm' written into the file when it has any and the format holds
// it (JPEG, PNG, TIFF), and the provenance 'provenance' when it is not
// empty and the format holds it: the encoded picture is then put together
// in memory before the safe write (a PNG without EXIF streams all the
// same). When libexiv2 cannot add them the picture is written without, and
// *avertissement says why.
bool photo_enregistrer(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                       const Metadonnees* m, EchecEcriture* echec, std::string* avertissement = nullptr,
                       const std::string& provenance = std::string());

// The same into memory, for a pipe: *donnees receives the file's bytes.
bool photo_encoder(GdkPixbuf* pixbuf, const char* type, char** cles, char** valeurs, const Metadonnees* m,
                   std::string* donnees, std::string* raison, std::string* avertissement = nullptr,
                   const std::string& provenance = std::string());
