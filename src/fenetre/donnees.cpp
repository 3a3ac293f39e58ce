/*
 * Locates the program's own files. donnees_chemin first tries a path as given, then falls back to
 * the data folder, which donnees_dossier finds once by looking for the interface file in each
 * candidate.
 */
#include "fenetre/donnees.h"

#include <glib.h>

#include <vector>

namespace {

constexpr const char* FICHIER_REPERE = "gtk_image_example_2.24.glade";

std::string construire(const std::string& dossier, const std::string& nom) {
    gchar* chemin = g_build_filename(dossier.c_str(), nom.c_str(), nullptr);
    std::string resultat = chemin;
    g_free(chemin);
    return resultat;
}

// The folder of the running program, from the kernel's link to it.
std::string dossier_du_programme() {
    // Null when the link cannot be read; the folder beside the program is then left out of the
    // candidates.
    gchar* programme = g_file_read_link("/proc/self/exe", nullptr);
    if (programme == nullptr) return std::string();
    gchar* dossier = g_path_get_dirname(programme);
    std::string resultat = dossier;
    g_free(dossier);
    g_free(programme);
    return resultat;
}

// The places a data folder may be, in the order they are tried.
std::vector<std::string> candidats() {
    std::vector<std::string> c;
    // A non-empty variable is the sole candidate, so it wins even when the interface file is
    // absent there.
    if (const char* env = g_getenv("ATELIER_DATA_DIR"); env != nullptr && env[0] != '\0') return {env};
    const std::string programme = dossier_du_programme();
    if (!programme.empty()) c.push_back(construire(programme, ATELIER_DONNEES_INSTALLEES));
#ifdef ATELIER_DONNEES_SOURCES
    c.push_back(ATELIER_DONNEES_SOURCES);
#endif
    return c;
}

}  // namespace

std::string donnees_dossier() {
    // Computed on the first call and kept, so later changes to the environment have no effect.
    static const std::string dossier = [] {
        const std::vector<std::string> c = candidats();
        for (const std::string& d : c)
            if (g_file_test(construire(d, FICHIER_REPERE).c_str(), G_FILE_TEST_IS_REGULAR)) return d;
        return c.empty() ? std::string(".") : c.back();
    }();
    return dossier;
}

std::string donnees_chemin(const std::string& relatif) {
    // An absolute path is returned even when nothing exists there.
    if (g_path_is_absolute(relatif.c_str()) || g_file_test(relatif.c_str(), G_FILE_TEST_EXISTS)) return relatif;
    return construire(donnees_dossier(), relatif);
}
