// How the messages of the processing layer name things, in the program's
// two languages: English for atelier-cli, French for the window.
#pragma once

#include <glib.h>

#include <string>

// 'texte' in single quotes, the way every English message names a file or
// a value.
inline std::string entre_guillemets(const std::string& texte) { return "'" + texte + "'"; }
// The same in French quotes, as the window's messages name a file.
inline std::string entre_guillemets_fr(const std::string& texte) { return "« " + texte + " »"; }

struct Chargement;
// What the user can do about a refused read, with its leading space
// (" (--max-pixels N raises it)"), or nothing.
std::string conseil_chargement(const Chargement& lu);

// A batch's elapsed or remaining time: "4:07", "1:02:09".
std::string duree_texte(double secondes);
// Millions of pixels to one decimal, with the language's separator:
// "12.3" for atelier-cli, "12,3" for the window.
std::string megapixels_texte(guint64 pixels, char separateur);
