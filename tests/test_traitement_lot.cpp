// The batch as both programs run it, without atelier-cli: what it tells its
// SuiviLot, in both languages, and its cancel, which leaves only complete
// outputs and no temporary file.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "cli_util.h"
#include "image/ecriture.h"
#include "test_util.h"
#include "traitement/lot.h"

namespace {

// Records what the batch tells; may raise the cancel after some pictures.
class Releve : public SuiviLot {
public:
    std::vector<std::string> refuses, gardes, prevus, finis;
    std::vector<FinTravail> fins;
    bool parti = false;
    std::size_t au_plus = 0;  // the most pictures seen running at once
    std::atomic<bool>* annuler_apres_un = nullptr;

    void refuse(const Travail& t) override { refuses.push_back(t.refus_fr); }
    void garde(const Travail& t) override { gardes.push_back(t.sortie); }
    void prevoir(const Travail& t) override { prevus.push_back(t.entree); }
    void depart() override { parti = true; }
    void attente(const std::vector<std::string>& en_cours) override { au_plus = std::max(au_plus, en_cours.size()); }
    void fini(const Travail& t, const FinTravail& f, const std::vector<std::string>& en_cours) override {
        au_plus = std::max(au_plus, en_cours.size() + 1);  // with the one that ended
        EXPECT_TRUE(parti) << t.entree << " ended before the run started";
        finis.push_back(t.entree);
        fins.push_back(f);
        if (annuler_apres_un) annuler_apres_un->store(true);
    }
};

class BatchesRunner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_mkdir_with_parents((dossier / "in").c_str(), 0755) == 0);
        PixbufPtr photo = load_test_photo("chelsea.png:100,40,96x64");
        ASSERT_TRUE(photo);
        for (const char* n : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
            ASSERT_TRUE(gdk_pixbuf_save(photo.get(), (dossier / "in/" + n).c_str(), "png", nullptr, nullptr));
        std::string erreur;
        ASSERT_TRUE(demande_lire_recette("blur --kernel gaussian_blur\nedges --kernels 11\n", &commande, &erreur)) << erreur;
        commande.fichiers = {dossier / "in"};
        commande.dossier_sortie = dossier / "out";
        commande.depouiller = true;
        commande.traces_coupees = true;
    }
    // Plans and runs; the number of pictures that did not start.
    std::size_t lancer(Releve* releve, const std::atomic<bool>* annulation = nullptr) {
        std::string message, message_fr;
        EXPECT_TRUE(planifier_lot(commande, &travaux, &message)) << message;
        EXPECT_TRUE(preparer_dossier_sortie(*commande.dossier_sortie, &message, &message_fr)) << message;
        return executer_travaux(commande, &travaux, releve, annulation);
    }
    // Every file of the output folder decodes whole, and none is hidden
    // (a temporary file is ".NAME.XXXXXX").
    void sorties_completes(std::size_t attendues) {
        const std::vector<std::string> noms = entries_of(*commande.dossier_sortie);
        EXPECT_EQ(noms.size(), attendues);
        for (const std::string& n : noms) {
            EXPECT_NE(n[0], '.') << "temporary file left: " << n;
            GError* e = nullptr;
            PixbufPtr p(gdk_pixbuf_new_from_file((*commande.dossier_sortie + "/" + n).c_str(), &e));
            EXPECT_TRUE(p) << n << ": " << (e ? e->message : "");
            g_clear_error(&e);
        }
    }
    TempFolder dossier;
    Demande commande;
    std::vector<Travail> travaux;
};

TEST_F(BatchesRunner, TellsEveryPictureOnceWithFailuresInFrench) {
    ASSERT_TRUE(g_file_set_contents((dossier / "in/g.png").c_str(), "not a picture", -1, nullptr));
    ASSERT_EQ(g_mkdir_with_parents((dossier / "out").c_str(), 0755), 0);
    PixbufPtr garde = make_uniform(3, 2, {9, 8, 7});
    ASSERT_TRUE(gdk_pixbuf_save(garde.get(), (dossier / "out/a.png").c_str(), "png", nullptr, nullptr));
    const std::string avant = file_bytes(dossier / "out/a.png");
    Releve r;
    EXPECT_EQ(lancer(&r), 0u);
    EXPECT_EQ(r.gardes, std::vector<std::string>{dossier / "out/a.png"});
    // g.png is refused by its header, or fails when read.
    std::size_t reussis = 0;
    std::string echec = r.refuses.empty() ? std::string() : r.refuses[0];
    for (const FinTravail& f : r.fins) {
        reussis += f.reussi;
        EXPECT_FALSE(f.annule);
        if (!f.reussi) echec = f.message_fr;
    }
    EXPECT_EQ(reussis, 5u);
    EXPECT_EQ(r.fins.size() + r.refuses.size(), 6u);
    EXPECT_NE(echec.find("Impossible de lire « " + dossier / "in/g.png" + " »"), std::string::npos) << echec;
    EXPECT_EQ(file_bytes(dossier / "out/a.png"), avant);
    sorties_completes(6);
}

TEST_F(BatchesRunner, CancelledBeforeTheRunWritesNothing) {
    std::atomic<bool> annulation{true};
    Releve r;
    EXPECT_EQ(lancer(&r, &annulation), 6u);
    EXPECT_TRUE(r.finis.empty());
    sorties_completes(0);
}

TEST_F(BatchesRunner, CancelledAfterOnePictureLeavesOnlyCompleteOnes) {
    commande.travaux = 2;
    std::atomic<bool> annulation{false};
    Releve r;
    r.annuler_apres_un = &annulation;
    const std::size_t non_lances = lancer(&r, &annulation);
    // The first picture ended; the second, running beside it, ends written
    // or cancelled; none starts after that.
    ASSERT_GE(r.fins.size(), 1u);
    EXPECT_LE(r.fins.size(), 2u);
    EXPECT_EQ(non_lances + r.fins.size(), 6u);
    std::size_t ecrits = 0;
    for (const FinTravail& f : r.fins) {
        EXPECT_TRUE(f.reussi || f.annule) << f.message;
        ecrits += f.reussi;
    }
    sorties_completes(ecrits);
}

// The memory bound and the cores as atelier-cli shares them (the window runs
// this same batch): a picture whose estimate does not fit beside another
// runs alone; otherwise no more at once than partager_coeurs gives.
TEST_F(BatchesRunner, MemoryBoundAndCoresDecideWhatRunsAtOnce) {
    commande.memoire = guint64(1) << 20;  // less than one picture's estimate
    Releve seul;
    EXPECT_EQ(lancer(&seul), 0u);
    EXPECT_EQ(seul.fins.size(), 6u);
    EXPECT_EQ(seul.au_plus, 1u);
    commande.memoire = 0;
    commande.remplacer = true;
    commande.travaux = 2;
    Releve deux;
    EXPECT_EQ(lancer(&deux), 0u);
    EXPECT_EQ(deux.fins.size(), 6u);
    EXPECT_LE(deux.au_plus, 2u);
    sorties_completes(6);
}

// A cancel raised while the content is written: the write gives up, the
// old file stays, and no temporary file is left.
TEST(WriteCancel, AbandonsTheWriteAndKeepsTheOldFile) {
    TempFolder dossier;
    const std::string cible = dossier / "x.png";
    ASSERT_TRUE(g_file_set_contents(cible.c_str(), "old", -1, nullptr));
    std::atomic<bool> annulation{false};
    EchecEcriture echec;
    bool ecrit;
    {
        AnnulationEcriture abandon(&annulation);
        ecrit = fichier_remplacer_par(
            cible.c_str(),
            [&](int fd, std::string* raison) {
                annulation.store(true);
                if (tout_ecrire(fd, "new content", 11)) return true;
                *raison = g_strerror(errno);
                return false;
            },
            &echec);
    }
    EXPECT_FALSE(ecrit);
    EXPECT_EQ(file_bytes(cible), "old");
    EXPECT_EQ(entries_of(dossier.path()), std::vector<std::string>{"x.png"});
    // Once the guard is gone the same flag stops nothing.
    EXPECT_TRUE(fichier_remplacer(cible.c_str(), "new", 3, &echec)) << echec.message;
    EXPECT_EQ(file_bytes(cible), "new");
}

}  // namespace
