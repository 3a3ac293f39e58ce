// The captions of the panes and the journal's steps say a filter's settings
// in French, from the descriptions: every filter's examples, window starts
// and choices checked for the command line's English words, and a few
// captions checked whole.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "fenetre/commande.h"
#include "fenetre/legende.h"
#include "fenetre/lecture.h"
#include "fenetre/vue.h"
#include "filtres/registre.h"
#include "gui_fixture.h"

namespace {

// The command line's words for options and choices that are French as well.
const std::set<std::string>& mots_francais() {
    static const std::set<std::string> mots = {"x",     "y",         "mode", "gamma", "directions", "luminance",
                                               "croix", "N",         "NO",   "O",     "SO",         "S",
                                               "SE",    "E",         "NE"};
    return mots;
}

// Every option name and choice name of the command line that is not French
// (nor a number).
std::set<std::string> mots_anglais() {
    std::set<std::string> mots;
    for (const FiltreRegistre& f : registre_filtres())
        for (const OptionFiltre& o : f.options) {
            mots.insert(o.nom);
            for (const char* n : o.noms)
                if (!std::isdigit(static_cast<unsigned char>(n[0]))) mots.insert(n);
        }
    for (const std::string& m : mots_francais()) mots.erase(m);
    return mots;
}

// The caption's words, cut at its separators.
std::vector<std::string> mots_de(const std::string& legende) {
    std::vector<std::string> mots;
    std::string mot;
    for (char c : legende + " ") {
        if (std::string(" ,/()+").find(c) != std::string::npos) {
            if (!mot.empty()) mots.push_back(mot);
            mot.clear();
        } else {
            mot += c;
        }
    }
    return mots;
}

std::vector<std::string> mots_commande(const std::string& texte) {
    std::vector<std::string> mots;
    std::string mot;
    for (char c : texte + " ") {
        if (c == ' ') {
            if (!mot.empty()) mots.push_back(mot);
            mot.clear();
        } else {
            mot += c;
        }
    }
    return mots;
}

// Settings of a filter to caption, as the command line's words: each
// example, every option at the window's start, and each name of every choice.
std::vector<std::vector<std::string>> reglages_essayes(const FiltreRegistre& f) {
    std::vector<std::vector<std::string>> essais;
    for (const char* e : f.exemples) essais.push_back(mots_commande(e));
    std::vector<std::string> depart;
    for (const OptionFiltre& o : f.options) {
        const char* t = registre_texte_depart_fenetre(o);
        if (o.fenetre.genre == GenreControle::Aucun || t == nullptr || t[0] == '\0') continue;
        depart.push_back(std::string("--") + o.nom);
        depart.push_back(t);
    }
    essais.push_back(depart);
    for (const OptionFiltre& o : f.options) {
        for (const char* n : o.noms) essais.push_back({std::string("--") + o.nom, n});
        if (o.noyaux) {
            essais.push_back({std::string("--") + o.nom, "1"});
            if (o.genre == GenreOption::ListeEntiers) essais.push_back({std::string("--") + o.nom, "0,11,12,13,45,44,46"});
        }
        if (o.genre == GenreOption::Reel) essais.push_back({std::string("--") + o.nom, "2.5"});
    }
    return essais;
}

std::string joints(const std::vector<std::string>& mots) {
    std::string t;
    for (const std::string& m : mots) t += (t.empty() ? "" : " ") + m;
    return t;
}

class CaptionOfEveryFilter : public ::testing::TestWithParam<std::string> {};

// Every option has a French name and every choice a French name for each of
// its values (or values the window shows as they are); no caption carries
// the command line's English words, an underscore or a decimal point.
TEST_P(CaptionOfEveryFilter, IsInFrench) {
    const FiltreRegistre& f = *registre_trouver(GetParam());
    for (const OptionFiltre& o : f.options) {
        EXPECT_NE(o.libelle, nullptr) << f.nom << " --" << o.nom << ": no French name";
        if (!o.libelles.empty()) {
            EXPECT_EQ(o.libelles.size(), o.noms.size()) << f.nom << " --" << o.nom;
        } else {
            for (const char* n : o.noms)
                EXPECT_TRUE(mots_francais().count(n) || std::isdigit(static_cast<unsigned char>(n[0])))
                    << f.nom << " --" << o.nom << ": the choice " << n << " has no French name";
        }
    }
    const std::set<std::string> anglais = mots_anglais();
    for (const std::vector<std::string>& mots : reglages_essayes(f)) {
        const std::string legende = legende_mots(f, mots);
        const std::string qui = std::string(f.nom) + " " + joints(mots) + " -> \"" + legende + "\"";
        if (!mots.empty()) {
            EXPECT_FALSE(legende.empty()) << qui;
        }
        for (const std::string& m : mots_de(legende)) EXPECT_EQ(anglais.count(m), 0u) << qui << ": \"" << m << "\"";
        EXPECT_EQ(legende.find('_'), std::string::npos) << qui;
        for (std::size_t i = 1; i + 1 < legende.size(); ++i)
            EXPECT_FALSE(legende[i] == '.' && std::isdigit(static_cast<unsigned char>(legende[i - 1])))
                << qui << ": a decimal point";
    }
}

std::vector<std::string> noms_des_filtres() {
    std::vector<std::string> noms;
    for (const FiltreRegistre& f : registre_filtres()) noms.push_back(f.nom);
    return noms;
}

INSTANTIATE_TEST_SUITE_P(Registry, CaptionOfEveryFilter, ::testing::ValuesIn(noms_des_filtres()),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Through the window: each command's button, with the settings the window
// starts with (a row it needs ticked at its first button), captions its
// output in French, and the same again after an undo and a redo.
class CaptionOfEveryCommand : public Atelier, public ::testing::WithParamInterface<const char*> {};

TEST_P(CaptionOfEveryCommand, IsInFrench) {
    start(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    const FiltreRegistre& f = *registre_trouver(GetParam());
    for (const OptionFiltre& o : f.options)
        if (o.fenetre.genre == GenreControle::Cases && o.fenetre.requis) set_active(lecture_widgets(p_, o).at(0), true);
    set_active(p_->radiobutton_sortie2, true);
    testing::internal::CaptureStdout();
    click(f.bouton);
    testing::internal::GetCapturedStdout();
    const std::string legende = vue_legende(p_->vue, 2);
    EXPECT_EQ(legende.rfind(f.titre, 0), 0u) << f.nom << ": \"" << legende << "\"";
    const std::set<std::string> anglais = mots_anglais();
    for (const std::string& m : mots_de(legende)) EXPECT_EQ(anglais.count(m), 0u) << f.nom << ": \"" << legende << "\"";
    if (f.options.empty()) {
        EXPECT_EQ(legende, f.titre);
    } else {
        EXPECT_GT(legende.size(), std::string(f.titre).size()) << f.nom << ": no settings in \"" << legende << "\"";
    }
    // Undone and redone, the picture is captioned from its recipe: the same.
    ASSERT_TRUE(commande_annuler());
    ASSERT_TRUE(commande_retablir());
    EXPECT_EQ(vue_legende(p_->vue, 2), legende) << f.nom;
}

INSTANTIATE_TEST_SUITE_P(Window, CaptionOfEveryCommand, ::testing::ValuesIn(filtres_de_la_fenetre()),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

struct LegendeAttendue {
    const char* filtre;
    const char* mots;
    const char* legende;
};

class CaptionWords : public ::testing::TestWithParam<LegendeAttendue> {};

TEST_P(CaptionWords, ReadAsExpected) {
    const LegendeAttendue& c = GetParam();
    const FiltreRegistre* f = registre_trouver(c.filtre);
    ASSERT_NE(f, nullptr) << c.filtre;
    EXPECT_EQ(legende_mots(*f, mots_commande(c.mots)), c.legende) << c.filtre << " " << c.mots;
}

INSTANTIATE_TEST_SUITE_P(
    Captions, CaptionWords,
    ::testing::Values(
        // Thresholds grouped, low first, whatever the order typed; then the
        // family and the smoothing as their buttons name them.
        LegendeAttendue{"canny", "--high 15 --blur gaussian_blur_canny --low 10 --family croix",
                        "seuils 10/15, Gradient croix, Gaussien (Canny)"},
        // One threshold alone by its own name; a later value wins.
        LegendeAttendue{"canny", "--high 20 --high 200 --family kirsch", "seuil haut 200, Kirsch"},
        LegendeAttendue{"edges", "--kernels 11 --max", "Sobel direction 0 (11), maximum"},
        LegendeAttendue{"edges", "--kernels sobel", "Sobel"},
        LegendeAttendue{"edges", "--kernels 0,11,12,13,45,44", "laplacien carré + Sobel directions 0 à 2 + Kirsch directions 2/1"},
        LegendeAttendue{"contrast", "--value 1.5", "facteur 1,5"},
        // Reals as their slider shows them where that is exact.
        LegendeAttendue{"gamma", "--value 0.45", "0,45"},
        LegendeAttendue{"gamma", "--value 2", "2,00"},
        LegendeAttendue{"gamma", "--value 2.125", "2,125"},
        LegendeAttendue{"brightness", "--value -20", "valeur ajoutée -20"},
        LegendeAttendue{"smart-blur", "--size 7 --family prewitt_a --directions N,NO,O --sensitivity 12.5",
                        "fenêtre 7, sensibilité 12,5, Prewitt A, directions N/NO/O"},
        LegendeAttendue{"morphology", "--operation close --shape cross --size 5 --iterations 3",
                        "Fermeture, Croix, 5 × 5, itérations 3"},
        LegendeAttendue{"median", "--size 7", "fenêtre 7 × 7"},
        LegendeAttendue{"pastel", "--step 30 --mode floor", "pas 30, arrondi vers le bas"},
        LegendeAttendue{"equalize", "--mode channels", "par canal"},
        // The radius replaces the blur; 0 leaves it to the blur.
        LegendeAttendue{"unsharp", "--blur normal_blur --amount 2.5 --threshold 8 --radius 0",
                        "quantité 2,5, seuil 8, Flou normal"},
        LegendeAttendue{"unsharp", "--blur normal_blur --radius 3", "gaussienne de rayon 3"},
        LegendeAttendue{"cartoon", "--level 40 --kernel 44", "pas 40, Kirsch direction 1 (44)"},
        LegendeAttendue{"circle", "--x 20 --y 30 --radius 5 --colour 0,0,255", "x 20, y 30, rayon 5, couleur 0/0/255"},
        LegendeAttendue{"grey", "", ""}),
    [](const auto& info) { return std::to_string(info.index) + "_" + [&] {
                                      std::string n = info.param.filtre;
                                      for (char& c : n)
                                          if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                                      return n;
                                  }(); });

}  // namespace
