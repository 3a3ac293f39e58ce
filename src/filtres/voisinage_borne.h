// Sides of a square neighbourhood (the smart blur's window of pixels) beyond
// what a picture can show.
//
// A neighbourhood of side size around pixel x spans [x - size / 2, x - size / 2 +
// size), clipped to the picture. Once size reaches twice the largest side
// involved, every window of every pixel already clips to the whole picture,
// so any larger side gives the same windows, and the same result, as that
// one: clamping there bounds the work of a huge side without changing a
// single byte.
#pragma once

#include <algorithm>

// The side, at most twice the largest of the given picture sides.
inline int voisinage_borne(int size, int cote_a, int cote_b, int cote_c, int cote_d) {
    const long long plus_grand = std::max({cote_a, cote_b, cote_c, cote_d, 0});
    return static_cast<int>(std::min<long long>(size, 2 * plus_grand));
}
