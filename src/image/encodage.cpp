/*
 * Turns a pixbuf into file bytes by one of three routes, chosen from the type name and the pixel
 * layout: a BMP built row by row here, a TIFF that GdkPixbuf encodes into memory and that is then
 * swept in place, or a plain hand-over to GdkPixbuf. The callback entry and the buffer entry make
 * the same choice, so a change to one route must be made in both. The sweep lists the byte ranges
 * the directories reference, sorts them and clears what lies between; it finishes reading the
 * structure before it clears a byte.
 */
#include "image/encodage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

void le32(guchar* p, guint32 v) {
    p[0] = guchar(v), p[1] = guchar(v >> 8), p[2] = guchar(v >> 16), p[3] = guchar(v >> 24);
}
void le16(guchar* p, guint32 v) { p[0] = guchar(v), p[1] = guchar(v >> 8); }

// A 24-bit bottom-up BMP, as gdk-pixbuf writes it (alpha dropped), every
// row's padding zero.
gboolean bmp_ecrire(GdkPixbuf* p, GdkPixbufSaveFunc ecrire, gpointer donnees, GError** erreur) {
    const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
    const int n = gdk_pixbuf_get_n_channels(p), pas = gdk_pixbuf_get_rowstride(p);
    const guchar* pixels = gdk_pixbuf_read_pixels(p);
    // Rows are rounded up to a multiple of 4 bytes: for w = 5, 15 + 3 = 18, masked to 16, so one
    // byte of padding.
    const guint64 ligne = (guint64(w) * 3 + 3) & ~guint64(3);
    const guint64 image = ligne * guint64(h);
    // The header stores the file size in 32 bits; this test comes before the first write, so a
    // refused picture produces no output.
    if (54 + image > G_MAXUINT32) {
        g_set_error_literal(erreur, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "the picture is too large for BMP");
        return FALSE;
    }
    guchar entete[54] = {'B', 'M'};
    le32(entete + 2, guint32(54 + image));
    le32(entete + 10, 54);
    le32(entete + 14, 40);
    le32(entete + 18, guint32(w));
    // A positive height means that the bottom row comes first, which is why the loop below runs
    // from h - 1 down to 0.
    le32(entete + 22, guint32(h));
    le16(entete + 26, 1);
    le16(entete + 28, 24);
    le32(entete + 34, guint32(image));
    if (!ecrire(reinterpret_cast<const gchar*>(entete), sizeof entete, erreur, donnees)) return FALSE;
    // Zeroed once and reused: the pixel loop writes just the first 3 * w bytes, so the padding
    // stays zero for every row.
    std::vector<guchar> rangee(static_cast<std::size_t>(ligne), 0);
    for (int y = h - 1; y >= 0; --y) {
        const guchar* s = pixels + std::size_t(y) * std::size_t(pas);
        guchar* d = rangee.data();
        // BMP stores blue, green, red; stepping s by n skips the alpha byte when there is one.
        for (int x = 0; x < w; ++x, s += n, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
        if (!ecrire(reinterpret_cast<const gchar*>(rangee.data()), rangee.size(), erreur, donnees)) return FALSE;
    }
    return TRUE;
}

// At least three channels are required because bmp_ecrire reads s[2] of each pixel.
bool bmp_ecrit_ici(GdkPixbuf* p, const char* type) {
    return type && std::strcmp(type, "bmp") == 0 && gdk_pixbuf_get_colorspace(p) == GDK_COLORSPACE_RGB &&
           gdk_pixbuf_get_bits_per_sample(p) == 8 && gdk_pixbuf_get_n_channels(p) >= 3;
}

bool est_tiff(const char* type) { return type && std::strcmp(type, "tiff") == 0; }

// Reads the TIFF's numbers in its byte order, within bounds.
struct LecteurTiff {
    const guchar* o;
    gsize n;
    bool petit;
    bool lire(gsize i, int taille, guint64* v) const {
        // Testing i first keeps n - i from wrapping below zero.
        if (i > n || gsize(taille) > n - i) return false;
        guint64 r = 0;
        for (int k = 0; k < taille; ++k) {
            // Takes the least significant byte first: the big-endian bytes 01 02 are read as 02,
            // then 01 shifted by 8, giving 0x0102.
            const guint64 b = o[i + std::size_t(petit ? k : taille - 1 - k)];
            r |= b << (8 * k);
        }
        *v = r;
        return true;
    }
};

// Bytes per value of a TIFF field type; 0 for an unknown one, whose entry then adds no range
// outside the directory.
int taille_type(guint64 type) {
    switch (type) {
        case 1: case 2: case 6: case 7: return 1;
        case 3: case 8: return 2;
        case 4: case 9: case 11: case 13: return 4;
        case 5: case 10: case 12: return 8;
        default: return 0;
    }
}

}  // namespace

bool tiff_effacer_trous(guchar* octets, gsize taille) {
    if (taille < 8) return false;
    const bool petit = octets[0] == 'I' && octets[1] == 'I';
    if (!petit && !(octets[0] == 'M' && octets[1] == 'M')) return false;
    const LecteurTiff t{octets, taille, petit};
    guint64 magique = 0, ifd = 0;
    if (!t.lire(2, 2, &magique) || magique != 42 || !t.lire(4, 4, &ifd)) return false;
    std::vector<std::pair<guint64, guint64>> pris{{0, 8}};  // [start, end)
    auto prendre = [&](guint64 debut, guint64 longueur) {
        // A range is clipped to the file, and one that starts past the end is dropped, so the
        // sweep never writes beyond 'taille'.
        if (debut < taille) pris.emplace_back(debut, std::min<guint64>(debut + longueur, taille));
    };
    // The counter ends the walk when directories point back at each other.
    for (int repertoires = 0; ifd != 0 && repertoires < 64; ++repertoires) {
        guint64 entrees = 0;
        if (!t.lire(ifd, 2, &entrees)) return false;
        // A directory is a 2-byte count, 12 bytes an entry and a 4-byte link to the next: 10
        // entries take 126 bytes.
        prendre(ifd, 2 + 12 * entrees + 4);
        std::vector<guint64> decalages, longueurs;
        for (guint64 e = 0; e < entrees; ++e) {
            const gsize i = gsize(ifd + 2 + 12 * e);
            guint64 etiquette = 0, type = 0, nombre = 0;
            if (!t.lire(i, 2, &etiquette) || !t.lire(i + 2, 2, &type) || !t.lire(i + 4, 4, &nombre)) return false;
            const int unite = taille_type(type);
            const guint64 octets_valeur = guint64(unite) * nombre;
            gsize valeurs = i + 8;
            // Up to four bytes of values sit in the entry itself (two shorts), more lie elsewhere
            // at the offset it holds (three shorts, 6 bytes).
            if (octets_valeur > 4) {
                guint64 v = 0;
                if (!t.lire(i + 8, 4, &v)) return false;
                prendre(v, octets_valeur);
                valeurs = gsize(v);
            }
            // Strips (273, 279) and tiles (324, 325): where the data is.
            if (etiquette == 273 || etiquette == 279 || etiquette == 324 || etiquette == 325) {
                std::vector<guint64>& liste = (etiquette == 273 || etiquette == 324) ? decalages : longueurs;
                for (guint64 k = 0; k < nombre && unite > 0 && unite <= 4; ++k) {
                    guint64 v = 0;
                    if (!t.lire(valeurs + gsize(k * unite), unite, &v)) return false;
                    liste.push_back(v);
                }
            }
        }
        // The k-th offset goes with the k-th length, whichever order the two tags came in.
        for (std::size_t k = 0; k < std::min(decalages.size(), longueurs.size()); ++k)
            prendre(decalages[k], longueurs[k]);
        if (!t.lire(gsize(ifd + 2 + 12 * entrees), 4, &ifd)) return false;
    }
    std::sort(pris.begin(), pris.end());
    guint64 fin = 0;
    for (const auto& [debut, bout] : pris) {
        if (debut > fin) std::memset(octets + fin, 0, static_cast<std::size_t>(debut - fin));
        // The maximum matters when ranges overlap or nest: [8, 100) then [20, 30) must leave fin
        // at 100, or the bytes from 30 on would count as a gap.
        fin = std::max(fin, bout);
    }
    if (fin < taille) std::memset(octets + fin, 0, static_cast<std::size_t>(taille - fin));
    return true;
}

gboolean image_encoder(GdkPixbuf* pixbuf, GdkPixbufSaveFunc ecrire, gpointer donnees, const char* type, char** cles,
                       char** valeurs, GError** erreur) {
    if (bmp_ecrit_ici(pixbuf, type)) return bmp_ecrire(pixbuf, ecrire, donnees, erreur);
    if (!est_tiff(type)) return gdk_pixbuf_save_to_callbackv(pixbuf, ecrire, donnees, type, cles, valeurs, erreur);
    // gdk-pixbuf builds the whole TIFF in memory before handing it over:
    // the same, with its gaps zeroed.
    gchar* tampon = nullptr;
    gsize taille = 0;
    if (!gdk_pixbuf_save_to_bufferv(pixbuf, &tampon, &taille, type, cles, valeurs, erreur)) return FALSE;
    // The result is not needed: a TIFF the walk refuses is passed on as GdkPixbuf encoded it.
    tiff_effacer_trous(reinterpret_cast<guchar*>(tampon), taille);
    const gboolean ok = ecrire(tampon, taille, erreur, donnees);
    g_free(tampon);
    return ok;
}

gboolean image_encoder_tampon(GdkPixbuf* pixbuf, gchar** tampon, gsize* taille, const char* type, char** cles,
                              char** valeurs, GError** erreur) {
    if (est_tiff(type)) {
        if (!gdk_pixbuf_save_to_bufferv(pixbuf, tampon, taille, type, cles, valeurs, erreur)) return FALSE;
        tiff_effacer_trous(reinterpret_cast<guchar*>(*tampon), *taille);
        return TRUE;
    }
    if (!bmp_ecrit_ici(pixbuf, type)) return gdk_pixbuf_save_to_bufferv(pixbuf, tampon, taille, type, cles, valeurs, erreur);
    // Collects the rows in a growing array. Its length is read before the array is freed; on
    // success the bytes outlive it and pass to the caller, on failure they go with it and *tampon
    // becomes null.
    GByteArray* a = g_byte_array_new();
    const gboolean ok = bmp_ecrire(
        pixbuf,
        [](const gchar* o, gsize n, GError**, gpointer d) -> gboolean {
            g_byte_array_append(static_cast<GByteArray*>(d), reinterpret_cast<const guint8*>(o), guint(n));
            return TRUE;
        },
        a, erreur);
    *taille = a->len;
    *tampon = reinterpret_cast<gchar*>(g_byte_array_free(a, !ok));
    return ok;
}
