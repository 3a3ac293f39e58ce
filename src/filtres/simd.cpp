/*
 * Keeps one process-wide choice, detected on first use and replaced when one is imposed.
 */
#include "filtres/simd.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool avx2_disponible() { return __builtin_cpu_supports("avx2"); }

Simd choix_initial() {
    const char* e = std::getenv("ATELIER_SIMD");
    // Any other value, even "avx2", leaves the processor to decide.
    if (e != nullptr && std::strcmp(e, "sse2") == 0) return Simd::sse2;
    return avx2_disponible() ? Simd::avx2 : Simd::sse2;
}

std::atomic<Simd>& choix() {
    static std::atomic<Simd> c(choix_initial());
    return c;
}

}  // namespace

Simd simd_actif() { return choix().load(std::memory_order_relaxed); }

void simd_imposer(Simd s) {
    if (s == Simd::avx2 && !avx2_disponible()) s = Simd::sse2;
    // Relaxed order suffices: no other data is published through this value.
    choix().store(s, std::memory_order_relaxed);
}
