/*
 * Writes one prefixed line to standard error and passes the status through.
 */
#include "cli/commun.h"

#include <cstdio>

int erreur(int statut, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PROGRAMME, message.c_str());
    return statut;
}
