/*
 * Prints errors and warnings on standard error under the program's name. One process-wide flag
 * holds back warnings, while errors are printed regardless.
 */
#include "cli/commun.h"

#include <cstdio>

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
