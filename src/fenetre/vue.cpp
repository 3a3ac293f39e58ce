#include "fenetre/vue.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fenetre/difference.h"
#include "fenetre/echelle.h"
#include "fenetre/presentation.h"
#include "fenetre/pyramide.h"

namespace {

// Where a picture point must come to rest once the pane is laid out again
// at a new zoom: picture point (px, py) under view point (vx, vy).
struct Ancre {
    bool active = false;
    double px = 0, py = 0, vx = 0, vy = 0;
    bool au_centre = false;  // under the centre of the pane as it is laid out
};

struct Panneau {
    GtkImage* image = nullptr;
    GtkViewport* viewport = nullptr;
    GtkScrolledWindow* defilement = nullptr;
    GtkAdjustment* h = nullptr;
    GtkAdjustment* v = nullptr;
    PixbufPtr apercu;
    double zoom = 1.0;
    Ancre ancre;
    Pyramide pyramide;  // reduced copies of what the pane paints
    std::string legende;  // what made the picture ("Canny"), on the pane's frame
};

}  // namespace

struct Vue {
    Presentation* p = nullptr;
    Panneau panneaux[3];
    bool ajuster = true;
    bool lies = true;
    int synchro = 0;  // > 0 while the view moves adjustments itself
    // Last pointer position over a picture.
    int pointe_numero = -1, pointe_x = 0, pointe_y = 0;
    // The picture point the last Ctrl + wheel zoomed about, while the
    // pointer stays: the next step keeps that point, even where the picture
    // was smaller than the pane and it could not stay under the pointer.
    struct {
        bool active = false;
        int numero = -1;
        double zoom = 0, px = 0, py = 0, vx = 0, vy = 0;
    } molette;
    std::function<void()> notifier;
    // The pane shown alone (one-picture layout), -1 for all three.
    int seule = -1;
    ChoixReduction reduction = ChoixReduction::Automatique;
    // Comparison of pictures a and b in the pane of a, shown alone.
    struct {
        Comparaison mode = Comparaison::Aucune;
        int a = 0, b = 1;
        bool vertical = true;
        double position = 0.5;  // of the divider, across the visible area
        int gain = 1;
        PixbufPtr diff;
        bool diff_a_jour = false;
        Pyramide pyramide;
        MesuresDifference mesures;
    } comp;
    // A drag with the first button: the view (1) or the divider (2).
    struct {
        int mode = 0;
        int numero = -1;
        double x = 0, y = 0, h = 0, v = 0;
    } glisse;
    std::vector<std::function<void(int)>> abonnes;
};

namespace {

void notifier(Vue* v) {
    if (v->notifier) v->notifier();
}

// The buffer pane i paints: its apercu, or the picture its widget shows.
GdkPixbuf* source(const Panneau& pn) {
    if (pn.apercu) return pn.apercu.get();
    if (pn.image == nullptr || gtk_image_get_storage_type(pn.image) != GTK_IMAGE_PIXBUF) return nullptr;
    return gtk_image_get_pixbuf(pn.image);
}

GdkPixbuf* image_de(const Panneau& pn) {
    if (pn.image == nullptr || gtk_image_get_storage_type(pn.image) != GTK_IMAGE_PIXBUF) return nullptr;
    return gtk_image_get_pixbuf(pn.image);
}

// Top left corner of the painted picture in the widget's window, as
// GtkImage places it: aligned in the allocation, inside the padding.
void origine(const Panneau& pn, int largeur, int hauteur, int* ox, int* oy) {
    GtkWidget* w = GTK_WIDGET(pn.image);
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    gfloat xalign = 0.5f, yalign = 0.5f;
    gint xpad = 0, ypad = 0;
    gtk_misc_get_alignment(GTK_MISC(w), &xalign, &yalign);
    gtk_misc_get_padding(GTK_MISC(w), &xpad, &ypad);
    if (gtk_widget_get_direction(w) == GTK_TEXT_DIR_RTL) xalign = 1.0f - xalign;
    const int rw = largeur + 2 * xpad, rh = hauteur + 2 * ypad;
    *ox = static_cast<int>(std::floor(a.x + xpad + (a.width - rw) * xalign));
    *oy = static_cast<int>(std::floor(a.y + ypad + (a.height - rh) * yalign));
}

Vue* vue_de(const Panneau& pn) {
    return pn.image ? static_cast<Vue*>(g_object_get_data(G_OBJECT(pn.image), "atelier-vue")) : nullptr;
}

// Reduction used for pane i's picture.
Reduction reduction_de(Vue* v, Panneau& pn, GdkPixbuf* src) {
    if (v == nullptr || v->reduction == ChoixReduction::Moyenne) return Reduction::Moyenne;
    if (v->reduction == ChoixReduction::Maximum) return Reduction::Maximum;
    // An edge map, a few bright lines on black, keeps its lines when reduced.
    const double claire = pn.pyramide.part_claire(src);
    return claire >= 0 && claire < 0.12 ? Reduction::Maximum : Reduction::Moyenne;
}

// Paints part 'zone' (widget coordinates) of a picture placed at (ox, oy).
void peindre_zone(cairo_t* cr, const GdkRectangle& zone, int ox, int oy, GdkPixbuf* src, Pyramide& pyramide,
                  double zoom, Reduction reduction, int gain) {
    if (zone.width <= 0 || zone.height <= 0) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, zone.width, zone.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    std::uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    pyramide.peindre(src, zoom, zone.x - ox, zone.y - oy, zone.width, zone.height, data, stride, reduction);
    difference_gain(data, zone.width, zone.height, stride, gain);
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    cairo_rectangle(cr, zone.x, zone.y, zone.width, zone.height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, surface, zone.x, zone.y);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

// A small caption on a dark ground, its top left corner at (x, y); 'droite'
// puts its right edge at x instead.
void etiquette(cairo_t* cr, const char* texte, double x, double y, bool droite) {
    cairo_save(cr);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12);
    cairo_text_extents_t e;
    cairo_text_extents(cr, texte, &e);
    const double w = e.x_advance + 10, h = 18;
    if (droite) x -= w;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x + 5, y + 13);
    cairo_show_text(cr, texte);
    cairo_restore(cr);
}

bool difference_prete(Vue* v);

gboolean peindre(GtkWidget* widget, GdkEventExpose* ev, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    GdkPixbuf* src = source(*pn);
    if (src == nullptr) return FALSE;
    Vue* v = vue_de(*pn);
    const int i = v ? static_cast<int>(pn - v->panneaux) : -1;
    const bool compare = v != nullptr && v->comp.mode != Comparaison::Aucune && v->seule == i;
    // At 100 % the widget paints its own buffer, exactly as without zoom.
    if (pn->zoom == 1.0 && !pn->apercu && !compare) return FALSE;
    if (!gtk_widget_get_mapped(widget)) return FALSE;

    const int w = gdk_pixbuf_get_width(src), h = gdk_pixbuf_get_height(src);
    const int sw = taille_zoomee(w, pn->zoom), sh = taille_zoomee(h, pn->zoom);
    int ox = 0, oy = 0;
    origine(*pn, sw, sh, &ox, &oy);
    GdkRectangle image_rect = {ox, oy, sw, sh}, zone;
    if (!gdk_rectangle_intersect(&ev->area, &image_rect, &zone)) return TRUE;

    cairo_t* cr = gdk_cairo_create(ev->window);
    gdk_cairo_region(cr, ev->region);
    cairo_clip(cr);
    if (!compare) {
        peindre_zone(cr, zone, ox, oy, src, pn->pyramide, pn->zoom, reduction_de(v, *pn, src), 1);
    } else if (v->comp.mode == Comparaison::Difference) {
        if (difference_prete(v))
            peindre_zone(cr, zone, ox, oy, v->comp.diff.get(), v->comp.pyramide, pn->zoom,
                         v->reduction == ChoixReduction::Moyenne ? Reduction::Moyenne : Reduction::Maximum,
                         v->comp.gain);
        const double x0 = gtk_adjustment_get_value(pn->h), y0 = gtk_adjustment_get_value(pn->v);
        gchar* t = g_strdup_printf("|%d − %d| × %d", v->comp.b, v->comp.a, v->comp.gain);
        etiquette(cr, t, x0 + 6, y0 + 6, false);
        g_free(t);
    } else {
        // Picture a before the divider, picture b after it, at one zoom and
        // one position; the divider stays where it is on the screen.
        Panneau& autre = v->panneaux[v->comp.b];
        GdkPixbuf* src_b = source(autre);
        const double x0 = gtk_adjustment_get_value(pn->h), y0 = gtk_adjustment_get_value(pn->v);
        const double pw = gtk_adjustment_get_page_size(pn->h), ph = gtk_adjustment_get_page_size(pn->v);
        const bool vertical = v->comp.vertical;
        const int d = static_cast<int>(std::lround(vertical ? x0 + v->comp.position * pw : y0 + v->comp.position * ph));
        GdkRectangle za = zone, zb = zone;
        if (vertical) {
            za.width = std::clamp(d - zone.x, 0, zone.width);
            zb.x = zone.x + za.width;
            zb.width = zone.width - za.width;
        } else {
            za.height = std::clamp(d - zone.y, 0, zone.height);
            zb.y = zone.y + za.height;
            zb.height = zone.height - za.height;
        }
        peindre_zone(cr, za, ox, oy, src, pn->pyramide, pn->zoom, reduction_de(v, *pn, src), 1);
        if (src_b != nullptr && gdk_pixbuf_get_width(src_b) == w && gdk_pixbuf_get_height(src_b) == h)
            peindre_zone(cr, zb, ox, oy, src_b, autre.pyramide, pn->zoom, reduction_de(v, autre, src_b), 1);
        // The divider: a light line edged in dark, over the whole visible area.
        auto trait = [&](double largeur, double gris, double opacite) {
            cairo_set_line_width(cr, largeur);
            cairo_set_source_rgba(cr, gris, gris, gris, opacite);
            if (vertical) {
                cairo_move_to(cr, d + 0.5, y0);
                cairo_line_to(cr, d + 0.5, y0 + ph);
            } else {
                cairo_move_to(cr, x0, d + 0.5);
                cairo_line_to(cr, x0 + pw, d + 0.5);
            }
            cairo_stroke(cr);
        };
        trait(3, 0, 0.7);
        trait(1, 1, 1);
        const std::string ta = "Image " + std::to_string(v->comp.a), tb = "Image " + std::to_string(v->comp.b);
        if (vertical) {
            etiquette(cr, ta.c_str(), d - 6, y0 + 6, true);
            etiquette(cr, tb.c_str(), d + 7, y0 + 6, false);
        } else {
            etiquette(cr, ta.c_str(), x0 + 6, d - 24, false);
            etiquette(cr, tb.c_str(), x0 + 6, d + 6, false);
        }
    }
    cairo_destroy(cr);
    return TRUE;
}

// Size request of a pane at its zoom: none at 100 % (the widget asks for its
// buffer's size, as it always did), the scaled size otherwise.
void demander_taille(Panneau& pn) {
    GdkPixbuf* img = image_de(pn);
    if (img == nullptr) return;
    const Vue* v = vue_de(pn);
    if (pn.zoom == 1.0) {
        gtk_widget_set_size_request(GTK_WIDGET(pn.image), -1, -1);
    } else if (v != nullptr && v->ajuster && pn.defilement != nullptr) {
        // Fitted, the picture shows whole in the room the pane has without
        // scroll bars. Asking for its very size, it would let the bars in
        // whenever it fits only without them: once both are shown, each
        // takes the room the picture needs from the other side, and both
        // stay, cutting a "fitted" picture. It asks for that much less, and
        // is painted in the middle of what it gets.
        GtkRequisition rv{}, rh{};
        gtk_widget_size_request(gtk_scrolled_window_get_vscrollbar(pn.defilement), &rv);
        gtk_widget_size_request(gtk_scrolled_window_get_hscrollbar(pn.defilement), &rh);
        gint espace = 0;
        gtk_widget_style_get(GTK_WIDGET(pn.defilement), "scrollbar-spacing", &espace, nullptr);
        gint xpad = 0, ypad = 0;
        gtk_misc_get_padding(GTK_MISC(pn.image), &xpad, &ypad);
        gtk_widget_set_size_request(
            GTK_WIDGET(pn.image),
            std::max(1, taille_zoomee(gdk_pixbuf_get_width(img), pn.zoom) + 2 * xpad - rv.width - espace),
            std::max(1, taille_zoomee(gdk_pixbuf_get_height(img), pn.zoom) + 2 * ypad - rh.height - espace));
    } else {
        gint xpad = 0, ypad = 0;
        gtk_misc_get_padding(GTK_MISC(pn.image), &xpad, &ypad);
        gtk_widget_set_size_request(GTK_WIDGET(pn.image), taille_zoomee(gdk_pixbuf_get_width(img), pn.zoom) + 2 * xpad,
                                    taille_zoomee(gdk_pixbuf_get_height(img), pn.zoom) + 2 * ypad);
    }
    gtk_widget_queue_draw(GTK_WIDGET(pn.image));
}

GtkAdjustment* hadj(const Panneau& pn) { return pn.h; }
GtkAdjustment* vadj(const Panneau& pn) { return pn.v; }

// The view outlives nothing: each pointer of a pane is cleared when its
// object goes, so that an ended window leaves no dangling pointer.
template <typename T>
void suivre(T*& champ, gpointer objet) {
    champ = static_cast<T*>(objet);
    g_object_add_weak_pointer(G_OBJECT(objet), reinterpret_cast<gpointer*>(&champ));
}
template <typename T>
void oublier(T*& champ, gpointer donnee) {
    if (champ == nullptr) return;
    g_signal_handlers_disconnect_by_data(champ, donnee);
    g_object_remove_weak_pointer(G_OBJECT(champ), reinterpret_cast<gpointer*>(&champ));
    champ = nullptr;
}

// Picture point under view point (vx, vy) of pane pn at its current zoom
// and scroll.
void point_image(const Panneau& pn, double vx, double vy, double* px, double* py) {
    GdkPixbuf* img = image_de(pn);
    int ox = 0, oy = 0;
    origine(pn, taille_zoomee(gdk_pixbuf_get_width(img), pn.zoom), taille_zoomee(gdk_pixbuf_get_height(img), pn.zoom),
            &ox, &oy);
    *px = (gtk_adjustment_get_value(hadj(pn)) + vx - ox) / pn.zoom;
    *py = (gtk_adjustment_get_value(vadj(pn)) + vy - oy) / pn.zoom;
}

// Scrolls so that the anchor's picture point is under its view point.
void appliquer_ancre(Vue* v, Panneau& pn) {
    if (!pn.ancre.active || image_de(pn) == nullptr) return;
    pn.ancre.active = false;
    GdkPixbuf* img = image_de(pn);
    int ox = 0, oy = 0;
    origine(pn, taille_zoomee(gdk_pixbuf_get_width(img), pn.zoom), taille_zoomee(gdk_pixbuf_get_height(img), pn.zoom),
            &ox, &oy);
    if (pn.ancre.au_centre) {
        pn.ancre.vx = gtk_adjustment_get_page_size(hadj(pn)) / 2;
        pn.ancre.vy = gtk_adjustment_get_page_size(vadj(pn)) / 2;
    }
    ++v->synchro;
    GtkAdjustment* axes[2] = {hadj(pn), vadj(pn)};
    const double cible[2] = {pn.ancre.px * pn.zoom + ox - pn.ancre.vx, pn.ancre.py * pn.zoom + oy - pn.ancre.vy};
    for (int k = 0; k < 2; ++k) {
        GtkAdjustment* a = axes[k];
        const double haut = gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a);
        gtk_adjustment_set_value(a, std::clamp(std::round(cible[k]), gtk_adjustment_get_lower(a), std::max(0.0, haut)));
    }
    --v->synchro;
}

int indice(const Vue* v, const Panneau* pn) { return static_cast<int>(pn - v->panneaux); }

// Sets the zoom of pane 'ref', and of the other panes when linked, so that
// the picture point now under view point (vx, vy) of pane 'ref' comes back
// under that view point in each of them: linked panes stay on one spot.
void zoomer(Vue* v, int ref, double zoom, double vx, double vy, const double* point = nullptr) {
    const Panneau& modele = v->panneaux[ref];
    if (image_de(modele) == nullptr) return;
    zoom = std::clamp(zoom, ZOOM_MIN, ZOOM_MAX);
    Ancre ancre;
    if (gtk_widget_get_realized(GTK_WIDGET(modele.viewport))) {
        if (point != nullptr) {
            ancre.px = point[0];
            ancre.py = point[1];
        } else {
            point_image(modele, vx, vy, &ancre.px, &ancre.py);
        }
        ancre.vx = vx;
        ancre.vy = vy;
        ancre.active = true;
    }
    for (int i = 0; i < 3; ++i) {
        Panneau& pn = v->panneaux[i];
        if ((i != ref && !v->lies) || image_de(pn) == nullptr) continue;
        pn.ancre = ancre;
        pn.zoom = zoom;
        demander_taille(pn);
    }
}

// Centre of pane i's visible area.
void centre(const Panneau& pn, double* vx, double* vy) {
    *vx = gtk_adjustment_get_page_size(hadj(pn)) / 2;
    *vy = gtk_adjustment_get_page_size(vadj(pn)) / 2;
}

// Lays the panes out now, so that the anchors apply before the next paint.
void disposer(Vue* v) {
    for (const Panneau& pn : v->panneaux) {
        if (pn.image == nullptr) continue;
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(pn.image));
        if (GTK_IS_WINDOW(top) && gtk_widget_get_visible(top)) gtk_container_check_resize(GTK_CONTAINER(top));
        break;
    }
    for (Panneau& pn : v->panneaux) appliquer_ancre(v, pn);
    notifier(v);
}

// Largest zoom (at most 100 %) at which pane pn shows the whole picture.
double zoom_ajuste(const Panneau& pn) {
    GdkPixbuf* img = image_de(pn);
    if (img == nullptr) return 1.0;
    const int bord = 2 * static_cast<int>(gtk_container_get_border_width(GTK_CONTAINER(pn.viewport)));
    gint xpad = 0, ypad = 0;
    gtk_misc_get_padding(GTK_MISC(pn.image), &xpad, &ypad);
    // The scrolled window's own area: with no scroll bars once fitted.
    GtkAllocation d;
    gtk_widget_get_allocation(GTK_WIDGET(pn.defilement), &d);
    const int lw = d.width - bord - 2 * xpad - 2 * GTK_WIDGET(pn.defilement)->style->xthickness *
                                                   (gtk_scrolled_window_get_shadow_type(pn.defilement) != GTK_SHADOW_NONE);
    const int lh = d.height - bord - 2 * ypad - 2 * GTK_WIDGET(pn.defilement)->style->ythickness *
                                                    (gtk_scrolled_window_get_shadow_type(pn.defilement) != GTK_SHADOW_NONE);
    const int w = gdk_pixbuf_get_width(img), h = gdk_pixbuf_get_height(img);
    if (lw <= 1 || lh <= 1) return 1.0;
    // Not bounded by the smallest step: a very large picture fits all the same.
    double z = std::min({1.0, double(lw) / w, double(lh) / h});
    while (taille_zoomee(w, z) > lw || taille_zoomee(h, z) > lh) z *= 0.999;
    return z;
}

// Fitted zooms: linked panes share the smallest, so that the same spot
// stays side by side even when the panes differ by a pixel.
void ajuster_panneaux(Vue* v) {
    // Only the panes on show count; hidden ones take the same zoom.
    double commun = 1.0;
    for (int i = 0; i < 3; ++i)
        if (v->panneaux[i].image != nullptr && (v->seule < 0 || v->seule == i))
            commun = std::min(commun, zoom_ajuste(v->panneaux[i]));
    bool change = false;
    for (int i = 0; i < 3; ++i) {
        Panneau& pn = v->panneaux[i];
        if (pn.image == nullptr) continue;
        const double z = v->lies || v->seule >= 0 ? commun : zoom_ajuste(pn);
        if (std::abs(z - pn.zoom) > 1e-9) {
            pn.zoom = z;
            pn.ancre.active = false;
            demander_taille(pn);
            change = true;
        }
    }
    if (change) notifier(v);
}

// The viewport has its new size: a fitted view follows it, a pending anchor
// scrolls.
void apres_allocation(GtkWidget*, GtkAllocation*, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    Vue* v = static_cast<Vue*>(g_object_get_data(G_OBJECT(pn->image), "atelier-vue"));
    if (v == nullptr) return;
    if (v->ajuster) ajuster_panneaux(v);
    appliquer_ancre(v, *pn);
}

// Linked panes follow any scroll of one of them.
void defilement_change(GtkAdjustment* a, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    Vue* v = static_cast<Vue*>(g_object_get_data(G_OBJECT(pn->image), "atelier-vue"));
    if (v == nullptr) return;
    // The pixel under a still pointer changes with the scroll.
    notifier(v);
    // What stays in place on the screen (the divider, the captions) is
    // painted again rather than moved with the picture.
    if (v->comp.mode != Comparaison::Aucune && v->seule == indice(v, pn)) gtk_widget_queue_draw(GTK_WIDGET(pn->image));
    // A pane laid out at a new zoom clamps its scroll before its anchor
    // places it: that intermediate value is nobody's to follow.
    if (v->synchro > 0 || pn->ancre.active) return;
    v->molette.active = false;
    if (!v->lies) return;
    const bool horizontal = a == hadj(*pn);
    ++v->synchro;
    for (Panneau& autre : v->panneaux) {
        if (&autre == pn || autre.defilement == nullptr || autre.ancre.active) continue;
        GtkAdjustment* b = horizontal ? hadj(autre) : vadj(autre);
        const double haut = std::max(0.0, gtk_adjustment_get_upper(b) - gtk_adjustment_get_page_size(b));
        gtk_adjustment_set_value(b, std::clamp(gtk_adjustment_get_value(a), gtk_adjustment_get_lower(b), haut));
    }
    --v->synchro;
}

// Point of an event of the viewport's windows in the pane's visible area:
// the content window scrolls, the view window does not.
void point_vue(const Panneau& pn, GdkWindow* fenetre, double x, double y, double* vx, double* vy) {
    if (fenetre == gtk_viewport_get_bin_window(pn.viewport)) {
        *vx = x - gtk_adjustment_get_value(hadj(pn));
        *vy = y - gtk_adjustment_get_value(vadj(pn));
    } else if (fenetre == gtk_viewport_get_view_window(pn.viewport)) {
        *vx = x;
        *vy = y;
    } else {
        // Another window (a scroll bar): the pointer's place over the view.
        gint px = 0, py = 0;
        gdk_window_get_pointer(gtk_viewport_get_view_window(pn.viewport), &px, &py, nullptr);
        *vx = px;
        *vy = py;
    }
}

// Ctrl + wheel zooms about the pointer; the wheel alone scrolls as usual.
gboolean molette(GtkWidget*, GdkEventScroll* ev, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    Vue* v = static_cast<Vue*>(g_object_get_data(G_OBJECT(pn->image), "atelier-vue"));
    if (v == nullptr) return FALSE;
    // Shift + wheel scrolls sideways.
    if ((ev->state & GDK_SHIFT_MASK) != 0 && (ev->state & GDK_CONTROL_MASK) == 0 &&
        (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_DOWN)) {
        GtkAdjustment* a = hadj(*pn);
        const double pas = std::pow(gtk_adjustment_get_page_size(a), 2.0 / 3.0);
        const double haut = std::max(0.0, gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a));
        gtk_adjustment_set_value(
            a, std::clamp(gtk_adjustment_get_value(a) + (ev->direction == GDK_SCROLL_UP ? -pas : pas), 0.0, haut));
        return TRUE;
    }
    if ((ev->state & GDK_CONTROL_MASK) == 0) return FALSE;
    int sens = 0;
    if (ev->direction == GDK_SCROLL_UP) sens = 1;
    if (ev->direction == GDK_SCROLL_DOWN) sens = -1;
    if (sens == 0) return FALSE;
    double vx = 0, vy = 0;
    point_vue(*pn, ev->window, ev->x, ev->y, &vx, &vy);
    const int i = indice(v, pn);
    auto& m = v->molette;
    const bool meme = m.active && m.numero == i && std::abs(m.vx - vx) < 1 && std::abs(m.vy - vy) < 1 &&
                      std::abs(m.zoom - pn->zoom) < 1e-12;
    double point[2] = {m.px, m.py};
    if (!meme) point_image(*pn, vx, vy, &point[0], &point[1]);
    v->ajuster = false;
    zoomer(v, i, zoom_suivant(pn->zoom, sens), vx, vy, point);
    disposer(v);
    m = {true, i, pn->zoom, point[0], point[1], vx, vy};
    return TRUE;
}

// Remembers the picture pixel under a pointer event, for the status bar.
void pointer_sur(Panneau* pn, GdkWindow* fenetre, double ex, double ey) {
    Vue* v = static_cast<Vue*>(g_object_get_data(G_OBJECT(pn->image), "atelier-vue"));
    if (v == nullptr) return;
    double vx = 0, vy = 0;
    point_vue(*pn, fenetre, ex, ey, &vx, &vy);
    const int n = indice(v, pn);
    if (v->molette.active && (v->molette.numero != n || std::abs(v->molette.vx - vx) >= 1 ||
                              std::abs(v->molette.vy - vy) >= 1))
        v->molette.active = false;
    // Content coordinates: those of the image widget's allocation.
    const int cx = static_cast<int>(std::floor(vx + gtk_adjustment_get_value(hadj(*pn))));
    const int cy = static_cast<int>(std::floor(vy + gtk_adjustment_get_value(vadj(*pn))));
    int x = 0, y = 0;
    const int i = indice(v, pn);
    if (vue_pixel_sous(v, i, cx, cy, &x, &y)) {
        v->pointe_numero = i;
        v->pointe_x = x;
        v->pointe_y = y;
    } else {
        v->pointe_numero = -1;
    }
    notifier(v);
}

void glisser(Vue* v, Panneau& pn, double x_root, double y_root, double vx, double vy);
double distance_separation(Vue* v, const Panneau& pn, double vx, double vy);

gboolean mouvement(GtkWidget* w, GdkEventMotion* ev, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    Vue* v = vue_de(*pn);
    if (v != nullptr) {
        double vx = 0, vy = 0;
        point_vue(*pn, ev->window, ev->x, ev->y, &vx, &vy);
        if (v->glisse.mode != 0 && (ev->state & GDK_BUTTON1_MASK) != 0 && v->glisse.numero == indice(v, pn))
            glisser(v, *pn, ev->x_root, ev->y_root, vx, vy);
        // The divider shows it can be dragged.
        const double dist = distance_separation(v, *pn, vx, vy);
        const bool sur = v->glisse.mode == 2 || (dist >= 0 && dist <= 6);
        if (GdkWindow* f = gtk_widget_get_window(w)) {
            GdkCursor* c = sur ? gdk_cursor_new(v->comp.vertical ? GDK_SB_H_DOUBLE_ARROW : GDK_SB_V_DOUBLE_ARROW)
                               : nullptr;
            gdk_window_set_cursor(f, c);
            if (c) gdk_cursor_unref(c);
        }
    }
    pointer_sur(pn, ev->window, ev->x, ev->y);
    return FALSE;
}

// A pointer that jumps into a pane (or a pane that scrolls under it) brings
// a crossing event before any motion.
gboolean entree_pointeur(GtkWidget*, GdkEventCrossing* ev, gpointer data) {
    pointer_sur(static_cast<Panneau*>(data), ev->window, ev->x, ev->y);
    return FALSE;
}

gboolean sortie_pointeur(GtkWidget*, GdkEventCrossing*, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    Vue* v = static_cast<Vue*>(g_object_get_data(G_OBJECT(pn->image), "atelier-vue"));
    if (v != nullptr && v->pointe_numero == indice(v, pn)) {
        v->pointe_numero = -1;
        notifier(v);
    }
    return FALSE;
}

// Distance in screen pixels from view point (vx, vy) of pane pn to the
// divider, when pn shows a split comparison; -1 otherwise.
double distance_separation(Vue* v, const Panneau& pn, double vx, double vy) {
    if (v->comp.mode != Comparaison::Partage || v->seule != indice(v, &pn)) return -1;
    const double d = v->comp.vertical ? v->comp.position * gtk_adjustment_get_page_size(hadj(pn))
                                      : v->comp.position * gtk_adjustment_get_page_size(vadj(pn));
    return std::abs((v->comp.vertical ? vx : vy) - d);
}

// The first button drags the view, or the divider when pressed on it; a
// double click toggles between fitted and 100 % about the pointer.
gboolean bouton_presse(GtkWidget*, GdkEventButton* ev, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    Vue* v = vue_de(*pn);
    if (v == nullptr || ev->button != 1) return FALSE;
    double vx = 0, vy = 0;
    point_vue(*pn, ev->window, ev->x, ev->y, &vx, &vy);
    const int i = indice(v, pn);
    if (ev->type == GDK_2BUTTON_PRESS) {
        v->glisse.mode = 0;
        if (v->ajuster)
            vue_zoom_autour(v, i, 1.0, vx, vy);
        else
            vue_zoom_ajuster(v);
        return TRUE;
    }
    if (ev->type != GDK_BUTTON_PRESS) return FALSE;
    const double dist = distance_separation(v, *pn, vx, vy);
    v->glisse.mode = dist >= 0 && dist <= 6 ? 2 : 1;
    v->glisse.numero = i;
    v->glisse.x = ev->x_root;
    v->glisse.y = ev->y_root;
    v->glisse.h = gtk_adjustment_get_value(hadj(*pn));
    v->glisse.v = gtk_adjustment_get_value(vadj(*pn));
    return TRUE;
}

gboolean bouton_relache(GtkWidget*, GdkEventButton* ev, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    Vue* v = vue_de(*pn);
    if (v == nullptr || ev->button != 1 || v->glisse.mode == 0) return FALSE;
    v->glisse.mode = 0;
    return TRUE;
}

// Follows a drag begun by bouton_presse.
void glisser(Vue* v, Panneau& pn, double x_root, double y_root, double vx, double vy) {
    if (v->glisse.mode == 2) {
        const double page = v->comp.vertical ? gtk_adjustment_get_page_size(hadj(pn))
                                             : gtk_adjustment_get_page_size(vadj(pn));
        if (page > 0) vue_partage(v, v->comp.vertical, std::clamp((v->comp.vertical ? vx : vy) / page, 0.0, 1.0));
        return;
    }
    GtkAdjustment* axes[2] = {hadj(pn), vadj(pn)};
    const double cible[2] = {v->glisse.h - (x_root - v->glisse.x), v->glisse.v - (y_root - v->glisse.y)};
    for (int k = 0; k < 2; ++k) {
        const double haut = std::max(0.0, gtk_adjustment_get_upper(axes[k]) - gtk_adjustment_get_page_size(axes[k]));
        gtk_adjustment_set_value(axes[k], std::clamp(std::round(cible[k]), 0.0, haut));
    }
}

}  // namespace

namespace {

// What a pane's picture is: "Image 1", what made it, or "Aperçu" while a
// preview shows instead.
std::string nom_image(const Panneau& pn, int numero) {
    const std::string texte = pn.apercu ? "Aperçu" : pn.legende;
    return "Image " + std::to_string(numero) + (texte.empty() ? "" : " — " + texte);
}

// The frame's title: the picture as nom_image says it; the pane comparing
// two pictures names both ("Comparaison : image 0 | image 2", "Différence :
// |image 2 − image 0| × 4"), and what made each in its tooltip.
void titrer(const Vue* v, int numero) {
    const Panneau& pn = v->panneaux[numero];
    GtkWidget* c = pn.defilement ? gtk_widget_get_parent(GTK_WIDGET(pn.defilement)) : nullptr;
    GtkWidget* l = GTK_IS_FRAME(c) ? gtk_frame_get_label_widget(GTK_FRAME(c)) : nullptr;
    if (!GTK_IS_LABEL(l)) return;
    const std::string texte = pn.apercu ? "Aperçu" : pn.legende;
    const int a = v->comp.a, b = v->comp.b;
    gchar* m = nullptr;
    std::string titre, bulle;
    if (v->comp.mode != Comparaison::Aucune && v->seule == numero && numero == a) {
        if (v->comp.mode == Comparaison::Difference)
            titre = "Différence : |image " + std::to_string(b) + " − image " + std::to_string(a) + "| × " +
                    std::to_string(v->comp.gain);
        else if (v->comp.vertical)
            titre = "Comparaison : image " + std::to_string(a) + " | image " + std::to_string(b);
        else
            titre = "Comparaison : image " + std::to_string(a) + " en haut, image " + std::to_string(b) + " en bas";
        m = g_markup_printf_escaped("<b>%s</b>", titre.c_str());
        bulle = nom_image(pn, a) + "\n" + nom_image(v->panneaux[b], b);
    } else {
        titre = nom_image(pn, numero);
        m = texte.empty() ? g_markup_printf_escaped("<b>Image %d</b>", numero)
                          : g_markup_printf_escaped("<b>Image %d</b> — %s", numero, texte.c_str());
        bulle = texte;
    }
    // Only a changed title is set again (a live preview retitles often).
    const gchar* avant = gtk_label_get_label(GTK_LABEL(l));
    if (avant == nullptr || std::strcmp(avant, m) != 0) gtk_label_set_markup(GTK_LABEL(l), m);
    // A frame gives its title the width it asks for: side by side, long
    // captions are cut rather than widening the panes (26 characters fit a
    // third of the main window at 1366 x 768), short ones shown whole; a
    // pane as wide as the window shows up to 90 (the window's width there).
    const int longueur = static_cast<int>(g_utf8_strlen(titre.c_str(), -1));
    const bool cote_a_cote = v->seule < 0 && !vue_empilees(v);
    gtk_label_set_ellipsize(GTK_LABEL(l), PANGO_ELLIPSIZE_END);
    gtk_label_set_width_chars(GTK_LABEL(l), std::min(cote_a_cote ? 26 : 90, longueur));
    gtk_widget_set_tooltip_text(l, bulle.empty() ? nullptr : bulle.c_str());
    g_free(m);
}

void titrer_tous(const Vue* v) {
    for (int i = 0; i < 3; ++i) titrer(v, i);
}

}  // namespace

Vue* vue_creer(Presentation* p) {
    auto* v = new Vue();
    v->p = p;
    GtkImage* images[3] = {p->image0, p->image1, p->image2};
    for (int i = 0; i < 3; ++i) {
        Panneau& pn = v->panneaux[i];
        GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(images[i]));
        GtkWidget* grand_parent = parent ? gtk_widget_get_parent(parent) : nullptr;
        if (!GTK_IS_VIEWPORT(parent) || !GTK_IS_SCROLLED_WINDOW(grand_parent)) continue;
        suivre(pn.image, images[i]);
        suivre(pn.viewport, parent);
        suivre(pn.defilement, grand_parent);
        suivre(pn.h, gtk_scrolled_window_get_hadjustment(pn.defilement));
        suivre(pn.v, gtk_scrolled_window_get_vadjustment(pn.defilement));
        g_object_set_data(G_OBJECT(pn.image), "atelier-vue", v);
        // A level made on the worker has come: what shows this picture is
        // drawn again from it (the pane, or the comparison showing it).
        pn.pyramide.set_arrivee([v, i] {
            Panneau& q = v->panneaux[i];
            if (q.image != nullptr) gtk_widget_queue_draw(GTK_WIDGET(q.image));
            if (v->comp.mode != Comparaison::Aucune && v->seule >= 0 && v->panneaux[v->seule].image != nullptr)
                gtk_widget_queue_draw(GTK_WIDGET(v->panneaux[v->seule].image));
        });
        g_signal_connect(pn.image, "expose-event", G_CALLBACK(peindre), &pn);
        g_signal_connect_after(pn.viewport, "size-allocate", G_CALLBACK(apres_allocation), &pn);
        g_signal_connect(hadj(pn), "value-changed", G_CALLBACK(defilement_change), &pn);
        g_signal_connect(vadj(pn), "value-changed", G_CALLBACK(defilement_change), &pn);
        gtk_widget_add_events(GTK_WIDGET(pn.viewport),
                              GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK |
                                  GDK_LEAVE_NOTIFY_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        g_signal_connect(pn.viewport, "button-press-event", G_CALLBACK(bouton_presse), &pn);
        g_signal_connect(pn.viewport, "button-release-event", G_CALLBACK(bouton_relache), &pn);
        g_signal_connect(pn.defilement, "scroll-event", G_CALLBACK(molette), &pn);
        g_signal_connect(pn.viewport, "motion-notify-event", G_CALLBACK(mouvement), &pn);
        g_signal_connect(pn.viewport, "enter-notify-event", G_CALLBACK(entree_pointeur), &pn);
        g_signal_connect(pn.viewport, "leave-notify-event", G_CALLBACK(sortie_pointeur), &pn);
        pn.legende = i == 0 ? "" : "Niveaux de gris";
        titrer(v, i);
    }
    v->comp.pyramide.set_arrivee([v] {
        if (v->seule >= 0 && v->panneaux[v->seule].image != nullptr)
            gtk_widget_queue_draw(GTK_WIDGET(v->panneaux[v->seule].image));
    });
    vue_zoom_ajuster(v);
    return v;
}

void vue_detruire(Vue* v) {
    if (v == nullptr) return;
    for (Panneau& pn : v->panneaux) {
        if (pn.image != nullptr) g_object_set_data(G_OBJECT(pn.image), "atelier-vue", nullptr);
        oublier(pn.image, &pn);
        oublier(pn.viewport, &pn);
        oublier(pn.defilement, &pn);
        oublier(pn.h, &pn);
        oublier(pn.v, &pn);
    }
    delete v;
}

void vue_set_notification(Vue* v, std::function<void()> n) { v->notifier = std::move(n); }

void vue_zoom_ajuster(Vue* v) {
    v->ajuster = true;
    ajuster_panneaux(v);
    // Fitted at the zoom the panes had already: their size requests change.
    for (Panneau& pn : v->panneaux) demander_taille(pn);
    disposer(v);
}

void vue_zoom_fixer(Vue* v, double zoom) {
    v->ajuster = false;
    v->molette.active = false;
    // The pane on show places the others (the first one of three).
    const int debut = v->seule >= 0 ? v->seule : 0;
    for (int k = 0; k < 3; ++k) {
        const int i = (debut + k) % 3;
        if (v->panneaux[i].image == nullptr) continue;
        double vx = 0, vy = 0;
        centre(v->panneaux[i], &vx, &vy);
        zoomer(v, i, zoom, vx, vy);
        // Linked, the first pane's centre places all three.
        if (v->lies) break;
    }
    disposer(v);
}

void vue_zoom_pas(Vue* v, int sens) {
    const Panneau& premier = v->panneaux[v->seule >= 0 ? v->seule : 0];
    vue_zoom_fixer(v, zoom_suivant(premier.zoom, sens));
}

void vue_zoom_autour(Vue* v, int numero, double zoom, double vx, double vy) {
    if (numero < 0 || numero > 2 || v->panneaux[numero].image == nullptr) return;
    v->ajuster = false;
    zoomer(v, numero, zoom, vx, vy);
    disposer(v);
}

double vue_zoom(const Vue* v, int numero) { return v->panneaux[std::clamp(numero, 0, 2)].zoom; }
bool vue_ajustee(const Vue* v) { return v->ajuster; }

void vue_lier(Vue* v, bool lies) {
    if (v->lies == lies) return;
    v->lies = lies;
    v->molette.active = false;
    if (!lies) {
        notifier(v);
        return;
    }
    // Linking again: every pane takes pane 0's zoom and the picture point at
    // its centre, each pane anchored while it is laid out at that zoom (its
    // scroll clamped meanwhile moves no other pane).
    const Panneau& modele = v->panneaux[0];
    if (modele.image == nullptr || image_de(modele) == nullptr) return;
    double cx = 0, cy = 0, px = 0, py = 0;
    centre(modele, &cx, &cy);
    const bool place = gtk_widget_get_realized(GTK_WIDGET(modele.viewport));
    if (place) point_image(modele, cx, cy, &px, &py);
    for (int i = 1; i < 3; ++i) {
        Panneau& pn = v->panneaux[i];
        if (pn.image == nullptr || image_de(pn) == nullptr) continue;
        pn.zoom = modele.zoom;
        pn.ancre = Ancre{};
        if (place) {
            pn.ancre.active = true;
            pn.ancre.px = px;
            pn.ancre.py = py;
            // Pane 0's view point: panes a pixel apart take its very scroll.
            pn.ancre.vx = cx;
            pn.ancre.vy = cy;
        }
        demander_taille(pn);
    }
    disposer(v);
}

bool vue_liees(const Vue* v) { return v->lies; }

void vue_images_changees(Vue* v) {
    for (int i = 0; i < 3; ++i) {
        Panneau& pn = v->panneaux[i];
        pn.apercu.reset();
        pn.pyramide.oublier();
        pn.legende = i == 0 ? "" : "Niveaux de gris";
        titrer(v, i);
    }
    v->comp.diff_a_jour = false;
    v->comp.diff.reset();
    v->comp.pyramide.oublier();
    v->pointe_numero = -1;
    v->molette.active = false;
    // The layout and the comparison stay; a chosen zoom stays too, the
    // picture's centre in the middle; a fitted view fits the new picture.
    if (v->ajuster) {
        vue_zoom_ajuster(v);
    } else {
        for (Panneau& pn : v->panneaux) {
            if (pn.image == nullptr || image_de(pn) == nullptr) continue;
            GdkPixbuf* img = image_de(pn);
            pn.ancre = Ancre{true, gdk_pixbuf_get_width(img) / 2.0, gdk_pixbuf_get_height(img) / 2.0, 0, 0, true};
            demander_taille(pn);
        }
        disposer(v);
    }
    for (auto& f : v->abonnes)
        for (int i = 0; i < 3; ++i) f(i);
}


std::string vue_legende(const Vue* v, int numero) {
    const Panneau& pn = v->panneaux[std::clamp(numero, 0, 2)];
    return pn.apercu ? "Aperçu" : pn.legende;
}

void vue_contenu_change(Vue* v, int numero, const std::string& legende) {
    if (v == nullptr || numero < 0 || numero > 2) return;
    Panneau& pn = v->panneaux[numero];
    if (!legende.empty()) pn.legende = legende;
    titrer(v, numero);
    // The pane comparing it names what made it too.
    if (v->comp.mode != Comparaison::Aucune && v->comp.b == numero) titrer(v, v->comp.a);
    pn.pyramide.oublier();
    if (v->comp.a == numero || v->comp.b == numero) {
        v->comp.diff_a_jour = false;
        if (v->seule >= 0 && v->panneaux[v->seule].image != nullptr)
            gtk_widget_queue_draw(GTK_WIDGET(v->panneaux[v->seule].image));
    }
    if (pn.image != nullptr) gtk_widget_queue_draw(GTK_WIDGET(pn.image));
    for (auto& f : v->abonnes) f(numero);
    notifier(v);
}

void vue_abonner(Vue* v, std::function<void(int)> f) { v->abonnes.push_back(std::move(f)); }

namespace {

GtkWidget* cadre(const Panneau& pn) {
    return pn.defilement ? gtk_widget_get_parent(GTK_WIDGET(pn.defilement)) : nullptr;
}

void redessiner_seule(Vue* v) {
    if (v->seule >= 0 && v->panneaux[v->seule].image != nullptr)
        gtk_widget_queue_draw(GTK_WIDGET(v->panneaux[v->seule].image));
}

}  // namespace

void vue_montrer_seule(Vue* v, int numero) {
    if (numero < -1 || numero > 2) return;
    if (numero == v->seule) return;
    // The picture point at the centre of the pane on show comes to the
    // centre of the pane(s) shown next.
    const int avant = v->seule >= 0 ? v->seule : (v->pointe_numero >= 0 ? v->pointe_numero : 0);
    const Panneau& modele = v->panneaux[avant];
    Ancre ancre;
    if (modele.viewport != nullptr && gtk_widget_get_realized(GTK_WIDGET(modele.viewport)) &&
        image_de(modele) != nullptr) {
        double cx = 0, cy = 0;
        centre(modele, &cx, &cy);
        point_image(modele, cx, cy, &ancre.px, &ancre.py);
        ancre.active = ancre.au_centre = true;
    }
    v->seule = numero;
    v->molette.active = false;
    for (int i = 0; i < 3; ++i) {
        Panneau& pn = v->panneaux[i];
        GtkWidget* c = cadre(pn);
        if (c == nullptr) continue;
        const bool montre = numero < 0 || numero == i;
        if (montre) {
            if (v->lies || numero >= 0) pn.zoom = modele.zoom;
            pn.ancre = ancre;
            demander_taille(pn);
            gtk_widget_show(c);
        } else {
            gtk_widget_hide(c);
        }
    }
    if (v->ajuster) ajuster_panneaux(v);
    disposer(v);
    titrer_tous(v);
}

int vue_seule(const Vue* v) { return v->seule; }

void vue_orientation(Vue* v, bool empilees) {
    GtkWidget* c = cadre(v->panneaux[0]);
    GtkWidget* boite = c ? gtk_widget_get_parent(c) : nullptr;
    if (!GTK_IS_BOX(boite)) return;
    const GtkOrientation o = empilees ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
    if (gtk_orientable_get_orientation(GTK_ORIENTABLE(boite)) == o) return;
    gtk_orientable_set_orientation(GTK_ORIENTABLE(boite), o);
    for (Panneau& pn : v->panneaux) {
        if (image_de(pn) == nullptr || pn.viewport == nullptr || !gtk_widget_get_realized(GTK_WIDGET(pn.viewport)))
            continue;
        double cx = 0, cy = 0;
        centre(pn, &cx, &cy);
        pn.ancre = Ancre{true, 0, 0, 0, 0, true};
        point_image(pn, cx, cy, &pn.ancre.px, &pn.ancre.py);
    }
    gtk_widget_queue_resize(boite);
    disposer(v);
    titrer_tous(v);
}

bool vue_empilees(const Vue* v) {
    GtkWidget* c = cadre(v->panneaux[0]);
    GtkWidget* boite = c ? gtk_widget_get_parent(c) : nullptr;
    return GTK_IS_BOX(boite) && gtk_orientable_get_orientation(GTK_ORIENTABLE(boite)) == GTK_ORIENTATION_VERTICAL;
}

void vue_comparer(Vue* v, Comparaison mode, int a, int b) {
    a = std::clamp(a, 0, 2);
    b = std::clamp(b, 0, 2);
    if (a == b) b = a == 0 ? 1 : 0;
    const bool autres = a != v->comp.a || b != v->comp.b;
    v->comp.mode = mode;
    v->comp.a = a;
    v->comp.b = b;
    if (autres) v->comp.diff_a_jour = false;
    if (mode != Comparaison::Aucune) vue_montrer_seule(v, a);
    titrer_tous(v);
    redessiner_seule(v);
    notifier(v);
}

Comparaison vue_comparaison(const Vue* v, int* a, int* b) {
    if (a) *a = v->comp.a;
    if (b) *b = v->comp.b;
    return v->comp.mode;
}

void vue_partage(Vue* v, bool vertical, double position) {
    const bool tourne = vertical != v->comp.vertical;
    v->comp.vertical = vertical;
    if (tourne) titrer_tous(v);
    v->comp.position = std::clamp(position, 0.0, 1.0);
    redessiner_seule(v);
}

bool vue_partage_vertical(const Vue* v) { return v->comp.vertical; }
double vue_partage_position(const Vue* v) { return v->comp.position; }

void vue_gain(Vue* v, int gain) {
    v->comp.gain = std::clamp(gain, 1, 64);
    titrer_tous(v);
    redessiner_seule(v);
}
int vue_gain_actuel(const Vue* v) { return v->comp.gain; }

namespace {

bool difference_prete(Vue* v) {
    if (v->comp.diff_a_jour) return v->comp.diff != nullptr;
    GdkPixbuf* a = source(v->panneaux[v->comp.a]);
    GdkPixbuf* b = source(v->panneaux[v->comp.b]);
    v->comp.diff = a && b ? difference_calculer(a, b, &v->comp.mesures) : nullptr;
    v->comp.pyramide.oublier();
    v->comp.diff_a_jour = true;
    return v->comp.diff != nullptr;
}

}  // namespace

bool vue_difference_mesures(Vue* v, MesuresDifference* m) {
    if (!difference_prete(v)) return false;
    *m = v->comp.mesures;
    return true;
}

void vue_reduction(Vue* v, ChoixReduction r) {
    v->reduction = r;
    for (Panneau& pn : v->panneaux)
        if (pn.image != nullptr) gtk_widget_queue_draw(GTK_WIDGET(pn.image));
}
ChoixReduction vue_reduction_choisie(const Vue* v) { return v->reduction; }
Reduction vue_reduction_de(Vue* v, int numero) {
    Panneau& pn = v->panneaux[std::clamp(numero, 0, 2)];
    GdkPixbuf* src = source(pn);
    return src ? reduction_de(v, pn, src) : Reduction::Moyenne;
}

void vue_defiler(Vue* v, int dx, int dy) {
    int i = v->pointe_numero >= 0 ? v->pointe_numero : (v->seule >= 0 ? v->seule : 0);
    Panneau& pn = v->panneaux[i];
    if (pn.image == nullptr) return;
    GtkAdjustment* axes[2] = {hadj(pn), vadj(pn)};
    const int sens[2] = {dx, dy};
    for (int k = 0; k < 2; ++k) {
        if (sens[k] == 0) continue;
        GtkAdjustment* a = axes[k];
        const double haut = std::max(0.0, gtk_adjustment_get_upper(a) - gtk_adjustment_get_page_size(a));
        const double pas = std::max(1.0, gtk_adjustment_get_page_size(a) / 10);
        gtk_adjustment_set_value(a, std::clamp(gtk_adjustment_get_value(a) + sens[k] * pas, 0.0, haut));
    }
}

bool vue_pixel_sous(const Vue* v, int numero, int wx, int wy, int* x, int* y) {
    if (numero < 0 || numero > 2) return false;
    const Panneau& pn = v->panneaux[numero];
    GdkPixbuf* img = pn.image ? image_de(pn) : nullptr;
    if (img == nullptr) return false;
    const int w = gdk_pixbuf_get_width(img), h = gdk_pixbuf_get_height(img);
    int ox = 0, oy = 0;
    origine(pn, taille_zoomee(w, pn.zoom), taille_zoomee(h, pn.zoom), &ox, &oy);
    const int px = static_cast<int>(std::floor((wx - ox) / pn.zoom));
    const int py = static_cast<int>(std::floor((wy - oy) / pn.zoom));
    if (wx < ox || wy < oy || px < 0 || py < 0 || px >= w || py >= h) return false;
    *x = px;
    *y = py;
    return true;
}

void vue_relire_pointeur(Vue* v) {
    v->pointe_numero = -1;
    // The window of ours under the pointer, if any, and the pointer in it:
    // another window over a pane hides it.
    gint wx = 0, wy = 0;
    GdkWindow* sous = gdk_window_at_pointer(&wx, &wy);
    if (sous == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        const Panneau& pn = v->panneaux[i];
        if (pn.viewport == nullptr || !gtk_widget_get_realized(GTK_WIDGET(pn.viewport))) continue;
        double cx = 0, cy = 0;
        if (sous == gtk_viewport_get_bin_window(pn.viewport)) {
            cx = wx;
            cy = wy;
        } else if (sous == gtk_viewport_get_view_window(pn.viewport)) {
            cx = wx + gtk_adjustment_get_value(pn.h);
            cy = wy + gtk_adjustment_get_value(pn.v);
        } else {
            continue;
        }
        int px = 0, py = 0;
        if (vue_pixel_sous(v, i, static_cast<int>(std::floor(cx)), static_cast<int>(std::floor(cy)), &px, &py)) {
            v->pointe_numero = i;
            v->pointe_x = px;
            v->pointe_y = py;
        }
        return;
    }
}

bool vue_pixel_pointe(const Vue* v, int* numero, int* x, int* y) {
    if (v->pointe_numero < 0) return false;
    *numero = v->pointe_numero;
    *x = v->pointe_x;
    *y = v->pointe_y;
    return true;
}

GdkPixbuf* vue_source(const Vue* v, int numero) {
    if (numero < 0 || numero > 2) return nullptr;
    return source(v->panneaux[numero]);
}

GtkScrolledWindow* vue_defilement(const Vue* v, int numero) {
    return v->panneaux[std::clamp(numero, 0, 2)].defilement;
}

void presentation_montrer_apercu(int numero, GdkPixbuf* apercu) {
    if (G_presentation == nullptr || G_presentation->vue == nullptr || numero < 0 || numero > 2) return;
    Vue* v = G_presentation->vue;
    Panneau& pn = v->panneaux[numero];
    if (apercu != nullptr) g_object_ref(apercu);
    pn.apercu.reset(apercu);
    // What the pane paints changed: its reduced copies, the difference,
    // the histograms, the read-out follow.
    vue_contenu_change(v, numero);
}

bool presentation_zone_visible(int numero, GdkRectangle* zone) {
    if (G_presentation == nullptr || G_presentation->vue == nullptr || numero < 0 || numero > 2) return false;
    const Panneau& pn = G_presentation->vue->panneaux[numero];
    GdkPixbuf* img = pn.image ? image_de(pn) : nullptr;
    if (img == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(pn.image))) return false;
    const int w = gdk_pixbuf_get_width(img), h = gdk_pixbuf_get_height(img);
    int ox = 0, oy = 0;
    origine(pn, taille_zoomee(w, pn.zoom), taille_zoomee(h, pn.zoom), &ox, &oy);
    // Visible part of the viewport's content, in content coordinates.
    const double x0 = gtk_adjustment_get_value(hadj(pn)), y0 = gtk_adjustment_get_value(vadj(pn));
    const double x1 = x0 + gtk_adjustment_get_page_size(hadj(pn)), y1 = y0 + gtk_adjustment_get_page_size(vadj(pn));
    const int px0 = std::max(0, static_cast<int>(std::floor((x0 - ox) / pn.zoom)));
    const int py0 = std::max(0, static_cast<int>(std::floor((y0 - oy) / pn.zoom)));
    const int px1 = std::min(w, static_cast<int>(std::ceil((x1 - ox) / pn.zoom)));
    const int py1 = std::min(h, static_cast<int>(std::ceil((y1 - oy) / pn.zoom)));
    if (px1 <= px0 || py1 <= py0) return false;
    *zone = GdkRectangle{px0, py0, px1 - px0, py1 - py0};
    return true;
}
