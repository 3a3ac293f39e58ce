/*
 * Builds the small pieces of text that messages embed: a hint after a refused read, a duration, a
 * size in megapixels.
 */
#include "traitement/messages.h"

#include "image/chargement.h"

#include <cstdio>

std::string conseil_chargement(const Chargement& lu) {
    switch (lu.refus) {
        case RefusChargement::TropGrande:
        case RefusChargement::TropLourde:
            return " (--max-pixels N raises it)";
        case RefusChargement::Incomplete:
            return " (refused: --strict)";
        default:
            return "";
    }
}

std::string duree_texte(double secondes) {
    // Rounded before it is split, so that 59.6 s gives "1:00" and never "0:60"; 3729 s gives
    // "1:02:09".
    const long s = static_cast<long>(secondes + 0.5);
    char t[32];
    if (s >= 3600)
        std::snprintf(t, sizeof t, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(t, sizeof t, "%ld:%02ld", s / 60, s % 60);
    return t;
}

std::string megapixels_texte(guint64 pixels, char separateur) {
    char t[32];
    std::snprintf(t, sizeof t, "%.1f", static_cast<double>(pixels) / 1e6);
    std::string s = t;
    // With ',' as separator, 12345678 pixels are printed as "12.3" and returned as "12,3".
    for (char& c : s)
        if (c == '.') c = separateur;
    return s;
}
