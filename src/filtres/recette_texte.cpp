/*
 * Turns recipe text into filter steps and steps back into text. Fetching a file only delivers
 * validated text; splitting it into steps is a separate call on that text. The two step readers,
 * one giving flat words and one giving checked settings, both split through lignes(), so they
 * agree on quoting, comments, blank lines and line numbers. Failures come back as false with a
 * message, which the splitting code and the checks prefix with the line concerned.
 */
#include "filtres/recette_texte.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "filtres/registre.h"
#include "filtres/reglages_texte.h"
#include "image/chargement.h"

namespace {

// The words of each line holding a step, with its line number.
bool lignes(const std::string& texte, std::vector<std::pair<int, std::vector<std::string>>>* etapes,
            std::string* erreur) {
    // Split here rather than by g_strsplit, whose search from each line to
    // the end of the text the sanitizers' checked strstr makes quadratic.
    int numero = 0;
    bool ok = true;
    // With <= rather than <, an empty text still makes one pass and ends in the "no step" error.
    // For "a\nb" (size 3), fin is 1 and then 3, debut becomes 2 and then 4, and the loop stops. A
    // final newline only adds one blank line, which is skipped. Each line is parsed alone, so a
    // quote cannot run over to the next.
    for (std::size_t debut = 0; debut <= texte.size() && ok;) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string l = texte.substr(debut, fin - debut);
        debut = fin + 1;
        ++numero;
        gint n = 0;
        gchar** mots = nullptr;
        GError* e = nullptr;
        if (!g_shell_parse_argv(l.c_str(), &n, &mots, &e)) {
            // A blank line, or one of comment only.
            if (!g_error_matches(e, G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING)) {
                // GLib's first sentence, without the line it then quotes
                // (which may be of any length).
                std::string m = e->message;
                // t is the position of the full stop, so t + 1 keeps it and drops the rest.
                if (const std::size_t t = m.find(". ("); t != std::string::npos) m.resize(t + 1);
                *erreur = "line " + std::to_string(numero) + ": " + m;
                ok = false;
            }
            // Reached by blank lines and by real errors alike; after a real error, the loop test
            // on ok ends the reading.
            g_clear_error(&e);
            continue;
        }
        // The words are copied here, before g_strfreev releases GLib's array.
        std::vector<std::string> ligne(mots, mots + n);
        g_strfreev(mots);
        if (!ligne.empty()) etapes->emplace_back(numero, std::move(ligne));
    }
    // Testing ok first keeps a parse error's message from being replaced by this one.
    if (ok && etapes->empty()) {
        *erreur = "the recipe holds no step";
        ok = false;
    }
    return ok;
}

}  // namespace

namespace {

// The number of the line holding byte i of 'texte'.
std::string ligne_de(const std::string& texte, std::size_t i) {
    return std::to_string(std::count(texte.begin(), texte.begin() + static_cast<std::ptrdiff_t>(i), '\n') + 1);
}

}  // namespace

bool recette_lire_fichier(const std::string& chemin, std::string* texte, std::string* erreur,
                          std::string* erreur_fr) {
    // Emptied first and filled only after the last check, so that every failure leaves it empty.
    texte->clear();
    // Opened without waiting: a FIFO without a writer would block the open.
    const int fd = open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat s;
    if (fd < 0 || fstat(fd, &s) != 0) {
        // Saved at once, since the close and stat below may change errno.
        const int e = errno;
        if (fd >= 0) close(fd);
        // Some kinds, such as a socket, cannot be opened at all; asking by path still lets the
        // message say what the thing is.
        if (stat(chemin.c_str(), &s) == 0 && !S_ISREG(s.st_mode)) {
            *erreur = std::string("it is ") + chargement_genre(s.st_mode) + ", not a regular file";
            *erreur_fr = std::string("c'est ") + chargement_genre_fr(s.st_mode) + ", pas un fichier ordinaire";
        } else {
            *erreur = *erreur_fr = g_strerror(e);
        }
        return false;
    }
    // From here on, every return closes the descriptor through this guard.
    struct Fermer {
        int fd;
        ~Fermer() { close(fd); }
    } fermer{fd};
    // Judged from the open descriptor, so it concerns the very file that will be read, even if the
    // path now leads elsewhere.
    if (!S_ISREG(s.st_mode)) {
        *erreur = std::string("it is ") + chargement_genre(s.st_mode) + ", not a regular file";
        *erreur_fr = std::string("c'est ") + chargement_genre_fr(s.st_mode) + ", pas un fichier ordinaire";
        return false;
    }
    const std::string trop = "more than " + std::to_string(RECETTE_OCTETS_MAX) + " bytes, more than any recipe holds";
    const std::string trop_fr =
        "plus de " + std::to_string(RECETTE_OCTETS_MAX) + " octets, plus qu'aucune recette n'en contient";
    if (static_cast<unsigned long long>(s.st_size) > RECETTE_OCTETS_MAX) {
        *erreur = trop;
        *erreur_fr = trop_fr;
        return false;
    }
    // O_NONBLOCK served the open alone; the reads below are ordinary blocking ones.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // One byte more than the bound sees a file that grew meanwhile.
    std::string lu(RECETTE_OCTETS_MAX + 1, '\0');
    std::size_t n = 0;
    // read may deliver fewer bytes than asked, so it is repeated until end of file (0) or a full
    // buffer; a read interrupted by a signal is simply retried.
    while (n < lu.size()) {
        const ssize_t k = read(fd, lu.data() + n, lu.size() - n);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            *erreur = *erreur_fr = g_strerror(errno);
            return false;
        }
        if (k == 0) break;
        n += static_cast<std::size_t>(k);
    }
    // Only a file longer than the bound can fill the extra byte: n is then 1048577 against
    // 1048576.
    if (n > RECETTE_OCTETS_MAX) {
        *erreur = trop;
        *erreur_fr = trop_fr;
        return false;
    }
    lu.resize(n);
    if (!recette_verifier_texte(lu, erreur, erreur_fr)) return false;
    *texte = std::move(lu);
    return true;
}

bool recette_verifier_texte(const std::string& texte, std::string* erreur, std::string* erreur_fr) {
    // Looked for before the UTF-8 check, which also stops at a NUL when given a length and would
    // report it as bad encoding.
    if (const std::size_t nul = texte.find('\0'); nul != std::string::npos) {
        *erreur = "line " + ligne_de(texte, nul) + " holds a NUL byte: not a text file";
        *erreur_fr = "la ligne " + ligne_de(texte, nul) + " contient un octet nul : ce n'est pas un fichier texte";
        return false;
    }
    const gchar* fin = nullptr;
    if (!g_utf8_validate(texte.data(), static_cast<gssize>(texte.size()), &fin)) {
        // fin points at the first byte that does not validate, which gives the offset for the line
        // number.
        const std::size_t i = static_cast<std::size_t>(fin - texte.data());
        *erreur = "line " + ligne_de(texte, i) + " is not UTF-8 text";
        *erreur_fr = "la ligne " + ligne_de(texte, i) + " n'est pas du texte UTF-8";
        return false;
    }
    return true;
}

bool recette_mots_texte(const std::string& texte, std::vector<std::string>* mots, std::string* erreur) {
    std::vector<std::pair<int, std::vector<std::string>>> etapes;
    if (!lignes(texte, &etapes, erreur)) return false;
    mots->clear();
    for (const auto& [numero, ligne] : etapes) {
        // The comma goes before each step but the first, so none leads or trails.
        if (!mots->empty()) mots->push_back(",");
        mots->insert(mots->end(), ligne.begin(), ligne.end());
    }
    return true;
}

bool recette_lire_texte(const std::string& texte, std::vector<EtapeLue>* etapes, std::string* erreur) {
    std::vector<std::pair<int, std::vector<std::string>>> lues;
    if (!lignes(texte, &lues, erreur)) return false;
    etapes->clear();
    for (const auto& [numero, ligne] : lues) {
        const std::string ou = "line " + std::to_string(numero) + ": ";
        EtapeLue etape;
        etape.filtre = registre_trouver(ligne[0]);
        if (etape.filtre == nullptr) {
            *erreur = ou + "unknown filter '" + registre_abrege(ligne[0]) + "'";
            return false;
        }
        // Kept in the order typed, repeats included; the later of two equal names wins in
        // registre_regler.
        std::vector<std::pair<std::string, std::string>> donnees;
        for (std::size_t i = 1; i < ligne.size(); ++i) {
            const std::string& mot = ligne[i];
            if (mot.rfind("--", 0) != 0) {
                *erreur = ou + ligne[0] + ": '" + registre_abrege(mot) + "' is not an option";
                return false;
            }
            // Cut at the first '=' only: "--a=b=c" gives the name "a" and the value "b=c". The
            // value is copied before nom is shortened.
            std::string nom = mot.substr(2), valeur;
            const std::size_t egal = nom.find('=');
            const bool avec_egal = egal != std::string::npos;
            if (avec_egal) {
                valeur = nom.substr(egal + 1);
                nom.resize(egal);
            }
            // Belongs to the step, not to the filter's options, so it is taken before the lookup;
            // with an '=' it goes through the lookup like other names.
            if (nom == "in-place" && !avec_egal) {
                etape.sur_place = true;
                continue;
            }
            const OptionFiltre* o = registre_option(*etape.filtre, nom);
            if (o == nullptr) {
                *erreur = ou + ligne[0] + ": unknown option '--" + registre_abrege(nom) + "'";
                return false;
            }
            if (o->genre != GenreOption::Drapeau && !avec_egal) {
                if (i + 1 >= ligne.size()) {
                    *erreur = ou + ligne[0] + ": --" + nom + " needs a value";
                    return false;
                }
                // The next word is the value whatever it looks like, even one beginning with "--";
                // advancing i keeps it from being read as an option.
                valeur = ligne[++i];
            }
            donnees.emplace_back(nom, valeur);
        }
        if (!registre_regler(*etape.filtre, donnees, &etape.reglages, erreur)) {
            *erreur = ou + ligne[0] + ": " + *erreur;
            return false;
        }
        etapes->push_back(std::move(etape));
    }
    return true;
}

// Lines are written as given, so they must already be quoted, as recette_ligne returns them.
std::string recette_texte_fichier(const std::vector<std::string>& lignes) {
    std::string texte = std::string(PROVENANCE_DEBUT) + " FILE INPUT OUTPUT\n";
    for (const std::string& l : lignes) texte += l + "\n";
    return texte;
}

// Each word is quoted on its own so that lignes() splits the line back into the same words.
std::string recette_ligne(const std::string& filtre, const std::vector<std::string>& mots, bool sur_place) {
    std::string ligne = registre_mot_shell(filtre);
    for (const std::string& m : mots) {
        ligne += ' ';
        ligne += registre_mot_shell(m);
    }
    if (sur_place) ligne += " --in-place";
    return ligne;
}
