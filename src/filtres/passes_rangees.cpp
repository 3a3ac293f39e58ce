#include "filtres/passes_rangees.h"

// Vectors of 32 bytes pass only between functions that are all inlined into
// the copy compiled for AVX2: the warning about how they would be passed
// concerns calls that are never made.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "filtres/manque_memoire.h"
#include "filtres/mediane_reseaux.h"
#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"

namespace passes_rangees {
namespace {

using V32 = guchar __attribute__((vector_size(32)));
using V16 = guchar __attribute__((vector_size(16)));

// Bytes of a row a pass computes at a time (512 pixels of three bytes, 384
// of four): its sorted or reduced columns stay in the first-level cache. A
// last piece shorter than MARGE_SEGMENT joins the segment before it, so that
// only a row narrower than a vector is computed byte by byte.
constexpr std::size_t OCTETS_SEGMENT = 1536;
constexpr std::size_t MARGE_SEGMENT = 32;
constexpr std::size_t RAYON_MAX = 3;
// Bytes of one list of a segment: the segment, its margin and the columns
// r pixels (of at most four bytes) on either side.
constexpr std::size_t PAS_LISTE = OCTETS_SEGMENT + MARGE_SEGMENT + 2 * RAYON_MAX * 4;
// Passes chained in one pipeline; longer chains go through work pictures,
// so that the rows each band computes again at its edges stay few.
constexpr int PASSES_PAR_CHAINE = 8;

// The loops over a window's rows and columns unrolled, so that its values
// stay in registers instead of an array on the stack.
#define ATELIER_DEROULER _Pragma("GCC unroll 8")
// A lambda inlined into the copy that calls it (compiled for its target).
#define ATELIER_CORPS_LAMBDA __attribute__((always_inline))

template <class V>
ATELIER_CORPS V charger(const guchar* p) {
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}

template <class V>
ATELIER_CORPS void ranger(guchar* p, const V& v) {
    std::memcpy(p, &v, sizeof(V));
}

// v stored at q, byte o of its row (pixel-aligned for vectors); with alpha,
// the bytes 3 mod 4 keep theirs.
template <class V>
ATELIER_CORPS void ecrire(guchar* q, const V& v, std::size_t o, bool alpha) {
    if constexpr (sizeof(V) == 1) {
        if (!alpha || o % 4 != 3) *q = v;
    } else {
        if (!alpha) {
            ranger(q, v);
            return;
        }
        V m;
        for (std::size_t i = 0; i < sizeof(V); ++i) m[i] = (i % 4 == 3) ? 0xFF : 0;
        const V ancien = charger<V>(q);
        ranger(q, static_cast<V>((v & ~m) | (ancien & m)));
    }
}

template <Sorte S, class W>
ATELIER_CORPS W extreme(const W& a, const W& b) {
    if constexpr (S == Sorte::min_carre || S == Sorte::min_croix)
        return MIN_OCTETS(a, b);
    else
        return MAX_OCTETS(a, b);
}

// The column step at byte p of the input rows in[0..K-1]: the median's K
// sorted values into the K lists of t (pas bytes apart), the square's
// minimum or maximum into one list, the cross's centre row copied.
template <class W, int K, Sorte S>
ATELIER_CORPS void colonne(const guchar* const* in, std::size_t p, guchar* t, std::size_t pas) {
    if constexpr (S == Sorte::mediane) {
        W v[K];
        ATELIER_DEROULER
        for (int k = 0; k < K; ++k) v[k] = charger<W>(in[k] + p);
        if constexpr (K == 3)
            mediane_reseaux::trier_3(v);
        else if constexpr (K == 5)
            mediane_reseaux::trier_5(v);
        else
            mediane_reseaux::trier_7(v);
        ATELIER_DEROULER
        for (int k = 0; k < K; ++k) ranger(t + k * pas, v[k]);
    } else if constexpr (S == Sorte::min_carre || S == Sorte::max_carre) {
        W m = charger<W>(in[0] + p);
        ATELIER_DEROULER
        for (int k = 1; k < K; ++k) m = extreme<S>(m, charger<W>(in[k] + p));
        ranger(t, m);
    } else {
        ranger(t, charger<W>(in[K / 2] + p));
    }
}

template <int M, class W>
ATELIER_CORPS void trier(W (&v)[M]) {
    if constexpr (M == 2)
        mediane_reseaux::trier_2(v);
    else if constexpr (M == 3)
        mediane_reseaux::trier_3(v);
    else if constexpr (M == 4)
        mediane_reseaux::trier_4(v);
    else if constexpr (M == 5)
        mediane_reseaux::trier_5(v);
    else if constexpr (M == 6)
        mediane_reseaux::trier_6(v);
    else
        mediane_reseaux::trier_7(v);
}

// The column step of two windows one row apart, at byte p of the K + 1
// input rows: the K - 1 rows they share sorted or reduced once, then each
// window's own row added (inserted into the sorted ones: every value of
// rank k becomes the largest of the one below and the smallest of x and
// itself). The first window's lists go to t, the second's to t2.
template <class W, int K, Sorte S>
ATELIER_CORPS void colonne_paire(const guchar* const* in, std::size_t p, guchar* t, guchar* t2, std::size_t pas) {
    if constexpr (S == Sorte::mediane) {
        W v[K - 1];
        ATELIER_DEROULER
        for (int k = 0; k < K - 1; ++k) v[k] = charger<W>(in[k + 1] + p);
        trier<K - 1>(v);
        const W x[2] = {charger<W>(in[0] + p), charger<W>(in[K] + p)};
        guchar* const sortie[2] = {t, t2};
        ATELIER_DEROULER
        for (int f = 0; f < 2; ++f) {
            ranger(sortie[f], static_cast<W>(MIN_OCTETS(x[f], v[0])));
            ATELIER_DEROULER
            for (int k = 1; k < K - 1; ++k)
                ranger(sortie[f] + k * pas, static_cast<W>(MAX_OCTETS(v[k - 1], static_cast<W>(MIN_OCTETS(x[f], v[k])))));
            ranger(sortie[f] + (K - 1) * pas, static_cast<W>(MAX_OCTETS(x[f], v[K - 2])));
        }
    } else if constexpr (S == Sorte::min_carre || S == Sorte::max_carre) {
        W m = charger<W>(in[1] + p);
        ATELIER_DEROULER
        for (int k = 2; k < K; ++k) m = extreme<S>(m, charger<W>(in[k] + p));
        ranger(t, extreme<S>(m, charger<W>(in[0] + p)));
        ranger(t2, extreme<S>(m, charger<W>(in[K] + p)));
    } else {
        ranger(t, charger<W>(in[K / 2] + p));
        ranger(t2, charger<W>(in[K / 2 + 1] + p));
    }
}

// The row step at byte o: t is the lists' byte o (the window's centre
// column), the columns BPP bytes apart.
template <class W, int K, Sorte S, int BPP>
ATELIER_CORPS void point(const guchar* const* in, const guchar* t, std::size_t pas, guchar* out, std::size_t o,
                         bool alpha) {
    constexpr int r = K / 2;
    W m;
    if constexpr (S == Sorte::mediane) {
        W c[K][K];
        ATELIER_DEROULER
        for (int j = 0; j < K; ++j)
            ATELIER_DEROULER
            for (int i = 0; i < K; ++i) c[j][i] = charger<W>(t + i * pas + (j - r) * BPP);
        if constexpr (K == 3)
            m = mediane_reseaux::mediane_colonnes_3(c);
        else if constexpr (K == 5)
            m = mediane_reseaux::mediane_colonnes_5(c);
        else
            m = mediane_reseaux::mediane_colonnes_7(c);
    } else {
        m = charger<W>(t - r * BPP);
        ATELIER_DEROULER
        for (int j = 1; j < K; ++j) m = extreme<S>(m, charger<W>(t + (j - r) * BPP));
        if constexpr (S == Sorte::min_croix || S == Sorte::max_croix)
            ATELIER_DEROULER
            for (int k = 0; k < K; ++k)
                if (k != r) m = extreme<S>(m, charger<W>(in[k] + o));
    }
    ecrire(out + o, m, o, alpha);
}

// Output bytes [s, e) of NB rows (1 or 2, one under the other) of n bytes,
// from the K + NB - 1 input rows in[]. Each row's lists hold the columns of
// bytes s - R .. e + R (R = r pixels), index 0 for byte s - R; columns past
// the row's ends repeat its first or last pixel. Vectors of W bytes, the
// last one overlapping the one before it (the same bytes written twice).
template <class W, int K, Sorte S, int BPP, int NB>
ATELIER_CORPS void segment(const guchar* const* in, const guchar* const* suivante, guchar* const* out, std::size_t n,
                           std::size_t s, std::size_t e, guchar* tampon, bool alpha) {
    constexpr std::size_t R = static_cast<std::size_t>(K / 2) * BPP;
    constexpr int L = S == Sorte::mediane ? K : 1;
    constexpr std::size_t w = sizeof(W);
    const std::size_t lo = s >= R ? s - R : 0, hi = std::min(n, e + R);
    guchar* const t2 = tampon + L * PAS_LISTE;  // the second row's lists
    auto colonnes = [&](std::size_t p) ATELIER_CORPS_LAMBDA {
        if constexpr (NB == 1)
            colonne<W, K, S>(in, p, tampon + (p + R - s), PAS_LISTE);
        else
            colonne_paire<W, K, S>(in, p, tampon + (p + R - s), t2 + (p + R - s), PAS_LISTE);
    };
    std::size_t p = lo;
    for (; p + w <= hi; p += w) {
        if (suivante != nullptr) {
            ATELIER_DEROULER
            for (int f = 0; f < NB; ++f) {
                if (suivante[f] != nullptr) __builtin_prefetch(suivante[f] + p);
                if (p >= s && p < e) __builtin_prefetch(out[f] + p, 1);
            }
        }
        colonnes(p);
    }
    if (p < hi) colonnes(hi - w);
    for (int l = 0; l < NB * L; ++l) {
        guchar* t = tampon + l * PAS_LISTE;
        // Only the first segment starts within R bytes of the row's start.
        for (std::size_t i = 0; s + i < R; ++i) t[i] = t[R - s + i % BPP];
        for (std::size_t b = hi; b < e + R; ++b) t[b + R - s] = t[n - BPP + (b - n) % BPP + R - s];
    }
    ATELIER_DEROULER
    for (int f = 0; f < NB; ++f) {
        const guchar* t = tampon + f * L * PAS_LISTE;
        std::size_t o = s;
        for (; o + w <= e; o += w) point<W, K, S, BPP>(in + f, t + (o + R - s), PAS_LISTE, out[f], o, alpha);
        if (o < e) point<W, K, S, BPP>(in + f, t + (e - w + R - s), PAS_LISTE, out[f], e - w, alpha);
    }
}

// NB rows of a pass: out[f] (n bytes) from the K rows in[f .. f + K - 1].
template <class V, int K, Sorte S, int BPP, int NB>
ATELIER_CORPS void ligne(const guchar* const* in, const guchar* const* suivante, guchar* const* out, std::size_t n,
                         guchar* tampon, bool alpha) {
    for (std::size_t s = 0; s < n;) {
        std::size_t e = std::min(n, s + OCTETS_SEGMENT);
        if (n - e < MARGE_SEGMENT) e = n;
        if (e - s >= sizeof(V))
            segment<V, K, S, BPP, NB>(in, suivante, out, n, s, e, tampon, alpha);
        else
            segment<guchar, K, S, BPP, NB>(in, nullptr, out, n, s, e, tampon, alpha);
        s = e;
    }
}

// in: the K + NB - 1 rows of the windows; suivante: null, or the NB rows
// the next call will read first (from memory), each may be null; out:
// where the NB rows go, their lines asked for as the segment starts.
using FnLigne = void (*)(const guchar* const* in, const guchar* const* suivante, guchar* const* out, std::size_t n,
                         guchar* tampon, bool alpha);

template <int K, Sorte S, int BPP, int NB>
ATELIER_CIBLE_AVX2 void ligne_avx2(const guchar* const* in, const guchar* const* suivante, guchar* const* out, std::size_t n,
                                   guchar* tampon, bool alpha) {
    ligne<V32, K, S, BPP, NB>(in, suivante, out, n, tampon, alpha);
}

template <int K, Sorte S, int BPP, int NB>
void ligne_sse2(const guchar* const* in, const guchar* const* suivante, guchar* const* out, std::size_t n, guchar* tampon,
                bool alpha) {
    ligne<V16, K, S, BPP, NB>(in, suivante, out, n, tampon, alpha);
}

template <int K, Sorte S, int NB>
FnLigne choisir_bpp(int bpp, bool avx2) {
    if (bpp == 3) return avx2 ? ligne_avx2<K, S, 3, NB> : ligne_sse2<K, S, 3, NB>;
    return avx2 ? ligne_avx2<K, S, 4, NB> : ligne_sse2<K, S, 4, NB>;
}

template <Sorte S, int NB>
FnLigne choisir_k(int rayon, int bpp, bool avx2) {
    if (rayon == 1) return choisir_bpp<3, S, NB>(bpp, avx2);
    if (rayon == 2) return choisir_bpp<5, S, NB>(bpp, avx2);
    if constexpr (S == Sorte::mediane)
        if (rayon == 3) return choisir_bpp<7, S, NB>(bpp, avx2);
    return nullptr;
}

// A pass computing one row at a time (NB = 1) or two (NB = 2, for a pass
// alone in its chain).
template <int NB>
FnLigne choisir(const Passe& p, int bpp, bool avx2) {
    switch (p.sorte) {
        case Sorte::mediane: return choisir_k<Sorte::mediane, NB>(p.rayon, bpp, avx2);
        case Sorte::min_carre: return choisir_k<Sorte::min_carre, NB>(p.rayon, bpp, avx2);
        case Sorte::max_carre: return choisir_k<Sorte::max_carre, NB>(p.rayon, bpp, avx2);
        case Sorte::min_croix: return choisir_k<Sorte::min_croix, NB>(p.rayon, bpp, avx2);
        case Sorte::max_croix: return choisir_k<Sorte::max_croix, NB>(p.rayon, bpp, avx2);
    }
    return nullptr;
}

// A chain of passes from s into d, the source's rows read by every band.
// In place (s and d one picture), each band first keeps a copy of the
// rows around it that other bands write, and writes its own rows once it
// has read them for the last time.
struct Chaine {
    PixView s, d;
    std::size_t n = 0;      // bytes of a row of the source
    bool directe = false;   // the last pass writes into d's rows
    bool sur_place = false;
    int portee = 0;         // rows the chain reads above and below a row: the sum of the radii
    int retard = 0;         // rows a band's results wait, in place, before they are written
    int bandes = 1;
    int hauteur = 0;        // rows written
    std::vector<FnLigne> f;
    FnLigne paire = nullptr;  // a pass alone: two rows at a time
    std::vector<int> rayon;
    std::vector<guchar> bords;  // in place: each band's rows above and below, portee of each

    int debut(int k) const { return static_cast<int>(static_cast<long>(hauteur) * k / bandes); }
    guchar* bord(int k, int j) { return bords.data() + (static_cast<std::size_t>(k) * 2 * portee + j) * n; }
    const guchar* bord(int k, int j) const { return bords.data() + (static_cast<std::size_t>(k) * 2 * portee + j) * n; }
};

// One thread's work memory: the lists of a segment, the rings of the
// passes before the last, the last pass's rows when they are not written
// straight into d.
struct Travail {
    std::vector<guchar> tampon;
    std::vector<std::vector<guchar>> anneaux;
    std::vector<guchar> sorties;
    std::vector<int> prochaine;
    int k = 0, a = 0, b = 0;  // the band being computed: rows [a, b)

    void preparer(const Chaine& c) {
        tampon.assign(static_cast<std::size_t>(2 * (2 * RAYON_MAX + 1)) * PAS_LISTE, 0);  // two rows of lists
        const std::size_t np = c.f.size();
        anneaux.resize(np - 1);
        for (std::size_t i = 0; i + 1 < np; ++i)
            anneaux[i].assign(static_cast<std::size_t>(2 * c.rayon[i + 1] + 1) * c.n, 0);
        if (!c.directe || c.retard > 0) sorties.assign(static_cast<std::size_t>(c.retard + 2) * c.n, 0);
        prochaine.assign(np, 0);
    }
    guchar* sortie(const Chaine& c, int y) {
        return sorties.data() + static_cast<std::size_t>(y % (c.retard + 2)) * c.n;
    }
};

// Row y of pass i's result (i = -1: the source), computed when first asked
// for; rows are asked for in increasing order, and pass i keeps the 2r + 1
// rows the next pass reads.
const guchar* rangee(const Chaine& c, Travail& t, int i, int y);

guchar* place(const Chaine& c, Travail& t, int i, int y) {
    const int taille = 2 * c.rayon[i + 1] + 1;
    return t.anneaux[i].data() + static_cast<std::size_t>(y % taille) * c.n;
}

const guchar* source(const Chaine& c, const Travail& t, int y) {
    if (!c.sur_place || (y >= t.a && y < t.b)) return c.s.at(0, y);
    return y < t.a ? c.bord(t.k, y - (t.a - c.portee)) : c.bord(t.k, c.portee + y - t.b);
}

void calculer(const Chaine& c, Travail& t, int i, int y, guchar* out, bool alpha) {
    const int r = c.rayon[i];
    const guchar* in[2 * RAYON_MAX + 1];
    for (int k = 0; k <= 2 * r; ++k) in[k] = rangee(c, t, i - 1, std::clamp(y - r + k, 0, c.s.height - 1));
    // The first pass reads the source from memory: the row after the
    // window's is asked for while this one is computed.
    const guchar* suivante = i == 0 && y + r + 1 < c.s.height ? source(c, t, y + r + 1) : nullptr;
    c.f[i](in, &suivante, &out, c.n, t.tampon.data(), alpha);
}

// Rows y and y + 1 of a pass alone in its chain, read from the source.
void calculer_paire(const Chaine& c, Travail& t, int y, guchar* const* out, bool alpha) {
    const int r = c.rayon[0];
    const guchar* in[2 * RAYON_MAX + 2];
    for (int k = 0; k <= 2 * r + 1; ++k) in[k] = source(c, t, std::clamp(y - r + k, 0, c.s.height - 1));
    const guchar* suivantes[2] = {y + r + 2 < c.s.height ? source(c, t, y + r + 2) : nullptr,
                                  y + r + 3 < c.s.height ? source(c, t, y + r + 3) : nullptr};
    c.paire(in, suivantes, out, c.n, t.tampon.data(), alpha);
}

const guchar* rangee(const Chaine& c, Travail& t, int i, int y) {
    if (i < 0) return source(c, t, y);
    for (; t.prochaine[i] <= y; ++t.prochaine[i]) calculer(c, t, i, t.prochaine[i], place(c, t, i, t.prochaine[i]), false);
    return place(c, t, i, y);
}

// Copies w pixels of three channels, the destination's alpha bytes kept.
void copier_pixels(const guchar* p, int bpp_p, guchar* q, int bpp_q, int w) {
    if (bpp_p == 3 && bpp_q == 3) {
        std::memcpy(q, p, static_cast<std::size_t>(w) * 3);
        return;
    }
    for (int x = 0; x < w; ++x, p += bpp_p, q += bpp_q) std::memcpy(q, p, 3);
}

// In place: the rows of band k that other bands overwrite, before any does.
void garder_bords(Chaine& c, int k) {
    const int a = c.debut(k), b = c.debut(k + 1);
    for (int j = 0; j < c.portee; ++j) {
        const int haut = a - c.portee + j, bas = b + j;
        if (haut >= 0) std::memcpy(c.bord(k, j), c.s.at(0, haut), c.n);
        if (bas < c.s.height) std::memcpy(c.bord(k, c.portee + j), c.s.at(0, bas), c.n);
    }
}

// Rows [a, b) of band k of the last pass's result.
void bande(const Chaine& c, Travail& t, int k) {
    t.k = k;
    t.a = c.debut(k);
    t.b = c.debut(k + 1);
    const int np = static_cast<int>(c.f.size());
    int reste = 0;
    for (int i = np - 1; i >= 0; --i) {
        t.prochaine[i] = std::max(0, t.a - reste);
        reste += c.rayon[i];
    }
    const bool alpha = c.s.bpp == 4;
    const int w = std::min(c.s.width, c.d.width);
    const bool dans_d = c.directe && c.retard == 0;
    // Rows go straight into d, or wait in t.sorties until the source rows
    // they replace are read for the last time (in place) and are then
    // copied (also when d's pixels differ in size or d is narrower).
    int ecrite = t.a;
    auto ecrire_jusqua = [&](int fin) {
        for (; ecrite < fin; ++ecrite) copier_pixels(t.sortie(c, ecrite), c.s.bpp, c.d.at(0, ecrite), c.d.bpp, w);
    };
    for (int y = t.a; y < t.b;) {
        if (c.paire != nullptr && y + 1 < t.b) {
            guchar* const out[2] = {dans_d ? c.d.at(0, y) : t.sortie(c, y), dans_d ? c.d.at(0, y + 1) : t.sortie(c, y + 1)};
            calculer_paire(c, t, y, out, dans_d && alpha);
            y += 2;
        } else {
            calculer(c, t, np - 1, y, dans_d ? c.d.at(0, y) : t.sortie(c, y), dans_d && alpha);
            y += 1;
        }
        if (!dans_d) ecrire_jusqua(y - c.retard);
    }
    if (!dans_d) ecrire_jusqua(t.b);
}

bool executer_chaine(const PixView& s, const PixView& d, const Passe* passes, int np, bool sur_place) {
    Chaine c;
    c.s = s;
    c.d = d;
    c.n = static_cast<std::size_t>(s.width) * s.bpp;
    c.directe = d.bpp == s.bpp && d.width >= s.width;
    c.sur_place = sur_place;
    const bool avx2 = simd_choisir(Routine::passes_rangees) == Simd::avx2;
    for (int i = 0; i < np; ++i) {
        c.f.push_back(choisir<1>(passes[i], s.bpp, avx2));
        c.rayon.push_back(passes[i].rayon);
        c.portee += passes[i].rayon;
    }
    // In place, after the last pass's row y the first pass has read the
    // source up to row y + portee, and reads from row y + portee - 2 r + 1
    // on: row y may be written at once when the chain holds two passes or
    // more, r rows later for one.
    if (sur_place) c.retard = std::max(0, 2 * c.rayon[0] - c.portee);
    if (np == 1) c.paire = choisir<2>(passes[0], s.bpp, avx2);
    c.hauteur = std::min(s.height, d.height);
    const int fils = en_parallele(s.width, s.height) ? omp_get_max_threads() : 1;
    // Bands of rows taken as threads are free; each computes again the rows
    // of the earlier passes around its edges, so bands stay several times
    // taller than the chain reaches. In place, one band a thread: each keeps
    // its neighbours' rows.
    c.bandes = fils == 1 ? 1 : std::clamp(c.hauteur / std::max(16, 4 * c.portee), 1, sur_place ? fils : 4 * fils);
    std::vector<Travail> travail;
    try {
        travail.resize(static_cast<std::size_t>(std::min(fils, c.bandes)));
        for (Travail& t : travail) t.preparer(c);
        if (sur_place) c.bords.assign(static_cast<std::size_t>(c.bandes) * 2 * c.portee * c.n, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int n = static_cast<int>(travail.size());
#pragma omp parallel num_threads(n) if (n > 1)
    {
        Travail& t = travail[static_cast<std::size_t>(omp_get_thread_num())];
        if (sur_place) {
#pragma omp for schedule(static)
            for (int k = 0; k < c.bandes; ++k) garder_bords(c, k);
        }
#pragma omp for schedule(dynamic, 1)
        for (int k = 0; k < c.bandes; ++k) bande(c, t, k);
    }
    return true;
}

// True when the two pictures' pixel bytes overlap (one picture, or views
// of one buffer).
bool chevauchent(const PixView& a, const PixView& b) {
    auto fin = [](const PixView& v) {
        return v.pixels + static_cast<std::size_t>(v.rowstride) * (v.height - 1) + static_cast<std::size_t>(v.width) * v.bpp;
    };
    return a.pixels < fin(b) && b.pixels < fin(a);
}

void manque_memoire(const PixView& s) {
    errno = ENOMEM;
    std::fprintf(stderr, "Erreur allocation memoire pour les rangees de travail %dx%d\n", s.width, s.height);
    filtre_signaler_manque_memoire();
}

}  // namespace

void executer(GdkPixbuf* src, GdkPixbuf* dst, const std::vector<Passe>& passes) {
    filtre_effacer_manque_memoire();
    PixView s(src);
    const PixView d(dst);
    if (!s.valid() || !d.valid() || passes.empty()) return;
    for (const Passe& p : passes)
        if (choisir<1>(p, 3, false) == nullptr) return;
    const int np = static_cast<int>(passes.size());
    const int chaines = (np + PASSES_PAR_CHAINE - 1) / PASSES_PAR_CHAINE;
    // One picture as source and destination: in place when one chain does
    // it all (with more, the first reads the source and only the last
    // writes the destination). Views of one buffer that are not the same
    // picture, from a copy.
    const bool meme = s.pixels == d.pixels && s.rowstride == d.rowstride && s.bpp == d.bpp && s.width == d.width &&
                      s.height == d.height;
    PixbufPtr copie;
    if (!meme && chevauchent(s, d)) {
        copie.reset(gdk_pixbuf_copy(src));
        if (!copie) {
            manque_memoire(s);
            return;
        }
        s = PixView(copie.get());
    }
    PixbufPtr etapes[2];
    for (int k = 0; k < std::min(2, chaines - 1); ++k) {
        etapes[k].reset(gdk_pixbuf_new(GDK_COLORSPACE_RGB, s.bpp == 4, 8, s.width, s.height));
        if (!etapes[k]) {
            manque_memoire(s);
            return;
        }
    }
    PixView entree = s;
    for (int k = 0; k < chaines; ++k) {
        const PixView sortie = k + 1 == chaines ? d : PixView(etapes[k % 2].get());
        const int premiere = k * PASSES_PAR_CHAINE;
        if (!executer_chaine(entree, sortie, passes.data() + premiere, std::min(PASSES_PAR_CHAINE, np - premiere),
                             meme && chaines == 1)) {
            manque_memoire(s);
            return;
        }
        entree = sortie;
    }
}

}  // namespace passes_rangees
