#include "fenetre/pyramide.h"

#include <glib.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

// What a worker is given: the levels to make from one level of a picture.
// The main loop makes it and reads what comes back; the worker reads the
// first fields and 'depart', and writes only the levels it makes.
struct TravailPyramide {
    PixbufPtr depart;  // level j0 (the picture itself when j0 == 0), held
    int j0 = 0;
    int jusqua = 0;  // last level to make
    Reduction reduction = Reduction::Moyenne;
    // 'depart' is the picture, which the main loop writes at times: the
    // worker reads it a band of rows at a time, under 'garde', and stops at
    // the next band once 'lache' is set.
    bool lit_image = false;
    std::mutex garde;
    bool lache = false;  // under garde
    // Main loop only: the pyramid the levels go to (null once it no longer
    // wants them).
    Pyramide* pyramide = nullptr;
};

gboolean pyramide_livrer(gpointer d);

namespace {

// Rows of a level made at a time from the picture under the guard: a few
// hundred microseconds, the longest the main loop waits for the worker to
// let go.
constexpr int BANDE = 32;

const guchar* ligne(GdkPixbuf* p, int y) {
    return gdk_pixbuf_read_pixels(p) + std::size_t(y) * gdk_pixbuf_get_rowstride(p);
}

// Rows [debut, fin) of level k + 1 from level k (RGB, three bytes a pixel):
// each pixel from the block of up to 2 x 2 pixels it covers (fewer at odd
// edges).
void reduire_lignes(GdkPixbuf* haut, GdkPixbuf* bas, int debut, int fin, Reduction reduction) {
    const int sw = gdk_pixbuf_get_width(haut), sh = gdk_pixbuf_get_height(haut);
    const int bpp = gdk_pixbuf_get_has_alpha(haut) ? 4 : 3;
    const int w = gdk_pixbuf_get_width(bas);
    guchar* pixels = gdk_pixbuf_get_pixels(bas);
    const int pas = gdk_pixbuf_get_rowstride(bas);
#pragma omp parallel for schedule(static) if (std::size_t(w) * (fin - debut) > 100000)
    for (int y = debut; y < fin; ++y) {
        const guchar* l0 = ligne(haut, 2 * y);
        const guchar* l1 = ligne(haut, std::min(2 * y + 1, sh - 1));
        guchar* d = pixels + std::size_t(y) * pas;
        for (int x = 0; x < w; ++x, d += 3) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, sw - 1);
            const guchar* a = l0 + std::size_t(x0) * bpp;
            const guchar* b = l0 + std::size_t(x1) * bpp;
            const guchar* c = l1 + std::size_t(x0) * bpp;
            const guchar* e = l1 + std::size_t(x1) * bpp;
            for (int k = 0; k < 3; ++k) {
                if (reduction == Reduction::Maximum)
                    d[k] = std::max(std::max(a[k], b[k]), std::max(c[k], e[k]));
                else
                    d[k] = static_cast<guchar>((a[k] + b[k] + c[k] + e[k] + 2) / 4);
            }
        }
    }
}

PixbufPtr niveau_vide(GdkPixbuf* haut) {
    const int w = (gdk_pixbuf_get_width(haut) + 1) / 2, h = (gdk_pixbuf_get_height(haut) + 1) / 2;
    return PixbufPtr(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h));
}

// The level below 'haut', whole; null when memory lacks.
PixbufPtr reduire(GdkPixbuf* haut, Reduction reduction) {
    PixbufPtr bas = niveau_vide(haut);
    if (bas) reduire_lignes(haut, bas.get(), 0, gdk_pixbuf_get_height(bas.get()), reduction);
    return bas;
}

// The same from the picture itself, a band at a time under the guard; null
// when memory lacks or the main loop wants the picture back.
PixbufPtr reduire_image(TravailPyramide& t) {
    GdkPixbuf* haut = t.depart.get();
    PixbufPtr bas = niveau_vide(haut);
    if (!bas) return bas;
    const int h = gdk_pixbuf_get_height(bas.get());
    for (int y = 0; y < h; y += BANDE) {
        std::lock_guard<std::mutex> verrou(t.garde);
        if (t.lache) return nullptr;
        reduire_lignes(haut, bas.get(), y, std::min(h, y + BANDE), t.reduction);
    }
    return bas;
}

// Levels too small to reduce again end a chain.
bool reductible(GdkPixbuf* p) { return gdk_pixbuf_get_width(p) >= 2 || gdk_pixbuf_get_height(p) >= 2; }

// Tests hold the worker before it hands a level back.
struct Retenue {
    std::mutex m;
    std::condition_variable cv;
    bool retenu = false;
    int en_attente = 0;  // workers held
};
Retenue& retenue() {
    // Never destroyed: the worker may still wait on it while the program ends.
    static Retenue* const r = new Retenue;
    return *r;
}
void attendre_retenue() {
    Retenue& r = retenue();
    std::unique_lock<std::mutex> verrou(r.m);
    ++r.en_attente;
    r.cv.wait(verrou, [&] { return !r.retenu; });
    --r.en_attente;
}

// A level (k > 0) or the end of the work (k == 0) on its way to the main
// loop. The end carries the work and every level made, so that each
// reference the worker took is given up on the main loop.
struct Livraison {
    std::shared_ptr<TravailPyramide> travail;
    int k = 0;
    PixbufPtr niveau;
    std::vector<PixbufPtr> faits;
};

void travailler(gpointer donnee, gpointer) {
    std::unique_ptr<std::shared_ptr<TravailPyramide>> tenu(static_cast<std::shared_ptr<TravailPyramide>*>(donnee));
    TravailPyramide& t = **tenu;
    auto fin = std::make_unique<Livraison>();
    GdkPixbuf* haut = t.depart.get();
    for (int k = t.j0 + 1; k <= t.jusqua && reductible(haut); ++k) {
        {
            // Nobody wants them any more.
            std::lock_guard<std::mutex> verrou(t.garde);
            if (t.lache) break;
        }
        PixbufPtr bas = k == 1 && t.lit_image ? reduire_image(t) : reduire(haut, t.reduction);
        if (!bas) break;
        attendre_retenue();
        auto l = std::make_unique<Livraison>();
        l->travail = *tenu;
        l->k = k;
        l->niveau = PixbufPtr(GDK_PIXBUF(g_object_ref(bas.get())));
        g_idle_add(pyramide_livrer, l.release());
        haut = bas.get();
        fin->faits.push_back(std::move(bas));
    }
    fin->travail = std::move(*tenu);
    g_idle_add(pyramide_livrer, fin.release());
}

// The one worker thread of every pyramid: levels are made one picture
// after another (each level's rows on OpenMP's threads).
GThreadPool* pool() {
    static GThreadPool* const p = g_thread_pool_new(travailler, nullptr, 1, FALSE, nullptr);
    return p;
}

// Processors this process may run on (taskset and cgroups' masks count;
// GLib's count does not).
int processeurs() {
    cpu_set_t masque;
    CPU_ZERO(&masque);
    if (sched_getaffinity(0, sizeof masque, &masque) == 0) return CPU_COUNT(&masque);
    return static_cast<int>(g_get_num_processors());
}

// Whether the levels of 'src' are made on the worker. Meanwhile the view is
// drawn from the picture, which costs about what making the levels does:
// that pays where the worker has processors of its own (with fewer than
// four, it would take them from the drawing and the display server).
int& fil_force() {
    static int f = -1;  // -1: by the processors; 0, 1: as tests ask
    return f;
}
bool sur_le_fil(GdkPixbuf* src) {
    if (std::size_t(gdk_pixbuf_get_width(src)) * gdk_pixbuf_get_height(src) < PYRAMIDE_PIXELS_FIL) return false;
    if (fil_force() >= 0) return fil_force() == 1;
    static const bool assez = processeurs() >= 4;
    return assez;
}

// Main loop only: the pyramids alive, and the pictures being written.
std::vector<Pyramide*>& vivantes() {
    static std::vector<Pyramide*> v;
    return v;
}
std::vector<GdkPixbuf*>& en_ecriture() {
    static std::vector<GdkPixbuf*> v;
    return v;
}
bool ecrite(GdkPixbuf* p) {
    const auto& e = en_ecriture();
    return std::find(e.begin(), e.end(), p) != e.end();
}

}  // namespace

// On the main loop: a level, or the end of the work, for the pyramid that
// asked for it if it still wants it.
gboolean pyramide_livrer(gpointer d) {
    std::unique_ptr<Livraison> l(static_cast<Livraison*>(d));
    TravailPyramide* t = l->travail.get();
    if (t->pyramide != nullptr) {
        if (l->k > 0)
            t->pyramide->recevoir(t, l->k, std::move(l->niveau));
        else
            t->pyramide->terminer(t);
    }
    return G_SOURCE_REMOVE;
}

int pyramide_niveau_pour(double zoom) {
    if (!(zoom > 0) || zoom > 0.5) return 0;
    return std::max(0, static_cast<int>(std::floor(std::log2(1.0 / zoom) + 1e-9)));
}

Pyramide::Pyramide() { vivantes().push_back(this); }

Pyramide::~Pyramide() {
    oublier();
    auto& v = vivantes();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void Pyramide::lacher() {
    for (Chaine* c : {&moyenne_, &maximum_}) {
        if (!c->travail) continue;
        std::lock_guard<std::mutex> verrou(c->travail->garde);
        c->travail->lache = true;
    }
}

void Pyramide::oublier() {
    for (Chaine* c : {&moyenne_, &maximum_}) {
        if (c->travail) {
            {
                std::lock_guard<std::mutex> verrou(c->travail->garde);
                c->travail->lache = true;
            }
            c->travail->pyramide = nullptr;
            c->travail.reset();
        }
        c->niveaux.clear();
        c->voulu = 0;
    }
    part_claire_ = -2;
    source_.reset();
}

void Pyramide::suivre(GdkPixbuf* src) {
    if (src == source_.get()) return;
    oublier();
    source_.reset(GDK_PIXBUF(g_object_ref(src)));
}

void Pyramide::lancer(Chaine& c, GdkPixbuf* src, int k, Reduction reduction) {
    const int j = static_cast<int>(c.niveaux.size());
    GdkPixbuf* depart = j == 0 ? src : c.niveaux.back().get();
    auto t = std::make_shared<TravailPyramide>();
    t->depart.reset(GDK_PIXBUF(g_object_ref(depart)));
    t->j0 = j;
    // Down to a sixteenth at least (the smallest zoom step) while at it:
    // the levels past the first cost a third of it together.
    t->jusqua = std::max(k, 4);
    t->reduction = reduction;
    t->lit_image = j == 0;
    t->pyramide = this;
    if (!g_thread_pool_push(pool(), new std::shared_ptr<TravailPyramide>(t), nullptr)) return;
    c.travail = std::move(t);
}

GdkPixbuf* Pyramide::niveau(GdkPixbuf* src, int k, Reduction reduction) {
    Chaine& c = chaine(reduction);
    c.voulu = k;
    // The picture is being written: what was made of it may no longer be it.
    if (ecrite(src)) return src;
    if (static_cast<int>(c.niveaux.size()) >= k) return c.niveaux[k - 1].get();
    if (sur_le_fil(src) && pool() != nullptr) {
        if (!c.travail) lancer(c, src, k, reduction);
        if (c.travail) return c.niveaux.empty() ? src : c.niveaux.back().get();
    }
    // Here and now.
    while (static_cast<int>(c.niveaux.size()) < k) {
        GdkPixbuf* haut = c.niveaux.empty() ? src : c.niveaux.back().get();
        if (!reductible(haut)) break;
        PixbufPtr bas = reduire(haut, reduction);
        if (!bas) break;  // no memory: the level above serves
        c.niveaux.push_back(std::move(bas));
    }
    if (c.niveaux.empty()) return src;
    return c.niveaux[std::min<std::size_t>(c.niveaux.size(), k) - 1].get();
}

void Pyramide::recevoir(TravailPyramide* t, int k, PixbufPtr niveau) {
    Chaine& c = chaine(t->reduction);
    if (c.travail.get() != t || k != static_cast<int>(c.niveaux.size()) + 1) return;
    c.niveaux.push_back(std::move(niveau));
    if (k == c.voulu && arrivee_) arrivee_();
}

void Pyramide::terminer(TravailPyramide* t) {
    Chaine& c = chaine(t->reduction);
    if (c.travail.get() != t) return;
    const int faits = static_cast<int>(c.niveaux.size());
    const bool avance = faits > t->j0;
    c.travail.reset();
    t->pyramide = nullptr;
    // A drawing asked meanwhile for a level below those made (not again
    // after a work that made nothing: memory lacks).
    if (avance && c.voulu > faits && source_ && !ecrite(source_.get()) && reductible(c.niveaux.back().get()))
        lancer(c, source_.get(), c.voulu, t->reduction);
}

void Pyramide::peindre(GdkPixbuf* src, double zoom, int x0, int y0, int w, int h, std::uint8_t* dst, int stride,
                       Reduction reduction) {
    const int k = gdk_pixbuf_get_has_alpha(src) ? 0 : pyramide_niveau_pour(zoom);
    if (k == 0) {
        echelle_region(src, zoom, x0, y0, w, h, dst, stride, reduction);
        return;
    }
    suivre(src);
    GdkPixbuf* n = niveau(src, k, reduction);
    // The level's own zoom: its pixel covers (picture width / level width)
    // picture pixels.
    const double facteur = double(gdk_pixbuf_get_width(src)) / gdk_pixbuf_get_width(n);
    echelle_region(n, zoom * facteur, x0, y0, w, h, dst, stride, reduction);
}

double Pyramide::part_claire(GdkPixbuf* src) {
    if (gdk_pixbuf_get_has_alpha(src) || gdk_pixbuf_get_width(src) < 4 || gdk_pixbuf_get_height(src) < 4) return -1;
    suivre(src);
    if (part_claire_ > -2) return part_claire_;
    const int bw = gdk_pixbuf_get_width(src) / 2, bh = gdk_pixbuf_get_height(src) / 2;
    const int pas = std::max(1, (bh + 1023) / 1024);
    std::size_t claires = 0, blocs = 0;
#pragma omp parallel for reduction(+ : claires, blocs) schedule(static)
    for (int by = 0; by < bh; by += pas) {
        const guchar* l0 = ligne(src, 2 * by);
        const guchar* l1 = ligne(src, 2 * by + 1);
        for (int bx = 0; bx < bw; ++bx) {
            const guchar* a = l0 + std::size_t(6) * bx;
            const guchar* c = l1 + std::size_t(6) * bx;
            bool claire = false;
            for (int k = 0; k < 3; ++k) claire |= (a[k] + a[3 + k] + c[k] + c[3 + k] + 2) / 4 > 48;
            claires += claire;
        }
        blocs += bw;
    }
    const double part = blocs ? double(claires) / double(blocs) : -1;
    // While the picture is being written, what it holds is not what it will.
    if (!ecrite(src)) part_claire_ = part;
    return part;
}

int Pyramide::niveaux(Reduction reduction) const {
    return static_cast<int>((reduction == Reduction::Maximum ? maximum_ : moyenne_).niveaux.size());
}

EcriturePixels::EcriturePixels(GdkPixbuf* image) : image_(image) {
    if (image_ == nullptr) return;
    en_ecriture().push_back(image_);
    for (Pyramide* p : vivantes())
        if (p->source_.get() == image_) p->lacher();
}

EcriturePixels::~EcriturePixels() {
    if (image_ == nullptr) return;
    auto& e = en_ecriture();
    e.erase(std::find(e.begin(), e.end(), image_));
    for (Pyramide* p : vivantes())
        if (p->source_.get() == image_) p->oublier();
}

int pyramides_en_chantier() {
    int n = 0;
    for (const Pyramide* p : vivantes()) n += (p->moyenne_.travail || p->maximum_.travail);
    return n;
}

void pyramides_retenir(bool oui) {
    Retenue& r = retenue();
    {
        std::lock_guard<std::mutex> verrou(r.m);
        r.retenu = oui;
    }
    r.cv.notify_all();
}

int pyramides_retenues() {
    Retenue& r = retenue();
    std::lock_guard<std::mutex> verrou(r.m);
    return r.en_attente;
}

void pyramides_sur_le_fil(int oui) { fil_force() = oui; }
