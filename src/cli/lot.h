// Batches: atelier-cli CHAIN --output-dir DIR INPUT... (the batch itself is
// traitement/lot.h). Progress (by pixels) and a summary go to standard
// error. Exit status 1 when any picture failed.
#pragma once

#include "cli/options.h"
#include "traitement/lot.h"

// Runs the batch; the exit status.
int executer_lot(const Demande& commande);
