#include "cli/aide.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include "cli/options.h"
#include "filtres/registre.h"

#ifndef ATELIER_VERSION
#define ATELIER_VERSION "unknown"
#endif

std::string aide_generale() {
    std::string texte =
        "Usage:\n"
        "  atelier-cli FILTER [OPTIONS] INPUT OUTPUT\n"
        "  atelier-cli FILTER [OPTIONS] , FILTER [OPTIONS] ... INPUT OUTPUT\n"
        "  atelier-cli FILTER [OPTIONS] ... --output-dir DIR INPUT...\n"
        "  atelier-cli --list            the filters, their options, valid ranges and defaults\n"
        "  atelier-cli FILTER --help     the options of one filter\n"
        "  atelier-cli --version         the program's version and the libraries it runs on\n"
        "\n"
        "Runs filters of Atelier on INPUT (any picture GdkPixbuf reads) and writes the\n"
        "result to OUTPUT, whose extension sets the format: .png (lossless), .jpg/.jpeg\n"
        "(quality 100 unless --quality N), .tiff or .bmp. Options may stand anywhere after\n"
        "FILTER.\n"
        "\n"
        "A lone comma between filters makes a chain: each filter runs on the result of\n"
        "the one before it, in memory (a file named \",\" is written \"./,\").\n"
        "\n"
        "Options of every filter:\n";
    texte += aide_options_communes();
    texte += "  --                   ends the options: the words after it are files\n";
    texte += "\nFilters:\n";
    for (const FiltreRegistre& f : registre_filtres()) texte += std::string("  ") + f.nom + "\n";
    texte +=
        "\n"
        "Exit status: 0 on success, 2 for a usage error, 1 for a file that cannot be read or written.\n";
    return texte;
}

std::string liste_filtres() {
    return registre_liste() +
           "\nEvery filter also takes the options of every run (atelier-cli --help): --quality N, --compression N, "
           "--format FMT, --repeat N, --time, --reference, ...\n";
}

std::string texte_version() {
    return std::string("atelier-cli ") + ATELIER_VERSION + "\n" + "GLib " + std::to_string(glib_major_version) + "." +
           std::to_string(glib_minor_version) + "." + std::to_string(glib_micro_version) + ", gdk-pixbuf " +
           std::to_string(gdk_pixbuf_major_version) + "." + std::to_string(gdk_pixbuf_minor_version) + "." +
           std::to_string(gdk_pixbuf_micro_version) + "\n";
}
