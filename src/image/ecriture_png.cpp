#include "image/ecriture_png.h"

#include <glib.h>
#include <omp.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "image/pixbuf_owner.h"

namespace {

// Rows compressed together: enough bytes that a band's start-up and its
// flush cost little (a few bytes and the matches across the boundary), few
// enough that 12 megapixels make some 150 bands to share between threads.
constexpr gsize OCTETS_PAR_BANDE = 256 * 1024;
// What deflate may look back on: the end of the band before is given to the
// next one as its dictionary, so that a band starts as the single stream
// would have gone on.
constexpr gsize FENETRE = 32 * 1024;

struct Disposition {
    const guchar* pixels = nullptr;
    int largeur = 0, hauteur = 0, rowstride = 0;
    int canaux_source = 3;  // 3 or 4
    int canaux = 3;         // in the file: 1 (grey), 2 (grey, alpha), 3 or 4
    gsize octets_ligne() const { return static_cast<gsize>(largeur) * static_cast<gsize>(canaux) + 1; }
};

// Row y in the file's channels: the picture's own row when they are the
// same, else packed into 'tampon'.
const guchar* ligne_fichier(const Disposition& d, int y, guchar* tampon) {
    const guchar* p = d.pixels + static_cast<gsize>(y) * static_cast<gsize>(d.rowstride);
    if (d.canaux == d.canaux_source) return p;
    const gsize cs = static_cast<gsize>(d.canaux_source);
    if (d.canaux == 1) {
        for (gsize x = 0; x < static_cast<gsize>(d.largeur); ++x) tampon[x] = p[x * cs];
    } else {
        for (gsize x = 0; x < static_cast<gsize>(d.largeur); ++x) {
            tampon[2 * x] = p[x * 4];
            tampon[2 * x + 1] = p[x * 4 + 3];
        }
    }
    return tampon;
}

// A row as the file holds it: its filter type, then its bytes filtered.
// Paeth (each byte less the one of its left, upper and upper-left
// neighbours nearest to left + upper - upper-left) below the first row,
// Sub (less the byte to the left) on the first row, where it is the same;
// no filter without compression. 'dessus' is the row above, or null.
void filtrer(const guchar* ligne, const guchar* dessus, int c, gsize n, bool brut, guchar* sortie) {
    guchar* o = sortie + 1;
    const gsize cn = static_cast<gsize>(c);
    if (brut) {
        sortie[0] = 0;
        std::memcpy(o, ligne, n);
    } else if (dessus == nullptr) {
        sortie[0] = 1;
        for (gsize k = 0; k < cn; ++k) o[k] = ligne[k];
        for (gsize k = cn; k < n; ++k) o[k] = static_cast<guchar>(ligne[k] - ligne[k - cn]);
    } else {
        sortie[0] = 4;
        // No left neighbour: the predictor is the byte above.
        for (gsize k = 0; k < cn; ++k) o[k] = static_cast<guchar>(ligne[k] - dessus[k]);
        for (gsize k = cn; k < n; ++k) {
            const int a = ligne[k - cn], b = dessus[k], hg = dessus[k - cn];
            const int pa = std::abs(b - hg), pb = std::abs(a - hg), pc = std::abs(a + b - 2 * hg);
            const int predit = pa <= pb && pa <= pc ? a : pb <= pc ? b : hg;
            o[k] = static_cast<guchar>(ligne[k] - predit);
        }
    }
}

// Rows y0..y1-1 filtered into 'sortie' (octets_ligne() bytes each).
void filtrer_lignes(const Disposition& d, int y0, int y1, bool brut, guchar* sortie) {
    const gsize n = static_cast<gsize>(d.largeur) * static_cast<gsize>(d.canaux);
    const bool paquets = d.canaux != d.canaux_source;
    std::unique_ptr<guchar[]> tampons(paquets ? new guchar[2 * n] : nullptr);
    guchar* libre = tampons.get();
    guchar* pris = tampons.get() + (paquets ? n : 0);  // holds the row above
    const guchar* dessus = y0 > 0 && !brut ? ligne_fichier(d, y0 - 1, pris) : nullptr;
    for (int y = y0; y < y1; ++y) {
        const guchar* ligne = ligne_fichier(d, y, libre);
        filtrer(ligne, dessus, d.canaux, n, brut, sortie + static_cast<gsize>(y - y0) * d.octets_ligne());
        dessus = ligne;
        std::swap(libre, pris);
    }
}

// One band compressed: raw deflate ending on a byte boundary (a sync flush),
// or with the final block for the last band.
struct Bande {
    int y0 = 0, y1 = 0;
    std::string octets;
    uLong adler = 1;
    gsize longueur = 0;  // filtered bytes
    bool ok = false;
};

struct Flux {
    z_stream z{};
    bool ouvert = false;
    ~Flux() {
        if (ouvert) deflateEnd(&z);
    }
};

// Level 1 keeps to runs of equal bytes (zlib's RLE strategy): on filtered
// photographs as small as level 6 in a fraction of its time. Levels 2..9
// are zlib's, for filtered data.
int strategie(int niveau) { return niveau == 1 ? Z_RLE : Z_FILTERED; }

void compresser_bande(const Disposition& d, int niveau, bool derniere, Bande* b) {
    const gsize ligne = d.octets_ligne();
    // Runs look back one byte only: the window of the band before serves
    // the other levels alone.
    const bool fenetre = niveau > 1 && b->y0 > 0;
    const int lignes_fenetre = fenetre ? std::min<int>(b->y0, static_cast<int>((FENETRE + ligne - 1) / ligne)) : 0;
    const int premiere = b->y0 - lignes_fenetre;
    const gsize octets_fenetre = static_cast<gsize>(lignes_fenetre) * ligne;
    b->longueur = static_cast<gsize>(b->y1 - b->y0) * ligne;
    std::unique_ptr<guchar[]> filtrees(new guchar[octets_fenetre + b->longueur]);
    filtrer_lignes(d, premiere, b->y1, niveau == 0, filtrees.get());
    const guchar* donnees = filtrees.get() + octets_fenetre;
    b->adler = adler32(adler32(0L, Z_NULL, 0), donnees, static_cast<uInt>(b->longueur));

    Flux f;
    if (deflateInit2(&f.z, niveau, Z_DEFLATED, -15, 8, strategie(niveau)) != Z_OK) return;
    f.ouvert = true;
    if (octets_fenetre > 0) {
        const gsize n = std::min(octets_fenetre, FENETRE);
        if (deflateSetDictionary(&f.z, donnees - n, static_cast<uInt>(n)) != Z_OK) return;
    }
    b->octets.resize(deflateBound(&f.z, static_cast<uLong>(b->longueur)) + 64);
    f.z.next_in = const_cast<Bytef*>(donnees);
    f.z.avail_in = static_cast<uInt>(b->longueur);
    const int fin = derniere ? Z_FINISH : Z_SYNC_FLUSH;
    while (true) {
        f.z.next_out = reinterpret_cast<Bytef*>(&b->octets[f.z.total_out]);
        f.z.avail_out = static_cast<uInt>(b->octets.size() - f.z.total_out);
        const int r = deflate(&f.z, fin);
        if (r == Z_STREAM_ERROR) return;
        if (derniere ? r == Z_STREAM_END : (f.z.avail_in == 0 && f.z.avail_out > 0)) break;
        b->octets.resize(b->octets.size() * 2);
    }
    b->octets.resize(f.z.total_out);
    b->ok = true;
}

void mettre_u32(std::string* s, guint32 v) {
    const char o[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    s->append(o, 4);
}

// A chunk: its length, its type, its data and the CRC of type and data.
std::string morceau(const char* type, const std::string& donnees) {
    std::string m;
    m.reserve(donnees.size() + 12);
    mettre_u32(&m, static_cast<guint32>(donnees.size()));
    m.append(type, 4);
    m += donnees;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(donnees.data()), static_cast<uInt>(donnees.size()));
    mettre_u32(&m, static_cast<guint32>(crc));
    return m;
}

// ---- The header, by libpng -------------------------------------------------

struct Entete {
    std::string octets;
    char erreur[200] = "";
};

void png_erreur(png_structp png, png_const_charp message) {
    auto* e = static_cast<Entete*>(png_get_error_ptr(png));
    g_strlcpy(e->erreur, message ? message : "libpng failed", sizeof e->erreur);
    png_longjmp(png, 1);
}

void png_avertissement(png_structp, png_const_charp) {}

void png_ecrire(png_structp png, png_bytep octets, png_size_t n) {
    auto* e = static_cast<Entete*>(png_get_io_ptr(png));
    try {
        e->octets.append(reinterpret_cast<const char*>(octets), n);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void png_vider(png_structp) {}

// The signature and the chunks before the pixels, into e->octets. Only plain
// data lives here across the setjmp.
bool ecrire_entete(const Disposition& d, png_text* textes, int nombre_textes, const OptionsPng& options, Entete* e) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, e, png_erreur, png_avertissement);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, e, png_ecrire, png_vider);
    static const int types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_IHDR(png, info, static_cast<png_uint_32>(d.largeur), static_cast<png_uint_32>(d.hauteur), 8,
                 types[d.canaux], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!options.profil_icc.empty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(options.profil_icc.data()),
                     static_cast<png_uint_32>(options.profil_icc.size()));
    if (nombre_textes > 0) png_set_text(png, info, textes, nombre_textes);
    png_write_info(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool options_png_de(char** cles, char** valeurs, OptionsPng* options) {
    for (int i = 0; cles && cles[i]; ++i) {
        if (valeurs == nullptr || valeurs[i] == nullptr) return false;
        const std::string cle = cles[i], valeur = valeurs[i];
        if (cle == "compression") {
            char* fin = nullptr;
            const long n = std::strtol(valeur.c_str(), &fin, 10);
            if (valeur.empty() || *fin != '\0' || n < 0 || n > 9) return false;
            options->niveau = static_cast<int>(n);
        } else if (cle.rfind("tEXt::", 0) == 0 && cle.size() > 6 && cle.size() <= 6 + 79) {
            options->textes.emplace_back(cle.substr(6), valeur);
        } else if (cle == "icc-profile") {
            gsize n = 0;
            guchar* profil = g_base64_decode(valeur.c_str(), &n);
            options->profil_icc.assign(reinterpret_cast<const char*>(profil), n);
            g_free(profil);
            if (n == 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool image_grise(GdkPixbuf* image) {
    const PixView v(image);
    if (!v.valid()) return false;
    std::atomic<bool> couleur{false};
    const gsize pixels = static_cast<gsize>(v.width) * static_cast<gsize>(v.height);
#pragma omp parallel for schedule(dynamic, 16) if (pixels >= (gsize{1} << 20))
    for (int y = 0; y < v.height; ++y) {
        if (couleur.load(std::memory_order_relaxed)) continue;
        const guchar* p = v.at(0, y);
        unsigned ecart = 0;
        for (int x = 0; x < v.width; ++x, p += v.bpp) ecart |= static_cast<unsigned>(p[0] ^ p[1]) | (p[1] ^ p[2]);
        if (ecart) couleur.store(true, std::memory_order_relaxed);
    }
    return !couleur.load();
}

bool png_encoder(GdkPixbuf* image, const OptionsPng& options, const RecevoirOctets& recevoir, std::string* raison) {
    const PixView v(image);
    if (!v.valid() || gdk_pixbuf_get_bits_per_sample(image) != 8 || gdk_pixbuf_get_colorspace(image) != GDK_COLORSPACE_RGB) {
        *raison = "the PNG writer takes RGB pictures of 8 bits a channel";
        return false;
    }
    Disposition d;
    d.pixels = v.pixels;
    d.largeur = v.width;
    d.hauteur = v.height;
    d.rowstride = v.rowstride;
    d.canaux_source = v.bpp;
    // A profile is one of RGB: such a picture stays RGB.
    d.canaux = options.profil_icc.empty() && image_grise(image) ? v.bpp - 2 : v.bpp;
    const int niveau = std::clamp(options.niveau, 0, 9);

    std::vector<png_text> textes(options.textes.size());
    for (std::size_t i = 0; i < textes.size(); ++i) {
        textes[i] = png_text{};
        textes[i].compression = PNG_TEXT_COMPRESSION_NONE;
        textes[i].key = const_cast<char*>(options.textes[i].first.c_str());
        textes[i].text = const_cast<char*>(options.textes[i].second.c_str());
        textes[i].text_length = options.textes[i].second.size();
    }
    Entete e;
    if (!ecrire_entete(d, textes.data(), static_cast<int>(textes.size()), options, &e)) {
        *raison = std::string("cannot write the PNG header: ") + (e.erreur[0] ? e.erreur : "libpng failed");
        return false;
    }
    if (!recevoir(e.octets.data(), e.octets.size(), raison)) return false;

    // Bands of whole rows, the same whatever the thread count.
    const gsize ligne = d.octets_ligne();
    const int par_bande = static_cast<int>(std::max<gsize>(1, OCTETS_PAR_BANDE / ligne));
    std::vector<Bande> bandes;
    for (int y = 0; y < d.hauteur; y += par_bande) {
        Bande b;
        b.y0 = y;
        b.y1 = std::min(d.hauteur, y + par_bande);
        bandes.push_back(std::move(b));
    }
    // In waves of a few bands a thread, written out in order as each wave
    // ends: the compressed file is never held whole.
    const int fils = std::max(1, omp_get_max_threads());
    const std::size_t vague = static_cast<std::size_t>(fils) * 2;
    // zlib's header: deflate, a 32 KiB window, the level's class; FCHECK
    // makes the 16 bits a multiple of 31.
    const int classe = niveau < 2 ? 0 : niveau < 6 ? 1 : niveau == 6 ? 2 : 3;
    const unsigned cmf = 0x78, flg0 = static_cast<unsigned>(classe) << 6;
    const unsigned flg = flg0 + (31 - (cmf * 256 + flg0) % 31) % 31;
    uLong adler = adler32(0L, Z_NULL, 0);
    for (std::size_t debut = 0; debut < bandes.size(); debut += vague) {
        const std::size_t fin = std::min(bandes.size(), debut + vague);
#pragma omp parallel for schedule(dynamic, 1) if (fin - debut > 1)
        for (std::size_t i = debut; i < fin; ++i) {
            try {
                compresser_bande(d, niveau, i + 1 == bandes.size(), &bandes[i]);
            } catch (const std::bad_alloc&) {
                bandes[i].ok = false;
            }
        }
        for (std::size_t i = debut; i < fin; ++i) {
            Bande& b = bandes[i];
            if (!b.ok) {
                *raison = "not enough memory to compress the PNG";
                return false;
            }
            adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.longueur));
            std::string donnees;
            if (i == 0) {
                donnees += static_cast<char>(cmf);
                donnees += static_cast<char>(flg);
            }
            donnees += b.octets;
            if (i + 1 == bandes.size()) mettre_u32(&donnees, static_cast<guint32>(adler));
            std::string().swap(b.octets);
            const std::string m = morceau("IDAT", donnees);
            if (!recevoir(m.data(), m.size(), raison)) return false;
        }
    }
    const std::string fin = morceau("IEND", std::string());
    return recevoir(fin.data(), fin.size(), raison);
}
