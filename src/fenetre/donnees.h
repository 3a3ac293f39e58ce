// Where the program's own files are: the interface file, the icons and the
// default picture. They are looked up relative to the working directory
// first, as the program has always done when started from data/; otherwise
// in the data folder found from the program's own location, so that it runs
// from any working directory:
// - $ATELIER_DATA_DIR when set;
// - PREFIX/share/atelier for a program installed in PREFIX/bin;
// - the source tree's data/ for a program run from its build tree.
// Pictures the user names are never looked up here: a relative picture path
// is taken from where the user stands.
#pragma once

#include <string>

// The data folder of this program: the first of the places above that holds
// the interface file, else the last place tried.
std::string donnees_dossier();

// 'relatif' (such as "img/f07.png") as it stands when it exists from the
// working directory, else the same name under donnees_dossier().
std::string donnees_chemin(const std::string& relatif);
