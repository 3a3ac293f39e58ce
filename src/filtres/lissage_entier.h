// 5x5 smoothing sums in integers, one output row at a time, for the blur
// kernels whose weights are small non-negative integers (all six of the
// kernel library). The sum of channel x weight over a window is then an
// integer below 2^16, computed exactly in 16-bit lanes; each filter turns it
// into its own rounding (canny through a quotient table, noise reduction
// through a table of its own expression), so that the result stays the
// double computation's byte for byte.
//
// What is computed: S(x, c) = sum over k, l of K[k][l] x source(x + k - 2,
// y + l - 2, channel c), a neighbour outside the picture adding nothing (a
// skipped term of a sum of integers is a zero term).
// How: one vertical pass per distinct column of the kernel (K[k][.] for
// fixed k), then five shifted additions of those column sums.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "filtres/noyaux.h"

// A blur kernel as integers, with its distinct columns.
struct NoyauEntier {
    int poids[5][5] = {};  // K[k][l]: k along x, l along y
    int somme = 0;
    int nb_colonnes = 0;       // distinct columns K[k][.]
    int colonne_de[5] = {};    // which distinct column each k uses
    int colonnes[5][5] = {};   // the distinct columns, weight per l
};

// Fills *n when every weight of 'noyau' is an integer in 0..255 and their sum
// is 1..257 (so that 255 x sum fits 16 bits); false otherwise.
bool noyau_entier(const FiltreFlou& noyau, NoyauEntier* n);

// Scratch space for one thread: the column sums of one row.
struct LigneDeSommes {
    std::vector<std::uint16_t> colonnes;  // nb_colonnes rows of 3 * w + 12, zero-padded by two pixels each side
    void preparer(const NoyauEntier& n, int w);
};

// Sums of output row y for every pixel and channel, into s[3 * x + c]
// (x in 0..w-1). lignes[l] is source row y + l - 2, or null outside the
// picture; bpp is 3 or 4 (the alpha byte is not read).
void sommes_de_ligne(const NoyauEntier& n, const guchar* const lignes[5], int w, int bpp, LigneDeSommes& travail,
                     std::uint16_t* s);

// Division of the sums by a kernel's sum as ((S x magique) >> 16) >>
// decalage, so that rows divide in vectors; valide only when such a pair
// gives S / somme exactly for every sum 0..255 x somme (each is checked).
struct DivisionParProduit {
    bool valide = false;
    std::uint16_t magique = 0;
    int decalage = 0;
    int somme = 1;
};
DivisionParProduit division_par_produit(int somme);

// q[j] = s[j] / somme for j in 0..n-1; besoin[j] = 1 where the remainder is
// 0 and s[j] is not, else 0. Returns how many besoin are 1.
int quotients_de_ligne(const DivisionParProduit& d, const std::uint16_t* s, int n, guchar* q, guchar* besoin);

// q[j] = s[j] / somme for j in 0..n-1, when no remainder needs a look.
void quotients_seuls(const DivisionParProduit& d, const std::uint16_t* s, int n, guchar* q);
