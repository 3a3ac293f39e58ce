/*
 * Turns the words of a command line into a Demande: a chain of filter steps with their settings,
 * the files, and the options of the whole run. lire_commande() sets aside what follows "--", cuts
 * the rest at the lone separators and gives each piece to a GLib option parser, whose callback
 * only sorts names and texts into a Saisie. The registry then checks the filter's own options,
 * while the common ones are gathered over the whole chain and applied once at the end. Failures
 * return false with a message, and the caller's Demande is written only on success. The table of
 * common options also feeds the help text.
 */
#include <cerrno>
#include "cli/options.h"

#include <glib.h>

#include <deque>
#include <iterator>
#include <utility>

#include "cli/commun.h"
#include "cli/suggestion.h"

namespace {

// --------------------------------------------------------------------------
// The options of every run, checked like the filters' own.

OptionFiltre entier(const char* nom, long long min, long long max) {
    // Describes a common option the way the registry describes a filter's, so that
    // registre_lire_valeur() checks both. The name is kept as a pointer, so the text behind nom
    // has to outlive the returned object.
    OptionFiltre o;
    o.nom = nom;
    o.genre = GenreOption::Entier;
    o.valeur = "N";
    o.min = min;
    o.max = max;
    return o;
}

// A null second field makes an option a flag: the parser then refuses a value for it and the
// completion lists it among the flags. The ranges in the help texts are words only; the limits
// applied are those in regler_communes(). A new row also needs a branch there, or the option is
// accepted and does nothing. A name found here hides a filter's option of the same name, since
// recevoir() looks here first.
const OptionCommune COMMUNES[] = {
    {"quality", "N", "JPEG quality, 1..100 (default 90), chroma subsampled 4:2:0 (gdk-pixbuf's encoder); only for JPEG output"},
    {"compression", "N", "PNG compression level, 0 (none) .. 9 (zlib's slowest); default 1, runs of equal bytes "
                         "after Paeth prediction: on a 12 MP photograph 2 % larger than level 9 at a seventieth of its "
                         "time, 11 % smaller than level 3 (a grey result is written as grey PNG, a third of the bytes); "
                         "only for PNG output"},
    {"format", "FMT", "output format png|jpg|tiff|tif|bmp; required to write to standard output (-), otherwise the "
                      "output's extension gives it"},
    {"output-dir", "DIR", "a batch: writes DIR/NAME.EXT for every INPUT (a folder stands for its pictures)"},
    {"overwrite", nullptr, "in a batch, replace outputs that exist already (they are kept otherwise)"},
    {"jobs", "N", "in a batch, pictures filtered at once, 1..1024 (default: balanced over the cores)"},
    {"memory", "SIZE", "in a batch, the memory the pictures in flight may take together, as bytes or with K, M, G "
                       "or T (binary); a picture that does not fit waits (default: three quarters of the available "
                       "memory)"},
    {"stages", "DIR", "canny: write its three stage pictures into DIR as PNG (DIR is created)"},
    {"repeat", "N", "run the chain N times (1..1000000) on the decoded picture; the last result is written"},
    {"time", nullptr, "print the picture size and the median and minimum milliseconds of the runs on standard "
                      "error (decoding and encoding excluded)"},
    {"reference", nullptr, "run the straightforward reference version of every filter"},
    {"max-pixels", "N", "refuse an INPUT larger than N pixels, read from its header before decoding (default "
                        "100000000)"},
    {"strict", nullptr, "refuse an incomplete INPUT (data ending early, damaged) instead of warning"},
    {"strip", nullptr, "write no metadata: without it the INPUT's EXIF data (orientation reset to 1, sizes "
                       "updated, no thumbnail) and ICC colour profile go into PNG, JPEG and TIFF outputs"},
    {"no-autorotate", nullptr, "keep the pixels as the INPUT stores them instead of turning them upright by its "
                               "EXIF orientation (the orientation tag is then kept as it is)"},
    {"verbose", nullptr, "print the filters' own traces (kernel sums, progress) on standard error"},
    {"quiet", nullptr, "print errors only: no warnings, no progress bar, no summary unless a picture failed"},
};

// "512M", "2G", "1048576": bytes, the suffixes binary (K = 1024); at least
// 1 MiB.
bool lire_taille_memoire(const std::string& texte, guint64* octets) {
    // A digit must come first because g_ascii_strtoull() skips blanks and accepts a sign: "-1"
    // would otherwise turn into a huge number.
    if (texte.empty() || !g_ascii_isdigit(texte[0])) return false;
    gchar* fin = nullptr;
    // An overflow shows through errno alone, and the function leaves an old value there on
    // success, so it has to be cleared first.
    errno = 0;
    const guint64 n = g_ascii_strtoull(texte.c_str(), &fin, 10);
    if (errno != 0) return false;
    // fin points just past the digits, so this is the whole rest of the text; an unknown ending is
    // refused below instead of being ignored.
    std::string suffixe = fin;
    for (char& ch : suffixe) ch = g_ascii_toupper(ch);
    // The spellings are reduced to one letter or none: "512MiB" leaves "MIB" and then "M", "512mb"
    // leaves "MB" and then "M", and "1048576B" leaves nothing.
    if (suffixe == "B" || suffixe == "IB") suffixe.clear();
    if (suffixe.size() >= 2 && suffixe.substr(1) == "IB") suffixe.resize(1);
    if (suffixe.size() == 2 && suffixe[1] == 'B') suffixe.resize(1);
    int decalage = 0;
    if (suffixe == "K") decalage = 10;
    else if (suffixe == "M") decalage = 20;
    else if (suffixe == "G") decalage = 30;
    else if (suffixe == "T") decalage = 40;
    else if (!suffixe.empty()) return false;
    // Tested before the shift, which would silently drop the high bits. With T the shift is 40 and
    // the largest number accepted is 16777215.
    if (decalage && n > (G_MAXUINT64 >> decalage)) return false;
    *octets = n << decalage;
    // Below 1048576 bytes the answer is false although *octets has been written, so a caller must
    // look at the result first: "1M" passes and "1023K", 1047552 bytes, does not.
    return *octets >= (guint64(1) << 20);
}

// Returns a pointer into the constant table, valid for the whole run, or null for a name that is
// not a common option. recevoir() relies on the null to tell a filter's options apart.
const OptionCommune* commune(const std::string& nom) {
    for (const OptionCommune& c : COMMUNES)
        if (nom == c.nom) return &c;
    return nullptr;
}

// What the parser collects from one filter's arguments.
struct Saisie {
    // Repeated options are all kept; which one counts is settled when they are applied.
    std::vector<std::pair<std::string, std::string>> options;  // the filter's, in the order given
    std::vector<std::pair<std::string, std::string>> communes;  // every run's, in the order given
    // Each piece of the chain gets a fresh Saisie, so the mark does not carry over to the next
    // step.
    bool sur_place = false;                                     // --in-place, this step's own
};

// The option of one step rather than of the filter or of every run.
constexpr const char* OPTION_SUR_PLACE = "in-place";
constexpr const char* AIDE_SUR_PLACE =
    "run this step with its input picture as its output, as the window does from a picture into itself "
    "(filters that read around a pixel then read values this step has written)";

// GLib calls this once for each option it meets, with the name as typed, dashes included, and a
// null value for a flag, stored here as an empty text. It accepts everything: values are checked
// later, where the message can name the option and its range.
gboolean recevoir(const gchar* nom_option, const gchar* valeur, gpointer donnees, GError**) {
    Saisie* saisie = static_cast<Saisie*>(donnees);
    std::string nom = nom_option;
    if (nom.rfind("--", 0) == 0) nom = nom.substr(2);
    if (nom == OPTION_SUR_PLACE) {
        saisie->sur_place = true;
        return TRUE;
    }
    auto& liste = commune(nom) ? saisie->communes : saisie->options;
    liste.emplace_back(nom, valeur ? valeur : "");
    return TRUE;
}

// Every option goes through the callback, so the parser converts no value itself. The entry keeps
// the pointers it is given, and the name and description must therefore live until parsing is
// over. There is no short form, which is why message_analyse() takes single-dash words for
// unknown.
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

// Whether 'mot' is an option word, and its name without dashes and value.
bool nom_d_option(const std::string& mot, std::string* nom) {
    // A lone "-" is not an option: it stands for standard input or output.
    if (mot.size() < 2 || mot[0] != '-') return false;
    // In "--kernel=sobel" the name starts at 2 and the equals sign is at 8, so 6 characters are
    // taken: "kernel". Without an equals sign the name runs to the end of the word.
    const std::size_t debut = mot[1] == '-' ? 2 : 1;
    *nom = mot.substr(debut, mot.find('=') == std::string::npos ? std::string::npos : mot.find('=') - debut);
    return true;
}

// The parser's complaint in the words of every other message (its own are
// capitalised, and in the user's language): the unknown option with the
// nearest known one, or the option that lacks its value.
std::string message_analyse(const FiltreRegistre& filtre, const std::vector<GOptionEntry>& entrees,
                            const std::vector<char*>& argv, const GError* e) {
    // Every message ends with the help command of this filter. The function finds the faulty word
    // by going over the arguments again, because the parser's error gives it only as part of a
    // sentence.
    const std::string aide = std::string(" (") + PROGRAMME + " " + filtre.nom + " --help)";
    std::vector<std::string> noms;
    for (const GOptionEntry& o : entrees)
        if (o.long_name) noms.push_back(o.long_name);
    // The words as the parser walks them: a value follows its option.
    for (std::size_t i = 1; i + 1 < argv.size(); ++i) {
        const std::string mot = argv[i];
        std::string nom;
        if (!nom_d_option(mot, &nom)) continue;
        const GOptionEntry* connue = nullptr;
        for (const GOptionEntry& o : entrees)
            if (o.long_name && nom == o.long_name && mot[1] == '-') connue = &o;
        if (connue == nullptr) {
            // The parser knows the help words itself although they are not among the entries, so
            // they must not be reported as unknown.
            if (mot == "--help" || mot == "-h" || mot == "-?") continue;
            if (g_error_matches(e, G_OPTION_ERROR, G_OPTION_ERROR_UNKNOWN_OPTION)) {
                std::string proche = nom_le_plus_proche(nom, noms);
                return "unknown option " + entre_guillemets(registre_abrege(mot)) +
                       (proche.empty() ? std::string() : "; did you mean " + entre_guillemets("--" + proche) + "?") +
                       aide;
            }
            continue;
        }
        const bool prend_valeur = !(connue->flags & G_OPTION_FLAG_NO_ARG) && mot.find('=') == std::string::npos;
        if (!prend_valeur) continue;
        // Here i is the last real word: with blur, --kernel and the final null the size is 3 and i
        // is 1, so 1 + 2 reaches the size and the value is missing.
        if (i + 2 >= argv.size()) return "--" + nom + " needs a value" + aide;
        // Steps over the value, which may itself begin with a dash and would otherwise be taken
        // for an option.
        ++i;
    }
    // Reached when the walk finds no culprit; the parser's own text is then better than none.
    return std::string(e ? e->message : "bad options") + aide;
}

// Reads one filter's arguments, argv[0] being the filter's name: its options
// into *saisie, its file arguments into *fichiers.
bool lire_segment(const FiltreRegistre& filtre, std::vector<char*> argv, Saisie* saisie,
                  std::vector<std::string>* fichiers, std::string* message) {
    // A deque because push_back leaves the existing strings where they are. A vector would move
    // them as it grows, and the c_str() pointers already stored in the entries would dangle.
    std::deque<std::string> textes;  // keeps the descriptions alive for the parser
    std::vector<GOptionEntry> entrees;
    for (const OptionFiltre& o : filtre.options) {
        textes.push_back(registre_description_option(filtre, o));
        entrees.push_back(entree(o.nom, o.genre == GenreOption::Drapeau, textes.back().c_str(), o.valeur));
    }
    // The common options are given to the parser of every piece, so they may stand in any part of
    // the chain.
    for (const OptionCommune& c : COMMUNES) entrees.push_back(entree(c.nom, c.valeur == nullptr, c.aide, c.valeur));
    entrees.push_back(entree(OPTION_SUR_PLACE, true, AIDE_SUR_PLACE, nullptr));
    // GLib reads the entries up to one without a name; without this zeroed one it would run past
    // the end of the array.
    entrees.push_back(GOptionEntry{});

    // A flag takes no value: "--max=0" would otherwise act as "--max".
    // Checked before the parser exists, which this return would leak.
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string mot = argv[i];
        const std::size_t egal = mot.find('=');
        if (mot.rfind("--", 0) != 0 || egal == std::string::npos) continue;
        const std::string nom = mot.substr(2, egal - 2);
        // The entry's own flag decides, so an option that takes a value keeps its equals form, and
        // an unknown name is left for the parser to report.
        for (const GOptionEntry& o : entrees)
            if (o.long_name != nullptr && nom == o.long_name && (o.flags & G_OPTION_FLAG_NO_ARG)) {
                *message = std::string(filtre.nom) + ": --" + nom + " takes no value (got " + entre_guillemets(mot) +
                           ")";
                return false;
            }
    }

    const std::string nom_programme = std::string(PROGRAMME) + " " + filtre.nom;
    // The usage line of --help begins with this name, so it shows the filter as part of the
    // command.
    g_set_prgname(nom_programme.c_str());
    GOptionContext* contexte = g_option_context_new("INPUT OUTPUT");
    // saisie is the pointer that recevoir() gets back as donnees. It stays the caller's, so no
    // function to free it is given.
    GOptionGroup* groupe = g_option_group_new(filtre.nom, filtre.resume, "Options", saisie, nullptr);
    g_option_group_add_entries(groupe, entrees.data());
    // The context owns the group from here on, and freeing the context below frees both.
    g_option_context_set_main_group(contexte, groupe);
    const std::string resume = std::string(filtre.resume) +
                               (filtre.voir_aussi ? std::string("\n\nSee also: ") + filtre.voir_aussi +
                                                        " in the filter library."
                                                  : std::string());
    g_option_context_set_summary(contexte, resume.c_str());
    // Uses the filter's first registered example, or the bare filter name when there is none or it
    // is empty.
    const std::string exemple = std::string("Example:\n  ") + PROGRAMME + " " + filtre.nom +
                                (filtre.exemples.empty() || *filtre.exemples[0] == '\0'
                                     ? std::string()
                                     : std::string(" ") + filtre.exemples[0]) +
                                " photo.jpg result.png\n";
    g_option_context_set_description(contexte, exemple.c_str());

    // The parser takes argv[0] for the program and leaves the rest.
    argv.push_back(nullptr);
    // The count leaves out the null just appended, as argc does for main(). The vector is this
    // function's own copy, so the words the parser removes do not disappear from the caller's
    // list.
    int reste = static_cast<int>(argv.size()) - 1;
    char** arguments = argv.data();
    GError* e = nullptr;
    // When --help is among the words, GLib prints the help and ends the program inside this call.
    const gboolean lu = g_option_context_parse(contexte, &reste, &arguments, &e);
    g_option_context_free(contexte);
    if (!lu) {
        *message = std::string(filtre.nom) + ": " + message_analyse(filtre, entrees, argv, e);
        g_clear_error(&e);
        return false;
    }
    // Starts at 1 to pass over the filter's name; the words the parser did not take are the files.
    for (int i = 1; i < reste; ++i) fichiers->push_back(arguments[i]);
    return true;
}

// Checks an integer option of every run against its range.
bool lire_entier_commun(const std::string& nom, const std::string& texte, long long min, long long max, int* resultat,
                        std::string* message) {
    // The result is narrowed to int, so the limits passed in must fit one. This is why
    // --max-pixels, which goes up to 1000000000000, is read separately in regler_communes().
    const OptionFiltre o = entier(nom.c_str(), min, max);
    Valeur v;
    if (!registre_lire_valeur(o, texte.c_str(), &v, message)) return false;
    *resultat = static_cast<int>(v.entiers[0]);
    return true;
}

// Applies the options of every run, later ones winning.
bool regler_communes(const std::vector<std::pair<std::string, std::string>>& communes, Demande* c,
                     std::string* message) {
    // Stops at the first bad value, with the options before it already applied to *c;
    // lire_commande() passes its local object, so a half-filled one never reaches the caller.
    // Giving --quality 80 and then --quality 95 leaves 95.
    for (const auto& [nom, texte] : communes) {
        if (nom == "quality") {
            if (!lire_entier_commun(nom, texte, 1, 100, &c->encodage.qualite, message)) return false;
            // Recorded apart from the value, since a quality typed by the user may equal the
            // default and could not be told from it otherwise.
            c->qualite_donnee = true;
        } else if (nom == "compression") {
            if (!lire_entier_commun(nom, texte, 0, 9, &c->encodage.compression, message)) return false;
            c->compression_donnee = true;
        } else if (nom == "repeat") {
            if (!lire_entier_commun(nom, texte, 1, 1000000, &c->repetitions, message)) return false;
        } else if (nom == "max-pixels") {
            const OptionFiltre o = entier(nom.c_str(), 1, 1000000000000);
            Valeur v;
            // Read as a 64-bit value and kept as one; the lower limit of 1 means that the
            // conversion to an unsigned type cannot meet a negative number.
            if (!registre_lire_valeur(o, texte.c_str(), &v, message)) return false;
            c->lecture.max_pixels = static_cast<guint64>(v.entiers[0]);
        } else if (nom == "strict") {
            c->lecture.strict = true;
        } else if (nom == "memory") {
            if (!lire_taille_memoire(texte, &c->memoire)) {
                *message = "--memory: " + entre_guillemets(texte) +
                           " is not a size (bytes, or a number with K, M, G or T, at least 1M)";
                return false;
            }
        } else if (nom == "jobs") {
            if (!lire_entier_commun(nom, texte, 1, 1024, &c->travaux, message)) return false;
        } else if (nom == "format") {
            c->format = format_nomme(texte);
            if (c->format == nullptr) {
                *message = "--format: " + entre_guillemets(texte) + " is not one of " + NOMS_FORMATS_TEXTE;
                return false;
            }
        } else if (nom == "output-dir" || nom == "stages") {
            // An empty name can be typed as "--output-dir=" and is refused here, before it is
            // stored as a folder.
            if (texte.empty()) {
                *message = "--" + nom + ": a folder name is needed";
                return false;
            }
            (nom == "output-dir" ? c->dossier_sortie : c->etapes_canny) = texte;
        } else if (nom == "overwrite") {
            c->remplacer = true;
        } else if (nom == "time") {
            c->temps = true;
        } else if (nom == "reference") {
            c->reference = true;
        } else if (nom == "strip") {
            c->depouiller = true;
        } else if (nom == "no-autorotate") {
            // The option says what not to do and the field says what to do, so giving it stores
            // false.
            c->lecture.redresser = false;
        } else if (nom == "verbose") {
            c->bavard = true;
        } else if (nom == "quiet") {
            c->silencieux = true;
        }
    }
    return true;
}

// Splits argv[1..fin) at the lone separators.
std::vector<std::vector<char*>> segments(int fin, char** argv) {
    // Starts with one empty piece, so there is always at least one. "blur , edges" gives two
    // pieces, while "blur ," gives a second, empty one that lire_commande() refuses. Only a word
    // equal to the separator cuts; "11,13" stays whole. The pieces borrow the pointers of argv.
    std::vector<std::vector<char*>> s(1);
    for (int i = 1; i < fin; ++i) {
        if (std::string(argv[i]) == SEPARATEUR_CHAINE)
            s.emplace_back();
        else
            s.back().push_back(argv[i]);
    }
    return s;
}

}  // namespace

const std::vector<OptionCommune>& options_communes() {
    // Copied from the table at the first call and kept for the rest of the run, so callers may
    // hold on to the reference.
    static const std::vector<OptionCommune> liste(std::begin(COMMUNES), std::end(COMMUNES));
    return liste;
}

std::string aide_options_communes() {
    std::string texte;
    for (const OptionCommune& c : COMMUNES) {
        // Pads the left column to 20 characters, so the help texts line up in column 22 after the
        // added space: "  --quality N" has 13 and gets 7 blanks. A longer entry is not cut; its
        // text just starts further right.
        std::string gauche = std::string("  --") + c.nom + (c.valeur ? std::string(" ") + c.valeur : std::string());
        if (gauche.size() < 20) gauche.resize(20, ' ');
        texte += gauche + " " + c.aide + "\n";
    }
    return texte;
}

bool lire_commande(int argc, char** argv, Demande* commande, std::string* message) {
    // Everything is collected in this local object and moved out at the very end, so a refused
    // command leaves *commande as it was.
    Demande c;
    std::vector<std::pair<std::string, std::string>> communes;
    // '--' ends the options: what follows is files, given to no parser.
    int fin_options = argc;
    // Only the first "--" counts; a later one is a file name like any other word after it.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--") {
            fin_options = i;
            break;
        }
    const std::vector<std::vector<char*>> morceaux = segments(fin_options, argv);
    // All pieces are checked before the first is parsed. A single empty piece means that no word
    // came before the end of the options; with several pieces, a separator stands first, last or
    // beside another one.
    for (const std::vector<char*>& m : morceaux)
        if (m.empty()) {
            *message = morceaux.size() == 1 ? "no filter given (atelier-cli --help)"
                                            : std::string("a filter name is needed on each side of '") +
                                                  SEPARATEUR_CHAINE + "'";
            return false;
        }
    for (std::size_t i = 0; i < morceaux.size(); ++i) {
        const std::vector<char*>& m = morceaux[i];
        const bool dernier = i + 1 == morceaux.size();
        const std::string nom = m[0];
        // Catches an option typed before the filter, which would otherwise be reported as an
        // unknown filter.
        if (nom.rfind("-", 0) == 0 && nom != "-") {
            *message = "the filter name comes first, before " + entre_guillemets(nom) + " (atelier-cli --help)";
            return false;
        }
        const FiltreRegistre* filtre = registre_trouver(nom);
        if (filtre == nullptr) {
            std::vector<std::string> noms;
            for (const FiltreRegistre& f : registre_filtres()) noms.push_back(f.nom);
            *message = "unknown filter " + entre_guillemets(registre_abrege(nom)) + suggestion(nom, noms) +
                       " (atelier-cli --list shows them, atelier-cli --help the usage)";
            return false;
        }
        Saisie saisie;
        std::vector<std::string> fichiers;
        if (!lire_segment(*filtre, m, &saisie, &fichiers, message)) return false;
        // Values first: a value that swallowed a file name is named as such.
        Etape etape;
        etape.filtre = filtre;
        etape.sur_place = saisie.sur_place;
        if (!registre_regler(*filtre, saisie.options, &etape.reglages, message)) return false;
        // Words left over in an earlier piece are refused rather than gathered, because the files
        // belong to the chain as a whole.
        if (!dernier && !fichiers.empty()) {
            *message = std::string(filtre->nom) + ": " + entre_guillemets(fichiers[0]) +
                       " is not an option; the files come after the last filter of the chain";
            return false;
        }
        c.etapes.push_back(std::move(etape));
        // Appended in chain order, so a common option in a later step overrides the same one given
        // in an earlier step.
        communes.insert(communes.end(), saisie.communes.begin(), saisie.communes.end());
        if (dernier) c.fichiers = std::move(fichiers);
    }
    // These follow the files found before "--". A word equal to the separator is a plain file name
    // here, since segments() never saw it. Without "--" the loop starts past argc and does
    // nothing.
    for (int i = fin_options + 1; i < argc; ++i) c.fichiers.push_back(argv[i]);
    // Runs once the whole chain has been read, because the checks that follow compare options
    // which may come from different steps.
    if (!regler_communes(communes, &c, message)) return false;
    if (c.bavard && c.silencieux) {
        *message = "--quiet and --verbose ask for opposite things; give one of them";
        return false;
    }
    if (c.etapes_canny) {
        int canny = 0;
        // Adds 1 for each step whose filter is canny, comparing the text of the name.
        for (const Etape& e : c.etapes) canny += std::string(e.filtre->nom) == "canny";
        if (canny == 0) {
            *message = "--stages writes the stage pictures of canny, which is not in the chain";
            return false;
        }
        // Both steps would write the same three files, the second over the first.
        if (canny > 1) {
            *message = "--stages keeps the stage pictures of one canny step, and the chain has " +
                       std::to_string(canny) + " (run them as separate commands)";
            return false;
        }
    }
    *commande = std::move(c);
    return true;
}

// Joins the filter names with the separator between blanks, as they are typed: blur followed by
// edges gives "blur , edges". Options are left out, and an empty chain gives an empty text.
std::string noms_chaine(const Demande& commande) {
    std::string noms;
    for (const Etape& e : commande.etapes)
        noms += (noms.empty() ? "" : std::string(" ") + SEPARATEUR_CHAINE + " ") + e.filtre->nom;
    return noms;
}
