/*
 * Holds the process-wide choice between the SSE2 and AVX2 copies and records which copy of each
 * routine has been chosen. The choice starts from the environment and the processor, and can be
 * replaced later. Each selection reads it and raises a flag that tests can query and clear. All
 * accesses are relaxed atomics: they order no other memory.
 */
#include "filtres/simd.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

bool avx2_disponible() { return __builtin_cpu_supports("avx2"); }

Simd choix_initial() {
    const char* e = std::getenv("ATELIER_SIMD");
    // Only the exact text "sse2" counts; any other value leaves the decision to the processor.
    if (e != nullptr && std::strcmp(e, "sse2") == 0) return Simd::sse2;
    return avx2_disponible() ? Simd::avx2 : Simd::sse2;
}

// The local static is built on first use, once even among several threads, so the environment is
// read a single time.
std::atomic<Simd>& choix() {
    static std::atomic<Simd> c(choix_initial());
    return c;
}

// Set once per routine and copy, then only read: the threads that choose
// share the line without writing it again.
std::atomic<bool> courues[NOMBRE_DE_ROUTINES][2];

// Indexed by Routine, so the order must follow the enum. A forgotten entry is null and stops the
// build below; two swapped names would not.
constexpr const char* NOMS[NOMBRE_DE_ROUTINES] = {
    "pixels_communs",      "moyennes",       "table_octets",          "lissage_colonne",
    "lissage_symetriques", "lissage_horizontale", "lissage_quotients", "lissage_quotients_seuls",
    "canny_gris",          "canny_sommes",   "canny_normes",          "canny_maxima",
    "pixeliser_rangee",    "flou_terme",     "flou_segments",         "flou_bandes",
    "contour_ligne",       "contour_tuiles", "contour_n_ligne",       "contour_n_biais",
    "contour_max_candidats", "contour_max_sommes", "contour_max_bandes",
    "gradient_octets",     "smart_blur_fenetres",   "smart_blur_verts", "passes_rangees",
    "egalisation_gris",    "nettete_ligne",
};
constexpr bool tous_nommes() {
    for (const char* n : NOMS)
        if (n == nullptr) return false;
    return true;
}
static_assert(tous_nommes(), "every routine has its name");

}  // namespace

Simd simd_actif() { return choix().load(std::memory_order_relaxed); }

void simd_imposer(Simd s) {
    if (s == Simd::avx2 && !avx2_disponible()) s = Simd::sse2;
    choix().store(s, std::memory_order_relaxed);
}

const char* nom_routine(Routine r) {
    const int i = static_cast<int>(r);
    return i >= 0 && i < NOMBRE_DE_ROUTINES ? NOMS[i] : "?";
}

Simd simd_choisir(Routine r) {
    const Simd s = simd_actif();
    std::atomic<bool>& c = courues[static_cast<int>(r)][static_cast<int>(s)];
    if (!c.load(std::memory_order_relaxed)) c.store(true, std::memory_order_relaxed);
    return s;
}

bool simd_a_couru(Routine r, Simd s) {
    return courues[static_cast<int>(r)][static_cast<int>(s)].load(std::memory_order_relaxed);
}

// Clears the records only; the copy in use stays as chosen.
void simd_oublier_courses() {
    for (auto& r : courues)
        for (auto& c : r) c.store(false, std::memory_order_relaxed);
}
