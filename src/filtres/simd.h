// Vector width of the fast filters, chosen at run time.
//
// The default build targets every x86-64 processor (SSE2). The hot loops are
// compiled a second time for AVX2, and every one of them is reached through
// simd_choisir, the one place that says which copy runs: AVX2 when the
// processor has it, the portable copy when it has not, when the environment
// variable ATELIER_SIMD is "sse2", or when a test imposes it. Both copies
// compute the same integers and the same IEEE roundings (no fused
// multiply-add is ever generated), so the choice changes the speed only; the
// tests run both.
#pragma once

enum class Simd { sse2, avx2 };

// The copy in use: AVX2 when the processor has it, unless the environment
// variable ATELIER_SIMD is "sse2" (to measure or test the portable copy).
Simd simd_actif();

// Imposes a copy from now on (tests). AVX2 on a processor without it is
// refused: the portable copy stays in use.
void simd_imposer(Simd s);

// Every routine that has a portable and an AVX2 copy. The name of each is
// the function or the loop it chooses for.
enum class Routine {
    pixels_communs,          // parcours_pixels.h: pour_chaque_pixel_commun
    moyennes,                // parcours_pixels.h: pour_chaque_moyenne
    table_octets,            // parcours_pixels.h: appliquer_table
    lissage_colonne,         // lissage_entier.cpp: colonne_rgb
    lissage_symetriques,     // lissage_entier.cpp: colonnes_symetriques
    lissage_horizontale,     // lissage_entier.cpp: somme_horizontale
    lissage_quotients,       // lissage_entier.cpp: quotients_de_ligne
    lissage_quotients_seuls, // lissage_entier.cpp: quotients_seuls
    canny_gris,              // canny.cpp: gris_de_ligne
    canny_sommes,            // canny.cpp: sommes_gradient
    canny_normes,            // canny.cpp: normes_et_codes
    canny_maxima,            // canny.cpp: maxima_de_ligne
    pixeliser_rangee,        // pixeliser.cpp: ajouter_rangee
    flou_terme,              // flou.cpp: ajouter_terme
    flou_segments,           // flou.cpp: flou_deux_images_entier
    flou_bandes,             // flou.cpp: flou_sur_place_entier
    contour_ligne,           // contour.cpp: ligne_entiere
    contour_tuiles,          // contour_commun.h: centre_sur_place
    contour_n_ligne,         // contour_n.cpp: ligne_entiere
    contour_n_biais,         // contour_n.cpp: ligne_biaisee
    contour_max_candidats,   // contour_max.cpp: reperer_candidats
    contour_max_sommes,      // contour_max.cpp: Sommes3 (the first pass)
    contour_max_bandes,      // contour_max.cpp: BandesMax (planes, second pass)
    gradient_octets,         // gradient.cpp: gradient_octets_n
    smart_blur_fenetres,     // smart_blur.cpp: flouter_par_fenetres
    smart_blur_verts,        // smart_blur.cpp: the ring of inverted greens
    passes_rangees,          // passes_rangees.cpp: the median's and morphology's passes
    egalisation_gris,        // egalisation.cpp: gris
    nettete_ligne,           // nettete.cpp: the unsharp mask's row (Gaussian and blend)
    nombre
};
constexpr int NOMBRE_DE_ROUTINES = static_cast<int>(Routine::nombre);
const char* nom_routine(Routine r);

// The copy routine r runs now, noted as run (simd_a_couru). Called where
// the routine chooses, once per call or per filter run, never per pixel.
Simd simd_choisir(Routine r);

// Whether copy s of routine r has been chosen since the last
// simd_oublier_courses (tests: each copy really runs).
bool simd_a_couru(Routine r, Simd s);
void simd_oublier_courses();

// A function compiled for AVX2; it may only run when simd_choisir says so.
#define ATELIER_CIBLE_AVX2 __attribute__((target("avx2")))
// Before a loop whose stores never touch what it reads: vectorised by GCC
// even where it cannot prove it (it does not take __restrict on local
// pointers as proof). Nothing under clang, which builds only the fuzzer.
#if defined(__clang__)
#define ATELIER_SANS_RECOUVREMENT
#else
#define ATELIER_SANS_RECOUVREMENT _Pragma("GCC ivdep")
#endif
// Bodies shared by both copies: inlined into each, so that each is compiled
// for its own target.
#define ATELIER_CORPS __attribute__((always_inline)) inline

// A loop the compiler vectorises by itself, in two copies. Given the body
//     ATELIER_CORPS type nom_corps(parametres) { ... }
// ATELIER_DEUX_COPIES(routine, type, nom, (parametres), (arguments)) defines
// nom_avx2 and nom_portable (static), each the body compiled for its target, and
// nom(parametres), which runs the one simd_choisir(routine) gives.
#define ATELIER_DEUX_COPIES(routine, type, nom, parametres, arguments)                                       \
    ATELIER_CIBLE_AVX2 static type nom##_avx2 parametres { return nom##_corps arguments; }                    \
    static type nom##_portable parametres { return nom##_corps arguments; }                                   \
    type nom parametres {                                                                                      \
        if (simd_choisir(routine) == Simd::avx2) return nom##_avx2 arguments;                                 \
        return nom##_portable arguments;                                                                       \
    }
