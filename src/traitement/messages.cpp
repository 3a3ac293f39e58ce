#include "traitement/messages.h"

#include "image/chargement.h"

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
