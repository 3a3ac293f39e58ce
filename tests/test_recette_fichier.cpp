// Recipe files: atelier-cli --recipe runs the file's steps as the chain
// they spell, on one picture or a batch; comments, blank lines and quoted
// words are read as a shell reads them; a bad line is named.
#include <exiv2/exiv2.hpp>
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

// Every format with a place for it carries the recipe that made the file
// (a PNG's text chunk, a JPEG's comment, a TIFF's ImageDescription):
// --show-recipe prints it in the recipe-file format, and --recipe with it
// remakes the same file byte for byte, and the same PNG as the chain. None
// with --strip.
class RecipeInFiles : public RecipeFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecipeInFiles, RemakesTheFileFromItsOwnRecipe) {
    const std::string ext = GetParam(), a = "a." + ext, b = "b." + ext;
    const std::string chaine = "smart-blur --directions N,S , unsharp --in-place , grey";
    const CliResult ecrit = run_cli(dossier_, chaine + " " + photo_ + " " + a);
    ASSERT_EQ(ecrit.status, 0) << ecrit.err;
    const CliResult montree = run_cli(dossier_, "--show-recipe " + a);
    ASSERT_EQ(montree.status, 0) << a << ": " << montree.err;
    EXPECT_EQ(montree.out,
              "# atelier-cli --recipe FILE INPUT OUTPUT\nsmart-blur --directions N,S\nunsharp --in-place\ngrey\n")
        << a;
    ecrire("a.recette", montree.out);
    const CliResult refait = run_cli(dossier_, "--recipe a.recette " + photo_ + " " + b);
    ASSERT_EQ(refait.status, 0) << refait.err;
    EXPECT_TRUE(same_bytes(file_bytes(dossier_ + "/" + a), file_bytes(dossier_ + "/" + b), a + " remade from its recipe"));
    // The PNG replay of the recipe read back is the chain's PNG.
    ASSERT_EQ(run_cli(dossier_, chaine + " " + photo_ + " chaine.png").status, 0);
    ASSERT_EQ(run_cli(dossier_, "--recipe a.recette " + photo_ + " rejoue.png").status, 0);
    EXPECT_TRUE(same_bytes(file_bytes(dossier_ + "/chaine.png"), file_bytes(dossier_ + "/rejoue.png"),
                           "the PNG of the recipe " + a + " carries"));

    ASSERT_EQ(run_cli(dossier_, chaine + " --strip " + photo_ + " s." + ext).status, 0);
    const CliResult aucune = run_cli(dossier_, "--show-recipe s." + ext);
    EXPECT_EQ(aucune.status, 1) << "--strip: " << aucune.out;
    EXPECT_NE(aucune.err.find("'s." + ext + "' carries no recipe"), std::string::npos) << aucune.err;
    EXPECT_EQ(aucune.out, "");
}

INSTANTIATE_TEST_SUITE_P(Formats, RecipeInFiles, ::testing::Values("png", "jpg", "tiff"));

// A file without a recipe, or that is no picture, is named with the reason;
// another program's comment or description is not taken for a recipe.
TEST_F(RecipeFile, ShowRecipeNamesWhatCarriesNone) {
    ASSERT_EQ(run_cli(dossier_, "grey " + photo_ + " b.bmp").status, 0);
    ecrire("texte.png", "not a picture\n");
    ASSERT_EQ(g_mkdir((dossier_ + "/dossier.jpg").c_str(), 0755), 0);
    // A JPEG and a TIFF as other programs write them, and a comment made
    // to look like a recipe, with a terminal's escape sequence in it.
    auto ecrire_texte = [&](const std::string& nom, const std::string& texte) {
        ASSERT_EQ(run_cli(dossier_, "grey --strip " + photo_ + " " + nom).status, 0);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(dossier_ + "/" + nom);
        image->readMetadata();
        if (nom.find(".jpg") != std::string::npos) {
            image->setComment(texte);
        } else {
            Exiv2::ExifData exif = image->exifData();
            exif["Exif.Image.ImageDescription"] = texte;
            image->setExifData(exif);
        }
        image->writeMetadata();
    };
    ecrire_texte("autre.jpg", "Created with GIMP");
    ecrire_texte("autre.tiff", "holiday, day 2");
    ecrire_texte("piege.jpg", "# atelier-cli --recipe FILE INPUT OUTPUT\ngrey\n\x1b]0;owned\x07\n");
    struct Cas {
        std::string fichier, message;
    } cas[] = {
        {photo_, "'" + photo_ + "' carries no recipe"},
        {"b.bmp", "'b.bmp' carries no recipe"},
        {"autre.jpg", "'autre.jpg' carries no recipe"},
        {"autre.tiff", "'autre.tiff' carries no recipe"},
        {"piege.jpg", "'piege.jpg' carries a recipe that does not read: line 3"},
        {"texte.png", "cannot read 'texte.png': not a picture file"},
        {"dossier.jpg", "cannot read 'dossier.jpg': it is a folder"},
        {"absent.png", "cannot read 'absent.png': "},
    };
    for (const Cas& c : cas) {
        const CliResult r = run_cli(dossier_, "--show-recipe " + c.fichier);
        EXPECT_EQ(r.status, 1) << c.fichier;
        EXPECT_EQ(r.out, "") << c.fichier;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.fichier << ": " << r.err;
    }
    // From standard input too.
    ASSERT_EQ(run_cli(dossier_, "pixelate --block 9 " + photo_ + " p.jpg").status, 0);
    const CliResult flux = run_cli(dossier_, "--show-recipe -", file_bytes(dossier_ + "/p.jpg"));
    EXPECT_EQ(flux.status, 0) << flux.err;
    EXPECT_EQ(flux.out, "# atelier-cli --recipe FILE INPUT OUTPUT\npixelate --block 9\n");
    EXPECT_EQ(run_cli(dossier_, "--show-recipe").status, 2);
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
