#include "fenetre/recents.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <string>

#include "fenetre/controle.h"
#include "fenetre/menus.h"
#include "fenetre/presentation.h"

namespace {

// Thumbnails are read from files of at most this many bytes and pixels: a
// larger file is named, not decoded, while the user browses.
constexpr goffset VIGNETTE_OCTETS_MAX = goffset(64) << 20;
constexpr double VIGNETTE_PIXELS_MAX = 100e6;

bool liste_inscriptible();

void ouvrir_recent(GtkRecentChooser* choix, gpointer d) {
    auto* p = static_cast<Presentation*>(d);
    gchar* uri = gtk_recent_chooser_get_current_uri(choix);
    if (uri == nullptr || G_controle == nullptr) {
        g_free(uri);
        return;
    }
    gchar* fichier = g_filename_from_uri(uri, nullptr, nullptr);
    if (fichier == nullptr) {
        controle_rapporter(std::string("Impossible d'ouvrir « ") + uri + " » : ce n'est pas un fichier local");
    } else if (menus_confirmer_perte(p, Perte::Ouvrir)) {
        gchar* dossier = g_path_get_dirname(fichier);
        controle_ouvrir_fichier(G_controle, fichier, dossier);
        g_free(dossier);
    }
    g_free(fichier);
    g_free(uri);
}

void mettre_a_jour(GtkFileChooser* fc, gpointer d) {
    auto* boite = static_cast<GtkWidget*>(d);
    GtkWidget* image = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(boite), "atelier-image"));
    GtkWidget* taille = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(boite), "atelier-taille"));
    gchar* fichier = gtk_file_chooser_get_preview_filename(fc);
    int w = 0, h = 0;
    GdkPixbuf* v = fichier ? recents_vignette(fichier, 180, &w, &h) : nullptr;
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), v);
    if (v) g_object_unref(v);
    gchar* t = w > 0 ? g_strdup_printf("%d × %d", w, h) : g_strdup("");
    gtk_label_set_text(GTK_LABEL(taille), t);
    g_free(t);
    gtk_file_chooser_set_preview_widget_active(fc, w > 0);
    g_free(fichier);
}

}  // namespace

void recents_installer(Presentation* p) {
    // The file dialogs record the files they open and save too.
    liste_inscriptible();
    GtkWidget* quitter = menus_element(p, "quitter");
    GtkWidget* fichier = quitter ? gtk_widget_get_parent(quitter) : nullptr;
    if (!GTK_IS_MENU_SHELL(fichier)) return;
    GtkWidget* menu = gtk_recent_chooser_menu_new_for_manager(gtk_recent_manager_get_default());
    GtkRecentChooser* choix = GTK_RECENT_CHOOSER(menu);
    GtkRecentFilter* filtre = gtk_recent_filter_new();
    gtk_recent_filter_add_pixbuf_formats(filtre);
    gtk_recent_chooser_set_filter(choix, filtre);
    gtk_recent_chooser_set_local_only(choix, TRUE);
    gtk_recent_chooser_set_show_not_found(choix, FALSE);
    gtk_recent_chooser_set_sort_type(choix, GTK_RECENT_SORT_MRU);
    gtk_recent_chooser_set_limit(choix, 10);
    gtk_recent_chooser_menu_set_show_numbers(GTK_RECENT_CHOOSER_MENU(menu), TRUE);
    g_signal_connect(menu, "item-activated", G_CALLBACK(ouvrir_recent), p);
    GtkWidget* item = gtk_menu_item_new_with_mnemonic("_Récents");
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    // Right under Ouvrir.
    gtk_menu_shell_insert(GTK_MENU_SHELL(fichier), item, 1);
    gtk_widget_show_all(item);
    g_object_set_data(G_OBJECT(p->mainwindow), "atelier-menu-recents", item);
}

namespace {

// The desktop's list lives in the user's data folder. A fresh account may
// not have that folder yet: it is made, as the desktop would, so that the
// list works from the first picture (the toolkit does not make it, and warns
// on each change). Where the folder cannot be made, or the list cannot be
// written (a read-only home), nothing is recorded and nothing is said: the
// picture opened all the same.
bool liste_inscriptible() {
    const gchar* dossier = g_get_user_data_dir();
    if (dossier == nullptr || g_mkdir_with_parents(dossier, 0700) != 0) return false;
    if (g_access(dossier, W_OK) != 0) return false;
    gchar* liste = g_build_filename(dossier, "recently-used.xbel", nullptr);
    const bool ok = !g_file_test(liste, G_FILE_TEST_EXISTS) ||
                    (g_file_test(liste, G_FILE_TEST_IS_REGULAR) && g_access(liste, W_OK) == 0);
    g_free(liste);
    return ok;
}

}  // namespace

void recents_ajouter(const char* fichier) {
    if (fichier == nullptr || !liste_inscriptible()) return;
    gchar* ici = g_get_current_dir();
    gchar* absolu = g_path_is_absolute(fichier) ? g_strdup(fichier) : g_build_filename(ici, fichier, nullptr);
    g_free(ici);
    gchar* uri = g_filename_to_uri(absolu, nullptr, nullptr);
    if (uri != nullptr) gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri);
    g_free(uri);
    g_free(absolu);
}

void recents_apercu_dialogue(GtkWidget* dialogue) {
    GtkWidget* boite = gtk_vbox_new(FALSE, 4);
    GtkWidget* image = gtk_image_new();
    GtkWidget* taille = gtk_label_new("");
    gtk_widget_set_size_request(image, 190, 190);
    gtk_box_pack_start(GTK_BOX(boite), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(boite), taille, FALSE, FALSE, 0);
    gtk_widget_show_all(boite);
    g_object_set_data(G_OBJECT(boite), "atelier-image", image);
    g_object_set_data(G_OBJECT(boite), "atelier-taille", taille);
    gtk_file_chooser_set_preview_widget(GTK_FILE_CHOOSER(dialogue), boite);
    gtk_file_chooser_set_use_preview_label(GTK_FILE_CHOOSER(dialogue), FALSE);
    g_signal_connect(dialogue, "update-preview", G_CALLBACK(mettre_a_jour), boite);
}

GdkPixbuf* recents_vignette(const char* fichier, int cote, int* w, int* h) {
    *w = *h = 0;
    // Regular files only: a FIFO or a device is never opened from here.
    GFile* f = g_file_new_for_path(fichier);
    GFileInfo* info = g_file_query_info(f, G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    g_object_unref(f);
    if (info == nullptr) return nullptr;
    const bool regulier = g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR ||
                          g_file_info_get_file_type(info) == G_FILE_TYPE_SYMBOLIC_LINK;
    const goffset octets = g_file_info_get_size(info);
    g_object_unref(info);
    if (!regulier || !g_file_test(fichier, G_FILE_TEST_IS_REGULAR)) return nullptr;
    int lw = 0, lh = 0;
    if (gdk_pixbuf_get_file_info(fichier, &lw, &lh) == nullptr || lw <= 0 || lh <= 0) return nullptr;
    *w = lw;
    *h = lh;
    if (octets > VIGNETTE_OCTETS_MAX || double(lw) * lh > VIGNETTE_PIXELS_MAX) return nullptr;
    return gdk_pixbuf_new_from_file_at_scale(fichier, cote, cote, TRUE, nullptr);
}
