// atelier-cli: runs one filter of the library on a picture file, without a
// display.
//
//   atelier-cli FILTER [OPTIONS] INPUT OUTPUT
//   atelier-cli --list
//   atelier-cli --help | FILTER --help
//
// Exit status: 0 on success, 2 for a usage error, 1 for a file error. Every
// message goes to standard error; standard output carries only the filters'
// own traces (and the help or the listing when asked for).

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/chargement.h"
#include "image/pixbuf_io.h"
#include "image/pixbuf_owner.h"
#include "filtres/registre.h"

namespace {

constexpr int SORTIE_USAGE = 2;
constexpr int SORTIE_FICHIER = 1;

const char* const PROGRAMME = "atelier-cli";

// The output formats by extension, with GdkPixbuf's name for each.
struct Format {
    const char* extension;
    const char* type;
};
const Format FORMATS[] = {{".png", "png"}, {".jpg", "jpeg"}, {".jpeg", "jpeg"}, {".tiff", "tiff"}, {".bmp", "bmp"}};
const char* const FORMATS_TEXTE = ".png, .jpg, .jpeg, .tiff, .bmp";

int erreur(int statut, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAMME, message.c_str());
    return statut;
}

std::string entre_guillemets(const std::string& texte) { return "'" + texte + "'"; }

const Format* format_de(const std::string& chemin) {
    const std::size_t point = chemin.find_last_of('.');
    const std::size_t barre = chemin.find_last_of('/');
    if (point == std::string::npos || (barre != std::string::npos && point < barre)) return nullptr;
    const std::string extension = chemin.substr(point);
    for (const Format& f : FORMATS)
        if (g_ascii_strcasecmp(f.extension, extension.c_str()) == 0) return &f;
    return nullptr;
}

std::string aide_generale() {
    std::string texte =
        "Usage:\n"
        "  atelier-cli FILTER [OPTIONS] INPUT OUTPUT\n"
        "  atelier-cli --list            the filters, their options, valid ranges and defaults\n"
        "  atelier-cli FILTER --help     the options of one filter\n"
        "\n"
        "Runs one filter of Atelier on INPUT (any picture GdkPixbuf reads) and writes the\n"
        "result to OUTPUT, whose extension sets the format: .png (lossless), .jpg/.jpeg\n"
        "(quality 100 unless --quality N), .tiff or .bmp. Options may stand anywhere after\n"
        "FILTER.\n"
        "\n"
        "Options of every filter:\n"
        "  --quality N     JPEG quality, 0..100 (default 100); only for .jpg/.jpeg\n"
        "  --repeat N      run the filter N times (1..1000000) on the decoded picture; the last result is written\n"
        "  --time          print the picture size and the median and minimum milliseconds of the runs\n"
        "                  on standard error (decoding and encoding excluded)\n"
        "  --reference     run the straightforward reference version of the filter\n"
        "  --max-pixels N  refuse an INPUT larger than N pixels, read from its header before decoding\n"
        "                  (default 100000000)\n"
        "  --strict        refuse an incomplete INPUT (data ending early, damaged) instead of warning\n"
        "  --              ends the options: the words after it are files\n"
        "\n"
        "Filters:\n";
    for (const FiltreRegistre& f : registre_filtres()) texte += std::string("  ") + f.nom + "\n";
    texte +=
        "\n"
        "Exit status: 0 on success, 2 for a usage error, 1 for a file that cannot be read or written.\n";
    return texte;
}

// Options of every filter, checked like the filters' own.
struct Communes {
    OptionFiltre qualite, repetitions, max_pixels;
    Communes() {
        max_pixels.nom = "max-pixels";
        max_pixels.genre = GenreOption::Entier;
        max_pixels.min = 1;
        max_pixels.max = 1000000000000;
        qualite.nom = "quality";
        qualite.genre = GenreOption::Entier;
        qualite.min = 0;
        qualite.max = 100;
        repetitions.nom = "repeat";
        repetitions.genre = GenreOption::Entier;
        repetitions.min = 1;
        repetitions.max = 1000000;
    }
};

// What the option parser collects, in the order given.
struct Saisie {
    std::vector<std::pair<std::string, std::string>> options;  // the filter's
    std::optional<std::string> qualite, repetitions, max_pixels;
    bool temps = false;
    bool reference = false;
    bool strict = false;
};

gboolean recevoir(const gchar* nom_option, const gchar* valeur, gpointer donnees, GError**) {
    Saisie* saisie = static_cast<Saisie*>(donnees);
    std::string nom = nom_option;
    if (nom.rfind("--", 0) == 0) nom = nom.substr(2);
    if (nom == "quality")
        saisie->qualite = valeur ? valeur : "";
    else if (nom == "repeat")
        saisie->repetitions = valeur ? valeur : "";
    else if (nom == "time")
        saisie->temps = true;
    else if (nom == "reference")
        saisie->reference = true;
    else if (nom == "max-pixels")
        saisie->max_pixels = valeur ? valeur : "";
    else if (nom == "strict")
        saisie->strict = true;
    else
        saisie->options.emplace_back(nom, valeur ? valeur : "");
    return TRUE;
}

std::string description_option(const OptionFiltre& o) {
    std::string d = o.aide;
    if (o.genre != GenreOption::Drapeau) d += "; " + registre_domaine(o);
    if (o.defaut) d += "; default " + std::string(o.defaut);
    if (o.note) d += " (" + std::string(o.note) + ")";
    return d;
}

GOptionEntry entree(const char* nom, bool sans_valeur, const char* description, const char* valeur) {
    GOptionEntry e = {};
    e.long_name = nom;
    e.short_name = 0;
    e.flags = sans_valeur ? G_OPTION_FLAG_NO_ARG : 0;
    e.arg = G_OPTION_ARG_CALLBACK;
    e.arg_data = reinterpret_cast<gpointer>(&recevoir);
    e.description = description;
    e.arg_description = valeur;
    return e;
}

double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Writes the result. gdkpixbuf_ecrire_fichier replaces an existing file only
// once the new one is complete, and leaves nothing behind when it fails.
bool ecrire(GdkPixbuf* image, const std::string& chemin, const Format& format, int qualite, std::string* message) {
    const std::string texte_qualite = std::to_string(qualite);
    char cle[] = "quality";
    char* cles[] = {cle, nullptr};
    char* valeurs[] = {const_cast<char*>(texte_qualite.c_str()), nullptr};
    const bool jpeg = std::string(format.type) == "jpeg";
    GError* e = nullptr;
    if (gdkpixbuf_ecrire_fichier(image, chemin.c_str(), format.type, jpeg ? cles : nullptr, jpeg ? valeurs : nullptr,
                                 &e))
        return true;
    *message = e ? e->message : "cannot write " + entre_guillemets(chemin);
    g_clear_error(&e);
    return false;
}

int executer(int argc, char** argv) {
    const std::string premier = argv[1];
    if (premier == "--help" || premier == "-h" || premier == "-?") {
        std::fputs(aide_generale().c_str(), stdout);
        return 0;
    }
    if (premier == "--list") {
        if (argc > 2) return erreur(SORTIE_USAGE, "--list takes no arguments");
        std::fputs(registre_liste().c_str(), stdout);
        std::fputs("\nEvery filter also takes --quality N, --repeat N, --time, --reference, --max-pixels N and --strict"
                   " (atelier-cli --help).\n",
                   stdout);
        return 0;
    }
    if (premier.rfind("-", 0) == 0)
        return erreur(SORTIE_USAGE, "the filter name comes first, before " + entre_guillemets(premier) +
                                        " (atelier-cli --help)");
    const FiltreRegistre* filtre = registre_trouver(premier);
    if (filtre == nullptr)
        return erreur(SORTIE_USAGE, "unknown filter " + entre_guillemets(premier) + " (atelier-cli --list shows them)");

    // The option parser: the filter's options and those of every filter.
    Saisie saisie;
    std::deque<std::string> textes;  // keeps the descriptions alive for the parser
    std::vector<GOptionEntry> entrees;
    for (const OptionFiltre& o : filtre->options) {
        textes.push_back(description_option(o));
        entrees.push_back(entree(o.nom, o.genre == GenreOption::Drapeau, textes.back().c_str(), o.valeur));
    }
    entrees.push_back(entree("quality", false, "JPEG quality, 0..100; default 100; only for .jpg/.jpeg", "N"));
    entrees.push_back(entree("repeat", false, "run the filter N times, 1..1000000; the last result is written", "N"));
    entrees.push_back(entree("time", true, "print the median and minimum milliseconds of the runs on standard error",
                             nullptr));
    entrees.push_back(entree("reference", true, "run the straightforward reference version", nullptr));
    entrees.push_back(entree("max-pixels", false, "refuse an INPUT larger than N pixels; default 100000000", "N"));
    entrees.push_back(entree("strict", true, "refuse an incomplete INPUT instead of warning", nullptr));
    entrees.push_back(GOptionEntry{});

    // '--' ends the options: what follows goes to the files untouched. The
    // parser is given only what comes before it.
    int separateur = argc;
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) == "--") {
            separateur = i;
            break;
        }
    // A flag takes no value: "--max=0" would otherwise act as "--max".
    for (int i = 2; i < separateur; ++i) {
        const std::string mot = argv[i];
        const std::size_t egal = mot.find('=');
        if (mot.rfind("--", 0) != 0 || egal == std::string::npos) continue;
        const std::string nom = mot.substr(2, egal - 2);
        for (const GOptionEntry& o : entrees)
            if (o.long_name != nullptr && nom == o.long_name && (o.flags & G_OPTION_FLAG_NO_ARG))
                return erreur(SORTIE_USAGE, std::string(filtre->nom) + ": --" + nom + " takes no value (got " +
                                                entre_guillemets(mot) + ")");
    }

    const std::string nom_programme = std::string(PROGRAMME) + " " + filtre->nom;
    g_set_prgname(nom_programme.c_str());
    GOptionContext* contexte = g_option_context_new("INPUT OUTPUT");
    GOptionGroup* groupe = g_option_group_new(filtre->nom, filtre->resume, "Options", &saisie, nullptr);
    g_option_group_add_entries(groupe, entrees.data());
    g_option_context_set_main_group(contexte, groupe);
    g_option_context_set_summary(contexte, filtre->resume);
    const std::string exemple = std::string("Example:\n  ") + PROGRAMME + " " + filtre->nom +
                                (filtre->exemples.empty() || *filtre->exemples[0] == '\0'
                                     ? std::string()
                                     : std::string(" ") + filtre->exemples[0]) +
                                " photo.jpg result.png\n";
    g_option_context_set_description(contexte, exemple.c_str());

    // The parser sees the filter name as the first of the remaining arguments.
    GError* e = nullptr;
    std::vector<char*> avant(argv, argv + separateur);
    avant.push_back(nullptr);
    int reste = separateur;
    char** arguments = avant.data();
    const gboolean lu = g_option_context_parse(contexte, &reste, &arguments, &e);
    g_option_context_free(contexte);
    if (!lu) {
        const std::string m = std::string(filtre->nom) + ": " + (e ? e->message : "bad options");
        g_clear_error(&e);
        return erreur(SORTIE_USAGE, m);
    }
    // Values first: a value that swallowed a file name is named as such.
    Reglages reglages;
    std::string message;
    if (!registre_regler(*filtre, saisie.options, &reglages, &message)) return erreur(SORTIE_USAGE, message);

    const Communes communes;
    Valeur v;
    int qualite = 100;
    if (saisie.qualite) {
        if (!registre_lire_valeur(communes.qualite, saisie.qualite->c_str(), &v, &message))
            return erreur(SORTIE_USAGE, message);
        qualite = static_cast<int>(v.entiers[0]);
    }
    int repetitions = 1;
    if (saisie.repetitions) {
        if (!registre_lire_valeur(communes.repetitions, saisie.repetitions->c_str(), &v, &message))
            return erreur(SORTIE_USAGE, message);
        repetitions = static_cast<int>(v.entiers[0]);
    }

    OptionsChargement lecture;
    lecture.strict = saisie.strict;
    if (saisie.max_pixels) {
        if (!registre_lire_valeur(communes.max_pixels, saisie.max_pixels->c_str(), &v, &message))
            return erreur(SORTIE_USAGE, message);
        lecture.max_pixels = static_cast<guint64>(v.entiers[0]);
    }

    // Files: what the parser left after FILTER, then what follows '--'.
    std::vector<std::string> fichiers(arguments + 2, arguments + reste);
    for (int i = separateur + 1; i < argc; ++i) fichiers.push_back(argv[i]);
    if (fichiers.size() != 2)
        return erreur(SORTIE_USAGE, std::string(filtre->nom) + ": expected INPUT and OUTPUT, got " +
                                        std::to_string(fichiers.size()) + " file argument" +
                                        (fichiers.size() == 1 ? "" : "s") + " (" + PROGRAMME + " " + filtre->nom +
                                        " --help)");
    const std::string entree_chemin = fichiers[0];
    const std::string sortie_chemin = fichiers[1];

    const Format* format = format_de(sortie_chemin);
    if (format == nullptr)
        return erreur(SORTIE_USAGE, entre_guillemets(sortie_chemin) + ": unsupported output format (supported: " +
                                        FORMATS_TEXTE + ")");
    if (saisie.qualite && std::string(format->type) != "jpeg")
        return erreur(SORTIE_USAGE, "--quality applies to .jpg and .jpeg outputs only, not to " +
                                        entre_guillemets(sortie_chemin));

    // Files: the output first, so that a long run is not lost at the end.
    EchecEcriture echec;
    if (!fichier_inscriptible(sortie_chemin.c_str(), &echec)) return erreur(SORTIE_FICHIER, echec.message);

    Chargement lu_source = image_charger(entree_chemin.c_str(), lecture);
    if (!lu_source.image) {
        std::string m = "cannot read " + entre_guillemets(entree_chemin) + ": " + lu_source.explication();
        if (lu_source.refus == RefusChargement::TropGrande) m += " (--max-pixels N raises it)";
        if (lu_source.refus == RefusChargement::Incomplete) m += " (refused: --strict)";
        return erreur(SORTIE_FICHIER, m);
    }
    if (lu_source.incomplete)
        std::fprintf(stderr, "%s: warning: %s: %s; the part decoded is used (--strict refuses it)\n", PROGRAMME,
                     entre_guillemets(entree_chemin).c_str(), lu_source.explication().c_str());
    PixbufPtr source = std::move(lu_source.image);
    const int largeur = gdk_pixbuf_get_width(source.get());
    const int hauteur = gdk_pixbuf_get_height(source.get());
    PixbufPtr resultat = pixbuf_rgb_new(largeur, hauteur);
    if (!resultat)
        return erreur(SORTIE_FICHIER, "cannot allocate a " + std::to_string(largeur) + "x" + std::to_string(hauteur) +
                                          " picture for " + entre_guillemets(entree_chemin));
    // Every filter writes the whole picture; black keeps the result
    // reproducible should one leave pixels alone.
    gdk_pixbuf_fill(resultat.get(), 0x000000ff);

    const Appel appel = filtre->preparer(reglages, saisie.reference ? Version::Reference : Version::Rapide);
    std::vector<double> durees;
    for (int i = 0; i < repetitions; ++i) {
        const auto debut = std::chrono::steady_clock::now();
        appel(source.get(), resultat.get());
        const auto fin = std::chrono::steady_clock::now();
        durees.push_back(std::chrono::duration<double, std::milli>(fin - debut).count());
    }
    std::fflush(stdout);

    if (!ecrire(resultat.get(), sortie_chemin, *format, qualite, &message)) return erreur(SORTIE_FICHIER, message);

    if (saisie.temps)
        std::fprintf(stderr, "%s%s %dx%d: median %.3f ms, min %.3f ms over %d run%s\n", filtre->nom,
                     saisie.reference ? " (reference)" : "", largeur, hauteur, mediane(durees),
                     *std::min_element(durees.begin(), durees.end()), repetitions, repetitions == 1 ? "" : "s");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Messages in the user's language and encoding, numbers in the traces
    // always with a decimal point.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // A write beyond the file size limit then fails with an error that is
    // reported and cleaned up, instead of killing the process midway.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        std::fputs(aide_generale().c_str(), stderr);
        return SORTIE_USAGE;
    }
    return executer(argc, argv);
}
