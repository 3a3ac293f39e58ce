// Replacing a file safely: the new content goes to a temporary file beside
// the target, is flushed to the disk and renamed over the target, so that a
// reader, a crash or a failure (full disk, file-size limit, unwritable
// folder) finds either the old file intact or the complete new one, never a
// part of it.
#pragma once

#include <glib.h>

#include <atomic>
#include <functional>
#include <string>

// What went wrong, in English (the command-line tool, the traces) and in
// French (the window's dialogs); both name the file and the reason.
struct EchecEcriture {
    std::string message;
    std::string message_fr;
    std::string raison, raison_fr;  // the reason alone, for callers that name the file their way
};

// Writes 'taille' bytes of 'donnees' as the file 'nom'.
// - A symbolic link is followed to its final target, which is replaced: the
//   link stays a link.
// - A target with several hard links becomes a new file under this name;
//   its other names keep the old content.
// - An existing target keeps its permission bits; one the user may not
//   write (read-only) is refused.
// - A folder, FIFO, device or socket as target, a missing folder, or a
//   folder where no new file can be created is refused: nothing is written
//   in place.
// On failure returns false, fills *echec when given, and leaves the target
// untouched and no temporary file behind.
bool fichier_remplacer(const char* nom, const void* donnees, gsize taille, EchecEcriture* echec);

// Writes the new content into the temporary file as it is made (an encoder
// streaming its output), so that it never has to be held whole in memory.
// Returns false with the reason (an encoder's message, or errno's text) when
// it cannot finish.
using EcrireContenu = std::function<bool(int fd, std::string* raison)>;

// fichier_remplacer with the content written by 'ecrire': the same checks,
// messages and guarantees; a writer that fails midway leaves the target
// untouched and no temporary file behind.
bool fichier_remplacer_par(const char* nom, const EcrireContenu& ecrire, EchecEcriture* echec);

// The same with a writer that also gives its reason in French, for the
// window ("plus de place sur le disque" rather than the system's words).
// Given by EcrireContenu, the French is made from errno when the reason is
// its text.
using EcrireContenuFr = std::function<bool(int fd, std::string* raison, std::string* raison_fr)>;
bool fichier_remplacer_par(const char* nom, const EcrireContenuFr& ecrire, EchecEcriture* echec);

// Whether 'nom' could be written now: the checks of fichier_remplacer
// (links, kind of target, folder) and the folder's write permission, made
// before a long computation so that its result is not lost at the end.
bool fichier_inscriptible(const char* nom, EchecEcriture* echec);

// While it lives, the writes this thread makes through fichier_remplacer_par
// give up as soon as *drapeau is raised (from any thread): the temporary
// file is removed, the target left as it was, and the failure says
// "cancelled". A null flag changes nothing.
class AnnulationEcriture {
public:
    explicit AnnulationEcriture(const std::atomic<bool>* drapeau);
    ~AnnulationEcriture();
    AnnulationEcriture(const AnnulationEcriture&) = delete;
    AnnulationEcriture& operator=(const AnnulationEcriture&) = delete;

private:
    const std::atomic<bool>* avant_;
};

// Writes all n bytes to fd, going on after interrupted or partial writes.
// On failure returns false with errno set.
bool tout_ecrire(int fd, const char* p, gsize n);

// The file a name finally designates: symbolic links followed (a relative
// link from its own folder), at most 40 of them. The name itself when it is
// no link or does not exist. Fails only on a loop or too long a chain.
bool fichier_cible(const std::string& nom, std::string* cible, std::string* raison);

// Installs handlers of SIGINT, SIGTERM and SIGHUP (a signal the program
// inherited as ignored stays ignored) that remove the temporary files of
// the writes in flight, on any thread, then end the process by the same
// signal, so that its exit status is the signal's. Once, at start-up.
void ecriture_nettoyer_sur_signaux();
