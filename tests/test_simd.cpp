// The vectorised paths of the fast filters, run with each vector width the
// processor offers, against the reference versions, on pictures chosen for
// the cases those paths treat apart: channel sums the kernel's total divides
// (flat areas, extremes 0 and 255), alpha bytes inside the vector lanes,
// destinations of another pixel size, runs cut at the end of a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/gradient.h"
#include "filtres/algorithmes2.h"
#include "filtres/contour_commun.h"
#include "filtres/noyaux.h"
#include "filtres/parcours_pixels.h"
#include "filtres/reference.h"
#include "filtres/simd.h"
#include "simd_util.h"
#include "test_util.h"

namespace {

// Blocks of 7x5 pixels, each uniform (black, white, a mid grey, a colour)
// or noise, so that interior windows see flat areas, steps between them and
// noise. Alpha bytes, when present, are 77.
PixbufPtr mosaique(int w, int h, bool alpha, std::uint32_t graine) {
    PixbufPtr bruit = make_noise(w, h, graine, false);
    return make_picture(w, h, alpha, [&](int x, int y) {
        switch ((x / 7 + 3 * (y / 5)) % 5) {
            case 0: return Rgb{0, 0, 0};
            case 1: return Rgb{255, 255, 255};
            case 2: return Rgb{128, 128, 128};
            case 3: return Rgb{255, 1, 254};
            default: return pixel(bruit.get(), x, y);
        }
    });
}

struct Image {
    const char* nom;
    int w, h;
    bool alpha_source, alpha_destination;
};

const Image images[] = {
    {"mosaic 531x37", 531, 37, false, false},       // two runs per row, the second short
    {"mosaic 40x30 alpha", 40, 30, true, true},     // alpha bytes inside the lanes
    {"mosaic 41x9 into alpha", 41, 9, false, true}, // destination of another pixel size
    {"mosaic 33x12 alpha into rgb", 33, 12, true, false},
    {"mosaic 6x6", 6, 6, false, false},             // a 2x2 interior
    {"mosaic 70x150", 70, 150, false, false},       // columns taller than one stretch
    {"mosaic 300x120", 300, 120, false, false},     // large enough for several threads
};

std::string image_nom(const Image& i) { return i.nom; }

// ---- blur -------------------------------------------------------------------

struct Flou {
    const char* nom;
    FiltreFlou k;
};

// The library's kernels, and kernels the integer path must refuse or handle
// at its limits: a total of 257 (the largest sum that fits 16 bits), a total
// with no exact 16-bit reciprocal (186), a fractional weight.
std::vector<Flou> noyaux_flou() {
    std::vector<Flou> v;
    auto ajouter = [&v](const char* nom, const FiltreFlou& k) {
        Flou f{nom, {}};
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) f.k[i][j] = k[i][j];
        v.push_back(f);
    };
    ajouter("normal_blur", normal_blur);
    ajouter("slight_blur", slight_blur);
    ajouter("very_little_blur", very_little_blur);
    ajouter("more_blur", more_blur);
    ajouter("gaussian_blur", gaussian_blur);
    ajouter("gaussian_blur_canny", gaussian_blur_canny);
    FiltreFlou total_257 = {};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) total_257[i][j] = 10;
    total_257[2][2] = 17;
    ajouter("total 257", total_257);
    FiltreFlou total_186 = {};
    total_186[2][2] = 170;
    total_186[0][4] = 16;
    ajouter("total 186, one corner", total_186);
    // Symmetric about both axes but not about a diagonal: terms of (a, b)
    // and (b, a) may share a product only in a kernel equal to its transpose.
    FiltreFlou miroirs = {}, miroirs_3x3 = {};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) miroirs[i][j] = 1 + std::abs(i - 2) + 2 * std::abs(j - 2);
    ajouter("mirror images, not its transpose", miroirs);
    for (int i = 1; i < 4; ++i)
        for (int j = 1; j < 4; ++j) miroirs_3x3[i][j] = 1 + 3 * std::abs(i - 2) + std::abs(j - 2);
    ajouter("mirror images in 3x3, not its transpose", miroirs_3x3);
    FiltreFlou fraction = {};
    fraction[1][2] = 0.5;
    fraction[2][2] = 3;
    ajouter("a weight of 0.5", fraction);
    return v;
}

class FlouVectorise : public ::testing::TestWithParam<std::tuple<Simd, int, Image>> {};

TEST_P(FlouVectorise, MatchesReference) {
    const auto [simd, indice, image] = GetParam();
    const Flou f = noyaux_flou()[indice];
    const AvecSimd avec(simd);
    PixbufPtr source = mosaique(image.w, image.h, image.alpha_source, image.w * 7 + image.h);
    PixbufPtr rapide = make_noise(image.w, image.h, 5, image.alpha_destination);
    PixbufPtr attendu = copy_of(rapide.get());
    ::testing::internal::CaptureStdout();
    flou(source.get(), rapide.get(), &f.k);
    reference::flou(source.get(), attendu.get(), &f.k);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(),
                            std::string("flou ") + f.nom + " (" + nom_simd(simd) + ") on " + image.nom));
}

// In place every pixel reads the blurred pixels on its left and above it.
TEST_P(FlouVectorise, InPlaceMatchesReference) {
    const auto [simd, indice, image] = GetParam();
    const Flou f = noyaux_flou()[indice];
    const AvecSimd avec(simd);
    PixbufPtr rapide = mosaique(image.w, image.h, image.alpha_source, image.w * 5 + image.h);
    PixbufPtr attendu = copy_of(rapide.get());
    ::testing::internal::CaptureStdout();
    flou(rapide.get(), rapide.get(), &f.k);
    reference::flou(attendu.get(), attendu.get(), &f.k);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(),
                            std::string("flou in place ") + f.nom + " (" + nom_simd(simd) + ") on " + image.nom));
}

INSTANTIATE_TEST_SUITE_P(
    Noyaux, FlouVectorise,
    ::testing::Combine(::testing::Values(Simd::sse2, Simd::avx2),
                       ::testing::Range(0, static_cast<int>(noyaux_flou().size())), ::testing::ValuesIn(images)),
    [](const ::testing::TestParamInfo<FlouVectorise::ParamType>& i) {
        std::string n = std::string(nom_simd(std::get<0>(i.param))) + "_" + std::to_string(std::get<1>(i.param)) +
                        "_" + image_nom(std::get<2>(i.param));
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// ---- point filters and the copy --------------------------------------------

struct Ponctuel {
    const char* nom;
    void (*rapide)(GdkPixbuf*, GdkPixbuf*);
    void (*reference)(GdkPixbuf*, GdkPixbuf*);
};

// Every table shape: clamped at both ends, steps, masks, a threshold.
const Ponctuel ponctuels[] = {
    {"grey", niveau_de_gris, reference::niveau_de_gris},
    {"bw 127", [](GdkPixbuf* s, GdkPixbuf* d) { noir_et_blanc(s, d, 127); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::noir_et_blanc(s, d, 127); }},
    {"brightness -37.5", [](GdkPixbuf* s, GdkPixbuf* d) { luminosite(s, d, -37.5); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::luminosite(s, d, -37.5); }},
    {"contrast 2.3", [](GdkPixbuf* s, GdkPixbuf* d) { contraste(s, d, 2.3); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::contraste(s, d, 2.3); }},
    {"pastel round 40", [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_round(s, d, 40); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::pastelliser_round(s, d, 40); }},
    {"pastel ceil 7", [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_ceil(s, d, 7); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::pastelliser_ceil(s, d, 7); }},
    {"brightness 80.9", [](GdkPixbuf* s, GdkPixbuf* d) { luminosite(s, d, 80.9); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::luminosite(s, d, 80.9); }},
    {"contrast 1", [](GdkPixbuf* s, GdkPixbuf* d) { contraste(s, d, 1); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::contraste(s, d, 1); }},
    {"pastel floor 32", [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_floor(s, d, 32); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::pastelliser_floor(s, d, 32); }},
    {"quantize 1", [](GdkPixbuf* s, GdkPixbuf* d) { color_quantization(s, d, 1); },
     [](GdkPixbuf* s, GdkPixbuf* d) { reference::color_quantization(s, d, 1); }},
    {"copy", copier_rgb, reference::copier_rgb},
};

class PonctuelVectorise : public ::testing::TestWithParam<std::tuple<Simd, int, Image>> {};

TEST_P(PonctuelVectorise, MatchesReferenceTwoPicturesAndInPlace) {
    const auto [simd, indice, image] = GetParam();
    const Ponctuel& f = ponctuels[indice];
    const AvecSimd avec(simd);
    const std::string quoi = std::string(f.nom) + " (" + nom_simd(simd) + ") on " + image.nom;
    // Noise covers every byte value; the mosaic the extremes.
    PixbufPtr sources[] = {make_noise(image.w, image.h, 17, image.alpha_source),
                           mosaique(image.w, image.h, image.alpha_source, 3)};
    for (const PixbufPtr& source : sources) {
        PixbufPtr rapide = make_noise(image.w, image.h, 8, image.alpha_destination);
        PixbufPtr attendu = copy_of(rapide.get());
        f.rapide(source.get(), rapide.get());
        f.reference(source.get(), attendu.get());
        EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), quoi));
        PixbufPtr rapide_sur_place = copy_of(source.get()), attendu_sur_place = copy_of(source.get());
        f.rapide(rapide_sur_place.get(), rapide_sur_place.get());
        f.reference(attendu_sur_place.get(), attendu_sur_place.get());
        EXPECT_TRUE(same_pixels(attendu_sur_place.get(), rapide_sur_place.get(), quoi + ", in place"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filtres, PonctuelVectorise,
    ::testing::Combine(::testing::Values(Simd::sse2, Simd::avx2),
                       ::testing::Range(0, static_cast<int>(std::size(ponctuels))), ::testing::ValuesIn(images)),
    [](const ::testing::TestParamInfo<PonctuelVectorise::ParamType>& i) {
        std::string n = std::string(nom_simd(std::get<0>(i.param))) + "_" + ponctuels[std::get<1>(i.param)].nom +
                        "_" + image_nom(std::get<2>(i.param));
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Pictures of 16 MiB and more are written around the caches, from each
// row's first 32-byte boundary: an odd width, so that the rows start at
// every offset. The mean and each shape of table, two pictures and in place.
TEST(PonctuelEcritureDirecte, LargePicturesMatchReference) {
    const AvecSimd avec(Simd::avx2);
    constexpr int w = 2801, h = 2000;
    ASSERT_TRUE(ecriture_directe(w, h));
    PixbufPtr source = make_noise(w, h, 23);
    for (const char* nom : {"grey", "bw 127", "brightness 80.9", "quantize 1", "pastel round 40"}) {
        const Ponctuel* f = nullptr;
        for (const Ponctuel& p : ponctuels)
            if (std::string(p.nom) == nom) f = &p;
        ASSERT_NE(f, nullptr) << nom;
        PixbufPtr rapide = make_uniform(w, h, {1, 2, 3}), attendu = copy_of(rapide.get());
        f->rapide(source.get(), rapide.get());
        f->reference(source.get(), attendu.get());
        EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), std::string(nom) + " on 2801x2000"));
        PixbufPtr sur_place = copy_of(source.get());
        f->rapide(sur_place.get(), sur_place.get());
        EXPECT_TRUE(same_pixels(attendu.get(), sur_place.get(), std::string(nom) + " on 2801x2000, in place"));
    }
}

// Alpha bytes of a destination made unlike the sources' (77): a path that
// wrote the source's alpha, or any byte there, would show.
void alphas_varies(GdkPixbuf* p) {
    const PixView v(p);
    if (v.bpp != 4) return;
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) v.at(x, y)[3] = static_cast<guchar>(x * 31 + y * 7);
}

// Every channel sum 0..765 at every place of the 32-pixel blocks the
// vectorised mean works on (16-pixel blocks with alpha): row y holds the
// sums from pixel y on, so each sum meets each lane position. Grey and every
// threshold of black and white against the reference, on both paths.
TEST(MoyenneVectorisee, EverySumAtEveryBlockPositionMatchesReference) {
    constexpr int sommes = 766, w = sommes + 32, h = 32;
    for (bool alpha : {false, true}) {
    PixbufPtr source = make_picture(w, h, alpha, [](int x, int y) {
        const int s = std::max(0, x - y) % sommes;
        return Rgb{static_cast<guchar>(std::min(s, 255)), static_cast<guchar>(std::clamp(s - 255, 0, 255)),
                   static_cast<guchar>(std::max(s - 510, 0))};
    });
    for (Simd simd : {Simd::sse2, Simd::avx2}) {
        const AvecSimd avec(simd);
        for (int seuil = -1; seuil <= 255; ++seuil) {
            PixbufPtr rapide = make_noise(w, h, 5, alpha);
            alphas_varies(rapide.get());
            PixbufPtr attendu = copy_of(rapide.get());
            std::string quoi = alpha ? "alpha, " : "";
            if (seuil < 0) {
                niveau_de_gris(source.get(), rapide.get());
                reference::niveau_de_gris(source.get(), attendu.get());
                quoi += std::string("grey (") + nom_simd(simd) + ")";
            } else {
                noir_et_blanc(source.get(), rapide.get(), static_cast<guchar>(seuil));
                reference::noir_et_blanc(source.get(), attendu.get(), static_cast<guchar>(seuil));
                quoi += std::string("bw ") + std::to_string(seuil) + " (" + nom_simd(simd) + ")";
            }
            ASSERT_TRUE(same_pixels(attendu.get(), rapide.get(), quoi));
        }
    }
    }
}

// Tables of each shape the vectorised path computes without looking up,
// and near misses it must look up: one entry off a shift or a mask, and a
// table of distinct entries (no shape that could hide a wrong choice among
// the lookup's candidates).
struct TableTest {
    const char* nom;
    FormeTable::Sorte forme;
    TableCanal (*faire)();
};
void PrintTo(const TableTest& t, std::ostream* os) { *os << t.nom; }

TableCanal table_de(int (*regle)(int)) {
    TableCanal t;
    for (int c = 0; c < 256; ++c) t[c] = static_cast<guchar>(regle(c));
    return t;
}

const TableTest tables_test[] = {
    {"plus 40", FormeTable::plus_constante, [] { return table_de([](int c) { return std::min(c + 40, 255); }); }},
    {"minus 200", FormeTable::plus_constante, [] { return table_de([](int c) { return std::max(c - 200, 0); }); }},
    {"identity", FormeTable::plus_constante, [] { return table_de([](int c) { return c; }); }},
    {"mask 0x70", FormeTable::et_masque, [] { return table_de([](int c) { return c & 0x70; }); }},
    {"plus 40 but one entry", FormeTable::recherche,
     [] {
         TableCanal t = table_de([](int c) { return std::min(c + 40, 255); });
         t[3] = 42;
         return t;
     }},
    {"mask 0xE0 but one entry", FormeTable::recherche,
     [] {
         TableCanal t = table_de([](int c) { return c & 0xE0; });
         t[200] = 1;
         return t;
     }},
    {"all 0 or 255", FormeTable::recherche, [] { return table_de([](int c) { return c > 99 ? 0 : 255; }); }},
    {"distinct entries", FormeTable::recherche, [] { return table_de([](int c) { return (c * 167 + 61) & 0xFF; }); }},
};

class TableVectorisee : public ::testing::TestWithParam<TableTest> {};

// Every byte value at every offset of a 32-byte block, on both paths, with
// and without alpha (whose bytes the destination keeps).
TEST_P(TableVectorisee, EveryByteAtEveryOffsetGivesItsEntry) {
    const TableTest& cas = GetParam();
    const TableCanal table = cas.faire();
    EXPECT_EQ(forme_de(table).sorte, cas.forme) << cas.nom;
    constexpr int w = 256 / 3 + 32, h = 33;
    for (bool alpha : {false, true}) {
        PixbufPtr source = make_picture(w, h, alpha, [](int x, int y) {
            const int i = 3 * x + y;
            return Rgb{static_cast<guchar>(i), static_cast<guchar>(i + 1), static_cast<guchar>(i + 2)};
        });
        for (Simd simd : {Simd::sse2, Simd::avx2}) {
            const AvecSimd avec(simd);
            PixbufPtr resultat = make_noise(w, h, 9, alpha);
            alphas_varies(resultat.get());
            const PixView avant(resultat.get());
            const std::vector<guchar> alphas_avant = [&] {
                std::vector<guchar> a;
                if (alpha)
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) a.push_back(avant.at(x, y)[3]);
                return a;
            }();
            appliquer_table(source.get(), resultat.get(), table);
            const PixView apres(resultat.get());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::string ou = std::string("table ") + cas.nom + (alpha ? ", alpha" : "") + " (" +
                                           nom_simd(simd) + "): pixel (" + std::to_string(x) + ", " +
                                           std::to_string(y) + ")";
                    for (int k = 0; k < 3; ++k) {
                        const guchar entree = pixel(source.get(), x, y)[k], sortie = apres.at(x, y)[k];
                        ASSERT_EQ(sortie, table[entree]) << ou << " channel " << k << ", input " << int(entree);
                    }
                    if (alpha) {
                        ASSERT_EQ(apres.at(x, y)[3], alphas_avant[y * w + x]) << ou << " alpha";
                    }
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formes, TableVectorisee, ::testing::ValuesIn(tables_test),
                         [](const ::testing::TestParamInfo<TableTest>& i) {
                             std::string n = i.param.nom;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// ---- edges --------------------------------------------------------------

enum class Contour { un_noyau, max, gradient, huit_noyaux };

const char* nom_contour(Contour c) {
    switch (c) {
        case Contour::un_noyau: return "contour";
        case Contour::max: return "contour_max";
        case Contour::gradient: return "contour2";
        case Contour::huit_noyaux: return "contour_n";
    }
    return "?";
}

// Runs one edge filter, fast or reference, with kernel base + 0 (eight
// kernels from base on for contour_n); traces are swallowed.
void contour_lance(bool rapide, Contour c, int base, GdkPixbuf* s, GdkPixbuf* d) {
    Filtre f[8];
    for (int i = 0; i < 8; ++i) get_filtre(base + i, &f[i]);
    ::testing::internal::CaptureStdout();
    switch (c) {
        case Contour::un_noyau: rapide ? contour(s, d, &f[0]) : reference::contour(s, d, &f[0]); break;
        case Contour::max: rapide ? contour_max(s, d, &f[0]) : reference::contour_max(s, d, &f[0]); break;
        case Contour::gradient: rapide ? contour2(s, d, &f[0]) : reference::contour2(s, d, &f[0]); break;
        case Contour::huit_noyaux: rapide ? contour_n(s, d, f, 8) : reference::contour_n(s, d, f, 8); break;
    }
    ::testing::internal::GetCapturedStdout();
}

class ContourVectorise : public ::testing::TestWithParam<std::tuple<Simd, Contour, int, Image>> {};

TEST_P(ContourVectorise, MatchesReferenceTwoPicturesAndInPlace) {
    const auto [simd, c, base, image] = GetParam();
    const AvecSimd avec(simd);
    const std::string quoi = std::string(nom_contour(c)) + " kernel " + std::to_string(base) + " (" +
                             nom_simd(simd) + ") on " + image.nom;
    PixbufPtr source = mosaique(image.w, image.h, image.alpha_source, image.w * 3 + image.h);
    PixbufPtr rapide = make_noise(image.w, image.h, 9, image.alpha_destination);
    PixbufPtr attendu = copy_of(rapide.get());
    contour_lance(true, c, base, source.get(), rapide.get());
    contour_lance(false, c, base, source.get(), attendu.get());
    EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), quoi));
    PixbufPtr rapide_sur_place = copy_of(source.get()), attendu_sur_place = copy_of(source.get());
    contour_lance(true, c, base, rapide_sur_place.get(), rapide_sur_place.get());
    contour_lance(false, c, base, attendu_sur_place.get(), attendu_sur_place.get());
    EXPECT_TRUE(same_pixels(attendu_sur_place.get(), rapide_sur_place.get(), quoi + ", in place"));
}

// A case's name: vector width, operation, kernel base and picture.
std::string nom_contour_vectorise(const ::testing::TestParamInfo<ContourVectorise::ParamType>& i) {
    std::string n = std::string(nom_simd(std::get<0>(i.param))) + "_" + nom_contour(std::get<1>(i.param)) + "_" +
                    std::to_string(std::get<2>(i.param)) + "_" + image_nom(std::get<3>(i.param));
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// Sobel, Kirsch (the largest weights), the square Laplacian (negative
// centre) and a cross gradient.
INSTANTIATE_TEST_SUITE_P(
    Noyaux, ContourVectorise,
    ::testing::Combine(::testing::Values(Simd::sse2, Simd::avx2),
                       ::testing::Values(Contour::un_noyau, Contour::max, Contour::gradient, Contour::huit_noyaux),
                       ::testing::Values(BASE_SOBEL, BASE_KIRSCH, 0, BASE_CROIX), ::testing::ValuesIn(images)),
    nom_contour_vectorise);

// The integer kernels' in-place walk goes through strips of 128 columns
// along t = 2x + y: pictures of 1 to 3 columns or rows, narrower than one
// strip, a width one short, exactly and one past a strip, with and without
// alpha, and pictures large enough for several threads (one tall strip; four
// strips, the last one short).
const Image images_sur_place[] = {
    {"mosaic 1x40", 1, 40, false, false},
    {"mosaic 2x40 alpha", 2, 40, true, true},
    {"mosaic 3x17", 3, 17, false, false},
    {"mosaic 40x1", 40, 1, false, false},
    {"mosaic 40x2 alpha", 40, 2, true, true},
    {"mosaic 127x50", 127, 50, false, false},
    {"mosaic 128x50 alpha", 128, 50, true, true},
    {"mosaic 129x33", 129, 33, false, false},
    {"mosaic 5x9000 alpha", 5, 9000, true, true},
    {"mosaic 421x300", 421, 300, false, false},
    {"mosaic 400x200 alpha", 400, 200, true, true},
};

INSTANTIATE_TEST_SUITE_P(
    StripsInPlace, ContourVectorise,
    ::testing::Combine(::testing::Values(Simd::sse2, Simd::avx2),
                       ::testing::Values(Contour::gradient, Contour::huit_noyaux),
                       ::testing::Values(BASE_SOBEL, BASE_KIRSCH), ::testing::ValuesIn(images_sur_place)),
    nom_contour_vectorise);

// The walk itself: with nothing computed every pixel goes back as it came;
// with every byte of a run incremented, every pixel comes back incremented
// once (computed once, from its own old value) and keeps its alpha.
class BiaisVide : public ::testing::TestWithParam<Image> {};

TEST_P(BiaisVide, GathersAndScattersEveryPixelOnce) {
    const Image& image = GetParam();
    PixbufPtr source = mosaique(image.w, image.h, image.alpha_source, image.w + 7 * image.h);
    PixbufPtr rendu = copy_of(source.get());
    const PixView p(rendu.get()), s(source.get());
    contour_commun::biais_sur_place(p, [](guchar*, int) {});
    EXPECT_TRUE(same_pixels(source.get(), rendu.get(), std::string("walk with nothing computed on ") + image.nom));
    contour_commun::biais_sur_place(p, [](guchar* b, int len) {
        for (int i = 0; i < len; ++i) ++b[i];
    });
    for (int x = 0; x < p.width; ++x)
        for (int y = 0; y < p.height; ++y)
            for (int k = 0; k < p.bpp; ++k) {
                const guchar avant = s.at(x, y)[k], attendu = k < 3 ? guchar(avant + 1) : avant;
                ASSERT_EQ(int(p.at(x, y)[k]), int(attendu))
                    << image.nom << ": walk incrementing each byte, pixel (" << x << ", " << y << ") channel " << k
                    << ", was " << int(avant);
            }
}

INSTANTIATE_TEST_SUITE_P(StripsInPlace, BiaisVide, ::testing::ValuesIn(images_sur_place),
                         [](const ::testing::TestParamInfo<Image>& i) {
                             std::string n = image_nom(i.param);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Kernels at the edges of the integer paths: a single weight of 128 (too
// large for a signed byte), -128, weights adding up to 128 with mixed signs
// over nine taps, an odd count of taps, all in one column, rows that are
// each other's opposite (contour_max's quarter turn is then minus the
// transpose) with weights adding up to 128.
struct NoyauLimite {
    const char* nom;
    Filtre k;
};
const NoyauLimite noyaux_limites[] = {
    {"plus128", {{128, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"minus128", {{0, 0, 0}, {0, -128, 0}, {0, 0, 0}}},
    {"nine_taps_128", {{20, -16, 12}, {-14, 18, -10}, {16, -12, 10}}},
    {"three_taps", {{0, 0, 0}, {-7, 0, 0}, {0, 3, 9}}},
    {"one_column", {{0, 0, 0}, {0, 0, 0}, {-100, 27, 1}}},
    {"opposite_rows_128", {{60, -4, 0}, {0, 0, 0}, {-60, 4, 0}}},
};

class ContourLimite : public ::testing::TestWithParam<std::tuple<Simd, Contour, int, Image>> {};

TEST_P(ContourLimite, MatchesReferenceTwoPicturesAndInPlace) {
    const auto [simd, c, n, image] = GetParam();
    const AvecSimd avec(simd);
    const Filtre& k = noyaux_limites[n].k;
    const std::string quoi = std::string(nom_contour(c)) + " kernel " + noyaux_limites[n].nom + " (" +
                             nom_simd(simd) + ") on " + image.nom;
    auto lance = [&](bool rapide, GdkPixbuf* s, GdkPixbuf* d) {
        if (c == Contour::max)
            rapide ? contour_max(s, d, &k) : reference::contour_max(s, d, &k);
        else
            rapide ? contour2(s, d, &k) : reference::contour2(s, d, &k);
    };
    PixbufPtr source = mosaique(image.w, image.h, image.alpha_source, image.w + 5 * image.h);
    PixbufPtr rapide = make_noise(image.w, image.h, 31, image.alpha_destination);
    PixbufPtr attendu = copy_of(rapide.get());
    lance(true, source.get(), rapide.get());
    lance(false, source.get(), attendu.get());
    EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), quoi));
    PixbufPtr rapide_sur_place = copy_of(source.get()), attendu_sur_place = copy_of(source.get());
    lance(true, rapide_sur_place.get(), rapide_sur_place.get());
    lance(false, attendu_sur_place.get(), attendu_sur_place.get());
    EXPECT_TRUE(same_pixels(attendu_sur_place.get(), rapide_sur_place.get(), quoi + ", in place"));
}

INSTANTIATE_TEST_SUITE_P(
    Limites, ContourLimite,
    ::testing::Combine(::testing::Values(Simd::sse2, Simd::avx2), ::testing::Values(Contour::max, Contour::gradient),
                       ::testing::Range(0, static_cast<int>(std::size(noyaux_limites))), ::testing::ValuesIn(images)),
    [](const ::testing::TestParamInfo<ContourLimite::ParamType>& i) {
        std::string n = std::string(nom_simd(std::get<0>(i.param))) + "_" + nom_contour(std::get<1>(i.param)) + "_" +
                        noyaux_limites[std::get<2>(i.param)].nom + "_" + image_nom(std::get<3>(i.param));
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// A result of 16 MiB or more is written around the caches, on the rows that
// start on a 16-byte boundary (2801 pixels: one row in four), the others
// plainly. The same picture filtered in place must give the same bytes.
TEST(ContourMaxEcritureDirecte, LargePictureMatchesReference) {
    const AvecSimd avec(Simd::avx2);
    constexpr int w = 2801, h = 2000;
    ASSERT_TRUE(ecriture_directe(w, h));
    PixbufPtr source = mosaique(w, h, false, 7);
    PixbufPtr rapide = make_noise(w, h, 5), attendu = copy_of(rapide.get());
    contour_lance(true, Contour::max, BASE_SOBEL, source.get(), rapide.get());
    contour_lance(false, Contour::max, BASE_SOBEL, source.get(), attendu.get());
    EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), "contour_max kernel 11 on 2801x2000"));
    PixbufPtr sur_place = copy_of(source.get());
    contour_lance(true, Contour::max, BASE_SOBEL, sur_place.get(), sur_place.get());
    EXPECT_TRUE(same_pixels(attendu.get(), sur_place.get(), "contour_max kernel 11 on 2801x2000, in place"));
}

// contour_max's first pass cuts its 16-bit sums to bytes with vpackuswb and
// adds two planes' cut bytes with vpmaddubsw by ones: both identities for
// every 16-bit sum and every pair of bytes. Returns the first sum or pair
// that breaks one, or an empty string.
ATELIER_CIBLE_AVX2 std::string identites_premiere_passe() {
    for (int s = -32768; s < 32768; s += 16) {
        alignas(32) std::int16_t v[16];
        alignas(32) guchar o[32];
        for (int i = 0; i < 16; ++i) v[i] = static_cast<std::int16_t>(s + i);
        const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
        _mm256_store_si256(reinterpret_cast<__m256i*>(o), _mm256_packus_epi16(x, x));
        for (int i = 0; i < 16; ++i) {
            const int attendu = std::clamp(s + i, 0, 255), obtenu = o[i < 8 ? i : i + 8];
            if (obtenu != attendu)
                return "vpackuswb of " + std::to_string(s + i) + ": " + std::to_string(obtenu) + ", expected " +
                       std::to_string(attendu);
        }
    }
    for (int c0 = 0; c0 < 256; ++c0)
        for (int c1 = 0; c1 < 256; c1 += 32) {
            alignas(32) guchar b[32];
            alignas(32) std::int16_t t[16];
            for (int i = 0; i < 32; ++i) b[i] = static_cast<guchar>(c1 + i);
            const __m256i paires = _mm256_unpacklo_epi8(_mm256_set1_epi8(static_cast<char>(c0)),
                                                        _mm256_load_si256(reinterpret_cast<const __m256i*>(b)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(t), _mm256_maddubs_epi16(paires, _mm256_set1_epi8(1)));
            for (int i = 0; i < 16; ++i) {
                const int autre = c1 + (i < 8 ? i : i + 8);  // bytes 0-7 and 16-23
                if (t[i] != c0 + autre)
                    return "vpmaddubsw of " + std::to_string(c0) + " and " + std::to_string(autre) + ": " +
                           std::to_string(t[i]);
            }
        }
    return "";
}

TEST(ContourMaxIdentites, PackusCutsEverySumAndMaddubsAddsEveryPair) {
    const AvecSimd avec(Simd::avx2);
    if (simd_actif() != Simd::avx2) GTEST_SKIP() << "no AVX2 on this processor";
    EXPECT_EQ(identites_premiere_passe(), "");
}

// ---- smart blur -------------------------------------------------------------

struct Flou_intelligent {
    int size;
    double sensibilite;
};

// Window sides of 2 (the smallest the window offers), 5 and 17 (wider than
// the smallest pictures); sensitivities 0 (every window with a deviation
// keeps the source), 21 (the default: amounts 1 and between) and 1000 (every
// amount between 0 and 1).
const Flou_intelligent flous_intelligents[] = {{2, 21}, {5, 0}, {5, 21}, {5, 1000}, {17, 21}};

// Runs the smart blur, fast or reference, with the eight Sobel kernels.
void flou_intelligent_lance(bool rapide, const Flou_intelligent& f, GdkPixbuf* s, GdkPixbuf* d) {
    Filtre k[8];
    for (int i = 0; i < 8; ++i) get_filtre(BASE_SOBEL + i, &k[i]);
    ::testing::internal::CaptureStdout();
    if (rapide)
        filter_smart_edged_blur(s, d, f.size, f.sensibilite, k, 8);
    else
        reference::filter_smart_edged_blur(s, d, f.size, f.sensibilite, k, 8);
    ::testing::internal::GetCapturedStdout();
}

class FlouIntelligentVectorise : public ::testing::TestWithParam<std::tuple<Simd, int, Image>> {};

// The whole filter into another picture, in place, and blur_image alone
// with the mosaic itself as the (already inverted) edge picture.
TEST_P(FlouIntelligentVectorise, MatchesReferenceTwoPicturesInPlaceAndBlurImage) {
    const auto [simd, cas, image] = GetParam();
    const Flou_intelligent& f = flous_intelligents[cas];
    const AvecSimd avec(simd);
    const std::string quoi = "smart blur size " + std::to_string(f.size) + " sensitivity " +
                             std::to_string(f.sensibilite) + " (" + nom_simd(simd) + ") on " + image.nom;
    PixbufPtr source = mosaique(image.w, image.h, image.alpha_source, image.w * 5 + image.h);
    PixbufPtr rapide = make_noise(image.w, image.h, 9, image.alpha_destination);
    PixbufPtr attendu = copy_of(rapide.get());
    flou_intelligent_lance(true, f, source.get(), rapide.get());
    flou_intelligent_lance(false, f, source.get(), attendu.get());
    EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), quoi));
    PixbufPtr rapide_sur_place = copy_of(source.get()), attendu_sur_place = copy_of(source.get());
    flou_intelligent_lance(true, f, rapide_sur_place.get(), rapide_sur_place.get());
    flou_intelligent_lance(false, f, attendu_sur_place.get(), attendu_sur_place.get());
    EXPECT_TRUE(same_pixels(attendu_sur_place.get(), rapide_sur_place.get(), quoi + ", in place"));
    PixbufPtr bords = mosaique(image.w, image.h, image.alpha_destination, image.h * 7 + image.w);
    PixbufPtr rapide_seul = make_noise(image.w, image.h, 4, image.alpha_destination);
    PixbufPtr attendu_seul = copy_of(rapide_seul.get());
    blur_image(source.get(), bords.get(), rapide_seul.get(), f.size, f.sensibilite);
    reference::blur_image(source.get(), bords.get(), attendu_seul.get(), f.size, f.sensibilite);
    EXPECT_TRUE(same_pixels(attendu_seul.get(), rapide_seul.get(), quoi + ", blur_image alone"));
}

INSTANTIATE_TEST_SUITE_P(
    Fenetres, FlouIntelligentVectorise,
    ::testing::Combine(::testing::Values(Simd::sse2, Simd::avx2),
                       ::testing::Range(0, static_cast<int>(std::size(flous_intelligents))),
                       ::testing::ValuesIn(images)),
    [](const ::testing::TestParamInfo<FlouIntelligentVectorise::ParamType>& i) {
        const Flou_intelligent& f = flous_intelligents[std::get<1>(i.param)];
        std::string n = std::string(nom_simd(std::get<0>(i.param))) + "_size_" + std::to_string(f.size) +
                        "_sensitivity_" + std::to_string(static_cast<int>(f.sensibilite)) + "_" +
                        image_nom(std::get<2>(i.param));
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// ---- integer identities of the edge filters ---------------------------------

// The reference's gradient byte from the exact a^2 + b^2 of two float sums.
guchar norme_reference(std::int64_t n) {
    float v = static_cast<float>(std::sqrt(static_cast<double>(n)));
    if (v > 255.0f) v = 255.0f;
    return static_cast<guchar>(v);
}

// The fast gradient takes a float root of the integer n = a^2 + b^2: the
// same byte for every n below 2^24, past the last one below 255 (65024) and
// where float(n) is still exact; above, float(n) >= 2^24 and both give 255,
// checked at the powers of two and at the largest n of 16-bit sums.
TEST(GradientEntier, FloatRootOfTheIntegerEqualsTheReferenceForEveryN) {
    std::vector<std::int32_t> n;
    for (std::int64_t v = 0; v <= (std::int64_t(1) << 24); ++v) n.push_back(static_cast<std::int32_t>(v));
    for (int e = 24; e <= 30; ++e) n.insert(n.end(), {(1 << e) - 1, 1 << e, (1 << e) + 1});
    n.push_back(2 * 32640 * 32640);
    for (Simd simd : {Simd::sse2, Simd::avx2}) {
        const AvecSimd avec(simd);
        std::vector<guchar> octets(n.size());
        normes_gradient(simd_actif(), n.data(), octets.data(), n.size());
        for (std::size_t i = 0; i < n.size(); ++i) {
            const guchar attendu = norme_reference(n[i]);
            ASSERT_EQ(int(octets[i]), int(attendu)) << "n = " << n[i] << " (" << nom_simd(simd_actif()) << ")";
            ASSERT_EQ(int(norme_gradient_entiere(n[i])), int(attendu)) << "n = " << n[i] << " (scalar)";
        }
    }
}

// contour_max compares the float means (a0 + a1 + a2) / 3.0f of channels cut
// to 0..255; the fast version compares the integer totals 0..765. Every pair
// of totals orders alike, and only the total 0 has the mean 0.
TEST(ContourMaxEntier, MeansOrderLikeIntegerTotals) {
    for (int ta = 0; ta <= 765; ++ta) {
        const float ma = static_cast<float>(ta) / 3.0f;
        ASSERT_EQ(ma != 0.0f, ta != 0) << "total " << ta;
        for (int tb = 0; tb <= 765; ++tb) {
            const float mb = static_cast<float>(tb) / 3.0f;
            ASSERT_EQ(ma > mb, ta > tb) << "totals " << ta << " and " << tb;
        }
    }
    // The second pass's mean above 200, remainder dropped, is a total of 603
    // or more.
    for (unsigned t = 0; t <= 765; ++t) ASSERT_EQ(t / 3u > 200u, t >= 603u) << "total " << t;
}

}  // namespace
