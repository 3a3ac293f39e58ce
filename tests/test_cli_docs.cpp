// atelier-cli's manual page and bash completion, as the build writes them
// from the registry: every filter, option and kernel name is in them, the
// page renders without warnings, and the completion offers what the program
// takes at each place of a command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cli/manuel.h"
#include "cli/options.h"
#include "cli_util.h"
#include "filtres/noyaux.h"
#include "filtres/registre.h"

namespace {

// The tests read the files in ATELIER_BUILD_DIR, so the documents have to be generated before this
// program runs.
std::string built(const std::string& name) { return file_bytes(std::string(ATELIER_BUILD_DIR) + "/" + name); }

// As roff writes a literal text: hyphens as \-.
std::string roff(std::string s) {
    // Hyphens alone are changed: "smart-blur" becomes "smart\-blur". The tests below search the
    // page for text in this form, so a plain registry name holding a hyphen would not be found.
    std::string r;
    for (char c : s) r += c == '-' ? std::string("\\-") : std::string(1, c);
    return r;
}

// docs/filters.md is what the descriptions say now: after a change to a
// description, build/make_cli_docs --filters docs/filters.md writes it again.
TEST(FiltersDocument, IsTheDescriptionsOfNow) {
    const std::string chemin = std::string(ATELIER_SOURCE_DIR) + "/docs/filters.md";
    const std::string engage = file_bytes(chemin);
    const std::string attendu = documentation_filtres();
    // Equality settles the test here; the rest just locates the first difference for the message.
    if (engage == attendu) return;
    std::size_t i = 0;
    while (i < engage.size() && i < attendu.size() && engage[i] == attendu[i]) ++i;
    // Line numbers count from 1 in the generated text: with three newlines before the first
    // differing byte, the line is 4. When one text is a prefix of the other, i stops at the
    // shorter length, which is still a valid position in both.
    const std::size_t ligne = std::count(attendu.begin(), attendu.begin() + static_cast<long>(i), '\n') + 1;
    // Each excerpt starts up to 20 bytes before the difference. The min keeps the unsigned
    // subtraction from wrapping: i = 5 starts at 0, i = 50 starts at 30.
    ADD_FAILURE() << chemin << " is stale from line " << ligne << ": run build/make_cli_docs --filters docs/filters.md"
                  << "\n  committed: " << engage.substr(i - std::min<std::size_t>(i, 20), 80)
                  << "\n  generated: " << attendu.substr(i - std::min<std::size_t>(i, 20), 80);
}

TEST(ManualPage, NamesEveryFilterOptionAndKernel) {
    const std::string page = built("atelier-cli.1");
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // page begins with its title line.
    ASSERT_EQ(page.rfind(".TH ATELIER\\-CLI 1", 0), 0u) << page.substr(0, 80);
    EXPECT_NE(page.find(std::string("\"atelier ") + ATELIER_VERSION + "\""), std::string::npos);
    for (const FiltreRegistre& f : registre_filtres()) {
        // The heading and the summary are searched as one piece, so a summary under the wrong
        // filter fails. The page adds the full stop; the registry's summary has none.
        EXPECT_NE(page.find(".SS " + roff(f.nom) + "\n" + roff(f.resume) + ".\n"), std::string::npos) << f.nom;
        for (const OptionFiltre& o : f.options)
            EXPECT_NE(page.find(".TP\n\\fB\\-\\-" + roff(o.nom) + "\\fR"), std::string::npos) << f.nom << " --" << o.nom;
    }
    for (const OptionCommune& c : options_communes())
        EXPECT_NE(page.find(".TP\n\\fB\\-\\-" + roff(c.nom) + "\\fR"), std::string::npos) << "--" << c.nom;
    for (int id = 0; id < NB_FILTRES; ++id)
        EXPECT_NE(page.find("\\fB" + roff(registre_nom_court_noyau(id)) + "\\fR\n" + roff(registre_nom_noyau(id))),
                  std::string::npos)
            << id;
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SS Chains", ".SS Batches",
                                ".SS Pipes", ".SH FILTERS", ".SH KERNELS", ".SH EXIT STATUS", ".SH EXAMPLES"})
        EXPECT_NE(page.find(std::string(section) + "\n"), std::string::npos) << section;
}

TEST(ManualPage, RendersWithoutWarnings) {
    gchar* man = g_find_program_in_path("man");
    // The answer is kept before the string is freed; g_free accepts the null of a missing program.
    const bool has_man = man != nullptr;
    g_free(man);
    if (!has_man) GTEST_SKIP() << "man is not installed";
    const std::pair<const char*, const char*> pages[] = {
        {"atelier-cli.1", "NAME\\s+atelier-cli\\s+-\\s+Atelier's\\s+image\\s+filters"},
        {"atelier.1", "NAME\\s+atelier\\s+-\\s+a\\s+workbench"}};
    for (const auto& [name, head] : pages) {
        const std::string page = std::string(ATELIER_BUILD_DIR) + "/" + name;
        // A shell is used because MANWIDTH is set for this one command. -l formats a file given by
        // its path, and the formatter's warnings come out on standard error, which is why r.err
        // has to be empty below.
        const CliResult r =
            run_program(".", "/bin/sh", {"-c", "MANWIDTH=80 man --warnings -E UTF-8 -l '" + page + "'"});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name << ": man's warnings";
        EXPECT_TRUE(g_regex_match_simple(head, r.out.c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
            << r.out.substr(0, 300);
        // Both say what the environment changes.
        for (const char* variable : {"ATELIER_MAX_PIXELS", "ATELIER_SIMD", "OMP_NUM_THREADS", "OMP_WAIT_POLICY"})
            EXPECT_TRUE(g_regex_match_simple((std::string("ENVIRONMENT\\s[\\s\\S]*") + variable).c_str(),
                                             r.out.c_str(), G_REGEX_DEFAULT, G_REGEX_MATCH_DEFAULT))
                << name << " does not name " << variable << " under ENVIRONMENT";
    }
}

// ---------------------------------------------------------------------------
// Completion: the words offered for a command line typed so far.

struct Completion {
    const char* line;  // the words typed, the last one being completed (may be empty)
    std::vector<const char*> offered;  // all of them, in any order; empty: a file name is offered
};

void PrintTo(const Completion& c, std::ostream* os) { *os << "'" << c.line << "'"; }

// Completes a line as bash does when Tab is pressed: it sources the built script, fills COMP_WORDS
// and COMP_CWORD, calls _atelier_cli and reads COMPREPLY back, one word per output line.
std::set<std::string> complete(const std::string& folder, const std::string& line) {
    std::vector<std::string> words = cli_words(line);
    // After a space a new, still empty word is being completed: "pastel --mode " gives "pastel",
    // "--mode" and "".
    if (line.empty() || line.back() == ' ') words.push_back("");
    std::string array;
    for (const std::string& w : words) array += " '" + w + "'";
    // COMP_WORDS[0] is the program itself, so the last typed word sits at index words.size(). For
    // "blur , no" that is 3, the word "no".
    const std::string script = "source '" + std::string(ATELIER_BUILD_DIR) + "/atelier-cli.bash-completion'; " +
                               "COMP_WORDS=(atelier-cli" + array + "); COMP_CWORD=" + std::to_string(words.size()) +
                               "; _atelier_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const CliResult r = run_program(folder, "/bin/bash", {"-c", script});
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> offered;
    gchar** lines = g_strsplit(r.out.c_str(), "\n", -1);
    // With an empty COMPREPLY, printf still writes one blank line; skipping blanks turns that into
    // an empty set.
    for (gchar** l = lines; *l; ++l)
        if (**l) offered.insert(*l);
    g_strfreev(lines);
    return offered;
}

// The cases share one folder holding a file and a subfolder whose names both start with "p", so
// "ph" and "pi" show which kind is offered at each place. It is made once, as no case writes into
// it.
class BashCompletion : public ::testing::TestWithParam<Completion> {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        g_file_set_contents((*folder_ / "photo.jpg").c_str(), "x", -1, nullptr);
        g_mkdir((*folder_ / "pictures").c_str(), 0755);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static TempFolder* folder_;
};
TempFolder* BashCompletion::folder_ = nullptr;

TEST_P(BashCompletion, OffersWhatTheProgramTakesThere) {
    const Completion& c = GetParam();
    const std::set<std::string> expected(c.offered.begin(), c.offered.end());
    // Whole sets are compared: an extra word fails the case just as a missing one does.
    EXPECT_EQ(complete(folder_->path(), c.line), expected) << c.line;
}

// Several cases pin what is easily lost: in a comma list just the last item is completed and the
// items before it are given back with it, as in "11,scharr-SO"; after a lone "," a filter name or
// that new filter's options are offered.
INSTANTIATE_TEST_SUITE_P(
    Cli, BashCompletion,
    ::testing::Values(
        Completion{"ed", {"edges"}}, Completion{"c", {"contrast", "cartoon", "canny", "circle"}},
        Completion{"--", {"--help", "--list", "--kernels", "--version"}},
        Completion{"edges --k", {"--kernels"}}, Completion{"gradient --kernel kirsch-N",
                                                          {"kirsch-N", "kirsch-NO", "kirsch-NE"}},
        Completion{"edges --kernels 11,scharr-S", {"11,scharr-S", "11,scharr-SO", "11,scharr-SE"}},
        Completion{"blur --kernel very", {"very_little_blur"}},
        Completion{"pastel --mode ", {"round", "floor", "ceil"}},
        Completion{"smart-blur --directions N,S", {"N,S", "N,SO", "N,SE"}},
        Completion{"blur , no", {"noise-reduction"}}, Completion{"blur , canny --fam", {"--family"}},
        Completion{"grey --format ", {"png", "jpg", "jpeg", "tiff", "tif", "bmp"}},
        Completion{"grey --output-dir pi", {"pictures"}}, Completion{"grey ph", {"photo.jpg"}},
        Completion{"grey --comp", {"--compression"}}, Completion{"--kernels laplacien", {"laplacien_carre",
                                                                                         "laplacien_octogonal"}}));

// Every filter's options, and every common option, are offered after "--".
TEST(BashCompletionAll, OffersEveryOptionOfEveryFilter) {
    TempFolder folder;
    for (const FiltreRegistre& f : registre_filtres()) {
        const std::set<std::string> offered = complete(folder.path(), std::string(f.nom) + " --");
        // Here presence is enough, since other words may be offered too; the exact sets are
        // checked by the cases above.
        for (const OptionFiltre& o : f.options) EXPECT_EQ(offered.count(std::string("--") + o.nom), 1u) << f.nom << " --" << o.nom;
        for (const OptionCommune& c : options_communes())
            EXPECT_EQ(offered.count(std::string("--") + c.nom), 1u) << f.nom << " --" << c.nom;
    }
}

}  // namespace
