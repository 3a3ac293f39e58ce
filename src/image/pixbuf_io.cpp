#include "image/pixbuf_io.h"

#include <gio/gio.h>

gboolean gdkpixbuf_ecrire_fichier(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                                  GError** error) {
    if (pixbuf == nullptr || !GDK_IS_PIXBUF(pixbuf) || nom == nullptr) {
        g_set_error(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "no picture to write");
        return FALSE;
    }
    GFile* fichier = g_file_new_for_path(nom);
    // g_file_replace writes into a temporary file and renames it over the
    // target on a successful close; a cancelled close keeps the old file.
    GFileOutputStream* flux = g_file_replace(fichier, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, error);
    g_object_unref(fichier);
    if (flux == nullptr) return FALSE;

    gboolean ok = gdk_pixbuf_save_to_streamv(pixbuf, G_OUTPUT_STREAM(flux), type, cles, valeurs, nullptr, error);
    if (ok) {
        ok = g_output_stream_close(G_OUTPUT_STREAM(flux), nullptr, error);
    } else {
        GCancellable* abandon = g_cancellable_new();
        g_cancellable_cancel(abandon);
        g_output_stream_close(G_OUTPUT_STREAM(flux), abandon, nullptr);
        g_object_unref(abandon);
    }
    g_object_unref(flux);
    return ok;
}

gboolean gdkpixbuf_ecrire_fichier_jpeg(GdkPixbuf* pixbuf, const char* nom, GError** error) {
    char cle[] = "quality";
    char valeur[] = "100";
    char* cles[] = {cle, nullptr};
    char* valeurs[] = {valeur, nullptr};
    return gdkpixbuf_ecrire_fichier(pixbuf, nom, "jpeg", cles, valeurs, error);
}
