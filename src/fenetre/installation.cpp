/*
 * Runs the installers of the window's additions on the built view, in a fixed order, menus first.
 */
#include "fenetre/installation.h"

#include "fenetre/disposition.h"
#include "fenetre/dossier.h"
#include "fenetre/journal.h"
#include "fenetre/menus.h"

void fenetre_installer(Presentation* p, GtkBuilder* builder) {
    menus_installer(p, builder);
    disposition_installer(p);
    journal_installer(p, builder);
    dossier_installer(p, builder);
}
