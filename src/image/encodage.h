// Encoding a picture so that the file holds the picture's bytes and nothing
// else: gdk-pixbuf's BMP encoder never writes its rows' padding, and its
// TIFF writer leaves the alignment byte before the directory unwritten, so
// that a few bytes of the process's memory would end up in the file (and
// the same picture written twice give two different files). BMP is written
// here (the same 24-bit file gdk-pixbuf writes, padding zero); TIFF is
// encoded by gdk-pixbuf and every byte its structure does not reference
// is zeroed; other formats go to gdk-pixbuf as they are.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

// gdk_pixbuf_save_to_callbackv, with the above.
gboolean image_encoder(GdkPixbuf* pixbuf, GdkPixbufSaveFunc ecrire, gpointer donnees, const char* type, char** cles,
                       char** valeurs, GError** erreur);

// gdk_pixbuf_save_to_bufferv, with the above; *tampon is freed with g_free.
gboolean image_encoder_tampon(GdkPixbuf* pixbuf, gchar** tampon, gsize* taille, const char* type, char** cles,
                              char** valeurs, GError** erreur);

// Zeroes the bytes of a little- or big-endian TIFF file that no part of its
// structure references (header, directories and their values, strips or
// tiles). False when the bytes are not a TIFF it can walk (left as they are).
bool tiff_effacer_trous(guchar* octets, gsize taille);
