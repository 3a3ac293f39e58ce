// Pieces of the Canny detector shared by its two versions: the direction of
// the gradient, its four classes and their colours, and the names of the
// debug pictures.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>

#include "filtres/noyaux.h"

// Direction classes; CANNY_SANS_DIRECTION where S1 = S2 = 0.
constexpr int CANNY_SANS_DIRECTION = -1;

inline constexpr const char* CANNY_FICHIER_LISSAGE = "tmp/canny_1_noise_reduction.jpg";
inline constexpr const char* CANNY_FICHIER_DIRECTIONS = "tmp/canny_2_edge_directions.jpg";
inline constexpr const char* CANNY_FICHIER_MAXIMA = "tmp/canny_3_non_maxima_suppression.jpg";

// Angle of the gradient in degrees, in this exact order of operations:
// +-90 when s1 is 0 (the quotient is infinite), NaN when both are 0.
inline double canny_angle(double s1, double s2) {
    return std::atan(s2 / s1) * 180.0 / 3.141592653589793;
}

// Class 0, 45, 135 or 90 of an angle, tested in this order; a NaN angle
// fails every comparison and is left without direction.
inline int canny_classe(double angle) {
    if (-22.5 < angle && angle <= 22.5) return 0;
    if (22.5 < angle && angle <= 67.5) return 45;
    if (-67.5 < angle && angle <= -22.5) return 135;
    if ((67.5 < angle && angle <= 90.0) || (-90.0 <= angle && angle <= -67.5)) return 90;
    return CANNY_SANS_DIRECTION;
}

// canny_classe(canny_angle(s1, s2)) without the arctangent where the
// quotient lies clearly inside one class. The computed angle is within a
// few units in the last place of the true one, far inside the relative
// margin of 1e-6 kept around tan 22.5 and tan 67.5; near those, at an
// infinite quotient and for NaN the full computation decides.
inline int canny_classe_rapide(double s1, double s2) {
    if (s1 == 0.0 && s2 == 0.0) return CANNY_SANS_DIRECTION;
    const double q = s2 / s1;
    const double a = std::fabs(q);
    constexpr double tan_22_5 = 0.41421356237309503;
    constexpr double tan_67_5 = 2.4142135623730949;
    constexpr double marge = 1e-6;
    if (a < tan_22_5 * (1.0 - marge)) return 0;
    if (a > tan_22_5 * (1.0 + marge) && a < tan_67_5 * (1.0 - marge)) return q > 0.0 ? 45 : 135;
    if (a > tan_67_5 * (1.0 + marge) && a <= 1e300) return 90;
    return canny_classe(canny_angle(s1, s2));
}

// Class stored in a theta cell; a value that is none of the four classes has
// no direction.
inline int canny_classe_de_theta(double theta) {
    if (theta == 0.0) return 0;
    if (theta == 45.0) return 45;
    if (theta == 135.0) return 135;
    if (theta == 90.0) return 90;
    return CANNY_SANS_DIRECTION;
}

// Colour of a class in the direction picture: 0 blue, 45 green, 135 red,
// 90 yellow, none black.
inline void canny_couleur(int classe, guchar* r, guchar* g, guchar* b) {
    *r = (classe == 135 || classe == 90) ? 255 : 0;
    *g = (classe == 45 || classe == 90) ? 255 : 0;
    *b = classe == 0 ? 255 : 0;
}

// Offsets of the two neighbours across the direction of class 'classe'
// (compared by the suppression), and of the two that continue the edge (the
// order in which the tracing follows them). False for no direction.
inline bool canny_voisins_travers(int classe, int* dx1, int* dy1, int* dx2, int* dy2) {
    switch (classe) {
        case 0: *dx1 = -1, *dy1 = 0, *dx2 = 1, *dy2 = 0; return true;
        case 45: *dx1 = -1, *dy1 = 1, *dx2 = 1, *dy2 = -1; return true;
        case 135: *dx1 = -1, *dy1 = -1, *dx2 = 1, *dy2 = 1; return true;
        case 90: *dx1 = 0, *dy1 = -1, *dx2 = 0, *dy2 = 1; return true;
        default: return false;
    }
}
inline bool canny_voisins_suite(int classe, int* dx1, int* dy1, int* dx2, int* dy2) {
    switch (classe) {
        case 0: *dx1 = 0, *dy1 = -1, *dx2 = 0, *dy2 = 1; return true;
        case 45: *dx1 = -1, *dy1 = 1, *dx2 = 1, *dy2 = -1; return true;
        case 135: *dx1 = -1, *dy1 = -1, *dx2 = 1, *dy2 = 1; return true;
        case 90: *dx1 = -1, *dy1 = 0, *dx2 = 1, *dy2 = 0; return true;
        default: return false;
    }
}
