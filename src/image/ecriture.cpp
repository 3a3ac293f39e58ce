#include "image/ecriture.h"

#include "image/raisons.h"

#include <glib/gstdio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <cstring>

namespace {

std::string guillemets(const std::string& s) { return "'" + s + "'"; }
std::string guillemets_fr(const std::string& s) { return "« " + s + " »"; }

void echouer(EchecEcriture* echec, const std::string& nom, const std::string& raison, const std::string& raison_fr) {
    if (echec == nullptr) return;
    echec->raison = raison;
    echec->raison_fr = raison_fr;
    echec->message = "cannot write " + guillemets(nom) + ": " + raison;
    echec->message_fr = "Impossible d'écrire " + guillemets_fr(nom) + " : " + raison_fr;
}

// The kind of a file that is not a regular one, in both languages.
void genre(mode_t mode, std::string* en, std::string* fr) {
    if (S_ISDIR(mode)) *en = "it is a folder", *fr = "c'est un dossier";
    else if (S_ISFIFO(mode)) *en = "it is a FIFO (named pipe), not a regular file", *fr = "c'est un tube nommé (FIFO), pas un fichier ordinaire";
    else if (S_ISSOCK(mode)) *en = "it is a socket, not a regular file", *fr = "c'est une socket, pas un fichier ordinaire";
    else *en = "it is a device, not a regular file", *fr = "c'est un périphérique, pas un fichier ordinaire";
}

// Makes the rename itself durable. A folder that cannot be synced (some file
// systems refuse) leaves the new file in place all the same.
void synchroniser_dossier(const std::string& dossier) {
    const int fd = open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

// ---------------------------------------------------------------------------
// The temporary files in flight, for the signal handler: a fixed table that
// the handler walks without allocating or locking. A slot is free (0), being
// filled or emptied by its writer (1), holding a name (2), or taken by the
// handler (3), which then unlinks that name; its writer never touches it
// again. A slot's buffer is reused and freed only by the writer that holds
// it in state 1, which the handler never reads.

namespace {

struct Emplacement {
    std::atomic<int> etat{0};
    char* chemin = nullptr;
    std::size_t capacite = 0;
};
constexpr int EMPLACEMENTS = 4096;
Emplacement en_cours[EMPLACEMENTS];
// Raised by the handler before it walks the table: no new temporary file is
// made after that, so none is created behind its back on another thread.
std::atomic<bool> arret{false};

// Blocks the cleaned-up signals on this thread for its lifetime: between
// creating a temporary file and entering it in the table, a signal would
// leave it behind.
class SignauxBloques {
public:
    SignauxBloques() {
        sigset_t s;
        sigemptyset(&s);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&s, sig);
        pthread_sigmask(SIG_BLOCK, &s, &avant_);
    }
    ~SignauxBloques() { pthread_sigmask(SIG_SETMASK, &avant_, nullptr); }

private:
    sigset_t avant_;
};

// Creates the temporary file from 'modele' (its XXXXXX replaced) and enters
// its name in the table in one step, the signals blocked on this thread and
// the slot marked as being filled meanwhile, so that a handler running on
// another thread waits for the name. The descriptor, or -1 with errno set;
// *place is the slot, or -1 when the table is full (the file is then
// removed only on the usual paths).
int creer_inscrit(std::string* modele, int* place) {
    SignauxBloques bloques;
    *place = -1;
    for (int i = 0; i < EMPLACEMENTS && *place < 0; ++i) {
        int libre = 0;
        if (!en_cours[i].etat.compare_exchange_strong(libre, 1)) continue;
        Emplacement& e = en_cours[i];
        if (e.capacite < modele->size() + 1) {
            std::free(e.chemin);
            e.chemin = static_cast<char*>(std::malloc(modele->size() + 1));
            e.capacite = e.chemin ? modele->size() + 1 : 0;
        }
        if (e.chemin == nullptr) {
            e.etat.store(0);
            break;
        }
        *place = i;
    }
    if (*place < 0) return g_mkstemp_full(modele->data(), O_WRONLY | O_CLOEXEC, 0666);
    Emplacement& e = en_cours[*place];
    // The handler runs on another thread: the process ends in a moment,
    // and this write must not leave a file it would not see.
    if (arret.load()) {
        e.etat.store(0);
        for (;;) pause();
    }
    std::memcpy(e.chemin, modele->c_str(), modele->size() + 1);
    const int fd = g_mkstemp_full(e.chemin, O_WRONLY | O_CLOEXEC, 0666);
    const int erreur = errno;
    if (fd >= 0) modele->assign(e.chemin);
    e.etat.store(fd >= 0 ? 2 : 0);
    if (fd < 0) *place = -1;
    errno = erreur;
    return fd;
}

void desinscrire(int i) {
    if (i < 0) return;
    int plein = 2;
    // A slot the handler took stays its own: the process is ending.
    en_cours[i].etat.compare_exchange_strong(plein, 0);
}

extern "C" void nettoyer_et_relancer(int sig) {
    const int errno_avant = errno;
    arret.store(true);
    for (Emplacement& e : en_cours) {
        // A slot being filled on another thread holds a name in a moment
        // (the time of one mkstemp, longer when that thread is not
        // scheduled); waited for, up to five seconds.
        for (int attente = 0; e.etat.load() == 1 && attente < 5000; ++attente) {
            const timespec milli{0, 1'000'000};
            nanosleep(&milli, nullptr);
        }
        int plein = 2;
        if (e.etat.compare_exchange_strong(plein, 3)) unlink(e.chemin);
    }
    // The default action, so that the exit status is the signal's.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = errno_avant;
}

// A temporary file's name in the table for as long as it lives.
class Inscription {
public:
    explicit Inscription(int i) : i_(i) {}
    ~Inscription() { desinscrire(i_); }
    Inscription(const Inscription&) = delete;
    Inscription& operator=(const Inscription&) = delete;

private:
    int i_;
};

}  // namespace

void ecriture_nettoyer_sur_signaux() {
    static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the table without locks");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction avant;
        if (sigaction(sig, nullptr, &avant) == 0 && avant.sa_handler == SIG_IGN) continue;  // nohup keeps it ignored
        struct sigaction a {};
        a.sa_handler = nettoyer_et_relancer;
        sigemptyset(&a.sa_mask);
        for (int autre : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&a.sa_mask, autre);
        a.sa_flags = SA_RESTART;
        sigaction(sig, &a, nullptr);
    }
}

bool fichier_cible(const std::string& nom, std::string* cible, std::string* raison) {
    std::string courant = nom;
    for (int i = 0; i < 40; ++i) {
        GStatBuf s;
        if (g_lstat(courant.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) {
            *cible = courant;
            return true;
        }
        GError* e = nullptr;
        gchar* lien = g_file_read_link(courant.c_str(), &e);
        if (lien == nullptr) {
            *raison = e ? e->message : "unreadable symbolic link";
            g_clear_error(&e);
            return false;
        }
        gchar* dossier_lien = g_path_get_dirname(courant.c_str());
        const bool ici = std::string(dossier_lien) == ".";
        g_free(dossier_lien);
        if (g_path_is_absolute(lien) || ici) {
            courant = lien;
        } else {
            gchar* dossier = g_path_get_dirname(courant.c_str());
            gchar* suivant = g_build_filename(dossier, lien, nullptr);
            courant = suivant;
            g_free(suivant);
            g_free(dossier);
        }
        g_free(lien);
    }
    *raison = g_strerror(ELOOP);
    return false;
}

namespace {

// What fichier_inscriptible learns about a target, for the write itself.
struct Cible {
    std::string chemin;   // the final target, links followed
    std::string dossier;  // its folder
    std::string via, via_fr;  // names the link's target in messages
    bool existe = false;
    mode_t mode = 0;
};

bool examiner(const std::string& nom, Cible* c, EchecEcriture* echec) {
    if (nom.empty()) {
        echouer(echec, nom, "no file name", "aucun nom de fichier");
        return false;
    }
    std::string raison;
    if (!fichier_cible(nom, &c->chemin, &raison)) {
        echouer(echec, nom, raison,
                raison == g_strerror(ELOOP) ? raison_systeme_fr(ELOOP) : std::string("lien symbolique illisible"));
        return false;
    }
    if (c->chemin != nom) {
        c->via = " (the link's target " + guillemets(c->chemin) + ")";
        c->via_fr = " (cible du lien " + guillemets_fr(c->chemin) + ")";
    }
    // Only a regular file is replaced: renaming over a FIFO or a device
    // would silently turn it into a plain file.
    GStatBuf s;
    if (g_stat(c->chemin.c_str(), &s) == 0) {
        if (!S_ISREG(s.st_mode)) {
            std::string en, fr;
            genre(s.st_mode, &en, &fr);
            echouer(echec, nom, en + c->via, fr + c->via_fr);
            return false;
        }
        c->existe = true;
        c->mode = s.st_mode & 07777;
        // The rename would replace a file its owner made read-only: its
        // permission is honoured as an in-place write would honour it.
        // (A read-only file system is the folder's matter, said below.)
        if (access(c->chemin.c_str(), W_OK) != 0 && errno == EACCES) {
            const std::string r = g_strerror(EACCES);
            echouer(echec, nom, "the file is read-only (" + r + ")" + c->via,
                    "le fichier est en lecture seule (" + raison_systeme_fr(EACCES) + ")" + c->via_fr);
            return false;
        }
    }
    gchar* d = g_path_get_dirname(c->chemin.c_str());
    c->dossier = d;
    g_free(d);
    if (!g_file_test(c->dossier.c_str(), G_FILE_TEST_IS_DIR)) {
        const bool existe = g_file_test(c->dossier.c_str(), G_FILE_TEST_EXISTS);
        echouer(echec, nom,
                existe ? guillemets(c->dossier) + " is not a folder" : "folder " + guillemets(c->dossier) + " does not exist",
                existe ? guillemets_fr(c->dossier) + " n'est pas un dossier"
                       : "le dossier " + guillemets_fr(c->dossier) + " n'existe pas");
        return false;
    }
    return true;
}

void refus_dossier(EchecEcriture* echec, const std::string& nom, const std::string& dossier, int erreur) {
    const std::string r = g_strerror(erreur);
    echouer(echec, nom,
            "no new file can be created in folder " + guillemets(dossier) + " (" + r +
                "); the file is not overwritten in place",
            "aucun fichier ne peut être créé dans le dossier " + guillemets_fr(dossier) + " (" + raison_systeme_fr(erreur) +
                ") ; le fichier n'est pas réécrit sur place");
}

}  // namespace

namespace {

// The cancel flag of this thread's writes (AnnulationEcriture).
thread_local const std::atomic<bool>* annulation_ecriture = nullptr;

bool ecriture_annulee() { return annulation_ecriture != nullptr && annulation_ecriture->load(); }

}  // namespace

AnnulationEcriture::AnnulationEcriture(const std::atomic<bool>* drapeau) : avant_(annulation_ecriture) {
    annulation_ecriture = drapeau;
}

AnnulationEcriture::~AnnulationEcriture() { annulation_ecriture = avant_; }

bool fichier_inscriptible(const char* nom, EchecEcriture* echec) {
    Cible c;
    if (!examiner(nom ? nom : "", &c, echec)) return false;
    if (access(c.dossier.c_str(), W_OK | X_OK) != 0) {
        refus_dossier(echec, nom, c.dossier, errno);
        return false;
    }
    return true;
}

bool fichier_remplacer(const char* nom, const void* donnees, gsize taille, EchecEcriture* echec) {
    return fichier_remplacer_par(
        nom,
        [&](int fd, std::string* raison) {
            if (tout_ecrire(fd, static_cast<const char*>(donnees), taille)) return true;
            *raison = g_strerror(errno);
            return false;
        },
        echec);
}

namespace {

// The French of a reason that is the system's text for some errno value.
std::string raison_texte_fr(const std::string& raison, int code) {
    if (raison == g_strerror(code)) return raison_systeme_fr(code);
    for (int e = 1; e < 256; ++e)
        if (raison == g_strerror(e)) return raison_systeme_fr(e);
    return "l'écriture a échoué";
}

}  // namespace

bool fichier_remplacer_par(const char* nom_c, const EcrireContenu& ecrire, EchecEcriture* echec) {
    return fichier_remplacer_par(
        nom_c,
        EcrireContenuFr([&](int fd, std::string* raison, std::string* raison_fr) {
            if (ecrire(fd, raison)) return true;
            *raison_fr = raison_texte_fr(*raison, errno);
            return false;
        }),
        echec);
}

bool fichier_remplacer_par(const char* nom_c, const EcrireContenuFr& ecrire, EchecEcriture* echec) {
    const std::string nom = nom_c ? nom_c : "";
    Cible c;
    if (!examiner(nom, &c, echec)) return false;
    gchar* b = g_path_get_basename(c.chemin.c_str());
    std::string temporaire = c.dossier + "/." + b + ".XXXXXX";
    g_free(b);

    // The temporary file: created new, beside the target so that the
    // rename stays within one file system, and entered in the table of
    // files a signal removes before it can be interrupted.
    // A new file gets 0666 less the user's umask, applied by the kernel.
    int place = -1;
    const int fd = creer_inscrit(&temporaire, &place);
    if (fd < 0) {
        refus_dossier(echec, nom, c.dossier, errno);
        return false;
    }
    Inscription inscription(place);
    // A replaced file keeps its permission bits.
    std::string raison, raison_fr;
    auto systeme = [&](int e) {
        raison = g_strerror(e);
        raison_fr = raison_systeme_fr(e);
    };
    bool ok = !c.existe || fchmod(fd, c.mode) == 0 || errno == EPERM;
    if (!ok) systeme(errno);
    ok = ok && ecrire(fd, &raison, &raison_fr);
    if (ok && ecriture_annulee()) {
        ok = false;
        raison = "cancelled";
        raison_fr = "annulé";
    }
    if (ok && fsync(fd) != 0) {
        ok = false;
        systeme(errno);
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        systeme(errno);
    }
    if (ok && ecriture_annulee()) {
        ok = false;
        raison = "cancelled";
        raison_fr = "annulé";
    }
    if (ok && g_rename(temporaire.c_str(), c.chemin.c_str()) != 0) {
        ok = false;
        systeme(errno);
    }
    if (!ok) {
        g_unlink(temporaire.c_str());
        echouer(echec, nom, raison + c.via + (c.existe ? "; the existing file is unchanged" : ""),
                (raison_fr.empty() ? std::string("l'écriture a échoué") : raison_fr) + c.via_fr + (c.existe ? " ; le fichier existant n'a pas changé" : ""));
        return false;
    }
    synchroniser_dossier(c.dossier);
    return true;
}

bool tout_ecrire(int fd, const char* p, gsize n) {
    while (n > 0) {
        if (ecriture_annulee()) {
            errno = ECANCELED;
            return false;
        }
        const ssize_t k = write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= static_cast<gsize>(k);
    }
    return true;
}
