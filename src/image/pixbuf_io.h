// Writing pictures safely: the data goes to a temporary file beside the
// target, which replaces the target only once it is complete.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

// Saves 'pixbuf' to 'nom' in GdkPixbuf format 'type' ("jpeg", "png", ...)
// with the option lists 'cles'/'valeurs' (null-terminated, may be null).
// On failure returns FALSE, sets *error when given, and leaves any existing
// file untouched.
gboolean gdkpixbuf_ecrire_fichier(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                                  GError** error);

// JPEG at quality 100, whatever the name's extension.
gboolean gdkpixbuf_ecrire_fichier_jpeg(GdkPixbuf* pixbuf, const char* nom, GError** error = nullptr);
