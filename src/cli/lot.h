// Batches: atelier-cli CHAIN --output-dir DIR INPUT...
//
// Every INPUT (a folder stands for the pictures in it, by their extensions,
// not its subfolders) is filtered by the chain and written as DIR/NAME.EXT,
// NAME the input's name without its extension, EXT that of --format or the
// input's own. Pictures run in parallel; the cores are shared between the
// pictures running at once and the filters' own threads. A picture that
// fails is reported with its reason and the others go on; an existing
// output is kept unless --overwrite, and counted as kept, not failed.
// Progress (by pixels) and a summary go to standard error. Exit status 1
// when any picture failed.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

// One picture of a batch: where it comes from and goes, or why it cannot.
struct Travail {
    std::string entree;
    std::string sortie;
    const Format* format = nullptr;
    std::string refus;   // set when the picture is refused before it runs
    guint64 pixels = 0;  // from the header, 0 when unknown: the largest start first
    bool garde = false;  // its output exists and is kept (no --overwrite): not run, not failed
    guint64 octets = 0;  // the input file's size
};

// The memory a picture takes while it runs, estimated from its header and
// its file: the file's bytes (held while it decodes), and per pixel the
// source (4 bytes with alpha), the result (3), the intermediate result of a
// chain (3), the filters' work (1, or 32 for the reference versions, whose
// arrays are of doubles), and 16 MiB for the codecs.
guint64 memoire_estimee(const Travail& travail, const Commande& commande);

// The memory the pictures in flight may take together: --memory, else
// three quarters of the memory available (MemAvailable), and of the room
// left under an address-space limit (ulimit -v) when there is one.
guint64 memoire_du_lot(const Commande& commande);

// The batch's pictures in the order given (a folder's sorted by name), each
// with its output or its refusal. False with a usage error (for instance "-"
// as an input).
bool planifier_lot(const Commande& commande, std::vector<Travail>* travaux, std::string* message);

// The prefix of a picture's stage files in the --stages folder: the
// input's whole name and a dot ("a.jpg.canny_1_noise_reduction.png"), so
// that a.jpg and a.png keep theirs apart.
std::string prefixe_etapes(const Travail& travail);

// Pictures to run at once and threads for each filter, for 'restants'
// pictures still to finish on 'coeurs' cores, at most 'travaux' at once.
struct Partage {
    int fichiers;
    int fils_par_fichier;
};
Partage partager_coeurs(int coeurs, int travaux, int restants);

// Runs the batch; the exit status.
int executer_lot(const Commande& commande);
