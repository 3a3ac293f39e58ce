#include "image/chargement.h"

#include "image/raisons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// libjpeg's declarations need stdio's FILE before them.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// An open descriptor, closed on every path out.
struct Descripteur {
    int fd = -1;
    ~Descripteur() {
        if (fd >= 0) close(fd);
    }
};

struct LoaderUnref {
    void operator()(GdkPixbufLoader* l) const { g_object_unref(l); }
};

// What kind of non-regular file a mode describes, in English.
const char* genre_de(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

const char* genre_fr(const std::string& genre) {
    if (genre == "a folder") return "un dossier";
    if (genre == "a FIFO (named pipe)") return "un tube nommé (FIFO)";
    if (genre == "a character device") return "un périphérique caractère";
    if (genre == "a block device") return "un périphérique bloc";
    if (genre == "a socket") return "une socket";
    return "autre chose";
}

// Beyond the limit? Computed in 64 bits: 60000 x 60000 overflows an int.
bool trop_grande(int largeur, int hauteur, guint64 limite) {
    return static_cast<guint64>(std::max(largeur, 0)) * static_cast<guint64>(std::max(hauteur, 0)) > limite;
}

std::string taille_texte(const Chargement& c) {
    const guint64 n = static_cast<guint64>(c.largeur) * static_cast<guint64>(c.hauteur);
    return std::to_string(c.largeur) + " x " + std::to_string(c.hauteur) + " pixels (" + std::to_string(n) + ")";
}

// The decoder's state shared with its signal handlers.
struct Decodage {
    guint64 limite;
    bool refusee = false;  // size-prepared announced a picture above the limit
    int largeur = 0, hauteur = 0;
    int lignes = 0;            // rows decoded so far, from the top (bottom of the last update)
    std::vector<bool> vues = std::vector<bool>();  // the rows some update covered
    int vues_nombre = 0;
};

void taille_annoncee(GdkPixbufLoader* loader, int largeur, int hauteur, gpointer donnees) {
    auto* d = static_cast<Decodage*>(donnees);
    d->largeur = largeur;
    d->hauteur = hauteur;
    // A size of 0 makes the loaders stop before allocating (as
    // gdk_pixbuf_get_file_info does): the only size check, made as the
    // header is read, before any pixel memory is asked for.
    if (trop_grande(largeur, hauteur, d->limite)) {
        d->refusee = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

void zone_decodee(GdkPixbufLoader* loader, int, int y, int, int h, gpointer donnees) {
    auto* d = static_cast<Decodage*>(donnees);
    d->lignes = std::max(d->lignes, y + h);
    GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader);
    const int hauteur = p ? gdk_pixbuf_get_height(p) : 0;
    if (d->vues.size() != static_cast<std::size_t>(hauteur)) {
        d->vues.assign(static_cast<std::size_t>(hauteur), false);
        d->vues_nombre = 0;
    }
    for (int r = std::max(y, 0); r < std::min(y + h, hauteur); ++r)
        if (!d->vues[static_cast<std::size_t>(r)]) {
            d->vues[static_cast<std::size_t>(r)] = true;
            ++d->vues_nombre;
        }
}

void griser_ligne(const PixView& v, int y) {
    guchar* q = v.at(0, y);
    for (int x = 0; x < v.width; ++x, q += v.bpp) {
        q[0] = q[1] = q[2] = 128;
        if (v.bpp == 4) q[3] = 255;
    }
}

// Paints the rows no update reached grey (from 'premiere' down when the
// loader reported none by row): a loader leaves them uninitialised, and
// grey is what libjpeg gives for missing data.
void griser_manquantes(GdkPixbuf* p, const Decodage& d) {
    PixView v(p);
    if (!v.valid()) return;
    for (int y = 0; y < v.height; ++y) {
        const bool vue = d.vues.size() == static_cast<std::size_t>(v.height) ? d.vues[static_cast<std::size_t>(y)]
                                                                             : y < d.lignes;
        if (!vue) griser_ligne(v, y);
    }
}

// Opens 'chemin' for reading without waiting (a FIFO without a writer would
// block the open itself) and refuses, before anything is read, whatever is
// not a regular file. False with *c filled when refused.
bool ouvrir_ordinaire(const char* chemin, Descripteur* fichier, Chargement* c) {
    fichier->fd = open(chemin, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat s;
    if (fichier->fd < 0) {
        const int e = errno;
        if (stat(chemin, &s) == 0 && !S_ISREG(s.st_mode)) {
            c->refus = RefusChargement::PasUnFichier;
            c->genre = genre_de(s.st_mode);
        } else {
            c->refus = RefusChargement::Introuvable;
            c->raison = g_strerror(e);
            c->raison_francaise = raison_systeme_fr(e);
        }
        return false;
    }
    if (fstat(fichier->fd, &s) != 0) {
        const int e = errno;
        c->refus = RefusChargement::Introuvable;
        c->raison = g_strerror(e);
        c->raison_francaise = raison_systeme_fr(e);
        return false;
    }
    if (!S_ISREG(s.st_mode)) {
        c->refus = RefusChargement::PasUnFichier;
        c->genre = genre_de(s.st_mode);
        return false;
    }
    return true;
}

guint32 gros_boutiste(const guchar* p) {
    return (guint32(p[0]) << 24) | (guint32(p[1]) << 16) | (guint32(p[2]) << 8) | guint32(p[3]);
}

// libjpeg's own pass over a JPEG's entropy-coded data. GdkPixbuf's JPEG
// loader silences libjpeg's warnings, and libjpeg only warns about damaged
// data (a bad Huffman code, a segment that ends early, garbage before a
// marker): it goes on and fills what it cannot decode. This pass decodes
// the data again at an eighth of the size (the inverse transform reduced to
// the DC term, one row of output at a time) and keeps the first such
// warning. The data is handed to libjpeg in slices smaller than one
// MCU's worst case: libjpeg-turbo then decodes every MCU by its careful
// path, the one that warns about a bad Huffman code (its fast path, taken
// when a whole MCU's worst case is in the buffer, reads such a code as an
// end of block and says nothing), at the same speed.
struct ErreursJpeg {
    jpeg_error_mgr pub;
    std::jmp_buf saut;
    bool dommage = false, memoire = false;
    int code = 0;  // libjpeg's message code of the first damage
    int parametres[2] = {0, 0};
    char message[JMSG_LENGTH_MAX] = {};
};

void jpeg_noter(j_common_ptr ci, ErreursJpeg* e) {
    if (e->dommage) return;
    e->dommage = true;
    e->code = ci->err->msg_code;
    e->parametres[0] = ci->err->msg_parm.i[0];
    e->parametres[1] = ci->err->msg_parm.i[1];
    ci->err->format_message(ci, e->message);
}

[[noreturn]] void jpeg_fatale(j_common_ptr ci) {
    auto* e = reinterpret_cast<ErreursJpeg*>(ci->err);
    if (ci->err->msg_code == JERR_OUT_OF_MEMORY)
        e->memoire = true;
    else
        jpeg_noter(ci, e);
    std::longjmp(e->saut, 1);
}

void jpeg_avertissement(j_common_ptr ci, int niveau) {
    if (niveau >= 0) return;  // traces
    switch (ci->err->msg_code) {
        // Warnings about the file's labels, not its pixels.
        case JWRN_ADOBE_XFORM:
        case JWRN_JFIF_MAJOR:
        case JWRN_BOGUS_ICC:
            return;
        default:
            jpeg_noter(ci, reinterpret_cast<ErreursJpeg*>(ci->err));
    }
}

// The data in memory as libjpeg's source, a slice at a time.
struct SourceJpeg {
    jpeg_source_mgr pub;
    const guchar* donnees;
    gsize taille, lus;
};

void source_rien(j_decompress_ptr) {}

boolean source_remplir(j_decompress_ptr ci) {
    // Below 512 bytes, a block's worst case (jdhuff.c's BUFSIZE per block).
    constexpr gsize TRANCHE = 256;
    static const JOCTET fin[2] = {0xFF, JPEG_EOI};
    auto* s = reinterpret_cast<SourceJpeg*>(ci->src);
    if (s->lus >= s->taille) {
        // As libjpeg's own sources do: a warning, then an end marker.
        WARNMS(ci, JWRN_JPEG_EOF);
        ci->src->next_input_byte = fin;
        ci->src->bytes_in_buffer = 2;
        return TRUE;
    }
    const gsize n = std::min(TRANCHE, s->taille - s->lus);
    ci->src->next_input_byte = s->donnees + s->lus;
    ci->src->bytes_in_buffer = n;
    s->lus += n;
    return TRUE;
}

void source_sauter(j_decompress_ptr ci, long n) {
    while (n > 0 && static_cast<std::size_t>(n) > ci->src->bytes_in_buffer) {
        n -= static_cast<long>(ci->src->bytes_in_buffer);
        ci->src->bytes_in_buffer = 0;
        source_remplir(ci);
    }
    if (n > 0) {
        ci->src->next_input_byte += n;
        ci->src->bytes_in_buffer -= static_cast<std::size_t>(n);
    }
}

// The pass itself; only plain data lives here, across libjpeg's longjmp.
// A picture above 'max_pixels' is left to the loader's refusal.
void jpeg_controler_c(const guchar* d, gsize n, guint64 max_pixels, ErreursJpeg* e) {
    jpeg_decompress_struct ci;
    ci.err = jpeg_std_error(&e->pub);
    e->pub.error_exit = jpeg_fatale;
    e->pub.emit_message = jpeg_avertissement;
    jpeg_create_decompress(&ci);
    if (setjmp(e->saut) == 0) {
        SourceJpeg source{{}, d, n, 0};
        source.pub.init_source = source_rien;
        source.pub.fill_input_buffer = source_remplir;
        source.pub.skip_input_data = source_sauter;
        source.pub.resync_to_restart = jpeg_resync_to_restart;
        source.pub.term_source = source_rien;
        ci.src = &source.pub;
        jpeg_read_header(&ci, TRUE);
        if (guint64(ci.image_width) * guint64(ci.image_height) <= max_pixels) {
            ci.scale_num = 1;
            ci.scale_denom = 8;
            ci.dct_method = JDCT_IFAST;
            ci.do_fancy_upsampling = FALSE;
            ci.do_block_smoothing = FALSE;
            if (ci.jpeg_color_space == JCS_YCbCr || ci.jpeg_color_space == JCS_GRAYSCALE)
                ci.out_color_space = JCS_GRAYSCALE;  // the luma alone
            jpeg_start_decompress(&ci);
            JSAMPARRAY ligne = (*ci.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&ci), JPOOL_IMAGE,
                                                       ci.output_width * JDIMENSION(ci.output_components), 1);
            while (ci.output_scanline < ci.output_height) jpeg_read_scanlines(&ci, ligne, 1);
            jpeg_finish_decompress(&ci);
        }
    }
    jpeg_destroy_decompress(&ci);
}

// What the pass found: nothing, or the damage in English and French.
struct VerdictJpeg {
    bool dommage = false;
    std::string defaut, defaut_francais;
};

VerdictJpeg jpeg_controler(const guchar* d, gsize n, guint64 max_pixels) {
    auto e = std::make_unique<ErreursJpeg>();
    jpeg_controler_c(d, n, max_pixels, e.get());
    VerdictJpeg v;
    if (!e->dommage) return v;  // sound, or no memory for the pass: nothing said
    v.dommage = true;
    v.defaut = std::string("its JPEG data is damaged (") + e->message + ")";
    std::string fr;
    switch (e->code) {
        case JWRN_HUFF_BAD_CODE: fr = "un code de Huffman invalide"; break;
        case JWRN_ARITH_BAD_CODE: fr = "un code arithmétique invalide"; break;
        case JWRN_HIT_MARKER: fr = "un segment de données qui s'arrête trop tôt"; break;
        case JWRN_EXTRANEOUS_DATA: {
            char marqueur[8];
            std::snprintf(marqueur, sizeof marqueur, "0x%02x", e->parametres[1] & 0xFF);
            fr = std::to_string(e->parametres[0]) + " octets parasites avant le marqueur " + marqueur;
            break;
        }
        default: fr = std::string("« ") + e->message + " »"; break;
    }
    v.defaut_francais = "ses données JPEG sont endommagées (" + fr + ")";
    return v;
}

bool jpeg_debut(const guchar* d, gsize n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

// Whether the frame header before the first scan is a progressive one (SOF2,
// 6, 10 or 14): libjpeg then holds the whole picture's coefficients, two
// bytes a sample, as the loader's own decoding does.
bool jpeg_progressif(const guchar* d, gsize n) {
    gsize i = 2;
    while (i + 4 <= n && d[i] == 0xFF) {
        const guchar m = d[i + 1];
        if (m == 0xDA || m == 0xD9) return false;
        if (m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE) return true;
        if (m == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        i += 2 + ((gsize(d[i + 2]) << 8) | d[i + 3]);
    }
    return false;
}

// The pass run beside the loader's decoding, on a thread of its own, as
// soon as the whole data is in memory; run by resultat(), once the loader
// has ended, for a progressive picture, or when no thread could be made or
// the data moved meanwhile.
class ControleJpeg {
public:
    ControleJpeg() = default;
    ControleJpeg(const ControleJpeg&) = delete;
    ControleJpeg& operator=(const ControleJpeg&) = delete;
    ~ControleJpeg() { attendre(); }

    void lancer(const guchar* d, gsize n, guint64 max_pixels) {
        // A progressive picture's pass waits for the loader to end, so that
        // the two sets of coefficients are not held at once.
        if (fil_.joinable() || !jpeg_debut(d, n) || jpeg_progressif(d, n)) return;
        d_ = d;
        n_ = n;
        pret_ = false;
        try {
            fil_ = std::thread([this, max_pixels] {
                try {
                    verdict_ = jpeg_controler(d_, n_, max_pixels);
                    pret_ = true;
                } catch (const std::bad_alloc&) {
                }
            });
        } catch (const std::system_error&) {
            d_ = nullptr;  // no thread: resultat() runs the pass
        }
    }

    // The data is about to move: what the pass started on it is dropped.
    void abandonner() {
        attendre();
        d_ = nullptr;
    }

    VerdictJpeg resultat(const guchar* d, gsize n, guint64 max_pixels) {
        attendre();
        if (d_ == d && n_ == n && pret_) return verdict_;
        return jpeg_controler(d, n, max_pixels);
    }

private:
    void attendre() {
        if (fil_.joinable()) fil_.join();
    }
    std::thread fil_;
    const guchar* d_ = nullptr;
    gsize n_ = 0;
    bool pret_ = false;
    VerdictJpeg verdict_;
};

}  // namespace

bool chargement_jpeg_complet(const guchar* d, gsize n) {
    if (n < 2 || d[0] != 0xFF || d[1] != 0xD8) return true;
    gsize i = 2;
    while (i < n) {
        if (d[i] != 0xFF) {
            ++i;  // stray byte between segments: skip, as decoders do
            continue;
        }
        while (i < n && d[i] == 0xFF) ++i;  // fill bytes
        if (i >= n) return false;
        const guchar marqueur = d[i++];
        if (marqueur == 0xD9) return true;
        if (marqueur == 0x01 || (marqueur >= 0xD0 && marqueur <= 0xD8)) continue;  // no length
        if (i + 2 > n) return false;
        const gsize longueur = (gsize(d[i]) << 8) | d[i + 1];
        if (longueur < 2 || i + longueur > n) return false;
        i += longueur;
        if (marqueur == 0xDA) {
            // Entropy-coded data: runs to the next marker other than a
            // stuffed zero or a restart marker.
            for (;;) {
                const void* ff = i < n ? std::memchr(d + i, 0xFF, n - i) : nullptr;  // markers start with 0xFF
                if (ff == nullptr) return false;
                i = static_cast<gsize>(static_cast<const guchar*>(ff) - d);
                if (i + 1 >= n) return false;
                const guchar suivant = d[i + 1];
                if (suivant != 0x00 && !(suivant >= 0xD0 && suivant <= 0xD7)) break;
                i += 2;
            }
        }
    }
    return false;
}

bool chargement_png_complet(const guchar* d, gsize n) {
    static const guchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < 8 || std::memcmp(d, signature, 8) != 0) return true;
    gsize i = 8;
    while (i + 12 <= n) {
        const guint64 longueur = gros_boutiste(d + i);
        const bool fin = std::memcmp(d + i + 4, "IEND", 4) == 0;
        if (i + 12 + longueur > n) return false;
        if (fin) return true;
        i += 12 + longueur;
    }
    return false;
}

const char* chargement_genre(unsigned mode) { return genre_de(static_cast<mode_t>(mode)); }

const char* chargement_genre_fr(unsigned mode) { return genre_fr(genre_de(static_cast<mode_t>(mode))); }

std::string Chargement::explication() const {
    switch (refus) {
        case RefusChargement::Aucun:
            return incomplete ? "the picture is incomplete: " + defaut : "";
        case RefusChargement::Introuvable:
        case RefusChargement::Illisible:
            return raison;
        case RefusChargement::PasUnFichier:
            return "it is " + genre + ", not a regular file";
        case RefusChargement::TropGrande:
            return "the picture is " + taille_texte(*this) + ", above the limit of " + std::to_string(limite) +
                   " pixels";
        case RefusChargement::Incomplete:
            return "the picture is incomplete: " + defaut;
        case RefusChargement::TropLourde:
            if (octets_au_moins)
                return "more than " + std::to_string(octets_max) + " bytes came in, more than any picture of at most " +
                       std::to_string(limite) + " pixels needs";
            return "the file holds " + std::to_string(octets) + " bytes, more than any picture of at most " +
                   std::to_string(limite) + " pixels needs (" + std::to_string(octets_max) + " bytes at most)";
        case RefusChargement::Memoire:
            return octets ? "not enough memory to read it (" + std::to_string(octets) + " bytes)"
                          : "not enough memory to read it";
    }
    return raison;
}

std::string Chargement::defaut_fr() const {
    if (!defaut_francais.empty()) return defaut_francais;
    return defaut.rfind("its data ends", 0) == 0 ? "les données s'arrêtent avant la fin de l'image"
                                                  : "ses données sont endommagées";
}

std::string Chargement::explication_fr() const {
    const std::string incomplet = "image incomplète : " + defaut_fr();
    switch (refus) {
        case RefusChargement::Aucun:
            return incomplete ? incomplet : "";
        case RefusChargement::Introuvable:
        case RefusChargement::Illisible:
            if (!raison_francaise.empty()) return raison_francaise;
            if (raison == "the file is empty") return "le fichier est vide";
            if (raison == "no picture could be decoded") return "aucune image n'a pu être décodée";
            return "le fichier n'a pas pu être lu";
        case RefusChargement::PasUnFichier:
            return std::string("c'est ") + genre_fr(genre) + ", pas un fichier ordinaire";
        case RefusChargement::TropGrande:
            return "l'image fait " + taille_texte(*this) + ", au-delà de la limite de " + std::to_string(limite) +
                   " pixels";
        case RefusChargement::Incomplete:
            return incomplet;
        case RefusChargement::TropLourde:
            if (octets_au_moins)
                return "plus de " + std::to_string(octets_max) +
                       " octets sont arrivés, plus qu'il n'en faut pour une image d'au plus " + std::to_string(limite) +
                       " pixels";
            return "le fichier fait " + std::to_string(octets) + " octets, plus qu'il n'en faut pour une image d'au plus " +
                   std::to_string(limite) + " pixels (" + std::to_string(octets_max) + " octets au plus)";
        case RefusChargement::Memoire:
            return octets ? "mémoire insuffisante pour la lire (" + std::to_string(octets) + " octets)"
                          : "mémoire insuffisante pour la lire";
    }
    return raison;
}

guint64 chargement_max_pixels_environnement(std::string* message) {
    if (message) message->clear();
    const char* texte = g_getenv(CHARGEMENT_VARIABLE_MAX_PIXELS);
    if (texte == nullptr) return CHARGEMENT_MAX_PIXELS_DEFAUT;
    guint64 n = 0;
    if (g_ascii_string_to_unsigned(texte, 10, 1, G_MAXUINT64, &n, nullptr)) return n;
    if (message)
        *message = std::string(CHARGEMENT_VARIABLE_MAX_PIXELS) + "='" + texte +
                   "' is not a positive whole number; the limit stays " + std::to_string(CHARGEMENT_MAX_PIXELS_DEFAUT) +
                   " pixels";
    return CHARGEMENT_MAX_PIXELS_DEFAUT;
}

guint64 chargement_octets_max(guint64 max_pixels) {
    // The widest samples a loader here decodes (four channels of 32-bit
    // floats in a TIFF) and room for metadata, thumbnails and profiles.
    constexpr guint64 PAR_PIXEL = 16, MARGE = guint64(64) << 20;
    if (max_pixels > (G_MAXUINT64 - MARGE) / PAR_PIXEL) return G_MAXUINT64;
    return max_pixels * PAR_PIXEL + MARGE;
}

namespace {

// One picture through a GdkPixbufLoader, fed as its bytes come: the format
// is told by the first bytes (never by the name), the size limit applies
// as the header announces the size, before the pixels are allocated.
class Decodeur {
public:
    explicit Decodeur(const OptionsChargement& options) : d_{options.max_pixels}, loader_(gdk_pixbuf_loader_new()) {
        g_signal_connect(loader_.get(), "size-prepared", G_CALLBACK(taille_annoncee), &d_);
        g_signal_connect(loader_.get(), "area-updated", G_CALLBACK(zone_decodee), &d_);
    }
    ~Decodeur() {
        if (!ferme_) gdk_pixbuf_loader_close(loader_.get(), nullptr);
        g_clear_error(&e_);
    }
    Decodeur(const Decodeur&) = delete;
    Decodeur& operator=(const Decodeur&) = delete;

    // False once the loader takes no more: an error, or a size refused.
    bool donner(const guchar* octets, gsize n) {
        constexpr gsize TRANCHE = 1 << 20;
        for (gsize i = 0; i < n && ecrit_ && !d_.refusee; i += TRANCHE)
            ecrit_ = gdk_pixbuf_loader_write(loader_.get(), octets + i, std::min(TRANCHE, n - i), &e_) != FALSE;
        return ecrit_ && !d_.refusee;
    }

    // The whole data is in memory at 'octets': libjpeg's own check of a
    // JPEG starts beside the decoding. Those bytes must stay in place until
    // finir(), or until abandonner_controle().
    void controler_a_cote(const guchar* octets, gsize n) { controle_.lancer(octets, n, d_.limite); }
    void abandonner_controle() { controle_.abandonner(); }

    // After the last bytes: the picture, perhaps incomplete, or the refusal.
    // 'octets' holds the whole data, for the end-marker checks.
    void finir(const guchar* octets, gsize taille, const OptionsChargement& options, Chargement* resultat);

private:
    ControleJpeg controle_;
    Decodage d_;
    std::unique_ptr<GdkPixbufLoader, LoaderUnref> loader_;
    GError* e_ = nullptr;
    bool ecrit_ = true, ferme_ = false;
};

// The metadata of the file, and the picture turned upright.
void photo_completer(const guchar* octets, gsize taille, const char* format, const OptionsChargement& options,
                     Chargement* c) {
    c->metadonnees = metadonnees_lire(octets, taille);
    PixbufPtr droite(metadonnees_redresser(c->image.get(), format, &c->metadonnees, options.redresser));
    if (droite) {
        c->image = std::move(droite);
        return;
    }
    c->image.reset();
    c->refus = RefusChargement::Illisible;
    c->raison = "not enough memory to turn the picture upright";
    c->raison_francaise = "mémoire insuffisante pour redresser l'image";
}

void Decodeur::finir(const guchar* octets, gsize taille, const OptionsChargement& options, Chargement* resultat) {
    Chargement& c = *resultat;
    GError* e_fin = nullptr;
    const bool ferme = gdk_pixbuf_loader_close(loader_.get(), ecrit_ ? &e_fin : nullptr) != FALSE;
    ferme_ = true;
    GError* e = e_ ? e_ : e_fin;
    if (e == e_) g_clear_error(&e_fin);
    e_ = nullptr;

    c.largeur = d_.largeur;
    c.hauteur = d_.hauteur;
    if (d_.refusee) {
        c.refus = RefusChargement::TropGrande;
        g_clear_error(&e);
        return;
    }
    GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader_.get());
    const bool sans_faute = ecrit_ && ferme;
    if (image == nullptr || (d_.lignes == 0 && !sans_faute)) {
        c.refus = RefusChargement::Illisible;
        c.raison = taille == 0 ? "the file is empty" : e ? e->message : "no picture could be decoded";
        if (taille != 0 && e) c.raison_francaise = raison_erreur_fr(e);
        g_clear_error(&e);
        return;
    }

    // libjpeg's check of the data; no memory for it leaves the picture unflagged.
    auto verdict_jpeg = [&](const guchar* o, gsize n) {
        try {
            return controle_.resultat(o, n, d_.limite);
        } catch (const std::bad_alloc&) {
            return VerdictJpeg();
        }
    };

    // Decoded, perhaps in part. PNG and JPEG loaders report every row they
    // decode; a row never reported is one the decoder gave up on, although
    // it says nothing (libpng's complaints about damaged compressed data
    // stay inside the loader).
    const int hauteur = gdk_pixbuf_get_height(image);
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader_.get());
    gchar* nom_format = format ? gdk_pixbuf_format_get_name(format) : nullptr;
    const std::string genre_format = nom_format ? nom_format : "";
    g_free(nom_format);
    const bool par_lignes = genre_format == "png" || genre_format == "jpeg";
    const int vues = d_.vues.size() == static_cast<std::size_t>(hauteur) ? d_.vues_nombre : 0;
    if (!sans_faute) {
        c.incomplete = true;
        c.defaut = e ? e->message : "the decoder stopped early";
        c.defaut_francais = e ? "le décodeur signale une erreur (" + raison_erreur_fr(e) + ")"
                              : std::string("le décodeur s'est arrêté avant la fin");
    } else if (!chargement_jpeg_complet(octets, taille)) {
        c.incomplete = true;
        c.defaut = "its data ends before the JPEG end-of-image marker";
    } else if (VerdictJpeg v = genre_format == "jpeg" ? verdict_jpeg(octets, taille) : VerdictJpeg(); v.dommage) {
        c.incomplete = true;
        c.defaut = std::move(v.defaut);
        c.defaut_francais = std::move(v.defaut_francais);
    } else if (!chargement_png_complet(octets, taille)) {
        c.incomplete = true;
        c.defaut = "its data ends before the PNG end chunk (IEND)";
    } else if (par_lignes && vues < hauteur) {
        c.incomplete = true;
        c.defaut = "its pixel data is damaged: " + std::to_string(vues) + " of " + std::to_string(hauteur) +
                   " rows could be decoded";
        c.defaut_francais = "ses données d'image sont endommagées : " + std::to_string(vues) + " lignes sur " +
                            std::to_string(hauteur) + " ont pu être décodées";
    }
    g_clear_error(&e);
    if (c.incomplete && options.strict) {
        c.refus = RefusChargement::Incomplete;
        return;
    }
    c.image = PixbufPtr(GDK_PIXBUF(g_object_ref(image)));
    if (c.incomplete) griser_manquantes(c.image.get(), d_);
    photo_completer(octets, taille, genre_format.c_str(), options, &c);
}

// The bytes read from a descriptor, in a buffer that is not cleared first
// (the reads overwrite it).
struct Contenu {
    std::unique_ptr<guchar[]> octets;
    gsize taille = 0, capacite = 0;
    void agrandir(gsize n) {
        auto plus = std::make_unique_for_overwrite<guchar[]>(n);
        if (taille) std::memcpy(plus.get(), octets.get(), taille);
        octets = std::move(plus);
        capacite = n;
    }
};

void refus_memoire(Chargement* c, guint64 octets) {
    c->refus = RefusChargement::Memoire;
    c->octets = octets;
    c->image.reset();
}

// Reads 'fd' to its end ('prevu' bytes expected, 0 when unknown), feeding
// the decoder as the bytes come, never keeping more than the limit allows.
void lire_et_decoder(int fd, gsize prevu, const OptionsChargement& options, Chargement* c) {
    const guint64 maximum = chargement_octets_max(options.max_pixels);
    Contenu contenu;
    Decodeur decodeur(options);
    guint64 demande = 0;
    try {
        // One more byte than expected sees a file that grew meanwhile.
        demande = std::min<guint64>(prevu ? guint64(prevu) + 1 : guint64(1) << 20, maximum + 1);
        contenu.agrandir(static_cast<gsize>(demande));
        bool encore = true;
        for (;;) {
            if (contenu.taille == contenu.capacite) {
                decodeur.abandonner_controle();  // the bytes are about to move
                if (contenu.capacite > maximum) {
                    c->refus = RefusChargement::TropLourde;
                    c->octets = contenu.taille;
                    c->octets_au_moins = true;
                    c->octets_max = maximum;
                    return;
                }
                demande = std::min<guint64>(guint64(contenu.capacite) * 2, maximum + 1);
                contenu.agrandir(static_cast<gsize>(demande));
            }
            const ssize_t n = read(fd, contenu.octets.get() + contenu.taille, contenu.capacite - contenu.taille);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int e = errno;
                c->refus = RefusChargement::Introuvable;
                c->raison = g_strerror(e);
                c->raison_francaise = raison_systeme_fr(e);
                return;
            }
            if (n == 0) break;
            // A file read whole: libjpeg's check runs while the loader decodes.
            if (prevu && contenu.taille + static_cast<gsize>(n) == prevu)
                decodeur.controler_a_cote(contenu.octets.get(), prevu);
            // Once the loader takes no more (a size refused, an error),
            // the rest is not read: the header alone decides.
            if (encore) encore = decodeur.donner(contenu.octets.get() + contenu.taille, static_cast<gsize>(n));
            contenu.taille += static_cast<gsize>(n);
            if (!encore) break;
        }
        decodeur.finir(contenu.octets.get(), contenu.taille, options, c);
    } catch (const std::bad_alloc&) {
        refus_memoire(c, demande);
    }
}

}  // namespace

Chargement image_charger(const char* chemin, const OptionsChargement& options) {
    Chargement c;
    c.chemin = chemin ? chemin : "";
    c.limite = options.max_pixels;
    try {
        // O_NONBLOCK: opening a FIFO must not wait for a writer; the
        // descriptor is examined before anything is read from it.
        Descripteur fichier;
        if (!ouvrir_ordinaire(c.chemin.c_str(), &fichier, &c)) return c;
        struct stat s;
        fstat(fichier.fd, &s);
        // Far more bytes than any picture of the allowed size needs: refused
        // before a byte is read or a buffer allocated.
        const guint64 maximum = chargement_octets_max(options.max_pixels);
        if (static_cast<guint64>(s.st_size) > maximum) {
            c.refus = RefusChargement::TropLourde;
            c.octets = static_cast<guint64>(s.st_size);
            c.octets_max = maximum;
            return c;
        }
        // Blocking reads again. Read, not mapped: a file cut short by
        // another program while it is decoded must give an error, not SIGBUS.
        fcntl(fichier.fd, F_SETFL, fcntl(fichier.fd, F_GETFL) & ~O_NONBLOCK);
        lire_et_decoder(fichier.fd, static_cast<gsize>(s.st_size), options, &c);
    } catch (const std::bad_alloc&) {
        refus_memoire(&c, 0);
    }
    return c;
}

Chargement image_charger_flux(int fd, const char* nom, const OptionsChargement& options) {
    Chargement c;
    c.chemin = nom ? nom : "";
    c.limite = options.max_pixels;
    try {
        lire_et_decoder(fd, 0, options, &c);
    } catch (const std::bad_alloc&) {
        refus_memoire(&c, 0);
    }
    return c;
}

Chargement image_charger_octets(const guchar* octets, gsize taille, const char* nom, const OptionsChargement& options) {
    Chargement c;
    c.chemin = nom ? nom : "";
    c.limite = options.max_pixels;
    try {
        Decodeur decodeur(options);
        decodeur.controler_a_cote(octets, taille);
        decodeur.donner(octets, taille);
        decodeur.finir(octets, taille, options, &c);
    } catch (const std::bad_alloc&) {
        refus_memoire(&c, 0);
    }
    return c;
}

bool image_lire_taille(const char* chemin, int* largeur, int* hauteur, Chargement* refus) {
    Chargement c;
    c.chemin = chemin ? chemin : "";
    Descripteur fichier;
    if (!ouvrir_ordinaire(c.chemin.c_str(), &fichier, &c)) {
        if (refus) *refus = std::move(c);
        return false;
    }
    fcntl(fichier.fd, F_SETFL, fcntl(fichier.fd, F_GETFL) & ~O_NONBLOCK);
    // The header is in the first bytes of every format read here; an Exif
    // block before a JPEG's frame header is at most 64 KiB.
    Decodage d{0};
    std::unique_ptr<GdkPixbufLoader, LoaderUnref> loader(gdk_pixbuf_loader_new());
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(taille_annoncee), &d);
    guchar tampon[1 << 16];
    gsize lus = 0;
    bool ecrit = true;
    while (ecrit && !d.refusee && lus < (gsize(1) << 20)) {
        const ssize_t n = read(fichier.fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lus += static_cast<gsize>(n);
        ecrit = gdk_pixbuf_loader_write(loader.get(), tampon, static_cast<gsize>(n), nullptr) != FALSE;
    }
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    if (!d.refusee) return false;  // no size announced in the first bytes
    *largeur = d.largeur;
    *hauteur = d.hauteur;
    return true;
}
