// What both versions of the smart blur share: an enclosure of the amount
// the blend takes at one window, from the window's exact integer sums, so
// that a pixel whose blend is the same at both ends needs no second pass
// over the window.
#pragma once

#include <cmath>

// The margin of the enclosure below, for a window of n pixels.
//
// The exact deviation is sigma = sqrt(N) / n with the integer
// N = n * sum(g^2) - sum(g)^2. The reference's first pass is exact (whole
// numbers below 2^53); its second pass gives sigma within a relative
// (n + 5) x 2^-53 / 2 (the summed terms are all positive), and its rounded
// mean adds n x (255 x 2^-53)^2 to a sum of squares of at least 1 / n, a
// relative n^2 x 2^-90 at most. So its deviation lies in
// sigma x (1 -+ marge) with marge = 1e-8 + n x 2^-50 + n^2 x 2^-88, twice
// and more those bounds, for every n a picture allows (under 2e-7 at 2^31);
// the 1e-8 covers the few roundings of the bounds computed from it, each a
// relative 2^-53.
inline double marge_de(double n) { return 1e-8 + n * 0x1p-50 + n * n * 0x1p-88; }

// Then, with lo and hi that deviation's bounds over the sensitivity s:
// - lo above 1: the deviation is above s, the amount is 1;
// - hi at most 1: the amount, the deviation divided by s and rounded
//   (monotonic), lies in [lo, hi];
// - otherwise it lies in [0, 1];
// - a flat window (N = 0) has deviation 0 exactly: the amount is
//   get_lerp_amount(0, s).
// The blend then settles each pixel from its enclosure (the same bytes at
// both ends), or leaves it to the second pass over its window.

// The enclosure of one window of n pixels with sums S and Q, any n, any
// sensitivity s >= 0.
inline void intervalle_un(unsigned long long S, unsigned long long Q, long long n, double s, double plat,
                          double* a, double* b) {
    *a = *b = plat;
    if (n == 0) return;  // no pixel inside: no deviation
    const unsigned __int128 nQ = static_cast<unsigned __int128>(n) * Q;
    const unsigned __int128 S2 = static_cast<unsigned __int128>(S) * S;
    if (nQ == S2) return;  // flat
    const double taille = static_cast<double>(n), marge = marge_de(taille);
    const double sigma = std::sqrt(static_cast<double>(nQ - S2)) / taille;
    const double lo = sigma * (1.0 - marge), hi = sigma * (1.0 + marge);
    if (lo > s) {
        *a = *b = 1.0;
    } else if (hi <= s) {
        *a = lo / s;
        *b = hi / s;
    } else {
        *a = 0.0;
        *b = 1.0;
    }
}
