// Running a chain of filters on a decoded picture: each filter reads the
// previous one's result, in memory, exactly as if each ran on its own and
// the result were saved losslessly and read back.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "image/pixbuf_owner.h"

// The chain's calls, bound to their settings, fast or reference versions.
std::vector<Appel> preparer_chaine(const Commande& commande);

// Runs the calls one after the other from 'source'; the result is a new RGB
// picture of the source's size (alpha is dropped, as every filter writes
// RGB). Null with a message when a picture cannot be allocated or a filter
// runs out of memory.
PixbufPtr appliquer_chaine(const std::vector<Appel>& appels, GdkPixbuf* source, std::string* message);

// The same for a source the caller no longer needs: it is released once the
// first filter has read it, so that a chain holds two pictures at a time,
// not three.
PixbufPtr appliquer_chaine(const std::vector<Appel>& appels, PixbufPtr source, std::string* message);

// --stages DIR: the folder is created when missing. 0, or the exit status
// after the message.
int preparer_dossier_etapes(const Commande& commande);
