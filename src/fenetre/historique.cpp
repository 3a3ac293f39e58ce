#include "fenetre/historique.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "image/ecriture.h"
#include "image/pixbuf_owner.h"

namespace {

// A kept picture. Its pixels go to a temporary file, removed from its folder
// at once (it goes with its descriptor), so that the undo history lies on
// the disk and not in the window's memory: each step would otherwise hold a
// whole picture resident. In memory only when no such file can be written.
class Copie {
public:
    // Keeps p's pixels; null without room on the disk nor in memory.
    static std::unique_ptr<Copie> de(GdkPixbuf* p, const std::vector<std::string>& dossiers) {
        auto c = std::unique_ptr<Copie>(new Copie(p));
        if (c->vers_fichier(p, dossiers)) return c;
        c->image_ = PixbufPtr(gdk_pixbuf_copy(p));
        return c->image_ ? std::move(c) : nullptr;
    }
    ~Copie() {
        if (fd_ >= 0) close(fd_);
    }
    Copie(const Copie&) = delete;
    Copie& operator=(const Copie&) = delete;

    int largeur() const { return largeur_; }
    int hauteur() const { return hauteur_; }

    // Puts the kept pixels back into 'sortie', of the same size; false when
    // the file cannot be read back.
    bool remettre(GdkPixbuf* sortie) const {
        if (image_) {
            gdk_pixbuf_copy_area(image_.get(), 0, 0, largeur_, hauteur_, sortie, 0, 0);
            return true;
        }
        if (gdk_pixbuf_get_rowstride(sortie) == pas_ && gdk_pixbuf_get_n_channels(sortie) == canaux_ &&
            gdk_pixbuf_get_has_alpha(sortie) == alpha_)
            return lire(gdk_pixbuf_get_pixels(sortie));
        // Another layout: through a picture of the kept one.
        PixbufPtr image(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha_, 8, largeur_, hauteur_));
        if (!image || gdk_pixbuf_get_rowstride(image.get()) != pas_ || !lire(gdk_pixbuf_get_pixels(image.get())))
            return false;
        gdk_pixbuf_copy_area(image.get(), 0, 0, largeur_, hauteur_, sortie, 0, 0);
        return true;
    }

private:
    explicit Copie(GdkPixbuf* p)
        : largeur_(gdk_pixbuf_get_width(p)),
          hauteur_(gdk_pixbuf_get_height(p)),
          pas_(gdk_pixbuf_get_rowstride(p)),
          canaux_(gdk_pixbuf_get_n_channels(p)),
          alpha_(gdk_pixbuf_get_has_alpha(p)),
          octets_(gdk_pixbuf_get_byte_length(p)) {}

    // A file of no name in the first of 'dossiers' where one can be made
    // (the folder made if missing); -1 in none.
    static int fichier_sans_nom(const std::vector<std::string>& dossiers) {
        for (const std::string& dossier : dossiers) {
            if (g_mkdir_with_parents(dossier.c_str(), 0700) != 0) continue;
            gchar* nom = g_build_filename(dossier.c_str(), "annuler-XXXXXX", nullptr);
            const int fd = g_mkstemp_full(nom, O_RDWR | O_CLOEXEC, 0600);  // not handed to programs started
            if (fd >= 0) g_unlink(nom);
            g_free(nom);
            if (fd >= 0) return fd;
        }
        return -1;
    }

    bool vers_fichier(GdkPixbuf* p, const std::vector<std::string>& dossiers) {
        const int fd = fichier_sans_nom(dossiers);
        if (fd < 0) return false;
        // Its blocks reserved first, and written a mebibyte at a time: both
        // make the file system's work cheaper than one large write.
        bool ok = posix_fallocate(fd, 0, static_cast<off_t>(octets_)) == 0;
        const char* pixels = reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(p));
        constexpr gsize BLOC = gsize(1) << 20;
        for (gsize fait = 0; ok && fait < octets_; fait += BLOC)
            ok = tout_ecrire(fd, pixels + fait, std::min(BLOC, octets_ - fait));
        if (!ok) {
            close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }
    bool lire(guchar* pixels) const {
        gsize fait = 0;
        while (fait < octets_) {
            const ssize_t k = pread(fd_, pixels + fait, octets_ - fait, static_cast<off_t>(fait));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) return false;
            fait += static_cast<gsize>(k);
        }
        return true;
    }

    int largeur_, hauteur_, pas_, canaux_;
    gboolean alpha_;
    gsize octets_;
    int fd_ = -1;
    PixbufPtr image_;
};

struct Pas {
    int n;  // output 1 or 2
    std::unique_ptr<Copie> image;
    std::size_t octets;
    std::string nom;  // the filter that made the step
    NumeroPas numero;
};

std::size_t octets_de(GdkPixbuf* p) {
    return std::size_t(gdk_pixbuf_get_rowstride(p)) * std::size_t(gdk_pixbuf_get_height(p));
}

}  // namespace

struct Historique {
    std::vector<std::string> dossiers;  // where the kept pictures' files go, in order
    std::deque<Pas> annuler;  // oldest first
    std::deque<Pas> retablir;  // last undone last
    std::size_t octets = 0;
    std::size_t limite = HISTORIQUE_OCTETS;  // bytes kept at most
    NumeroPas dernier = 0;  // the number the last step kept was given
    bool non_enregistree[2] = {false, false};
    // The filter under way: its output, whether a step was kept for it, and
    // what it would drop once it succeeds.
    struct {
        int n = 0;
        bool garde = false;
        bool non_enregistree = false;
        std::deque<Pas> retablir;
    } en_cours;
};

namespace {

int compter(const std::deque<Pas>& d, int n) {
    int k = 0;
    for (const Pas& p : d) k += p.n == n;
    return k;
}

// Drops the oldest undo steps (of output n first when it has too many) until
// 'ajout' more bytes fit in the bound.
void faire_place(Historique* h, int n, std::size_t ajout) {
    while (compter(h->annuler, n) >= HISTORIQUE_PAS) {
        for (auto it = h->annuler.begin(); it != h->annuler.end(); ++it)
            if (it->n == n) {
                h->octets -= it->octets;
                h->annuler.erase(it);
                break;
            }
    }
    while (h->octets + ajout > h->limite && !h->annuler.empty()) {
        h->octets -= h->annuler.front().octets;
        h->annuler.pop_front();
    }
    for (std::deque<Pas>* d : {&h->retablir, &h->en_cours.retablir})
        while (h->octets + ajout > h->limite && !d->empty()) {
            h->octets -= d->front().octets;
            d->pop_front();
        }
}

void vider(std::deque<Pas>& d, std::size_t& octets) {
    for (const Pas& p : d) octets -= p.octets;
    d.clear();
}

// Drops the steps of output n from 'd'.
void oublier(std::deque<Pas>& d, int n, std::size_t& octets) {
    for (auto it = d.begin(); it != d.end();) {
        if (it->n != n) {
            ++it;
            continue;
        }
        octets -= it->octets;
        it = d.erase(it);
    }
}

// Moves the last step of 'depuis' back into its output, keeping the output's
// current pixels on 'vers'.
int rejouer(Historique* h, std::deque<Pas>& depuis, std::deque<Pas>& vers, GdkPixbuf* const sorties[2]) {
    if (depuis.empty()) return 0;
    Pas pas = std::move(depuis.back());
    depuis.pop_back();
    GdkPixbuf* sortie = sorties[pas.n - 1];
    if (sortie == nullptr || gdk_pixbuf_get_width(sortie) != pas.image->largeur() ||
        gdk_pixbuf_get_height(sortie) != pas.image->hauteur()) {
        h->octets -= pas.octets;
        return 0;
    }
    std::unique_ptr<Copie> courant = Copie::de(sortie, h->dossiers);
    if (!pas.image->remettre(sortie)) {
        h->octets -= pas.octets;
        return 0;
    }
    const int n = pas.n;
    h->octets -= pas.octets;
    if (courant) {
        const std::size_t o = octets_de(sortie);
        vers.push_back({n, std::move(courant), o, pas.nom, pas.numero});
        h->octets += o;
    } else {
        // The way back lacks this step: the others of n would skip it.
        oublier(vers, n, h->octets);
    }
    h->non_enregistree[n - 1] = true;
    return n;
}

}  // namespace

Historique* historique_creer() {
    // The user's cache folder lies on the disk where the temporary folder may
    // be a memory file system.
    gchar* cache = g_build_filename(g_get_user_cache_dir(), "atelier", nullptr);
    Historique* h = historique_creer_dans({cache, g_get_tmp_dir()});
    g_free(cache);
    return h;
}

Historique* historique_creer_dans(const std::vector<std::string>& dossiers) {
    Historique* h = new Historique();
    h->dossiers = dossiers;
    return h;
}

void historique_limiter(Historique* h, std::size_t octets) { h->limite = octets; }
void historique_detruire(Historique* h) { delete h; }

bool historique_avant_filtre(Historique* h, int n, GdkPixbuf* sortie, const std::string& nom) {
    if (n != 1 && n != 2) return false;
    historique_apres_filtre(h, true);  // a filter not ended counts as done
    h->en_cours.n = n;
    h->en_cours.non_enregistree = h->non_enregistree[n - 1];
    h->en_cours.retablir = std::move(h->retablir);
    h->retablir.clear();
    h->non_enregistree[n - 1] = true;
    if (sortie == nullptr) return false;
    const std::size_t o = octets_de(sortie);
    if (o > h->limite) return false;
    faire_place(h, n, o);
    std::unique_ptr<Copie> copie = Copie::de(sortie, h->dossiers);
    if (!copie) return false;
    h->annuler.push_back({n, std::move(copie), o, nom, ++h->dernier});
    h->octets += o;
    h->en_cours.garde = true;
    return true;
}

void historique_apres_filtre(Historique* h, bool reussi) {
    auto& e = h->en_cours;
    if (e.n == 0) return;
    if (reussi) {
        vider(e.retablir, h->octets);
        // A filter that cannot be undone: undo would take back the ones
        // before it on its output, and this one with them, under their names.
        if (!e.garde) oublier(h->annuler, e.n, h->octets);
    } else {
        if (e.garde && !h->annuler.empty()) {
            h->octets -= h->annuler.back().octets;
            h->annuler.pop_back();
        }
        h->retablir = std::move(e.retablir);
        h->non_enregistree[e.n - 1] = e.non_enregistree;
    }
    e.retablir.clear();
    e.n = 0;
    e.garde = false;
}

int historique_annuler(Historique* h, GdkPixbuf* const sorties[2]) {
    return rejouer(h, h->annuler, h->retablir, sorties);
}

int historique_retablir(Historique* h, GdkPixbuf* const sorties[2]) {
    return rejouer(h, h->retablir, h->annuler, sorties);
}

bool historique_peut_annuler(const Historique* h) { return !h->annuler.empty(); }
bool historique_peut_retablir(const Historique* h) { return !h->retablir.empty(); }
std::string historique_nom_annuler(const Historique* h) { return h->annuler.empty() ? "" : h->annuler.back().nom; }
std::string historique_nom_retablir(const Historique* h) { return h->retablir.empty() ? "" : h->retablir.back().nom; }
int historique_pas_possibles(GdkPixbuf* sortie) { return historique_pas_possibles(nullptr, sortie); }
int historique_pas_possibles(const Historique* h, GdkPixbuf* sortie) {
    if (sortie == nullptr) return HISTORIQUE_PAS;
    const std::size_t limite = h ? h->limite : HISTORIQUE_OCTETS;
    return static_cast<int>(std::min<std::size_t>(HISTORIQUE_PAS, limite / octets_de(sortie)));
}

NumeroPas historique_pas_en_cours(const Historique* h) {
    return h->en_cours.n != 0 && h->en_cours.garde && !h->annuler.empty() ? h->annuler.back().numero : 0;
}
NumeroPas historique_prochain_annuler(const Historique* h) { return h->annuler.empty() ? 0 : h->annuler.back().numero; }
NumeroPas historique_prochain_retablir(const Historique* h) {
    return h->retablir.empty() ? 0 : h->retablir.back().numero;
}
bool historique_garde(const Historique* h, NumeroPas pas, bool annuler) {
    if (pas == 0) return false;
    for (const Pas& p : annuler ? h->annuler : h->retablir)
        if (p.numero == pas) return true;
    // A filter under way may still give back what could be redone before it.
    if (!annuler)
        for (const Pas& p : h->en_cours.retablir)
            if (p.numero == pas) return true;
    return false;
}
int historique_pas(const Historique* h, int n) { return compter(h->annuler, n); }
std::size_t historique_octets(const Historique* h) { return h->octets; }

void historique_vider(Historique* h) {
    vider(h->en_cours.retablir, h->octets);
    h->en_cours.n = 0;
    h->en_cours.garde = false;
    vider(h->annuler, h->octets);
    vider(h->retablir, h->octets);
    h->non_enregistree[0] = h->non_enregistree[1] = false;
}

bool historique_non_enregistree(const Historique* h, int n) {
    return (n == 1 || n == 2) && h->non_enregistree[n - 1];
}

void historique_enregistree(Historique* h, int n) {
    if (n == 1 || n == 2) h->non_enregistree[n - 1] = false;
}
