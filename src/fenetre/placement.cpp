#include "fenetre/placement.h"

#include <gdk/gdkx.h>

#include <algorithm>

#include "fenetre/presentation.h"

namespace {

// _NET_WORKAREA of the screen (first desktop), clipped to the monitor.
bool zone_publiee(GdkScreen* ecran, const GdkRectangle& moniteur, GdkRectangle* zone) {
    GdkWindow* racine = gdk_screen_get_root_window(ecran);
    GdkAtom type = GDK_NONE;
    gint format = 0, longueur = 0;
    guchar* donnees = nullptr;
    if (!gdk_property_get(racine, gdk_atom_intern_static_string("_NET_WORKAREA"), gdk_atom_intern_static_string("CARDINAL"),
                          0, 4 * 4, FALSE, &type, &format, &longueur, &donnees) ||
        donnees == nullptr) {
        return false;
    }
    bool ok = false;
    if (format == 32 && longueur >= 4 * static_cast<gint>(sizeof(long))) {
        // Format 32 properties come as longs on the client side.
        const long* v = reinterpret_cast<const long*>(donnees);
        GdkRectangle publiee = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
        ok = gdk_rectangle_intersect(&publiee, &moniteur, zone);
    }
    g_free(donnees);
    return ok;
}

// The frame around a shown window's contents; 0 when no window manager
// draws one.
CadreFenetre cadre_de(GtkWindow* f) {
    CadreFenetre c;
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(f));
    if (w == nullptr || !gdk_window_is_visible(w)) return c;
    GdkRectangle exterieur;
    gdk_window_get_frame_extents(w, &exterieur);
    c.largeur = std::max(0, exterieur.width - gdk_window_get_width(w));
    c.hauteur = std::max(0, exterieur.height - gdk_window_get_height(w));
    return c;
}

void placer(Presentation* p, const CadreFenetre& cadre) {
    const GdkRectangle zone = placement_zone_travail(GTK_WIDGET(p->mainwindow));
    GtkRequisition r;
    gtk_widget_size_request(GTK_WIDGET(p->commandwindow), &r);
    const Disposition d = placement_calculer(zone, r.width, cadre);
    gtk_window_set_position(p->mainwindow, GTK_WIN_POS_NONE);
    gtk_window_set_gravity(p->mainwindow, GDK_GRAVITY_NORTH_WEST);
    gtk_window_set_gravity(p->commandwindow, GDK_GRAVITY_NORTH_WEST);
    gtk_window_set_default_size(p->mainwindow, d.principale.width, d.principale.height);
    gtk_window_resize(p->mainwindow, d.principale.width, d.principale.height);
    gtk_window_move(p->mainwindow, d.principale.x, d.principale.y);
    gtk_window_set_position(p->commandwindow, GTK_WIN_POS_NONE);
    gtk_window_set_default_size(p->commandwindow, d.commandes.width, d.commandes.height);
    gtk_window_resize(p->commandwindow, d.commandes.width, d.commandes.height);
    gtk_window_move(p->commandwindow, d.commandes.x, d.commandes.y);
}

// Once the main window is on screen, its frame is known: place again.
gboolean apres_affichage(GtkWidget* w, GdkEvent*, gpointer data) {
    auto* p = static_cast<Presentation*>(data);
    g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(apres_affichage), data);
    const CadreFenetre c = cadre_de(p->mainwindow);
    if (c.largeur > 0 || c.hauteur > 0) placer(p, c);
    return FALSE;
}

}  // namespace

Disposition placement_calculer(const GdkRectangle& zone, int largeur_naturelle_commandes, const CadreFenetre& cadre) {
    const int lc = std::max(largeur_naturelle_commandes, std::min(600, zone.width / 4));
    // Both frames are alike: the same window manager draws them.
    const int lp = std::max(200, zone.width - lc - 2 * cadre.largeur);
    const int h = std::max(200, zone.height - cadre.hauteur);
    Disposition d;
    d.principale = GdkRectangle{zone.x, zone.y, lp, h};
    d.commandes = GdkRectangle{zone.x + lp + cadre.largeur, zone.y, lc, h};
    return d;
}

GdkRectangle placement_zone_travail(GtkWidget* w) {
    GdkScreen* ecran = gtk_widget_get_screen(w);
    GdkWindow* fenetre = gtk_widget_get_window(w);
    const int numero = fenetre ? gdk_screen_get_monitor_at_window(ecran, fenetre) : 0;
    GdkRectangle moniteur;
    gdk_screen_get_monitor_geometry(ecran, numero, &moniteur);
    GdkRectangle zone;
    if (zone_publiee(ecran, moniteur, &zone)) return zone;
    return moniteur;
}

void placement_fenetres(Presentation* p) {
    // Before the frame is known, room is kept for a title bar: a window
    // manager that starts later, or one that publishes no frame sizes,
    // still leaves both windows on screen.
    CadreFenetre titre;
    titre.hauteur = 28;
    placer(p, titre);
    g_signal_connect(p->mainwindow, "map-event", G_CALLBACK(apres_affichage), p);
}

bool placement_cadres(Presentation* p, GdkRectangle* principale, GdkRectangle* commandes) {
    GdkWindow* a = gtk_widget_get_window(GTK_WIDGET(p->mainwindow));
    GdkWindow* b = gtk_widget_get_window(GTK_WIDGET(p->commandwindow));
    if (a == nullptr || b == nullptr || !gdk_window_is_visible(a) || !gdk_window_is_visible(b)) return false;
    gdk_window_get_frame_extents(a, principale);
    gdk_window_get_frame_extents(b, commandes);
    return true;
}
