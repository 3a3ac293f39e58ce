// The registry as the window reads it: the sliders' and spin buttons'
// ranges and starting values, the family and blur orders, the kernel pages
// and names, and the listing's notes derived from them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "filtres/registre.h"
#include "test_util.h"

namespace {

// The command window's controls as the program has always set them up.
struct Controle {
    // Serves both as the key given to reglage_fenetre and as the test case's name, so each row
    // needs its own widget, spelled with letters, digits and underscores alone.
    const char* widget;
    const char* filtre;
    const char* option;
    bool curseur;
    // Both are -1 in the two spinbutton rows; the sliders carry their own figures.
    int chiffres, arrondi;
    // Rows fill these by position, and swapping two of them still compiles. The contrast row ends
    // in 0, 10, 0.1, 0.1, 1: min 0, max 10, pas 0.1, page 0.1, depart 1.
    double min, max, pas, page, depart;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Controle; without it a failing case would print the struct's raw bytes.
void PrintTo(const Controle& c, std::ostream* os) { *os << c.widget; }

class WindowControl : public ::testing::TestWithParam<Controle> {};

// Looks the widget up by name and compares the entry field by field with the row. The expected
// numbers are written out here rather than read from the registry, so a changed range or start
// shows up as a failure.
TEST_P(WindowControl, HasItsRangeIncrementsAndStartingValue) {
    const Controle& c = GetParam();
    const ReglageFenetre* r = reglage_fenetre(c.widget);
    // Fatal, because the lines below dereference r.
    ASSERT_NE(r, nullptr) << c.widget << " is not in the registry";
    // The names are C strings in different tables, so their text is compared, not their addresses.
    EXPECT_STREQ(r->filtre, c.filtre);
    EXPECT_STREQ(r->option, c.option);
    EXPECT_EQ(r->curseur, c.curseur);
    EXPECT_EQ(r->chiffres, c.chiffres);
    EXPECT_EQ(r->arrondi, c.arrondi);
    EXPECT_DOUBLE_EQ(r->min, c.min);
    EXPECT_DOUBLE_EQ(r->max, c.max);
    // Allows a few units in the last place, which suits steps such as 0.1 that have no exact
    // binary form.
    EXPECT_DOUBLE_EQ(r->pas, c.pas);
    EXPECT_DOUBLE_EQ(r->page, c.page);
    EXPECT_DOUBLE_EQ(r->depart, c.depart);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, WindowControl,
    ::testing::Values(Controle{"hscale_contraste", "contrast", "value", true, 1, 1, 0, 10, 0.1, 0.1, 1},
                      Controle{"hscale_luminosite", "brightness", "value", true, 0, -1, -255, 255, 1, 10, 0},
                      Controle{"hscale_noir_blanc", "bw", "threshold", true, 0, -1, 0, 255, 1, 10, 127},
                      Controle{"hscale_pastel", "pastel", "step", true, 0, 0, 10, 70, 10, 10, 40},
                      Controle{"spinbutton_bloc_pixeliser", "pixelate", "block", false, -1, -1, 5, 55, 5, 5, 10},
                      Controle{"hscale_canny_high", "canny", "high", true, 0, 0, 0, 255, 1, 10, 15},
                      Controle{"hscale_canny_low", "canny", "low", true, 0, 0, 0, 255, 1, 10, 10},
                      Controle{"spinbutton_smart_size", "smart-blur", "size", false, -1, -1, 2, 30, 1, 5, 5},
                      Controle{"hscale_smart_sensitivity", "smart-blur", "sensitivity", true, 0, 0, 0, 100, 0.5, 5,
                               21},
                      Controle{"hscale_pastel_cartoon", "cartoon", "level", true, 0, -1, 10, 70, 10, 10, 40}),
    [](const ::testing::TestParamInfo<Controle>& i) { return std::string(i.param.widget); });

// The original ten above and those of the filters added since, each once:
// a new filter's own are checked against the interface file by the window
// tests (gui_descriptions.cpp, gui_shell.cpp) and take no line here.
TEST(Registry, NamesEveryWindowControlOnce) {
    // A lower bound, so that adding a filter with its own controls doesn't break the test.
    EXPECT_GE(reglages_fenetre().size(), 10u);
    // The loop must take references: the check compares addresses, and a copied entry would never
    // be the one reglage_fenetre returns. When two entries share a name the lookup can return just
    // one of them, so the other fails.
    for (const ReglageFenetre& r : reglages_fenetre())
        EXPECT_EQ(reglage_fenetre(r.widget), &r) << r.widget << " appears twice";
}

// Every value the window can set is one the option accepts, so the window's
// settings always pass the registry's checks.
class WindowRange : public ::testing::TestWithParam<ReglageFenetre> {};

// Follows the control to its filter and option by name, then checks that the window's range and
// start fit the option's. Each lookup is an ASSERT because the next step dereferences its result.
TEST_P(WindowRange, LiesInsideTheOptionsRange) {
    const ReglageFenetre& r = GetParam();
    const FiltreRegistre* f = registre_trouver(r.filtre);
    ASSERT_NE(f, nullptr) << r.widget << ": no filter " << r.filtre;
    const OptionFiltre* o = registre_option(*f, r.option);
    ASSERT_NE(o, nullptr) << r.widget << ": " << r.filtre << " has no option " << r.option;
    ASSERT_NE(o->defaut, nullptr) << r.widget << ": the option has no default to start at";
    EXPECT_EQ(o->depart_fenetre, nullptr) << r.widget << ": a widget starts at its option's default";
    // The bounds live in different fields according to the kind: min and max for an integer
    // option, min_reel and max_reel for a real one. Another kind has no numeric range to compare
    // with, so it stops the test.
    const bool entier = o->genre == GenreOption::Entier;
    ASSERT_TRUE(entier || o->genre == GenreOption::Reel) << r.widget;
    // Integer bounds are widened to double for the comparison, which is exact for limits such as
    // 2147483647.
    EXPECT_GE(r.min, entier ? static_cast<double>(o->min) : o->min_reel) << r.widget;
    EXPECT_LE(r.max, entier ? static_cast<double>(o->max) : o->max_reel) << r.widget;
    const double depart = r.depart;
    EXPECT_GE(depart, r.min) << r.widget;
    EXPECT_LE(depart, r.max) << r.widget;
    // Counts entries by filter and option text, since GetParam() is a copy whose address matches
    // nothing in the list. The entry itself gives 1; a second widget driving the same option would
    // give 2.
    int widgets = 0;
    for (const ReglageFenetre& autre : reglages_fenetre())
        widgets += std::string(autre.filtre) == r.filtre && std::string(autre.option) == r.option;
    EXPECT_EQ(widgets, 1) << "widgets that set " << r.filtre << " --" << r.option;
}

// The cases come from the registry itself, so a new control is covered without adding a row.
INSTANTIATE_TEST_SUITE_P(Registry, WindowRange, ::testing::ValuesIn(reglages_fenetre()),
                         [](const ::testing::TestParamInfo<ReglageFenetre>& i) { return std::string(i.param.widget); });

// Options whose window start differs from the command line's default: the
// window starts them as the interface file leaves the buttons.
struct DepartDifferent {
    const char* filtre;
    const char* option;
    const char* defaut;
    const char* fenetre;
};

void PrintTo(const DepartDifferent& d, std::ostream* os) { *os << d.filtre << " --" << d.option; }

class WindowStart : public ::testing::TestWithParam<DepartDifferent> {};

// Compares both starts as text. The canny and blur rows hold the same string twice: they pin
// options with no start of their own, for which registre_texte_depart_fenetre has to give back the
// default.
TEST_P(WindowStart, DiffersFromTheDefaultAsDocumented) {
    const DepartDifferent& d = GetParam();
    const FiltreRegistre* f = registre_trouver(d.filtre);
    ASSERT_NE(f, nullptr);
    const OptionFiltre* o = registre_option(*f, d.option);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->defaut, d.defaut);
    EXPECT_STREQ(registre_texte_depart_fenetre(*o), d.fenetre);
}

INSTANTIATE_TEST_SUITE_P(Registry, WindowStart,
                         ::testing::Values(DepartDifferent{"quantize", "level", "4", "1"},
                                           DepartDifferent{"smart-blur", "directions", "N,NO,O,SO,S,SE,E,NE", ""},
                                           DepartDifferent{"canny", "blur", "gaussian_blur_canny",
                                                           "gaussian_blur_canny"},
                                           DepartDifferent{"blur", "kernel", "normal_blur", "normal_blur"}),
                         [](const ::testing::TestParamInfo<DepartDifferent>& i) {
                             // Filter names such as smart-blur contain a hyphen, which a
                             // GoogleTest case name may not, hence test_name. The option is joined
                             // on so that two rows of one filter stay distinct.
                             return test_name(std::string(i.param.filtre) + "_" + i.param.option);
                         });

TEST(Registry, OnlyQuantizeAndSmartBlurDirectionsStartElsewhereInTheWindow) {
    for (const FiltreRegistre& f : registre_filtres())
        for (const OptionFiltre& o : f.options) {
            // The comparison below works both ways: it fails when one of these two options loses
            // its separate start and when any other option gains one. A new exception has to be
            // added here, and deserves a row in WindowStart.
            const bool attendu = (std::string(f.nom) == "quantize" && std::string(o.nom) == "level") ||
                                 (std::string(f.nom) == "smart-blur" && std::string(o.nom) == "directions");
            EXPECT_EQ(o.depart_fenetre != nullptr, attendu) << f.nom << " --" << o.nom;
        }
}

// The blur grid's order (icons 01..06) and the Canny command's (the kernel
// library's), each naming the table it runs.
struct OrdreFlou {
    // Counts from 0, for the grid and the Canny buttons alike.
    int choix;
    const char* grille;
    const FiltreFlou* table_grille;
    const char* canny;
    const FiltreFlou* table_canny;
};

class BlurOrder : public ::testing::TestWithParam<OrdreFlou> {};

// The grid list is indexed directly, while the Canny list holds positions in the grid list and
// needs a second step. Canny choice 0 must give gaussian_blur_canny, which sits at grid position
// 5; the six rows together require the Canny list to be 5, 4, 3, 0, 1, 2.
TEST_P(BlurOrder, GridAndCannyChoicesNameTheirTables) {
    const OrdreFlou& o = GetParam();
    // Both sizes are settled before the indexing below, which is not bounds-checked; choix runs
    // from 0 to 5.
    ASSERT_EQ(registre_flous().size(), 6u);
    ASSERT_EQ(registre_flous_canny().size(), 6u);
    const FlouNomme& grille = registre_flous()[o.choix];
    EXPECT_STREQ(grille.nom, o.grille) << "blur grid choice " << o.choix;
    // Compares addresses: the entry must point at the library's own table, and a copy with equal
    // weights would fail.
    EXPECT_EQ(grille.table, o.table_grille) << "blur grid choice " << o.choix;
    const FlouNomme& canny = registre_flous()[registre_flous_canny()[o.choix]];
    // The buttons are numbered from 1, so choice 0 is reported as radiobutton_canny_blur1.
    EXPECT_STREQ(canny.nom, o.canny) << "radiobutton_canny_blur" << o.choix + 1;
    EXPECT_EQ(canny.table, o.table_canny) << "radiobutton_canny_blur" << o.choix + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Registry, BlurOrder,
    ::testing::Values(OrdreFlou{0, "normal_blur", &normal_blur, "gaussian_blur_canny", &gaussian_blur_canny},
                      OrdreFlou{1, "slight_blur", &slight_blur, "gaussian_blur", &gaussian_blur},
                      OrdreFlou{2, "very_little_blur", &very_little_blur, "more_blur", &more_blur},
                      OrdreFlou{3, "more_blur", &more_blur, "normal_blur", &normal_blur},
                      OrdreFlou{4, "gaussian_blur", &gaussian_blur, "slight_blur", &slight_blur},
                      OrdreFlou{5, "gaussian_blur_canny", &gaussian_blur_canny, "very_little_blur",
                                &very_little_blur}));

// Families in the window's order with their bases, and the notebook page
// that holds each one's kernels.
struct Page {
    int page;
    // Kernel numbers, both ends included.
    int premier, dernier;
    const char* famille;  // nullptr for the page of the other kernels
};

class KernelPage : public ::testing::TestWithParam<Page> {};

// A family page's number is also the family's index in registre_familles(). Each family has eight
// kernels and the first starts at 3, so page 2 begins at 3 + 2 * 8 = 19 and ends at 26.
TEST_P(KernelPage, HoldsItsFamilysKernels) {
    const Page& p = GetParam();
    // No kernel has the number -1, so a call that returns true without filling both ends is
    // caught.
    int premier = -1, dernier = -1;
    ASSERT_TRUE(registre_page_noyaux(p.page, &premier, &dernier)) << "page " << p.page;
    EXPECT_EQ(premier, p.premier) << "page " << p.page;
    EXPECT_EQ(dernier, p.dernier) << "page " << p.page;
    if (p.famille != nullptr) {
        const FamilleNoyaux& f = registre_familles().at(p.page);
        EXPECT_STREQ(f.nom, p.famille);
        EXPECT_EQ(f.base, p.premier) << f.nom;
        // The lookup by name must return the very element of the list, not an equal copy.
        EXPECT_EQ(registre_famille(p.famille), &f);
    }
}

// Together the pages cover kernels 0 to 50 with no gap or overlap: 3 to 50 in the six families, 0
// to 2 on the last page.
INSTANTIATE_TEST_SUITE_P(Registry, KernelPage,
                         ::testing::Values(Page{0, 3, 10, "croix"}, Page{1, 11, 18, "sobel"},
                                           Page{2, 19, 26, "scharr"}, Page{3, 27, 34, "prewitt_a"},
                                           Page{4, 35, 42, "prewitt_b"}, Page{5, 43, 50, "kirsch"},
                                           Page{6, 0, 2, nullptr}));

TEST(Registry, PagesOutsideTheNotebookHoldNothing) {
    // 99 is no expected bound, so finding it unchanged shows that a refused page leaves the
    // caller's variable alone.
    int premier = 99, dernier = 99;
    // One below the first page, one past the last (6), and one far beyond.
    for (int page : {-1, 7, 100}) {
        EXPECT_FALSE(registre_page_noyaux(page, &premier, &dernier)) << "page " << page;
        EXPECT_EQ(premier, 99) << "page " << page;
    }
    EXPECT_EQ(registre_familles().size(), 6u);
    // Kernels 0 and 1 have laplacien in their names, but they belong to no family, so the lookup
    // gives nullptr.
    EXPECT_EQ(registre_famille("laplacien"), nullptr);
}

struct NomNoyau {
    int id;
    const char* nom;
};

class KernelName : public ::testing::TestWithParam<NomNoyau> {};

// A family kernel's direction is its number less the family's base: 14 - 11 gives Sobel direction
// 3. The number itself closes the name in parentheses.
TEST_P(KernelName, NamesFamilyAndDirection) {
    EXPECT_EQ(registre_nom_noyau(GetParam().id), GetParam().nom) << "kernel " << GetParam().id;
}

// The rows sit mostly at the edges, where a wrong base would show: 34 is the last of Prewitt A and
// 35 the first of Prewitt B.
INSTANTIATE_TEST_SUITE_P(Registry, KernelName,
                         ::testing::Values(NomNoyau{0, "laplacien carré (0)"}, NomNoyau{1, "laplacien octogonal (1)"},
                                           NomNoyau{2, "quick (2)"}, NomNoyau{3, "gradient croix direction 0 (3)"},
                                           NomNoyau{14, "Sobel direction 3 (14)"}, NomNoyau{19, "Scharr direction 0 (19)"},
                                           NomNoyau{34, "Prewitt A direction 7 (34)"},
                                           NomNoyau{35, "Prewitt B direction 0 (35)"},
                                           NomNoyau{50, "Kirsch direction 7 (50)"}));

// The listing's "the window offers" notes come from the window's ranges,
// given only where the window narrows the option's range.
struct NoteListe {
    // Each fragment ends with the line break, so it also proves that nothing follows. The
    // threshold row, cut right after its default, would no longer match if a note were added.
    const char* ligne;
    bool presente;
};

class ListingNote : public ::testing::TestWithParam<NoteListe> {};

TEST_P(ListingNote, FollowsTheWindowsRange) {
    const std::string liste = registre_liste();
    EXPECT_EQ(liste.find(GetParam().ligne) != std::string::npos, GetParam().presente) << GetParam().ligne << "\n"
                                                                                      << liste;
}

INSTANTIATE_TEST_SUITE_P(
    Registry, ListingNote,
    ::testing::Values(
        NoteListe{"--block N  block side in pixels; 1..2147483647; default 10 (the window offers 5..55)\n", true},
        NoteListe{"--value D  factor; any finite number; default 1 (the window offers 0..10; a negative factor also "
                  "inverts the picture)\n",
                  true},
        NoteListe{"--value D  added value; any finite number; default 0 (the window offers -255..255)\n", true},
        NoteListe{"--sensitivity D  deviation at which the source is kept in full; any finite number >= 0; default 21 "
                  "(the window offers 0..100)\n",
                  true},
        NoteListe{"--threshold N  threshold; 0..255; default 127\n", true},
        NoteListe{"--low N  low threshold; 0..255; default 10\n", true}));

}  // namespace
