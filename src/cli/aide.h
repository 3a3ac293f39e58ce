// What atelier-cli prints when asked rather than filtering: the help, the
// listing of filters, the version, the kernel tables.
#pragma once

#include <string>
#include <vector>

// atelier-cli --help
std::string aide_generale();
// atelier-cli --list: every filter with its options, ranges and defaults.
std::string liste_filtres();
// atelier-cli --version: the program's version and the GLib and gdk-pixbuf
// it runs on (not those it was built with, which may differ).
std::string texte_version();

// atelier-cli --kernels [NAME...]: the 3x3 kernels as tables, each with the
// name it is typed with and the name the window's tooltips give it. Names
// as registre_noyaux_nommes takes them, comma-separated or apart; none for
// all 51. False with a message for a name that is no kernel.
bool tables_noyaux(const std::vector<std::string>& noms, std::string* texte, std::string* message);
