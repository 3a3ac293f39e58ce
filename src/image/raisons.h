// The reasons the system and the decoders give, in French for the window:
// GLib, GdkPixbuf and the C library speak English (or the user's locale,
// when translations are installed), so the window says them from their
// codes instead of showing their words.
#pragma once

#include <glib.h>

#include <string>

// What an errno value means, in French ("fichier introuvable", "plus de
// place sur le disque", ...), through GLib's file-error classes; a code
// without a French text is named by its number ("erreur système n° 71").
std::string raison_systeme_fr(int code);

// The same for a GError, from its domain and code: file and I/O errors as
// above, GdkPixbuf's errors ("format d'image non reconnu", "image
// endommagée", ...); an unknown one names its domain and code.
std::string raison_erreur_fr(const GError* e);
