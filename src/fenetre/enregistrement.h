// How an output picture is written: the format follows the name. A name
// ending in ".png" (any case) is written as PNG, lossless; every other name
// as JPEG at quality 100. In the save dialog, choosing the PNG or the JPEG
// filter changes the typed name's extension, so that the name always says
// what the file holds (and the overwrite question asks about the real file).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <string>

#include "image/ecriture.h"
#include "image/metadonnees.h"

// "png" or "jpeg".
const char* enregistrement_format(const char* nom);

// Writes 'image' to 'nom' in the format of its name, with the metadata
// 'meta' when given (EXIF, ICC profile) and the recipe that made it, when
// given (a PNG's text chunk, a JPEG's comment); a failure is described in *echec, and an
// existing file is then left as it was.
bool enregistrement_ecrire(GdkPixbuf* image, const char* nom, EchecEcriture* echec,
                           const Metadonnees* meta = nullptr, const std::string& recette = "");

// 'nom' with its extension made to match a format: ".png" for "png", ".jpg"
// for "jpeg" when the name ends in another picture extension of the two
// (".png", ".jpg", ".jpeg"), or has none. Any other name is kept.
std::string enregistrement_nom_pour(const std::string& nom, const char* format);

// The save dialog renames the typed file as its PNG or JPEG filter is chosen.
void enregistrement_suivre_filtre(GtkWidget* dialogue);
// The file name typed in a save dialog (its base name).
std::string enregistrement_nom_tape(GtkWidget* dialogue);
