// atelier-cli: runs filters of the library on picture files, without a
// display. aide_generale() (cli/aide.cpp) gives the whole usage.
//
// Exit status: 0 on success, 2 for a usage error, 1 for a file error. Every
// message goes to standard error, and the filters' own traces too, with
// --verbose; standard output carries only a picture written to "-" (and the
// help or the listing when asked for).

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <exception>
#include <new>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/aide.h"
#include "cli/commun.h"
#include "cli/flux.h"
#include "cli/lot.h"
#include "cli/options.h"
#include "cli/provenance.h"
#include "filtres/canny_images_etapes.h"
#include "filtres/fils.h"
#include "filtres/recette_texte.h"
#include "filtres/reglages_texte.h"
#include "filtres/traces.h"
#include "image/chargement.h"
#include "image/ecriture.h"
#include "image/pixbuf_owner.h"
#include "traitement/chaine.h"
#include "traitement/formats.h"
#include "traitement/photo.h"

namespace {

double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The commands that print something instead of filtering; -1 when argv is
// not one of them.
int commande_informative(int argc, char** argv) {
    const std::string premier = argv[1];
    if (premier == "--help" || premier == "-h" || premier == "-?") {
        std::fputs(aide_generale().c_str(), stdout);
        return 0;
    }
    if (premier == "--list" || premier == "--version") {
        if (argc > 2) return erreur(SORTIE_USAGE, premier + " takes no arguments");
        std::fputs((premier == "--list" ? liste_filtres() : texte_version()).c_str(), stdout);
        return 0;
    }
    if (premier == "--show-recipe") {
        if (argc != 3) return erreur(SORTIE_USAGE, "--show-recipe takes one picture file");
        return montrer_recette(argv[2]);
    }
    if (premier == "--kernels") {
        std::string texte, message;
        if (!tables_noyaux(std::vector<std::string>(argv + 2, argv + argc), &texte, &message))
            return erreur(SORTIE_USAGE, message);
        std::fputs(texte.c_str(), stdout);
        return 0;
    }
    return -1;
}

// The output's format: --format, else the extension; --quality and
// --compression only where they apply.
int choisir_format(const Demande& c, const std::string& sortie, const Format** format) {
    if (est_flux(sortie) && c.format == nullptr)
        return erreur(SORTIE_USAGE, std::string("writing to standard output (-) needs --format ") + NOMS_FORMATS_TEXTE);
    const Format* par_extension = format_de(sortie);
    if (c.format && par_extension && std::string(par_extension->type) != c.format->type)
        return erreur(SORTIE_USAGE, entre_guillemets(sortie) + " names a " + (par_extension->extension + 1) +
                                        " file, not --format " + (c.format->extension + 1));
    *format = c.format ? c.format : par_extension;
    if (*format == nullptr)
        return erreur(SORTIE_USAGE, entre_guillemets(sortie) + ": unsupported output format (supported: " +
                                        FORMATS_TEXTE + ")");
    if (c.qualite_donnee && !est_jpeg(**format))
        return erreur(SORTIE_USAGE, "--quality applies to .jpg and .jpeg outputs only, not to " +
                                        entre_guillemets(sortie));
    if (c.compression_donnee && !est_png(**format))
        return erreur(SORTIE_USAGE, "--compression applies to .png outputs only, not to " + entre_guillemets(sortie));
    return 0;
}

// The output first, so that a long run is not lost at the end.
int verifier_sortie(const std::string& sortie) {
    std::string message;
    if (est_flux(sortie)) return reserver_sortie_standard(&message) ? 0 : erreur(SORTIE_USAGE, message);
    EchecEcriture echec;
    if (!fichier_inscriptible(sortie.c_str(), &echec)) return erreur(SORTIE_FICHIER, echec.message);
    return 0;
}

// Reads INPUT through the checked loader; an incomplete picture is used with
// a warning unless --strict.
int charger(const Demande& c, const std::string& entree, const Format& format, PixbufPtr* source,
            Accompagnement* accompagnement) {
    if (est_flux(entree) && isatty(STDIN_FILENO))
        return erreur(SORTIE_USAGE, "standard input (-) is a terminal: pipe a picture into it");
    Chargement lu = est_flux(entree) ? lire_entree_standard(c.lecture) : image_charger(entree.c_str(), c.lecture);
    const std::string nom = est_flux(entree) ? std::string("standard input") : entre_guillemets(entree);
    if (!lu.image) {
        std::string m = "cannot read " + nom + ": " + lu.explication();
        m += conseil_chargement(lu);
        return erreur(SORTIE_FICHIER, m);
    }
    if (lu.incomplete) avertir(nom + ": " + lu.explication() + "; the part decoded is used (--strict refuses it)");
    std::vector<std::string> avertissements;
    *accompagnement = accompagnement_lire(c, lu, format, nom, &avertissements);
    for (const std::string& a : avertissements) avertir(a);
    *source = std::move(lu.image);
    return 0;
}

// Runs the chain --repeat times; the last result in *resultat, the duration
// of each run in *durees. The source is released as soon as the last run no
// longer needs it. Each run writes into the pictures of the run before it.
int filtrer(const Demande& c, PixbufPtr* source, const std::string& entree, PixbufPtr* resultat,
            std::vector<double>* durees) {
    const std::vector<Appel> appels = preparer_chaine(c);
    ReserveImages reserve;
    for (int i = 0; i < c.repetitions; ++i) {
        reserve.rendre(std::move(*resultat));
        const auto debut = std::chrono::steady_clock::now();
        std::string message;
        *resultat = i + 1 < c.repetitions ? appliquer_chaine(appels, source->get(), &message, &reserve)
                                          : appliquer_chaine(appels, std::move(*source), &message, &reserve);
        const auto fin = std::chrono::steady_clock::now();
        if (!*resultat) return erreur(SORTIE_FICHIER, message + " for " + entre_guillemets(entree));
        durees->push_back(std::chrono::duration<double, std::milli>(fin - debut).count());
    }
    return 0;
}

void rapporter_temps(const Demande& c, int largeur, int hauteur, const std::vector<double>& durees) {
    std::fprintf(stderr, "%s%s %dx%d: median %.3f ms, min %.3f ms over %d run%s\n", noms_chaine(c).c_str(),
                 c.reference ? " (reference)" : "", largeur, hauteur, mediane(durees), *std::min_element(durees.begin(), durees.end()), c.repetitions,
                 c.repetitions == 1 ? "" : "s");
}

// INPUT OUTPUT: checks, reads, filters, writes.
int executer_un(const Demande& c) {
    const std::string& filtre = c.etapes.back().filtre->nom;
    if (c.fichiers.size() != 2)
        return erreur(SORTIE_USAGE, filtre + ": expected INPUT and OUTPUT, got " + std::to_string(c.fichiers.size()) +
                                        " file argument" + (c.fichiers.size() == 1 ? "" : "s") + " (" + PROGRAMME +
                                        " " + filtre + " --help)");
    const std::string& entree = c.fichiers[0];
    const std::string& sortie = c.fichiers[1];
    const Format* format = nullptr;
    if (int s = choisir_format(c, sortie, &format)) return s;
    if (int s = verifier_sortie(sortie)) return s;
    if (std::string m; !preparer_dossier_etapes(c, &m)) return erreur(SORTIE_FICHIER, m);
    PixbufPtr source;
    Accompagnement accompagnement;
    if (int s = charger(c, entree, *format, &source, &accompagnement)) return s;
    // The filters' threads made now, before the results take their memory,
    // as many as the system allows beside them (libgomp would end the run
    // otherwise).
    {
        Travail t;
        t.pixels = static_cast<guint64>(gdk_pixbuf_get_width(source.get())) *
                   static_cast<guint64>(gdk_pixbuf_get_height(source.get()));
        filtres_preparer_fils(omp_get_max_threads(), static_cast<std::size_t>(memoire_estimee(t, c)));
    }
    PixbufPtr resultat;
    std::vector<double> durees;
    // Canny's stage pictures only where --stages says, whatever folders the
    // working directory holds.
    EtapesCannyVers etapes(c.etapes_canny ? c.etapes_canny->c_str() : nullptr);
    const int largeur = gdk_pixbuf_get_width(source.get()), hauteur = gdk_pixbuf_get_height(source.get());
    // The source goes once the last run's first filter has read it: the rest
    // of the chain and the encoder run beside fewer pictures.
    if (int s = filtrer(c, &source, entree, &resultat, &durees)) return s;
    resultat = accompagnement_appliquer(accompagnement, std::move(resultat));
    if (!resultat) return erreur(SORTIE_FICHIER, "not enough memory to put the alpha channel back (nothing written)");
    std::string message, avertissement;
    const Metadonnees* meta = &accompagnement.meta;
    const bool ecrit = est_flux(sortie)
                           ? ecrire_sortie_standard(resultat.get(), *format, c.encodage, &message, meta, &avertissement)
                           : ecrire_fichier(resultat.get(), sortie, *format, c.encodage, &message, meta, &avertissement);
    if (!ecrit) return erreur(SORTIE_FICHIER, message);
    if (!avertissement.empty()) avertir(entre_guillemets(sortie) + ": " + avertissement);
    // A stage picture asked for and not written is a failure, said once the
    // output is safe.
    if (!etapes.echec().empty())
        return erreur(SORTIE_FICHIER, "the output is written, but a stage picture is not: " + etapes.echec());
    if (c.temps) rapporter_temps(c, largeur, hauteur, durees);
    return 0;
}

// --recipe FILE [OPTIONS] FILES: the file's steps as the chain, followed by
// the rest of the words. False with the message when the file does not read.
bool deplier_recette(int argc, char** argv, std::vector<std::string>* mots, std::string* message) {
    if (argc < 3) {
        *message = "--recipe needs a recipe file";
        return false;
    }
    std::string contenu, francais;
    if (!recette_lire_fichier(argv[2], &contenu, message, &francais)) {
        *message = "--recipe: cannot read " + entre_guillemets(argv[2]) + ": " + *message;
        return false;
    }
    std::vector<std::string> etapes;
    if (!recette_mots_texte(contenu, &etapes, message)) {
        *message = "--recipe " + entre_guillemets(argv[2]) + ": " + *message;
        return false;
    }
    mots->assign({argv[0]});
    mots->insert(mots->end(), etapes.begin(), etapes.end());
    mots->insert(mots->end(), argv + 3, argv + argc);
    return true;
}

int executer(int argc, char** argv) {
    if (int s = commande_informative(argc, argv); s >= 0) return s;
    Demande commande;
    std::string message;
    std::vector<std::string> deplies;
    std::vector<char*> arguments;
    if (std::string(argv[1]) == "--recipe") {
        if (!deplier_recette(argc, argv, &deplies, &message)) return erreur(SORTIE_USAGE, message);
        for (std::string& m : deplies) arguments.push_back(m.data());
        arguments.push_back(nullptr);
        argc = static_cast<int>(deplies.size());
        argv = arguments.data();
    }
    if (!lire_commande(argc, argv, &commande, &message)) return erreur(SORTIE_USAGE, message);
    // What made the outputs, carried in them unless --strip.
    demande_inscrire_recette(&commande);
    // The filters' traces are for whoever asks: on standard error, apart
    // from the pictures and listings of standard output.
    filtres_traces_vers(commande.bavard ? stderr : nullptr);
    cli_silence(commande.silencieux);
    return commande.dossier_sortie ? executer_lot(commande) : executer_un(commande);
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
    // A reader that goes away (atelier-cli ... - | head -c 10) makes the
    // write fail with a message instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Interrupted (Ctrl+C, kill, a closed terminal), the writes in flight
    // leave no temporary file behind.
    ecriture_nettoyer_sur_signaux();
    if (argc < 2) {
        std::fputs(aide_generale().c_str(), stderr);
        return SORTIE_USAGE;
    }
    // The one guard of the program: whatever runs out of memory is said,
    // never an abort.
    try {
        return executer(argc, argv);
    } catch (const std::bad_alloc&) {
        return erreur(SORTIE_FICHIER, "not enough memory (nothing written)");
    } catch (const std::exception& e) {
        return erreur(SORTIE_FICHIER, std::string("internal error: ") + e.what() + " (nothing written)");
    }
}
