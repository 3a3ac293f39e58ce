#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canny_commun.h"
#include "filtres/reference.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// Every test runs in a fresh empty folder, so the debug pictures land in a
// tmp/ made for the test, or nowhere.
class Canny : public ::testing::Test {
protected:
    void SetUp() override {
        ancien_ = fs::current_path();
        char modele[] = "/tmp/atelier-canny-XXXXXX";
        ASSERT_NE(mkdtemp(modele), nullptr);
        dossier_ = modele;
        fs::current_path(dossier_);
    }
    void TearDown() override {
        fs::current_path(ancien_);
        fs::remove_all(dossier_);
    }
    fs::path ancien_, dossier_;
};

// Runs one version, keeps its trace out of the test log and returns it.
std::string canny(bool fast, GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* flou, const Filtre* f, guchar bas,
                  guchar haut) {
    testing::internal::CaptureStdout();
    if (fast) {
        algorithme_canny(src, dst, flou, f, bas, haut);
    } else {
        reference::algorithme_canny(src, dst, flou, f, bas, haut);
    }
    return testing::internal::GetCapturedStdout();
}

const char* version(bool fast) { return fast ? "algorithme_canny" : "reference::algorithme_canny"; }

// Blur kernel that leaves the picture as it is: the gradient then sees the
// test's own grey levels.
const FiltreFlou identite = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};

// Grey picture whose columns follow 'profil' (or rows, when 'vertical').
PixbufPtr profile(const std::vector<int>& profil, int autre, bool vertical = false) {
    const int n = static_cast<int>(profil.size());
    return make_picture(vertical ? autre : n, vertical ? n : autre, false, [&](int x, int y) {
        const guchar v = static_cast<guchar>(profil[vertical ? y : x]);
        return Rgb{v, v, v};
    });
}

bool white(GdkPixbuf* p, int x, int y) { return pixel(p, x, y) == Rgb{255, 255, 255}; }

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Canny, SmoothingOfAUniformGreyDarkensTwoBordersAndRoundsDownInside) {
    const int w = 12, h = 10;
    PixbufPtr src = make_uniform(w, h, {200, 200, 200});
    PixbufPtr lisse = make_uniform(w, h, {0, 0, 0});
    reference::canny_lisser(src.get(), lisse.get(), &gaussian_blur_canny, 1.0 / 159.0);
    for (int y = 2; y < h - 2; ++y) {
        EXPECT_EQ(rgb_text(pixel(lisse.get(), 0, y)), rgb_text({130, 130, 130})) << "column 0, row " << y;
        EXPECT_EQ(rgb_text(pixel(lisse.get(), 1, y)), rgb_text({178, 178, 178})) << "column 1, row " << y;
        EXPECT_EQ(rgb_text(pixel(lisse.get(), w - 1, y)), rgb_text({130, 130, 130})) << "last column, row " << y;
        for (int x = 2; x < w - 2; ++x)
            EXPECT_EQ(rgb_text(pixel(lisse.get(), x, y)), rgb_text({199, 199, 199})) << "inside (" << x << ", " << y << ")";
    }
    // The stand-alone smoothing scales the finished sum instead: 200 stays 200.
    PixbufPtr nr = make_uniform(w, h, {0, 0, 0}), nr_ref = make_uniform(w, h, {0, 0, 0});
    noise_reduction(src.get(), nr.get());
    reference::noise_reduction(src.get(), nr_ref.get());
    EXPECT_EQ(rgb_text(pixel(nr_ref.get(), 5, 5)), rgb_text({200, 200, 200}));
    EXPECT_EQ(rgb_text(pixel(nr_ref.get(), 0, 5)), rgb_text({130, 130, 130}));
    EXPECT_TRUE(same_pixels(nr_ref.get(), nr.get(), "noise_reduction uniform 200"));
}

// Uniform grey 200: the borders come out darker, the outermost column has a
// magnitude of 4 x 178 = 712 and is traced even at thresholds of 255; inside
// the angle is undefined and nothing is traced.
TEST_F(Canny, UniformPictureIsTracedAlongItsBordersOnly) {
    const int w = 14, h = 11;
    PixbufPtr src = make_uniform(w, h, {200, 200, 200});
    for (bool fast : {false, true}) {
        PixbufPtr dst = make_uniform(w, h, {9, 9, 9});
        canny(fast, src.get(), dst.get(), &gaussian_blur_canny, &filtre_sobel_0, 255, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool bord_vertical = (x == 0 || x == w - 1) && y >= 2 && y < h - 2;
                const bool bord_horizontal = (y == 0 || y == h - 1) && x >= 2 && x < w - 2;
                const bool interieur = x > 0 && y > 0 && x < w - 1 && y < h - 1;
                if (bord_vertical || bord_horizontal) {
                    EXPECT_TRUE(white(dst.get(), x, y)) << version(fast) << " border (" << x << ", " << y << ") "
                                                        << rgb_text(pixel(dst.get(), x, y));
                } else if (interieur) {
                    EXPECT_EQ(rgb_text(pixel(dst.get(), x, y)), rgb_text({0, 0, 0}))
                        << version(fast) << " inside (" << x << ", " << y << ")";
                }
            }
    }
}

TEST(CannyDirections, AnglesAreClassedAtTheBoundariesAsTabled) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double angle;
        int classe;
    } cases[] = {
        {0.0, 0},
        {22.5, 0},
        {std::nextafter(22.5, inf), 45},
        {67.5, 45},
        {std::nextafter(67.5, inf), 90},
        {90.0, 90},
        {std::nextafter(90.0, inf), CANNY_SANS_DIRECTION},
        {-22.5, 135},
        {std::nextafter(-22.5, inf), 0},
        {-67.5, 90},
        {std::nextafter(-67.5, inf), 135},
        {-90.0, 90},
        {std::nextafter(-90.0, -inf), CANNY_SANS_DIRECTION},
        {std::nan(""), CANNY_SANS_DIRECTION},
    };
    for (const Case& c : cases) EXPECT_EQ(canny_classe(c.angle), c.classe) << "angle " << c.angle;

    // S1 = 0 makes the quotient infinite: exactly +-90 after the conversion.
    struct Gradient {
        double s1, s2;
        int classe;
    } gradients[] = {{0, 5, 90}, {0, -5, 90}, {0, 0, CANNY_SANS_DIRECTION}, {712, 0, 0}, {-712, 0, 0},
                     {3, 3, 45}, {3, -3, 135}, {1, 2, 45},  {1, 3, 90},   {-1, 2, 135}};
    for (const Gradient& g : gradients)
        EXPECT_EQ(canny_classe(canny_angle(g.s1, g.s2)), g.classe) << "S1 " << g.s1 << " S2 " << g.s2;
    EXPECT_EQ(canny_angle(0, 5), 90.0);
    EXPECT_EQ(canny_angle(0, -5), -90.0);
}

// The fast version classes its integer gradient sums without the
// arctangent away from the class boundaries: wherever it decides, it must
// give the full computation's class, for every sum the kernels can produce
// (up to 15 x 255 a side with Kirsch) and right beside tan 22.5 and tan
// 67.5; and it must leave few sums to the full computation.
TEST(CannyDirections, ShortcutGivesTheClassOfTheFullComputation) {
    auto complet = [](int s1, int s2) { return canny_code_de_classe(canny_classe(canny_angle(s1, s2))); };
    int differences = 0;
    long indecis = 0;
    auto verifier = [&](int s1, int s2) {
        const unsigned char rapide = canny_code_rapide(s1, s2), juste = complet(s1, s2);
        if (rapide == CANNY_CODE_INDECIS) ++indecis;
        if ((rapide != CANNY_CODE_INDECIS && rapide != juste) || canny_code(s1, s2) != juste)
            if (++differences < 5)
                ADD_FAILURE() << "S1 " << s1 << " S2 " << s2 << ": shortcut code " << int(rapide) << ", full code "
                              << int(juste);
    };
    for (int s1 = -1100; s1 <= 1100; ++s1)
        for (int s2 = -1100; s2 <= 1100; ++s2) verifier(s1, s2);
    EXPECT_LT(indecis, 2201L * 2201 / 1000) << "sums left to the full computation";
    for (int s1 = 1; s1 <= 7650; ++s1)
        for (double t : {0.41421356237309503, 2.4142135623730949}) {
            const int pres = static_cast<int>(s1 * t);
            for (int d = -2; d <= 2; ++d)
                for (int signe1 : {1, -1})
                    for (int signe2 : {1, -1}) verifier(signe1 * s1, signe2 * (pres + d));
        }
    for (int s : {1, 7650})
        for (auto [s1, s2] : {std::pair{0, s}, {0, -s}, {s, 0}, {-s, 0}, {s, s}, {s, -s}}) verifier(s1, s2);
    verifier(0, 0);
}

// Grey profiles across x (columns constant), with the identity blur and
// filtre_sobel_0 (magnitude 4 x the difference of the two side columns):
// which columns are traced in the rows away from the top and bottom.
TEST_F(Canny, SuppressionAndThresholdsOnGreyProfiles) {
    // Two equal magnitudes side by side (0 | 100 steps) both fail the
    // strict comparison; the ramps 0 50 100 have one maximum each.
    const std::vector<int> marches = {0, 0, 0, 100, 100, 100, 100, 0, 0, 0};
    const std::vector<int> rampes = {0, 0, 0, 50, 100, 100, 50, 0, 0, 0};
    // A weak bump (magnitude 80 at columns 3 and 5) and a strong one (800
    // at 10 and 12).
    const std::vector<int> bosses = {0, 0, 0, 10, 20, 10, 0, 0, 0, 0, 100, 200, 100, 0, 0, 0};
    struct Case {
        const std::vector<int>* profil;
        guchar bas, haut;
        std::set<int> colonnes;
    } cases[] = {
        {&marches, 10, 10, {}},
        {&rampes, 10, 10, {3, 6}},
        {&bosses, 10, 10, {3, 5, 10, 12}},
        {&bosses, 100, 10, {10, 12}},   // the weak seeds fail the low threshold
        {&bosses, 10, 100, {10, 12}},   // no seed on the weak bump
        {&bosses, 255, 255, {10, 12}},  // magnitudes are not limited to 255
        {&bosses, 255, 0, {10, 12}},    // high below low: seeds must pass both
        {&bosses, 79, 79, {3, 5, 10, 12}},
        {&bosses, 80, 79, {10, 12}},    // strictly above the low threshold
    };
    const int h = 9;
    for (const Case& c : cases) {
        PixbufPtr src = profile(*c.profil, h);
        for (bool fast : {false, true}) {
            PixbufPtr dst = make_uniform(static_cast<int>(c.profil->size()), h, {9, 9, 9});
            canny(fast, src.get(), dst.get(), &identite, &filtre_sobel_0, c.bas, c.haut);
            for (int y = 1; y < h - 1; ++y)
                for (int x = 0; x < static_cast<int>(c.profil->size()); ++x)
                    EXPECT_EQ(white(dst.get(), x, y), c.colonnes.count(x) == 1)
                        << version(fast) << " low " << int(c.bas) << " high " << int(c.haut) << " pixel (" << x
                        << ", " << y << ") " << rgb_text(pixel(dst.get(), x, y));
        }
    }
}

// One pixel wide or high: a class whose two neighbours across the
// direction are both outside is never a maximum.
TEST_F(Canny, OnePixelWideOrHighPictures) {
    const std::vector<int> rampes = {0, 0, 0, 50, 100, 100, 50, 0, 0, 0, 0, 0};
    struct Case {
        bool vertical;  // 1 x 12 instead of 12 x 1
        const Filtre* filtre;
        const char* nom;
        std::set<int> traces;  // positions along the picture
    } cases[] = {
        {true, &filtre_sobel_0, "1 wide, sobel_0 (class 90)", {3, 6}},
        {true, &filtre_sobel_2, "1 wide, sobel_2 (class 0)", {}},
        {false, &filtre_sobel_0, "1 high, sobel_0 (class 0)", {3, 6}},
        {false, &filtre_sobel_2, "1 high, sobel_2 (class 90)", {}},
    };
    for (const Case& c : cases) {
        PixbufPtr src = profile(rampes, 1, c.vertical);
        for (bool fast : {false, true}) {
            PixbufPtr dst = copy_of(src.get());
            canny(fast, src.get(), dst.get(), &identite, c.filtre, 10, 10);
            for (int i = 0; i < static_cast<int>(rampes.size()); ++i) {
                const int x = c.vertical ? 0 : i, y = c.vertical ? i : 0;
                EXPECT_EQ(white(dst.get(), x, y), c.traces.count(i) == 1)
                    << version(fast) << " " << c.nom << " at " << i << " " << rgb_text(pixel(dst.get(), x, y));
            }
        }
    }
}

// Hand-made work arrays for walk, one character per pixel: '.' not a
// maximum, '|' '/' '\' '-' maxima of class 0, 45, 135, 90 (magnitude 50),
// 'o' a maximum without direction, 'w' a class 0 maximum below the low
// threshold (5 for 10), 'm' a class 0 maximum already marked.
struct Grille {
    int w, h;
    std::vector<double> theta, gradient;
    std::vector<int> maxima, marks;
    explicit Grille(const std::vector<std::string>& lignes)
        : w(static_cast<int>(lignes[0].size())), h(static_cast<int>(lignes.size())) {
        const std::size_t n = static_cast<std::size_t>(w) * h;
        theta.assign(n, -1);
        gradient.assign(n, 50);
        maxima.assign(n, 1);
        marks.assign(n, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(x) * h + y;
                switch (lignes[y][x]) {
                    case '.': maxima[i] = 0; break;
                    case '|': theta[i] = 0; break;
                    case '/': theta[i] = 45; break;
                    case '\\': theta[i] = 135; break;
                    case '-': theta[i] = 90; break;
                    case 'w': theta[i] = 0, gradient[i] = 5; break;
                    case 'm': theta[i] = 0, marks[i] = 1; break;
                    default: break;
                }
            }
    }
};

TEST(CannyWalk, FollowsTheContinuationNeighboursOnly) {
    struct Case {
        const char* nom;
        std::vector<std::string> carte;
        int x, y;
        std::vector<std::string> peint;  // '#' painted
    } cases[] = {
        {"vertical run stops below the low threshold and at the picture's edge",
         {"..|..", "..|..", "..|..", "..w..", "..|.."}, 2, 1,
         {"..#..", "..#..", "..#..", ".....", "....."}},
        {"class 45 goes down-left and up-right, other neighbours are ignored",
         {".....", "...|.", "../..", ".//..", "....."}, 2, 2,
         {".....", "...#.", "..#..", ".#...", "....."}},
        {"class 135 goes up-left and down-right", {"\\....", ".\\...", "..\\..", "...\\.", "....\\"}, 2, 2,
         {"#....", ".#...", "..#..", "...#.", "....#"}},
        {"class 90 runs along the row, a pixel without direction ends it", {".....", ".....", "o---o", "|||||", "....."},
         2, 2, {".....", ".....", "#####", ".....", "....."}},
        {"a marked pixel is not walked again, nor what lies beyond it", {"..|..", "..|..", "..m..", "..|..", "..|.."}, 2,
         0, {"..#..", "..#..", ".....", ".....", "....."}},
        {"a seed that is not a maximum paints nothing", {".....", ".....", "..|..", "..|..", "....."}, 2, 1,
         {".....", ".....", ".....", ".....", "....."}},
        {"a seed below the low threshold paints nothing", {".....", "..w..", "..|..", "..|..", "....."}, 2, 1,
         {".....", ".....", ".....", ".....", "....."}},
        {"a seed outside the picture paints nothing", {"||||", "||||"}, 4, 0, {"....", "...."}},
    };
    for (const Case& c : cases) {
        Grille g(c.carte);
        // Same-sized destination, and one smaller than the arrays.
        for (int taille : {0, 1}) {
            const int dw = taille == 0 ? g.w : g.w - 2, dh = taille == 0 ? g.h : g.h - 1;
            Grille t = g;
            PixbufPtr dst = make_uniform(dw, dh, {0, 0, 0});
            walk(dst.get(), c.x, c.y, t.w, t.h, t.theta.data(), t.gradient.data(), t.maxima.data(), t.marks.data(),
                 10);
            for (int y = 0; y < dh; ++y)
                for (int x = 0; x < dw; ++x)
                    EXPECT_EQ(white(dst.get(), x, y), c.peint[y][x] == '#')
                        << c.nom << ", destination " << dw << "x" << dh << ", pixel (" << x << ", " << y << ")";
            for (int y = 0; y < g.h; ++y)
                for (int x = 0; x < g.w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(x) * g.h + y;
                    EXPECT_EQ(t.marks[i], g.marks[i] == 1 || c.peint[y][x] == '#')
                        << c.nom << ": mark of (" << x << ", " << y << ")";
                }
        }
    }
}

// A single edge through all 9 million pixels of a 3000 x 3000 picture, down
// the even columns and up the odd ones: a recursive walk would need one
// stack level per pixel.
TEST(CannyWalk, EdgeThroughTheWholePictureIsTracedWithoutRecursion) {
    const int w = 3000, h = 3000;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    std::vector<double> theta(n, 0.0), gradient(n, 100.0);
    std::vector<int> maxima(n, 1), marks(n, 0);
    for (int x = 0; x < w; ++x) theta[static_cast<std::size_t>(x) * h + (x % 2 == 0 ? h - 1 : 0)] = 90;
    PixbufPtr dst = make_uniform(w, h, {0, 0, 0});
    walk(dst.get(), 0, 0, w, h, theta.data(), gradient.data(), maxima.data(), marks.data(), 10);
    std::size_t non_peints = 0, non_marques = 0;
    const PixView d(dst.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            non_peints += d.at(x, y)[1] != 255;
            non_marques += marks[static_cast<std::size_t>(x) * h + y] != 1;
        }
    EXPECT_EQ(non_peints, 0u);
    EXPECT_EQ(non_marques, 0u);
}

// The same through the whole detector: the middle column of a 3-wide
// picture 0 | 128 | 255 is one edge 400 000 pixels long.
TEST_F(Canny, LongEdgeIsTracedCompletelyByBothVersions) {
    const int h = 400000;
    PixbufPtr src = profile({0, 128, 255}, h);
    for (bool fast : {false, true}) {
        PixbufPtr dst = make_uniform(3, h, {9, 9, 9});
        canny(fast, src.get(), dst.get(), &identite, &filtre_sobel_0, 10, 15);
        int non_peints = 0;
        for (int y = 1; y < h - 1; ++y) non_peints += !white(dst.get(), 1, y);
        EXPECT_EQ(non_peints, 0) << version(fast);
        EXPECT_EQ(rgb_text(pixel(dst.get(), 0, h / 2)), rgb_text({0, 0, 0})) << version(fast);
        EXPECT_EQ(rgb_text(pixel(dst.get(), 2, h / 2)), rgb_text({0, 0, 0})) << version(fast);
    }
}

struct Reglage {
    const FiltreFlou* flou;
    int filtre;
    guchar bas, haut;
};
// Every blur kernel and every gradient family once, with assorted thresholds.
const Reglage reglages[] = {
    {&gaussian_blur_canny, BASE_SOBEL, 10, 15}, {&gaussian_blur, BASE_SCHARR, 0, 0},
    {&more_blur, BASE_PREWITT_A, 40, 20},       {&normal_blur, BASE_PREWITT_B, 255, 255},
    {&slight_blur, BASE_KIRSCH, 5, 60},         {&very_little_blur, BASE_CROIX, 20, 30},
};

std::string nom(const Reglage& r) {
    return "kernel " + std::to_string(r.filtre) + " thresholds " + std::to_string(r.bas) + "/" +
           std::to_string(r.haut);
}

TEST_F(Canny, FastMatchesReferenceOnPhotographsWithItsDebugPictures) {
    for (const char* photo : {"chelsea.png", "coffee.png:250,150,120x90", "astronaut-small-alpha.png:30,40,90x70"}) {
        PixbufPtr src = load_test_photo(photo);
        ASSERT_TRUE(src);
        const int w = gdk_pixbuf_get_width(src.get()), h = gdk_pixbuf_get_height(src.get());
        for (const Reglage& r : reglages) {
            Filtre f;
            get_filtre(r.filtre, &f);
            std::string fichiers[2][3], traces[2];
            PixbufPtr dst[2];
            for (bool fast : {false, true}) {
                const fs::path ici = dossier_ / (fast ? "fast" : "ref");
                fs::create_directories(ici / "tmp");
                fs::current_path(ici);
                dst[fast] = make_noise(w, h, 5);
                traces[fast] = canny(fast, src.get(), dst[fast].get(), r.flou, &f, r.bas, r.haut);
                const char* noms[3] = {CANNY_FICHIER_LISSAGE, CANNY_FICHIER_DIRECTIONS, CANNY_FICHIER_MAXIMA};
                for (int i = 0; i < 3; ++i) fichiers[fast][i] = bytes_of(ici / noms[i]);
                fs::current_path(dossier_);
            }
            const std::string quoi = std::string(photo) + " " + nom(r);
            EXPECT_TRUE(same_pixels(dst[0].get(), dst[1].get(), quoi));
            EXPECT_EQ(traces[1], traces[0]) << quoi;
            for (int i = 0; i < 3; ++i) {
                EXPECT_FALSE(fichiers[0][i].empty()) << quoi << " debug picture " << i + 1 << " missing";
                EXPECT_TRUE(fichiers[1][i] == fichiers[0][i]) << quoi << " debug picture " << i + 1 << " differs";
            }
        }
    }
}

// Both ways of keeping the state: an array of its own (small pictures),
// and the destination's own bytes where it can (large ones).
class CannyEtat : public Canny, public ::testing::WithParamInterface<long> {
protected:
    void SetUp() override {
        Canny::SetUp();
        avant_ = canny_etat_a_part(GetParam());
    }
    void TearDown() override {
        canny_etat_a_part(avant_);
        Canny::TearDown();
    }
    long avant_ = 0;
};

TEST_P(CannyEtat, FastMatchesReferenceOnNoiseForAnyDestination) {
    PixbufPtr src = make_noise(61, 47, 11);
    for (const Reglage& r : reglages) {
        Filtre f;
        get_filtre(r.filtre, &f);
        for (auto [dw, dh, alpha] : {std::tuple{61, 47, false}, {40, 30, true}, {70, 55, false}, {61, 47, true}}) {
            PixbufPtr ref = make_noise(dw, dh, 2, alpha), fast = copy_of(ref.get());
            canny(false, src.get(), ref.get(), r.flou, &f, r.bas, r.haut);
            canny(true, src.get(), fast.get(), r.flou, &f, r.bas, r.haut);
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(),
                                    nom(r) + " destination " + std::to_string(dw) + "x" + std::to_string(dh)));
        }
        // Same picture as source and destination: the source is smoothed
        // before the destination is cleared.
        PixbufPtr two = make_noise(61, 47, 1), in_place = copy_of(src.get()), ref_in_place = copy_of(src.get());
        canny(false, src.get(), two.get(), r.flou, &f, r.bas, r.haut);
        canny(false, ref_in_place.get(), ref_in_place.get(), r.flou, &f, r.bas, r.haut);
        canny(true, in_place.get(), in_place.get(), r.flou, &f, r.bas, r.haut);
        EXPECT_TRUE(same_pixels(two.get(), ref_in_place.get(), "reference in place " + nom(r)));
        EXPECT_TRUE(same_pixels(two.get(), in_place.get(), "in place " + nom(r)));
    }
}

INSTANTIATE_TEST_SUITE_P(ArrayOrDestination, CannyEtat, ::testing::Values(1L << 22, 0L),
                         [](const ::testing::TestParamInfo<long>& i) {
                             return std::string(i.param ? "state_apart" : "state_in_the_destination");
                         });

// A tracing stack of one or two entries: nearly every claimed pixel waits
// for the sweep, and the painted set is still the reference's, with the
// state in the destination (stack of one, no alpha) or in an array of its
// own (stack of two, or alpha), painted as traced.
TEST_F(Canny, TinyTracingStackPaintsTheSameEdges) {
    struct Cas {
        const char* photo;
        int x, y, w, h;
    };
    const std::size_t avant = canny_capacite_pile(1);
    const long avant_etat = canny_etat_a_part(0);
    for (std::size_t capacite : {1u, 2u}) {
        canny_capacite_pile(capacite);
        canny_etat_a_part(capacite == 1 ? 0 : 1L << 22);
        for (const char* photo : {"chelsea.png", "coffee.png"}) {
            PixbufPtr src = load_test_photo(photo);
            ASSERT_TRUE(src);
            const int w = gdk_pixbuf_get_width(src.get()), h = gdk_pixbuf_get_height(src.get());
            for (const Reglage& r : {reglages[0], reglages[1], reglages[5]})
                for (bool alpha : {false, true}) {
                    Filtre f;
                    get_filtre(r.filtre, &f);
                    PixbufPtr ref = make_noise(w, h, 2, alpha), fast = copy_of(ref.get());
                    canny(false, src.get(), ref.get(), r.flou, &f, r.bas, r.haut);
                    canny(true, src.get(), fast.get(), r.flou, &f, r.bas, r.haut);
                    EXPECT_TRUE(same_pixels(ref.get(), fast.get(),
                                            std::string(photo) + " " + nom(r) + (alpha ? " alpha" : "") +
                                                " stack of " + std::to_string(capacite)));
                }
        }
    }
    canny_capacite_pile(avant);
    canny_etat_a_part(avant_etat);
}

TEST_F(Canny, TraceIsPrintedOnceAndNothingIsWrittenWithoutTmp) {
    PixbufPtr src = load_test_photo("chelsea.png");
    ASSERT_TRUE(src);
    for (bool fast : {false, true}) {
        PixbufPtr dst = copy_of(src.get());
        EXPECT_EQ(canny(fast, src.get(), dst.get(), &gaussian_blur_canny, &filtre_sobel_0, 10, 15),
                  "Normalisation du filtre blur : sum=159.000000\n")
            << version(fast);
        EXPECT_EQ(canny(fast, src.get(), dst.get(), &normal_blur, &filtre_sobel_0, 10, 15),
                  "Normalisation du filtre blur : sum=10.000000\n")
            << version(fast);
    }
    EXPECT_TRUE(fs::is_empty(dossier_)) << "the detector created files or folders";
}

// The debug pictures are the smoothed picture, the directions and the
// surviving maxima; a second call replaces them. JPEG is lossy, so colours
// are compared within a few units, in the middle of uniform regions.
bool proche(Rgb a, Rgb b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 12) return false;
    return true;
}

PixbufPtr lire(const char* nom) { return PixbufPtr(gdk_pixbuf_new_from_file(nom, nullptr)); }

TEST_F(Canny, DebugPicturesShowEachStageAndAreReplaced) {
    fs::create_directory("tmp");
    PixbufPtr uniforme = make_uniform(20, 16, {200, 200, 200});
    for (bool fast : {false, true}) {
        PixbufPtr dst = make_uniform(20, 16, {0, 0, 0});
        canny(fast, uniforme.get(), dst.get(), &gaussian_blur_canny, &filtre_sobel_0, 10, 15);
        PixbufPtr lisse = lire(CANNY_FICHIER_LISSAGE), dir = lire(CANNY_FICHIER_DIRECTIONS);
        ASSERT_TRUE(lisse && dir) << version(fast);
        EXPECT_PRED2(proche, pixel(lisse.get(), 0, 8), (Rgb{130, 130, 130})) << version(fast);
        EXPECT_PRED2(proche, pixel(lisse.get(), 10, 8), (Rgb{199, 199, 199})) << version(fast);
        EXPECT_PRED2(proche, pixel(dir.get(), 10, 8), (Rgb{0, 0, 0})) << version(fast) << " undefined direction";
    }
    // Grey ramps in the four directions (identity blur): one class over the
    // whole inside, all of equal magnitude, so no maximum survives.
    struct Rampe {
        int dx, dy;
        Rgb couleur;
    } rampes[] = {{8, 0, {0, 0, 255}}, {0, 8, {255, 255, 0}}, {6, 6, {255, 0, 0}}, {6, -6, {0, 255, 0}}};
    for (const Rampe& r : rampes) {
        PixbufPtr src = make_picture(24, 24, false, [&](int x, int y) {
            const guchar v = static_cast<guchar>(100 + r.dx * (x - 12) + r.dy * (y - 12));
            return Rgb{v, v, v};
        });
        for (bool fast : {false, true}) {
            PixbufPtr dst = make_uniform(24, 24, {0, 0, 0});
            canny(fast, src.get(), dst.get(), &identite, &filtre_sobel_0, 10, 15);
            PixbufPtr dir = lire(CANNY_FICHIER_DIRECTIONS), max = lire(CANNY_FICHIER_MAXIMA);
            ASSERT_TRUE(dir && max) << version(fast);
            EXPECT_PRED2(proche, pixel(dir.get(), 12, 12), r.couleur)
                << version(fast) << " ramp " << r.dx << "," << r.dy << ": " << rgb_text(pixel(dir.get(), 12, 12));
            EXPECT_PRED2(proche, pixel(max.get(), 12, 12), (Rgb{0, 0, 0})) << version(fast) << " ramp " << r.dx
                                                                            << "," << r.dy;
        }
    }
    // Another picture replaces the files.
    const std::string avant = bytes_of(CANNY_FICHIER_LISSAGE);
    PixbufPtr dst = make_uniform(20, 16, {0, 0, 0});
    canny(true, uniforme.get(), dst.get(), &gaussian_blur_canny, &filtre_sobel_0, 10, 15);
    EXPECT_NE(bytes_of(CANNY_FICHIER_LISSAGE), avant);
    PixbufPtr relu = lire(CANNY_FICHIER_LISSAGE);
    ASSERT_TRUE(relu);
    EXPECT_EQ(gdk_pixbuf_get_width(relu.get()), 20);
}

TEST_F(Canny, NoiseReductionFastMatchesReference) {
    PixbufPtr sources[] = {load_test_photo("astronaut-small-alpha.png"), make_noise(37, 23, 9)};
    for (const PixbufPtr& source : sources) {
        ASSERT_TRUE(source);
        GdkPixbuf* src = source.get();
        const int w = gdk_pixbuf_get_width(src), h = gdk_pixbuf_get_height(src);
        for (auto [dw, dh, alpha] : {std::tuple{w, h, false}, {w - 5, h / 2, true}, {w + 4, h + 3, false}}) {
            PixbufPtr ref = make_noise(dw, dh, 8, alpha), fast = copy_of(ref.get());
            reference::noise_reduction(src, ref.get());
            noise_reduction(src, fast.get());
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(), "noise_reduction " + std::to_string(dw) + "x" +
                                                               std::to_string(dh)));
        }
        // In place, later pixels see replaced neighbours: the reference's result.
        PixbufPtr ref = copy_of(src), fast = copy_of(src);
        reference::noise_reduction(ref.get(), ref.get());
        noise_reduction(fast.get(), fast.get());
        EXPECT_TRUE(same_pixels(ref.get(), fast.get(), "noise_reduction in place"));
    }
}

// Pictures that reach the special cases of the fast smoothing's integer
// sums: flat areas, where the remainder of the sum is 0 and the double
// terms decide (and often round one unit down), pictures narrower or lower
// than the window, alpha rows. Every blur kernel (and the identity, whose
// factor is exact) against the reference: destination and stage pictures.
struct PictureLissage {
    const char* nom;
    int w, h;
    bool alpha;
    std::function<Rgb(int, int)> f;
};
const PictureLissage pictures_lissage[] = {
    {"flat 1", 9, 8, false, [](int, int) { return Rgb{1, 1, 1}; }},
    {"flat 128", 9, 8, false, [](int, int) { return Rgb{128, 128, 128}; }},
    {"flat 255 alpha", 9, 8, true, [](int, int) { return Rgb{255, 255, 255}; }},
    {"3x3 flat blocks", 17, 13, false,
     [](int x, int y) {
         const guchar v = static_cast<guchar>((x / 3 * 37 + y / 3 * 91) % 256);
         return Rgb{v, static_cast<guchar>(255 - v), static_cast<guchar>(v / 2)};
     }},
    {"stripes 0/255", 12, 9, false,
     [](int x, int) {
         const guchar v = x % 2 ? 255 : 0;
         return Rgb{v, v, v};
     }},
    {"noise 1x1", 1, 1, false, nullptr},
    {"noise 1x9", 1, 9, false, nullptr},
    {"noise 9x1", 9, 1, true, nullptr},
    {"noise 3x4", 3, 4, false, nullptr},
    {"noise 6x5 alpha", 6, 5, true, nullptr},
};
const FiltreFlou* const noyaux_lissage[] = {&gaussian_blur_canny, &gaussian_blur, &more_blur, &normal_blur,
                                            &slight_blur,         &very_little_blur, &identite};

PixbufPtr picture_lissage(const PictureLissage& p) {
    return p.f ? make_picture(p.w, p.h, p.alpha, p.f) : make_noise(p.w, p.h, p.w * 31 + p.h, p.alpha);
}

class CannySmoothing : public Canny, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(CannySmoothing, FastMatchesReferenceWithItsStagePictures) {
    const auto [k, i] = GetParam();
    const PictureLissage& pic = pictures_lissage[i];
    PixbufPtr src = picture_lissage(pic);
    std::string fichiers[2][3];
    PixbufPtr dst[2];
    for (bool fast : {false, true}) {
        const fs::path ici = dossier_ / (fast ? "fast" : "ref");
        fs::create_directories(ici / "tmp");
        fs::current_path(ici);
        dst[fast] = make_noise(pic.w, pic.h, 3);
        canny(fast, src.get(), dst[fast].get(), noyaux_lissage[k], &filtre_sobel_0, 5, 12);
        const char* noms[3] = {CANNY_FICHIER_LISSAGE, CANNY_FICHIER_DIRECTIONS, CANNY_FICHIER_MAXIMA};
        for (int j = 0; j < 3; ++j) fichiers[fast][j] = bytes_of(ici / noms[j]);
        fs::current_path(dossier_);
    }
    const std::string quoi = std::string(pic.nom) + " blur kernel " + std::to_string(k);
    EXPECT_TRUE(same_pixels(dst[0].get(), dst[1].get(), quoi));
    for (int j = 0; j < 3; ++j) {
        EXPECT_FALSE(fichiers[0][j].empty()) << quoi << " stage picture " << j + 1 << " missing";
        EXPECT_TRUE(fichiers[1][j] == fichiers[0][j]) << quoi << " stage picture " << j + 1 << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(KernelsAndPictures, CannySmoothing,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Range(0, 10)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& i) {
                             std::string n = "kernel" + std::to_string(std::get<0>(i.param)) + "_" +
                                             pictures_lissage[std::get<1>(i.param)].nom;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Noise reduction on pictures smaller than its window and on alpha rows,
// into destinations of the same size, smaller and larger.
class NoiseReductionSizes : public ::testing::TestWithParam<int> {};

TEST_P(NoiseReductionSizes, FastMatchesReference) {
    const PictureLissage& pic = pictures_lissage[GetParam()];
    PixbufPtr src = picture_lissage(pic);
    for (auto [dw, dh, alpha] : {std::tuple{pic.w, pic.h, false}, {pic.w + 2, pic.h + 1, true},
                                 {std::max(1, pic.w - 1), std::max(1, pic.h - 2), false}}) {
        PixbufPtr ref = make_noise(dw, dh, 6, alpha), fast = copy_of(ref.get());
        reference::noise_reduction(src.get(), ref.get());
        noise_reduction(src.get(), fast.get());
        EXPECT_TRUE(same_pixels(ref.get(), fast.get(), std::string("noise_reduction of ") + pic.nom + " into " +
                                                           std::to_string(dw) + "x" + std::to_string(dh)));
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, NoiseReductionSizes, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& i) {
                             std::string n = pictures_lissage[i.param].nom;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Without memory for the work arrays both versions say which array failed
// and leave the destination as it was. Run in a child whose address space
// is capped just above what it already uses. The destination has alpha, so
// that the fast version cannot keep its state bytes in it.
void canny_sans_memoire(bool fast) {
    PixbufPtr src = make_noise(2000, 2000, 3);
    PixbufPtr dst = make_noise(2000, 2000, 4, true), avant = copy_of(dst.get());
    cap_address_space_near_current_use();
    canny(fast, src.get(), dst.get(), &gaussian_blur_canny, &filtre_sobel_0, 10, 15);
    std::_Exit(same_pixels(avant.get(), dst.get(), "") ? 0 : 3);
}

TEST_F(Canny, WorkArraysThatCannotBeAllocatedLeaveTheDestinationUnchanged) {
    SKIP_WITHOUT_ADDRESS_SPACE_CAP();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool fast : {false, true})
        EXPECT_EXIT(canny_sans_memoire(fast), ::testing::ExitedWithCode(0),
                    "Erreur allocation memoire pout theta: Cannot allocate memory")
            << version(fast);
}

}  // namespace
