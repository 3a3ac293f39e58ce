/*
 * Counts the pixel values of three pictures in short slices of idle time and draws them as
 * histograms. A change told by the view marks that picture's counts stale and starts the idle
 * work; travailler gathers partial counts and publishes them once the picture is done, and
 * drawing, pointer reading and accessors use published counts only. All of them share one Panneau
 * attached to the main window. histogrammes_installer has to run first: until then the other calls
 * do nothing, or return false, null or an empty text.
 */
#include "fenetre/histogrammes.h"

#include <algorithm>
#include <cmath>

#include "fenetre/presentation.h"
#include "fenetre/statut.h"
#include "fenetre/vue.h"
#include "image/pixbuf_owner.h"

namespace {

constexpr const char* CLE = "atelier-histogrammes";

// Counts of one picture. c is read only while a_jour is true; partiel gathers the next ones apart,
// so that a half-counted picture is not shown as a whole one.
struct Histo {
    Comptes c[4]{};
    bool a_jour = false;
    // The computation under way.
    bool en_cours = false;
    // Next row to count: with partiel, it lets a slice resume where the last one stopped.
    int ligne = 0;
    Comptes partiel[4]{};
    GdkPixbuf* source = nullptr;  // what is counted (held while counted)
};

// Owned by the main window's object data and deleted with it.
struct Panneau {
    Presentation* p = nullptr;
    GtkWidget* boite = nullptr;
    GtkWidget* zones[3] = {};
    GtkWidget* lecture = nullptr;
    GtkWidget* log = nullptr;
    Histo h[3];
    // Source id of the pending idle work, 0 when there is none.
    guint idle = 0;
    bool logarithmique = false;
};

Panneau* panneau(Presentation* p) {
    return p && p->mainwindow ? static_cast<Panneau*>(g_object_get_data(G_OBJECT(p->mainwindow), CLE)) : nullptr;
}

// Ends a count under way and gives its reference back; does no harm when none is held.
void lacher(Histo& h) {
    if (h.source) g_object_unref(h.source);
    h.source = nullptr;
    h.en_cours = false;
}

gboolean travailler(gpointer d);

// Adds no second source while one is pending, and none while the panel is hidden: stale counts
// then wait for histogrammes_montrer to call this again.
void relancer(Panneau* pn) {
    if (pn->idle == 0 && gtk_widget_get_visible(pn->boite))
        pn->idle = g_idle_add_full(G_PRIORITY_LOW, travailler, pn, nullptr);
}

// Picture n changed: its counts start again.
void changee(Panneau* pn, int n) {
    // n indexes the arrays unchecked, so it must be 0, 1 or 2.
    Histo& h = pn->h[n];
    lacher(h);
    h.a_jour = false;
    if (pn->zones[n]) gtk_widget_queue_draw(pn->zones[n]);
    relancer(pn);
}

// One slice of rows of the first picture not up to date; stops itself
// when all three are.
gboolean travailler(gpointer d) {
    auto* pn = static_cast<Panneau*>(d);
    const gint64 fin = g_get_monotonic_time() + 4000;
    for (int n = 0; n < 3; ++n) {
        Histo& h = pn->h[n];
        if (h.a_jour) continue;
        if (!h.en_cours) {
            GdkPixbuf* src = pn->p->vue ? vue_source(pn->p->vue, n) : nullptr;
            if (src == nullptr) {
                h.a_jour = true;
                continue;
            }
            // The reference keeps the pixels alive between two slices, even if the view lets go of
            // the picture meanwhile.
            h.source = GDK_PIXBUF(g_object_ref(src));
            h.en_cours = true;
            h.ligne = 0;
            for (Comptes& c : h.partiel) c.fill(0);
        }
        const PixView v(h.source);
        while (h.ligne < v.height) {
            // Blocks of 64 rows, the last one shorter: 100 rows go as 0 to 63, then 64 to 99. The
            // clock is read only after a block, so a slice may overrun by up to one block.
            const int fin_bloc = std::min(v.height, h.ligne + 64);
            for (int y = h.ligne; y < fin_bloc; ++y) {
                const guchar* q = v.at(0, y);
                for (int x = 0; x < v.width; ++x, q += v.bpp) {
                    ++h.partiel[0][q[0]];
                    ++h.partiel[1][q[1]];
                    ++h.partiel[2][q[2]];
                    ++h.partiel[3][histogrammes_luminance(q[0], q[1], q[2])];
                }
            }
            // Stored before the clock is read, as the next slice starts from it. If the last block
            // used up the time, that slice skips the loop and goes straight to publishing.
            h.ligne = fin_bloc;
            if (g_get_monotonic_time() > fin) return G_SOURCE_CONTINUE;
        }
        for (int k = 0; k < 4; ++k) h.c[k] = h.partiel[k];
        lacher(h);
        h.a_jour = true;
        if (pn->zones[n]) gtk_widget_queue_draw(pn->zones[n]);
        if (g_get_monotonic_time() > fin) return G_SOURCE_CONTINUE;
    }
    // The return value removes the source; the id must be cleared too, or relancer would never add
    // another.
    pn->idle = 0;
    return G_SOURCE_REMOVE;
}

// The 256 values across a zone 'largeur' pixels wide, inside a margin, so
// that the first and the last are not lost in the zone's edges: value i
// spans [x_valeur(i), x_valeur(i + 1)).
constexpr double MARGE = 4;
// In a zone 264 wide each value gets one pixel: value 0 starts at 4 and value 255 spans 259 to
// 260.
double x_valeur(double i, int largeur) { return MARGE + i * std::max(1.0, largeur - 2 * MARGE) / 256.0; }
int valeur_en(double x, int largeur) {
    return std::clamp(static_cast<int>(std::floor((x - MARGE) * 256.0 / std::max(1.0, largeur - 2 * MARGE))), 0, 255);
}

int numero_de(GtkWidget* zone) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(zone), "atelier-numero")); }

gboolean dessiner(GtkWidget* zone, GdkEventExpose*, gpointer d) {
    auto* pn = static_cast<Panneau*>(d);
    const int n = numero_de(zone);
    GtkAllocation a;
    gtk_widget_get_allocation(zone, &a);
    cairo_t* cr = gdk_cairo_create(gtk_widget_get_window(zone));
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.12);
    cairo_paint(cr);
    const Histo& h = pn->h[n];
    if (h.a_jour) {
        // The linear scale reaches the top with the largest count of the
        // values between black and white: a photograph's blacks or clipped
        // highlights, often many times more, are cut at the top rather than
        // flattening everything else (the logarithmic scale keeps them whole;
        // so does a picture of black and white alone).
        std::uint64_t haut = 0, tout = 1;
        // tout starts at 1, so that echelle is not 0 even when every count is, and hauteur can
        // divide by it.
        for (const Comptes& c : h.c)
            for (int v = 0; v < 256; ++v) {
                tout = std::max(tout, c[v]);
                if (v > 0 && v < 255) haut = std::max(haut, c[v]);
            }
        // With 5000 pixels at value 0 and a peak of 200 in between, the linear top is 200 and the
        // logarithmic one 5000.
        if (pn->logarithmique || haut == 0) haut = tout;
        // log1p keeps a count of 0 at height 0. With a top of 999, a count of 99 reaches ln 100 /
        // ln 1000, two thirds of the height.
        const double echelle = pn->logarithmique ? std::log1p(double(haut)) : double(haut);
        const double couleurs[4][4] = {{0.95, 0.25, 0.25, 0.8}, {0.3, 0.85, 0.3, 0.8}, {0.35, 0.5, 1.0, 0.8},
                                       {0.9, 0.9, 0.9, 0.9}};
        auto hauteur = [&](std::uint64_t n) {
            const double v = pn->logarithmique ? std::log1p(double(n)) : double(n);
            // At most a.height - 4: from the baseline at a.height - 2, that leaves two pixels
            // clear above and below.
            return std::min(1.0, v / echelle) * (a.height - 4);
        };
        // Luminance as a grey area, each value a column at least three
        // pixels wide (the two values of a black-and-white picture stand
        // out); the channels as lines over it.
        cairo_set_source_rgba(cr, 0.75, 0.75, 0.75, 0.55);
        for (int i = 0; i < 256; ++i) {
            const double x0 = x_valeur(i, a.width), x1 = x_valeur(i + 1, a.width), hh = hauteur(h.c[3][i]);
            const double l = std::max(3.0, x1 - x0);
            // Near the right edge a widened column is moved left to end at the margin: at 264
            // wide, value 255 starts at 257 instead of 259.
            cairo_rectangle(cr, std::min(x0, a.width - MARGE - l), a.height - 2 - hh, l, hh);
        }
        // One fill for all the columns: filled one by one, the translucent grey would build up
        // where they overlap.
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.2);
        for (int k = 0; k < 3; ++k) {
            cairo_set_source_rgba(cr, couleurs[k][0], couleurs[k][1], couleurs[k][2], couleurs[k][3]);
            for (int i = 0; i < 256; ++i) {
                const double x = x_valeur(i + 0.5, a.width), y = a.height - 2 - hauteur(h.c[k][i]);
                if (i == 0)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
            }
            cairo_stroke(cr);
        }
    }
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_move_to(cr, 5, 13);
    const std::string titre = "Image " + std::to_string(n) + (h.a_jour ? "" : " …");
    cairo_show_text(cr, titre.c_str());
    cairo_destroy(cr);
    return TRUE;
}

gboolean survol(GtkWidget* zone, GdkEventMotion* ev, gpointer d) {
    auto* pn = static_cast<Panneau*>(d);
    GtkAllocation a;
    gtk_widget_get_allocation(zone, &a);
    const int valeur = valeur_en(ev->x, a.width);
    // The label is set on pointer motion only, so a count that ends under a still pointer shows at
    // the next move.
    gtk_label_set_text(GTK_LABEL(pn->lecture), histogrammes_texte(pn->p, numero_de(zone), valeur).c_str());
    return FALSE;
}

}  // namespace

void histogrammes_installer(Presentation* p) {
    GtkWidget* contenu = gtk_bin_get_child(GTK_BIN(p->mainwindow));
    if (!GTK_IS_BOX(contenu) || p->vue == nullptr) return;
    auto* pn = new Panneau();
    pn->p = p;
    // The idle source holds pn, so it is removed before pn is deleted; unfinished counts give back
    // their pictures.
    g_object_set_data_full(G_OBJECT(p->mainwindow), CLE, pn, [](gpointer d) {
        auto* x = static_cast<Panneau*>(d);
        if (x->idle) g_source_remove(x->idle);
        for (Histo& h : x->h) lacher(h);
        delete x;
    });
    pn->boite = gtk_vbox_new(FALSE, 2);
    GtkWidget* ligne = gtk_hbox_new(TRUE, 4);
    for (int i = 0; i < 3; ++i) {
        GtkWidget* z = gtk_drawing_area_new();
        gtk_widget_set_size_request(z, 120, 110);
        g_object_set_data(G_OBJECT(z), "atelier-numero", GINT_TO_POINTER(i));
        gtk_widget_add_events(z, GDK_POINTER_MOTION_MASK);
        g_signal_connect(z, "expose-event", G_CALLBACK(dessiner), pn);
        g_signal_connect(z, "motion-notify-event", G_CALLBACK(survol), pn);
        gtk_widget_set_tooltip_text(z, "Rouge, vert, bleu et luminance (0,299 R + 0,587 V + 0,114 B)");
        gtk_box_pack_start(GTK_BOX(ligne), z, TRUE, TRUE, 0);
        pn->zones[i] = z;
    }
    GtkWidget* bas = gtk_hbox_new(FALSE, 8);
    pn->log = gtk_check_button_new_with_mnemonic("Échelle _logarithmique");
    g_signal_connect(pn->log, "toggled", G_CALLBACK(+[](GtkToggleButton* b, gpointer d) {
                         histogrammes_logarithmique(static_cast<Panneau*>(d)->p, gtk_toggle_button_get_active(b));
                     }),
                     pn);
    pn->lecture = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(pn->lecture), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(bas), pn->log, FALSE, FALSE, 4);
    gtk_box_pack_start(GTK_BOX(bas), pn->lecture, TRUE, TRUE, 4);
    gtk_box_pack_start(GTK_BOX(pn->boite), ligne, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(pn->boite), bas, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(contenu), pn->boite, FALSE, FALSE, 2);
    gtk_widget_show_all(pn->boite);
    // The children are already shown, so showing the box alone reveals the whole panel, while a
    // later gtk_widget_show_all on the window leaves it hidden.
    gtk_widget_set_no_show_all(pn->boite, TRUE);
    gtk_widget_hide(pn->boite);
    // The panel is looked up at each notice rather than captured: once it is detached from the
    // window, the notice is ignored.
    vue_abonner(p->vue, [p](int n) {
        if (Panneau* x = panneau(p)) changee(x, n);
    });
}

void histogrammes_montrer(Presentation* p, bool oui) {
    Panneau* pn = panneau(p);
    if (pn == nullptr) return;
    if (oui) {
        gtk_widget_show(pn->boite);
        relancer(pn);
    } else {
        gtk_widget_hide(pn->boite);
    }
}

bool histogrammes_montres(Presentation* p) {
    Panneau* pn = panneau(p);
    return pn && gtk_widget_get_visible(pn->boite);
}

void histogrammes_logarithmique(Presentation* p, bool oui) {
    Panneau* pn = panneau(p);
    if (pn == nullptr) return;
    pn->logarithmique = oui;
    // Setting the button emits "toggled", which calls this function again; the test ends that
    // second call, as the button then agrees.
    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(pn->log)) != oui)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pn->log), oui);
    for (GtkWidget* z : pn->zones) gtk_widget_queue_draw(z);
}

bool histogrammes_a_jour(Presentation* p) {
    Panneau* pn = panneau(p);
    return pn && pn->h[0].a_jour && pn->h[1].a_jour && pn->h[2].a_jour;
}

// The pointer leads into the panel's own counts: it must not outlive the panel, and the values
// change when a later count is published.
const Comptes* histogrammes_comptes(Presentation* p, int numero, int canal) {
    Panneau* pn = panneau(p);
    if (pn == nullptr || numero < 0 || numero > 2 || canal < 0 || canal > 3 || !pn->h[numero].a_jour) return nullptr;
    return &pn->h[numero].c[canal];
}

std::string histogrammes_texte(Presentation* p, int numero, int valeur) {
    Panneau* pn = panneau(p);
    if (pn == nullptr || numero < 0 || numero > 2 || valeur < 0 || valeur > 255) return "";
    const Histo& h = pn->h[numero];
    std::string s = "Image " + std::to_string(numero) + ", valeur " + std::to_string(valeur);
    if (!h.a_jour) return s + " : calcul en cours";
    return s + " : R " + texte_milliers(h.c[0][valeur]) + "  V " + texte_milliers(h.c[1][valeur]) + "  B " +
           texte_milliers(h.c[2][valeur]) + "  L " + texte_milliers(h.c[3][valeur]);
}
