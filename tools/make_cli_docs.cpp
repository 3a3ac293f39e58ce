// Writes the manual pages of atelier-cli and atelier and the bash completion, made from the
// registry, into the given folder: run by the build (see CMakeLists.txt).
#include <glib.h>

#include <cstdio>
#include <string>

#include "cli/manuel.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cli_docs FOLDER\n");
        return 2;
    }
    const std::string dossier = argv[1];
    const std::pair<std::string, std::string> fichiers[] = {{"atelier-cli.1", page_manuel()},
                                                            {"atelier-cli.bash-completion", completion_bash()},
                                                            {"atelier.1", page_manuel_fenetre()}};
    for (const auto& [nom, texte] : fichiers) {
        const std::string chemin = dossier + "/" + nom;
        GError* e = nullptr;
        if (!g_file_set_contents(chemin.c_str(), texte.data(), static_cast<gssize>(texte.size()), &e)) {
            std::fprintf(stderr, "make_cli_docs: cannot write '%s': %s\n", chemin.c_str(), e ? e->message : "?");
            g_clear_error(&e);
            return 1;
        }
    }
    return 0;
}
