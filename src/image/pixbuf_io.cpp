/*
 * Encodes a picture into the temporary file descriptor that fichier_remplacer_par hands to a
 * callback, and describes a failure in English and in French. A PNG whose options options_png_de
 * accepts goes through png_encoder; the rest goes through image_encoder, whose output
 * VersDescripteur gathers into blocks before it reaches the descriptor. A callback that returns
 * false must have filled both reasons. The two gdkpixbuf_ functions wrap the bool ones and pass on
 * the English message alone, as a GError.
 */
#include "image/pixbuf_io.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "image/ecriture_png.h"
#include "image/encodage.h"
#include "image/raisons.h"

namespace {

// The encoder's output gathered in blocks of 64 KiB before each write:
// encoders hand over a few kilobytes at a time.
struct VersDescripteur {
    int fd;
    std::string bloc = std::string();
    // Stays 0 when the encoder itself failed, which is how image_enregistrer chooses between the
    // system's reason and the encoder's.
    int code = 0;  // errno of a failed write

    // Writes what is held and empties the block, even after a failure. It must be called once more
    // when the encoder has finished, since recevoir leaves the last bytes in the block.
    bool vider(GError** e) {
        const bool ok = tout_ecrire(fd, bloc.data(), bloc.size());
        if (!ok) {
            // Copied at once, before the GLib calls below can change errno.
            code = errno;
            g_set_error_literal(e, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
        }
        bloc.clear();
        return ok;
    }
    // The callback image_encoder calls for each piece. With 60,000 bytes held and 8,000 arriving,
    // the sum passes 65,536: the 60,000 are written first and the 8,000 begin the next block.
    static gboolean recevoir(const gchar* octets, gsize n, GError** e, gpointer donnees) {
        auto* s = static_cast<VersDescripteur*>(donnees);
        if (s->bloc.capacity() == 0) s->bloc.reserve(TAILLE_BLOC);
        if (s->bloc.size() + n > TAILLE_BLOC && !s->vider(e)) return FALSE;
        // The block is empty here: with a piece this large, a single byte held would have passed
        // the limit and been flushed above. Writing directly therefore keeps the bytes in order.
        if (n >= TAILLE_BLOC) {
            if (tout_ecrire(s->fd, octets, n)) return TRUE;
            s->code = errno;
            g_set_error_literal(e, G_IO_ERROR, g_io_error_from_errno(s->code), g_strerror(s->code));
            return FALSE;
        }
        s->bloc.append(octets, n);
        return TRUE;
    }
    static constexpr gsize TAILLE_BLOC = 1 << 16;
};

}  // namespace

bool image_enregistrer(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                       EchecEcriture* echec) {
    // Built before the checks because a std::string made from a null pointer is undefined; the
    // failure message needs a name even then.
    const std::string texte_nom = nom ? nom : "";
    if (pixbuf == nullptr || !GDK_IS_PIXBUF(pixbuf) || nom == nullptr) {
        if (echec) {
            echec->raison = "no picture to write";
            echec->raison_fr = "aucune image à écrire";
            echec->message = "cannot write '" + texte_nom + "': " + echec->raison;
            echec->message_fr = "Impossible d'écrire « " + texte_nom + " » : " + echec->raison_fr;
        }
        return false;
    }
    // The encoder writes straight into the temporary file, so the encoded
    // picture is never held whole in memory beside the pixels. PNG goes
    // through the program's own writer (image/ecriture_png.h) unless an
    // option asks for what only GdkPixbuf's does.
    OptionsPng png;
    // A null type compares as an empty string and so takes the general path below.
    if (std::strcmp(type ? type : "", "png") == 0 && options_png_de(cles, valeurs, &png))
        return fichier_remplacer_par(
            nom,
            EcrireContenuFr([&](int fd, std::string* raison, std::string* raison_fr) {
                int code = 0;  // the system's error, when the write itself failed
                const bool fait = png_encoder(
                    pixbuf, png,
                    [fd, &code](const char* octets, gsize n, std::string* r) {
                        if (tout_ecrire(fd, octets, n)) return true;
                        code = errno;
                        *r = g_strerror(code);
                        return false;
                    },
                    raison);
                // A nonzero code means the descriptor failed. Otherwise the French text depends on
                // how png_encoder's English reason begins, so rewording that reason there changes
                // what is shown here.
                if (!fait)
                    *raison_fr = code                                       ? raison_systeme_fr(code)
                                 : raison->rfind("not enough memory", 0) == 0 ? "mémoire insuffisante pour compresser le PNG"
                                                                            : "l'encodeur PNG a échoué";
                return fait;
            }),
            echec);
    const bool ok = fichier_remplacer_par(
        nom,
        EcrireContenuFr([&](int fd, std::string* raison, std::string* raison_fr) {
            VersDescripteur sortie{fd};
            GError* e = nullptr;
            // The last block is flushed only after the encoder succeeds; either failure makes the
            // callback return false.
            bool fait = image_encoder(pixbuf, &VersDescripteur::recevoir, &sortie, type, cles, valeurs, &e) &&
                        sortie.vider(&e);
            if (!fait) {
                *raison = e ? e->message : "the encoder failed";
                *raison_fr = sortie.code ? raison_systeme_fr(sortie.code)
                             : e         ? raison_erreur_fr(e)
                                         : "l'encodeur a échoué";
            }
            g_clear_error(&e);
            return fait;
        }),
        echec);
    return ok;
}

bool image_enregistrer_jpeg(GdkPixbuf* pixbuf, const char* nom, EchecEcriture* echec) {
    // Writable arrays, since the option lists are char** and not const.
    char cle[] = "quality";
    char valeur[] = "100";
    char* cles[] = {cle, nullptr};
    char* valeurs[] = {valeur, nullptr};
    return image_enregistrer(pixbuf, nom, "jpeg", cles, valeurs, echec);
}

gboolean gdkpixbuf_ecrire_fichier(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                                  GError** error) {
    EchecEcriture echec;
    if (image_enregistrer(pixbuf, nom, type, cles, valeurs, &echec)) return TRUE;
    // The message goes through "%s" because the file name in it may contain a percent sign.
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", echec.message.c_str());
    return FALSE;
}

gboolean gdkpixbuf_ecrire_fichier_jpeg(GdkPixbuf* pixbuf, const char* nom, GError** error) {
    EchecEcriture echec;
    if (image_enregistrer_jpeg(pixbuf, nom, &echec)) return TRUE;
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", echec.message.c_str());
    return FALSE;
}
