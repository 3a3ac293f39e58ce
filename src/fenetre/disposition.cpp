/*
 * Builds the layout, comparison, gain, reduction, histogram and full-screen items of the Affichage
 * menu and turns them and the bare keys into calls on the picture view. One Etat, attached to the
 * main window, remembers the layout and the pair compared; which picture stands alone and which
 * comparison runs are asked of the view each time. The layout, picture, comparison and pair
 * functions change the state and the view first, then run synchroniser, which puts the ticks and
 * the status bar in line. disposition_installer has to succeed first: until then there is no Etat
 * and the other functions do nothing or give a default.
 */
#include "fenetre/disposition.h"

#include <gdk/gdkkeysyms.h>

#include <string>

#include "fenetre/defauts.h"
#include "fenetre/histogrammes.h"
#include "fenetre/menus.h"
#include "fenetre/recents.h"
#include "fenetre/presentation.h"
#include "fenetre/statut.h"

namespace {

constexpr const char* CLE = "atelier-disposition";
// Prefix of the keys under which nommer records the items on the main window; disposition_element
// builds the same key to find them.
constexpr const char* CLE_ITEM = "atelier-disposition-";

struct Etat {
    Presentation* p = nullptr;
    Agencement disposition = Agencement::CoteACote;
    // 0 follows the command window's input and output; 1 to 3 are fixed pairs, read from the table
    // in paire_de.
    int paire = 0;
    int synchro = 0;  // > 0 while the items are set to match the state
    // Espace held: what to come back to.
    bool maintenu = false;
    // What vue_seule gave when Espace went down; -1 stands for no single picture, as in
    // disposition_choisir.
    int avant_seule = -1;
    Comparaison avant_mode = Comparaison::Aucune;
};

// Null before installation or without a main window. Callers take null as nothing to do, so check
// it before every use.
Etat* etat(Presentation* p) {
    return p && p->mainwindow ? static_cast<Etat*>(g_object_get_data(G_OBJECT(p->mainwindow), CLE)) : nullptr;
}

// The window keeps a plain pointer here, with no reference taken: the item belongs to its menu.
void nommer(Presentation* p, const char* nom, GtkWidget* item) {
    g_object_set_data(G_OBJECT(p->mainwindow), (std::string(CLE_ITEM) + nom).c_str(), item);
}

// An item that does not exist is passed over. A change of tick emits "toggled", so callers raise
// synchro around this call.
void activer(Presentation* p, const char* nom, bool oui) {
    GtkWidget* item = disposition_element(p, nom);
    if (GTK_IS_CHECK_MENU_ITEM(item)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), oui);
}

// The items show the state as it is.
void synchroniser(Etat* e) {
    Presentation* p = e->p;
    // Setting a tick fires the handlers of item_radio. With synchro above 0 they return at once;
    // otherwise they would call the disposition functions, which come back here.
    ++e->synchro;
    // Exactly one of these three is switched on, and in a radio group that releases the one ticked
    // before.
    activer(p, "cote", e->disposition == Agencement::CoteACote);
    activer(p, "empilees", e->disposition == Agencement::Empilees);
    activer(p, "seule", e->disposition == Agencement::Seule);
    // Read from the view, since a single picture may have been chosen without passing through
    // Etat.
    const int seule = vue_seule(p->vue);
    int a = 0, b = 0;
    const Comparaison c = vue_comparaison(p->vue, &a, &b);
    for (int i = 0; i < 3; ++i)
        activer(p, ("image" + std::to_string(i)).c_str(), e->disposition == Agencement::Seule && seule == i &&
                                                               c == Comparaison::Aucune);
    activer(p, "aucune", c == Comparaison::Aucune);
    activer(p, "partage_v", c == Comparaison::Partage && vue_partage_vertical(p->vue));
    activer(p, "partage_h", c == Comparaison::Partage && !vue_partage_vertical(p->vue));
    activer(p, "difference", c == Comparaison::Difference);
    for (int k = 0; k < 4; ++k) activer(p, ("paire" + std::to_string(k)).c_str(), e->paire == k);
    --e->synchro;
    statut_actualiser(p->statut);
}

// A button missing from the interface counts as not ticked.
bool actif(GtkRadioButton* b) { return b && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)); }

// The two pictures compared.
void paire_de(Etat* e, int* a, int* b) {
    // Row 0 is a filler that is not read, because pair 0 is worked out from the radio buttons
    // below.
    static const int paires[4][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}};
    if (e->paire > 0) {
        *a = paires[e->paire][0];
        *b = paires[e->paire][1];
        return;
    }
    Presentation* p = e->p;
    // Picture 2 is what remains when neither of the first two buttons is ticked, or when they are
    // missing.
    const int entree = actif(p->radiobutton_entree0) ? 0 : actif(p->radiobutton_entree1) ? 1 : 2;
    // A command whose input is also its output would be compared with itself and show no
    // difference, so picture 0 takes the input's place: input 1 and output 1 give (0, 1), input 0
    // and output 2 give (0, 2).
    const int sortie = actif(p->radiobutton_sortie1) ? 1 : 2;
    *a = entree == sortie ? 0 : entree;
    *b = sortie;
}

using Action = void (*)(Presentation*);

// Adds one radio item that calls 'action' with 'valeur' when chosen. Items of one group must be
// given the same 'groupe' variable, starting null, since each call updates it with the group's new
// head.
GtkWidget* item_radio(GtkWidget* menu, GSList** groupe, const char* label, Presentation* p, const char* nom,
                      void (*action)(Presentation*, int), int valeur) {
    GtkWidget* item = gtk_radio_menu_item_new_with_mnemonic(*groupe, label);
    *groupe = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
    g_object_set_data(G_OBJECT(item), "atelier-valeur", GINT_TO_POINTER(valeur));
    // The function pointer travels as item data and is cast back to the very same type in the
    // handler; changing the signature means changing both places.
    g_object_set_data(G_OBJECT(item), "atelier-action", reinterpret_cast<gpointer>(action));
    g_signal_connect(item, "toggled", G_CALLBACK(+[](GtkCheckMenuItem* i, gpointer d) {
                         auto* pr = static_cast<Presentation*>(d);
                         Etat* e = etat(pr);
                         // "toggled" comes from the item released as well as from the one chosen,
                         // and also while synchroniser sets the ticks. Acting for the newly ticked
                         // item alone gives one call per choice.
                         if (e == nullptr || e->synchro > 0 || !gtk_check_menu_item_get_active(i)) return;
                         auto f = reinterpret_cast<void (*)(Presentation*, int)>(
                             g_object_get_data(G_OBJECT(i), "atelier-action"));
                         f(pr, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(i), "atelier-valeur")));
                     }),
                     p);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    if (nom) nommer(p, nom, item);
    return item;
}

// Appends a titled entry and returns its empty submenu for the caller to fill.
GtkWidget* sous_menu(GtkWidget* menu, const char* label, GtkAccelGroup* g) {
    GtkWidget* titre = gtk_menu_item_new_with_mnemonic(label);
    GtkWidget* sous = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(sous), g);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(titre), sous);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), titre);
    return sous;
}

// By default no modifier: the bare key activates the item, and its name is shown beside the label.
void touche(GtkWidget* item, GtkAccelGroup* g, guint k, GdkModifierType m = static_cast<GdkModifierType>(0)) {
    gtk_widget_add_accelerator(item, "activate", g, k, m, GTK_ACCEL_VISIBLE);
}

// These small functions give each action the (Presentation*, int) form that item_radio stores.
void choisir_disposition(Presentation* p, int d) { disposition_choisir(p, static_cast<Agencement>(d)); }
void montrer(Presentation* p, int n) { disposition_montrer(p, n); }
void comparer(Presentation* p, int m) {
    Etat* e = etat(p);
    if (e == nullptr) return;
    // 1 split vertically, 2 horizontally, 3 the difference.
    if (m == 1 || m == 2) vue_partage(p->vue, m == 1, vue_partage_position(p->vue));
    // The split's direction is set before this call because the synchroniser inside it reads the
    // direction from the view to tick the right item. 0 ends the comparison, 3 is the difference,
    // and 1 and 2 are both a split.
    disposition_comparer(p, m == 0 ? Comparaison::Aucune : m == 3 ? Comparaison::Difference : Comparaison::Partage);
}
void paire(Presentation* p, int k) { disposition_paire(p, k); }
void gain(Presentation* p, int g) {
    vue_gain(p->vue, g);
    // The radio item already shows the new gain, so the status bar alone needs refreshing.
    statut_actualiser(p->statut);
}
void reduction(Presentation* p, int r) { vue_reduction(p->vue, static_cast<ChoixReduction>(r)); }

// The command window's input or output changed: a comparison of them follows.
void entree_sortie_change(GtkToggleButton* b, gpointer d) {
    auto* p = static_cast<Presentation*>(d);
    Etat* e = etat(p);
    // A change of radio button sends two signals, one from the button released; the ticked one is
    // enough. A fixed pair does not depend on these buttons.
    if (e == nullptr || e->paire != 0 || !gtk_toggle_button_get_active(b)) return;
    const Comparaison c = vue_comparaison(p->vue, nullptr, nullptr);
    // Same mode again: disposition_comparer works out the pair anew from the buttons.
    if (c != Comparaison::Aucune) disposition_comparer(p, c);
}

}  // namespace

GtkWidget* disposition_element(Presentation* p, const char* nom) {
    if (p == nullptr || p->mainwindow == nullptr) return nullptr;
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(p->mainwindow), (std::string(CLE_ITEM) + nom).c_str()));
}

// Needs the "ajuster" item, whose parent is the menu to extend, and an existing view. If either
// lacks, nothing is installed and etat stays null.
void disposition_installer(Presentation* p) {
    GtkWidget* ajuster = menus_element(p, "ajuster");
    if (ajuster == nullptr || p->vue == nullptr) return;
    GtkWidget* affichage = gtk_widget_get_parent(ajuster);
    if (!GTK_IS_MENU(affichage)) return;
    auto* e = new Etat();
    e->p = p;
    // The window owns the state and deletes it when it is itself finalised.
    g_object_set_data_full(G_OBJECT(p->mainwindow), CLE, e, [](gpointer d) { delete static_cast<Etat*>(d); });

    // Keys without Ctrl answer in the main window only: in the command
    // window digits and letters go to its fields.
    GtkAccelGroup* g = gtk_accel_group_new();
    gtk_window_add_accel_group(p->mainwindow, g);

    gtk_menu_shell_append(GTK_MENU_SHELL(affichage), gtk_separator_menu_item_new());
    GtkWidget* disp = sous_menu(affichage, "_Disposition", g);
    GSList* groupe = nullptr;
    touche(item_radio(disp, &groupe, "_Côte à côte", p, "cote", choisir_disposition, int(Agencement::CoteACote)), g,
           GDK_F5);
    touche(item_radio(disp, &groupe, "_Empilées", p, "empilees", choisir_disposition, int(Agencement::Empilees)), g,
           GDK_F6);
    touche(item_radio(disp, &groupe, "_Une seule image", p, "seule", choisir_disposition, int(Agencement::Seule)), g,
           GDK_F7);
    gtk_menu_shell_append(GTK_MENU_SHELL(disp), gtk_separator_menu_item_new());
    // A group of its own, apart from the layouts: which picture is shown alone is a separate
    // choice from the layout.
    GSList* images = nullptr;
    for (int i = 0; i < 3; ++i) {
        const std::string label = "Image _" + std::to_string(i) + " seule";
        GtkWidget* it = item_radio(disp, &images, label.c_str(), p, ("image" + std::to_string(i)).c_str(), montrer, i);
        // The keysyms of the digits follow one another, so GDK_0 + 2 is the key 2.
        touche(it, g, GDK_0 + i);
        // The keypad digit works too, but without GTK_ACCEL_VISIBLE, so the menu shows one key per
        // item.
        gtk_widget_add_accelerator(it, "activate", g, GDK_KP_0 + i, static_cast<GdkModifierType>(0),
                                   static_cast<GtkAccelFlags>(0));
    }
    GtkWidget* maintien = gtk_menu_item_new_with_label("Image 0 tant qu'Espace est enfoncée");
    // A reminder that cannot be clicked; the key itself is handled in disposition_touche, which
    // needs both press and release.
    gtk_widget_set_sensitive(maintien, FALSE);
    gtk_menu_shell_append(GTK_MENU_SHELL(disp), maintien);

    GtkWidget* comp = sous_menu(affichage, "_Comparaison", g);
    GSList* modes = nullptr;
    // The values 0 to 3 are those that comparer decodes.
    item_radio(comp, &modes, "_Aucune", p, "aucune", comparer, 0);
    touche(item_radio(comp, &modes, "Partage _vertical", p, "partage_v", comparer, 1), g, GDK_v);
    touche(item_radio(comp, &modes, "Partage _horizontal", p, "partage_h", comparer, 2), g, GDK_h);
    touche(item_radio(comp, &modes, "_Différence", p, "difference", comparer, 3), g, GDK_d);
    gtk_menu_shell_append(GTK_MENU_SHELL(comp), gtk_separator_menu_item_new());
    GSList* paires = nullptr;
    const char* noms_paires[4] = {"_Entrée et sortie des commandes", "Images 0 et 1", "Images 0 et 2",
                                  "Images 1 et 2"};
    for (int k = 0; k < 4; ++k) item_radio(comp, &paires, noms_paires[k], p, ("paire" + std::to_string(k)).c_str(), paire, k);
    gtk_menu_shell_append(GTK_MENU_SHELL(comp), gtk_separator_menu_item_new());
    GtkWidget* gains = sous_menu(comp, "_Gain de la différence", g);
    GSList* groupe_gain = nullptr;
    // Doubles from 1 to 64, which makes seven items named "gain1", "gain2", "gain4" up to
    // "gain64".
    for (int k = 1; k <= 64; k *= 2) {
        const std::string label = "× " + std::to_string(k);
        item_radio(gains, &groupe_gain, label.c_str(), p, ("gain" + std::to_string(k)).c_str(), gain, k);
    }

    GtkWidget* red = sous_menu(affichage, "_Réduction des vues", g);
    GSList* groupe_red = nullptr;
    item_radio(red, &groupe_red, "_Automatique (maximum pour les contours)", p, "reduction_auto", reduction,
               int(ChoixReduction::Automatique));
    item_radio(red, &groupe_red, "_Moyenne", p, "reduction_moyenne", reduction, int(ChoixReduction::Moyenne));
    item_radio(red, &groupe_red, "Ma_ximum (les lignes fines restent)", p, "reduction_max", reduction,
               int(ChoixReduction::Maximum));

    GtkWidget* histo = gtk_check_menu_item_new_with_mnemonic("_Histogrammes");
    // No synchro test here: synchroniser does not touch this item, so each toggle is passed on.
    g_signal_connect(histo, "toggled", G_CALLBACK(+[](GtkCheckMenuItem* i, gpointer d) {
                         histogrammes_montrer(static_cast<Presentation*>(d), gtk_check_menu_item_get_active(i));
                     }),
                     p);
    touche(histo, g, GDK_F9);
    gtk_menu_shell_append(GTK_MENU_SHELL(affichage), histo);
    nommer(p, "histogrammes", histo);

    GtkWidget* plein = gtk_check_menu_item_new_with_mnemonic("_Plein écran");
    g_signal_connect(plein, "toggled", G_CALLBACK(+[](GtkCheckMenuItem* i, gpointer d) {
                         auto* pr = static_cast<Presentation*>(d);
                         Etat* et = etat(pr);
                         // When the tick was set by the window-state handler below, the window has
                         // already changed and must not be asked again.
                         if (et == nullptr || et->synchro > 0) return;
                         if (gtk_check_menu_item_get_active(i))
                             gtk_window_fullscreen(pr->mainwindow);
                         else
                             gtk_window_unfullscreen(pr->mainwindow);
                     }),
                     p);
    // The item says what the window is: full screen may also end through the
    // window manager (its own key, another program's window), or be refused.
    g_signal_connect(p->mainwindow, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* ev, gpointer d) -> gboolean {
                         auto* pr = static_cast<Presentation*>(d);
                         Etat* et = etat(pr);
                         // Other state changes, such as minimising, arrive here too and are left
                         // alone. FALSE lets further handlers see the event.
                         if (et == nullptr || (ev->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) == 0) return FALSE;
                         ++et->synchro;
                         activer(pr, "plein_ecran", (ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
                         --et->synchro;
                         return FALSE;
                     }),
                     p);
    touche(plein, g, GDK_F11);
    gtk_menu_shell_append(GTK_MENU_SHELL(affichage), plein);
    nommer(p, "plein_ecran", plein);
    // The window took its own reference when the group was added, so the group lives on with it.
    g_object_unref(g);
    gtk_widget_show_all(affichage);

    for (GtkRadioButton* b : {p->radiobutton_entree0, p->radiobutton_entree1, p->radiobutton_entree2,
                              p->radiobutton_sortie1, p->radiobutton_sortie2})
        if (b) g_signal_connect(b, "toggled", G_CALLBACK(entree_sortie_change), p);
    // One handler serves both signals and tells them apart by the event's type. It runs before the
    // window's own key handling, so what it does not take still reaches the accelerators above.
    g_signal_connect(p->mainwindow, "key-press-event", G_CALLBACK(disposition_touche), p);
    g_signal_connect(p->mainwindow, "key-release-event", G_CALLBACK(disposition_touche), p);
    histogrammes_installer(p);
    defauts_installer(p);
    recents_installer(p);
    // Comes last, once the items are named, so that the first ticks match the view.
    synchroniser(e);
}

void disposition_choisir(Presentation* p, Agencement d) {
    Etat* e = etat(p);
    if (e == nullptr) return;
    e->disposition = d;
    if (d == Agencement::Seule) {
        const int s = vue_seule(p->vue);
        // Keeps the picture already shown alone, or begins with picture 0 when several were shown.
        vue_montrer_seule(p->vue, s >= 0 ? s : 0);
    } else {
        // A comparison lives in the one-picture layout, so it ends before the three pictures
        // return; the pair passed with Aucune is just a filler.
        vue_comparer(p->vue, Comparaison::Aucune, 0, 1);
        vue_orientation(p->vue, d == Agencement::Empilees);
        vue_montrer_seule(p->vue, -1);
    }
    synchroniser(e);
}

Agencement disposition_actuelle(Presentation* p) {
    Etat* e = etat(p);
    return e ? e->disposition : Agencement::CoteACote;
}

void disposition_montrer(Presentation* p, int numero) {
    Etat* e = etat(p);
    if (e == nullptr) return;
    e->disposition = Agencement::Seule;
    int a = 0, b = 0;
    // The current pair is read so that it can be handed back unchanged with Aucune.
    vue_comparaison(p->vue, &a, &b);
    vue_comparer(p->vue, Comparaison::Aucune, a, b);
    vue_montrer_seule(p->vue, numero);
    synchroniser(e);
}

void disposition_comparer(Presentation* p, Comparaison mode) {
    Etat* e = etat(p);
    if (e == nullptr) return;
    int a = 0, b = 0;
    paire_de(e, &a, &b);
    // Ending a comparison leaves the layout as it is: the window stays on one picture instead of
    // going back to three.
    if (mode != Comparaison::Aucune) e->disposition = Agencement::Seule;
    vue_comparer(p->vue, mode, a, b);
    synchroniser(e);
}

void disposition_paire(Presentation* p, int k) {
    Etat* e = etat(p);
    if (e == nullptr) return;
    // Out of range values are brought to the nearest pair: 7 becomes 3 and -2 becomes 0.
    e->paire = std::clamp(k, 0, 3);
    const Comparaison c = vue_comparaison(p->vue, nullptr, nullptr);
    // A running comparison restarts with the new pair; without one, the pair is simply remembered
    // for the next.
    if (c != Comparaison::Aucune) disposition_comparer(p, c);
    synchroniser(e);
}

gboolean disposition_touche(GtkWidget*, GdkEventKey* ev, gpointer d) {
    auto* p = static_cast<Presentation*>(d);
    Etat* e = etat(p);
    if (e == nullptr || p->vue == nullptr) return FALSE;
    // The mask leaves out Caps Lock and Num Lock, so the keys work with either on.
    const guint mods = ev->state & gtk_accelerator_get_default_mod_mask();
    if (mods != 0) return FALSE;
    if (ev->keyval == GDK_space) {
        // Holding the key repeats the press. Without maintenu, the second press would save picture
        // 0 as the view to come back to.
        if (ev->type == GDK_KEY_PRESS && !e->maintenu) {
            // Picture 0, whole, while the key is held.
            e->maintenu = true;
            e->avant_seule = vue_seule(p->vue);
            int a = 0, b = 0;
            e->avant_mode = vue_comparaison(p->vue, &a, &b);
            vue_comparer(p->vue, Comparaison::Aucune, a, b);
            vue_montrer_seule(p->vue, 0);
            statut_actualiser(p->statut);
        } else if (ev->type == GDK_KEY_RELEASE && e->maintenu) {
            e->maintenu = false;
            int a = 0, b = 0;
            // The pair was left in the view on the press, so it is read back from there and not
            // kept in Etat.
            vue_comparaison(p->vue, &a, &b);
            vue_montrer_seule(p->vue, e->avant_seule);
            if (e->avant_mode != Comparaison::Aucune) vue_comparer(p->vue, e->avant_mode, a, b);
            statut_actualiser(p->statut);
        }
        // Repeated presses are swallowed as well, so Espace does not reach the widget that has the
        // focus.
        return TRUE;
    }
    // The arrows act on presses, repeats included, so holding one keeps scrolling.
    if (ev->type != GDK_KEY_PRESS) return FALSE;
    switch (ev->keyval) {
        case GDK_Left:
            vue_defiler(p->vue, -1, 0);
            return TRUE;
        case GDK_Right:
            vue_defiler(p->vue, 1, 0);
            return TRUE;
        case GDK_Up:
            vue_defiler(p->vue, 0, -1);
            return TRUE;
        case GDK_Down:
            vue_defiler(p->vue, 0, 1);
            return TRUE;
        default:
            return FALSE;
    }
}
