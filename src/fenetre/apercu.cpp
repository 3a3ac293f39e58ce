#include "fenetre/apercu.h"

#include <gdk/gdkkeysyms.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fenetre/controle.h"
#include "fenetre/etat.h"
#include "fenetre/lecture.h"
#include "fenetre/statut.h"
#include "filtres/fils.h"
#include "filtres/registre.h"
#include "filtres/traces.h"
#include "image/pixbuf_owner.h"


namespace {

// Default time of a whole-picture run above which the visible part comes
// first: past it a slider no longer feels live.
constexpr gint64 SEUIL_US = 150000;
// Time the main loop spends on one slice of the copies of the pictures.
constexpr gint64 TRANCHE_US = 4000;

bool actif(gpointer b) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)); }

// ---------------------------------------------------------------------------
// The worker.

// Copies of the input and output pictures as they were when a change was
// made; never written once made, shared by the requests that use them.
struct Instantanes {
    PixbufPtr entree;
    PixbufPtr sortie;  // null when input and output are the same picture
    GdkPixbuf* de_entree = nullptr;  // what they copy, for the cache
    GdkPixbuf* de_sortie = nullptr;  // null when the same as the input
    unsigned revision = 0;
    bool sur_place() const { return !sortie; }
    // What the output holds before the filter runs.
    GdkPixbuf* base() const { return sur_place() ? entree.get() : sortie.get(); }
};

struct Tache {
    bool fin = false;  // stops the worker
    guint64 generation = 0;  // what the panes showed when asked: a newer one drops it
    guint64 demande = 0;     // its place among the requests
    int numero = 0;
    std::string filtre;
    Appel appel;
    std::shared_ptr<const Instantanes> images;
    int marge = -1;
    int pas = 1;
    bool zone_partielle = false;  // the visible part is smaller than the picture
    GdkRectangle zone{};
};

struct Moteur;

// A result on its way to the main loop.
struct Livraison {
    std::shared_ptr<Moteur> moteur;
    guint64 generation = 0;
    guint64 demande = 0;
    int numero = 0;
    PixbufPtr image;  // null when the preview could not be computed
    bool complet = false;
    GdkRectangle zone{};  // the part computed
};

// What the main loop and the worker share.
// A newer change of the settings does not stop a run: every run that
// finishes is shown, so that a slider dragged over a filter slower than its
// steps still shows a result after each run; the requests made meanwhile
// wait, and only the latest of them runs. The generation changes when what
// the panes show no longer fits (the preview ended, other pictures, another
// output): the runs of older generations are dropped.
struct Moteur {
    std::atomic<guint64> generation{0};
    std::atomic<guint64> derniere_demande{0};
    std::atomic<gint64> seuil_us{SEUIL_US};
    std::atomic<int> calculs{0};
    std::atomic<int> zones{0};
    std::atomic<int> annules{0};
    std::atomic<gint64> derniere_duree_us{0};
    GAsyncQueue* file = nullptr;
    GThread* fil = nullptr;
    // Main loop only.
    Apercu* proprietaire = nullptr;
    bool ferme = false;
    // Worker only: time per pixel of the last whole run of each filter.
    std::map<std::string, double> us_par_pixel;
};

void detruire_tache(gpointer t) { delete static_cast<Tache*>(t); }

void recevoir(Apercu* a, Livraison& l);

gboolean livrer_sur_boucle(gpointer data) {
    std::unique_ptr<Livraison> l(static_cast<Livraison*>(data));
    if (!l->moteur->ferme) recevoir(l->moteur->proprietaire, *l);
    return G_SOURCE_REMOVE;
}

void livrer(const std::shared_ptr<Moteur>& m, const Tache& t, PixbufPtr image, bool complet) {
    const Instantanes& im = *t.images;
    const GdkRectangle tout{0, 0, gdk_pixbuf_get_width(im.entree.get()), gdk_pixbuf_get_height(im.entree.get())};
    auto* l = new Livraison{m, t.generation, t.demande, t.numero, std::move(image), complet, complet ? tout : t.zone};
    g_idle_add(livrer_sur_boucle, l);
}

bool perimee(const Moteur& m, const Tache& t) { return t.generation != m.generation.load(); }

// A newer request waits for the worker.
bool depassee(const Moteur& m, const Tache& t) { return t.demande != m.derniere_demande.load(); }

// A w x h copy of the part of 'image' at (x, y).
PixbufPtr copie_partielle(GdkPixbuf* image, int x, int y, int w, int h) {
    PixbufPtr c(gdk_pixbuf_new(GDK_COLORSPACE_RGB, gdk_pixbuf_get_has_alpha(image), 8, w, h));
    if (c) gdk_pixbuf_copy_area(image, x, y, w, h, c.get(), 0, 0);
    return c;
}

// The filter on part z of the picture grown by its margin (cut at the
// picture's edges, and out to whole blocks for the pixelation); the part's
// pixels then see every neighbour they see in the whole picture, and are
// written into 'resultat'. False when memory lacks.
bool calculer_partie(const Tache& t, const GdkRectangle& z, GdkPixbuf* resultat) {
    const Instantanes& im = *t.images;
    const int w = gdk_pixbuf_get_width(im.entree.get()), h = gdk_pixbuf_get_height(im.entree.get());
    int x0 = std::max(0, z.x - t.marge), y0 = std::max(0, z.y - t.marge);
    int x1 = std::min(w, z.x + z.width + t.marge), y1 = std::min(h, z.y + z.height + t.marge);
    x0 -= x0 % t.pas;
    y0 -= y0 % t.pas;
    x1 = std::min(w, (x1 + t.pas - 1) / t.pas * t.pas);
    y1 = std::min(h, (y1 + t.pas - 1) / t.pas * t.pas);
    PixbufPtr src = copie_partielle(im.entree.get(), x0, y0, x1 - x0, y1 - y0);
    PixbufPtr dst = im.sur_place() ? nullptr : copie_partielle(im.sortie.get(), x0, y0, x1 - x0, y1 - y0);
    if (!src || (!im.sur_place() && !dst)) return false;
    GdkPixbuf* cible = im.sur_place() ? src.get() : dst.get();
    // Through the registry's guard: a filter that runs out of memory here is
    // reported, not fatal.
    if (!registre_appeler(t.appel, src.get(), cible)) return false;
    gdk_pixbuf_copy_area(cible, z.x - x0, z.y - y0, z.width, z.height, resultat, z.x, z.y);
    return true;
}

// Time one band of a whole picture computed in bands should take: a newer
// change waits at most about that long for the worker once this run's
// visible part is shown.
constexpr double BANDE_US = 40000;

void executer(const std::shared_ptr<Moteur>& m, const Tache& t) {
    const Instantanes& im = *t.images;
    const int w = gdk_pixbuf_get_width(im.entree.get()), h = gdk_pixbuf_get_height(im.entree.get());
    const double pixels = static_cast<double>(w) * h;
    // A part alone gives the exact result only where each pixel depends on
    // a bounded neighbourhood, and in place only where it depends on itself
    // (later pixels read neighbours already replaced).
    const bool decoupable = t.marge >= 0 && (!im.sur_place() || t.marge == 0);
    const gint64 seuil = m->seuil_us.load();
    const auto connu = m->us_par_pixel.find(t.filtre);
    const bool lent =
        seuil < 0 || (connu != m->us_par_pixel.end() && connu->second * pixels > static_cast<double>(seuil));
    bool partie_montree = false;
    if (decoupable && lent && t.zone_partielle) {
        PixbufPtr partie(gdk_pixbuf_copy(im.base()));
        const bool fait = partie && calculer_partie(t, t.zone, partie.get());
        ++m->zones;
        if (perimee(*m, t)) return;
        if (fait) livrer(m, t, std::move(partie), false);
        partie_montree = fait;
    }
    const gint64 debut = g_get_monotonic_time();
    PixbufPtr resultat(gdk_pixbuf_copy(im.base()));
    if (resultat && decoupable && lent) {
        // In bands of rows, so that the run stops between two bands when
        // the preview ends, or when a newer change waits and this run's
        // visible part has been shown, instead of going on to the end.
        int lignes = connu != m->us_par_pixel.end() && connu->second > 0
                         ? static_cast<int>(BANDE_US / (connu->second * w))
                         : (h + 3) / 4;
        lignes = std::max(lignes, std::max(16, 2 * t.marge));
        lignes = (lignes + t.pas - 1) / t.pas * t.pas;
        for (int y = 0; y < h; y += lignes) {
            if (perimee(*m, t) || (partie_montree && depassee(*m, t))) {
                ++m->annules;
                return;
            }
            const GdkRectangle bande{0, y, w, std::min(lignes, h - y)};
            if (!calculer_partie(t, bande, resultat.get())) {
                resultat.reset();
                break;
            }
        }
    } else if (resultat) {
        GdkPixbuf* source = im.sur_place() ? resultat.get() : im.entree.get();
        if (!registre_appeler(t.appel, source, resultat.get())) resultat.reset();
    }
    const gint64 duree = g_get_monotonic_time() - debut;
    m->us_par_pixel[t.filtre] = static_cast<double>(duree) / pixels;
    m->derniere_duree_us = duree;
    ++m->calculs;
    if (perimee(*m, t)) return;
    livrer(m, t, std::move(resultat), true);
}

gpointer travailler(gpointer data) {
    std::shared_ptr<Moteur> m = std::move(*static_cast<std::shared_ptr<Moteur>*>(data));
    delete static_cast<std::shared_ptr<Moteur>*>(data);
    // The preview's filter runs print nothing and write no debug pictures.
    TracesCoupees muet;
    // This thread's own OpenMP threads, as many as can be made beside the
    // window's.
    filtres_preparer_fils_libres();
    for (;;) {
        std::unique_ptr<Tache> t(static_cast<Tache*>(g_async_queue_pop(m->file)));
        // Only the latest of the waiting requests matters.
        while (!t->fin) {
            gpointer suivante = g_async_queue_try_pop(m->file);
            if (suivante == nullptr) break;
            t.reset(static_cast<Tache*>(suivante));
        }
        if (t->fin) return nullptr;
        if (perimee(*m, *t)) continue;
        executer(m, *t);
    }
}

}  // namespace

struct Apercu {
    Presentation* p = nullptr;
    GtkToggleButton* case_apercu = nullptr;
    bool case_flottante = false;  // the box is in no window and held here
    bool sans_fenetres = false;   // the windows are being destroyed
    std::shared_ptr<Moteur> moteur;
    const char* commande = nullptr;  // registry name of the filter previewed
    guint idle = 0;                        // a change waiting for the main loop
    guint64 attendu = 0;                   // request whose whole picture is awaited
    guint64 montree = 0;                   // request of the result shown
    guint64 demandes = 0;                  // requests made
    int numero_demande = 0;                // the output of the last request
    const Instantanes* images_demande = nullptr;  // and its pictures
    PixbufPtr montre[3];
    bool complet[3] = {false, false, false};
    std::shared_ptr<Instantanes> cache;
    // Copies being made, a slice at a time, and how far they are.
    std::shared_ptr<Instantanes> copie;
    int copie_entree = 0, copie_sortie = 0;
    guint idle_copie = 0;
    unsigned revision = 0;  // bumped whenever the pictures may have changed
    ApercuCompteurs compteurs;
    ApercuObservateur observateur;
    std::function<Appel(Appel)> enveloppe;
    struct Lien {
        Apercu* a;
        const char* filtre;
    };
    std::vector<std::unique_ptr<Lien>> liens;
    std::vector<std::pair<GObject*, gulong>> connexions;
};

namespace {

// The pane of picture 'numero' paints 'image' (null: its picture again).
void volet_montrer(int numero, GdkPixbuf* image) { presentation_montrer_apercu(numero, image); }

// ---------------------------------------------------------------------------
// Main loop side.

// Tells the user why no preview comes: in the status bar, and on standard
// error for a window without one.
void signaler(Apercu* a, const std::string& message) {
    if (a->p->statut != nullptr)
        statut_message(a->p->statut, message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

// The pane of picture n paints its picture again.
void rendre_volet(Apercu* a, int n) {
    if (!a->montre[n]) return;
    a->montre[n].reset();
    a->complet[n] = false;
    if (!a->sans_fenetres) volet_montrer(n, nullptr);
}

// Drops what is being computed and gives both panes their pictures back.
void retablir(Apercu* a) {
    ++a->moteur->generation;
    a->attendu = 0;
    if (a->idle != 0) {
        g_source_remove(a->idle);
        a->idle = 0;
    }
    a->commande = nullptr;
    rendre_volet(a, 1);
    rendre_volet(a, 2);
}

// Copies rows of 'de' into 'vers' from *ligne on, until done (true) or
// past 'limite' (false, *ligne tells where to go on).
bool copier_lignes(GdkPixbuf* de, GdkPixbuf* vers, int* ligne, gint64 limite) {
    const PixView s(de), d(vers);
    const std::size_t octets = static_cast<std::size_t>(s.width) * s.bpp;
    while (*ligne < s.height) {
        std::memcpy(d.at(0, *ligne), s.at(0, *ligne), octets);
        ++*ligne;
        if (*ligne % 32 == 0 && g_get_monotonic_time() > limite) return false;
    }
    return true;
}

gboolean lancer(gpointer data);

// One slice of the copies on the main loop: a 12-megapixel picture takes
// tens of milliseconds to copy, which would hold up the events in one go.
// Copying on the main loop keeps the copies consistent: the pictures only
// change in handlers, which start the copies again (apercu_images_changees).
gboolean copier_tranche(gpointer data) {
    Apercu* a = static_cast<Apercu*>(data);
    Instantanes& im = *a->copie;
    const gint64 limite = g_get_monotonic_time() + TRANCHE_US;
    if (!copier_lignes(im.de_entree, im.entree.get(), &a->copie_entree, limite)) return G_SOURCE_CONTINUE;
    if (im.sortie && !copier_lignes(im.de_sortie, im.sortie.get(), &a->copie_sortie, limite)) return G_SOURCE_CONTINUE;
    a->idle_copie = 0;
    a->cache = std::move(a->copie);
    // The request waiting for the copies goes now, with the controls' values
    // of this moment.
    if (a->idle == 0) a->idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, lancer, a, nullptr);
    return G_SOURCE_REMOVE;
}

void arreter_copie(Apercu* a) {
    if (a->idle_copie != 0) g_source_remove(a->idle_copie);
    a->idle_copie = 0;
    a->copie.reset();
}

// The copies of the input and output, made again only when the pictures or
// the choice of them may have changed. Null while they are being made (the
// request is made again once they are) or when memory lacks (*manque).
std::shared_ptr<const Instantanes> instantanes(Apercu* a, GdkPixbuf* src, GdkPixbuf* dst, bool* manque) {
    *manque = false;
    auto pour = [&](const std::shared_ptr<Instantanes>& im) {
        return im && im->de_entree == src && im->de_sortie == (src == dst ? nullptr : dst) &&
               im->revision == a->revision;
    };
    if (pour(a->cache)) return a->cache;
    if (pour(a->copie)) return nullptr;
    a->cache.reset();
    arreter_copie(a);
    auto im = std::make_shared<Instantanes>();
    im->de_entree = src;
    im->de_sortie = src == dst ? nullptr : dst;
    im->revision = a->revision;
    auto meme_format = [](GdkPixbuf* p) {
        return PixbufPtr(gdk_pixbuf_new(GDK_COLORSPACE_RGB, gdk_pixbuf_get_has_alpha(p), 8, gdk_pixbuf_get_width(p),
                                        gdk_pixbuf_get_height(p)));
    };
    im->entree = meme_format(src);
    if (src != dst) im->sortie = meme_format(dst);
    if (!im->entree || (src != dst && !im->sortie)) {
        *manque = true;
        return nullptr;
    }
    a->copie = im;
    a->copie_entree = a->copie_sortie = 0;
    a->idle_copie = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, copier_tranche, a, nullptr);
    return nullptr;
}

// Hands the filter of the last change to the worker.
gboolean lancer(gpointer data) {
    Apercu* a = static_cast<Apercu*>(data);
    a->idle = 0;
    const char* nom = a->commande;
    const FiltreRegistre* filtre = nom ? registre_trouver(nom) : nullptr;
    Reglages reglages;
    std::string erreur;
    if (!actif(a->case_apercu) || filtre == nullptr || !lecture_reglages(a->p, *filtre, &reglages, &erreur)) {
        // The button would run nothing (nothing ticked, no choice active):
        // the output stays as it is.
        if (!erreur.empty()) signaler(a, std::string("Aperçu de ") + nom + " impossible : " + erreur);
        retablir(a);
        a->commande = nom;
        return G_SOURCE_REMOVE;
    }
    GdkPixbuf* src = get_entree();
    GdkPixbuf* dst = get_sortie();
    const int numero = dst == a->p->pixbuf1.get() ? 1 : 2;
    bool manque = false;
    std::shared_ptr<const Instantanes> images = instantanes(a, src, dst, &manque);
    if (!images && !manque) return G_SOURCE_REMOVE;  // once the copies are made
    if (!images) {
        signaler(a, "Aperçu impossible : pas assez de mémoire pour copier une image de " +
                        std::to_string(gdk_pixbuf_get_width(src)) + " x " + std::to_string(gdk_pixbuf_get_height(src)) +
                        " pixels");
        retablir(a);
        return G_SOURCE_REMOVE;
    }
    // A preview shown on the other output goes back to its picture.
    rendre_volet(a, 3 - numero);

    // A run for another output or other pictures would show what no longer
    // fits: those in flight are dropped. A run of other settings is shown
    // when it ends, the newer one following it.
    if (numero != a->numero_demande || images.get() != a->images_demande) ++a->moteur->generation;
    a->numero_demande = numero;
    a->images_demande = images.get();
    auto t = std::make_unique<Tache>();
    t->generation = a->moteur->generation.load();
    t->demande = ++a->demandes;
    t->numero = numero;
    t->filtre = nom;
    // The call the filter's button makes.
    t->appel = filtre->preparer(reglages, Version::Rapide);
    if (a->enveloppe) t->appel = a->enveloppe(std::move(t->appel));
    t->images = images;
    if (!filtre->voisinage(reglages, &t->marge, &t->pas)) t->marge = -1;
    GdkRectangle zone;
    if (presentation_zone_visible(numero, &zone)) {
        t->zone = zone;
        t->zone_partielle = zone.width < gdk_pixbuf_get_width(src) || zone.height < gdk_pixbuf_get_height(src);
    }
    a->attendu = t->demande;
    ++a->compteurs.demandes;
    a->moteur->derniere_demande = t->demande;
    g_async_queue_push(a->moteur->file, t.release());
    return G_SOURCE_REMOVE;
}

// A control of filter c changed: the preview follows once the main loop has
// handled the other pending events, so that a burst of changes makes one
// request. What is being computed goes on and is shown.
void demander(Apercu* a, const char* c) {
    if (!actif(a->case_apercu)) return;
    a->commande = c;
    if (a->idle == 0) a->idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, lancer, a, nullptr);
}

void recevoir(Apercu* a, Livraison& l) {
    if (l.generation != a->moteur->generation.load() || l.demande < a->montree) {
        ++a->compteurs.ecartes;
        return;
    }
    if (!l.image) {
        signaler(a, "Aperçu impossible : pas assez de mémoire pour l'image de l'aperçu");
        retablir(a);
        return;
    }
    a->montre[l.numero] = std::move(l.image);
    a->complet[l.numero] = l.complet;
    volet_montrer(l.numero, a->montre[l.numero].get());
    ++a->compteurs.montres;
    a->montree = l.demande;
    // An older run's whole picture leaves the newer request awaited.
    if (l.complet && l.demande >= a->attendu) a->attendu = 0;
    if (a->observateur) a->observateur(a->montre[l.numero].get(), l.complet, l.zone);
}

// Signal handlers -----------------------------------------------------------

void sur_controle(GtkWidget*, gpointer data) {
    auto* lien = static_cast<Apercu::Lien*>(data);
    demander(lien->a, lien->filtre);
}

// Another input or output: the filter previewed is computed again for it.
void sur_routage(GtkWidget*, gpointer data) {
    Apercu* a = static_cast<Apercu*>(data);
    if (a->commande != nullptr) demander(a, a->commande);
}

void sur_case(GtkWidget*, gpointer data) {
    Apercu* a = static_cast<Apercu*>(data);
    if (actif(a->case_apercu)) return;
    retablir(a);
    a->cache.reset();
    arreter_copie(a);
}

void sur_retour(GtkWidget*, gpointer data) { retablir(static_cast<Apercu*>(data)); }

void sur_image_remplacee(GObject*, GParamSpec*, gpointer data) { apercu_images_changees(static_cast<Apercu*>(data)); }

void sur_page(GtkNotebook*, gpointer, guint, gpointer data) { retablir(static_cast<Apercu*>(data)); }

gboolean sur_touche(GtkWidget*, GdkEventKey* ev, gpointer data) {
    Apercu* a = static_cast<Apercu*>(data);
    if (ev->keyval != GDK_KEY_Escape) return FALSE;
    const bool quelque_chose = a->montre[1] || a->montre[2] || apercu_en_attente(a);
    retablir(a);
    return quelque_chose;
}

// Lets go of every widget while they are all still there: the windows go
// when the program ends, before apercu_delete runs.
void deconnecter(Apercu* a) {
    for (const auto& [objet, id] : a->connexions)
        if (g_signal_handler_is_connected(objet, id)) g_signal_handler_disconnect(objet, id);
    a->connexions.clear();
}

void sur_destruction(GtkWidget*, gpointer data) {
    Apercu* a = static_cast<Apercu*>(data);
    retablir(a);
    arreter_copie(a);
    deconnecter(a);
    a->sans_fenetres = true;
}

void relier(Apercu* a, gpointer objet, const char* signal, GCallback f, gpointer data, bool apres = false) {
    const gulong id = apres ? g_signal_connect_after(objet, signal, f, data) : g_signal_connect(objet, signal, f, data);
    a->connexions.emplace_back(G_OBJECT(objet), id);
}

void relier_controle(Apercu* a, gpointer objet, const char* c) {
    a->liens.push_back(std::make_unique<Apercu::Lien>(Apercu::Lien{a, c}));
    const char* signal = GTK_IS_TOGGLE_BUTTON(objet) ? "toggled" : "value-changed";
    relier(a, objet, signal, G_CALLBACK(sur_controle), a->liens.back().get());
}

}  // namespace

Apercu* apercu_create(GtkBuilder* builder, Presentation* p) {
    auto* a = new Apercu;
    a->p = p;
    fenetre_etat().apercu_images_changees = apercu_images_changees;
    a->moteur = std::make_shared<Moteur>();
    a->moteur->proprietaire = a;
    a->moteur->file = g_async_queue_new_full(detruire_tache);
    // Without its thread (the system refuses one, as under an address-space
    // limit) the window runs without preview, its box greyed out.
    auto* part = new std::shared_ptr<Moteur>(a->moteur);
    GError* sans_fil = nullptr;
    a->moteur->fil = g_thread_try_new("apercu", travailler, part, &sans_fil);
    if (a->moteur->fil == nullptr) {
        std::fprintf(stderr, "atelier: no live preview: %s\n", sans_fil ? sans_fil->message : "no thread");
        g_clear_error(&sans_fil);
        delete part;
    }

    // The box sits at the foot of the command window, on the other side of
    // its close button: after the filters' pages in the focus order, so that
    // the keys that reach the controls stay what they were.
    GtkWidget* boite = gtk_check_button_new_with_label("Aperçu en direct");
    gtk_widget_set_name(boite, "checkbutton_apercu");
    a->case_apercu = GTK_TOGGLE_BUTTON(boite);
    GObject* pied = gtk_builder_get_object(builder, "hbuttonbox_command");
    if (GTK_IS_BUTTON_BOX(pied)) {
        gtk_box_pack_start(GTK_BOX(pied), boite, FALSE, FALSE, 0);
        gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(pied), boite, TRUE);
        gtk_widget_show(boite);
    } else {
        // Not in the window: it must still be owned and released.
        g_object_ref_sink(boite);
        a->case_flottante = true;
    }
    relier(a, boite, "toggled", G_CALLBACK(sur_case), a);
    if (a->moteur->fil == nullptr) {
        gtk_widget_set_sensitive(boite, FALSE);
        gtk_widget_set_tooltip_text(boite, "Aperçu indisponible : le système refuse un fil d'exécution de plus.");
    }

    // Each filter's controls, as its description names them.
    for (const FiltreRegistre& f : registre_filtres())
        if (f.page >= 0)
            for (const OptionFiltre& o : f.options)
                for (GObject* w : lecture_widgets(p, o))
                    if (w != nullptr) relier_controle(a, w, f.nom);

    for (GtkRadioButton* b : {p->radiobutton_entree0, p->radiobutton_entree1, p->radiobutton_entree2,
                              p->radiobutton_sortie1, p->radiobutton_sortie2})
        relier(a, b, "toggled", G_CALLBACK(sur_routage), a);

    for (GtkImage* image : {p->image0, p->image1, p->image2})
        relier(a, image, "notify::pixbuf", G_CALLBACK(sur_image_remplacee), a);

    GObject* pages = gtk_builder_get_object(builder, "notebook_commandes");
    if (GTK_IS_NOTEBOOK(pages)) relier(a, pages, "switch-page", G_CALLBACK(sur_page), a);
    relier(a, p->commandwindow, "hide", G_CALLBACK(sur_retour), a);
    relier(a, p->commandwindow, "key-press-event", G_CALLBACK(sur_touche), a);
    relier(a, p->mainwindow, "key-press-event", G_CALLBACK(sur_touche), a);
    relier(a, p->mainwindow, "destroy", G_CALLBACK(sur_destruction), a);
    relier(a, p->commandwindow, "destroy", G_CALLBACK(sur_destruction), a);
    return a;
}

void apercu_delete(Apercu* a) {
    if (a == nullptr) return;
    retablir(a);
    arreter_copie(a);
    if (!a->sans_fenetres) deconnecter(a);
    a->moteur->ferme = true;
    if (a->moteur->fil != nullptr) {
        auto* fin = new Tache;
        fin->fin = true;
        g_async_queue_push(a->moteur->file, fin);
        g_thread_join(a->moteur->fil);
    }
    g_async_queue_unref(a->moteur->file);
    a->moteur->file = nullptr;
    if (a->case_flottante) {
        gtk_widget_destroy(GTK_WIDGET(a->case_apercu));
        g_object_unref(a->case_apercu);
    }
    delete a;
}

void apercu_retablir(Apercu* a) { retablir(a); }

GtkToggleButton* apercu_case(const Apercu* a) { return a->case_apercu; }

GdkPixbuf* apercu_montre(const Apercu* a, int numero) {
    return numero == 1 || numero == 2 ? a->montre[numero].get() : nullptr;
}

bool apercu_complet(const Apercu* a, int numero) { return (numero == 1 || numero == 2) && a->complet[numero]; }

bool apercu_en_attente(const Apercu* a) { return a->idle != 0 || a->idle_copie != 0 || a->attendu != 0; }

ApercuCompteurs apercu_compteurs(const Apercu* a) {
    ApercuCompteurs c = a->compteurs;
    c.calculs = a->moteur->calculs.load();
    c.zones = a->moteur->zones.load();
    c.annules = a->moteur->annules.load();
    c.derniere_duree_us = a->moteur->derniere_duree_us.load();
    return c;
}

void apercu_set_seuil_us(Apercu* a, gint64 seuil) { a->moteur->seuil_us = seuil; }

void apercu_set_observateur(Apercu* a, ApercuObservateur observateur) { a->observateur = std::move(observateur); }

void apercu_set_enveloppe(Apercu* a, std::function<Appel(Appel)> enveloppe) { a->enveloppe = std::move(enveloppe); }

void apercu_images_changees(Apercu* a) {
    if (a == nullptr) return;
    ++a->revision;
    a->cache.reset();
    arreter_copie(a);
    retablir(a);
}
