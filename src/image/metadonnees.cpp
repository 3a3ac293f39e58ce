/*
 * Carries a picture's EXIF data, colour profile and provenance text from the bytes of one file to
 * those of another. Reading fills a Metadonnees, straightening the pixels records in it that the
 * orientation has been applied, and encoding puts its contents back. Writing has two stages: the
 * profile and a PNG's text travel as encoder options, while EXIF data and the text of a JPEG or
 * TIFF are added by libexiv2 to the finished bytes. Saving therefore streams to the file when the
 * second stage has nothing to do, and otherwise encodes in memory first. Metadata that cannot be
 * written costs a warning, not the picture.
 */
#include "image/metadonnees.h"

#include <exiv2/exiv2.hpp>
#include <glib.h>
#include <png.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "image/ecriture.h"
#include "image/encodage.h"
#include "image/ecriture_png.h"
#include "image/pixbuf_io.h"

// Copies of a Metadonnees share this object, as in sans_profil, so code that edits the tags works
// on a copy of 'donnees'.
struct Metadonnees::Exif {
    Exiv2::ExifData donnees;
};

namespace {

// Once per process, before any thread reads a file: libexiv2's XMP parser
// must be set up once, and its warnings about odd files are not ours to
// print (a picture with damaged metadata is read without them).
void preparer_exiv2() {
    static std::once_flag fait;
    std::call_once(fait, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// The sample depth a PNG's header states, or 0 for another file.
int profondeur_png(const guchar* d, gsize n) {
    static const guchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The depth follows 8 bytes of signature, 4 of length, 4 of chunk name, 4 of width and 4 of
    // height, so it is byte 24 and at least 25 bytes are needed.
    if (n < 25 || std::memcmp(d, signature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return 0;
    return d[24];
}

// Runs f and turns an exception into false, with its text in 'raison' unless that is null. What f
// stored before it threw stays stored, which metadonnees_lire relies on to keep a partial result.
template <typename F>
bool sans_exception(F&& f, std::string* raison) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        if (raison) *raison = e.what();
    } catch (...) {
        if (raison) *raison = "libexiv2 failed";
    }
    return false;
}

// Sets an existing tag to a new value; a missing one stays missing.
void remplacer(Exiv2::ExifData& exif, const char* cle, uint32_t valeur) {
    auto i = exif.findKey(Exiv2::ExifKey(cle));
    if (i == exif.end()) return;
    // A short tag stays short while the value fits: 4000 is stored in 16 bits, 70000 turns the tag
    // into a 32-bit one.
    if (i->typeId() == Exiv2::unsignedShort && valeur <= 0xFFFF)
        *i = static_cast<uint16_t>(valeur);
    else
        *i = valeur;
}

// The tags of a TIFF's first directory that describe its pixel data.
bool structure_tiff(const std::string& cle) {
    // Besides the pixel layout, the list holds the profile, which the encoder writes, and the
    // links to the EXIF and GPS directories, whose offsets are valid only in the file they came
    // from.
    static const char* const cles[] = {
        "Exif.Image.NewSubfileType", "Exif.Image.SubfileType", "Exif.Image.ImageWidth", "Exif.Image.ImageLength",
        "Exif.Image.BitsPerSample", "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
        "Exif.Image.FillOrder", "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel", "Exif.Image.RowsPerStrip",
        "Exif.Image.StripByteCounts", "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor",
        "Exif.Image.TileWidth", "Exif.Image.TileLength", "Exif.Image.TileOffsets", "Exif.Image.TileByteCounts",
        "Exif.Image.ExtraSamples", "Exif.Image.SampleFormat", "Exif.Image.JPEGTables",
        "Exif.Image.InterColorProfile", "Exif.Image.ExifTag", "Exif.Image.GPSTag"};
    for (const char* c : cles)
        if (cle == c) return true;
    return false;
}

constexpr const char* DESCRIPTION = "Exif.Image.ImageDescription";

// Searching backwards from position 0 can match only at the start, so this is a prefix test that
// does not scan the text.
bool est_provenance(const std::string& texte) { return texte.rfind(PROVENANCE_DEBUT, 0) == 0; }

bool est_jpeg(const char* type) { return type != nullptr && std::strcmp(type, "jpeg") == 0; }
bool est_png(const char* type) { return type != nullptr && std::strcmp(type, "png") == 0; }

// The text of the PNG's tEXt, zTXt or iTXt chunk PROVENANCE_CLE_PNG among
// those before the pixels (where encoders put them), read by libpng.
struct LecturePng {
    const guchar* octets;
    // 'lu' never exceeds 'taille', so the subtraction in lire_png cannot wrap.
    gsize taille, lu = 0;
};

void lire_png(png_structp png, png_bytep vers, png_size_t n) {
    auto* l = static_cast<LecturePng*>(png_get_io_ptr(png));
    // libpng expects exactly n bytes or an error; png_error does not return, so the copy below
    // stays within the buffer.
    if (n > l->taille - l->lu) png_error(png, "truncated");
    std::memcpy(vers, l->octets + l->lu, n);
    l->lu += n;
}

void rien_png(png_structp, png_const_charp) {}

// An error ends the read here, silently: libpng would print it before it
// gives up if its handler returned.
[[noreturn]] void erreur_png(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Plain data only between setjmp and longjmp: nothing here to destroy.
bool texte_png(const guchar* octets, gsize taille, char** texte, gsize* longueur) {
    // Returns the first chunk with the key as a g_malloc'd, null-terminated copy that the caller
    // frees; on false, neither output has been set.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, erreur_png, rien_png);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    LecturePng l{octets, taille};
    // Volatile because it may change after setjmp and is read after a possible longjmp, when an
    // ordinary local could have lost its value.
    volatile bool trouve = false;
    // setjmp gives 0 on the first pass; a libpng error comes back here with 1, skips the block and
    // still reaches the destroy call.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &l, lire_png);
        // Stops at the first pixel chunk, so the picture itself is not decompressed.
        png_read_info(png, info);
        png_textp textes = nullptr;
        const int n = png_get_text(png, info, &textes, nullptr);
        for (int i = 0; i < n && !trouve; ++i)
            if (textes[i].key != nullptr && std::strcmp(textes[i].key, PROVENANCE_CLE_PNG) == 0) {
                const gsize k = textes[i].text ? std::strlen(textes[i].text) : 0;
                *texte = static_cast<char*>(g_malloc(k + 1));
                std::memcpy(*texte, textes[i].text, k);
                (*texte)[k] = '\0';
                *longueur = k;
                trouve = true;
            }
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return trouve;
}

}  // namespace

// The sample depth and the orientation read do not count: a Metadonnees holding only those is
// still empty.
bool Metadonnees::vide() const { return !a_exif() && icc_.empty(); }
bool Metadonnees::a_exif() const { return exif_ && !exif_->donnees.empty(); }

void Metadonnees::effacer() {
    // Releases this object's share only; a copy made earlier keeps its tags.
    exif_.reset();
    icc_.clear();
}

Metadonnees metadonnees_lire(const guchar* octets, gsize taille) {
    Metadonnees m;
    // libexiv2 takes the size as a long, so a larger buffer would change value in the cast.
    if (octets == nullptr || taille == 0 || taille > static_cast<gsize>(G_MAXLONG)) return m;
    // Taken before libexiv2 runs, so a PNG with damaged metadata still reports its depth.
    if (const int p = profondeur_png(octets, taille)) m.bits_ = p;
    preparer_exiv2();
    sans_exception(
        [&] {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(octets, static_cast<long>(taille));
            if (image.get() == nullptr) return;
            image->readMetadata();
            if (!image->exifData().empty()) {
                auto exif = std::make_shared<Metadonnees::Exif>();
                exif->donnees = image->exifData();
                // A TIFF written here keeps its provenance there.
                auto d = exif->donnees.findKey(Exiv2::ExifKey(DESCRIPTION));
                // Left in place, the old text would be carried into the next file as if it were
                // the camera's own description.
                if (d != exif->donnees.end() && est_provenance(d->toString())) exif->donnees.erase(d);
                auto o = exif->donnees.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
                if (o != exif->donnees.end() && o->count() > 0) {
                    const long v = o->toLong();
                    // EXIF defines orientations 1 to 8; another value is ignored and the default
                    // stays.
                    if (v >= 1 && v <= 8) m.orientation_lue_ = static_cast<int>(v);
                }
                // A TIFF's own sample depth.
                auto b = exif->donnees.findKey(Exiv2::ExifKey("Exif.Image.BitsPerSample"));
                // Only a TIFF's tag replaces the depth; for a PNG, the header's value stands even
                // if its EXIF data has such a tag.
                if (b != exif->donnees.end() && b->count() > 0 && image->mimeType() == "image/tiff")
                    m.bits_ = static_cast<int>(b->toLong());
                // Removing the provenance may have emptied the set, in which case there is no EXIF
                // data to keep.
                if (!exif->donnees.empty()) m.exif_ = std::move(exif);
            }
            if (image->iccProfileDefined()) {
                const Exiv2::DataBuf* icc = image->iccProfile();
                // The profile belongs to 'image', which is destroyed when the lambda ends, so its
                // bytes are copied.
                m.icc_.assign(reinterpret_cast<const char*>(icc->pData_), static_cast<std::size_t>(icc->size_));
            }
        },
        nullptr);
    return m;
}

bool metadonnees_inscriptibles(const char* type) {
    return type != nullptr && (std::strcmp(type, "jpeg") == 0 || std::strcmp(type, "png") == 0 ||
                               std::strcmp(type, "tiff") == 0);
}

bool provenance_inscriptible(const char* type) { return metadonnees_inscriptibles(type); }

// Leaves *texte untouched when it returns false.
bool provenance_lire(const guchar* octets, gsize taille, std::string* texte) {
    static const guchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (octets == nullptr || taille == 0 || taille > static_cast<gsize>(G_MAXLONG)) return false;
    // A PNG's text is found by its key, so it needs no prefix test.
    if (taille >= 8 && std::memcmp(octets, signature, 8) == 0) {
        char* t = nullptr;
        gsize n = 0;
        if (!texte_png(octets, taille, &t, &n)) return false;
        texte->assign(t, n);
        g_free(t);
        return true;
    }
    preparer_exiv2();
    std::string lu;
    sans_exception(
        [&] {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(octets, static_cast<long>(taille));
            if (image.get() == nullptr) return;
            image->readMetadata();
            if (image->mimeType() == "image/jpeg") {
                lu = image->comment();
            } else if (image->mimeType() == "image/tiff") {
                auto d = image->exifData().findKey(Exiv2::ExifKey(DESCRIPTION));
                if (d != image->exifData().end()) lu = d->toString();
            }
        },
        nullptr);
    // A JPEG comment or a TIFF description may be somebody else's text; only one with the expected
    // beginning is accepted. A failed read leaves 'lu' as it was and meets the same test.
    if (!est_provenance(lu)) return false;
    *texte = std::move(lu);
    return true;
}

// Rewrites the encoded bytes in *encode with the EXIF data and the provenance. The result is built
// apart and moved in at the end, so *encode is still the valid encoded file when this fails. The
// profile is not handled here, since the encoder has already written it.
bool metadonnees_inscrire(const Metadonnees& m, int largeur, int hauteur, std::string* encode, std::string* raison,
                          const std::string& provenance) {
    // Nothing to add counts as success and spares a parse and a rewrite.
    if (!m.a_exif() && provenance.empty()) return true;
    preparer_exiv2();
    std::string resultat;
    const bool ok = sans_exception(
        [&] {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
                reinterpret_cast<const Exiv2::byte*>(encode->data()), static_cast<long>(encode->size()));
            if (image.get() == nullptr) throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType);
            image->readMetadata();
            if (m.a_exif()) {
                // A copy, because m is const and its tags may be shared with other Metadonnees.
                Exiv2::ExifData exif = m.exif_->donnees;
                // The thumbnail shows the picture before the filters.
                Exiv2::ExifThumb(exif).erase();
                // Only when the pixels were turned: otherwise viewers still need the original
                // value, and with both the picture would be turned twice.
                if (m.redressee()) remplacer(exif, "Exif.Image.Orientation", 1);
                remplacer(exif, "Exif.Photo.PixelXDimension", static_cast<uint32_t>(largeur));
                remplacer(exif, "Exif.Photo.PixelYDimension", static_cast<uint32_t>(hauteur));
                // In a TIFF the first directory also describes the file's own
                // strips, which the encoder has just written: those tags stay
                // the encoded file's, the camera's others join them.
                if (image->mimeType() == "image/tiff") {
                    // Starts from the tags of the file just encoded and lays the others over them;
                    // the reverse would put the source file's strip offsets on new data.
                    Exiv2::ExifData propre = image->exifData();
                    for (const Exiv2::Exifdatum& d : exif)
                        if (!structure_tiff(d.key())) propre[d.key()] = d;
                    exif = std::move(propre);
                } else {
                    remplacer(exif, "Exif.Image.ImageWidth", static_cast<uint32_t>(largeur));
                    remplacer(exif, "Exif.Image.ImageLength", static_cast<uint32_t>(hauteur));
                }
                image->setExifData(exif);
            }
            if (!provenance.empty() && image->mimeType() == "image/jpeg") image->setComment(provenance);
            if (!provenance.empty() && image->mimeType() == "image/tiff") {
                // Read back from 'image' so that the tags set just above are kept. This has to
                // follow the merge: done first, the camera's own ImageDescription could replace
                // the provenance.
                Exiv2::ExifData exif = image->exifData();
                exif[DESCRIPTION] = provenance;
                image->setExifData(exif);
            }
            image->writeMetadata();
            // writeMetadata has changed the image's in-memory file, which is read back whole from
            // its start.
            Exiv2::BasicIo& io = image->io();
            io.open();
            io.seek(0, Exiv2::BasicIo::beg);
            const long n = static_cast<long>(io.size());
            Exiv2::DataBuf octets = io.read(n);
            io.close();
            // A short read would give a truncated picture; throwing leaves *encode alone.
            if (octets.size_ != n) throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
            resultat.assign(reinterpret_cast<const char*>(octets.pData_), static_cast<std::size_t>(octets.size_));
        },
        raison);
    if (!ok) return false;
    *encode = std::move(resultat);
    return true;
}

// Returns a reference the caller must release, to 'image' itself or to a turned copy, or null. 'm'
// must not be null when there is a picture.
GdkPixbuf* metadonnees_redresser(GdkPixbuf* image, const char* format, Metadonnees* m, bool tourner) {
    if (image == nullptr) return nullptr;
    // libheif turns HEIF and AVIF pictures by their own transformations
    // (the loader's format is "heif/avif"): their EXIF orientation, if any,
    // is not to be applied again.
    const bool transforme_deja = format != nullptr && (std::strstr(format, "heif") || std::strstr(format, "avif"));
    // An orientation the loader announced takes precedence over the one read from the EXIF data.
    const char* annoncee = gdk_pixbuf_get_option(image, "orientation");
    if (transforme_deja) {
        m->marquer_redressee();  // the pixels are as the picture is shown
        return GDK_PIXBUF(g_object_ref(image));
    }
    // Nothing to turn: the same picture with one more reference, so the caller releases it as it
    // would a new one.
    if (!tourner || (annoncee == nullptr && m->orientation_lue() == 1)) return GDK_PIXBUF(g_object_ref(image));
    if (annoncee == nullptr) {
        // GdkPixbuf applies an orientation its option gives.
        const std::string texte = std::to_string(m->orientation_lue());
        // With 6 read from the EXIF data, the option becomes "6" and the call below turns the
        // picture a quarter turn clockwise.
        gdk_pixbuf_set_option(image, "orientation", texte.c_str());
    }
    const char* valeur = gdk_pixbuf_get_option(image, "orientation");
    const bool tourne = valeur != nullptr && std::strcmp(valeur, "1") != 0;
    GdkPixbuf* droite = gdk_pixbuf_apply_embedded_orientation(image);
    // Marked only when a turn took place, since metadonnees_inscrire then sets the Orientation tag
    // to 1; on a null result the tag keeps its value.
    if (droite != nullptr && tourne) m->marquer_redressee();
    return droite;
}

std::string metadonnees_version() { return Exiv2::versionString(); }

namespace {

// The encoder's options and, where the format holds one, the colour
// profile, which the encoders write themselves ("icc-profile": GdkPixbuf's
// for JPEG and TIFF, the program's own PNG writer, image/ecriture_png.h),
// and a PNG's provenance in its text chunk.
struct OptionsAvecProfil {
    // 'cles' and 'valeurs' point into the strings held here and into the caller's own lists, so
    // both must outlive the encoder call, and copying or moving this object would leave pointers
    // to the old one.
    std::vector<std::string> textes;
    std::string cle_provenance = std::string("tEXt::") + PROVENANCE_CLE_PNG, provenance;
    std::vector<char*> cles, valeurs;
    OptionsAvecProfil(const char* type, char** c, char** v, const Metadonnees* m, const std::string& texte) {
        // The caller's lists come first; a null 'c' means no options, otherwise 'v' must have a
        // value for each key.
        for (int i = 0; c && c[i]; ++i) {
            cles.push_back(c[i]);
            valeurs.push_back(v[i]);
        }
        if (m && !m->profil_icc().empty() && metadonnees_inscriptibles(type)) {
            gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(m->profil_icc().data()),
                                         m->profil_icc().size());
            // The only element ever added: a second push_back could move the strings and leave the
            // pointer stored in 'valeurs' dangling.
            textes.push_back(b64);
            g_free(b64);
            // The encoders take keys as char*, which a string literal is not; being static, the
            // array outlives the object.
            static char cle[] = "icc-profile";
            cles.push_back(cle);
            valeurs.push_back(textes.back().data());
        }
        if (est_png(type) && !texte.empty()) {
            provenance = texte;
            cles.push_back(cle_provenance.data());
            valeurs.push_back(provenance.data());
        }
        // Encoders stop at a null key, so both terminators go in after the last option.
        cles.push_back(nullptr);
        valeurs.push_back(nullptr);
    }
};

// 'type' and 'raison' must not be null. After a failure, 'donnees' may hold the first part of a
// PNG.
bool encoder_en_memoire(GdkPixbuf* pixbuf, const char* type, char** cles, char** valeurs, std::string* donnees,
                        std::string* raison) {
    OptionsPng png;
    // If options_png_de refuses an option, the PNG falls through to GdkPixbuf below, which
    // receives the same lists.
    if (std::strcmp(type, "png") == 0 && options_png_de(cles, valeurs, &png)) {
        // The callback appends piece by piece, so bytes from an earlier attempt, such as one with
        // a refused profile, must go first.
        donnees->clear();
        return png_encoder(
            pixbuf, png,
            [donnees](const char* p, gsize n, std::string*) {
                donnees->append(p, n);
                return true;
            },
            raison);
    }
    gchar* tampon = nullptr;
    gsize taille = 0;
    GError* e = nullptr;
    if (!image_encoder_tampon(pixbuf, &tampon, &taille, type, cles, valeurs, &e)) {
        *raison = e ? e->message : "the encoder failed";
        g_clear_error(&e);
        return false;
    }
    donnees->assign(tampon, taille);
    g_free(tampon);
    return true;
}

}  // namespace

namespace {

// The metadata without the profile when 'm' has one: libpng refuses some
// profiles (a "known incorrect sRGB profile" that other programs wrote).
bool sans_profil(const Metadonnees* m, Metadonnees* reste) {
    // False without a profile, which also ends the retries: the second attempt has none left to
    // remove.
    if (m == nullptr || m->profil_icc().empty()) return false;
    *reste = *m;
    reste->oublier_profil();
    return true;
}

// Whether the provenance goes in after the encoder, with libexiv2 (JPEG,
// TIFF); a PNG's goes with the encoder's text chunks.
bool provenance_apres(const char* type, const std::string& provenance) {
    return !provenance.empty() && provenance_inscriptible(type) && !est_png(type);
}

// Tells whether the encoded bytes must be reopened to receive EXIF data; photo_enregistrer uses it
// to choose between streaming and memory.
bool exif_apres(const char* type, const Metadonnees* m) {
    return m != nullptr && m->a_exif() && metadonnees_inscriptibles(type);
}

}  // namespace

// Encodes, then adds what the encoder could not take. False means there is no picture; metadata
// left out is reported in 'avertissement' with a true result.
bool photo_encoder(GdkPixbuf* pixbuf, const char* type, char** cles, char** valeurs, const Metadonnees* m,
                   std::string* donnees, std::string* raison, std::string* avertissement,
                   const std::string& provenance) {
    OptionsAvecProfil o(type, cles, valeurs, m, provenance);
    if (!encoder_en_memoire(pixbuf, type, o.cles.data(), o.valeurs.data(), donnees, raison)) {
        Metadonnees reste;
        if (!sans_profil(m, &reste)) return false;
        // Copied now because the second attempt writes its own failure to the same string.
        const std::string refus = *raison;
        if (!photo_encoder(pixbuf, type, cles, valeurs, &reste, donnees, raison, avertissement, provenance))
            return false;
        if (avertissement) *avertissement = "colour profile not written: " + refus;
        return true;
    }
    // Both are settled before libexiv2 is called, so a file needing neither is returned exactly as
    // encoded.
    const bool exif = exif_apres(type, m);
    bool texte = provenance_apres(type, provenance);
    // A JPEG segment holds 64 KiB: a longer text is left out, and said.
    if (texte && est_jpeg(type) && provenance.size() > PROVENANCE_JPEG_MAX) {
        texte = false;
        if (avertissement)
            *avertissement = "recipe not written: " + std::to_string(provenance.size()) +
                             " bytes, more than a JPEG comment holds (" + std::to_string(PROVENANCE_JPEG_MAX) + ")";
    }
    if (!exif && !texte) return true;
    std::string pourquoi;
    // Stands in for 'm' when only the text is to be written, so that metadonnees_inscrire skips
    // its EXIF part.
    const Metadonnees aucune;
    if (!metadonnees_inscrire(exif ? *m : aucune, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), donnees,
                              &pourquoi, texte ? provenance : std::string()) &&
        avertissement)
        *avertissement = std::string(exif && texte ? "EXIF data and recipe" : exif ? "EXIF data" : "recipe") +
                         " not written: " + pourquoi;
    return true;
}

bool photo_enregistrer(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                       const Metadonnees* m, EchecEcriture* echec, std::string* avertissement,
                       const std::string& provenance) {
    // Without EXIF or a text to add after the encoder, it streams into the
    // file.
    if (pixbuf == nullptr || (!exif_apres(type, m) && !provenance_apres(type, provenance))) {
        // A PNG with a profile and a provenance but no EXIF data comes this way, since both travel
        // as encoder options.
        OptionsAvecProfil o(type, cles, valeurs, m, provenance);
        if (image_enregistrer(pixbuf, nom, type, o.cles.data(), o.valeurs.data(), echec)) return true;
        Metadonnees reste;
        // For other types the profile was never passed on, so a second attempt would meet the same
        // refusal.
        if (!sans_profil(m, &reste) || !metadonnees_inscriptibles(type)) return false;
        // The retry reports into the same 'echec', so the first reason is saved before it starts.
        const std::string refus = echec ? echec->raison : std::string();
        if (!photo_enregistrer(pixbuf, nom, type, cles, valeurs, &reste, echec, avertissement, provenance))
            return false;
        if (avertissement) *avertissement = "colour profile not written: " + refus;
        return true;
    }
    // The file is not touched until the encoding and the metadata are finished, so a failed
    // encoding leaves an existing file as it was.
    std::string donnees, raison;
    if (!photo_encoder(pixbuf, type, cles, valeurs, m, &donnees, &raison, avertissement, provenance)) {
        if (echec) {
            // 'nom' may be null here, and a std::string cannot be built from a null pointer.
            const std::string n = nom ? nom : "";
            echec->raison = echec->raison_fr = raison;
            echec->message = "cannot write '" + n + "': " + raison;
            echec->message_fr = "Impossible d'écrire « " + n + " » : " + raison;
        }
        return false;
    }
    return fichier_remplacer(nom, donnees.data(), donnees.size(), echec);
}
