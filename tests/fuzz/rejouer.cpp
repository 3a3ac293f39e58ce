// Replays fuzzer inputs (files, or folders of them) through the harness
// without libFuzzer, so that the normal build and compiler check the corpus.
#include <glib.h>

#include <cstdint>
#include <cstdio>

// Each argument is a file or a folder whose entries go one by one to the harness, which aborts the
// process on a mismatch, while the first unreadable input ends the run with status 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool rejouer_fichier(const char* chemin) {
    gchar* contenu = nullptr;
    gsize taille = 0;
    GError* erreur = nullptr;
    if (!g_file_get_contents(chemin, &contenu, &taille, &erreur)) {
        std::fprintf(stderr, "%s\n", erreur->message);
        g_error_free(erreur);
        return false;
    }
    // The result is not examined: an input whose settings the harness refuses (-1) still counts as
    // replayed.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(contenu), taille);
    g_free(contenu);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rejoues = 0;
    for (int i = 1; i < argc; ++i) {
        if (!g_file_test(argv[i], G_FILE_TEST_IS_DIR)) {
            if (!rejouer_fichier(argv[i])) return 1;
            ++rejoues;
            continue;
        }
        GDir* dossier = g_dir_open(argv[i], 0, nullptr);
        if (!dossier) return 1;
        // Names come without their folder, hence the joined path; a subfolder is not descended
        // into, since reading it as a file fails.
        while (const gchar* nom = g_dir_read_name(dossier)) {
            gchar* chemin = g_build_filename(argv[i], nom, nullptr);
            const bool ok = rejouer_fichier(chemin);
            g_free(chemin);
            if (!ok) {
                g_dir_close(dossier);
                return 1;
            }
            ++rejoues;
        }
        g_dir_close(dossier);
    }
    std::printf("%d inputs replayed, fast and reference agree\n", rejoues);
    // Zero inputs, as with an empty folder, counts as failure.
    return rejoues > 0 ? 0 : 1;
}
