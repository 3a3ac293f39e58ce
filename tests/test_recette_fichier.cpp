// Recipe files: atelier-cli --recipe runs the file's steps as the chain
// they spell, on one picture or a batch; comments, blank lines and quoted
// words are read as a shell reads them; a bad line is named.
#include <gtest/gtest.h>

#include "cli_util.h"
#include "filtres/recette_texte.h"

namespace {

class RecipeFile : public ::testing::Test {
protected:
    void SetUp() override {
        gchar* d = g_dir_make_tmp("atelier-recette-XXXXXX", nullptr);
        ASSERT_NE(d, nullptr);
        dossier_ = d;
        g_free(d);
        photo_ = std::string(ATELIER_SOURCE_DIR) + "/tests/data/chelsea.png";
    }
    void TearDown() override { remove_tree(dossier_); }
    void ecrire(const std::string& nom, const std::string& texte) {
        ASSERT_TRUE(g_file_set_contents((dossier_ + "/" + nom).c_str(), texte.c_str(), -1, nullptr));
    }
    std::string dossier_, photo_;
};

TEST_F(RecipeFile, RunsAsTheChainItSpells) {
    ecrire("r.txt",
           "# two steps and one in place\n"
           "\n"
           "blur --kernel gaussian_blur   # the first\n"
           "  edges --kernels '1,2'\n"
           "pixelate --block=7 --in-place\n");
    const CliResult chaine = run_cli(dossier_, "blur --kernel gaussian_blur , edges --kernels 1,2 , pixelate --block 7 "
                                               "--in-place " + photo_ + " chaine.png");
    ASSERT_EQ(chaine.status, 0) << chaine.err;
    const CliResult recette = run_cli(dossier_, "--recipe r.txt " + photo_ + " recette.png");
    ASSERT_EQ(recette.status, 0) << recette.err;
    EXPECT_TRUE(same_bytes(file_bytes(dossier_ + "/chaine.png"), file_bytes(dossier_ + "/recette.png"),
                           "--recipe r.txt against the chain"));
    // A batch with the same recipe writes the same picture.
    g_mkdir((dossier_ + "/lot").c_str(), 0700);
    const CliResult lot = run_cli(dossier_, "--recipe r.txt --output-dir lot --format png " + photo_);
    ASSERT_EQ(lot.status, 0) << lot.err;
    EXPECT_TRUE(same_bytes(file_bytes(dossier_ + "/chaine.png"), file_bytes(dossier_ + "/lot/chelsea.png"),
                           "--recipe r.txt --output-dir"));
}

// A PNG written by atelier-cli carries its recipe: --show-recipe prints it
// in the recipe-file format, and --recipe with it remakes the file byte for
// byte. A picture without one is said to have none.
TEST_F(RecipeFile, PngCarriesItsRecipe) {
    const CliResult a = run_cli(dossier_, "smart-blur --directions N,S , unsharp --in-place , grey " + photo_ + " a.png");
    ASSERT_EQ(a.status, 0) << a.err;
    const CliResult montree = run_cli(dossier_, "--show-recipe a.png");
    ASSERT_EQ(montree.status, 0) << montree.err;
    EXPECT_NE(montree.out.find("\nunsharp --in-place\n"), std::string::npos) << montree.out;
    EXPECT_NE(montree.out.find("\nsmart-blur --directions N,S\n"), std::string::npos) << montree.out;
    ecrire("a.recette", montree.out);
    const CliResult b = run_cli(dossier_, "--recipe a.recette " + photo_ + " b.png");
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(same_bytes(file_bytes(dossier_ + "/a.png"), file_bytes(dossier_ + "/b.png"), "remade from its recipe"));
    const CliResult aucune = run_cli(dossier_, "--show-recipe " + photo_);
    EXPECT_EQ(aucune.status, 1);
    EXPECT_NE(aucune.err.find("carries no recipe"), std::string::npos) << aucune.err;
}

TEST_F(RecipeFile, NamesTheLineThatDoesNotRead) {
    struct Cas {
        const char* texte;
        const char* message;
    } cas[] = {
        {"blur\nedges --kernels 'sobel\n", "line 2"},
        {"# nothing\n\n", "holds no step"},
        {"blur\nfrobnicate\n", "frobnicate"},
        {"pixelate --block 0\n", "--block"},
    };
    for (const Cas& c : cas) {
        ecrire("r.txt", c.texte);
        const CliResult r = run_cli(dossier_, "--recipe r.txt " + photo_ + " sortie.png");
        EXPECT_EQ(r.status, 2) << c.texte;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.texte << ": " << r.err;
        EXPECT_FALSE(g_file_test((dossier_ + "/sortie.png").c_str(), G_FILE_TEST_EXISTS)) << c.texte;
        std::vector<EtapeLue> etapes;
        std::string erreur;
        if (std::string(c.texte).find("frobnicate") != std::string::npos) {
            EXPECT_FALSE(recette_lire_texte(c.texte, &etapes, &erreur));
            EXPECT_NE(erreur.find("line 2"), std::string::npos) << erreur;
        }
    }
    const CliResult absent = run_cli(dossier_, "--recipe absent.txt " + photo_ + " sortie.png");
    EXPECT_EQ(absent.status, 2);
    EXPECT_NE(absent.err.find("absent.txt"), std::string::npos) << absent.err;
}

// The window's reader takes the words the command line takes.
TEST(RecipeText, ReadsStepsAsTheCommandLine) {
    std::vector<EtapeLue> etapes;
    std::string erreur;
    ASSERT_TRUE(recette_lire_texte("grey\n# x\nsmart-blur --directions N,S --in-place\nblur --kernel=gaussian_blur\n",
                                   &etapes, &erreur))
        << erreur;
    ASSERT_EQ(etapes.size(), 3u);
    EXPECT_STREQ(etapes[1].filtre->nom, "smart-blur");
    EXPECT_TRUE(etapes[1].sur_place);
    EXPECT_FALSE(etapes[2].sur_place);
    EXPECT_TRUE(etapes[2].reglages.donnee("kernel"));
    EXPECT_EQ(recette_ligne("edges", {"--kernels", "1,2"}, true), "edges --kernels 1,2 --in-place");
}

}  // namespace
