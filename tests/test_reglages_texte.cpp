// Settings written back as command-line words read back as the same
// settings, through the command line's own parser: every filter's examples
// and random values drawn from each option's range.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cli/options.h"
#include "filtres/registre.h"
#include "filtres/reglages_texte.h"

namespace {

// Used in failure messages alone. It writes out the integers and the real of each value whatever
// its kind, and marks those that were not given, so that any difference memes finds can be seen.
std::string decrire(const Reglages& r) {
    std::string texte;
    for (const auto& [nom, v] : r.valeurs) {
        texte += " --" + nom + (v.donnee ? "" : "(default)") + "=";
        for (long long n : v.entiers) texte += std::to_string(n) + ",";
        char reel[40];
        // Seventeen significant digits are enough to tell any two doubles apart.
        g_snprintf(reel, sizeof reel, "%.17g", v.reel);
        texte += reel;
    }
    return texte;
}

// Equal sizes plus every name of a found in b means the same set of names; without the size test,
// extra entries in b would go unnoticed.
bool memes(const Reglages& a, const Reglages& b) {
    if (a.valeurs.size() != b.valeurs.size()) return false;
    for (const auto& [nom, v] : a.valeurs) {
        const auto w = b.valeurs.find(nom);
        // A value typed by the user differs from the same value left at its default, so donnee has
        // to survive the round trip as well.
        if (w == b.valeurs.end() || w->second.entiers != v.entiers || w->second.donnee != v.donnee) return false;
        // Compares the bits, so no rounding is forgiven and -0 differs from 0; tirer avoids
        // drawing -0 for this reason.
        if (std::memcmp(&w->second.reel, &v.reel, sizeof v.reel) != 0) return false;
    }
    return true;
}

// The settings read back by atelier-cli's parser from the filter's name,
// the words and two file names.
void relire(const FiltreRegistre& f, const Reglages& r, const std::string& origine) {
    const std::vector<std::string> mots = registre_mots_reglages(f, r);
    std::vector<std::string> arguments{"atelier-cli", f.nom};
    arguments.insert(arguments.end(), mots.begin(), mots.end());
    arguments.push_back("in.png");
    arguments.push_back("out.png");
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so the loop takes references and arguments
    // must not change until the parser is done.
    for (std::string& a : arguments) argv.push_back(a.data());
    // For the messages alone, quoted as one would type it. The parser receives the bare words, as
    // a shell would hand them over.
    std::string ligne;
    for (const std::string& m : mots) {
        ligne += ' ';
        ligne += registre_mot_shell(m);
    }
    Demande c;
    std::string message;
    // A failed ASSERT leaves only this function; a caller that wants to stop must check
    // HasFatalFailure() itself.
    ASSERT_TRUE(lire_commande(static_cast<int>(argv.size()), argv.data(), &c, &message))
        << f.nom << " (" << origine << "):" << ligne << ": " << message;
    // A word mistaken for a step separator would give more than one step.
    ASSERT_EQ(c.etapes.size(), 1u);
    EXPECT_TRUE(memes(r, c.etapes[0].reglages)) << f.nom << " (" << origine << "):" << ligne << "\n  written:"
                                                << decrire(r) << "\n  read:   " << decrire(c.etapes[0].reglages);
}

// Compares settings, not text: an example may be written back in other words provided they mean
// the same. After a mismatch in relire the loop goes on, so one run reports every such example.
TEST(SettingsText, EveryExampleReadsBackAsItsSettings) {
    for (const FiltreRegistre& f : registre_filtres())
        for (const char* exemple : f.exemples) {
            Reglages r;
            std::string erreur;
            ASSERT_TRUE(registre_regler_texte(f, exemple, &r, &erreur)) << f.nom << " '" << exemple << "': " << erreur;
            relire(f, r, std::string("example '") + exemple + "'");
        }
}

// One value of the option, drawn from its range.
Valeur tirer(const OptionFiltre& o, std::mt19937_64& hasard) {
    // Both ends are included, and a must not exceed b; a choice therefore needs at least one name.
    auto entre = [&](long long a, long long b) { return std::uniform_int_distribution<long long>(a, b)(hasard); };
    Valeur v;
    v.donnee = true;
    switch (o.genre) {
        case GenreOption::Drapeau:
            // A flag carries no value; donnee alone says that it is set.
            break;
        case GenreOption::Entier:
            v.entiers.push_back(entre(o.min, o.max));
            break;
        case GenreOption::Choix:
            // Choices are stored as positions in noms, not as names.
            v.entiers.push_back(entre(0, static_cast<long long>(o.noms.size()) - 1));
            break;
        case GenreOption::ListeEntiers:
        case GenreOption::ListeChoix: {
            // A positive nombre fixes the list's length; otherwise one to five items are drawn,
            // repeats allowed.
            const long long n = o.nombre > 0 ? o.nombre : entre(1, 5);
            for (long long i = 0; i < n; ++i)
                v.entiers.push_back(o.genre == GenreOption::ListeChoix
                                        ? entre(0, static_cast<long long>(o.noms.size()) - 1)
                                        : entre(o.min, o.max));
            break;
        }
        case GenreOption::Reel: {
            // Limits the draws inside the range to a million either way: the width of a range open
            // to any finite number could overflow a double. The true bounds are still tried, by
            // cases 0 and 1.
            const double bas = std::max(o.min_reel, -1e6), haut = std::min(o.max_reel, 1e6);
            switch (entre(0, 3)) {
                case 0: v.reel = o.min_reel; break;
                case 1: v.reel = o.max_reel; break;
                // Two decimals, as a person would type; the default case keeps full precision,
                // which is harder to write back exactly.
                case 2: v.reel = std::round(std::uniform_real_distribution<double>(bas, haut)(hasard) * 100) / 100; break;
                default: v.reel = std::uniform_real_distribution<double>(bas, haut)(hasard); break;
            }
            // -0 == 0 holds, so this replaces -0 by +0. Rounding can produce one: -0.003 * 100
            // rounds to -0.
            if (v.reel == 0) v.reel = 0;  // no -0
            break;
        }
    }
    return v;
}

TEST(SettingsText, RandomValuesFromEachRangeReadBack) {
    // The fixed seed makes a failure repeatable. All filters share the generator, so a new option
    // changes the values drawn after it.
    std::mt19937_64 hasard(20);
    for (const FiltreRegistre& f : registre_filtres()) {
        int lus = 0;
        // Stops at 40 accepted settings, or after 200 tries for filters whose checks refuse many
        // combinations.
        for (int essai = 0; essai < 200 && lus < 40; ++essai) {
            std::vector<std::pair<std::string, Valeur>> valeurs;
            // Each option is included two times in three, so that given and default values mix.
            for (const OptionFiltre& o : f.options)
                if (std::uniform_int_distribution<int>(0, 2)(hasard) != 0) valeurs.emplace_back(o.nom, tirer(o, hasard));
            Reglages r;
            std::string erreur;
            if (!registre_regler_valeurs(f, valeurs, &r, &erreur)) continue;  // exclusive or required options
            relire(f, r, "random, try " + std::to_string(essai));
            if (HasFatalFailure()) return;
            ++lus;
        }
        // Without this, a filter whose every draw was refused would pass with nothing tested.
        EXPECT_GT(lus, 0) << f.nom << ": no random settings passed its checks";
    }
}

// Kernels are written by the names they are typed with, a whole family in
// direction order by its name alone, and read back as the same list.
TEST(SettingsText, KernelsAreWrittenByTheirNames) {
    const FiltreRegistre* edges = registre_trouver("edges");
    ASSERT_NE(edges, nullptr);
    const struct {
        const char* tape;
        const char* ecrit;
    } cas[] = {
        {"--kernels 14", "sobel-3"},
        {"--kernels 11,12,13,14,15,16,17,18", "sobel"},
        {"--kernels 0,11,12,13,14,15,16,17,18,14", "laplacien_carre,sobel,sobel-3"},
        {"--kernels 12,13,14,15,16,17,18,11", "sobel-1,sobel-2,sobel-3,sobel-4,sobel-5,sobel-6,sobel-7,sobel-0"},
        {"--kernels kirsch,croix", "kirsch,croix"},
    };
    // Order counts: 11 to 18 shrink to sobel, but the same eight starting at 12 must be named one
    // by one. After a whole family, a further 14 stays apart as sobel-3, since 14 - 11 = 3.
    for (const auto& c : cas) {
        Reglages r;
        std::string erreur;
        ASSERT_TRUE(registre_regler_texte(*edges, c.tape, &r, &erreur)) << c.tape << ": " << erreur;
        const std::vector<std::string> mots = registre_mots_reglages(*edges, r);
        // The option's name and a single word for the whole list.
        ASSERT_EQ(mots.size(), 2u) << c.tape;
        EXPECT_EQ(mots[1], c.ecrit) << c.tape;
        relire(*edges, r, c.tape);
    }
}

TEST(SettingsText, ShellWordsAreQuotedOnlyWhenNeeded) {
    EXPECT_EQ(registre_mot_shell("--kernels"), "--kernels");
    EXPECT_EQ(registre_mot_shell("1,2,3"), "1,2,3");
    // No apostrophe can stand inside single quotes, so the quotes close, an escaped apostrophe
    // follows, and they open again.
    EXPECT_EQ(registre_mot_shell("photo d'été.jpg"), "'photo d'\\''été.jpg'");
    // Left bare, an empty word would vanish from the command line and shift those after it.
    EXPECT_EQ(registre_mot_shell(""), "''");
    EXPECT_EQ(registre_mot_shell("a;b"), "'a;b'");
}

}  // namespace
