/*
 * Maps file extensions to GdkPixbuf encoder types and passes pictures to the photo writers with
 * matching options. A format is looked up in one constant table, by output name or by bare name,
 * and callers hold pointers into that table. Both encoding paths, to memory and to a file, build
 * the same option lists for the call and pass the recipe beside them.
 */
#include "traitement/formats.h"

#include <glib.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/ecriture_png.h"
#include "image/encodage.h"
#include "image/pixbuf_io.h"

namespace {

const Format FORMATS[] = {{".png", "png"}, {".jpg", "jpeg"}, {".jpeg", "jpeg"}, {".tiff", "tiff"}, {".tif", "tiff"}, {".bmp", "bmp"}};

// The encoder's option lists for GdkPixbuf, kept alive with their texts.
struct OptionsEncodeur {
    std::vector<std::string> cles, valeurs;
    std::vector<char*> c, v;
    OptionsEncodeur(const Format& format, const Encodage& e) {
        if (est_jpeg(format)) ajouter("quality", std::to_string(e.qualite));
        if (est_png(format)) ajouter("compression", std::to_string(e.compression));
        for (std::size_t i = 0; i < cles.size(); ++i) {
            // Pointers are taken only once both text vectors are complete: a later ajouter could
            // reallocate them and leave c and v dangling.
            c.push_back(cles[i].data());
            v.push_back(valeurs[i].data());
        }
        // The null ends each list; for TIFF or BMP it is the sole entry.
        c.push_back(nullptr);
        v.push_back(nullptr);
    }
    void ajouter(const char* cle, std::string valeur) {
        cles.emplace_back(cle);
        valeurs.push_back(std::move(valeur));
    }
};

}  // namespace

const char* const FORMATS_TEXTE = ".png, .jpg, .jpeg, .tiff, .tif, .bmp";
const char* const NOMS_FORMATS_TEXTE = "png|jpg|jpeg|tiff|tif|bmp";

const Format* format_de(const std::string& chemin) {
    const std::size_t point = chemin.find_last_of('.');
    const std::size_t barre = chemin.find_last_of('/');
    // A dot before the last slash belongs to a folder: in "lot.v2/photo" the dot is at 3, the
    // slash at 6, so there is no extension.
    if (point == std::string::npos || (barre != std::string::npos && point < barre)) return nullptr;
    const std::string extension = chemin.substr(point);
    for (const Format& f : FORMATS)
        if (g_ascii_strcasecmp(f.extension, extension.c_str()) == 0) return &f;
    return nullptr;
}

const Format* format_nomme(const std::string& nom) {
    return format_de("." + nom);
}

// Compared as a std::string, since == on two char pointers would compare addresses.
bool est_jpeg(const Format& format) { return std::string(format.type) == "jpeg"; }
bool est_png(const Format& format) { return std::string(format.type) == "png"; }

bool encoder(GdkPixbuf* image, const Format& format, const Encodage& encodage, std::string* donnees,
             std::string* message, const Metadonnees* meta, std::string* avertissement) {
    OptionsEncodeur o(format, encodage);
    return photo_encoder(image, format.type, o.c.data(), o.v.data(), meta, donnees, message, avertissement,
                         encodage.recette);
}

bool ecrire_fichier(GdkPixbuf* image, const std::string& chemin, const Format& format, const Encodage& encodage,
                    std::string* message, const Metadonnees* meta, std::string* avertissement,
                    std::string* message_fr) {
    OptionsEncodeur o(format, encodage);
    EchecEcriture echec;
    if (photo_enregistrer(image, chemin.c_str(), format.type, o.c.data(), o.v.data(), meta, &echec, avertissement,
                          encodage.recette))
        return true;
    *message = echec.message;
    // Unlike message, which a failure always writes through, message_fr may be null.
    if (message_fr) *message_fr = echec.message_fr;
    return false;
}
