/*
 * Builds the extra menus in code on top of the menu bar loaded from the interface file, and routes
 * their actions to the view, the undo history and the controller. menus_installer runs once the
 * two windows exist; it stores the items it will need again on the main window, where
 * menus_element finds them. menus_actualiser then rewrites the undo and redo items from the
 * history, and is also published in fenetre_etat() for other code to call. Quitting, closing the
 * window and dropping a file all pass through menus_confirmer_perte before anything is lost.
 */
#include "fenetre/menus.h"

#include <gdk/gdkkeysyms.h>

#include "fenetre/commande.h"
#include "fenetre/controle.h"
#include "fenetre/etat.h"
#include "fenetre/fermeture.h"
#include "fenetre/historique.h"
#include "fenetre/presentation.h"
#include "fenetre/vue.h"

namespace {


constexpr const char* CLE_MENU = "atelier-menu-";

// The window keeps a plain pointer, with no reference taken and no destroy function: the item
// belongs to its menu.
void nommer(Presentation* p, const char* nom, GtkWidget* item) {
    g_object_set_data(G_OBJECT(p->mainwindow), (std::string(CLE_MENU) + nom).c_str(), item);
}

// Adds item 'label' to 'menu', calling 'action' on activation.
GtkWidget* ajouter(GtkWidget* menu, const char* label, void (*action)()) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
    // The action travels as the signal's user data and is cast back to the same function type
    // before the call, so it must take no argument and return nothing.
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer f) { reinterpret_cast<void (*)()>(f)(); }),
                     reinterpret_cast<gpointer>(action));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

// With visible false the key still works but is not shown beside the label; this serves the second
// and third keys of an item.
void raccourci(GtkWidget* item, GtkAccelGroup* g, guint touche, GdkModifierType mods, bool visible = true) {
    gtk_widget_add_accelerator(item, "activate", g, touche, mods,
                               visible ? GTK_ACCEL_VISIBLE : static_cast<GtkAccelFlags>(0));
}

// Top-level menu 'label' inserted at 'position' of the menu bar.
GtkWidget* menu_principal(GtkMenuShell* barre, const char* label, int position, GtkAccelGroup* g) {
    GtkWidget* titre = gtk_menu_item_new_with_mnemonic(label);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), g);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(titre), menu);
    gtk_menu_shell_insert(barre, titre, position);
    return menu;
}

// Looked up at each activation rather than captured at installation, so a menu used while there is
// no view does nothing.
Vue* vue() { return G_presentation ? G_presentation->vue : nullptr; }

void zoom_ajuster() {
    if (Vue* v = vue()) vue_zoom_ajuster(v);
}
void zoom_reel() {
    if (Vue* v = vue()) vue_zoom_fixer(v, 1.0);
}
void zoom_plus() {
    if (Vue* v = vue()) vue_zoom_pas(v, 1);
}
void zoom_moins() {
    if (Vue* v = vue()) vue_zoom_pas(v, -1);
}
void annuler() { commande_annuler(); }
void retablir() { commande_retablir(); }
void quitter() {
    if (G_presentation) menus_quitter(G_presentation);
}

// GTK destroys the window after "delete-event" unless a handler returns TRUE, hence the negation:
// consent returns FALSE and lets the destruction go on.
gboolean fermeture(GtkWidget*, GdkEvent*, gpointer data) {
    // Keeps the window when the user declines.
    return !menus_confirmer_perte(static_cast<Presentation*>(data), Perte::Quitter);
}

void depot(GtkWidget*, GdkDragContext* ctx, gint, gint, GtkSelectionData* donnees, guint, guint temps, gpointer data) {
    // The list is a newly allocated array, or null when the data holds no URI; g_strfreev accepts
    // both.
    gchar** uris = gtk_selection_data_get_uris(donnees);
    const bool ok = uris != nullptr && menus_deposer(static_cast<Presentation*>(data), uris);
    g_strfreev(uris);
    gtk_drag_finish(ctx, ok, FALSE, temps);
}

}  // namespace

void menus_set_question(QuestionPerte question) { fenetre_etat().question = question; }

GtkWidget* menus_element(Presentation* p, const char* nom) {
    if (p == nullptr || p->mainwindow == nullptr) return nullptr;
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(p->mainwindow), (std::string(CLE_MENU) + nom).c_str()));
}

void menus_installer(Presentation* p, GtkBuilder* builder) {
    // Set before the early return below, so the hook exists even without a usable menu bar;
    // menus_actualiser skips items that menus_element does not find.
    fenetre_etat().menus_actualiser = menus_actualiser;
    GObject* barre = gtk_builder_get_object(builder, "menubar");
    GObject* fichier = gtk_builder_get_object(builder, "menu_fichier");
    // The type checks also fail on null, so an identifier absent from the builder ends here too.
    if (!GTK_IS_MENU_SHELL(barre) || !GTK_IS_MENU_SHELL(fichier)) return;

    GtkAccelGroup* g = gtk_accel_group_new();
    gtk_window_add_accel_group(p->mainwindow, g);
    // Filters are applied from the command window: undo and zoom must answer
    // there too.
    gtk_window_add_accel_group(p->commandwindow, g);
    gtk_menu_set_accel_group(GTK_MENU(fichier), g);
    const auto ctrl = GDK_CONTROL_MASK;
    const auto ctrl_maj = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

    if (GObject* ouvrir = gtk_builder_get_object(builder, "imagemenuitem_open"))
        raccourci(GTK_WIDGET(ouvrir), g, GDK_o, ctrl);
    if (GObject* save1 = gtk_builder_get_object(builder, "imagemenuitem_save1"))
        raccourci(GTK_WIDGET(save1), g, GDK_s, ctrl);
    gtk_menu_shell_append(GTK_MENU_SHELL(fichier), gtk_separator_menu_item_new());
    GtkWidget* q = ajouter(GTK_WIDGET(fichier), "_Quitter", quitter);
    raccourci(q, g, GDK_q, ctrl);
    nommer(p, "quitter", q);

    GtkWidget* edition = menu_principal(GTK_MENU_SHELL(barre), "É_dition", 1, g);
    GtkWidget* a = ajouter(edition, "_Annuler", annuler);
    raccourci(a, g, GDK_z, ctrl);
    GtkWidget* r = ajouter(edition, "_Rétablir", retablir);
    raccourci(r, g, GDK_z, ctrl_maj);
    // Ctrl+Y is a hidden second key: the menu shows only Ctrl+Shift+Z.
    raccourci(r, g, GDK_y, ctrl, false);
    nommer(p, "annuler", a);
    nommer(p, "retablir", r);

    GtkWidget* affichage = menu_principal(GTK_MENU_SHELL(barre), "_Affichage", 2, g);
    GtkWidget* ajuste = ajouter(affichage, "_Ajuster à la fenêtre", zoom_ajuster);
    raccourci(ajuste, g, GDK_0, ctrl);
    // Keypad keys have key values of their own, so each needs its own accelerator.
    raccourci(ajuste, g, GDK_KP_0, ctrl, false);
    GtkWidget* reel = ajouter(affichage, "Taille _réelle (100 %)", zoom_reel);
    raccourci(reel, g, GDK_1, ctrl);
    raccourci(reel, g, GDK_0, ctrl_maj, false);
    raccourci(reel, g, GDK_KP_1, ctrl, false);
    GtkWidget* plus = ajouter(affichage, "Zoom a_vant", zoom_plus);
    raccourci(plus, g, GDK_plus, ctrl);
    // On layouts where plus is Shift with the equal key, this lets Ctrl and that key zoom in
    // without Shift.
    raccourci(plus, g, GDK_equal, ctrl, false);
    raccourci(plus, g, GDK_KP_Add, ctrl, false);
    GtkWidget* moins = ajouter(affichage, "Zoom a_rrière", zoom_moins);
    raccourci(moins, g, GDK_minus, ctrl);
    raccourci(moins, g, GDK_KP_Subtract, ctrl, false);
    gtk_menu_shell_append(GTK_MENU_SHELL(affichage), gtk_separator_menu_item_new());
    GtkWidget* liees = gtk_check_menu_item_new_with_mnemonic("_Vues liées (zoom et défilement)");
    // Ticked before "toggled" is connected, so installing the menu does not call vue_lier.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(liees), TRUE);
    g_signal_connect(liees, "toggled", G_CALLBACK(+[](GtkCheckMenuItem* item, gpointer) {
                         if (Vue* v = vue()) vue_lier(v, gtk_check_menu_item_get_active(item));
                     }),
                     nullptr);
    raccourci(liees, g, GDK_l, ctrl);
    gtk_menu_shell_append(GTK_MENU_SHELL(affichage), liees);
    nommer(p, "ajuster", ajuste);
    nommer(p, "zoom_reel", reel);
    nommer(p, "zoom_plus", plus);
    nommer(p, "zoom_moins", moins);
    nommer(p, "vues_liees", liees);
    // Drops the reference from gtk_accel_group_new; the windows and menus using the group hold
    // their own.
    g_object_unref(g);
    gtk_widget_show_all(GTK_WIDGET(barre));

    g_signal_connect(p->mainwindow, "delete-event", G_CALLBACK(fermeture), p);
    // Must come before the URI targets are added: it registers the window as a drop site with an
    // empty target list, which the next call extends.
    gtk_drag_dest_set(GTK_WIDGET(p->mainwindow), GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(GTK_WIDGET(p->mainwindow));
    g_signal_connect(p->mainwindow, "drag-data-received", G_CALLBACK(depot), p);
    // Gives undo and redo their first labels, tooltips and sensitivity from the current history.
    menus_actualiser(p);
}

std::string menus_texte_historique(const Presentation* p) {
    if (p == nullptr || p->historique == nullptr) return "";
    const Historique* h = p->historique;
    // Bytes to units of 1024 * 1024, as the shift by 20 does for the limit: 3145728 bytes show as
    // 3.
    const double mo = double(historique_octets(h)) / (1024.0 * 1024.0);
    gchar* t = g_strdup_printf("Image 1 : %d pas, image 2 : %d pas ; %.0f Mo gardés (au plus %d pas par image, %d Mo)",
                               historique_pas(h, 1), historique_pas(h, 2), mo, HISTORIQUE_PAS,
                               int(HISTORIQUE_OCTETS >> 20));
    std::string texte = t;
    g_free(t);
    return texte;
}

void menus_actualiser(Presentation* p) {
    if (p == nullptr || p->historique == nullptr) return;
    // The memory the history holds is shown where undo is chosen.
    const std::string memoire = menus_texte_historique(p);
    for (const char* nom : {"annuler", "retablir"})
        if (GtkWidget* item = menus_element(p, nom)) gtk_widget_set_tooltip_text(item, memoire.c_str());
    // Each item names the step it would take: "Annuler Canny" (a '_' of a
    // name is no mnemonic).
    auto echapper = [](const std::string& s) {
        // GTK shows a doubled underscore as one: "a_b" becomes "a__b", and only the underscore in
        // "_Annuler" or "_Rétablir" marks a mnemonic.
        std::string e;
        for (char c : s) e += c == '_' ? std::string("__") : std::string(1, c);
        return e;
    };
    const std::string nom_a = echapper(historique_nom_annuler(p->historique)),
                      nom_r = echapper(historique_nom_retablir(p->historique));
    if (GtkWidget* a = menus_element(p, "annuler")) {
        gtk_widget_set_sensitive(a, historique_peut_annuler(p->historique));
        gtk_menu_item_set_label(GTK_MENU_ITEM(a), nom_a.empty() ? "_Annuler" : ("_Annuler " + nom_a).c_str());
    }
    if (GtkWidget* r = menus_element(p, "retablir")) {
        gtk_widget_set_sensitive(r, historique_peut_retablir(p->historique));
        gtk_menu_item_set_label(GTK_MENU_ITEM(r), nom_r.empty() ? "_Rétablir" : ("_Rétablir " + nom_r).c_str());
    }
}

bool menus_confirmer_perte(Presentation* p, Perte par) {
    // Asked first, and only when quitting: a refusal here stops the quit before the question about
    // unsaved results. When no function is set, the step is skipped.
    if (par == Perte::Quitter && fenetre_etat().fermeture_travaux && !fenetre_etat().fermeture_travaux()) return false;
    return par == Perte::Ouvrir ? controle_confirmer_ouverture(p) : fermeture_confirmer(p);
}

void menus_quitter(Presentation* p) {
    if (!menus_confirmer_perte(p, Perte::Quitter)) return;
    // gtk_widget_destroy does not emit "delete-event", so fermeture does not ask the user a second
    // time.
    gtk_widget_destroy(GTK_WIDGET(p->mainwindow));
}

bool menus_deposer(Presentation* p, const char* const* uris) {
    if (uris == nullptr || uris[0] == nullptr || G_controle == nullptr) return false;
    GError* e = nullptr;
    // Fails for a URI that is not a local file, for instance one starting with "http:"; on success
    // the returned path is ours to free.
    gchar* fichier = g_filename_from_uri(uris[0], nullptr, &e);
    if (fichier == nullptr) {
        controle_rapporter(std::string("Impossible d'ouvrir « ") + uris[0] + " » : ce n'est pas un fichier local");
        g_clear_error(&e);
        return false;
    }
    bool ok = false;
    // A user who declines leaves ok false, and the path is still freed below.
    if (menus_confirmer_perte(p, Perte::Ouvrir)) {
        gchar* dossier = g_path_get_dirname(fichier);
        ok = controle_ouvrir_fichier(G_controle, fichier, dossier);
        g_free(dossier);
    }
    g_free(fichier);
    return ok;
}
