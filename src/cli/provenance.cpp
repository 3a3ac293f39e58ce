#include "cli/provenance.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/commun.h"
#include "cli/flux.h"
#include "filtres/recette_texte.h"
#include "image/chargement.h"
#include "image/metadonnees.h"

namespace {

// A file or standard input to its end, at most as many bytes as any picture
// read here may hold; false with the reason. Read rather than mapped: a file
// another program cuts short meanwhile reads short, where a mapping would
// end the program on a bus error.
bool lire_tout(int fd, std::string* octets, std::string* raison) {
    const guint64 max = chargement_octets_max(CHARGEMENT_MAX_PIXELS_DEFAUT);
    char tampon[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *raison = g_strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (octets->size() + static_cast<std::size_t>(n) > max) {
            *raison = "more than " + std::to_string(max) + " bytes came in, more than any picture holds";
            return false;
        }
        octets->append(tampon, static_cast<std::size_t>(n));
    }
}

int sans_recette(const std::string& nom) {
    return erreur(SORTIE_FICHIER, entre_guillemets(nom) +
                                      " carries no recipe (atelier-cli and the window write one into the PNG, JPEG "
                                      "and TIFF files they make, unless --strip)");
}

}  // namespace

int montrer_recette(const std::string& nom) {
    std::string texte;
    if (est_flux(nom)) {
        std::string octets, raison;
        if (!lire_tout(STDIN_FILENO, &octets, &raison)) return erreur(SORTIE_FICHIER, "cannot read standard input: " + raison);
        if (!provenance_lire(reinterpret_cast<const guchar*>(octets.data()), octets.size(), &texte))
            return sans_recette("standard input");
    } else {
        // What is not a regular picture file is refused as every read
        // refuses it, before its bytes are looked at.
        int largeur = 0, hauteur = 0;
        Chargement refus;
        // A picture whose header comes late (after large text chunks) is
        // still looked into; what holds no recipe is then not a picture.
        const bool image = image_lire_taille(nom.c_str(), &largeur, &hauteur, &refus);
        if (!image && refus.refus != RefusChargement::Aucun)
            return erreur(SORTIE_FICHIER, "cannot read " + entre_guillemets(nom) + ": " + refus.explication());
        const int fd = g_open(nom.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
        struct stat etat{};
        if (fd < 0 || fstat(fd, &etat) != 0 || !S_ISREG(etat.st_mode)) {
            const std::string raison = fd < 0 ? g_strerror(errno) : "not a regular file";
            if (fd >= 0) close(fd);
            return erreur(SORTIE_FICHIER, "cannot read " + entre_guillemets(nom) + ": " + raison);
        }
        std::string octets, raison;
        const bool lu = lire_tout(fd, &octets, &raison);
        close(fd);
        if (!lu) return erreur(SORTIE_FICHIER, "cannot read " + entre_guillemets(nom) + ": " + raison);
        if (!provenance_lire(reinterpret_cast<const guchar*>(octets.data()), octets.size(), &texte)) {
            if (!image) return erreur(SORTIE_FICHIER, "cannot read " + entre_guillemets(nom) + ": not a picture file");
            return sans_recette(nom);
        }
    }
    // Read as --recipe reads it, filters and settings checked: a damaged
    // text is said here, and nothing but a recipe reaches the terminal.
    std::vector<EtapeLue> etapes;
    std::string message, francais;
    if (!recette_verifier_texte(texte, &message, &francais) || !recette_lire_texte(texte, &etapes, &message))
        return erreur(SORTIE_FICHIER, entre_guillemets(nom) + " carries a recipe that does not read: " + message);
    std::fputs(texte.c_str(), stdout);
    return 0;
}
