// How the messages of the processing layer name things, in the program's
// two languages: English for atelier-cli, French for the window.
#pragma once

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
