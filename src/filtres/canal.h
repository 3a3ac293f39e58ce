// Cutting a computed value to a channel's range, 0..255: the one rule every
// filter applies before it writes a byte.
#pragma once

#include <glib.h>

// v cut to 0..255, its fraction kept (for values compared or squared later).
template <class T>
constexpr T borne_0_255(T v) {
    if (v < T(0)) return T(0);
    if (v > T(255)) return T(255);
    return v;
}

// v cut to 0..255, then truncated toward zero: the byte a computed value gives.
template <class T>
constexpr guchar vers_canal(T v) {
    return static_cast<guchar>(borne_0_255(v));
}
