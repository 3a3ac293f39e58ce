#include "image/chargement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// An open descriptor, closed on every path out.
struct Descripteur {
    int fd = -1;
    ~Descripteur() {
        if (fd >= 0) close(fd);
    }
};

// The bytes of a file, in a buffer that is not cleared first (it is about
// to be overwritten by the reads).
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

// Reads the descriptor to its end (a size hint from fstat) into *contenu;
// false with errno set on a read error.
bool tout_lire(int fd, gsize prevu, Contenu* contenu) {
    // Blocking reads again: the descriptor was opened without waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    contenu->agrandir(prevu + 1);  // one more byte sees a file that grew
    for (;;) {
        if (contenu->taille == contenu->capacite) contenu->agrandir(contenu->capacite * 2);
        const ssize_t n = read(fd, contenu->octets.get() + contenu->taille, contenu->capacite - contenu->taille);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        contenu->taille += static_cast<gsize>(n);
    }
}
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

std::string genre_fr(const std::string& genre) {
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
    int lignes = 0;  // rows decoded so far, from the top (bottom of the last update)
};

void taille_annoncee(GdkPixbufLoader* loader, int largeur, int hauteur, gpointer donnees) {
    auto* d = static_cast<Decodage*>(donnees);
    d->largeur = largeur;
    d->hauteur = hauteur;
    // A size of 0 makes the loaders stop before allocating (as
    // gdk_pixbuf_get_file_info does): the header check again, for formats
    // whose header it could not read and for a file changed since.
    if (trop_grande(largeur, hauteur, d->limite)) {
        d->refusee = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

void zone_decodee(GdkPixbufLoader*, int, int y, int, int h, gpointer donnees) {
    auto* d = static_cast<Decodage*>(donnees);
    d->lignes = std::max(d->lignes, y + h);
}

// Paints rows first..end grey: a loader leaves the rows it never reached
// uninitialised, and grey is what libjpeg gives for missing data.
void griser_depuis(GdkPixbuf* p, int premiere) {
    PixView v(p);
    if (!v.valid() || premiere >= v.height) return;
    for (int y = std::max(premiere, 0); y < v.height; ++y) {
        guchar* q = v.at(0, y);
        for (int x = 0; x < v.width; ++x, q += v.bpp) {
            q[0] = q[1] = q[2] = 128;
            if (v.bpp == 4) q[3] = 255;
        }
    }
}

guint32 gros_boutiste(const guchar* p) {
    return (guint32(p[0]) << 24) | (guint32(p[1]) << 16) | (guint32(p[2]) << 8) | guint32(p[3]);
}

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
    }
    return raison;
}

std::string Chargement::defaut_fr() const {
    // The decoder's own words are kept (they follow the user's language).
    return defaut.rfind("its data ends", 0) == 0 ? std::string("les données s'arrêtent avant la fin de l'image")
                                                  : defaut;
}

std::string Chargement::explication_fr() const {
    const std::string incomplet = "image incomplète : " + defaut_fr();
    switch (refus) {
        case RefusChargement::Aucun:
            return incomplete ? incomplet : "";
        case RefusChargement::Introuvable:
            return raison;
        case RefusChargement::Illisible:
            if (raison == "the file is empty") return "le fichier est vide";
            if (raison == "no picture could be decoded") return "aucune image n'a pu être décodée";
            return raison;
        case RefusChargement::PasUnFichier:
            return "c'est " + genre_fr(genre) + ", pas un fichier ordinaire";
        case RefusChargement::TropGrande:
            return "l'image fait " + taille_texte(*this) + ", au-delà de la limite de " + std::to_string(limite) +
                   " pixels";
        case RefusChargement::Incomplete:
            return incomplet;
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

namespace {
// Decodes a whole picture held in memory into *c, with the size limit and
// the completeness checks; c->chemin names it in messages.
void decoder(const guchar* octets, gsize taille, const OptionsChargement& options, Chargement* c);
}  // namespace

Chargement image_charger(const char* chemin, const OptionsChargement& options) {
    Chargement c;
    c.chemin = chemin ? chemin : "";
    c.limite = options.max_pixels;

    // O_NONBLOCK: opening a FIFO must not wait for a writer; the descriptor
    // is examined before anything is read from it.
    Descripteur fichier;
    fichier.fd = open(c.chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fichier.fd < 0) {
        const int e = errno;
        struct stat s;
        if (stat(c.chemin.c_str(), &s) == 0 && !S_ISREG(s.st_mode)) {
            c.refus = RefusChargement::PasUnFichier;
            c.genre = genre_de(s.st_mode);
        } else {
            c.refus = RefusChargement::Introuvable;
            c.raison = g_strerror(e);
        }
        return c;
    }
    struct stat s;
    if (fstat(fichier.fd, &s) != 0) {
        c.refus = RefusChargement::Introuvable;
        c.raison = g_strerror(errno);
        return c;
    }
    if (!S_ISREG(s.st_mode)) {
        c.refus = RefusChargement::PasUnFichier;
        c.genre = genre_de(s.st_mode);
        return c;
    }

    // The size from the header alone, before any pixel memory is asked for:
    // a 69-byte PNG may announce 60000 x 60000.
    int largeur = 0, hauteur = 0;
    if (gdk_pixbuf_get_file_info(c.chemin.c_str(), &largeur, &hauteur) != nullptr &&
        trop_grande(largeur, hauteur, options.max_pixels)) {
        c.refus = RefusChargement::TropGrande;
        c.largeur = largeur;
        c.hauteur = hauteur;
        return c;
    }

    // Read, not mapped: a file cut short by another program while it is
    // decoded must give an error, not SIGBUS.
    Contenu contenu;
    if (!tout_lire(fichier.fd, static_cast<gsize>(s.st_size), &contenu)) {
        c.refus = RefusChargement::Introuvable;
        c.raison = g_strerror(errno);
        return c;
    }
    const guchar* octets = contenu.octets.get();
    const gsize taille = contenu.taille;
    decoder(octets, taille, options, &c);
    return c;
}

Chargement image_charger_octets(const guchar* octets, gsize taille, const char* nom, const OptionsChargement& options) {
    Chargement c;
    c.chemin = nom ? nom : "";
    c.limite = options.max_pixels;
    decoder(octets, taille, options, &c);
    return c;
}

namespace {

void decoder(const guchar* octets, gsize taille, const OptionsChargement& options, Chargement* resultat) {
    Chargement& c = *resultat;
    GError* e = nullptr;
    Decodage d{options.max_pixels};
    std::unique_ptr<GdkPixbufLoader, LoaderUnref> loader(gdk_pixbuf_loader_new());
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(taille_annoncee), &d);
    g_signal_connect(loader.get(), "area-updated", G_CALLBACK(zone_decodee), &d);
    constexpr gsize TRANCHE = 1 << 20;
    bool ecrit = true;
    for (gsize i = 0; i < taille && ecrit && !d.refusee; i += TRANCHE)
        ecrit = gdk_pixbuf_loader_write(loader.get(), octets + i, std::min(TRANCHE, taille - i), &e);
    GError* e_fin = nullptr;
    const bool ferme = gdk_pixbuf_loader_close(loader.get(), ecrit ? &e_fin : nullptr);
    if (e == nullptr) e = e_fin;
    else g_clear_error(&e_fin);

    c.largeur = d.largeur;
    c.hauteur = d.hauteur;
    if (d.refusee) {
        c.refus = RefusChargement::TropGrande;
        g_clear_error(&e);
        return;
    }
    GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (image == nullptr || (d.lignes == 0 && !(ecrit && ferme))) {
        c.refus = RefusChargement::Illisible;
        c.raison = e ? e->message : (taille == 0 ? "the file is empty" : "no picture could be decoded");
        g_clear_error(&e);
        return;
    }

    // Decoded, perhaps in part.
    if (!(ecrit && ferme)) {
        c.incomplete = true;
        c.defaut = e ? e->message : "the decoder stopped early";
    } else if (!chargement_jpeg_complet(octets, taille)) {
        c.incomplete = true;
        c.defaut = "its data ends before the JPEG end-of-image marker";
    } else if (!chargement_png_complet(octets, taille)) {
        c.incomplete = true;
        c.defaut = "its data ends before the PNG end chunk (IEND)";
    }
    g_clear_error(&e);
    if (c.incomplete && options.strict) {
        c.refus = RefusChargement::Incomplete;
        return;
    }
    c.image = PixbufPtr(GDK_PIXBUF(g_object_ref(image)));
    if (c.incomplete) griser_depuis(c.image.get(), d.lignes);
}

}  // namespace
