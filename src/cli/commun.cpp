#include "cli/commun.h"

#include <cstdio>

#include "image/chargement.h"

int erreur(int statut, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAMME, message.c_str());
    return statut;
}

namespace {
bool silence = false;
}  // namespace

void cli_silence(bool silencieux) { silence = silencieux; }
bool cli_silencieux() { return silence; }

void avertir(const std::string& message) {
    if (!silence) std::fprintf(stderr, "%s: warning: %s\n", PROGRAMME, message.c_str());
}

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
