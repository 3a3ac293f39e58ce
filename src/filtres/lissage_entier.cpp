// 5x5 smoothing sums in integers. The loops are written over plain arrays of
// 16-bit lanes so that the compiler turns them into vector code.
#include "filtres/lissage_entier.h"
#include "filtres/simd.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr int MARGE = 6;  // two pixels of three channels on each side

// Column sums of one distinct column: v[j] = sum over l of c[l] x r_l[j],
// every row packed as three bytes per pixel.
ATELIER_CORPS void colonne_rgb_corps(const int c[5], const guchar* const r[5], int n, std::uint16_t* v) {
    // The narrowing loses nothing for kernels accepted by noyau_entier, whose weights lie between
    // 0 and 255.
    const std::uint16_t c0 = static_cast<std::uint16_t>(c[0]), c1 = static_cast<std::uint16_t>(c[1]),
                        c2 = static_cast<std::uint16_t>(c[2]), c3 = static_cast<std::uint16_t>(c[3]),
                        c4 = static_cast<std::uint16_t>(c[4]);
    // Two of these may point to the same zero row when several rows are missing; __restrict allows
    // that because the rows are only read. The output must not overlap them.
    const guchar *__restrict r0 = r[0], *__restrict r1 = r[1], *__restrict r2 = r[2], *__restrict r3 = r[3],
                                *__restrict r4 = r[4];
    std::uint16_t* __restrict out = v;
    for (int j = 0; j < n; ++j)
        out[j] = static_cast<std::uint16_t>(c0 * r0[j] + c1 * r1[j] + c2 * r2[j] + c3 * r3[j] + c4 * r4[j]);
}
ATELIER_DEUX_COPIES(Routine::lissage_colonne, void, colonne_rgb,
                    (const int c[5], const guchar* const r[5], int n, std::uint16_t* v), (c, r, n, v))

// The same from rows of four bytes per pixel, the alpha byte skipped.
void colonne_rgba(const int c[5], const guchar* const r[5], int w, std::uint16_t* v) {
    // Reads at a step of four but writes at a step of three, so the column sums have the same
    // layout as those of colonne_rgb and the horizontal pass needs no variant for alpha.
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < 3; ++k) {
            const int j = 4 * x + k;
            v[3 * x + k] = static_cast<std::uint16_t>(c[0] * r[0][j] + c[1] * r[1][j] + c[2] * r[2][j] +
                                                      c[3] * r[3][j] + c[4] * r[4][j]);
        }
}

// Kernels whose distinct columns are all symmetric (c[0] = c[4], c[1] =
// c[3]: every kernel of the library), at most three of them: the row pairs
// are added once and each column weighs them, all three in one pass (a
// kernel with fewer columns fills spare rows).
ATELIER_CORPS void colonnes_symetriques_corps(
    const int (*c)[5], const guchar* __restrict r0, const guchar* __restrict r1, const guchar* __restrict r2,
    const guchar* __restrict r3, const guchar* __restrict r4, int n, std::uint16_t* __restrict v0,
    std::uint16_t* __restrict v1, std::uint16_t* __restrict v2) {
    const std::uint16_t a0 = static_cast<std::uint16_t>(c[0][0]), b0 = static_cast<std::uint16_t>(c[0][1]),
                        m0 = static_cast<std::uint16_t>(c[0][2]);
    const std::uint16_t a1 = static_cast<std::uint16_t>(c[1][0]), b1 = static_cast<std::uint16_t>(c[1][1]),
                        m1 = static_cast<std::uint16_t>(c[1][2]);
    const std::uint16_t a2 = static_cast<std::uint16_t>(c[2][0]), b2 = static_cast<std::uint16_t>(c[2][1]),
                        m2 = static_cast<std::uint16_t>(c[2][2]);
    for (int j = 0; j < n; ++j) {
        // Rows 0 and 4 share a weight, as do rows 1 and 3, so three products per column replace
        // five. A pair adds up to 510 at most, well within 16 bits.
        const std::uint16_t bord = static_cast<std::uint16_t>(r0[j] + r4[j]);
        const std::uint16_t pres = static_cast<std::uint16_t>(r1[j] + r3[j]);
        const std::uint16_t centre = r2[j];
        v0[j] = static_cast<std::uint16_t>(a0 * bord + b0 * pres + m0 * centre);
        v1[j] = static_cast<std::uint16_t>(a1 * bord + b1 * pres + m1 * centre);
        v2[j] = static_cast<std::uint16_t>(a2 * bord + b2 * pres + m2 * centre);
    }
}
ATELIER_DEUX_COPIES(Routine::lissage_symetriques, void, colonnes_symetriques,
                    (const int (*c)[5], const guchar* __restrict r0, const guchar* __restrict r1,
                     const guchar* __restrict r2, const guchar* __restrict r3, const guchar* __restrict r4, int n,
                     std::uint16_t* __restrict v0, std::uint16_t* __restrict v1, std::uint16_t* __restrict v2),
                    (c, r0, r1, r2, r3, r4, n, v0, v1, v2))

ATELIER_CORPS void somme_horizontale_corps(
    const std::uint16_t* __restrict a, const std::uint16_t* __restrict b, const std::uint16_t* __restrict c,
    const std::uint16_t* __restrict d, const std::uint16_t* __restrict e, int n, std::uint16_t* __restrict s) {
    // Adds five column sums lane by lane; the caller has already shifted the pointers, so index j
    // means a different pixel in each array. The total fits 16 bits because noyau_entier limits
    // the sum of the weights.
    for (int j = 0; j < n; ++j) s[j] = static_cast<std::uint16_t>(a[j] + b[j] + c[j] + d[j] + e[j]);
}
ATELIER_DEUX_COPIES(Routine::lissage_horizontale, void, somme_horizontale,
                    (const std::uint16_t* __restrict a, const std::uint16_t* __restrict b,
                     const std::uint16_t* __restrict c, const std::uint16_t* __restrict d,
                     const std::uint16_t* __restrict e, int n, std::uint16_t* __restrict s),
                    (a, b, c, d, e, n, s))

}  // namespace

// Accepts a kernel whose weights are whole numbers from 0 to 255 with a sum from 1 to 257, and
// finds its distinct columns so that each is summed once per row. On refusal it returns false and
// leaves *n as it was.
bool noyau_entier(const FiltreFlou& noyau, NoyauEntier* n) {
    NoyauEntier r;
    for (int k = 0; k < 5; ++k)
        for (int l = 0; l < 5; ++l) {
            const double p = noyau[k][l];
            // The range test comes first: it also rejects NaN, and it makes the conversion to int
            // well defined.
            if (!(p >= 0.0 && p <= 255.0) || p != static_cast<int>(p)) return false;
            r.poids[k][l] = static_cast<int>(p);
            r.somme += r.poids[k][l];
        }
    // The upper bound keeps every later sum within 16 bits: 255 x 257 = 65535 exactly. The lower
    // one rules out a zero divisor.
    if (r.somme < 1 || r.somme > 257) return false;
    for (int k = 0; k < 5; ++k) {
        // Looks for an equal column among those already kept. Columns A B C B A give nb_colonnes =
        // 3 and colonne_de = {0, 1, 2, 1, 0}.
        int j = 0;
        while (j < r.nb_colonnes && !std::equal(r.colonnes[j], r.colonnes[j] + 5, r.poids[k])) ++j;
        if (j == r.nb_colonnes) {
            std::copy(r.poids[k], r.poids[k] + 5, r.colonnes[j]);
            ++r.nb_colonnes;
        }
        r.colonne_de[k] = j;
    }
    *n = r;
    return true;
}

// Must run before sommes_de_ligne, with the same kernel and width, since both derive the layout
// from them. At least three column rows are reserved because the symmetric pass writes three
// whatever the kernel. For w = 10 and three columns that makes 3 x 42 + 40 = 166 lanes. Later rows
// can reuse the buffer without clearing it: the margins and the zero row are not written to.
void LigneDeSommes::preparer(const NoyauEntier& n, int w) {
    colonnes.assign(static_cast<std::size_t>(std::max(n.nb_colonnes, 3)) * (3 * static_cast<std::size_t>(w) + 2 * MARGE) +
                        4 * static_cast<std::size_t>(w),
                    0);
}

// Computes the 3 x w weighted sums of one row in two passes: vertical sums for each distinct
// column, then a horizontal sum that reads kernel column k at k - 2 pixels, or 3(k - 2) lanes. For
// the first pixel, columns 0 and 1 thus fall in the left margin and add zero. A null entry in
// lignes counts as a black row.
void sommes_de_ligne(const NoyauEntier& n, const guchar* const lignes[5], int w, int bpp, LigneDeSommes& travail,
                     std::uint16_t* s) {
    const std::size_t pas = 3 * static_cast<std::size_t>(w) + 2 * MARGE;
    // A missing row reads as zeros: the zero bytes sit past the column sums.
    const int lignes_de_colonnes = std::max(n.nb_colonnes, 3);
    // The zero row is 4 x w lanes of two bytes, more than the 4 x w bytes that a row with alpha
    // needs.
    const guchar* zero = reinterpret_cast<const guchar*>(travail.colonnes.data() + lignes_de_colonnes * pas);
    const guchar* r[5];
    for (int l = 0; l < 5; ++l) r[l] = lignes[l] ? lignes[l] : zero;
    std::uint16_t* v[5];
    // Each pointer skips the left margin, so that offsets down to -6 stay inside its own row of
    // the buffer.
    for (int p = 0; p < lignes_de_colonnes && p < 5; ++p) v[p] = travail.colonnes.data() + p * pas + MARGE;
    // The symmetric pass uses one index for input and output, which requires packed three-byte
    // pixels, and it has room for three columns.
    bool symetriques = bpp == 3 && n.nb_colonnes <= 3;
    for (int p = 0; p < n.nb_colonnes; ++p)
        symetriques = symetriques && n.colonnes[p][0] == n.colonnes[p][4] && n.colonnes[p][1] == n.colonnes[p][3];
    if (symetriques) {
        // Unused columns of the weights are zero.
        colonnes_symetriques(n.colonnes, r[0], r[1], r[2], r[3], r[4], 3 * w, v[0], v[1], v[2]);
    } else {
        for (int p = 0; p < n.nb_colonnes; ++p) {
            if (bpp == 3)
                colonne_rgb(n.colonnes[p], r, 3 * w, v[p]);
            else
                colonne_rgba(n.colonnes[p], r, w, v[p]);
        }
    }
    // The margins stay zero: they stand for the pixels left and right of the row.
    somme_horizontale(v[n.colonne_de[0]] - 6, v[n.colonne_de[1]] - 3, v[n.colonne_de[2]], v[n.colonne_de[3]] + 3,
                      v[n.colonne_de[4]] + 6, 3 * w, s);
}

namespace {

// Finds a 16-bit multiplier m and a shift d such that (s x m) >> 16 >> d equals s / somme for each
// s from 0 to 255 x somme, the largest sum bytes can give. The smallest shift that passes is kept.
DivisionParProduit chercher_division(int somme) {
    DivisionParProduit r;
    r.somme = somme;
    for (int d = 0; d <= 8; ++d) {
        // Rounded up, because rounding down fails on exact multiples: for somme = 9, 7281 x 9 =
        // 65529 gives 0 after the shift, while 7282 x 9 = 65538 gives 1.
        const std::uint32_t m = static_cast<std::uint32_t>(((1ull << (16 + d)) + somme - 1) / somme);
        // A larger d would only make m larger, so the search stops here. A sum of 1 ends this way
        // at once, with m = 65536.
        if (m >= 65536) break;
        bool juste = true;
        // Checks each possible sum rather than relying on an error bound.
        for (std::uint32_t s = 0; s <= 255u * somme && juste; ++s) juste = ((s * m) >> 16 >> d) == s / somme;
        if (juste) {
            r.valide = true;
            r.magique = static_cast<std::uint16_t>(m);
            r.decalage = d;
            return r;
        }
    }
    return r;
}

}  // namespace

DivisionParProduit division_par_produit(int somme) {
    // Each sum is searched once: small pictures should not pay the check.
    static std::atomic<std::uint32_t> connues[258] = {};
    if (somme < 1 || somme > 257) return chercher_division(somme);
    // One word holds the whole answer: 0 means not searched yet, 1 means searched without success,
    // and bit 31 marks a success, with the multiplier from bit 8 and the shift in the low byte.
    // For somme = 16, m = 4096 and d = 0 are stored as 0x80100000.
    std::uint32_t c = connues[somme].load(std::memory_order_relaxed);
    if (c == 0) {
        const DivisionParProduit r = chercher_division(somme);
        c = r.valide ? (1u << 31) | (static_cast<std::uint32_t>(r.magique) << 8) | static_cast<std::uint32_t>(r.decalage)
                     : 1u;
        // Relaxed order is enough: the word depends on no other data, and two threads arriving
        // together merely repeat the search and store the same value.
        connues[somme].store(c, std::memory_order_relaxed);
    }
    DivisionParProduit r;
    r.somme = somme;
    // When valide is false the two fields below carry no meaning.
    r.valide = (c >> 31) != 0;
    r.magique = static_cast<std::uint16_t>((c >> 8) & 0xffff);
    r.decalage = static_cast<int>(c & 0xff);
    return r;
}

namespace {

// Divides each sum by d.somme and sets besoin[j] to 1 where a nonzero sum divides exactly,
// returning how many there are. With somme = 9 and multiplier 7282, 18 gives quotient 2 and mark
// 1, 20 gives 2 and 0. It needs a valid d and sums up to 255 x somme, so that quotients fit a
// byte.
ATELIER_CORPS int quotients_de_ligne_corps(const DivisionParProduit& d, const std::uint16_t* __restrict s, int n,
                                          guchar* __restrict q, guchar* __restrict besoin) {
    const std::uint16_t magique = d.magique, somme = static_cast<std::uint16_t>(d.somme);
    const int decalage = d.decalage;
    int restes_nuls = 0;
    for (int j = 0; j < n; ++j) {
        // Widened to unsigned 32 bits first, since two 16-bit values would be promoted to int and
        // their product could overflow it.
        const std::uint16_t v = static_cast<std::uint16_t>(
            static_cast<std::uint16_t>((static_cast<std::uint32_t>(s[j]) * magique) >> 16) >> decalage);
        q[j] = static_cast<guchar>(v);
        // A plain & evaluates both tests without a branch, which suits vector code.
        const guchar b = (static_cast<std::uint16_t>(s[j] - v * somme) == 0) & (s[j] != 0);
        besoin[j] = b;
        restes_nuls += b;
    }
    return restes_nuls;
}

// Gives the same quotients under the same conditions, without the cost of remainders and marks.
ATELIER_CORPS void quotients_seuls_corps(const DivisionParProduit& d, const std::uint16_t* __restrict s, int n,
                                        guchar* __restrict q) {
    const std::uint16_t magique = d.magique;
    const int decalage = d.decalage;
    for (int j = 0; j < n; ++j)
        q[j] = static_cast<guchar>(
            static_cast<std::uint16_t>((static_cast<std::uint32_t>(s[j]) * magique) >> 16) >> decalage);
}

}  // namespace

ATELIER_DEUX_COPIES(Routine::lissage_quotients, int, quotients_de_ligne,
                    (const DivisionParProduit& d, const std::uint16_t* __restrict s, int n, guchar* __restrict q,
                     guchar* __restrict besoin),
                    (d, s, n, q, besoin))
ATELIER_DEUX_COPIES(Routine::lissage_quotients_seuls, void, quotients_seuls,
                    (const DivisionParProduit& d, const std::uint16_t* __restrict s, int n, guchar* __restrict q),
                    (d, s, n, q))
