#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/noyaux.h"
#include "filtres/reference.h"
#include "test_util.h"

namespace {

using CartoonN = void (*)(GdkPixbuf*, GdkPixbuf*, guchar, const Filtre*, int);
using Cartoon1 = void (*)(GdkPixbuf*, GdkPixbuf*, guchar, const Filtre*);

struct VersionN {
    std::string nom;
    CartoonN run;
};
struct Version1 {
    std::string nom;
    Cartoon1 run;
};
const VersionN versions_n[] = {{"reference::effet_cartoon_n", reference::effet_cartoon_n},
                               {"effet_cartoon_n", effet_cartoon_n}};
const Version1 versions_1[] = {{"reference::effet_cartoon", reference::effet_cartoon},
                               {"effet_cartoon", effet_cartoon}};

// The posterised picture the effect keeps away from strong edges.
PixbufPtr posterise(GdkPixbuf* src, guchar niveau) {
    PixbufPtr p = copy_of(src);
    reference::pastelliser_round(src, p.get(), niveau);
    return p;
}

// With a kernel of a single centre weight 1 the edge picture is the source
// itself, so each source colour is its own edge value.
TEST(Cartoon, StrongEdgesComeOutInvertedOthersKeepPastel) {
    Filtre identite = {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    struct Cas {
        Rgb source, attendu;
    } cas[] = {
        {{200, 200, 127}, {200, 200, 120}},  // blue below 128: not strong, pastel (level 40)
        {{127, 200, 200}, {120, 200, 200}},
        {{128, 128, 128}, {127, 127, 127}},
        {{255, 255, 255}, {0, 0, 0}},
        {{128, 255, 130}, {127, 0, 125}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Cas& c : cas)
        for (const VersionN& v : versions_n) {
            PixbufPtr src = make_uniform(6, 5, c.source);
            PixbufPtr dst = make_noise(6, 5, 1);
            sortie_de([&] { v.run(src.get(), dst.get(), 40, &identite, 1); });
            EXPECT_TRUE(same_pixels(make_uniform(6, 5, c.attendu).get(), dst.get(),
                                    v.nom + " level 40, edge " + rgb_text(c.source)));
        }
}

// All kernels sum to zero: no strong edge inside a uniform picture, which is
// posterised there; the borders, where part of the kernel is missing, may be
// dark. Without kernels there are no edges at all.
TEST(Cartoon, UniformPictureIsPosterisedInsideAndCountZeroEverywhere) {
    const int w = 12, h = 9;
    PixbufPtr src = make_uniform(w, h, {100, 150, 200});
    const Rgb pastel = {80, 160, 200};  // level 40: remainder 20 goes down, 30 up
    auto interieur_posterise = [&](GdkPixbuf* dst, const std::string& what) {
        for (int x = 1; x + 1 < w; ++x)
            for (int y = 1; y + 1 < h; ++y)
                EXPECT_EQ(rgb_text(pixel(dst, x, y)), rgb_text(pastel)) << what << " pixel (" << x << ", " << y << ")";
    };
    for (int base : {BASE_SOBEL, BASE_KIRSCH})
        for (const VersionN& v : versions_n) {
            const std::vector<Filtre> f = famille(base);
            PixbufPtr dst = make_noise(w, h, 2);
            sortie_de([&] { v.run(src.get(), dst.get(), 40, f.data(), 8); });
            interieur_posterise(dst.get(), v.nom + " family " + std::to_string(base));
        }
    for (const Version1& v : versions_1) {
        PixbufPtr dst = make_noise(w, h, 3);
        v.run(src.get(), dst.get(), 40, &filtre_kirsch_3);
        interieur_posterise(dst.get(), v.nom + " kirsch_3");
    }
    PixbufPtr bruit = make_noise(w, h, 4);
    for (const VersionN& v : versions_n) {
        PixbufPtr dst = make_noise(w, h, 5);
        sortie_de([&] { v.run(bruit.get(), dst.get(), 30, &filtre_sobel_0, 0); });
        EXPECT_TRUE(same_pixels(posterise(bruit.get(), 30).get(), dst.get(), v.nom + " count 0, level 30"));
    }
}

// A level of 0 posterises nothing; the pastel picture then stays as it was
// created, which must be a defined colour (black), not leftover memory.
TEST(Cartoon, LevelZeroGivesBlackInsteadOfUninitialisedPastel) {
    PixbufPtr src = make_uniform(40, 30, {90, 60, 30});  // no strong edge anywhere
    for (const VersionN& v : versions_n) {
        PixbufPtr dst = make_noise(40, 30, 13);
        sortie_de([&] { v.run(src.get(), dst.get(), 0, &filtre_sobel_0, 1); });
        EXPECT_TRUE(same_pixels(make_uniform(40, 30, {0, 0, 0}).get(), dst.get(), v.nom + " level 0"));
    }
    for (const Version1& v : versions_1) {
        PixbufPtr dst = make_noise(40, 30, 14);
        v.run(src.get(), dst.get(), 0, &filtre_laplacien_carre);
        EXPECT_EQ(rgb_text(pixel(dst.get(), 20, 15)), rgb_text({0, 0, 0})) << v.nom << " level 0";
    }
}

// The multi-kernel effect prints the edge pass's trace once; the single
// kernel one prints nothing.
TEST(Cartoon, TracesOnStandardOutput) {
    PixbufPtr src = make_noise(7, 6, 6);
    PixbufPtr dst = make_noise(7, 6, 7);
    const std::vector<Filtre> f = famille(BASE_SOBEL);
    for (const VersionN& v : versions_n)
        EXPECT_EQ(sortie_de([&] { v.run(src.get(), dst.get(), 40, f.data(), 8); }), "contour_n()\n") << v.nom;
    for (const Version1& v : versions_1)
        EXPECT_EQ(sortie_de([&] { v.run(src.get(), dst.get(), 40, &filtre_sobel_0); }), "") << v.nom;
}

// Both work pictures are complete before the destination is written, so the
// source may be the destination.
TEST(Cartoon, SamePictureGivesTwoPictureResult) {
    PixbufPtr photo = load_test_photo("chelsea.png");
    ASSERT_TRUE(photo);
    const std::vector<Filtre> f = famille(BASE_PREWITT_A);
    for (const VersionN& v : versions_n) {
        PixbufPtr deux = make_noise(451, 300, 8), meme = copy_of(photo.get());
        sortie_de([&] {
            v.run(photo.get(), deux.get(), 50, f.data(), 8);
            v.run(meme.get(), meme.get(), 50, f.data(), 8);
        });
        EXPECT_TRUE(same_pixels(deux.get(), meme.get(), v.nom + " in place"));
    }
    for (const Version1& v : versions_1) {
        PixbufPtr deux = make_noise(451, 300, 9), meme = copy_of(photo.get());
        v.run(photo.get(), deux.get(), 50, &filtre_sobel_2);
        v.run(meme.get(), meme.get(), 50, &filtre_sobel_2);
        EXPECT_TRUE(same_pixels(deux.get(), meme.get(), v.nom + " in place"));
    }
}

TEST(CartoonFast, MatchesReferenceOnPhotographsAndDestinations) {
    struct Cas {
        const char* photo;
        int famille;
        int noyau;
        guchar niveau;
    } cas[] = {
        {"chelsea.png", BASE_SOBEL, 13, 40},
        {"coffee.png:250,150,120x90", BASE_KIRSCH, 45, 70},
        {"astronaut-small-alpha.png:30,40,90x70", BASE_SCHARR, 1, 10},
    };
    for (const Cas& c : cas) {
        PixbufPtr src = load_test_photo(c.photo);
        ASSERT_TRUE(src);
        const int w = gdk_pixbuf_get_width(src.get()), h = gdk_pixbuf_get_height(src.get());
        const std::vector<Filtre> f = famille(c.famille);
        Filtre k;
        get_filtre(c.noyau, &k);
        // Same size, with and without alpha; smaller with alpha; larger (its
        // extra pixels must stay).
        for (auto [dw, dh, alpha] :
             {std::tuple{w, h, false}, {w, h, true}, {w - 9, h / 2, true}, {w + 4, h + 3, false}}) {
            const std::string what = std::string(c.photo) + " level " + std::to_string(c.niveau) + ", destination " +
                                     std::to_string(dw) + "x" + std::to_string(dh);
            PixbufPtr ref = make_noise(dw, dh, 10, alpha), fast = copy_of(ref.get());
            sortie_de([&] {
                reference::effet_cartoon_n(src.get(), ref.get(), c.niveau, f.data(), 8);
                effet_cartoon_n(src.get(), fast.get(), c.niveau, f.data(), 8);
            });
            EXPECT_TRUE(same_pixels(ref.get(), fast.get(), "effet_cartoon_n, family " + std::to_string(c.famille) +
                                                                ", " + what));
            reference::effet_cartoon(src.get(), ref.get(), c.niveau, &k);
            effet_cartoon(src.get(), fast.get(), c.niveau, &k);
            EXPECT_TRUE(
                same_pixels(ref.get(), fast.get(), "effet_cartoon, kernel " + std::to_string(c.noyau) + ", " + what));
        }
    }
}

// A destination that is another picture object over the source's own pixels
// (a view of all of it) is the same picture: the two-picture result.
TEST(CartoonFast, DestinationViewingTheSourcesPixels) {
    PixbufPtr photo = load_test_photo("chelsea.png");
    ASSERT_TRUE(photo);
    const int w = gdk_pixbuf_get_width(photo.get()), h = gdk_pixbuf_get_height(photo.get());
    const std::vector<Filtre> f = famille(BASE_SOBEL);
    PixbufPtr deux = make_noise(w, h, 12), src = copy_of(photo.get());
    PixbufPtr vue(gdk_pixbuf_new_subpixbuf(src.get(), 0, 0, w, h));
    sortie_de([&] {
        reference::effet_cartoon_n(photo.get(), deux.get(), 40, f.data(), 8);
        effet_cartoon_n(src.get(), vue.get(), 40, f.data(), 8);
    });
    EXPECT_TRUE(same_pixels(deux.get(), vue.get(), "effet_cartoon_n into a view of its source"));
}

// A missing source or destination ends the program with status 1 and its
// message; with both missing, the source is named.
TEST(CartoonDeathTest, MissingPictureEndsProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PixbufPtr p = make_noise(4, 4, 11);
    const std::vector<Filtre> f = famille(BASE_SOBEL);
    for (const VersionN& v : versions_n) {
        EXPECT_EXIT(v.run(nullptr, p.get(), 40, f.data(), 8), testing::ExitedWithCode(1),
                    "^Erreur: pixbuf_src existe pas\n$")
            << v.nom;
        EXPECT_EXIT(v.run(p.get(), nullptr, 40, f.data(), 8), testing::ExitedWithCode(1),
                    "^Erreur: pixbuf_dst existe pas\n$")
            << v.nom;
        EXPECT_EXIT(v.run(nullptr, nullptr, 40, f.data(), 8), testing::ExitedWithCode(1),
                    "^Erreur: pixbuf_src existe pas\n$")
            << v.nom;
    }
    for (const Version1& v : versions_1) {
        EXPECT_EXIT(v.run(nullptr, p.get(), 40, &filtre_sobel_0), testing::ExitedWithCode(1),
                    "^Erreur: pixbuf_src existe pas\n$")
            << v.nom;
        EXPECT_EXIT(v.run(p.get(), nullptr, 40, &filtre_sobel_0), testing::ExitedWithCode(1),
                    "^Erreur: pixbuf_dst existe pas\n$")
            << v.nom;
    }
}

// A work picture that cannot be created (here the source claims a width
// whose rows would not fit in memory) is reported with its size, and the
// user's destination is left as it was instead of being filled from a
// missing picture.
TEST(Cartoon, WorkPictureThatCannotBeCreatedLeavesDestinationUnchanged) {
    static guchar octets[64] = {};
    PixbufPtr geante(
        gdk_pixbuf_new_from_data(octets, GDK_COLORSPACE_RGB, FALSE, 8, 1 << 30, 1, 4, nullptr, nullptr));
    if (!geante) GTEST_SKIP() << "this gdk-pixbuf refuses the oversized source";
    const std::vector<Filtre> f = famille(BASE_SOBEL);
    const std::string message = "Erreur: impossible de creer une image de travail de 1073741824 x 1 pixels\n";
    auto verifier = [&](const std::string& nom, const std::function<void(GdkPixbuf*)>& run) {
        PixbufPtr dst = make_noise(5, 4, 12), avant = copy_of(dst.get());
        testing::internal::CaptureStderr();
        const std::string sortie = sortie_de([&] { run(dst.get()); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message) << nom;
        EXPECT_EQ(sortie, "") << nom << ": no edge pass without its work picture";
        EXPECT_TRUE(same_pixels(avant.get(), dst.get(), nom + " without work pictures"));
    };
    for (const VersionN& v : versions_n)
        verifier(v.nom, [&](GdkPixbuf* dst) { v.run(geante.get(), dst, 40, f.data(), 8); });
    for (const Version1& v : versions_1)
        verifier(v.nom, [&](GdkPixbuf* dst) { v.run(geante.get(), dst, 40, &filtre_sobel_0); });
}

}  // namespace
