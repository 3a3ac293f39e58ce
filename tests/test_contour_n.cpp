// contour_n's integer path against the plain loops: the clamped integer
// square root over every sum it can meet, and kernel lists chosen for what
// the path treats apart (a kernel beside its exact negative, duplicates,
// kernels with no partner, weights at the limits of its lanes), with each
// vector width, on rows shorter and longer than one vector block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/noyaux.h"
#include "filtres/racine_bornee.h"
#include "filtres/reference.h"
#include "filtres/simd.h"
#include "simd_util.h"
#include "test_util.h"

namespace {

// The plain loops' norm of an integer sum of squares, in double.
guchar racine_double(std::int32_t n) {
    double v = std::sqrt(static_cast<double>(n));
    if (v > 255.0) v = 255.0;
    return static_cast<guchar>(v);
}

// Every sum of up to sixteen cut squares (16 * 255^2), and sums around
// float's last exact integer and up to the largest list the path takes.
std::vector<std::int32_t> sommes_de_carres() {
    std::vector<std::int32_t> n;
    for (std::int32_t i = 0; i <= 16 * 255 * 255; ++i) n.push_back(i);
    for (std::int32_t i : {(1 << 24) - 1, 1 << 24, (1 << 24) + 1, 30000 * 255 * 255 - 1, 30000 * 255 * 255})
        n.push_back(i);
    return n;
}

TEST(RacineBornee, EqualsTheDoubleRootOfEveryIntegerSum) {
    const std::vector<std::int32_t> n = sommes_de_carres();
    for (std::int32_t i : n)
        if (racine_bornee(i) != racine_double(i)) {
            ADD_FAILURE() << "racine_bornee(" << i << ") = " << int(racine_bornee(i)) << ", the double root gives "
                          << int(racine_double(i));
            break;
        }
    for (Simd s : {Simd::sse2, Simd::avx2}) {
        const AvecSimd avec(s);
        // An odd count: the last values go through the scalar tail.
        std::vector<guchar> out(n.size());
        racines_bornees(n.data(), n.size(), out.data());
        for (std::size_t k = 0; k < n.size(); ++k)
            if (out[k] != racine_double(n[k])) {
                ADD_FAILURE() << "racines_bornees (" << nom_simd(s) << ") of " << n[k] << " = " << int(out[k])
                              << ", the double root gives " << int(racine_double(n[k]));
                break;
            }
    }
}

// One kernel, in a form vectors can copy.
struct Noyau {
    Filtre f;
};

// The library's kernels by identifier.
std::vector<Noyau> ids(std::initializer_list<int> l) {
    std::vector<Noyau> v(l.size());
    for (std::size_t i = 0; i < l.size(); ++i) get_filtre(l.begin()[i], &v[i].f);
    return v;
}

// A kernel with the given weights in cells (r, c) = (i / 3, i % 3), the
// others 0.
Noyau noyau_de(std::initializer_list<std::pair<int, float>> poids) {
    Noyau n{};
    for (auto [i, w] : poids) n.f[i / 3][i % 3] = w;
    return n;
}

// k times each sign given, in turn.
std::vector<Noyau> signes(const Noyau& k, std::initializer_list<float> s) {
    std::vector<Noyau> v;
    for (float signe : s) {
        Noyau n = k;
        for (auto& ligne : n.f)
            for (float& w : ligne) w *= signe;
        v.push_back(n);
    }
    return v;
}

struct Liste {
    const char* nom;
    std::vector<Noyau> noyaux;
};

std::vector<Liste> listes() {
    const Noyau limite = noyau_de({{0, 127}, {1, 1}, {8, -1}});  // one byte pair at 128 * 255
    return {
        {"Sobel ring: four kernels beside their negatives", ids({11, 12, 13, 14, 15, 16, 17, 18})},
        {"Kirsch ring: no negatives", ids({43, 44, 45, 46, 47, 48, 49, 50})},
        {"a kernel, its negative, the kernel again", ids({11, 15, 11})},
        {"two identical pairs", ids({11, 15, 15, 11})},
        {"negatives apart, odd count", ids({11, 12, 13, 15, 14})},
        {"mixed families and the Laplacian", ids({3, 7, 19, 23, 43, 0, 35, 39, 1})},
        {"two zero kernels", {noyau_de({}), ids({12})[0], noyau_de({})}},
        {"weights 127 and 1 in one byte pair", signes(limite, {1, -1, 1})},
        // Beyond the integer path: a weight outside a signed byte, a total
        // of 129 whose sums may leave 16 bits.
        {"a weight of 128", signes(noyau_de({{4, 128}}), {1, -1, 1})},
        {"total 129", signes(noyau_de({{0, 64}, {1, 64}, {2, 1}}), {1, -1, 1})},
    };
}

struct Image {
    const char* nom;
    int w, h;
    bool alpha_source, alpha_destination;
};

// Interior rows of 30 and 33 bytes: shorter than one AVX2 block, and one
// block plus three bytes (the last block overlaps).
const Image images[] = {
    {"12x9", 12, 9, false, false},
    {"13x6", 13, 6, false, false},
    {"3x3, one interior pixel", 3, 3, false, false},
    {"531x37", 531, 37, false, false},
    {"40x30 alpha", 40, 30, true, true},
    {"29x11 rgb into alpha", 29, 11, false, true},
    {"29x11 alpha into rgb", 29, 11, true, false},
    // In place: strips of columns on several threads, each waiting for the
    // one on its left.
    {"700x60", 700, 60, false, false},
    {"530x70 alpha", 530, 70, true, true},
};

void PrintTo(const Image& i, std::ostream* os) { *os << i.nom; }

class ContourNEntier : public ::testing::TestWithParam<std::tuple<Simd, int, Image>> {};

TEST_P(ContourNEntier, MatchesReferenceTwoPicturesAndInPlace) {
    const auto [simd, indice, image] = GetParam();
    const Liste l = listes()[indice];
    const AvecSimd avec(simd);
    const int n = static_cast<int>(l.noyaux.size());
    std::vector<Filtre> k(l.noyaux.size());
    for (int i = 0; i < n; ++i) std::copy(&l.noyaux[i].f[0][0], &l.noyaux[i].f[0][0] + 9, &k[i][0][0]);
    const std::string quoi = std::string("contour_n, ") + l.nom + " (" + nom_simd(simd) + ") on " + image.nom;
    // Noise over the whole range: sums of both signs, cut at 0 and at 255.
    PixbufPtr source = make_noise(image.w, image.h, image.w * 11 + image.h, image.alpha_source);
    PixbufPtr rapide = make_noise(image.w, image.h, 3, image.alpha_destination);
    PixbufPtr attendu = copy_of(rapide.get());
    PixbufPtr rapide_sur_place = copy_of(source.get()), attendu_sur_place = copy_of(source.get());
    sortie_de([&] {
        contour_n(source.get(), rapide.get(), k.data(), n);
        reference::contour_n(source.get(), attendu.get(), k.data(), n);
        contour_n(rapide_sur_place.get(), rapide_sur_place.get(), k.data(), n);
        reference::contour_n(attendu_sur_place.get(), attendu_sur_place.get(), k.data(), n);
    });
    EXPECT_TRUE(same_pixels(attendu.get(), rapide.get(), quoi));
    EXPECT_TRUE(same_pixels(attendu_sur_place.get(), rapide_sur_place.get(), quoi + ", in place"));
}

INSTANTIATE_TEST_SUITE_P(Listes, ContourNEntier,
                         ::testing::Combine(::testing::Values(Simd::sse2, Simd::avx2),
                                            ::testing::Range(0, static_cast<int>(listes().size())),
                                            ::testing::ValuesIn(images)),
                         [](const ::testing::TestParamInfo<ContourNEntier::ParamType>& i) {
                             return test_name(std::string(nom_simd(std::get<0>(i.param))) + "_" +
                                              listes()[std::get<1>(i.param)].nom + "_" +
                                              std::get<2>(i.param).nom);
                         });

}  // namespace
