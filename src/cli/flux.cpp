/*
 * Saves a duplicate of standard output in sortie_image, then points descriptor 1 at standard
 * error, so that later prints to stdout miss the picture's stream. The writer encodes wholly in
 * memory before sending the bytes to that duplicate, so a failed encoding puts nothing on the
 * stream.
 */
#include "cli/flux.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/commun.h"
#include "image/ecriture.h"

namespace {

// The descriptor that still leads to the real standard output.
int sortie_image = -1;


}  // namespace

bool reserver_sortie_standard(std::string* message) {
    if (isatty(STDOUT_FILENO)) {
        *message = "standard output is a terminal: redirect it to a file or a pipe to write a picture there";
        return false;
    }
    // Text still buffered must leave by the real output; flushed after dup2, it would go to
    // standard error.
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

bool ecrire_sortie_standard(GdkPixbuf* image, const Format& format, const Encodage& encodage, std::string* message,
                            const Metadonnees* meta, std::string* avertissement) {
    std::string donnees, raison;
    if (!encoder(image, format, encodage, &donnees, &raison, meta, avertissement)) {
        *message = "cannot write standard output: " + raison;
        return false;
    }
    // Without a reservation sortie_image is still -1, and the picture goes to descriptor 1 itself.
    const int fd = sortie_image >= 0 ? sortie_image : STDOUT_FILENO;
    if (!tout_ecrire(fd, donnees.data(), donnees.size())) {
        *message = std::string("cannot write standard output: ") + g_strerror(errno);
        return false;
    }
    return true;
}
