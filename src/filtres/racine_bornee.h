// The norm of the edge filters from an exact integer sum of squares.
#pragma once

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

// trunc(min(sqrt(n), 255)) for an integer n >= 0, as the plain loops compute
// it in double. Below 255^2, n is exact in float and its correctly rounded
// root truncates to the integer square root (the root of k^2 - 1 stays more
// than 1/512 below k, far above float's rounding there); from 255^2 up the
// result is 255. Checked over every n in the tests.
inline guchar racine_bornee(std::int32_t n) {
    return static_cast<guchar>(std::sqrt(std::min(static_cast<float>(n), 65025.0f)));
}

// The same for count values, in the vector lanes the edge filter uses for
// them, of the copy in use (simd_actif): the tests' way to every value.
void racines_bornees(const std::int32_t* n, std::size_t count, guchar* out);
