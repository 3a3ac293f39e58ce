// The per-thread record of a filter's allocation failure.
#include "filtres/manque_memoire.h"

namespace {
thread_local bool t_manque = false;
}  // namespace

bool filtre_manque_memoire() { return t_manque; }

void filtre_signaler_manque_memoire() { t_manque = true; }

void filtre_effacer_manque_memoire() { t_manque = false; }
