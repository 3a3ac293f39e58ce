/*
 * Carries a picture's metadata and transparency around the filter chain. accompagnement_lire
 * collects them before the chain runs and warns of what the output loses; accompagnement_appliquer
 * then merges the alpha into the filtered pixels. Flags shared by the whole process limit each
 * kind of warning to one, until accompagnement_nouveau_lot lowers them.
 */
#include "traitement/photo.h"

#include <atomic>
#include <cstring>

namespace {

// Each kind of warning once a run, however many pictures a batch holds.
std::atomic<bool> alpha_dit{false}, profondeur_dite{false}, meta_dite{false};

// The exchange reads and raises the flag in one step, so when several threads arrive together just
// one gets true.
bool une_fois(std::atomic<bool>& dit) { return !dit.exchange(true); }

bool garde_alpha(const Format& f) { return std::strcmp(f.type, "png") == 0 || std::strcmp(f.type, "tiff") == 0; }

const char* nom_format(const Format& f) {
    if (std::strcmp(f.type, "jpeg") == 0) return "JPEG";
    if (std::strcmp(f.type, "bmp") == 0) return "BMP";
    if (std::strcmp(f.type, "png") == 0) return "PNG";
    // Any type not named above ends here, so a new format needs its own line or messages will call
    // it TIFF.
    return "TIFF";
}

}  // namespace

void accompagnement_nouveau_lot() {
    for (std::atomic<bool>* dit : {&alpha_dit, &profondeur_dite, &meta_dite}) dit->store(false);
}

Accompagnement accompagnement_lire(const Demande& c, const Chargement& lu, const Format& format,
                                   const std::string& nom, std::vector<std::string>* avertissements,
                                   const std::string& nom_fr, std::vector<std::string>* avertissements_fr) {
    auto fr = [&](const std::string& ligne) {
        if (avertissements_fr) avertissements_fr->push_back(nom_fr + " : " + ligne);
    };
    Accompagnement a;
    GdkPixbuf* image = lu.image.get();
    if (image == nullptr) return a;
    a.meta = lu.metadonnees;
    if (c.depouiller) a.meta.effacer();
    // une_fois stands last because calling it uses up the warning: it must run only when there is
    // something to say.
    if (!a.meta.vide() && !metadonnees_inscriptibles(format.type) && une_fois(meta_dite)) {
        avertissements->push_back(nom + ": EXIF data and colour profile dropped: " + nom_format(format) +
                                  " holds none (--strip says nothing of it)");
        fr(std::string("données EXIF et profil de couleur non écrits : le format ") + nom_format(format) +
           " n'en contient pas");
    }
    // Asked of 'lu', not of a.meta, which --strip may have emptied: the lost depth concerns the
    // pixels.
    if (lu.metadonnees.bits_par_canal() > 8 && une_fois(profondeur_dite)) {
        avertissements->push_back(nom + ": " + std::to_string(lu.metadonnees.bits_par_canal()) +
                                  "-bit input read as 8-bit (GdkPixbuf decodes 8 bits a sample)");
        fr("image de " + std::to_string(lu.metadonnees.bits_par_canal()) + " bits par canal lue sur 8 bits");
    }
    if (!gdk_pixbuf_get_has_alpha(image)) return a;
    if (!garde_alpha(format)) {
        if (une_fois(alpha_dit)) {
            avertissements->push_back(nom + ": alpha dropped: " + nom_format(format) +
                                      " holds no transparency (a .png or .tiff output keeps it)");
            fr(std::string("transparence perdue : le format ") + nom_format(format) +
               " n'en a pas (une sortie PNG ou TIFF la garde)");
        }
        // a.alpha stays empty, which makes accompagnement_appliquer hand the result back as it is.
        return a;
    }
    accompagnement_alpha(image, &a);
    return a;
}

void accompagnement_alpha(GdkPixbuf* image, Accompagnement* a) {
    PixView v(image);
    if (!v.valid() || v.bpp != 4) return;
    a->largeur = v.width;
    a->hauteur = v.height;
    // Widened before multiplying: 50000 x 50000 would overflow an int.
    a->alpha.resize(static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height));
    guchar* q = a->alpha.data();
    for (int y = 0; y < v.height; ++y) {
        // Starts on the first pixel's alpha byte, found afresh for each row since pixbuf rows may
        // end in padding; the copy has none.
        const guchar* p = v.at(0, y) + 3;
        for (int x = 0; x < v.width; ++x, p += 4) *q++ = *p;
    }
}

PixbufPtr accompagnement_appliquer(const Accompagnement& a, PixbufPtr resultat) {
    if (a.alpha.empty() || !resultat) return resultat;
    PixView rgb(resultat.get());
    // The alpha is matched to pixels by position alone, so a result of another size goes out
    // without it.
    if (!rgb.valid() || rgb.width != a.largeur || rgb.height != a.hauteur) return resultat;
    PixbufPtr rgba(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, a.largeur, a.hauteur));
    if (!rgba) return PixbufPtr();
    PixView d(rgba.get());
    const guchar* alpha = a.alpha.data();
    for (int y = 0; y < a.hauteur; ++y) {
        const guchar* p = rgb.at(0, y);
        guchar* q = d.at(0, y);
        // The source steps by its own pixel size, 3 or 4 bytes, while 'alpha' runs on from row to
        // row without a reset.
        for (int x = 0; x < a.largeur; ++x, p += rgb.bpp, q += 4) {
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = *alpha++;
        }
    }
    return rgba;
}
