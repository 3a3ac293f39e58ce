// What atelier-cli prints when asked rather than filtering: the help, the
// listing of filters, the version, the kernel tables.
#pragma once

#include <string>

// atelier-cli --help
std::string aide_generale();
// atelier-cli --list: every filter with its options, ranges and defaults.
std::string liste_filtres();
// atelier-cli --version: the program's version and the GLib and gdk-pixbuf
// it runs on (not those it was built with, which may differ).
std::string texte_version();
