// Morphology: worked values, then the fast version against the reference
// on every kind of picture.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "filtres/morphologie.h"
#include "rang_util.h"
#include "test_util.h"

namespace {

using Op = OperationMorphologie;
using Forme = FormeMorphologie;

// These words go into failure messages and, through quoi, into the names of the
// fast-against-reference tests, so two operations must not share one.
const char* nom(Op o) {
    switch (o) {
        case Op::erosion: return "erosion";
        case Op::dilatation: return "dilatation";
        case Op::ouverture: return "ouverture";
        case Op::fermeture: return "fermeture";
    }
    // The switch has no default, which lets a compiler warn when an enumerator is added without a
    // name. This return covers a value outside the enumeration, since running off the end of a
    // function that returns a value is undefined.
    return "?";
}

// One entry point for both versions with the same arguments, so a worked test can loop over a bool
// and hold each version to the same expected values.
void appliquer(bool rapide, GdkPixbuf* s, GdkPixbuf* d, Op o, Forme f, int taille, int n) {
    rapide ? morphologie(s, d, o, f, taille, n) : reference::morphologie(s, d, o, f, taille, n);
}

// For example, a fast opening by the cross of 5 with 9 iterations reads "morphologie ouverture
// croix 5 x9". Every setting appears in the text because it also serves, through test_name, to
// name parameterised tests, and GoogleTest needs those names to be distinct.
std::string quoi(bool rapide, Op o, Forme f, int taille, int n) {
    return std::string(rapide ? "morphologie " : "reference::morphologie ") + nom(o) + " " +
           (f == Forme::carre ? "carre " : "croix ") + std::to_string(taille) + " x" + std::to_string(n);
}

// The picture of a set of white pixels on black, as a string of rows of '#' and '.'.
std::string dessin(GdkPixbuf* p) {
    // Only the first channel is read, which is enough because depuis_dessin gives all three the
    // same value. A value other than 0 or 200 becomes '?', a character no expected drawing
    // contains, so it always fails the comparison.
    const PixView v(p);
    std::string s;
    for (int y = 0; y < v.height; ++y) {
        for (int x = 0; x < v.width; ++x) s += v.at(x, y)[0] == 200 ? '#' : v.at(x, y)[0] == 0 ? '.' : '?';
        s += '\n';
    }
    return s;
}

// The first row sets the width: there must be at least one row, and no later row may be shorter,
// or the lookup would run past its end. Rows are indexed by y first, then x.
PixbufPtr depuis_dessin(const std::vector<std::string>& rangs) {
    return make_picture(static_cast<int>(rangs[0].size()), static_cast<int>(rangs.size()), false, [&](int x, int y) {
        return rangs[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? Rgb{200, 200, 200} : Rgb{0, 0, 0};
    });
}

// Ends every row with a newline, the last one included, exactly as dessin does, so the two strings
// can be compared directly.
std::string joint(const std::vector<std::string>& rangs) {
    std::string s;
    for (const std::string& r : rangs) s += r + "\n";
    return s;
}

// Both drawings must have the same dimensions, since the destination is created with the size of
// the source. The size is the full width of the square or cross: 3 reaches one pixel each way, 5
// reaches two.
struct Exemple {
    const char* nom;
    Op op;
    Forme forme;
    int taille, n;
    std::vector<std::string> avant, apres;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it, a
// failure would show the raw bytes of the structure.
void PrintTo(const Exemple& e, std::ostream* os) { *os << e.nom; }

// Two passes of the cross of 3 give a diamond, while one pass of the cross of 5 gives only a plus:
// iterating is not the same as enlarging. In the wide gap, dilation whitens columns 2 and 5 of the
// dark columns 2 to 5; 3 and 4 stay dark, so the erosion darkens 2 and 5 again. In the last
// example the 4x4 block shrinks to 2x2, then to nothing, which leaves the dilations nothing to
// grow back.
const Exemple EXEMPLES[] = {
    {"PointDilatedBySquare3", Op::dilatation, Forme::carre, 3, 1,
     {".......", ".......", "...#...", ".......", "......."},
     {".......", "..###..", "..###..", "..###..", "......."}},
    {"PointDilatedByCross3", Op::dilatation, Forme::croix, 3, 1,
     {".......", ".......", "...#...", ".......", "......."},
     {".......", "...#...", "..###..", "...#...", "......."}},
    {"PointDilatedTwiceByCross3", Op::dilatation, Forme::croix, 3, 2,
     {".......", ".......", "...#...", ".......", "......."},
     {"...#...", "..###..", ".#####.", "..###..", "...#..."}},
    {"PointDilatedByCross5", Op::dilatation, Forme::croix, 5, 1,
     {".......", ".......", "...#...", ".......", "......."},
     {"...#...", "...#...", ".#####.", "...#...", "...#..."}},
    {"CornerPointDilatedBySquare5", Op::dilatation, Forme::carre, 5, 1,
     {"#....", ".....", ".....", "....."},
     {"###..", "###..", "###..", "....."}},
    // Outside pixels are left out: white up to the edge stays white.
    {"ErosionKeepsTheEdges", Op::erosion, Forme::carre, 3, 1,
     {"#####.", "#####.", "#####.", "######"},
     {"####..", "####..", "####..", "####.."}},
    {"ErosionByCross", Op::erosion, Forme::croix, 3, 1,
     {".###.", "#####", "#####", ".###."},
     {"..#..", ".###.", ".###.", "..#.."}},
    {"OpeningRemovesWhatTheSquareDoesNotFit", Op::ouverture, Forme::carre, 3, 1,
     {"........", ".###..#.", ".###....", ".###.##.", "........"},
     {"........", ".###....", ".###....", ".###....", "........"}},
    {"ClosingFillsAHole", Op::fermeture, Forme::carre, 3, 1,
     {"######", "######", "##.###", "######", "######"},
     {"######", "######", "######", "######", "######"}},
    {"ClosingKeepsAWideGap", Op::fermeture, Forme::carre, 3, 1,
     {"##....##", "##....##", "##....##"},
     {"##....##", "##....##", "##....##"}},
    {"OpeningTwiceRemovesWhatTwoErosionsEmpty", Op::ouverture, Forme::carre, 3, 2,
     {".........", ".####....", ".####....", ".####....", ".####....", "........."},
     {".........", ".........", ".........", ".........", ".........", "........."}},
};

// The bool chooses the version, true for the fast one. Plain TESTs below can use the same suite
// name because the parameterised suite is registered under its "Examples/" prefix.
class MorphologyWorked : public ::testing::TestWithParam<std::tuple<Exemple, bool>> {};

TEST_P(MorphologyWorked, Drawing) {
    const auto& [e, rapide] = GetParam();
    PixbufPtr src = depuis_dessin(e.avant);
    // Starting from noise rather than black keeps a filter that writes nothing from passing on the
    // dark parts of the drawing.
    PixbufPtr dst = make_noise(gdk_pixbuf_get_width(src.get()), gdk_pixbuf_get_height(src.get()), 9);
    appliquer(rapide, src.get(), dst.get(), e.op, e.forme, e.taille, e.n);
    EXPECT_EQ(dessin(dst.get()), joint(e.apres)) << quoi(rapide, e.op, e.forme, e.taille, e.n) << " on\n" << joint(e.avant);
}

INSTANTIATE_TEST_SUITE_P(Examples, MorphologyWorked, ::testing::Combine(::testing::ValuesIn(EXEMPLES), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Exemple, bool>>& i) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // the names in EXEMPLES must keep to them.
                             return std::string(std::get<0>(i.param).nom) + (std::get<1>(i.param) ? "_fast" : "_reference");
                         });

// Per channel: each channel's own minimum, not the darkest pixel's colour.
TEST(MorphologyWorked, EachChannelOnItsOwn) {
    PixbufPtr src = make_picture(3, 1, false, [](int x, int) {
        const Rgb c[3] = {{10, 200, 90}, {250, 5, 80}, {30, 40, 70}};
        return c[x];
    });
    for (bool rapide : {true, false}) {
        PixbufPtr dst = make_noise(3, 1, 1);
        appliquer(rapide, src.get(), dst.get(), Op::erosion, Forme::carre, 3, 1);
        // The middle pixel is the one whose window of 3 covers the whole row: min(10, 250, 30) =
        // 10, min(200, 5, 40) = 5, min(90, 80, 70) = 70. No source pixel has that colour, so
        // copying the darkest pixel would fail.
        EXPECT_EQ(rgb_text(pixel(dst.get(), 1, 0)), rgb_text({10, 5, 70})) << quoi(rapide, Op::erosion, Forme::carre, 3, 1);
        appliquer(rapide, src.get(), dst.get(), Op::dilatation, Forme::croix, 5, 1);
        // The arm of the cross of 5 reaches two pixels, so pixel 0 sees all three: the maxima are
        // 250, 200 and 90. The vertical arm falls outside this one-row picture and adds nothing.
        EXPECT_EQ(rgb_text(pixel(dst.get(), 0, 0)), rgb_text({250, 200, 90})) << quoi(rapide, Op::dilatation, Forme::croix, 5, 1);
    }
}

// Settings outside the ranges leave the destination as it was; alpha is kept.
TEST(MorphologyWorked, BadSettingsWriteNothingAndAlphaIsKept) {
    PixbufPtr src = make_noise(6, 5, 5, true);
    for (bool rapide : {true, false}) {
        // Each pair has a single bad setting, either the size (1, 4, 7) or the count (0, -2), so
        // neither check can hide the absence of the other.
        for (auto [taille, n] : {std::pair{1, 1}, {4, 1}, {7, 1}, {3, 0}, {5, -2}}) {
            PixbufPtr dst = make_noise(6, 5, 6, true), avant = copy_of(dst.get());
            appliquer(rapide, src.get(), dst.get(), Op::erosion, Forme::carre, taille, n);
            EXPECT_TRUE(same_pixels(avant.get(), dst.get(), quoi(rapide, Op::erosion, Forme::carre, taille, n)));
        }
        PixbufPtr dst = make_uniform(6, 5, {1, 2, 3}, true);
        // The fill value is packed as RGBA, so alpha becomes 0x11. Being neither 0 nor 255, it
        // reveals an alpha that was cleared or made opaque.
        gdk_pixbuf_fill(dst.get(), 0x01020311);
        // Two iterations of an opening chain several passes, so alpha has to survive more than a
        // single direct write.
        appliquer(rapide, src.get(), dst.get(), Op::ouverture, Forme::croix, 3, 2);
        const PixView v(dst.get());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(v.at(x, y)[3], 0x11) << quoi(rapide, Op::ouverture, Forme::croix, 3, 2) << ", alpha of (" << x << ", " << y << ")";
    }
}

// The registry's options call the library with those settings, both versions.
TEST(MorphologyRegistry, OptionsReachTheFilter) {
    PixbufPtr src = load_test_photo("chelsea.png:100,80,40x30");
    ASSERT_TRUE(src);
    // The empty options pin the defaults: erosion, square, size 3, one iteration. The second row
    // changes only the operation and shape, so it relies on the default size and count too.
    const struct {
        const char* options;
        Op op;
        Forme forme;
        int taille, n;
    } cas[] = {{"", Op::erosion, Forme::carre, 3, 1},
               {"--operation dilate --shape cross", Op::dilatation, Forme::croix, 3, 1},
               {"--operation open --size 5 --iterations 2", Op::ouverture, Forme::carre, 5, 2},
               {"--operation close --shape cross --size 5 --iterations 3", Op::fermeture, Forme::croix, 5, 3}};
    for (const auto& c : cas) {
        const FastAndReference v = registry_versions("morphology", c.options);
        ASSERT_TRUE(v.fast && v.reference) << v.name;
        // All three destinations start from the same noise, copied before any filter runs, so a
        // difference can only come from what the filters write.
        PixbufPtr attendu = make_noise(40, 30, 1), rapide = copy_of(attendu.get()), ref = copy_of(attendu.get());
        // The expected picture comes from calling the fast version directly; the registry's
        // reference is held to it as well.
        morphologie(src.get(), attendu.get(), c.op, c.forme, c.taille, c.n);
        v.fast(src.get(), rapide.get());
        v.reference(src.get(), ref.get());
        EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), v.name + ", fast"));
        EXPECT_TRUE(same_pixels(attendu.get(), ref.get(), v.name + ", reference"));
    }
}

struct Reglage {
    Op op;
    Forme forme;
    int taille, n;
};

// A setting does not record a version, since each test runs both; true merely selects the shorter
// prefix.
void PrintTo(const Reglage& r, std::ostream* os) { *os << quoi(true, r.op, r.forme, r.taille, r.n); }

class MorphologyFastAgainstReference : public ::testing::TestWithParam<Reglage> {};

TEST_P(MorphologyFastAgainstReference, EveryKindOfPicture) {
    const Reglage r = GetParam();
    // The fast version goes first and the reference second. The lambdas capture the setting by
    // value, so they do not depend on the local variable's lifetime.
    rang::comparer_partout([r](GdkPixbuf* s, GdkPixbuf* d) { morphologie(s, d, r.op, r.forme, r.taille, r.n); },
                           [r](GdkPixbuf* s, GdkPixbuf* d) { reference::morphologie(s, d, r.op, r.forme, r.taille, r.n); },
                           quoi(true, r.op, r.forme, r.taille, r.n));
}

TEST_P(MorphologyFastAgainstReference, WholePhotographAtEveryThreadCount) {
    const Reglage r = GetParam();
    rang::comparer_sur_photo([r](GdkPixbuf* s, GdkPixbuf* d) { morphologie(s, d, r.op, r.forme, r.taille, r.n); },
                             [r](GdkPixbuf* s, GdkPixbuf* d) { reference::morphologie(s, d, r.op, r.forme, r.taille, r.n); },
                             quoi(true, r.op, r.forme, r.taille, r.n));
}

// Every operation with both shapes and sizes once; iteration counts that
// chain several passes, and one (9 erosions then 9 dilations) that goes
// through work pictures between chains of eight.
INSTANTIATE_TEST_SUITE_P(
    Settings, MorphologyFastAgainstReference,
    ::testing::Values(Reglage{Op::erosion, Forme::carre, 3, 1}, Reglage{Op::dilatation, Forme::carre, 5, 1},
                      Reglage{Op::erosion, Forme::croix, 5, 1}, Reglage{Op::dilatation, Forme::croix, 3, 1},
                      Reglage{Op::ouverture, Forme::carre, 5, 1}, Reglage{Op::fermeture, Forme::croix, 3, 2},
                      Reglage{Op::erosion, Forme::carre, 3, 3}, Reglage{Op::ouverture, Forme::croix, 5, 9},
                      Reglage{Op::fermeture, Forme::carre, 5, 4}),
    [](const ::testing::TestParamInfo<Reglage>& i) { return test_name(quoi(true, i.param.op, i.param.forme, i.param.taille, i.param.n)); });

}  // namespace
