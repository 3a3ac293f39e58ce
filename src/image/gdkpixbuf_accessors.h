// Guarded pixel access on picture buffers (8-bit RGB, with or without alpha).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

// True when p is a non-null GdkPixbuf instance.
bool gdkpixbuf_est_image(const GdkPixbuf* p);

// Reads pixel (x, y). Returns 1 and stores red, green, blue; returns 0 and
// stores nothing for a null pointer, a non-picture or a position outside.
int gdkpixbuf_get_pixel_color(GdkPixbuf* pixbuf, int x, int y, guchar* red, guchar* green, guchar* blue);

// Writes pixel (x, y), keeping its alpha byte. Returns 1, or 0 without effect
// under the same conditions as the read.
int gdkpixbuf_set_pixel_color(GdkPixbuf* pixbuf, int x, int y, guchar red, guchar green, guchar blue);
