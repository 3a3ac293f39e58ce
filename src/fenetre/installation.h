// What the window adds around its original records once the view is built:
// the menus and shortcuts (fenetre/menus.h), then the layouts and their menu
// (fenetre/disposition.h). The program and its tests call it between
// presentation_create and controle_create.
#pragma once

#include <gtk/gtk.h>

struct Presentation;

void fenetre_installer(Presentation* p, GtkBuilder* builder);
