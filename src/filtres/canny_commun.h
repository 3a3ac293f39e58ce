// Pieces of the Canny detector shared by its two versions: the direction of
// the gradient, its four classes and their colours, and the names of the
// debug pictures.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <cstddef>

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

// Classes as codes: class / 45 (0, 1 for 45, 2 for 90, 3 for 135),
// CANNY_CODE_SANS for no direction; CANNY_CODE_INDECIS where
// canny_code_rapide leaves the decision to the full computation.
constexpr unsigned char CANNY_CODE_SANS = 4, CANNY_CODE_INDECIS = 7;

inline int canny_classe_du_code(unsigned char code) { return code == CANNY_CODE_SANS ? CANNY_SANS_DIRECTION : code * 45; }

inline unsigned char canny_code_de_classe(int classe) {
    return classe == CANNY_SANS_DIRECTION ? CANNY_CODE_SANS : static_cast<unsigned char>(classe / 45);
}

// Code of canny_classe(canny_angle(s1, s2)) for integer sums (|s| below
// 2^15) without the arctangent, where |s2| / |s1| lies at least 3.2e-5
// (relative) away from tan 22.5 and tan 67.5: the angle is then thousandths
// of a degree from a boundary, and neither the reference's rounding (about
// 1e-14 degree) nor the float products here (a relative 1e-7) can move it
// across. Closer than that, CANNY_CODE_INDECIS. Written without branches
// so that loops over it run in vectors.
inline unsigned char canny_code_rapide(int s1, int s2) {
    const float a = static_cast<float>(s2 < 0 ? -s2 : s2), b = static_cast<float>(s1 < 0 ? -s1 : s1);
    const bool zero = (s1 | s2) == 0;
    const bool c0 = a < b * 0.414200f;                      // tan 22.5 = 0.4142136
    const bool c45 = (a > b * 0.414227f) & (a < b * 2.414134f);  // tan 67.5 = 2.4142136
    const bool c90 = a > b * 2.414293f;
    const bool meme_signe = (s1 ^ s2) >= 0;
    unsigned char code = CANNY_CODE_INDECIS;
    code = c45 ? (meme_signe ? 1 : 3) : code;
    code = c90 ? 2 : code;
    code = c0 ? 0 : code;
    code = zero ? CANNY_CODE_SANS : code;
    return code;
}

// The code of any integer sums: canny_code_rapide, or the full computation.
inline unsigned char canny_code(int s1, int s2) {
    const unsigned char c = canny_code_rapide(s1, s2);
    return c != CANNY_CODE_INDECIS ? c : canny_code_de_classe(canny_classe(canny_angle(s1, s2)));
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

// The fast version's tracing stack, in entries per thread; returns the
// previous size. For tests: a tiny stack makes the sweep of the pixels left
// over when it is full run on ordinary pictures.
std::size_t canny_capacite_pile(std::size_t n);

// The fast version keeps the state bytes of pictures up to this many pixels
// in an array of its own, of larger ones in the destination where it can;
// returns the previous bound. For tests: 0 sends small pictures the way of
// large ones.
long canny_etat_a_part(long pixels);
