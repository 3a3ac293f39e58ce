// Batches: a chain of filters run on many pictures, each written as
// DIR/NAME.EXT (atelier-cli CHAIN --output-dir DIR INPUT..., the window's
// "Appliquer à un dossier…").
//
// Every INPUT (a folder stands for the pictures in it, by their extensions,
// not its subfolders) is filtered by the chain and written as DIR/NAME.EXT,
// NAME the input's name without its extension, EXT that of the format asked
// for or the input's own. Pictures run in parallel; the cores are shared
// between the pictures running at once and the filters' own threads. A
// picture that fails is reported with its reason and the others go on; an
// existing output is kept unless asked to replace it, and counted as kept,
// not failed. What runs prints nothing: it tells a SuiviLot, which prints
// (atelier-cli) or shows (the window) the progress and the failures.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "traitement/demande.h"

// One picture of a batch: where it comes from and goes, or why it cannot.
struct Travail {
    std::string entree;
    std::string sortie;
    const Format* format = nullptr;
    std::string refus;   // set when the picture is refused before it runs
    guint64 pixels = 0;  // from the header, 0 when unknown: the largest start first
    bool garde = false;  // its output exists and is kept (no --overwrite): not run, not failed
    guint64 octets = 0;  // the input file's size
    std::string refus_fr;  // the refusal in French
};

// The memory a picture takes while it runs, estimated from its header and
// its file: the file's bytes (held while it decodes), and per pixel the
// source (4 bytes with alpha), the result (3), the intermediate result of a
// chain (3), the filters' work (1, or 32 for the reference versions, whose
// arrays are of doubles), and 16 MiB for the codecs.
guint64 memoire_estimee(const Travail& travail, const Demande& commande);

// The memory the pictures in flight may take together: --memory, else
// three quarters of the memory available (MemAvailable), and of the room
// left under an address-space limit (ulimit -v) when there is one.
guint64 memoire_du_lot(const Demande& commande);

// The batch's pictures in the order given (a folder's sorted by name), each
// with its output or its refusal. False with a usage error (for instance "-"
// as an input).
bool planifier_lot(const Demande& commande, std::vector<Travail>* travaux, std::string* message);

// The output folder, created when missing. False with the message, in
// English and in French.
bool preparer_dossier_sortie(const std::string& dossier, std::string* message, std::string* message_fr);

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

// How one picture that ran ended.
struct FinTravail {
    std::size_t indice = 0;    // in the batch's pictures
    bool reussi = false;
    bool memoire = false;      // failed for want of memory: may run again alone
    bool garde = false;        // the output appeared meanwhile and is kept
    bool annule = false;       // stopped by the cancel before its output was written: nothing written
    std::string message;       // the failure, naming the file
    std::string message_fr;    // the same in French
    std::string avertissement; // an incomplete input, used anyway; what the output lacks (a line each)
    std::string avertissement_fr;  // the same in French
};

// What a batch tells as it runs, always on the thread that runs it
// (executer_travaux's caller), never on a worker.
class SuiviLot {
public:
    virtual ~SuiviLot() = default;
    // Before the run, in the batch's order: a picture the plan refused, one
    // whose output exists and is kept, the pixels of one about to run.
    virtual void refuse(const Travail&) {}
    virtual void garde(const Travail&) {}
    virtual void prevoir(const Travail&) {}
    // The run starts.
    virtual void depart() {}
    // A picture ended; 'en_cours' names (by their file names) those still running.
    virtual void fini(const Travail&, const FinTravail&, const std::vector<std::string>& en_cours) = 0;
    // Half a second with nothing ended: what runs.
    virtual void attente(const std::vector<std::string>&) {}
};

// Runs the planned batch: every picture neither refused nor kept, the
// largest first, as many at once as the cores, --jobs and the memory allow
// (a picture that ran out of memory beside others runs again alone, once).
// Each of them is told to 'suivi' as it ends. Once *annulation is raised
// (from any thread), no picture starts any more and those running stop
// before their output is written: a write in flight is abandoned, its
// temporary file removed; they end with FinTravail::annule. Returns the
// number of pictures that did not start.
std::size_t executer_travaux(const Demande& commande, std::vector<Travail>* travaux, SuiviLot* suivi,
                             const std::atomic<bool>* annulation = nullptr);
