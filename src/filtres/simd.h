// Vector width of the fast filters, chosen at run time.
//
// The default build targets every x86-64 processor (SSE2). The hot loops are
// compiled a second time for AVX2 and the processor is asked once which copy
// to run. Both copies compute the same integers and the same IEEE roundings
// (no fused multiply-add is ever generated), so the choice changes the speed
// only; the tests run both.
#pragma once

enum class Simd { sse2, avx2 };

// The copy in use: AVX2 when the processor has it, unless the environment
// variable ATELIER_SIMD is "sse2" (to measure or test the portable copy).
Simd simd_actif();

// Imposes a copy from now on (tests). AVX2 on a processor without it is
// refused: the portable copy stays in use.
void simd_imposer(Simd s);

// A function compiled for AVX2; it may only run when simd_actif() says so.
#define ATELIER_CIBLE_AVX2 __attribute__((target("avx2")))
// A function compiled for AVX2 and for any x86-64, the copy chosen when the
// program loads. Only with GCC: clang 14 builds such functions without
// their body being reached from other files, so there it is one plain copy
// (the fuzzing build is the one built with clang).
#if defined(__clang__)
#define ATELIER_CLONES_AVX2
#else
#define ATELIER_CLONES_AVX2 __attribute__((target_clones("avx2", "default")))
#endif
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

