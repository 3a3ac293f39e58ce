/*
 * Hands out the one window state and relays changes to its registered listeners, skipping unset
 * ones.
 */
#include "fenetre/etat.h"

#include <glib.h>

EtatFenetre& fenetre_etat() {
    static EtatFenetre etat;
    // Set once, by the first call: that caller's thread becomes the reference.
    static GThread* const principal = g_thread_self();
    g_assert(g_thread_self() == principal);
    return etat;
}

void fenetre_images_changees(Presentation* p) {
    EtatFenetre& e = fenetre_etat();
    if (e.apercu != nullptr && e.apercu_images_changees != nullptr) e.apercu_images_changees(e.apercu);
    fenetre_menus_changes(p);
}

void fenetre_menus_changes(Presentation* p) {
    EtatFenetre& e = fenetre_etat();
    if (p != nullptr && e.menus_actualiser != nullptr) e.menus_actualiser(p);
}
