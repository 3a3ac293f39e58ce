#include "fenetre/vue.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "fenetre/echelle.h"
#include "fenetre/presentation.h"

namespace {

// Where a picture point must come to rest once the pane is laid out again
// at a new zoom: picture point (px, py) under view point (vx, vy).
struct Ancre {
    bool active = false;
    double px = 0, py = 0, vx = 0, vy = 0;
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

gboolean peindre(GtkWidget* widget, GdkEventExpose* ev, gpointer data) {
    auto* pn = static_cast<Panneau*>(data);
    GdkPixbuf* src = source(*pn);
    if (src == nullptr) return FALSE;
    // At 100 % the widget paints its own buffer, exactly as without zoom.
    if (pn->zoom == 1.0 && !pn->apercu) return FALSE;
    if (!gtk_widget_get_mapped(widget)) return FALSE;

    const int w = gdk_pixbuf_get_width(src), h = gdk_pixbuf_get_height(src);
    const int sw = taille_zoomee(w, pn->zoom), sh = taille_zoomee(h, pn->zoom);
    int ox = 0, oy = 0;
    origine(*pn, sw, sh, &ox, &oy);
    GdkRectangle image_rect = {ox, oy, sw, sh}, zone;
    if (!gdk_rectangle_intersect(&ev->area, &image_rect, &zone)) return TRUE;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, zone.width, zone.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return TRUE;
    }
    cairo_surface_flush(surface);
    echelle_region(src, pn->zoom, zone.x - ox, zone.y - oy, zone.width, zone.height,
                   cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
    cairo_surface_mark_dirty(surface);

    cairo_t* cr = gdk_cairo_create(ev->window);
    gdk_cairo_region(cr, ev->region);
    cairo_clip(cr);
    cairo_set_source_surface(cr, surface, zone.x, zone.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return TRUE;
}

// Size request of a pane at its zoom: none at 100 % (the widget asks for its
// buffer's size, as it always did), the scaled size otherwise.
void demander_taille(Panneau& pn) {
    GdkPixbuf* img = image_de(pn);
    if (img == nullptr) return;
    if (pn.zoom == 1.0) {
        gtk_widget_set_size_request(GTK_WIDGET(pn.image), -1, -1);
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
    double commun = 1.0;
    for (const Panneau& pn : v->panneaux)
        if (pn.image != nullptr) commun = std::min(commun, zoom_ajuste(pn));
    bool change = false;
    for (Panneau& pn : v->panneaux) {
        if (pn.image == nullptr) continue;
        const double z = v->lies ? commun : zoom_ajuste(pn);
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
    if (v == nullptr || (ev->state & GDK_CONTROL_MASK) == 0) return FALSE;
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

gboolean mouvement(GtkWidget*, GdkEventMotion* ev, gpointer data) {
    pointer_sur(static_cast<Panneau*>(data), ev->window, ev->x, ev->y);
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
        g_signal_connect(pn.image, "expose-event", G_CALLBACK(peindre), &pn);
        g_signal_connect_after(pn.viewport, "size-allocate", G_CALLBACK(apres_allocation), &pn);
        g_signal_connect(hadj(pn), "value-changed", G_CALLBACK(defilement_change), &pn);
        g_signal_connect(vadj(pn), "value-changed", G_CALLBACK(defilement_change), &pn);
        gtk_widget_add_events(GTK_WIDGET(pn.viewport),
                              GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK |
                                  GDK_LEAVE_NOTIFY_MASK);
        g_signal_connect(pn.defilement, "scroll-event", G_CALLBACK(molette), &pn);
        g_signal_connect(pn.viewport, "motion-notify-event", G_CALLBACK(mouvement), &pn);
        g_signal_connect(pn.viewport, "enter-notify-event", G_CALLBACK(entree_pointeur), &pn);
        g_signal_connect(pn.viewport, "leave-notify-event", G_CALLBACK(sortie_pointeur), &pn);
    }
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
    disposer(v);
}

void vue_zoom_fixer(Vue* v, double zoom) {
    v->ajuster = false;
    for (int i = 0; i < 3; ++i) {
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
    const Panneau& premier = v->panneaux[0];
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
    for (Panneau& pn : v->panneaux) pn.apercu.reset();
    v->pointe_numero = -1;
    vue_zoom_ajuster(v);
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
    Panneau& pn = G_presentation->vue->panneaux[numero];
    if (apercu != nullptr) g_object_ref(apercu);
    pn.apercu.reset(apercu);
    if (pn.image != nullptr) gtk_widget_queue_draw(GTK_WIDGET(pn.image));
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
