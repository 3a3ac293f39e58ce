// The window's messages about files it cannot open or save are French from
// end to end: the reasons the system and the decoders give in English are
// said from their codes, never shown in their own words.
#include <glib/gstdio.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "fenetre/enregistrement.h"
#include "fichiers_util.h"
#include "gui_attente.h"
#include "gui_fixture.h"

namespace {

// Words of the English reasons GLib, GdkPixbuf and the C library give.
const char* const ANGLAIS[] = {"Unrecognized", "recognize", "No such", "directory", "Permission", "denied",
                               "No space", "space left", "Read-only", "too large", "Fatal", "error", "failed",
                               "image file", "Insufficient", "cannot", "Couldn't", "not a"};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A folder of its own, and a tiny file system mounted on it when asked.
class Dossier {
public:
    Dossier() {
        gchar* d = g_dir_make_tmp("atelier-messages-XXXXXX", nullptr);
        chemin_ = d;
        g_free(d);
    }
    ~Dossier() {
        if (monte_) umount2(chemin_.c_str(), MNT_DETACH);
        g_chmod(chemin_.c_str(), 0700);
        GDir* d = g_dir_open(chemin_.c_str(), 0, nullptr);
        if (d != nullptr) {
            while (const char* n = g_dir_read_name(d)) g_unlink((chemin_ + "/" + n).c_str());
            g_dir_close(d);
        }
        g_rmdir(chemin_.c_str());
    }
    std::string fichier(const std::string& nom) const { return chemin_ + "/" + nom; }
    const std::string& chemin() const { return chemin_; }
    // A mount over the folder (root only); false when refused.
    bool monter(const char* type, const char* source, unsigned long drapeaux, const char* options) {
        monte_ = mount(source, chemin_.c_str(), type, drapeaux, options) == 0;
        return monte_;
    }
    bool remonter_lecture_seule() {
        return mount(nullptr, chemin_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string chemin_;
    bool monte_ = false;
};

struct Cas {
    const char* nom;
    bool enregistrer;  // else open
    // Makes the file or the folder; returns the name to open or save, or
    // "" when the case cannot be set up here (then skipped).
    std::function<std::string(Dossier&)> preparer;
    const char* raison;  // the French reason expected in the message
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

const Cas CAS[] = {
    {"missing", false, [](Dossier& d) { return d.fichier("absente.png"); }, "fichier introuvable"},
    {"unreadable", false,
     [](Dossier& d) {
         const std::string f = d.fichier("fermee.png");
         write_bytes(f, png_not_zlib(8, 8));
         g_chmod(f.c_str(), 0);
         // Root reads it all the same: nothing to refuse.
         return access(f.c_str(), R_OK) == 0 ? std::string() : f;
     },
     "permission refusée"},
    {"text_named_png", false,
     [](Dossier& d) {
         write_bytes(d.fichier("notes.png"), "just some words, not a picture\n");
         return d.fichier("notes.png");
     },
     "format d'image non reconnu"},
    {"png_with_bad_header_crc", false,
     [](Dossier& d) {
         std::string png = png_not_zlib(8, 8);
         png[29] = static_cast<char>(png[29] ^ 0x55);  // IHDR's CRC
         write_bytes(d.fichier("abimee.png"), png);
         return d.fichier("abimee.png");
     },
     "image endommagée"},
    {"read_only_folder", true,
     [](Dossier& d) {
         if (geteuid() == 0) {
             if (!d.monter(nullptr, d.chemin().c_str(), MS_BIND, nullptr) || !d.remonter_lecture_seule())
                 return std::string();
         } else if (g_chmod(d.chemin().c_str(), 0500) != 0) {
             return std::string();
         }
         return d.fichier("sortie.png");
     },
     geteuid() == 0 ? "système de fichiers en lecture seule" : "permission refusée"},
    {"full_disk", true,
     [](Dossier& d) {
         // 64 KiB of file system for a picture of several hundred.
         if (geteuid() != 0 || !d.monter("tmpfs", "tmpfs", 0, "size=64k")) return std::string();
         return d.fichier("sortie.png");
     },
     "plus de place sur le disque"},
    {"full_disk_jpeg", true,
     [](Dossier& d) {
         if (geteuid() != 0 || !d.monter("tmpfs", "tmpfs", 0, "size=16k")) return std::string();
         return d.fichier("sortie.jpg");
     },
     "plus de place sur le disque"},
};

class FrenchReasons : public Atelier, public ::testing::WithParamInterface<Cas> {};

TEST_P(FrenchReasons, MessageIsFrenchWithTheReasonFromItsCode) {
    const Cas& c = GetParam();
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    Dossier d;
    const std::string chemin = c.preparer(d);
    if (chemin.empty()) GTEST_SKIP() << c.nom << " cannot be set up here";
    reports().clear();
    const bool fait = c.enregistrer ? controle_enregistrer_sous_fichier(c_, 1, chemin.c_str(), d.chemin().c_str())
                                    : controle_ouvrir_fichier(c_, chemin.c_str(), d.chemin().c_str());
    EXPECT_FALSE(fait);
    ASSERT_EQ(reports().size(), 1u);
    const std::string& m = reports()[0];
    EXPECT_EQ(m.rfind(c.enregistrer ? "Impossible d'enregistrer l'image 1 dans « " + chemin + " » : "
                                    : "Impossible d'ouvrir « " + chemin + " » : ",
                      0),
              0u)
        << m;
    EXPECT_TRUE(contains(m, c.raison)) << "expected « " << c.raison << " » in: " << m;
    // The file's name may be anything: the English is looked for after it.
    const std::string apres = m.substr(m.find(chemin) + chemin.size());
    for (const char* mot : ANGLAIS) EXPECT_FALSE(contains(apres, mot)) << "English « " << mot << " » in: " << m;
}

INSTANTIATE_TEST_SUITE_P(OpenAndSave, FrenchReasons, ::testing::ValuesIn(CAS),
                         [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

// A save cut short by the file-size limit (SIGXFSZ ignored, as the program
// ignores it) says so in French too.
TEST_F(Atelier, SaveOverTheFileSizeLimitIsSaidInFrench) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    Dossier d;
    const std::string cible = d.fichier("grande.png");
    void (*avant)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit garde{};
    getrlimit(RLIMIT_FSIZE, &garde);
    const rlimit basse{4096, garde.rlim_max};
    setrlimit(RLIMIT_FSIZE, &basse);
    reports().clear();
    const bool fait = controle_enregistrer_sous_fichier(c_, 1, cible.c_str(), d.chemin().c_str());
    setrlimit(RLIMIT_FSIZE, &garde);
    std::signal(SIGXFSZ, avant);
    EXPECT_FALSE(fait);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(contains(reports()[0], "fichier trop grand")) << reports()[0];
    for (const char* mot : ANGLAIS)
        EXPECT_FALSE(contains(reports()[0].substr(reports()[0].find(cible) + cible.size()), mot)) << reports()[0];
}

}  // namespace
