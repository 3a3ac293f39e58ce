// What both versions of the noise reduction share: its kernel.
#pragma once

#include "filtres/noyaux.h"

// The weights of gaussian_blur_canny, sum 159; every pixel becomes the
// weighted sum of its 5x5 neighbourhood divided by the sum.
inline constexpr FiltreFlou NOYAU_NOISE_REDUCTION = {
    {2, 4, 5, 4, 2}, {4, 9, 12, 9, 4}, {5, 12, 15, 12, 5}, {4, 9, 12, 9, 4}, {2, 4, 5, 4, 2}};
