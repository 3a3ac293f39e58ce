// Filters that run out of memory: their message, the destination left as it
// was, and a failure their callers can see (the per-thread record, the
// registry's call, atelier-cli's exit status with nothing written).
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "filtres/manque_memoire.h"
#include "filtres/registre.h"
#include "test_util.h"

namespace {

struct SansMemoire {
    const char* filtre;
    const char* options;  // as typed on the command line
    Version version;
    const char* message;  // what the filter prints on standard error
    bool alpha = false;   // a destination with alpha
};

void PrintTo(const SansMemoire& s, std::ostream* os) {
    *os << s.filtre << (s.version == Version::Reference ? " reference" : "") << " " << s.options;
}

Appel preparer(const SansMemoire& s) {
    const FiltreRegistre* f = registre_trouver(s.filtre);
    Reglages r;
    std::string erreur;
    if (f == nullptr || !registre_regler_texte(*f, s.options, &r, &erreur)) {
        std::fprintf(stderr, "cannot set up %s %s: %s\n", s.filtre, s.options, erreur.c_str());
        std::_Exit(9);
    }
    return f->preparer(r, s.version);
}

// In a child whose address space is capped just above its use: the call
// fails, the record says so and the destination is unchanged; a later call
// of the same filter on a small picture clears the record by itself.
// Exits 0 when all of that holds, else with the number of the check.
void appeler_sans_memoire(const SansMemoire& s) {
    const Appel appel = preparer(s);
    PixbufPtr src = make_noise(2000, 2000, 3);
    PixbufPtr dst = make_noise(2000, 2000, 4, s.alpha), avant = copy_of(dst.get());
    PixbufPtr petite = make_noise(8, 8, 5), petite_dst = make_noise(8, 8, 6);
    // A first small run starts the threads, which a cap would forbid.
    appel(petite.get(), petite_dst.get());
    cap_address_space_near_current_use();
    appel(src.get(), dst.get());
    if (!filtre_manque_memoire()) std::_Exit(1);
    if (!same_pixels(avant.get(), dst.get(), "")) std::_Exit(2);
    appel(petite.get(), petite_dst.get());
    if (filtre_manque_memoire()) std::_Exit(3);
    if (registre_appeler(appel, src.get(), dst.get())) std::_Exit(4);
    if (!same_pixels(avant.get(), dst.get(), "")) std::_Exit(5);
    if (!registre_appeler(appel, petite.get(), petite_dst.get())) std::_Exit(6);
    std::_Exit(0);
}

class FilterOutOfMemory : public ::testing::TestWithParam<SansMemoire> {};

TEST_P(FilterOutOfMemory, SaysSoLeavesTheDestinationAndTellsTheCaller) {
    SKIP_WITHOUT_ADDRESS_SPACE_CAP();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SansMemoire s = GetParam();
    EXPECT_EXIT(appeler_sans_memoire(s), ::testing::ExitedWithCode(0), s.message)
        << s.filtre << " " << s.options << " on 2000x2000 without memory";
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterOutOfMemory,
    ::testing::Values(
        // The work arrays or, where the arrays found room, the work pictures.
        // The fast version keeps its state in a destination without alpha:
        // one with alpha makes it ask for the array.
        SansMemoire{"canny", "", Version::Rapide,
                    "Erreur allocation memoire (pout (theta|gradient): Cannot allocate memory|pour les images de travail)",
                    true},
        SansMemoire{"canny", "", Version::Reference,
                    "Erreur allocation memoire (pout (theta|gradient): Cannot allocate memory|pour les images de travail)"},
        // The fast smart blur's work memory is a few hundred rows: its
        // working rows may be what finds no room.
        SansMemoire{"smart-blur", "", Version::Rapide,
                    "(cannot create the 2000x2000 edge picture|Erreur allocation memoire pour les lignes de travail)"},
        SansMemoire{"smart-blur", "--directions N", Version::Reference, "cannot create the 2000x2000 edge picture"},
        // The fast cartoon has no picture-sized work memory; its reference does.
        SansMemoire{"cartoon", "", Version::Reference, "impossible de creer une image de travail de 2000 x 2000"},
        SansMemoire{"cartoon", "--kernel 11", Version::Reference,
                    "impossible de creer une image de travail de 2000 x 2000"}));

// A successful call of a filter that cannot fail leaves a record raised by
// an earlier failure alone: the registry's call lowers it first.
TEST(FilterOutOfMemory, RegistryCallStartsFromAClearRecord) {
    filtre_signaler_manque_memoire();
    const FiltreRegistre* grey = registre_trouver("grey");
    Reglages r;
    std::string erreur;
    ASSERT_TRUE(registre_regler_texte(*grey, "", &r, &erreur)) << erreur;
    PixbufPtr src = make_noise(5, 4, 1), dst = make_noise(5, 4, 2);
    EXPECT_TRUE(registre_appeler(grey->preparer(r, Version::Rapide), src.get(), dst.get()));
    EXPECT_FALSE(filtre_manque_memoire());
    // An allocation that throws on the calling thread is a failure too.
    EXPECT_FALSE(registre_appeler([](GdkPixbuf*, GdkPixbuf*) { throw std::bad_alloc(); }, src.get(), dst.get()));
}

// The record is the calling thread's: a failure on another thread does not
// show here.
TEST(FilterOutOfMemory, RecordIsPerThread) {
    filtre_effacer_manque_memoire();
    GThread* t = g_thread_new("manque", [](gpointer) -> gpointer {
        filtre_signaler_manque_memoire();
        return GINT_TO_POINTER(filtre_manque_memoire() ? 1 : 0);
    }, nullptr);
    EXPECT_EQ(GPOINTER_TO_INT(g_thread_join(t)), 1);
    EXPECT_FALSE(filtre_manque_memoire());
}

// The command-line tool under an address-space limit that lets it decode a
// 12-megapixel picture and write a result, but not give the reference Canny
// (its double arrays) or the reference cartoon (its work pictures) their
// work memory: exit status 1, the filter's message and the tool's, and no
// output, whether or not one existed.
void plafonner(gpointer octets) {
    const rlim_t limite = *static_cast<rlim_t*>(octets);
    const rlimit r{limite, limite};
    setrlimit(RLIMIT_AS, &r);
}

struct Sortie {
    int statut = -1;
    std::string err;
};

Sortie lancer(const std::vector<std::string>& mots, rlim_t limite) {
    std::vector<std::string> m = mots;
    std::vector<char*> argv;
    std::string programme = ATELIER_CLI_PATH;
    argv.push_back(programme.data());
    for (std::string& w : m) argv.push_back(w.data());
    argv.push_back(nullptr);
    gchar* err = nullptr;
    int statut = 0;
    GError* erreur = nullptr;
    Sortie s;
    // One thread: every further thread reserves stacks and heaps that would
    // make the room left under the limit depend on the machine.
    gchar** env = g_environ_setenv(g_get_environ(), "OMP_NUM_THREADS", "1", TRUE);
    const gboolean lance = g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_STDOUT_TO_DEV_NULL, plafonner, &limite,
                                        nullptr, &err, &statut, &erreur);
    g_strfreev(env);
    EXPECT_TRUE(lance) << (erreur ? erreur->message : "");
    g_clear_error(&erreur);
    if (err) s.err = err;
    g_free(err);
    if (lance && WIFEXITED(statut)) s.statut = WEXITSTATUS(statut);
    return s;
}

TEST(CliOutOfMemory, ExitsWithStatusOneAndWritesNothing) {
    SKIP_WITHOUT_ADDRESS_SPACE_CAP();
    if (std::string(ATELIER_CLI_PATH).empty()) GTEST_SKIP() << "atelier-cli is not built";
    gchar* dossier_c = g_dir_make_tmp("atelier-memoire-XXXXXX", nullptr);
    ASSERT_NE(dossier_c, nullptr);
    const std::string dossier = dossier_c;
    g_free(dossier_c);
    const std::string entree = dossier + "/in.png", sortie = dossier + "/out.png", ancienne = dossier + "/old.png";
    PixbufPtr grande = make_picture(4000, 3000, false, [](int x, int y) {
        return Rgb{static_cast<guchar>(x / 16 * 16), static_cast<guchar>(y / 16 * 16), 90};
    });
    ASSERT_TRUE(gdk_pixbuf_save(grande.get(), entree.c_str(), "png", nullptr, nullptr));
    grande.reset();
    const std::string avant = "an earlier result";
    ASSERT_TRUE(g_file_set_contents(ancienne.c_str(), avant.c_str(), -1, nullptr));

    const rlim_t limite = 125u << 20;
    for (const char* filtre : {"canny", "cartoon"})
        for (const std::string& cible : {sortie, ancienne}) {
            const Sortie s = lancer({filtre, "--reference", entree, cible}, limite);
            EXPECT_EQ(s.statut, 1) << filtre << " under a 125 MiB address space into " << cible << ": " << s.err;
            const bool dit = s.err.find("impossible de creer une image de travail") != std::string::npos ||
                             s.err.find("Erreur allocation memoire pout theta") != std::string::npos;
            EXPECT_TRUE(dit) << filtre << ": " << s.err;
            EXPECT_NE(s.err.find("not enough memory to run the filter on a 4000x3000 picture (nothing written)"),
                      std::string::npos)
                << filtre << ": " << s.err;
        }
    EXPECT_FALSE(g_file_test(sortie.c_str(), G_FILE_TEST_EXISTS)) << "an output was written";
    gchar* apres = nullptr;
    ASSERT_TRUE(g_file_get_contents(ancienne.c_str(), &apres, nullptr, nullptr));
    EXPECT_EQ(std::string(apres), avant) << "the earlier output was changed";
    g_free(apres);
    // Under the same limit a filter without work memory succeeds: the
    // limit leaves room to decode and to write.
    EXPECT_EQ(lancer({"grey", entree, sortie}, limite).statut, 0);
    for (const std::string& f : {entree, sortie, ancienne}) g_remove(f.c_str());
    g_rmdir(dossier.c_str());
}

}  // namespace
