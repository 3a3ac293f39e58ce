// The French reasons made from the system's and the decoders' error codes,
// and the reader's refusals that carry them beside the English ones.
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <string>

#include "fichiers_util.h"
#include "image/chargement.h"
#include "image/raisons.h"

namespace {

struct CodeSysteme {
    int code;
    const char* francais;
};

void PrintTo(const CodeSysteme& c, std::ostream* os) { *os << "errno " << c.code << " (" << g_strerror(c.code) << ")"; }

class SystemReason : public ::testing::TestWithParam<CodeSysteme> {};

TEST_P(SystemReason, IsSaidInFrenchFromItsCode) {
    EXPECT_EQ(raison_systeme_fr(GetParam().code), GetParam().francais);
    // The same code through a GError of either file domain.
    GError* e = g_error_new_literal(G_FILE_ERROR, g_file_error_from_errno(GetParam().code), "x");
    GError* io = g_error_new_literal(G_IO_ERROR, g_io_error_from_errno(GetParam().code), "x");
    if (e->code != G_FILE_ERROR_FAILED) {
        EXPECT_EQ(raison_erreur_fr(e), GetParam().francais);
    }
    // GIO's classes are coarser (a quota is "no space" there): said in French all the same.
    if (io->code != G_IO_ERROR_FAILED) {
        EXPECT_EQ(raison_erreur_fr(io).rfind("erreur g-io-error", 0), std::string::npos) << raison_erreur_fr(io);
    }
    g_error_free(e);
    g_error_free(io);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SystemReason,
    ::testing::Values(CodeSysteme{ENOENT, "fichier introuvable"}, CodeSysteme{EACCES, "permission refusée"},
                      CodeSysteme{ENOSPC, "plus de place sur le disque"},
                      CodeSysteme{EROFS, "système de fichiers en lecture seule"}, CodeSysteme{EISDIR, "c'est un dossier"},
                      CodeSysteme{ENOTDIR, "un élément du chemin n'est pas un dossier"},
                      CodeSysteme{ENAMETOOLONG, "nom de fichier trop long"},
                      CodeSysteme{EFBIG, "fichier trop grand (limite de taille des fichiers atteinte)"},
                      CodeSysteme{ELOOP, "trop de liens symboliques (boucle)"}, CodeSysteme{EIO, "erreur d'entrée-sortie"},
                      CodeSysteme{EDQUOT, "quota de disque dépassé"}, CodeSysteme{EPERM, "opération non permise"}));

// No code is ever said by the system's English text; one without a French
// text is named by its number.
TEST(SystemReason, NoCodeGivesTheSystemsWords) {
    for (int code = 1; code < 134; ++code) {
        const std::string fr = raison_systeme_fr(code);
        EXPECT_NE(fr, g_strerror(code)) << "errno " << code;
        EXPECT_FALSE(fr.empty()) << "errno " << code;
    }
    EXPECT_EQ(raison_systeme_fr(EPROTO), "erreur système n° " + std::to_string(EPROTO));
}

TEST(ErrorReason, GdkPixbufCodesAndUnknownDomains) {
    const struct {
        GQuark domaine;
        int code;
        const char* francais;
    } cas[] = {
        {GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_UNKNOWN_TYPE, "format d'image non reconnu"},
        {GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "image endommagée ou d'un format non reconnu"},
        {GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "mémoire insuffisante pour l'image"},
        {GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_BAD_OPTION, "option d'écriture invalide"},
        {G_IO_ERROR, G_IO_ERROR_NO_SPACE, "plus de place sur le disque"},
        {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "permission refusée"},
        {g_quark_from_static_string("atelier-essai"), 7, "erreur atelier-essai n° 7"},
    };
    for (const auto& c : cas) {
        GError* e = g_error_new_literal(c.domaine, c.code, "English words");
        EXPECT_EQ(raison_erreur_fr(e), c.francais) << g_quark_to_string(c.domaine) << " " << c.code;
        g_error_free(e);
    }
}

// The reader keeps the system's or the decoder's English for the command
// line, and gives the French from the same error.
TEST(ReaderReason, FrenchBesideTheEnglish) {
    gchar* d = g_dir_make_tmp("atelier-raisons-XXXXXX", nullptr);
    const std::string dossier = d;
    g_free(d);
    const std::string texte = dossier + "/notes.png", absent = dossier + "/absent.png";
    ASSERT_TRUE(write_bytes(texte, "not a picture\n"));
    const struct {
        std::string chemin;
        const char* francais;
    } cas[] = {{absent, "fichier introuvable"}, {texte, "format d'image non reconnu"}};
    for (const auto& c : cas) {
        const Chargement lu = image_charger(c.chemin.c_str());
        EXPECT_FALSE(lu.image);
        EXPECT_EQ(lu.explication(), lu.raison) << c.chemin;
        EXPECT_FALSE(lu.raison.empty()) << c.chemin;
        EXPECT_EQ(lu.explication_fr(), c.francais) << c.chemin << ": " << lu.raison;
    }
    EXPECT_EQ(image_charger(absent.c_str()).raison, g_strerror(ENOENT));
    g_unlink(texte.c_str());
    g_rmdir(dossier.c_str());
}

}  // namespace
