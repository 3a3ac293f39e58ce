/*
 * Checks the 3x3 kernels that get_filtre copies out by identifier, and the 5x5 blur tables read
 * directly. The 3x3 checks go from fixed examples to rules that hold across identifiers: turning
 * within a family, weights summing to zero, and refusal of identifiers outside the range. Kernels
 * are compared as text where a failure should show the whole matrix, and weight by weight where a
 * rule is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "filtres/noyaux.h"

namespace {

// The cast drops any fraction, so two kernels that differ only after the decimal point give the
// same text.
std::string text(const Filtre& f) {
    std::string s;
    for (int i = 0; i < 3; ++i) {
        s += "(";
        for (int j = 0; j < 3; ++j) s += std::to_string(static_cast<int>(f[i][j])) + (j < 2 ? ", " : ")");
    }
    return s;
}

std::string kernel_text(int id) {
    // Starting from zeros gives a defined text even if get_filtre writes nothing.
    Filtre f = {};
    get_filtre(id, &f);
    return text(f);
}

TEST(KernelLibrary, WorkedExamples) {
    struct Case {
        int id;
        const char* rows;
    } cases[] = {
        {0, "(0, 1, 0)(1, -4, 1)(0, 1, 0)"},      {1, "(1, 1, 1)(1, -8, 1)(1, 1, 1)"},
        {2, "(-1, 0, -1)(0, 4, 0)(-1, 0, -1)"},   {3, "(0, 1, 0)(0, 0, 0)(0, -1, 0)"},
        {4, "(1, 0, 0)(0, 0, 0)(0, 0, -1)"},      {11, "(1, 2, 1)(0, 0, 0)(-1, -2, -1)"},
        {12, "(2, 1, 0)(1, 0, -1)(0, -1, -2)"},   {13, "(1, 0, -1)(2, 0, -2)(1, 0, -1)"},
        {19, "(3, 10, 3)(0, 0, 0)(-3, -10, -3)"}, {27, "(1, 1, 1)(0, 0, 0)(-1, -1, -1)"},
        {35, "(1, 1, 1)(1, -2, 1)(-1, -1, -1)"},  {36, "(1, 1, 1)(1, -2, -1)(1, -1, -1)"},
        {43, "(5, 5, 5)(-3, 0, -3)(-3, -3, -3)"}, {44, "(-3, 5, 5)(-3, 0, 5)(-3, -3, -3)"},
        {50, "(5, 5, -3)(5, 0, -3)(-3, -3, -3)"},
    };
    for (const Case& c : cases) EXPECT_EQ(kernel_text(c.id), c.rows) << "kernel " << c.id;
    // The named tables must agree with the numbered access: 50 is the eighth Kirsch kernel, 43 +
    // 7.
    EXPECT_EQ(kernel_text(50), text(filtre_kirsch_7));
    EXPECT_EQ(kernel_text(11), text(filtre_sobel_0));
    EXPECT_EQ(kernel_text(2), text(filtre_quick));
}

// Ring positions clockwise from the top-left corner.
constexpr int ring[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}};

TEST(KernelLibrary, EveryFamilyFollowsItsTurningRule) {
    struct Family {
        int base;
        // Tells which way the weights move round the ring as d grows; the Kirsch family alone
        // turns clockwise.
        bool counter_clockwise;
    } families[] = {{BASE_CROIX, true},     {BASE_SOBEL, true},      {BASE_SCHARR, true},
                    {BASE_PREWITT_A, true}, {BASE_PREWITT_B, true},  {BASE_KIRSCH, false}};
    for (const Family& fam : families) {
        Filtre d0;
        get_filtre(fam.base, &d0);
        for (int d = 0; d < 8; ++d) {
            Filtre k;
            get_filtre(fam.base + d, &k);
            // The centre is not on the ring, so the loop over p would miss it.
            EXPECT_EQ(k[1][1], d0[1][1]) << "centre of kernel " << fam.base + d;
            for (int p = 0; p < 8; ++p) {
                // Sobel 12 has 2 in the top-left corner, taken from ring position 1 of kernel 11
                // (p = 0, d = 1). Kirsch 44 has -3 there, taken from position 7 of kernel 43.
                // Adding 8 keeps the index from going negative, since p - d can reach -7.
                const int q = fam.counter_clockwise ? (p + d) % 8 : (p - d + 8) % 8;
                EXPECT_EQ(k[ring[p][0]][ring[p][1]], d0[ring[q][0]][ring[q][1]])
                    << "kernel " << fam.base + d << " ring position " << p;
            }
            // Four steps of eight land on the opposite position in either direction, so this check
            // does not depend on counter_clockwise.
            if (d == 4) {  // half a turn
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) EXPECT_EQ(k[i][j], d0[2 - i][2 - j]) << "kernel " << fam.base + 4;
            }
        }
    }
}

TEST(KernelLibrary, EveryKernelSumsToZero) {
    for (int id = 0; id < NB_FILTRES; ++id) {
        Filtre k;
        get_filtre(id, &k);
        float sum = 0;
        for (auto& row : k)
            for (float v : row) sum += v;
        // Exact comparison works because small whole weights add without rounding in float.
        EXPECT_EQ(sum, 0.0f) << "kernel " << id;
    }
}

TEST(KernelLibrary, OutOfRangeIdentifierReportsAndLeavesDestination) {
    // 51 is just past the last kernel; the final value is the smallest int, written as a
    // subtraction because 2147483648 does not fit in an int.
    for (int id : {51, -1, 1000, -2147483647 - 1}) {
        // No weight may change, so a partial write would show among the sevens.
        Filtre k = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        testing::internal::CaptureStderr();
        get_filtre(id, &k);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "Filtre inconnu : " + std::to_string(id) + " n'est pas dans l'intervalle\n");
        EXPECT_EQ(text(k), "(7, 7, 7)(7, 7, 7)(7, 7, 7)") << "identifier " << id;
    }
}

TEST(KernelLibrary, BlurTablesHaveTheirSumsAndSymmetry) {
    struct Case {
        const FiltreFlou* table;
        const char* name;
        double sum;
    } cases[] = {{&gaussian_blur_canny, "gaussian_blur_canny", 159}, {&gaussian_blur, "gaussian_blur", 29},
                 {&more_blur, "more_blur", 89},                     {&normal_blur, "normal_blur", 10},
                 {&slight_blur, "slight_blur", 12},                 {&very_little_blur, "very_little_blur", 20}};
    for (const Case& c : cases) {
        double sum = 0;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                sum += (*c.table)[i][j];
                EXPECT_EQ((*c.table)[i][j], (*c.table)[j][i]) << c.name;
                // Together with the transpose check, this top-to-bottom mirror also implies the
                // left-to-right one.
                EXPECT_EQ((*c.table)[i][j], (*c.table)[4 - i][j]) << c.name;
            }
        EXPECT_EQ(sum, c.sum) << c.name;
    }
    EXPECT_EQ(gaussian_blur_canny[2][2], 15);
    EXPECT_EQ(very_little_blur[2][2], 12);
}

}  // namespace
