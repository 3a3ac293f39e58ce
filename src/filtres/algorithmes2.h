// Smart edged blur and the operations it is built from.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "filtres/noyaux.h"

void filter_smart_edged_blur(GdkPixbuf* src, GdkPixbuf* dst, int size, double sensitivity, const Filtre* filtres,
                             int count);
void blur_image(GdkPixbuf* src, GdkPixbuf* edge, GdkPixbuf* dst, int size, double sensitivity);
void invert_image(GdkPixbuf* src, GdkPixbuf* dst);
double rms_error_rect(GdkPixbuf* pixbuf, int x0, int y0, int w, int h);
double rms_error_image(GdkPixbuf* pixbuf);
double get_lerp_amount(double deviation, double sensitivity);
double lerp(double a, double b, double t);
void lerp_pixel(guchar r1, guchar g1, guchar b1, guchar r2, guchar g2, guchar b2, guchar* r_out, guchar* g_out,
                guchar* b_out, double amount);
