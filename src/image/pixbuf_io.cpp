#include "image/pixbuf_io.h"

#include <gio/gio.h>

#include <string>

bool image_enregistrer(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                       EchecEcriture* echec) {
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
    // Encoded in full before the file is touched: an encoder failure
    // leaves nothing to clean up.
    gchar* octets = nullptr;
    gsize taille = 0;
    GError* e = nullptr;
    if (!gdk_pixbuf_save_to_bufferv(pixbuf, &octets, &taille, type, cles, valeurs, &e)) {
        if (echec) {
            const std::string raison = e ? e->message : "the encoder failed";
            echec->raison = echec->raison_fr = raison;
            echec->message = "cannot write '" + texte_nom + "': " + raison;
            echec->message_fr = "Impossible d'écrire « " + texte_nom + " » : " + raison;
        }
        g_clear_error(&e);
        return false;
    }
    const bool ok = fichier_remplacer(nom, octets, taille, echec);
    g_free(octets);
    return ok;
}

bool image_enregistrer_jpeg(GdkPixbuf* pixbuf, const char* nom, EchecEcriture* echec) {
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
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", echec.message.c_str());
    return FALSE;
}

gboolean gdkpixbuf_ecrire_fichier_jpeg(GdkPixbuf* pixbuf, const char* nom, GError** error) {
    EchecEcriture echec;
    if (image_enregistrer_jpeg(pixbuf, nom, &echec)) return TRUE;
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", echec.message.c_str());
    return FALSE;
}
