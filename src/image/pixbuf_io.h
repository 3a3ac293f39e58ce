// Writing pictures safely: encoded straight into a temporary file beside the
// target, which replaces the target only once it is complete and on the
// disk (see image/ecriture.h); the encoded bytes are never held whole in
// memory.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "image/ecriture.h"

// Saves 'pixbuf' to 'nom' in GdkPixbuf format 'type' ("jpeg", "png", ...)
// with the option lists 'cles'/'valeurs' (null-terminated, may be null).
// On failure returns FALSE, sets *error when given (its message names the
// file and the reason), and leaves any existing file untouched.
gboolean gdkpixbuf_ecrire_fichier(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                                  GError** error);

// JPEG at quality 100, whatever the name's extension.
gboolean gdkpixbuf_ecrire_fichier_jpeg(GdkPixbuf* pixbuf, const char* nom, GError** error = nullptr);

// The same two writes, reporting a failure in both languages.
bool image_enregistrer(GdkPixbuf* pixbuf, const char* nom, const char* type, char** cles, char** valeurs,
                       EchecEcriture* echec);
bool image_enregistrer_jpeg(GdkPixbuf* pixbuf, const char* nom, EchecEcriture* echec);
