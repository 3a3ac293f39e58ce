/*
 * Defines the constant kernel tables, the identifier lookup over the 3x3 ones and the weight sum
 * of the 5x5 ones. An edge kernel is reached by name or through get_filtre, which indexes
 * filtres_par_id and hands the caller a copy; a blur kernel is used by name, with
 * somme_filtre_flou giving its divisor. The tables are constants, so threads can read them at once
 * without locking. The header has to come before the definitions: a namespace-scope const is local
 * to its source file unless an earlier extern declaration gives it external linkage.
 */
#include "filtres/noyaux.h"

#include <cstdio>

// Directional families: each direction is direction 0 turned by one eighth
// per step (counter-clockwise, Kirsch clockwise); the tests check the rule.
const Filtre filtre_laplacien_carre = {{0, 1, 0}, {1, -4, 1}, {0, 1, 0}};  // 0
// The eight neighbours weigh 1 each and the centre -8, a total of 0. Every 3x3 kernel here sums to
// zero, so a uniform area gives no response; an edited weight has to be balanced by another.
const Filtre filtre_laplacien_octogonal = {{1, 1, 1}, {1, -8, 1}, {1, 1, 1}};  // 1
const Filtre filtre_quick = {{-1, 0, -1}, {0, 4, 0}, {-1, 0, -1}};  // 2
// As printed, the +1 goes from [0][1] here to [0][0] in direction 1 and [1][0] in direction 2.
// Four steps make a half turn, so direction d + 4 is direction d negated; the same holds for
// Sobel, Scharr and Prewitt A.
const Filtre filtre_gradient_croix_0 = {{0, 1, 0}, {0, 0, 0}, {0, -1, 0}};  // 3
const Filtre filtre_gradient_croix_1 = {{1, 0, 0}, {0, 0, 0}, {0, 0, -1}};  // 4
const Filtre filtre_gradient_croix_2 = {{0, 0, 0}, {1, 0, -1}, {0, 0, 0}};  // 5
const Filtre filtre_gradient_croix_3 = {{0, 0, -1}, {0, 0, 0}, {1, 0, 0}};  // 6
const Filtre filtre_gradient_croix_4 = {{0, -1, 0}, {0, 0, 0}, {0, 1, 0}};  // 7
const Filtre filtre_gradient_croix_5 = {{-1, 0, 0}, {0, 0, 0}, {0, 0, 1}};  // 8
const Filtre filtre_gradient_croix_6 = {{0, 0, 0}, {-1, 0, 1}, {0, 0, 0}};  // 9
const Filtre filtre_gradient_croix_7 = {{0, 0, 1}, {0, 0, 0}, {-1, 0, 0}};  // 10
const Filtre filtre_sobel_0 = {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}};  // 11
const Filtre filtre_sobel_1 = {{2, 1, 0}, {1, 0, -1}, {0, -1, -2}};  // 12
const Filtre filtre_sobel_2 = {{1, 0, -1}, {2, 0, -2}, {1, 0, -1}};  // 13
const Filtre filtre_sobel_3 = {{0, -1, -2}, {1, 0, -1}, {2, 1, 0}};  // 14
const Filtre filtre_sobel_4 = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};  // 15
const Filtre filtre_sobel_5 = {{-2, -1, 0}, {-1, 0, 1}, {0, 1, 2}};  // 16
const Filtre filtre_sobel_6 = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};  // 17
const Filtre filtre_sobel_7 = {{0, 1, 2}, {-1, 0, 1}, {-2, -1, 0}};  // 18
const Filtre filtre_scharr_0 = {{3, 10, 3}, {0, 0, 0}, {-3, -10, -3}};  // 19
const Filtre filtre_scharr_1 = {{10, 3, 0}, {3, 0, -3}, {0, -3, -10}};  // 20
const Filtre filtre_scharr_2 = {{3, 0, -3}, {10, 0, -10}, {3, 0, -3}};  // 21
const Filtre filtre_scharr_3 = {{0, -3, -10}, {3, 0, -3}, {10, 3, 0}};  // 22
const Filtre filtre_scharr_4 = {{-3, -10, -3}, {0, 0, 0}, {3, 10, 3}};  // 23
const Filtre filtre_scharr_5 = {{-10, -3, 0}, {-3, 0, 3}, {0, 3, 10}};  // 24
const Filtre filtre_scharr_6 = {{-3, 0, 3}, {-10, 0, 10}, {-3, 0, 3}};  // 25
const Filtre filtre_scharr_7 = {{0, 3, 10}, {-3, 0, 3}, {-10, -3, 0}};  // 26
const Filtre filtre_prewitt_A_0 = {{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}};  // 27
const Filtre filtre_prewitt_A_1 = {{1, 1, 0}, {1, 0, -1}, {0, -1, -1}};  // 28
const Filtre filtre_prewitt_A_2 = {{1, 0, -1}, {1, 0, -1}, {1, 0, -1}};  // 29
const Filtre filtre_prewitt_A_3 = {{0, -1, -1}, {1, 0, -1}, {1, 1, 0}};  // 30
const Filtre filtre_prewitt_A_4 = {{-1, -1, -1}, {0, 0, 0}, {1, 1, 1}};  // 31
const Filtre filtre_prewitt_A_5 = {{-1, -1, 0}, {-1, 0, 1}, {0, 1, 1}};  // 32
const Filtre filtre_prewitt_A_6 = {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}};  // 33
const Filtre filtre_prewitt_A_7 = {{0, 1, 1}, {-1, 0, 1}, {-1, -1, 0}};  // 34
// The centre stays at -2 while the ring of five 1s and three -1s turns: 5 - 3 - 2 = 0. Because of
// that centre, opposite directions are not negatives of each other.
const Filtre filtre_prewitt_B_0 = {{1, 1, 1}, {1, -2, 1}, {-1, -1, -1}};  // 35
const Filtre filtre_prewitt_B_1 = {{1, 1, 1}, {1, -2, -1}, {1, -1, -1}};  // 36
const Filtre filtre_prewitt_B_2 = {{1, 1, -1}, {1, -2, -1}, {1, 1, -1}};  // 37
const Filtre filtre_prewitt_B_3 = {{1, -1, -1}, {1, -2, -1}, {1, 1, 1}};  // 38
const Filtre filtre_prewitt_B_4 = {{-1, -1, -1}, {1, -2, 1}, {1, 1, 1}};  // 39
const Filtre filtre_prewitt_B_5 = {{-1, -1, 1}, {-1, -2, 1}, {1, 1, 1}};  // 40
const Filtre filtre_prewitt_B_6 = {{-1, 1, 1}, {-1, -2, 1}, {-1, 1, 1}};  // 41
const Filtre filtre_prewitt_B_7 = {{1, 1, 1}, {-1, -2, 1}, {-1, -1, 1}};  // 42
// Three 5s against five -3s: 15 - 15 = 0. Opposite directions are not negatives here either, so
// neither can be derived from the other by a sign change.
const Filtre filtre_kirsch_0 = {{5, 5, 5}, {-3, 0, -3}, {-3, -3, -3}};  // 43
const Filtre filtre_kirsch_1 = {{-3, 5, 5}, {-3, 0, 5}, {-3, -3, -3}};  // 44
const Filtre filtre_kirsch_2 = {{-3, -3, 5}, {-3, 0, 5}, {-3, -3, 5}};  // 45
const Filtre filtre_kirsch_3 = {{-3, -3, -3}, {-3, 0, 5}, {-3, 5, 5}};  // 46
const Filtre filtre_kirsch_4 = {{-3, -3, -3}, {-3, 0, -3}, {5, 5, 5}};  // 47
const Filtre filtre_kirsch_5 = {{-3, -3, -3}, {5, 0, -3}, {5, 5, -3}};  // 48
const Filtre filtre_kirsch_6 = {{5, -3, -3}, {5, 0, -3}, {5, -3, -3}};  // 49
const Filtre filtre_kirsch_7 = {{5, 5, -3}, {5, 0, -3}, {-3, -3, -3}};  // 50

// Sums to 17 + 38 + 49 + 38 + 17 = 159. NOYAU_NOISE_REDUCTION holds its own copy of these weights,
// so a change here does not reach the noise reduction.
const FiltreFlou gaussian_blur_canny = {{2, 4, 5, 4, 2}, {4, 9, 12, 9, 4}, {5, 12, 15, 12, 5}, {4, 9, 12, 9, 4}, {2, 4, 5, 4, 2}};
// Sums to 29. Like the other blur kernels it has whole weights and a sum within 1..257, which
// noyau_entier requires; a fractional or negative weight would be refused there.
const FiltreFlou gaussian_blur = {{0, 0, 1, 0, 0}, {0, 1, 3, 1, 0}, {1, 3, 9, 3, 1}, {0, 1, 3, 1, 0}, {0, 0, 1, 0, 0}};
const FiltreFlou more_blur = {{1, 2, 4, 2, 1}, {2, 4, 7, 4, 2}, {4, 7, 9, 7, 4}, {2, 4, 7, 4, 2}, {1, 2, 4, 2, 1}};
// This kernel and the next two differ only in the centre weight: 2 of 10, 4 of 12, then 12 of 20,
// so the pixel itself counts for 20%, 33% and 60% of the result.
const FiltreFlou normal_blur = {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 2, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}};
const FiltreFlou slight_blur = {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 4, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}};
const FiltreFlou very_little_blur = {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 12, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}};

namespace {
// Position is identifier, so the order must follow the BASE_ constants: BASE_SOBEL + 2 = 13 has to
// be filtre_sobel_2. An entry too many fails to compile, but one too few leaves a null pointer at
// the end that get_filtre would dereference.
const Filtre* const filtres_par_id[NB_FILTRES] = {
    &filtre_laplacien_carre,
    &filtre_laplacien_octogonal,
    &filtre_quick,
    &filtre_gradient_croix_0,
    &filtre_gradient_croix_1,
    &filtre_gradient_croix_2,
    &filtre_gradient_croix_3,
    &filtre_gradient_croix_4,
    &filtre_gradient_croix_5,
    &filtre_gradient_croix_6,
    &filtre_gradient_croix_7,
    &filtre_sobel_0,
    &filtre_sobel_1,
    &filtre_sobel_2,
    &filtre_sobel_3,
    &filtre_sobel_4,
    &filtre_sobel_5,
    &filtre_sobel_6,
    &filtre_sobel_7,
    &filtre_scharr_0,
    &filtre_scharr_1,
    &filtre_scharr_2,
    &filtre_scharr_3,
    &filtre_scharr_4,
    &filtre_scharr_5,
    &filtre_scharr_6,
    &filtre_scharr_7,
    &filtre_prewitt_A_0,
    &filtre_prewitt_A_1,
    &filtre_prewitt_A_2,
    &filtre_prewitt_A_3,
    &filtre_prewitt_A_4,
    &filtre_prewitt_A_5,
    &filtre_prewitt_A_6,
    &filtre_prewitt_A_7,
    &filtre_prewitt_B_0,
    &filtre_prewitt_B_1,
    &filtre_prewitt_B_2,
    &filtre_prewitt_B_3,
    &filtre_prewitt_B_4,
    &filtre_prewitt_B_5,
    &filtre_prewitt_B_6,
    &filtre_prewitt_B_7,
    &filtre_kirsch_0,
    &filtre_kirsch_1,
    &filtre_kirsch_2,
    &filtre_kirsch_3,
    &filtre_kirsch_4,
    &filtre_kirsch_5,
    &filtre_kirsch_6,
    &filtre_kirsch_7};
}

// The reference to a whole 5x5 array lets the compiler reject any other size.
double somme_filtre_flou(const FiltreFlou& noyau) {
    double somme = 0.0;
    // Small whole weights add up exactly in double, so gaussian_blur_canny gives 159.0 with no
    // rounding.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) somme += noyau[i][j];
    return somme;
}

// Nothing is returned, so a caller that may pass an unknown identifier should fill *destination
// beforehand. For a known one, destination must point to a writable Filtre.
void get_filtre(int id, Filtre* destination) {
    // Unsigned test: negative identifiers fail it like 51 and above.
    if (static_cast<unsigned>(id) >= static_cast<unsigned>(NB_FILTRES)) {
        // Prints the signed id, so -1 appears as -1 and not as the large unsigned value it was
        // compared as.
        std::fprintf(stderr, "Filtre inconnu : %d n'est pas dans l'intervalle\n", id);
        return;
    }
    const Filtre& source = *filtres_par_id[id];
    // Arrays cannot be assigned in C++, hence the copy element by element. The caller may alter
    // its copy without touching the shared table.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) (*destination)[i][j] = source[i][j];
}
