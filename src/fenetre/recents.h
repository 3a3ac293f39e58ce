// Around the open dialog: Fichier ▸ Récents (the pictures opened last, from
// the desktop's list of recent files) and a thumbnail of the chosen file
// beside the dialog's list, with its size in pixels.
#pragma once

#include <gtk/gtk.h>

struct Presentation;

// Adds Fichier ▸ Récents under Ouvrir.
void recents_installer(Presentation* p);
// A picture was opened: first of the recent files (the user's data folder
// made if it is missing; nothing recorded where the list cannot be written).
void recents_ajouter(const char* fichier);
// The open dialog shows a thumbnail of the file under selection.
void recents_apercu_dialogue(GtkWidget* dialogue);
// The thumbnail the dialog would show for 'fichier' (at most 'cote' pixels
// a side), or null for a file that is not a regular picture file; *w, *h
// its size in pixels.
GdkPixbuf* recents_vignette(const char* fichier, int cote, int* w, int* h);
