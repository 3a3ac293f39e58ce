/*
 * Checks a batch's options, plans it, prepares the folders, runs it, then turns the tally into a
 * summary and an exit status. The order matters: usage errors return before a folder is prepared.
 * The run reports through the SuiviLot callbacks that Progres implements; these share the counters
 * from which the bar is drawn and which resumer reads at the end.
 */
#include "cli/lot.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commun.h"
#include "traitement/chaine.h"
#include "traitement/messages.h"

namespace {

// "running: a.jpg, b.jpg" for the bar.
std::string en_cours_texte(const std::vector<std::string>& en_cours) {
    // An empty list gives an empty string, which dessiner takes as no label to add.
    if (en_cours.empty()) return std::string();
    std::string t = "running: ";
    bool premier = true;
    for (const std::string& nom : en_cours) {
        t += (premier ? "" : ", ") + nom;
        premier = false;
    }
    return t;
}

// Progress on standard error: a bar redrawn in place on a terminal, one line
// per picture otherwise. The bar and the time left go by pixels, not files
// (the largest pictures run first), and from the first second the bar says
// what runs.
class Progres : public SuiviLot {
public:
    Progres(std::size_t total, bool silencieux)
        : total_(total), terminal_(isatty(STDERR_FILENO)), silencieux_(silencieux) {}

    // The pixels of the pictures about to run.
    void prevoir(const Travail& t) override { pixels_total_ += t.pixels; }

    // The picture and its pixels are counted before the outcome is looked at, so failed and kept
    // pictures move the bar too.
    void fini(const Travail& t, const FinTravail& r, const std::vector<std::string>& noms) override {
        const std::string en_cours = en_cours_texte(noms);
        ++faits_;
        pixels_faits_ += t.pixels;
        if (r.garde) {
            garde(t, en_cours);
            return;
        }
        if (!r.reussi) ++echecs_;
        // The bar goes first and is redrawn last; a message printed between would otherwise
        // continue on the bar's own line.
        effacer_barre();
        // A warning may hold several lines, each printed as its own message. After the last
        // newline find gives npos, which min turns into the size: "a\nb" gives 0 to 1, then 2 to
        // 3, then debut is 4 and the loop ends.
        for (std::size_t debut = 0; debut < r.avertissement.size();) {
            const std::size_t fin = std::min(r.avertissement.find('\n', debut), r.avertissement.size());
            avertir(r.avertissement.substr(debut, fin - debut));
            debut = fin + 1;
        }
        if (!r.reussi) std::fprintf(stderr, "%s: %s\n", PROGRAMME, r.message.c_str());
        if (!terminal_ && r.reussi && !silencieux_)
            std::fprintf(stderr, "%zu/%zu %s -> %s\n", faits_, total_, t.entree.c_str(), t.sortie.c_str());
        dessiner(en_cours);
    }
    // Adds to the count of pictures but not to the pixels done, unlike fini.
    void refuse(const Travail& t) override {
        ++faits_;
        ++echecs_;
        effacer_barre();
        std::fprintf(stderr, "%s: %s\n", PROGRAMME, t.refus.c_str());
        dessiner(std::string());
    }
    void garde(const Travail& t) override { garde(t, std::string()); }
    // An output that exists: kept, as asked, and said so.
    void garde(const Travail& t, const std::string& en_cours) {
        // A picture coming through fini is already counted there; counting it again would make
        // resumer report one too many as written.
        if (t.refus.empty() && !lance_) ++faits_;
        ++gardes_;
        effacer_barre();
        if (!silencieux_)
            std::fprintf(stderr, "%s: %s exists already; kept (--overwrite replaces it)\n", PROGRAMME,
                         entre_guillemets(t.sortie).c_str());
        dessiner(en_cours);
    }
    void attente(const std::vector<std::string>& en_cours) override { dessiner(en_cours_texte(en_cours)); }
    void dessiner(const std::string& en_cours) {
        // Before depart, refusals and kept pictures print their line with no bar under it.
        if (!terminal_ || !lance_ || silencieux_) return;
        const double ecoule = secondes();
        constexpr int LARGEUR = 30;
        // Pictures refused or kept before the run count as done.
        const double part = pixels_total_ ? static_cast<double>(pixels_faits_) / static_cast<double>(pixels_total_)
                                          : (total_ ? static_cast<double>(faits_) / static_cast<double>(total_) : 1.0);
        // Rounded down and capped at the bar's width: 50 of 200 Mpx is 0.25, so 7 marks and 23
        // dots.
        const int plein = std::min(LARGEUR, static_cast<int>(LARGEUR * part));
        std::string barre(static_cast<std::size_t>(plein), '#');
        barre.resize(LARGEUR, '.');
        const double debit = ecoule > 0 ? static_cast<double>(pixels_faits_) / ecoule : 0;
        std::string reste = "--:--";
        // The rate is the average since depart: 50 Mpx in 10 s is 5 Mpx/s, so 150 Mpx more take 30
        // s. With no pixels done the time stays unknown. The subtraction is unsigned: a picture's
        // pixels must be announced through prevoir before fini counts them.
        if (debit > 0) reste = duree_texte(static_cast<double>(pixels_total_ - pixels_faits_) / debit);
        std::string ligne = "[" + barre + "] " + std::to_string(faits_) + "/" + std::to_string(total_) + "  " +
                            megapixels_texte(pixels_faits_, '.') + "/" + megapixels_texte(pixels_total_, '.') + " Mpx  " +
                            duree_texte(ecoule) + " elapsed, " + reste + " left";
        if (!en_cours.empty()) ligne += "  " + en_cours;
        // One line of the terminal at most, or the next redraw leaves a trail.
        if (ligne.size() > 120) ligne = ligne.substr(0, 117) + "...";
        // Returns to the first column and erases to the end of the line, so that a shorter text
        // leaves nothing of a longer one.
        std::fprintf(stderr, "\r\033[K%s", ligne.c_str());
        std::fflush(stderr);
        barre_ = true;
    }
    // Refusals made before the run count in neither the rate nor the time.
    void depart() override {
        debut_ = std::chrono::steady_clock::now();
        lance_ = true;
        dessiner(std::string());
    }
    // barre_ is set only when a bar was drawn on a terminal, so a redirected error stream gets no
    // escape codes.
    void effacer_barre() {
        if (barre_) std::fputs("\r\033[K", stderr);
        barre_ = false;
    }
    double secondes() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut_).count();
    }
    std::size_t echecs() const { return echecs_; }
    std::size_t gardes() const { return gardes_; }
    std::size_t faits() const { return faits_; }
    bool silencieux() const { return silencieux_; }

private:
    std::size_t total_;
    bool terminal_;
    bool silencieux_;
    bool barre_ = false;
    bool lance_ = false;  // the rate counts from the start of the run
    std::size_t faits_ = 0, echecs_ = 0, gardes_ = 0;
    guint64 pixels_total_ = 0, pixels_faits_ = 0;
    // Set at construction too, so that secondes() has a starting point even if depart is never
    // called.
    std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now();
};

// The options that a batch refuses: a usage error before any picture.
int verifier_lot(const Demande& c) {
    if (c.fichiers.empty())
        return erreur(SORTIE_USAGE, "--output-dir needs at least one INPUT (a picture or a folder)");
    if (c.repetitions != 1 || c.temps)
        return erreur(SORTIE_USAGE, "--repeat and --time measure one picture; they do not apply to a batch");
    // With no --format there is no single format to check against, and the option passes here.
    if (c.qualite_donnee && c.format && !est_jpeg(*c.format))
        return erreur(SORTIE_USAGE, "--quality applies to JPEG output only, not to --format " +
                                        std::string(c.format->extension + 1));
    if (c.compression_donnee && c.format && !est_png(*c.format))
        return erreur(SORTIE_USAGE, "--compression applies to PNG output only, not to --format " +
                                        std::string(c.format->extension + 1));
    return 0;
}

// The summary line; the exit status.
int resumer(const Demande& c, std::size_t total, Progres* progres) {
    progres->effacer_barre();
    const double s = progres->secondes();
    // Relies on kept and failed pictures being in faits() as well: 10 done, 1 failed and 2 kept
    // leave 7 written. The counts are unsigned, so an outcome tallied without its picture could
    // wrap to a huge number.
    const std::size_t ecrits = progres->faits() - progres->echecs() - progres->gardes();
    const std::string gardes = progres->gardes() ? ", " + std::to_string(progres->gardes()) +
                                                       " kept (they exist already; --overwrite replaces them)"
                                                 : "";
    const std::string echecs = progres->echecs() ? ", " + std::to_string(progres->echecs()) + " failed" : "";
    // --quiet drops the summary only when nothing failed.
    if (!progres->silencieux() || progres->echecs())
        std::fprintf(stderr, "%s: %zu of %zu pictures written to %s in %.1f s (%.1f files/s)%s%s\n", PROGRAMME,
                     ecrits, total, entre_guillemets(*c.dossier_sortie).c_str(), s, s > 0 ? ecrits / s : 0.0,
                     gardes.c_str(), echecs.c_str());
    // Kept pictures do not change the status; only failures do.
    return progres->echecs() ? SORTIE_FICHIER : 0;
}

}  // namespace

int executer_lot(const Demande& c) {
    if (int s = verifier_lot(c)) return s;
    std::vector<Travail> travaux;
    std::string message, message_fr;
    if (!planifier_lot(c, &travaux, &message)) return erreur(SORTIE_USAGE, message);
    if (!preparer_dossier_sortie(*c.dossier_sortie, &message, &message_fr)) return erreur(SORTIE_FICHIER, message);
    if (!preparer_dossier_etapes(c, &message)) return erreur(SORTIE_FICHIER, message);
    // The total comes from the plan, not from the arguments, since one INPUT may be a folder.
    Progres progres(travaux.size(), c.silencieux);
    executer_travaux(c, &travaux, &progres);
    return resumer(c, travaux.size(), &progres);
}
