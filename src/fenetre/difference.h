// The difference of two pictures of one size, as the difference view shows
// and measures it: |A - B| of each channel (red, green, blue), and what the
// status bar says of it.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>

#include "image/pixbuf_owner.h"

struct MesuresDifference {
    std::size_t pixels = 0;      // pixels compared
    std::size_t differents = 0;  // pixels where some channel differs
    int maximum = 0;             // largest channel difference, 0..255
    double moyenne = 0;          // mean of the channel differences over every pixel, 0..255
};

// A new RGB picture of |a - b| per channel (alpha is not compared), and
// its measures in *m; null when the sizes differ or memory lacks. Two
// identical pictures give a black picture and measures of 0.
PixbufPtr difference_calculer(GdkPixbuf* a, GdkPixbuf* b, MesuresDifference* m);

// Multiplies the colour of w x h premultiplied ARGB32 pixels (opaque, as
// the difference paints them) by 'gain', cut at 255.
void difference_gain(std::uint8_t* argb, int w, int h, int stride, int gain);
