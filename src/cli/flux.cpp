#include "cli/flux.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "cli/commun.h"
#include "image/ecriture.h"

namespace {

// The descriptor that still leads to the real standard output.
int sortie_image = -1;

struct Libere {
    void operator()(gchar* p) const { g_free(p); }
};

}  // namespace

bool reserver_sortie_standard(std::string* message) {
    if (isatty(STDOUT_FILENO)) {
        *message = "standard output is a terminal: redirect it to a file or a pipe to write a picture there";
        return false;
    }
    std::fflush(stdout);
    sortie_image = dup(STDOUT_FILENO);
    if (sortie_image < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        *message = std::string("cannot use standard output: ") + g_strerror(errno);
        return false;
    }
    return true;
}

Chargement lire_entree_standard(const OptionsChargement& options) {
    Chargement c = image_charger_flux(STDIN_FILENO, "standard input", options);
    if (c.refus == RefusChargement::Illisible && c.raison == "the file is empty") c.raison = "nothing came in (empty input)";
    return c;
}

bool ecrire_sortie_standard(GdkPixbuf* image, const Format& format, const Encodage& encodage, std::string* message) {
    gchar* donnees = nullptr;
    gsize taille = 0;
    std::string raison;
    if (!encoder(image, format, encodage, &donnees, &taille, &raison)) {
        *message = "cannot write standard output: " + raison;
        return false;
    }
    std::unique_ptr<gchar, Libere> garde(donnees);
    const int fd = sortie_image >= 0 ? sortie_image : STDOUT_FILENO;
    if (!tout_ecrire(fd, donnees, taille)) {
        *message = std::string("cannot write standard output: ") + g_strerror(errno);
        return false;
    }
    return true;
}
