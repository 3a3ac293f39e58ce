/*
 * Builds the lines at the bottom of the main window and fills them from the presentation and its
 * view. statut_creer makes the widgets once; statut_actualiser then recomputes the size, zoom,
 * pixel and comparison texts from the current state, while statut_message replaces the message
 * alone. The Statut record is shared by them all, and its widget pointers may be used only while
 * boite is not null. Occupation sends its text through statut_message and adds the busy cursor and
 * a clock around a long operation.
 */
#include "fenetre/statut.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "fenetre/presentation.h"
#include "filtres/registre.h"
#include "fenetre/vue.h"

// Two of these pointers, boite and comparaison, are weak pointers that GTK clears when the widget
// dies. The other labels and the status bar live inside boite and are not cleared, so test boite
// before touching them.
struct Statut {
    Presentation* p = nullptr;
    GtkWidget* boite = nullptr;
    GtkLabel* taille = nullptr;
    GtkLabel* zoom = nullptr;
    GtkLabel* pixel = nullptr;
    GtkLabel* comparaison = nullptr;
    GtkStatusbar* barre = nullptr;
    guint contexte = 0;
    std::string message;
};

namespace {

GtkLabel* etiquette(GtkWidget* boite, int largeur) {
    GtkWidget* l = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(l), 0.0f, 0.5f);
    // Fixed widths keep the message line from jumping as the pointer moves.
    gtk_label_set_width_chars(GTK_LABEL(l), largeur);
    gtk_box_pack_start(GTK_BOX(boite), l, FALSE, FALSE, 4);
    gtk_box_pack_start(GTK_BOX(boite), gtk_vseparator_new(), FALSE, FALSE, 0);
    return GTK_LABEL(l);
}

std::string format(const char* f, ...) G_GNUC_PRINTF(1, 2);
// The printf attribute sits on a separate declaration because GCC does not accept it there on a
// definition. The text is copied into the string before GLib's buffer is freed.
std::string format(const char* f, ...) {
    va_list args;
    va_start(args, f);
    gchar* t = g_strdup_vprintf(f, args);
    va_end(args);
    std::string s = t;
    g_free(t);
    return s;
}

// Decimals as the window's language writes them: 6,9 %, not 6.9 % (the
// program keeps the C numeric locale for its traces).
std::string virgule(std::string s) {
    // Every full stop is replaced, not just decimal ones, so pass only text that has no other.
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

// A null cursor gives the windows back their inherited one. A window not yet realized has no
// GdkWindow and is skipped.
void fixer_curseur(Presentation* p, GdkCursor* c) {
    GtkWindow* fenetres[2] = {p->mainwindow, p->commandwindow};
    for (GtkWindow* f : fenetres) {
        GdkWindow* w = f ? gtk_widget_get_window(GTK_WIDGET(f)) : nullptr;
        if (w != nullptr) gdk_window_set_cursor(w, c);
    }
}

// A slider's value as the window writes decimals ("1,0").
gchar* valeur_a_virgule(GtkScale* echelle, gdouble valeur, gpointer) {
    // The "format-value" signal hands this string over to GTK, which frees it: it must come from
    // GLib's allocator.
    gchar* t = g_strdup_printf("%.*f", gtk_scale_get_digits(echelle), valeur);
    for (gchar* c = t; *c != '\0'; ++c)
        if (*c == '.') *c = ',';
    return t;
}

}  // namespace

Statut* statut_creer(Presentation* p) {
    // One decimal separator in the whole window: every described slider too.
    for (const FiltreRegistre& f : registre_filtres())
        for (const OptionFiltre& o : f.options) {
            // A described slider must name at least one widget, since at(0) throws on an empty
            // list. Options of another kind give null, which GTK_IS_SCALE refuses.
            GObject* h = o.fenetre.genre == GenreControle::Curseur ? presentation_objet(p, o.fenetre.widgets.at(0)) : nullptr;
            if (GTK_IS_SCALE(h)) g_signal_connect(h, "format-value", G_CALLBACK(valeur_a_virgule), nullptr);
        }
    auto* s = new Statut();
    s->p = p;
    GtkWidget* contenu = gtk_bin_get_child(GTK_BIN(p->mainwindow));
    // Without a box to pack into there is no bar: boite stays null, the texts read back empty, and
    // only the message is still remembered.
    if (!GTK_IS_BOX(contenu)) return s;
    // Two lines: the pixel read-out alone above (the whole width for the
    // three pictures' values, cut rather than widening the window); the
    // picture's size, the zoom and the message line below; between them,
    // while one is shown, the comparison.
    s->boite = gtk_vbox_new(FALSE, 0);
    // GTK keeps the address of this field, so the Statut must stay where it is until
    // statut_detruire withdraws it.
    g_object_add_weak_pointer(G_OBJECT(s->boite), reinterpret_cast<gpointer*>(&s->boite));
    GtkWidget* haut = gtk_hbox_new(FALSE, 0);
    GtkWidget* bas = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(s->boite), haut, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(s->boite), bas, FALSE, FALSE, 0);
    s->pixel = GTK_LABEL(gtk_label_new(""));
    gtk_misc_set_alignment(GTK_MISC(s->pixel), 0.0f, 0.5f);
    gtk_misc_set_padding(GTK_MISC(s->pixel), 4, 0);
    gtk_label_set_ellipsize(s->pixel, PANGO_ELLIPSIZE_END);
    gtk_label_set_width_chars(s->pixel, 20);
    gtk_box_pack_start(GTK_BOX(haut), GTK_WIDGET(s->pixel), TRUE, TRUE, 0);
    gtk_widget_set_tooltip_text(GTK_WIDGET(s->pixel),
                                "Le pixel sous le pointeur dans les trois images : R V B de l'image 0, 1 et 2");
    s->taille = etiquette(bas, 12);
    s->zoom = etiquette(bas, 17);
    s->comparaison = GTK_LABEL(gtk_label_new(""));
    gtk_misc_set_alignment(GTK_MISC(s->comparaison), 0.0f, 0.5f);
    gtk_misc_set_padding(GTK_MISC(s->comparaison), 4, 0);
    gtk_label_set_ellipsize(s->comparaison, PANGO_ELLIPSIZE_END);
    gtk_label_set_width_chars(s->comparaison, 16);
    g_object_add_weak_pointer(G_OBJECT(s->comparaison), reinterpret_cast<gpointer*>(&s->comparaison));
    // A line of its own, between the pixel and the size: the measures of a
    // difference ("écart max 10, moyen 0,00") are read whole, never cut by
    // the message line beside them.
    gtk_box_pack_start(GTK_BOX(s->boite), GTK_WIDGET(s->comparaison), FALSE, FALSE, 0);
    // Packed last, the line is at position 2; moving it to 1 puts it between haut (0) and bas
    // (then 2).
    gtk_box_reorder_child(GTK_BOX(s->boite), GTK_WIDGET(s->comparaison), 1);
    GtkWidget* barre = gtk_statusbar_new();
    s->barre = GTK_STATUSBAR(barre);
    s->contexte = gtk_statusbar_get_context_id(s->barre, "atelier");
    gtk_box_pack_start(GTK_BOX(bas), barre, TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(contenu), s->boite, FALSE, FALSE, 0);
    gtk_widget_show_all(s->boite);
    // A later show_all on the window must not bring back an empty comparison line;
    // statut_actualiser alone decides whether it shows.
    gtk_widget_set_no_show_all(GTK_WIDGET(s->comparaison), TRUE);
    statut_actualiser(s);
    return s;
}

// Frees the record, not the widgets, which belong to their container. The weak pointers go first,
// or GTK would later write null into freed memory.
void statut_detruire(Statut* s) {
    if (s == nullptr) return;
    if (s->boite != nullptr) g_object_remove_weak_pointer(G_OBJECT(s->boite), reinterpret_cast<gpointer*>(&s->boite));
    if (s->comparaison != nullptr)
        g_object_remove_weak_pointer(G_OBJECT(s->comparaison), reinterpret_cast<gpointer*>(&s->comparaison));
    delete s;
}

void statut_message(Statut* s, const std::string& message) {
    if (s == nullptr) return;
    s->message = message;
    if (s->boite == nullptr) return;
    // Popping before pushing keeps a single message on the status bar's stack instead of piling
    // them up.
    gtk_statusbar_pop(s->barre, s->contexte);
    gtk_statusbar_push(s->barre, s->contexte, message.c_str());
}

void statut_actualiser(Statut* s) {
    if (s == nullptr || s->boite == nullptr) return;
    Presentation* p = s->p;
    GdkPixbuf* image = p->pixbuf0.get();
    gtk_label_set_text(s->taille, image ? format("%d × %d", gdk_pixbuf_get_width(image),
                                                 gdk_pixbuf_get_height(image)).c_str()
                                        : "");
    // The view may have moved under a still pointer.
    if (p->vue != nullptr) vue_relire_pointeur(p->vue);
    int n = -1, x = 0, y = 0;
    // Read after vue_relire_pointeur, which may have changed or cleared the pointed pixel. That
    // call does not notify, so a refresh started by the view's notification does not loop through
    // it.
    const bool pointe = p->vue != nullptr && vue_pixel_pointe(p->vue, &n, &x, &y);
    if (p->vue != nullptr) {
        // The zoom of the pane under the pointer (unlinked panes differ).
        const double z = vue_zoom(p->vue, pointe ? n : 0);
        // Below 10 % one decimal is kept so that small zooms stay distinct: 0.069 gives "Zoom 6,9
        // %", 0.5 gives "Zoom 50 %".
        std::string texte = z * 100 >= 10 ? format("Zoom %.0f %%", z * 100) : virgule(format("Zoom %.1f %%", z * 100));
        if (vue_ajustee(p->vue)) texte += " (ajusté)";
        gtk_label_set_text(s->zoom, texte.c_str());
    }
    std::string pixel;
    if (pointe) {
        // The same pixel of the three pictures, as their panes show them.
        pixel = format("x %d, y %d  ", x, y);
        for (int i = 0; i < 3; ++i) {
            GdkPixbuf* src = vue_source(p->vue, i);
            pixel += i == 0 ? " " : " | ";
            // The point was checked against the pointed pane's own picture only; another picture,
            // or a preview, may be smaller or absent, and then shows a dash.
            if (src == nullptr || x >= gdk_pixbuf_get_width(src) || y >= gdk_pixbuf_get_height(src)) {
                pixel += format("%d : –", i);
                continue;
            }
            // Rows may be padded, hence the rowstride: with 3 channels and a rowstride of 304,
            // pixel (10, 2) starts at byte 2 × 304 + 10 × 3 = 638. The casts keep the product out
            // of int range limits.
            const guchar* q = gdk_pixbuf_get_pixels(src) + std::size_t(y) * gdk_pixbuf_get_rowstride(src) +
                              std::size_t(x) * (gdk_pixbuf_get_has_alpha(src) ? 4 : 3);
            pixel += format("%d : %d %d %d", i, q[0], q[1], q[2]);
        }
    }
    gtk_label_set_text(s->pixel, pixel.c_str());

    // The comparison shown: which pictures, and for the difference what
    // differs and by how much.
    std::string comp;
    int a = 0, b = 0;
    const Comparaison c = p->vue ? vue_comparaison(p->vue, &a, &b) : Comparaison::Aucune;
    // Asking for the measures computes the difference if a picture changed since the last time.
    // When there is none, comp stays empty and the line is hidden.
    MesuresDifference m;
    if (c == Comparaison::Partage) {
        comp = format("Partage : image %d | image %d", a, b);
    } else if (c == Comparaison::Difference && vue_difference_mesures(p->vue, &m)) {
        const int gain = vue_gain_actuel(p->vue);
        // The gain only brightens what is painted; the measures that follow are those of the
        // unamplified difference. A gain of 1 is left out.
        comp = format("Différence |%d − %d|", b, a) + (gain > 1 ? format(" × %d", gain) : std::string()) + " : ";
        if (m.differents == 0)
            comp += "aucun pixel différent (écart max 0, moyen 0)";
        else
            comp += virgule(format("%s pixels différents (%.1f %%), écart max %d, moyen %.2f",
                                   texte_milliers(m.differents).c_str(), 100.0 * double(m.differents) / double(m.pixels),
                                   m.maximum, m.moyenne));
    }
    if (s->comparaison == nullptr) return;
    gtk_label_set_text(s->comparaison, comp.c_str());
    gtk_widget_set_visible(GTK_WIDGET(s->comparaison), !comp.empty());
}

std::string statut_texte_message(const Statut* s) { return s ? s->message : ""; }
std::string statut_texte_taille(const Statut* s) { return s && s->boite ? gtk_label_get_text(s->taille) : ""; }
std::string statut_texte_zoom(const Statut* s) { return s && s->boite ? gtk_label_get_text(s->zoom) : ""; }
std::string statut_texte_comparaison(const Statut* s) {
    return s && s->comparaison ? gtk_label_get_text(s->comparaison) : "";
}
std::string statut_texte_pixel(const Statut* s) { return s && s->boite ? gtk_label_get_text(s->pixel) : ""; }

// The clock starts last, so that drawing the message and cursor is not counted in ms(). With a
// null presentation nothing is shown, but the time still runs.
Occupation::Occupation(Presentation* p, const std::string& quoi) : p_(p), debut_(0) {
    if (p_ != nullptr) {
        GdkCursor* montre = gdk_cursor_new(GDK_WATCH);
        fixer_curseur(p_, montre);
        gdk_cursor_unref(montre);
        statut_message(p_->statut, quoi);
        // Paint the message and show the cursor before the work starts.
        if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(p_->mainwindow))) gdk_window_process_updates(w, TRUE);
        // Sends the queued drawing requests now; the main loop, which would normally do so, does
        // not run during the work.
        gdk_display_flush(gdk_display_get_default());
    }
    debut_ = g_get_monotonic_time();
}

// Resets the cursor outright rather than restoring an earlier one, so an inner Occupation ending
// clears the cursor of one still alive around it.
Occupation::~Occupation() {
    if (p_ == nullptr) return;
    fixer_curseur(p_, nullptr);
    gdk_display_flush(gdk_display_get_default());
}

// GLib's monotonic clock counts microseconds and ignores changes of the system time.
double Occupation::ms() const { return double(g_get_monotonic_time() - debut_) / 1000.0; }

std::string texte_duree(double ms) {
    // One decimal for short times only: 4.23 gives "4,2 ms", 123.4 gives "123 ms".
    if (ms < 10) return virgule(format("%.1f ms", ms));
    return format("%.0f ms", std::round(ms));
}

std::string texte_milliers(std::uint64_t n) {
    const std::string chiffres = std::to_string(n);
    std::string s;
    for (std::size_t i = 0; i < chiffres.size(); ++i) {
        // A space goes in where the digits left are a multiple of three: for 1234567, before i = 1
        // (6 left) and i = 4 (3 left). The test on i avoids a leading space for 123456.
        if (i > 0 && (chiffres.size() - i) % 3 == 0) s += ' ';
        s += chiffres[i];
    }
    return s;
}
