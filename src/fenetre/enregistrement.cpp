#include "fenetre/enregistrement.h"

#include <cstring>

#include "image/pixbuf_io.h"

namespace {

bool finit_par(const std::string& nom, const char* fin) {
    const std::size_t n = std::strlen(fin);
    return nom.size() >= n && g_ascii_strcasecmp(nom.c_str() + nom.size() - n, fin) == 0;
}

// The extension of the base name, dot included; empty without one.
std::string extension(const std::string& nom) {
    const std::size_t barre = nom.find_last_of('/');
    const std::size_t point = nom.find_last_of('.');
    if (point == std::string::npos || (barre != std::string::npos && point < barre) || point + 1 == nom.size() ||
        point == (barre == std::string::npos ? 0 : barre + 1))
        return "";
    return nom.substr(point);
}

// The PNG filter of the dialog is the one whose name says PNG.
const char* format_du_filtre(GtkFileFilter* f) {
    const char* nom = f ? gtk_file_filter_get_name(f) : nullptr;
    if (nom == nullptr) return nullptr;
    if (std::strstr(nom, "PNG") != nullptr) return "png";
    if (std::strstr(nom, "JPEG") != nullptr) return "jpeg";
    return nullptr;
}

// The name entry of a save chooser (the toolkit's own entry class).
GtkEntry* entree_du_nom(GtkWidget* w) {
    if (GTK_IS_ENTRY(w) && std::strcmp(G_OBJECT_TYPE_NAME(w), "GtkFileChooserEntry") == 0) return GTK_ENTRY(w);
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GtkEntry* trouvee = nullptr;
    GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* e = enfants; e != nullptr && trouvee == nullptr; e = e->next) trouvee = entree_du_nom(GTK_WIDGET(e->data));
    g_list_free(enfants);
    return trouvee;
}

void filtre_change(GObject* objet, GParamSpec*, gpointer) {
    GtkFileChooser* fc = GTK_FILE_CHOOSER(objet);
    // The chooser tells of its filter again as it reads folders (while a
    // path is typed, too): only a filter the user changed renames.
    GtkFileFilter* filtre = gtk_file_chooser_get_filter(fc);
    if (g_object_get_data(objet, "atelier-filtre") == filtre) return;
    g_object_set_data(objet, "atelier-filtre", filtre);
    const char* format = format_du_filtre(filtre);
    if (format == nullptr) return;
    const std::string nom = enregistrement_nom_tape(GTK_WIDGET(objet));
    const std::string nouveau = enregistrement_nom_pour(nom, format);
    if (nouveau != nom) gtk_file_chooser_set_current_name(fc, nouveau.c_str());
}

}  // namespace

const char* enregistrement_format(const char* nom) {
    return nom != nullptr && finit_par(nom, ".png") ? "png" : "jpeg";
}

bool enregistrement_ecrire(GdkPixbuf* image, const char* nom, EchecEcriture* echec, const Metadonnees* meta,
                           const std::string& recette) {
    const bool png = std::strcmp(enregistrement_format(nom), "png") == 0;
    // Level 1, as atelier-cli writes PNG by default; JPEG at quality 100.
    // The recipe goes in as atelier-cli writes it.
    char cle_png[] = "compression", valeur_png[] = "1", cle_jpeg[] = "quality", valeur_jpeg[] = "100";
    char* cles[] = {png ? cle_png : cle_jpeg, nullptr};
    char* valeurs[] = {png ? valeur_png : valeur_jpeg, nullptr};
    return photo_enregistrer(image, nom, png ? "png" : "jpeg", cles, valeurs, meta, echec, nullptr, recette);
}

std::string enregistrement_nom_pour(const std::string& nom, const char* format) {
    const std::string ext = extension(nom);
    const bool connue = ext.empty() || g_ascii_strcasecmp(ext.c_str(), ".png") == 0 ||
                        g_ascii_strcasecmp(ext.c_str(), ".jpg") == 0 || g_ascii_strcasecmp(ext.c_str(), ".jpeg") == 0;
    if (!connue || nom.empty()) return nom;
    const bool png = std::strcmp(format, "png") == 0;
    if (!ext.empty() && std::strcmp(enregistrement_format(nom.c_str()), png ? "png" : "jpeg") == 0) return nom;
    return nom.substr(0, nom.size() - ext.size()) + (png ? ".png" : ".jpg");
}

void enregistrement_suivre_filtre(GtkWidget* dialogue) {
    g_object_set_data(G_OBJECT(dialogue), "atelier-filtre", gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialogue)));
    g_signal_connect(dialogue, "notify::filter", G_CALLBACK(filtre_change), nullptr);
}

std::string enregistrement_nom_tape(GtkWidget* dialogue) {
    // The entry holds what the user typed even before the folder is read.
    if (GtkEntry* e = entree_du_nom(dialogue)) return gtk_entry_get_text(e);
    gchar* fichier = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialogue));
    gchar* base = fichier ? g_path_get_basename(fichier) : g_strdup("");
    std::string nom = base;
    g_free(base);
    g_free(fichier);
    return nom;
}
