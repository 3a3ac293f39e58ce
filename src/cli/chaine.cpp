#include "cli/chaine.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>

#include "cli/commun.h"

std::vector<Appel> preparer_chaine(const Commande& commande) {
    std::vector<Appel> appels;
    for (const Etape& e : commande.etapes)
        appels.push_back(e.filtre->preparer(e.reglages, commande.reference ? Version::Reference : Version::Rapide));
    return appels;
}

namespace {

// Runs the chain from 'source', or from *a_liberer (then released after the
// first filter) when source is null.
PixbufPtr executer_chaine(const std::vector<Appel>& appels, GdkPixbuf* source, PixbufPtr* a_liberer,
                          std::string* message) {
    if (source == nullptr) source = a_liberer->get();
    const int largeur = gdk_pixbuf_get_width(source);
    const int hauteur = gdk_pixbuf_get_height(source);
    PixbufPtr precedent;
    for (const Appel& appel : appels) {
        PixbufPtr resultat = pixbuf_rgb_new(largeur, hauteur);
        if (!resultat) {
            *message = "cannot allocate a " + std::to_string(largeur) + "x" + std::to_string(hauteur) + " picture";
            return PixbufPtr();
        }
        // Every filter writes the whole picture; black keeps the result
        // reproducible should one leave pixels alone.
        gdk_pixbuf_fill(resultat.get(), 0x000000ff);
        // The filter has printed why; nothing is written.
        if (!registre_appeler(appel, precedent ? precedent.get() : source, resultat.get())) {
            *message = "not enough memory to run the filter on a " + std::to_string(largeur) + "x" +
                       std::to_string(hauteur) + " picture (nothing written)";
            std::fflush(stdout);
            return PixbufPtr();
        }
        precedent = std::move(resultat);
        if (a_liberer) a_liberer->reset();
    }
    // The filters' traces come before anything the caller prints.
    std::fflush(stdout);
    return precedent;
}

}  // namespace

PixbufPtr appliquer_chaine(const std::vector<Appel>& appels, GdkPixbuf* source, std::string* message) {
    return executer_chaine(appels, source, nullptr, message);
}

PixbufPtr appliquer_chaine(const std::vector<Appel>& appels, PixbufPtr source, std::string* message) {
    return executer_chaine(appels, nullptr, &source, message);
}

int preparer_dossier_etapes(const Commande& c) {
    if (!c.etapes_canny) return 0;
    const char* dossier = c.etapes_canny->c_str();
    if (g_file_test(dossier, G_FILE_TEST_IS_DIR)) return 0;
    if (g_file_test(dossier, G_FILE_TEST_EXISTS))
        return erreur(SORTIE_FICHIER, "--stages: " + entre_guillemets(*c.etapes_canny) + " is not a folder");
    if (g_mkdir_with_parents(dossier, 0777) != 0)
        return erreur(SORTIE_FICHIER, "--stages: cannot create folder " + entre_guillemets(*c.etapes_canny) + ": " +
                                          g_strerror(errno));
    return 0;
}
