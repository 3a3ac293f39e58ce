/*
 * Compares the single command-line word with a few fixed spellings and writes either a constant
 * text or a version string built on the spot. Nothing here initialises GTK+ or touches a widget:
 * the version numbers are plain variables of the libraries.
 */
#include "fenetre/aide.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#ifndef ATELIER_VERSION
// Must be a string, since version() appends it to a std::string.
#define ATELIER_VERSION "unknown"
#endif

namespace {

// The figures in this text are tied to no constant: a changed default has to be repeated here by
// hand.
const char* const AIDE =
    "Usage:\n"
    "  atelier [PICTURE]   opens PICTURE (taken from the working directory) as picture 0;\n"
    "                      without it, the default picture images/ovra.jpg of the program's data\n"
    "  atelier --help      this help\n"
    "  atelier --version   the program's version and the libraries it runs on\n"
    "\n"
    "Atelier is a workbench for trying image filters on photographs; its windows are\n"
    "in French. The main window shows picture 0 and the two results, pictures 1 and\n"
    "2; the command window beside it (Fenêtres, Commandes) runs a filter from an input\n"
    "picture into an output picture. Pictures are read in any format GdkPixbuf reads\n"
    "(JPEG, PNG, TIFF, BMP, GIF, and WebP, HEIC, AVIF where their loaders are\n"
    "installed) and turned upright by their EXIF orientation; pictures 1 and 2 are\n"
    "saved as JPEG at quality 100 (PNG for a .png name) with the EXIF data and\n"
    "colour profile of picture 0's file. GTK+ options (--display DISPLAY, ...) are\n"
    "taken too.\n"
    "\n"
    "Environment: ATELIER_MAX_PIXELS=N (largest picture read, default 100000000),\n"
    "OMP_NUM_THREADS=N (threads of each filter), ATELIER_SIMD=sse2 (the portable\n"
    "loops), OMP_WAIT_POLICY (passive unless set). The whole manual: man atelier.\n"
    "Without a display, atelier-cli runs the same filters on files.\n";

// Reads the libraries' variables, not their header macros, so it reports what is loaded at run
// time.
std::string version() {
    auto v = [](unsigned a, unsigned b, unsigned c) {
        return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
    };
    return std::string("atelier ") + ATELIER_VERSION + "\nGTK+ " +
           v(gtk_major_version, gtk_minor_version, gtk_micro_version) + ", GLib " +
           v(glib_major_version, glib_minor_version, glib_micro_version) + ", gdk-pixbuf " +
           v(gdk_pixbuf_major_version, gdk_pixbuf_minor_version, gdk_pixbuf_micro_version) + "\n";
}

}  // namespace

int aide_fenetre(int argc, char** argv) {
    // Also guards argv[1]; "atelier --help x.jpg" has argc 3 and so prints nothing here.
    if (argc != 2) return -1;
    const std::string mot = argv[1];
    if (mot == "--help" || mot == "-h" || mot == "-?") {
        std::fputs(AIDE, stdout);
        return 0;
    }
    if (mot == "--version") {
        std::fputs(version().c_str(), stdout);
        return 0;
    }
    // A lone picture name or an unrecognised option ends up here, with nothing printed.
    return -1;
}
