// The gradient's (contour2's) norm for kernels of small integer weights,
// shared by its fast rows and by the tests that check it against the
// reference's expression over every value it can take.
#pragma once

#include <glib.h>

#include <cstddef>
#include <cstdint>

#include "filtres/simd.h"

// The byte of one channel from n = a^2 + b^2, a and b being its two integer
// sums (|a|, |b| <= 32640, so 0 <= n < 2^31): the single-precision root of n,
// truncated, cut to 255. It equals the reference's
// trunc(min(float(sqrt(double(n))), 255)).
guchar norme_gradient_entiere(std::int32_t n);

// The same for count values, in the vector lanes of the given copy: the
// root and cut the filter's rows use.
void normes_gradient(Simd copie, const std::int32_t* n, guchar* out, std::size_t count);
