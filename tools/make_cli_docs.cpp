// Writes the manual pages of atelier-cli and atelier and the bash completion, made from the
// registry, into the given folder: run by the build (see CMakeLists.txt).
// With --filters FILE, writes the filters' documentation (docs/filters.md)
// instead: run by hand after changing a description; a test compares the
// committed file with it.
#include <glib.h>

#include <cstdio>
#include <string>

#include "cli/manuel.h"

namespace {

bool ecrire(const std::string& chemin, const std::string& texte) {
    GError* e = nullptr;
    if (g_file_set_contents(chemin.c_str(), texte.data(), static_cast<gssize>(texte.size()), &e)) return true;
    std::fprintf(stderr, "make_cli_docs: cannot write '%s': %s\n", chemin.c_str(), e ? e->message : "?");
    g_clear_error(&e);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--filters") return ecrire(argv[2], documentation_filtres()) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cli_docs FOLDER | make_cli_docs --filters FILE\n");
        return 2;
    }
    const std::string dossier = argv[1];
    const std::pair<std::string, std::string> fichiers[] = {{"atelier-cli.1", page_manuel()},
                                                            {"atelier-cli.bash-completion", completion_bash()},
                                                            {"atelier.1", page_manuel_fenetre()}};
    for (const auto& [nom, texte] : fichiers)
        if (!ecrire(dossier + "/" + nom, texte)) return 1;
    return 0;
}
