#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/noyaux.h"
#include "filtres/reference.h"
#include "test_util.h"

namespace {

using Simple = void (*)(GdkPixbuf*, GdkPixbuf*, const Filtre*);
using Multi = void (*)(GdkPixbuf*, GdkPixbuf*, const Filtre*, int);

// A filter of this file under test, reference or fast, called with a kernel list.
struct Version {
    std::string nom;
    std::function<void(GdkPixbuf*, GdkPixbuf*, const Filtre*, int)> run;
};

Version simple(const std::string& nom, Simple f) {
    return {nom, [f](GdkPixbuf* s, GdkPixbuf* d, const Filtre* k, int) { f(s, d, k); }};
}
Version multi(const std::string& nom, Multi f) { return {nom, f}; }

// Both versions of each operation.
std::vector<Version> versions(const std::string& operation) {
    if (operation == "contour") return {simple("reference::contour", reference::contour), simple("contour", contour)};
    if (operation == "contour_max")
        return {simple("reference::contour_max", reference::contour_max), simple("contour_max", contour_max)};
    if (operation == "contour2")
        return {simple("reference::contour2", reference::contour2), simple("contour2", contour2)};
    return {multi("reference::contour_n", reference::contour_n), multi("contour_n", contour_n)};
}

const Filtre& noyau(int id) {
    static Filtre table[NB_FILTRES];
    get_filtre(id, &table[id]);
    return table[id];
}

// Expected picture given as a function of (x, y); names the pixel on failure.
::testing::AssertionResult pixels_are(GdkPixbuf* p, const std::function<Rgb(int, int)>& expected,
                                      const std::string& what) {
    PixbufPtr e = make_picture(gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p), false, expected);
    return same_pixels(e.get(), p, what);
}

Rgb gris(guchar v) { return {v, v, v}; }

// ---- Worked examples ---------------------------------------------------------

// Uniform grey 100 under Sobel 0 with the anchored window: the right column
// of the window (weights -1 -2 -1) falls outside in the last two columns,
// leaving 1 + 2 + 1 = 400 (cut to 255), or just the weight 1 on the last row.
TEST(Contour, UniformGreyLeavesOnlyTheLastTwoColumnsUnderSobel0) {
    const int w = 9, h = 7;
    for (const Version& v : versions("contour")) {
        PixbufPtr src = make_uniform(w, h, gris(100));
        PixbufPtr dst = make_noise(w, h, 1);
        v.run(src.get(), dst.get(), &filtre_sobel_0, 1);
        EXPECT_TRUE(pixels_are(
            dst.get(),
            [&](int x, int y) { return x < w - 2 ? gris(0) : y == h - 1 ? gris(100) : gris(255); },
            v.nom + " sobel_0 uniform 100"));
    }
}

// White left, black right (and the swap) across a vertical boundary at x = 5.
// Sobel 0 adds the window's left column and subtracts its right column, so
// the two white columns before the boundary are edges; the swapped picture
// gives negative sums, which are cut to 0, not made absolute.
TEST(Contour, VerticalBoundaryIsSeenOnlyWhiteToBlack) {
    const int w = 10, h = 6, bord = 5;
    for (const Version& v : versions("contour")) {
        for (bool blanc_a_gauche : {true, false}) {
            PixbufPtr src = make_picture(w, h, false, [&](int x, int) {
                return gris((x < bord) == blanc_a_gauche ? 255 : 0);
            });
            PixbufPtr dst = make_noise(w, h, 2);
            v.run(src.get(), dst.get(), &filtre_sobel_0, 1);
            // The last two columns and rows see part of the kernel only; the
            // boundary is checked away from them.
            PixView d(dst.get());
            for (int y = 0; y < h - 2; ++y)
                for (int x = 0; x < w - 2; ++x) {
                    const guchar attendu = blanc_a_gauche && (x == bord - 2 || x == bord - 1) ? 255 : 0;
                    EXPECT_EQ(rgb_text(pixel(dst.get(), x, y)), rgb_text(gris(attendu)))
                        << v.nom << " sobel_0, white " << (blanc_a_gauche ? "left" : "right") << ", pixel (" << x
                        << ", " << y << ")";
                }
        }
    }
}

// The kernel's layout over the picture, for every operation: a single bright
// pixel under a kernel whose nine weights all differ shows, at each pixel
// around it, which weight met it. F[r][c] must weigh the neighbour r columns
// right and c rows down of the window's corner (anchored) or of (x-1, y-1)
// (centred). A transposed, mirrored or shifted layout fails here.
TEST(Contour, ImpulseResponseShowsKernelLayoutForEveryOperation) {
    const Filtre f = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const int w = 8, h = 7, px = 4, py = 3;
    const Rgb v = {4, 7, 9};
    PixbufPtr src = make_picture(w, h, false, [&](int x, int y) { return x == px && y == py ? v : Rgb{0, 0, 0}; });
    // Weight of kernel cell (r, c), or 0 outside the kernel.
    auto k = [&](int r, int c) { return r >= 0 && r < 3 && c >= 0 && c < 3 ? f[r][c] : 0.0f; };
    auto par_canal = [&](const std::function<int(int)>& canal) {
        return Rgb{guchar(canal(v[0])), guchar(canal(v[1])), guchar(canal(v[2]))};
    };
    struct Cas {
        std::string operation;
        std::function<Rgb(int, int)> attendu;
    };
    const std::vector<Cas> cas = {
        {"contour", [&](int x, int y) { return par_canal([&](int c) { return int(c * k(px - x, py - y)); }); }},
        {"contour_n",
         [&](int x, int y) { return par_canal([&](int c) { return int(c * k(px - x + 1, py - y + 1)); }); }},
        {"contour2",
         [&](int x, int y) {
             const int r = px - x + 1, c = py - y + 1;
             return par_canal([&](int ch) {
                 const double a = ch * k(r, c), b = ch * k(c, r);
                 return int(static_cast<float>(std::sqrt(a * a + b * b)));
             });
         }},
        {"contour_max",
         [&](int x, int y) {
             // Means of the kernel, its transpose and its quarter turn.
             const int r = px - x, c = py - y;
             const float s = (float(v[0]) + float(v[1]) + float(v[2])) / 3.0f;
             const float ma = s * k(r, c), mb = s * k(c, r), mc = s * k(2 - c, r);
             if (ma > mb && ma > mc && ma != 0.0f) return gris(255);
             return par_canal([&](int ch) { return int(ch * k(r, c)); });
         }},
    };
    for (const Cas& c : cas)
        for (const Version& ver : versions(c.operation)) {
            PixbufPtr dst = make_noise(w, h, 3);
            testing::internal::CaptureStdout();
            ver.run(src.get(), dst.get(), &f, 1);
            testing::internal::GetCapturedStdout();
            EXPECT_TRUE(pixels_are(dst.get(), c.attendu, ver.nom + " impulse under {{1,2,3},{4,5,6},{7,8,9}}"));
        }
}

// ---- contour_n ----------------------------------------------------------------

// Responses combine as the Euclidean norm of the cut responses. Kernels with
// only a centre weight give a known response on a uniform picture (10).
TEST(ContourN, CombinesCutResponsesAsEuclideanNorm) {
    struct Cas {
        std::vector<float> centres;
        guchar attendu;
    } cas[] = {
        {{10, 10}, 141},   // 100 and 100
        {{20, 20}, 255},   // 200 and 200: norm 282.8 is cut
        {{18, 24}, 255},   // 180 and 240: norm 300 is cut
        {{3, 4}, 50},      // 30 and 40
        {{30}, 255},       // 300 counts as 255
        {{30, 4}, 255},    // 255 and 40: 258.1 cut
        {{-5, 4}, 40},     // a negative response is cut to 0, not squared
        {{2.55f, 0}, 25},  // 25.5 truncated
    };
    for (const Cas& c : cas) {
        std::vector<Filtre> k(c.centres.size());
        for (std::size_t i = 0; i < k.size(); ++i) {
            for (auto& ligne : k[i])
                for (float& p : ligne) p = 0;
            k[i][1][1] = c.centres[i];
        }
        for (const Version& v : versions("contour_n")) {
            PixbufPtr src = make_uniform(5, 4, gris(10));
            PixbufPtr dst = make_noise(5, 4, 4);
            testing::internal::CaptureStdout();
            v.run(src.get(), dst.get(), k.data(), static_cast<int>(k.size()));
            testing::internal::GetCapturedStdout();
            std::string centres;
            for (float p : c.centres) centres += std::to_string(p) + " ";
            EXPECT_TRUE(pixels_are(dst.get(), [&](int, int) { return gris(c.attendu); },
                                   v.nom + " centre weights " + centres));
        }
    }
}

// The trace comes once per call, before any work, whatever the arguments;
// with no kernel every pixel is black.
TEST(ContourN, PrintsTraceOnceAndCountZeroGivesBlack) {
    for (const Version& v : versions("contour_n")) {
        PixbufPtr src = make_noise(6, 5, 5);
        PixbufPtr dst = make_noise(6, 5, 6);
        testing::internal::CaptureStdout();
        v.run(src.get(), dst.get(), &filtre_sobel_0, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "contour_n()\n") << v.nom;
        EXPECT_TRUE(pixels_are(dst.get(), [](int, int) { return gris(0); }, v.nom + " count 0"));

        testing::internal::CaptureStdout();
        v.run(nullptr, dst.get(), &filtre_sobel_0, 1);
        v.run(src.get(), nullptr, &filtre_sobel_0, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "contour_n()\ncontour_n()\n") << v.nom << " null pictures";
    }
}

// Uniform picture under the quick mask with the centred window: every border
// loses some negative corner weights, corners lose three.
TEST(ContourN, UniformPictureLightsAllFourBorders) {
    const int w = 7, h = 6;
    for (const Version& v : versions("contour_n")) {
        PixbufPtr src = make_uniform(w, h, gris(100));
        PixbufPtr dst = make_noise(w, h, 7);
        testing::internal::CaptureStdout();
        v.run(src.get(), dst.get(), &filtre_quick, 1);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(pixels_are(
            dst.get(),
            [&](int x, int y) {
                const bool bord_x = x == 0 || x == w - 1, bord_y = y == 0 || y == h - 1;
                return gris(bord_x && bord_y ? 255 : bord_x || bord_y ? 200 : 0);
            },
            v.nom + " quick mask on uniform 100"));
    }
}

// With one kernel, contour_n centres the window where contour anchors it:
// the same response, one pixel further right and down.
TEST(ContourN, OneKernelIsContourShiftedByOnePixel) {
    PixbufPtr src = make_noise(23, 17, 8);
    for (int id : {11, 36, 44}) {
        PixbufPtr a = make_noise(23, 17, 9), n = make_noise(23, 17, 9);
        contour(src.get(), a.get(), &noyau(id));
        testing::internal::CaptureStdout();
        contour_n(src.get(), n.get(), &noyau(id), 1);
        testing::internal::GetCapturedStdout();
        for (int x = 0; x + 2 < 23; ++x)
            for (int y = 0; y + 2 < 17; ++y)
                ASSERT_EQ(rgb_text(pixel(n.get(), x + 1, y + 1)), rgb_text(pixel(a.get(), x, y)))
                    << "kernel " << id << ": contour_n at (" << x + 1 << ", " << y + 1 << ") vs contour at (" << x
                    << ", " << y << ")";
    }
}

// ---- contour_max -----------------------------------------------------------------

// Kernels picking a single neighbour make the first pass predictable: with
// only F[0][0] the kernel and its transpose give the same response, so
// nothing dominates and the first pass copies the source.
struct UnSeul {
    Filtre f = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    UnSeul(int r, int c) { f[r][c] = 1; }
};

TEST(ContourMax, SecondPassWhitensNearWhiteNextToWhiteWithoutSpreading) {
    const UnSeul copie(0, 0);
    struct Cas {
        std::string nom;
        Rgb pixel;
        int blanc_dx, blanc_dy;  // where a white pixel sits, relative to (2, 2)
        Rgb attendu;
    } cas[] = {
        {"(210,210,210) right of white", {210, 210, 210}, 1, 0, gris(255)},
        {"(210,210,210) white two below", {210, 210, 210}, 0, 2, gris(255)},
        {"(210,210,210) white two right two below", {210, 210, 210}, 2, 2, gris(255)},
        {"(210,210,210) white three right", {210, 210, 210}, 3, 0, gris(210)},
        {"(210,210,210) white to the left", {210, 210, 210}, -1, 0, gris(210)},
        {"(210,210,210) white above", {210, 210, 210}, 0, -1, gris(210)},
        {"(255,200,200) has a 255 channel", {255, 200, 200}, 1, 0, {255, 200, 200}},
        {"(201,201,200) mean 200", {201, 201, 200}, 1, 0, {201, 201, 200}},
        {"(202,201,201) mean 201", {202, 201, 201}, 1, 0, gris(255)},
    };
    for (const Cas& c : cas) {
        const int w = 9, h = 8;
        PixbufPtr src = make_picture(w, h, false, [&](int x, int y) {
            if (x == 2 + c.blanc_dx && y == 2 + c.blanc_dy) return gris(255);
            if (x == 2 && y == 2) return c.pixel;
            return gris(90);
        });
        for (const Version& v : versions("contour_max")) {
            PixbufPtr dst = make_noise(w, h, 10);
            v.run(src.get(), dst.get(), &copie.f, 1);
            EXPECT_EQ(rgb_text(pixel(dst.get(), 2, 2)), rgb_text(c.attendu)) << v.nom << ": " << c.nom;
        }
    }
    // A run of near-white pixels before a white one: only the two within the
    // window turn white; the third still sees the first pass's 210.
    PixbufPtr src = make_picture(9, 3, false, [](int x, int) { return gris(x == 6 ? 255 : x >= 1 ? 210 : 90); });
    for (const Version& v : versions("contour_max")) {
        PixbufPtr dst = make_noise(9, 3, 11);
        v.run(src.get(), dst.get(), &copie.f, 1);
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(rgb_text(pixel(dst.get(), x, 0)), rgb_text(gris(x == 0 ? 90 : x >= 4 ? 255 : 210)))
                << v.nom << " run of 210 before white, pixel (" << x << ", 0)";
    }
}

// First pass: white only where the kernel strictly dominates both other
// orientations with a non-zero mean.
TEST(ContourMax, FirstPassPaintsWhiteOnlyWhereKernelDominates) {
    const int w = 10, h = 6, bord = 5;
    PixbufPtr vertical = make_picture(w, h, false, [&](int x, int) { return gris(x < bord ? 255 : 0); });
    PixbufPtr horizontal = make_picture(w, h, false, [&](int, int y) { return gris(y < 3 ? 255 : 0); });
    PixbufPtr uniforme = make_uniform(w, h, {100, 150, 200});
    for (const Version& v : versions("contour_max")) {
        // Sobel 0 sees the vertical boundary, its transpose and quarter turn do not.
        PixbufPtr dst = make_noise(w, h, 12);
        v.run(vertical.get(), dst.get(), &filtre_sobel_0, 1);
        for (int y = 0; y < h - 2; ++y)
            for (int x = 0; x < w - 2; ++x)
                EXPECT_EQ(rgb_text(pixel(dst.get(), x, y)), rgb_text(gris(x == 3 || x == 4 ? 255 : 0)))
                    << v.nom << " sobel_0 vertical boundary, pixel (" << x << ", " << y << ")";
        // A horizontal boundary is the transpose's: the kernel's own 0 is kept.
        dst = make_noise(w, h, 13);
        v.run(horizontal.get(), dst.get(), &filtre_sobel_0, 1);
        for (int y = 0; y < h - 2; ++y)
            for (int x = 0; x < w - 2; ++x)
                EXPECT_EQ(rgb_text(pixel(dst.get(), x, y)), rgb_text(gris(0)))
                    << v.nom << " sobel_0 horizontal boundary, pixel (" << x << ", " << y << ")";
        // Uniform: zero mean inside, so black.
        dst = make_noise(w, h, 14);
        v.run(uniforme.get(), dst.get(), &filtre_sobel_0, 1);
        EXPECT_EQ(rgb_text(pixel(dst.get(), 3, 2)), rgb_text(gris(0))) << v.nom << " uniform";
        // Equal means (kernel = transpose) are not dominance: the response is kept.
        const UnSeul copie(0, 0);
        dst = make_noise(w, h, 15);
        v.run(uniforme.get(), dst.get(), &copie.f, 1);
        EXPECT_EQ(rgb_text(pixel(dst.get(), 3, 2)), rgb_text({100, 150, 200})) << v.nom << " equal means";
        // Only F[2][0]: the kernel takes (x + 2, y), the quarter turn (x, y).
        const UnSeul droite(2, 0);
        PixbufPtr src = make_picture(w, h, false, [](int x, int y) { return gris(x == 4 && y == 1 ? 60 : 30); });
        dst = make_noise(w, h, 16);
        v.run(src.get(), dst.get(), &droite.f, 1);
        EXPECT_EQ(rgb_text(pixel(dst.get(), 2, 1)), rgb_text(gris(255))) << v.nom << " F[2][0] dominates at (2, 1)";
        EXPECT_EQ(rgb_text(pixel(dst.get(), 4, 1)), rgb_text(gris(30))) << v.nom << " quarter turn wins at (4, 1)";
    }
}

// ---- Same picture as source and destination -----------------------------------------

// contour and contour_max read only pixels not yet written, so in place they
// equal the two-picture result; contour_n and contour2 read replaced pixels
// on the left and above, so they differ, and the fast version must follow
// the visiting order exactly.
TEST(ContourSamePicture, InPlaceFollowsVisitingOrder) {
    PixbufPtr photo = load_test_photo("chelsea.png");
    ASSERT_TRUE(photo);
    // Small pictures run on one thread; these larger ones (wide, and tall
    // with alpha) run the parallel in-place order over many tiles.
    PixbufPtr petit = make_noise(31, 26, 17, true);
    PixbufPtr large = make_noise(260, 140, 27);
    PixbufPtr haut = make_noise(60, 600, 28, true);
    const std::vector<Filtre> sobel = famille(BASE_SOBEL);
    struct Cas {
        std::string operation;
        const Filtre* k;
        int count;
        bool egal_deux_images;
    } cas[] = {
        {"contour", &noyau(12), 1, true},
        {"contour_max", &noyau(44), 1, true},
        {"contour2", &noyau(13), 1, false},
        {"contour_n", &noyau(36), 1, false},
        {"contour_n", sobel.data(), 8, false},
    };
    for (GdkPixbuf* src : {photo.get(), petit.get(), large.get(), haut.get()})
        for (const Cas& c : cas) {
            std::vector<Version> v = versions(c.operation);
            PixbufPtr deux = make_noise(gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), 18);
            PixbufPtr ref = copy_of(src), fast = copy_of(src);
            testing::internal::CaptureStdout();
            v[0].run(src, deux.get(), c.k, c.count);
            v[0].run(ref.get(), ref.get(), c.k, c.count);
            v[1].run(fast.get(), fast.get(), c.k, c.count);
            const std::string trace = testing::internal::GetCapturedStdout();
            const std::string what = c.operation + " in place, " + std::to_string(c.count) + " kernel(s)";
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(), "fast vs reference, " + what));
            if (c.egal_deux_images) {
                EXPECT_TRUE(same_pixels(deux.get(), ref.get(), "two pictures vs " + what));
            } else {
                EXPECT_FALSE(same_pixels(deux.get(), ref.get(), what)) << what << " should differ from two pictures";
            }
            if (c.operation == "contour_n") {
                EXPECT_EQ(trace, "contour_n()\ncontour_n()\ncontour_n()\n");
            }
        }
}

// ---- Fast versions against the reference ---------------------------------------------

// A kernel with fractional weights: sums in another order or precision round
// differently.
const Filtre fractionnaire = {{0.1f, -0.7f, 0.33f}, {1.9f, 0.0f, -2.2f}, {0.05f, 3.3f, -1.1f}};

void compare(const std::string& operation, GdkPixbuf* src, GdkPixbuf* dst_modele, const Filtre* k, int count,
             const std::string& what) {
    std::vector<Version> v = versions(operation);
    PixbufPtr ref = copy_of(dst_modele), fast = copy_of(dst_modele);
    testing::internal::CaptureStdout();
    v[0].run(src, ref.get(), k, count);
    v[1].run(src, fast.get(), k, count);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(ref.get(), fast.get(), v[1].nom + " " + what));
}

// Every kernel of the library and a fractional one, on a small noise picture
// with alpha (odd width: rows are padded) and destinations of other sizes.
TEST(ContourFast, MatchesReferenceForEveryKernelOnNoise) {
    PixbufPtr src = make_noise(37, 23, 19, true);
    PixbufPtr memes = make_noise(37, 23, 20);
    PixbufPtr petite = make_noise(30, 21, 21, true);
    PixbufPtr grande = make_uniform(41, 27, gris(255));  // white beyond the source: contour_max's window sees it
    PixbufPtr etroite = make_noise(2, 1, 22);
    std::vector<const Filtre*> k;
    for (int id = 0; id < NB_FILTRES; ++id) k.push_back(&noyau(id));
    k.push_back(&fractionnaire);
    for (const char* operation : {"contour", "contour_max", "contour2", "contour_n"})
        for (std::size_t i = 0; i < k.size(); ++i)
            for (GdkPixbuf* dst : {memes.get(), petite.get(), grande.get(), etroite.get()})
                compare(operation, src.get(), dst, k[i], 1,
                        "kernel " + std::to_string(i) + ", destination " + std::to_string(gdk_pixbuf_get_width(dst)) +
                            "x" + std::to_string(gdk_pixbuf_get_height(dst)));
}

// Photographs (each kernel family on one of them; contour_n with the eight
// kernels of a family) and tiny pictures where the whole picture is border.
TEST(ContourFast, MatchesReferenceOnPhotographsAndTinyPictures) {
    struct Cas {
        PixbufPtr src;
        std::vector<int> noyaux;
        std::vector<int> familles;
    };
    std::vector<Cas> cas;
    cas.push_back({load_test_photo("chelsea.png"), {0, 12, 37}, {BASE_CROIX, BASE_PREWITT_B}});
    cas.push_back({load_test_photo("coffee.png:250,150,120x90"), {1, 21, 46}, {BASE_SOBEL, BASE_KIRSCH}});
    cas.push_back({load_test_photo("astronaut-small-alpha.png:30,40,90x70"), {2, 4, 30}, {BASE_SCHARR, BASE_PREWITT_A}});
    for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {3, 2}, {1, 9}, {4, 4}})
        cas.push_back({make_noise(w, h, 23), {2, 12, 46}, {BASE_SOBEL, BASE_KIRSCH}});
    for (const Cas& c : cas) {
        ASSERT_TRUE(c.src);
        const int w = gdk_pixbuf_get_width(c.src.get()), h = gdk_pixbuf_get_height(c.src.get());
        const std::string taille = std::to_string(w) + "x" + std::to_string(h);
        PixbufPtr dst = make_noise(w, h, 24);
        for (int id : c.noyaux)
            for (const char* operation : {"contour", "contour_max", "contour2"})
                compare(operation, c.src.get(), dst.get(), &noyau(id), 1,
                        "kernel " + std::to_string(id) + " on " + taille);
        for (int base : c.familles) {
            const std::vector<Filtre> f = famille(base);
            compare("contour_n", c.src.get(), dst.get(), f.data(), 8,
                    "family " + std::to_string(base) + " on " + taille);
        }
        compare("contour_n", c.src.get(), dst.get(), &fractionnaire, 1, "fractional kernel on " + taille);
    }
}

// Pictures that are not pictures: nothing is written, nothing crashes.
TEST(ContourFast, InvalidPicturesWriteNothing) {
    PixbufPtr src = make_noise(8, 8, 25);
    GObject* pas_image = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    GdkPixbuf* faux = reinterpret_cast<GdkPixbuf*>(pas_image);
    for (const char* operation : {"contour", "contour_max", "contour2", "contour_n"})
        for (const Version& v : versions(operation)) {
            PixbufPtr dst = make_noise(8, 8, 26), avant = copy_of(dst.get());
            testing::internal::CaptureStdout();
            v.run(nullptr, dst.get(), &filtre_sobel_0, 1);
            v.run(faux, dst.get(), &filtre_sobel_0, 1);
            v.run(src.get(), nullptr, &filtre_sobel_0, 1);
            v.run(src.get(), faux, &filtre_sobel_0, 1);
            testing::internal::GetCapturedStdout();
            EXPECT_TRUE(same_pixels(avant.get(), dst.get(), v.nom + " with a missing source"));
        }
    g_object_unref(pas_image);
}

}  // namespace
