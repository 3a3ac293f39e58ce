/*
 * Builds the texts that atelier-cli shows about itself: the general help, the filter list, the
 * version line and the kernel tables. The functions return or fill strings and print nothing, so
 * the caller chooses the stream and the exit status. Filter names, summaries and kernel names come
 * from the registry and the common options from their own function, while the usage text and the
 * kernel families named in the error message are written out here by hand. Only the kernel tables
 * depend on user input and can be refused, with a message for the caller.
 */
#include "cli/aide.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstdio>

#include "cli/commun.h"
#include "cli/options.h"
#include "filtres/noyaux.h"
#include "filtres/registre.h"

#ifndef ATELIER_VERSION
// Used when the build defines no version; a definition from the build must also be a string
// literal, since it is appended to a std::string.
#define ATELIER_VERSION "unknown"
#endif

std::string aide_generale() {
    std::string texte =
        "Usage:\n"
        "  atelier-cli FILTER [OPTIONS] INPUT OUTPUT\n"
        "  atelier-cli FILTER [OPTIONS] , FILTER [OPTIONS] ... INPUT OUTPUT\n"
        "  atelier-cli FILTER [OPTIONS] ... --output-dir DIR INPUT...\n"
        "  atelier-cli --recipe FILE [OPTIONS] INPUT OUTPUT    the chain of a recipe file, one filter a line\n"
        "  atelier-cli --show-recipe PICTURE  the recipe a PNG, JPEG or TIFF written by Atelier carries,\n"
        "                                     as --recipe reads it (- reads standard input)\n"
        "  atelier-cli --list            the filters, their options, valid ranges and defaults\n"
        "  atelier-cli FILTER --help     the options of one filter\n"
        "  atelier-cli --version         the program's version and the libraries it runs on\n"
        "  atelier-cli --kernels [NAME]  the 3x3 kernels as tables, with their names\n"
        "\n"
        "Runs filters of Atelier on INPUT (any picture GdkPixbuf reads) and writes the\n"
        "result to OUTPUT, whose extension sets the format: .png (lossless), .jpg/.jpeg\n"
        "(quality 90 unless --quality N, chroma subsampled 4:2:0), .tiff/.tif or .bmp.\n"
        "Options may stand anywhere after FILTER. The file carries the recipe that made\n"
        "it unless --strip: a PNG in its text chunk atelier-recipe, a JPEG in its\n"
        "comment, a TIFF in its ImageDescription (a BMP has no place for it).\n"
        "\n"
        "A lone comma between filters makes a chain: each filter runs on the result of\n"
        "the one before it, in memory (a file named \",\" is written \"./,\").\n"
        "\n"
        "Options of every filter:\n";
    texte += aide_options_communes();
    texte += "  --                   ends the options: the words after it are files\n";
    texte += "\nFilters:\n";
    for (const FiltreRegistre& f : registre_filtres()) {
        std::string nom = std::string("  ") + f.nom;
        // Pads the indented name to 20 columns so the summaries line up: a name of 6 letters makes
        // 8 characters and gets 12 spaces. A longer name is not cut, and the space added below
        // still separates it from its summary.
        if (nom.size() < 20) nom.resize(20, ' ');
        texte += nom + " " + f.resume + "\n";
    }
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

// The lower-case GLib and gdk-pixbuf variables are read from the libraries loaded at run time; the
// upper-case macros would give the versions compiled against.
std::string texte_version() {
    return std::string("atelier-cli ") + ATELIER_VERSION + "\n" + "GLib " + std::to_string(glib_major_version) + "." +
           std::to_string(glib_minor_version) + "." + std::to_string(glib_micro_version) + ", gdk-pixbuf " +
           std::to_string(gdk_pixbuf_major_version) + "." + std::to_string(gdk_pixbuf_minor_version) + "." +
           std::to_string(gdk_pixbuf_micro_version) + "\n";
}

namespace {

// Kernel 'id' as it lies over the picture: the first index runs along x, so
// row j of the table holds K[0][j], K[1][j], K[2][j] (as the icons show it).
std::string table_noyau(int id) {
    Filtre k;
    get_filtre(id, &k);
    std::string texte = registre_nom_court_noyau(id) + "  " + registre_nom_noyau(id) + "\n";
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            char case_texte[16];
            // Each number is right-aligned on at least five characters, so -1 becomes three spaces
            // and "-1", and the columns stay straight.
            std::snprintf(case_texte, sizeof case_texte, "%5g", static_cast<double>(k[i][j]));
            texte += case_texte;
        }
        texte += "\n";
    }
    return texte;
}

}  // namespace

// Each argument may hold several names separated by commas, and a family adds all its kernels;
// order and repeats are kept. On failure only *message is written, on success only *texte.
bool tables_noyaux(const std::vector<std::string>& noms, std::string* texte, std::string* message) {
    std::vector<int> ids;
    for (const std::string& argument : noms) {
        gchar** morceaux = g_strsplit(argument.c_str(), ",", -1);
        for (gchar** m = morceaux; *m; ++m) {
            std::vector<int> designes;
            if (!registre_noyaux_nommes(*m, &designes)) {
                *message = "--kernels: " + entre_guillemets(*m) +
                           " is not a kernel (identifiers 0..50, names such as sobel-0 or sobel-NE, or a family: "
                           "croix, sobel, scharr, prewitt_a, prewitt_b, kirsch)";
                // Freed only now, because the message above still reads *m, which belongs to this
                // array.
                g_strfreev(morceaux);
                return false;
            }
            ids.insert(ids.end(), designes.begin(), designes.end());
        }
        g_strfreev(morceaux);
    }
    // No argument at all means every kernel, in identifier order.
    if (noms.empty())
        for (int id = 0; id < NB_FILTRES; ++id) ids.push_back(id);
    std::string t =
        "The 3x3 kernels, each as it lies over the picture (as the window's icons show it), with the name\n"
        "--kernels and --kernel take and the window's name. A family's name alone stands for its eight\n"
        "directions; FAMILY-N, FAMILY-NO, ... FAMILY-NE name its directions 0 to 7.\n";
    for (int id : ids) {
        t += "\n";
        t += table_noyau(id);
    }
    *texte = t;
    return true;
}
