// Convolution kernels: fifty-one 3x3 edge kernels known by identifier 0..50,
// and six 5x5 blur kernels known by name. All tables are read-only.
#pragma once

// 3x3 kernel, row-major. When applied, the first index runs along x.
typedef float Filtre[3][3];
// 5x5 blur kernel, row-major, not normalised (users divide by the sum).
typedef double FiltreFlou[5][5];

// Number of 3x3 kernels and the base identifier of each directional family
// (identifier = base + direction, direction 0..7).
constexpr int NB_FILTRES = 51;
constexpr int BASE_CROIX = 3;
constexpr int BASE_SOBEL = 11;
constexpr int BASE_SCHARR = 19;
constexpr int BASE_PREWITT_A = 27;
constexpr int BASE_PREWITT_B = 35;
constexpr int BASE_KIRSCH = 43;

extern const Filtre filtre_laplacien_carre;
extern const Filtre filtre_laplacien_octogonal;
extern const Filtre filtre_quick;
extern const Filtre filtre_gradient_croix_0;
extern const Filtre filtre_gradient_croix_1;
extern const Filtre filtre_gradient_croix_2;
extern const Filtre filtre_gradient_croix_3;
extern const Filtre filtre_gradient_croix_4;
extern const Filtre filtre_gradient_croix_5;
extern const Filtre filtre_gradient_croix_6;
extern const Filtre filtre_gradient_croix_7;
extern const Filtre filtre_sobel_0;
extern const Filtre filtre_sobel_1;
extern const Filtre filtre_sobel_2;
extern const Filtre filtre_sobel_3;
extern const Filtre filtre_sobel_4;
extern const Filtre filtre_sobel_5;
extern const Filtre filtre_sobel_6;
extern const Filtre filtre_sobel_7;
extern const Filtre filtre_scharr_0;
extern const Filtre filtre_scharr_1;
extern const Filtre filtre_scharr_2;
extern const Filtre filtre_scharr_3;
extern const Filtre filtre_scharr_4;
extern const Filtre filtre_scharr_5;
extern const Filtre filtre_scharr_6;
extern const Filtre filtre_scharr_7;
extern const Filtre filtre_prewitt_A_0;
extern const Filtre filtre_prewitt_A_1;
extern const Filtre filtre_prewitt_A_2;
extern const Filtre filtre_prewitt_A_3;
extern const Filtre filtre_prewitt_A_4;
extern const Filtre filtre_prewitt_A_5;
extern const Filtre filtre_prewitt_A_6;
extern const Filtre filtre_prewitt_A_7;
extern const Filtre filtre_prewitt_B_0;
extern const Filtre filtre_prewitt_B_1;
extern const Filtre filtre_prewitt_B_2;
extern const Filtre filtre_prewitt_B_3;
extern const Filtre filtre_prewitt_B_4;
extern const Filtre filtre_prewitt_B_5;
extern const Filtre filtre_prewitt_B_6;
extern const Filtre filtre_prewitt_B_7;
extern const Filtre filtre_kirsch_0;
extern const Filtre filtre_kirsch_1;
extern const Filtre filtre_kirsch_2;
extern const Filtre filtre_kirsch_3;
extern const Filtre filtre_kirsch_4;
extern const Filtre filtre_kirsch_5;
extern const Filtre filtre_kirsch_6;
extern const Filtre filtre_kirsch_7;

extern const FiltreFlou gaussian_blur_canny;
extern const FiltreFlou gaussian_blur;
extern const FiltreFlou more_blur;
extern const FiltreFlou normal_blur;
extern const FiltreFlou slight_blur;
extern const FiltreFlou very_little_blur;

// Sum of a blur kernel's 25 weights, added row by row in double precision:
// the normalisation every blur divides by.
double somme_filtre_flou(const FiltreFlou& noyau);

// Copies kernel 'id' into *destination. An identifier outside 0..50 prints a
// message on standard error and leaves *destination untouched.
void get_filtre(int id, Filtre* destination);
