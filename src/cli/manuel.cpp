/*
 * Produces four texts as strings: two roff manual pages, a Markdown reference of the filters and a
 * bash completion script. Three of them walk the filter registry, and two also read the table of
 * common options, so names, values and help come from the same descriptions the parser uses; the
 * window's page is fixed prose. Each public function appends to one string in reading order and
 * returns it, sharing no changing state and writing no file. Plain text passes through roff() on
 * its way into a page, or through cellule() and code() into a table, while the markup around it is
 * added raw.
 */
#include "cli/manuel.h"

#include <glib.h>

#include <set>
#include <vector>

#include "cli/options.h"
#include "filtres/noyaux.h"
#include "filtres/registre.h"

#ifndef ATELIER_VERSION
// Stands in when the build defines no version, so that the .TH title line of both pages still has
// a word there.
#define ATELIER_VERSION "unknown"
#endif

namespace {

// ---------------------------------------------------------------------------
// roff

// Text as roff shows it literally: backslashes doubled, hyphens as minus
// signs (so that options can be searched and copied), a leading dot or quote
// kept from being read as a request.
std::string roff(const std::string& texte) {
    // Works character by character, so text must pass through exactly once: a second pass would
    // double the backslashes the first one added. For example "--jobs" becomes "\-\-jobs", and
    // ".tif" at the start becomes "\&.tif".
    std::string r;
    // The text is taken to begin a line. When a caller puts it in the middle of one, the added \&
    // does no harm, since it prints with no width.
    bool debut_ligne = true;
    for (char c : texte) {
        if (debut_ligne && (c == '.' || c == '\'')) r += "\\&";
        if (c == '\\')
            r += "\\\\";
        else if (c == '-')
            r += "\\-";
        else
            r += c;
        // Only a newline in the text itself opens a new line, so a dot after a space or a bracket
        // is left as it is.
        debut_ligne = c == '\n';
    }
    return r;
}

// Writes the tag of a .TP paragraph: the line after .TP hangs on the left, and what the caller
// appends next becomes the indented body. A null valeur means a flag and leaves the value word
// out. option_roff("jobs", "N") gives "\fB\-\-jobs\fR \fIN\fR" under the .TP; the font switches
// stay outside roff(), which would turn them into visible text.
std::string option_roff(const char* nom, const char* valeur) {
    std::string r = ".TP\n\\fB\\-\\-" + roff(nom) + "\\fR";
    if (valeur) r += " \\fI" + roff(valeur) + "\\fR";
    return r + "\n";
}

// The prose constants are plain text, escaped where they are used, so no roff escape belongs in
// them. The defaults they quote, such as quality 90 and compression level 1, are typed by hand
// here and again in the help texts of COMMUNES in options.cpp; a changed default has to be changed
// in both.
const char* const DESCRIPTION =
    "atelier-cli runs the image filters of Atelier, the photo filter workbench, without a display. "
    "It reads any picture GdkPixbuf reads and writes PNG, JPEG, TIFF or BMP; the output's extension, "
    "or --format, gives the format (.tif and .tiff both name TIFF). JPEG is written at quality 90 unless "
    "--quality says otherwise, with its colours subsampled 4:2:0 (the only way gdk-pixbuf's encoder writes "
    "them; the window saves at quality 100), PNG "
    "at compression level 1 unless --compression says otherwise (grey results as grey PNG). The filters compute exactly what the window's "
    "commands compute; --reference runs their straightforward reference versions, which give the same "
    "bytes.";

// Goes out as one long input line, like the other paragraphs: roff fills and breaks it to the
// reader's width, so the cuts between the literals mean nothing.
const char* const PHOTOS =
    "A picture is turned upright by its EXIF orientation as it is read (--no-autorotate keeps the stored "
    "layout and its orientation tag). Its EXIF data and ICC colour profile go into PNG, JPEG and TIFF "
    "outputs, the orientation reset to 1, the sizes updated and the EXIF thumbnail left out; --strip writes "
    "neither. Its alpha channel is kept in PNG and TIFF outputs. What an output cannot hold (alpha in JPEG "
    "or BMP, metadata in BMP, the depth of a 16-bit input, read as 8-bit) is said once a run, unless --quiet. "
    "WebP, HEIC and AVIF are read where GdkPixbuf's loaders for them are installed (Debian's "
    "webp-pixbuf-loader and heif-gdk-pixbuf).";

const char* const CHAINES =
    "A lone comma between filters makes a chain: each filter runs on the previous one's result, in memory, "
    "as if each ran on its own and its result were saved losslessly and read back. Options may stand "
    "anywhere in a filter's part of the chain; the files come after the last filter. A lone comma is never "
    "an option value (lists refuse empty items); a file named \",\" is written \"./,\", or after \"--\", "
    "which ends the options.";

const char* const RECETTES =
    "--recipe FILE runs the chain a recipe file spells: one filter and its options per line, in the words "
    "of the command line, quoted as a shell quotes them; a line may end with --in-place (the filter reads "
    "and writes one picture, as the window's picture 1 into picture 1 does); blank lines and lines starting "
    "with # are left out. The files and the options of the run follow the file's name, as after a chain: "
    "atelier-cli --recipe shot.recipe photo.jpg out.png, or --output-dir DIR INPUT... for a batch. Every "
    "file written carries the recipe that made it, where its format has a place for a text that other "
    "programs show (none with --strip): a PNG in its text chunk atelier-recipe, a JPEG in its comment (up "
    "to 64 KiB; a longer recipe is left out, with a warning), a TIFF in its ImageDescription; a BMP holds "
    "none. The pictures the window saves carry theirs the same way. --show-recipe PICTURE (- for standard "
    "input) prints it in the recipe file's format, which --recipe reads back, so the picture can be made "
    "again: byte for byte, in every format. A picture read keeps its EXIF data into the result, but never "
    "the recipe of the file it came from: the result carries its own.";

const char* const LOTS =
    "With --output-dir DIR, every INPUT is filtered and written as DIR/NAME.EXT, NAME the input's name "
    "without its extension and EXT that of --format or the input's own; DIR is created when missing. A "
    "folder given as INPUT stands for the pictures in it (by their extensions; hidden files and subfolders "
    "are left out). Pictures run in parallel: the cores are shared between the pictures running at once "
    "and the filters' own threads, the largest pictures first. A picture that cannot be read, filtered or "
    "written is reported with its reason and the others go on; two inputs of one name are refused, and an "
    "output that exists already is kept (counted as kept, not failed) unless --overwrite replaces it, so "
    "that running a batch again fills in what is missing. Progress goes to standard error: on a terminal a "
    "bar by pixels (pictures and megapixels done, time elapsed and left, the pictures running now), one "
    "line per picture otherwise; a summary ends the batch. --quiet leaves out all of it but the errors. Every file is written to a temporary file beside it and renamed "
    "into place once complete.";

const char* const FLUX =
    "An INPUT of \"-\" reads the picture from standard input; an OUTPUT of \"-\" writes it to standard "
    "output, in the format --format names (required then). Standard output carries nothing else: the "
    "filters' own traces go to standard error, and only with --verbose.";

const char* const STATUT =
    "0 when every picture was written (or, in a batch, kept because its output exists); 1 when a file could not be read or written, or any picture of a "
    "batch failed; 2 for a usage error, found before any file is touched.";

// Each row is a command and its explanation. page_manuel() sets the first in bold as the tag of a
// .TP paragraph and the second as its body, so neither may hold a newline, which would push the
// rest of the command into the body.
const char* const EXEMPLES[][2] = {
    {"atelier-cli blur --kernel gaussian_blur , edges --kernels 11,13 photo.jpg edges.png",
     "Blur, then edges on the blurred picture, in one run."},
    {"atelier-cli cartoon --family kirsch --output-dir out/ shoot/ --format jpg --quality 92",
     "Every picture of the folder shoot/ as a cartoon, into out/."},
    {"atelier-cli grey - - --format png < photo.jpg | atelier-cli blur - blurred.png",
     "In a pipeline."},
    {"atelier-cli canny --family sobel photo.jpg edges.png --stages stages/",
     "Canny, keeping its three stage pictures as PNG in stages/."},
    {"atelier-cli --kernels sobel", "The eight Sobel kernels as tables."},
};

// The variables both programs read, for the ENVIRONMENT sections.
const char* const ENVIRONNEMENT[][2] = {
    {"OMP_NUM_THREADS",
     "Threads each filter runs on (default: every core). In a batch the cores are shared between the pictures "
     "running at once and each filter's threads."},
    {"ATELIER_THREADS",
     "atelier-parallel: threads each picture runs on, on every machine (default 1, one picture per core)."},
    {"ATELIER_MAX_PIXELS",
     "The window: the largest picture it reads, in pixels (width x height, read from the header before "
     "decoding; default 100000000). atelier-cli takes --max-pixels N instead."},
    {"ATELIER_SIMD",
     "sse2 forces the portable copy of the hot loops instead of the AVX2 one the processor would be given; "
     "both give the same bytes."},
    {"OMP_WAIT_POLICY, GOMP_SPINCOUNT",
     "How idle OpenMP threads wait. Unless either is set, the programs set OMP_WAIT_POLICY=passive themselves, "
     "so that threads between two filters sleep instead of spinning; under valgrind, set it yourself."},
    {"GDK_PIXBUF_MODULE_FILE",
     "GdkPixbuf's list of picture loaders: what formats are read (WebP, HEIC and AVIF where their Debian "
     "loaders, webp-pixbuf-loader and heif-gdk-pixbuf, are installed)."},
};

// Both pages share the table and differ by the flag: the window's page drops ATELIER_THREADS,
// which concerns batches, and gains DISPLAY, while the page of the command line tool gets the
// table as it stands.
std::string section_environnement(bool fenetre) {
    std::string m = ".SH ENVIRONMENT\n";
    for (const auto& v : ENVIRONNEMENT) {
        // A std::string, so that the test below compares the characters; == between two char
        // pointers would compare addresses.
        const std::string nom = v[0];
        if (fenetre && nom == "ATELIER_THREADS") continue;
        m += ".TP\n.B " + roff(nom) + "\n" + roff(v[1]) + "\n";
    }
    if (fenetre) m += ".TP\n.B DISPLAY\nThe X display the windows open on.\n";
    return m;
}

// "Fenetres" is spelt without its accent on purpose here: page_manuel_fenetre() looks for exactly
// this spelling and puts in the roff escape for the accented letter. Another spelling would go
// through unchanged.
const char* const DESCRIPTION_FENETRE =
    "Atelier is a workbench for trying image filters on photographs. Its windows are in French. The main "
    "window shows three pictures side by side: picture 0, the file opened last, and pictures 1 and 2, the "
    "results, which start as grey conversions of picture 0. The command window (Fenetres, Commandes in the "
    "menus; it opens beside the main window at start) holds the filters: brightness, contrast, pixelation, "
    "blur, grey, black and white, pastel, quantisation, edges, cartoon, smart blur and Canny, each run from a "
    "chosen input picture (0, 1 or 2) into a chosen output picture (1 or 2). Pictures 1 and 2 are saved as "
    "JPEG at quality 100 (PNG for a name ending in .png), with the EXIF data and colour profile of picture "
    "0's file. A picture is turned upright by its EXIF orientation when it is read.";

const char* const FICHIERS_FENETRE =
    "The interface file gtk_image_example_2.24.glade, the kernel icons img/ and the default picture "
    "images/ovra.jpg are taken from PREFIX/share/atelier when installed, from the source tree's data/ "
    "otherwise. Canny writes its stage pictures into tmp/ of the working directory when that folder exists.";

// ---------------------------------------------------------------------------
// Markdown

// A table cell: no bar, no line break.
std::string cellule(std::string texte) {
    // A Markdown table row is one source line cut at its bars, so a raw newline would end the row
    // and a raw bar would open a new column. "a|b", a newline and "c" come out as "a\|b c". The
    // branches are all wrapped as std::string because the conditional operator needs one common
    // type.
    std::string r;
    for (char c : texte) r += c == '|' ? std::string("\\|") : c == '\n' ? std::string(" ") : std::string(1, c);
    return r;
}

std::string code(const std::string& texte) { return "`" + texte + "`"; }

// Formats with a point whatever the locale, so the generated text is the same on every machine;
// printf would write a decimal comma in some. %g drops trailing zeros and keeps six significant
// digits: 1.0 gives "1", 0.25 gives "0.25" and 1000000 gives "1e+06". The buffer is local, and the
// return copies it into the string.
std::string nombre(double v) {
    char texte[G_ASCII_DTOSTR_BUF_SIZE];
    return g_ascii_formatd(texte, sizeof texte, "%g", v);
}

// "`a`, `b`, `c`" or, for a long regular row, "`a` .. `z` (n)".
std::string widgets(const std::vector<std::string>& ids) {
    // Eight names are still listed in full; from nine on, the first, the last and the count stand
    // for the row, which reads correctly only if the names in between follow a regular pattern. An
    // empty list skips this line and gives an empty text.
    if (ids.size() > 8) return code(ids.front()) + " .. " + code(ids.back()) + " (" + std::to_string(ids.size()) + ")";
    std::string t;
    for (const std::string& id : ids) t += (t.empty() ? "" : ", ") + code(id);
    return t;
}

// What the command window offers for an option: its widgets, their range and
// its start there.
std::string fenetre(const OptionFiltre& o) {
    // An empty result means that the window has no control for the option; documentation_filtres()
    // tests for it to leave out the joining "; ". The other kinds listed in the switch give at
    // least the name of their control.
    const ControleFenetre& c = o.fenetre;
    std::string t;
    switch (c.genre) {
        case GenreControle::Aucun:
            // Leaves at once, so no starting value is written for an option without a control.
            return "";
        case GenreControle::Curseur:
        case GenreControle::Spin:
            // Sliders and spin buttons differ by the word alone. With one widget w, a range of 0
            // to 10 and a step of 0.5, a slider reads "slider `w`, 0..10 by 0.5". at(0) throws if
            // the description names no widget, which stops the generation instead of printing a
            // wrong row.
            t = std::string(c.genre == GenreControle::Curseur ? "slider " : "spin button ") + code(c.widgets.at(0)) +
                ", " + nombre(c.min) + ".." + nombre(c.max) + " by " + nombre(c.pas);
            break;
        case GenreControle::Radios:
            // repli goes before requis: when the last button is taken for want of another, some
            // choice is always made, and adding "one needed" would contradict that.
            t = "radio buttons " + widgets(c.widgets) + (c.repli ? ", the last one never asked: taken when none of the others is active" : "") +
                (!c.repli && c.requis ? ", one needed" : "");
            break;
        case GenreControle::Cases:
            t = "check buttons " + widgets(c.widgets) + (c.requis ? ", one needed" : "");
            break;
        case GenreControle::Case:
            // seul_avec, when set, is an option's name without its dashes; they are added here.
            t = "check button " + code(c.widgets.at(0)) +
                (c.seul_avec ? std::string(", read with a single --") + c.seul_avec : std::string());
            break;
    }
    // Three states: a null pointer says nothing about the start, an empty text is written as
    // "none", and anything else is shown as code.
    if (o.depart_fenetre != nullptr)
        t += std::string("; starts at ") + (o.depart_fenetre[0] ? code(o.depart_fenetre) : std::string("none"));
    return t;
}

// How the window's captions and journal name an option: its French name,
// or its values alone, and the French names of its choices.
std::string legende(const OptionFiltre& o) {
    // Builds the sentence by adding clauses in a fixed order: how the value is named, then the
    // group, then the option replaced at zero, then the names of the choices. Each clause but the
    // first is left out when its field is null or empty.
    std::string t;
    if (o.valeur_seule)
        t = o.noyaux ? "captions name the kernels" : "captions give the value alone";
    else
        t = std::string("captions say \"") + (o.libelle ? o.libelle : o.nom) + "\"";
    if (o.groupe != nullptr) t += std::string(", with the others of its group as \"") + o.groupe + " A/B\"";
    if (o.zero_pour != nullptr) t += std::string(" instead of --") + o.zero_pour + ", and nothing at 0";
    if (!o.libelles.empty()) {
        t += ": ";
        // The opening quote comes with a comma from the second name on, so two names A and B give
        // : "A", "B".
        for (std::size_t k = 0; k < o.libelles.size(); ++k) t += (k ? ", \"" : "\"") + std::string(o.libelles[k]) + "\"";
    }
    return t;
}

}  // namespace

std::string documentation_filtres() {
    // The registry is walked twice, first for the summary table and then for one section per
    // filter, so both have the same order. The text ends up in a file that a test compares with
    // this result, so even a changed space here means generating that file again.
    std::string d = "# Filters\n\n"
                    "Written by `build/make_cli_docs --filters docs/filters.md` from the filters' descriptions "
                    "(`src/filtres/*_description.cpp`); a test fails while this file differs from them. "
                    "`atelier-cli --list` and `man atelier-cli` say the same.\n\n"
                    "| Filter | Command window | What it does |\n|---|---|---|\n";
    // A negative page marks a filter that the command window does not offer, shown as "none"; page
    // 0 is a real page, hence the test with >= 0.
    for (const FiltreRegistre& f : registre_filtres())
        d += "| " + code(f.nom) + " | " +
             (f.page >= 0 ? std::string(f.titre) + " (page " + std::to_string(f.page) + ")" : std::string("none")) +
             " | " + cellule(f.resume) + " |\n";
    for (const FiltreRegistre& f : registre_filtres()) {
        // The full stop is added here, and also in page_manuel(), so a summary in the registry
        // must not end with one.
        d += std::string("\n## ") + f.nom + ": " + f.titre + "\n\n" + f.resume + ".";
        if (f.voir_aussi) d += std::string(" Library: ") + f.voir_aussi + ".";
        // Both are needed: a button without a page, or a page without a button, would leave the
        // sentence half empty.
        if (f.bouton != nullptr && f.page >= 0)
            d += " In the window: page " + std::to_string(f.page) + " of the command window, button " + code(f.bouton) + ".";
        d += "\n";
        // Leaves before the table header is written; otherwise a filter without options would show
        // a header with no rows.
        if (f.options.empty()) {
            d += "\nNo options.\n";
            continue;
        }
        d += "\n| Option | Values | Default | Command window |\n|---|---|---|---|\n";
        for (const OptionFiltre& o : f.options) {
            std::string option = std::string("--") + o.nom;
            // A flag has neither a value word nor a range, so this and the domain below are
            // skipped for it.
            if (o.genre != GenreOption::Drapeau) option += std::string(" ") + o.valeur;
            std::string valeurs = o.aide;
            if (o.genre != GenreOption::Drapeau) valeurs += "; " + registre_domaine(o);
            if (o.note) valeurs += std::string(" (") + o.note + ")";
            // When the window has a control, its description comes first and the caption follows
            // after "; "; without one the caption stands alone. The free texts pass through
            // cellule() because one bar or newline in the registry would break the row. A missing
            // default leaves its cell blank.
            d += "| " + code(option) + " | " + cellule(valeurs) + " | " + (o.defaut ? code(o.defaut) : std::string()) +
                 " | " + cellule(fenetre(o).empty() ? legende(o) : fenetre(o) + "; " + legende(o)) + " |\n";
        }
    }
    return d;
}

std::string page_manuel() {
    // Roff reads a request only at the start of a line, so each piece appended below ends its line
    // before the next request begins.
    std::string m;
    // The version goes through roff() like other text, since it may hold a hyphen, which has to
    // come out as a minus sign.
    m += ".TH ATELIER\\-CLI 1 \"\" \"atelier " + roff(ATELIER_VERSION) + "\" \"User Commands\"\n";
    m += ".SH NAME\natelier\\-cli \\- Atelier's image filters on picture files, folders and pipes\n";
    m += ".SH SYNOPSIS\n";
    // .B takes the rest of its own line, so the command's name stands alone there and the words
    // after it change fonts inline. The .br closes each form; without it roff would run the forms
    // together into one paragraph.
    m += ".B atelier\\-cli\n\\fIFILTER\\fR [\\fIOPTIONS\\fR] [\\fB,\\fR \\fIFILTER\\fR [\\fIOPTIONS\\fR]]... "
         "\\fIINPUT\\fR \\fIOUTPUT\\fR\n.br\n";
    m += ".B atelier\\-cli\n\\fIFILTER\\fR [\\fIOPTIONS\\fR] [\\fB,\\fR \\fIFILTER\\fR [\\fIOPTIONS\\fR]]... "
         "\\fB\\-\\-output\\-dir\\fR \\fIDIR\\fR \\fIINPUT\\fR...\n.br\n";
    m += ".B atelier\\-cli\n\\fB\\-\\-recipe\\fR \\fIFILE\\fR [\\fIOPTIONS\\fR] \\fIINPUT\\fR \\fIOUTPUT\\fR | "
         "\\fB\\-\\-output\\-dir\\fR \\fIDIR\\fR \\fIINPUT\\fR...\n.br\n";
    m += ".B atelier\\-cli\n\\fB\\-\\-show\\-recipe\\fR \\fIPICTURE\\fR\n.br\n";
    m += ".B atelier\\-cli\n\\fB\\-\\-list\\fR | \\fB\\-\\-kernels\\fR [\\fINAME\\fR...] | \\fB\\-\\-version\\fR | "
         "\\fB\\-\\-help\\fR | \\fIFILTER\\fR \\fB\\-\\-help\\fR\n";
    // .SH opens a section and .SS a subsection under it; a title stands on the request's line and
    // the text begins on the next.
    m += ".SH DESCRIPTION\n" + roff(DESCRIPTION) + "\n";
    m += ".SS Photographs\n" + roff(PHOTOS) + "\n";
    m += ".SS Chains\n" + roff(CHAINES) + "\n";
    m += ".SS Recipes\n" + roff(RECETTES) + "\n";
    m += ".SS Batches\n" + roff(LOTS) + "\n";
    m += ".SS Pipes\n" + roff(FLUX) + "\n";

    m += ".SH OPTIONS OF EVERY FILTER\n";
    // Reads the same table the parser is fed from, so an option added there appears here without
    // further work. A null valeur passes straight through and marks a flag.
    for (const OptionCommune& c : options_communes()) m += option_roff(c.nom, c.valeur) + roff(c.aide) + "\n";
    // Written by hand because neither word is in that table: lire_commande() itself looks for
    // "--", and GLib's parser answers --help.
    m += ".TP\n\\fB\\-\\-\\fR\nends the options: the words after it are files\n";
    m += ".TP\n\\fB\\-\\-help\\fR\nwith a filter, its options; alone, the usage\n";

    m += ".SH FILTERS\n";
    // Follows the registry's order. A filter without options gets its summary alone, as the inner
    // loop then adds nothing.
    for (const FiltreRegistre& f : registre_filtres()) {
        m += ".SS " + roff(f.nom) + "\n" + roff(f.resume) + ".\n";
        if (f.voir_aussi) m += "See also: " + roff(f.voir_aussi) + " in the filter library.\n";
        // The value is replaced by a null pointer for a flag, because option_roff() judges by the
        // pointer and not by the kind of option. The description comes from the same call that
        // lire_segment() uses for --help, so both show the same words.
        for (const OptionFiltre& o : f.options)
            m += option_roff(o.nom, o.genre == GenreOption::Drapeau ? nullptr : o.valeur) + roff(registre_description_option(f, o)) +
                 "\n";
    }

    m += ".SH KERNELS\n";
    // The range 0 to 50 and the family names are typed by hand, while the list that follows runs
    // up to NB_FILTRES. A kernel added to the registry shows up in the list by itself, but this
    // sentence has to be edited.
    m += roff("The options that take 3x3 kernels (edges --kernels, gradient --kernel, cartoon --kernel) take "
              "their identifiers 0 to 50 or their names: a family (croix, sobel, scharr, prewitt_a, prewitt_b, "
              "kirsch) alone for its eight directions, the family with a direction number 0 to 7 or name (N, "
              "NO, O, SO, S, SE, E, NE), as sobel-3 or sobel-SO, and laplacien_carre, laplacien_octogonal, "
              "quick. atelier-cli --kernels shows their tables. The names, with the window's:") +
         "\n";
    // The identifiers are the loop's own numbers, from 0 to NB_FILTRES - 1 without gaps. The short
    // name, which the command line takes, is the tag, and the longer one is the body.
    for (int id = 0; id < NB_FILTRES; ++id)
        m += ".TP\n\\fB" + roff(registre_nom_court_noyau(id)) + "\\fR\n" + roff(registre_nom_noyau(id)) + "\n";

    m += ".SH EXIT STATUS\n" + roff(STATUT) + "\n";
    m += ".SH EXAMPLES\n";
    // The command stays on the .B line and is bold up to its end; the explanation on the next line
    // is the indented body.
    for (const auto& e : EXEMPLES) m += ".TP\n.B " + roff(e[0]) + "\n" + roff(e[1]) + "\n";
    m += ".PP\nA batch over several machines: see \\fBatelier\\-parallel\\fR in the source tree's tools/ and "
         "\\fBparallel\\fR(1).\n";
    m += section_environnement(false);
    m += ".SH SEE ALSO\n\\fBatelier\\fR(1), \\fBparallel\\fR(1)\n";
    return m;
}

std::string page_manuel_fenetre() {
    // Nothing here comes from the registry: a filter added to the window has to be named by hand
    // in DESCRIPTION_FENETRE.
    std::string m;
    m += ".TH ATELIER 1 \"\" \"atelier " + roff(ATELIER_VERSION) + "\" \"User Commands\"\n";
    m += ".SH NAME\natelier \\- a workbench for trying image filters on photographs\n";
    m += ".SH SYNOPSIS\n.B atelier\n[\\fIPICTURE\\fR]\n.br\n.B atelier\n\\fB\\-\\-help\\fR | "
         "\\fB\\-\\-version\\fR\n";
    m += ".SH DESCRIPTION\n" + roff(DESCRIPTION_FENETRE) + "\n";
    m += ".PP\n" + roff("PICTURE, taken from the working directory, becomes picture 0; without it (or with more "
                         "than one argument) the default picture opens. The GTK+ options such as --display are "
                         "also taken.") + "\n";
    m += ".SH OPTIONS\n.TP\n\\fB\\-\\-help\\fR\nthe usage, on standard output\n"
         ".TP\n\\fB\\-\\-version\\fR\nthe program's version and the GTK+, GLib and gdk-pixbuf it runs on\n";
    m += ".SH FILES\n" + roff(FICHIERS_FENETRE) + "\n";
    m += section_environnement(true);
    m += ".SH SEE ALSO\n\\fBatelier\\-cli\\fR(1)\n";
    // The menu's own spelling.
    const std::string sans = "Fenetres", avec = "Fen\\(^etres";
    // The search starts again at the place just replaced. That ends, because the new spelling does
    // not contain the old one; each turn therefore leaves one match fewer.
    for (std::size_t i = m.find(sans); i != std::string::npos; i = m.find(sans, i)) m.replace(i, sans.size(), avec);
    return m;
}

namespace {

// A bash word list.
std::string mots(const std::vector<std::string>& liste) {
    // Joins with single spaces and quotes nothing: bash splits the list at blanks, so an item
    // holding a space would become two words. An empty list gives an empty text.
    std::string t;
    for (const std::string& m : liste) t += (t.empty() ? "" : " ") + m;
    return t;
}

}  // namespace

std::string completion_bash() {
    // The lists are gathered first and then written into the script as fixed words, so completing
    // a word never has to run atelier-cli. A changed registry shows only once the script is
    // generated again.
    std::vector<std::string> filtres, noyaux, communes_valeur, communes_drapeau;
    for (const FiltreRegistre& f : registre_filtres()) filtres.push_back(f.nom);
    for (const FamilleNoyaux& f : registre_familles()) noyaux.push_back(f.nom);
    for (int id = 0; id < NB_FILTRES; ++id) noyaux.push_back(registre_nom_court_noyau(id));
    // Adds each family joined to each direction, such as "sobel-SO", a form the command line takes
    // beside the names pushed above.
    for (const FamilleNoyaux& f : registre_familles())
        for (const char* d : registre_directions()) noyaux.push_back(std::string(f.nom) + "-" + d);
    // The pointer picks the list: options with a value go to one, flags to the other. The script
    // needs them apart, because the word after an option with a value is completed as that value.
    for (const OptionCommune& c : options_communes())
        (c.valeur ? communes_valeur : communes_drapeau).push_back(std::string("--") + c.nom);

    // The script is assembled from three functions: one prints a filter's options, one prints the
    // values of an option, and the last, which bash calls, uses both.
    std::string s =
        "# bash completion for atelier-cli, made from its registry at build time.\n"
        "_atelier_cli_filter_options() {\n"
        "    case $1 in\n";
    // One case arm per filter; a filter without options prints an empty list rather than falling
    // out of the case.
    for (const FiltreRegistre& f : registre_filtres()) {
        std::vector<std::string> o;
        for (const OptionFiltre& op : f.options) o.push_back(std::string("--") + op.nom);
        s += "    " + std::string(f.nom) + ") echo \"" + mots(o) + "\" ;;\n";
    }
    s += "    esac\n}\n\n"
         "# Values of option $2 of filter $1: words, or __kernels, __dirs, __files.\n"
         "_atelier_cli_values() {\n"
         "    case $1:$2 in\n";
    for (const FiltreRegistre& f : registre_filtres())
        for (const OptionFiltre& o : f.options) {
            // A flag gets no arm, so its lookup ends in the final *) and prints __files. The main
            // function reads that as no value to complete and goes on to the next word.
            if (o.genre == GenreOption::Drapeau) continue;
            std::string valeurs;
            // A marker instead of the names: the kernel list is long and stands once in the
            // script, where $kernels replaces the marker.
            if (o.noyaux)
                valeurs = "__kernels";
            else if (o.genre == GenreOption::Choix || o.genre == GenreOption::ListeChoix) {
                // Only choices have words to offer. For a number or another free value the arm
                // prints nothing, and then nothing is proposed, where the catch-all arm would have
                // proposed file names.
                std::vector<std::string> n(o.noms.begin(), o.noms.end());
                valeurs = mots(n);
            } else
                valeurs = "";
            s += "    " + std::string(f.nom) + ":--" + o.nom + ") echo \"" + valeurs + "\" ;;\n";
        }
    // These patterns come after the filters' own arms because bash takes the first match: an
    // option of the same name in a filter keeps its own values. They are typed by hand, and a
    // common option without a pattern here ends in __files.
    s += "    *:--format) echo \"png jpg jpeg tiff tif bmp\" ;;\n"
         "    *:--output-dir|*:--stages) echo __dirs ;;\n"
         "    *:--quality|*:--compression|*:--repeat|*:--jobs|*:--max-pixels) echo \"\" ;;\n"
         "    *) echo __files ;;\n"
         "    esac\n}\n\n";
    // start is the index of the word where a filter name is due; each lone comma moves it just
    // past itself and clears the filter. In "atelier-cli blur , ed" the comma is word 2, so start
    // becomes 3 and "ed" is completed from the filter names. The tests run from the narrowest to
    // the widest and each returns, so their order matters. In a list such as "sobel,ki" the part
    // up to the last comma is kept as a prefix and "ki" alone is completed; nospace then lets
    // another comma follow.
    s += "_atelier_cli() {\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "    local filters=\"" + mots(filtres) + "\"\n"
         "    local kernels=\"" + mots(noyaux) + "\"\n"
         "    local common_value=\"" + mots(communes_valeur) + "\"\n"
         "    local common_flag=\"" + mots(communes_drapeau) + "\"\n"
         "    # The filter whose part of the chain the cursor is in.\n"
         "    local i filter=\"\" start=1\n"
         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "        [[ ${COMP_WORDS[i]} == \",\" ]] && { filter=\"\"; start=$((i + 1)); continue; }\n"
         "        [[ $i -eq $start ]] && filter=${COMP_WORDS[i]}\n"
         "    done\n"
         "    COMPREPLY=()\n"
         "    if [[ $COMP_CWORD -eq 1 && $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"--help --list --kernels --version\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    if [[ $COMP_CWORD -eq $start ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$filters\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    if [[ ${COMP_WORDS[1]} == --kernels ]]; then\n"
         "        local head=\"\" last=$cur\n"
         "        [[ $cur == *,* ]] && { head=${cur%,*},; last=${cur##*,}; }\n"
         "        COMPREPLY=($(compgen -P \"$head\" -W \"$kernels\" -- \"$last\"))\n"
         "        return\n"
         "    fi\n"
         "    if [[ $prev == --* ]]; then\n"
         "        local takes=\"\" o\n"
         "        for o in $common_value $(_atelier_cli_filter_options \"$filter\"); do [[ $o == \"$prev\" ]] && takes=1; done\n"
         "        local values=$(_atelier_cli_values \"$filter\" \"$prev\")\n"
         "        if [[ -n $takes && $values != __files ]]; then\n"
         "            case $values in\n"
         "            __dirs) COMPREPLY=($(compgen -d -- \"$cur\")) ;;\n"
         "            __kernels|*)\n"
         "                [[ $values == __kernels ]] && values=$kernels\n"
         "                local head=\"\" last=$cur\n"
         "                [[ $cur == *,* ]] && { head=${cur%,*},; last=${cur##*,}; }\n"
         "                COMPREPLY=($(compgen -P \"$head\" -W \"$values\" -- \"$last\")) ;;\n"
         "            esac\n"
         "            [[ ${#COMPREPLY[@]} -eq 1 && $values != __dirs ]] && compopt -o nospace 2>/dev/null\n"
         "            return\n"
         "        fi\n"
         "    fi\n"
         "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$(_atelier_cli_filter_options \"$filter\") $common_value $common_flag --help\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\") $(compgen -W \",\" -- \"$cur\"))\n"
         "}\n"
         "complete -o filenames -F _atelier_cli atelier-cli\n";
    return s;
}
