// A filter command that runs out of memory: the window says so in French,
// naming the filter, and every picture stays as it was. The filters' own
// failure paths are exercised under a capped address space by the library
// tests; here the call fails as they do (message printed, record raised,
// destination untouched), or throws as an allocation on the calling thread
// does.
#include <cstdio>
#include <new>

#include "filtres/algorithmes.h"
#include "fenetre/commande.h"
#include "fenetre/historique.h"
#include "filtres/manque_memoire.h"
#include "gui_fixture.h"

namespace {

struct EchecCase {
    const char* name;
    Appel appel;
};

void PrintTo(const EchecCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class WindowOutOfMemory : public Atelier, public ::testing::WithParamInterface<EchecCase> {};

TEST_P(WindowOutOfMemory, ReportsInADialogAndKeepsEveryPicture) {
    start(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    // A filter undone: the history has a step to redo and none to undo.
    ASSERT_TRUE(controle_appliquer("Niveaux de gris", [](GdkPixbuf* s, GdkPixbuf* d) { niveau_de_gris(s, d); }));
    ASSERT_TRUE(commande_annuler());
    historique_enregistree(p_->historique, 1);
    historique_enregistree(p_->historique, 2);
    GdkPixbuf* now[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
    PixbufPtr before[3] = {copy_of(now[0]), copy_of(now[1]), copy_of(now[2])};
    const std::size_t octets = historique_octets(p_->historique);
    EXPECT_FALSE(controle_appliquer("Flou intelligent", GetParam().appel));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "Mémoire insuffisante pour le filtre « Flou intelligent » : l'image de sortie n'a pas "
                            "été modifiée.");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(same_pixels(before[i].get(), now[i], "picture " + std::to_string(i) + " after the failure"));
    // Nothing happened to undo, the undone filter can still be redone, and no
    // output counts as holding an unsaved result.
    EXPECT_FALSE(historique_peut_annuler(p_->historique));
    EXPECT_TRUE(historique_peut_retablir(p_->historique));
    EXPECT_EQ(historique_octets(p_->historique), octets);
    EXPECT_FALSE(historique_non_enregistree(p_->historique, 1));
    EXPECT_FALSE(historique_non_enregistree(p_->historique, 2));
    // The next command that succeeds reports nothing and writes its output.
    reports().clear();
    EXPECT_TRUE(controle_appliquer("Niveaux de gris", [](GdkPixbuf* s, GdkPixbuf* d) { niveau_de_gris(s, d); }));
    EXPECT_TRUE(reports().empty()) << reports()[0];
    PixbufPtr grey = copy_of(get_sortie());
    niveau_de_gris(get_entree(), grey.get());
    EXPECT_TRUE(same_pixels(grey.get(), get_sortie(), "output after the next command"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WindowOutOfMemory,
    ::testing::Values(EchecCase{"record_raised",
                                [](GdkPixbuf*, GdkPixbuf*) {
                                    std::fprintf(stderr, "filter_smart_edged_blur(): cannot create the edge picture\n");
                                    filtre_signaler_manque_memoire();
                                }},
                      EchecCase{"allocation_throws", [](GdkPixbuf*, GdkPixbuf*) { throw std::bad_alloc(); }}));
