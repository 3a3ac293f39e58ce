// The view: every widget the program touches after start-up, the three
// pictures and the window title.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "filtres/noyaux.h"
#include "image/metadonnees.h"
#include "image/pixbuf_owner.h"

struct Vue;
struct Statut;
struct Historique;

// Number of blur choices in the blur grid.
constexpr int NB_FLOUS = 6;

struct Presentation {
    GtkToggleButton* togglebutton1 = nullptr;
    GtkWindow* commandwindow = nullptr;
    GtkWindow* informationwindow = nullptr;
    GtkAboutDialog* aboutdialog = nullptr;
    GtkWindow* mainwindow = nullptr;
    GtkImage* image0 = nullptr;
    GtkImage* image1 = nullptr;
    GtkImage* image2 = nullptr;
    // Picture 0 is the file loaded last, pictures 1 and 2 the outputs. The
    // image widgets show exactly these buffers.
    PixbufPtr pixbuf0;
    PixbufPtr pixbuf1;
    PixbufPtr pixbuf2;
    // The EXIF data and colour profile of picture 0's file, written with
    // the saved results (orientation reset: picture 0 was turned upright).
    Metadonnees metadonnees;
    std::string title_suffix;
    // What was wrong with the start-up picture, read in part (French), for
    // the window to say once it is shown; empty when it was complete.
    std::string avertissement_demarrage;
    GtkCheckButton* checkbutton_filtre[NB_FILTRES] = {};
    GtkRadioButton* radiobutton_entree0 = nullptr;
    GtkRadioButton* radiobutton_entree1 = nullptr;
    GtkRadioButton* radiobutton_entree2 = nullptr;
    GtkRadioButton* radiobutton_sortie1 = nullptr;
    GtkRadioButton* radiobutton_sortie2 = nullptr;
    GtkSpinButton* spinbutton_bloc_pixeliser = nullptr;
    GtkHScale* hscale_contraste = nullptr;
    GtkHScale* hscale_luminosite = nullptr;
    GtkHScale* hscale_noir_blanc = nullptr;
    GtkHScale* hscale_pastel = nullptr;
    GtkTable* table_blur = nullptr;
    GtkRadioButton* radiobutton_blur[NB_FLOUS] = {};
    GtkRadioButton* radiobutton_quantiz_1 = nullptr;
    GtkRadioButton* radiobutton_quantiz_2 = nullptr;
    GtkRadioButton* radiobutton_quantiz_3 = nullptr;
    GtkRadioButton* radiobutton_quantiz_4 = nullptr;
    GtkTable* table_filtres_autres = nullptr;
    GtkTable* table_filtres_croix = nullptr;
    GtkTable* table_filtres_sobel = nullptr;
    GtkTable* table_filtres_scharr = nullptr;
    GtkTable* table_filtres_prewitt_a = nullptr;
    GtkTable* table_filtres_prewitt_b = nullptr;
    GtkTable* table_filtres_kirsch = nullptr;
    GtkNotebook* notebook_contour = nullptr;
    GtkCheckButton* checkbutton_contour_max = nullptr;
    GtkLabel* label_contour_msg = nullptr;
    GtkRadioButton* radiobutton_canny_croix = nullptr;
    GtkRadioButton* radiobutton_canny_sobel = nullptr;
    GtkRadioButton* radiobutton_canny_scharr = nullptr;
    GtkRadioButton* radiobutton_canny_prewitt_a = nullptr;
    GtkRadioButton* radiobutton_canny_prewitt_b = nullptr;
    GtkRadioButton* radiobutton_canny_kirsch = nullptr;
    GtkHScale* hscale_canny_high = nullptr;
    GtkHScale* hscale_canny_low = nullptr;
    GtkRadioButton* radiobutton_canny_blur1 = nullptr;
    GtkRadioButton* radiobutton_canny_blur2 = nullptr;
    GtkRadioButton* radiobutton_canny_blur3 = nullptr;
    GtkRadioButton* radiobutton_canny_blur4 = nullptr;
    GtkRadioButton* radiobutton_canny_blur5 = nullptr;
    GtkRadioButton* radiobutton_canny_blur6 = nullptr;
    GtkRadioButton* radiobutton_cartoon_croix = nullptr;
    GtkRadioButton* radiobutton_cartoon_sobel = nullptr;
    GtkRadioButton* radiobutton_cartoon_scharr = nullptr;
    GtkRadioButton* radiobutton_cartoon_prewitt_a = nullptr;
    GtkRadioButton* radiobutton_cartoon_prewitt_b = nullptr;
    GtkRadioButton* radiobutton_cartoon_kirsch = nullptr;
    GtkHScale* hscale_pastel_cartoon = nullptr;
    GtkRadioButton* radiobutton_smart_croix = nullptr;
    GtkRadioButton* radiobutton_smart_sobel = nullptr;
    GtkRadioButton* radiobutton_smart_scharr = nullptr;
    GtkRadioButton* radiobutton_smart_prewitt_a = nullptr;
    GtkRadioButton* radiobutton_smart_prewitt_b = nullptr;
    GtkRadioButton* radiobutton_smart_kirsch = nullptr;
    GtkCheckButton* checkbutton_smart_N = nullptr;
    GtkCheckButton* checkbutton_smart_NO = nullptr;
    GtkCheckButton* checkbutton_smart_O = nullptr;
    GtkCheckButton* checkbutton_smart_SO = nullptr;
    GtkCheckButton* checkbutton_smart_S = nullptr;
    GtkCheckButton* checkbutton_smart_SE = nullptr;
    GtkCheckButton* checkbutton_smart_E = nullptr;
    GtkCheckButton* checkbutton_smart_NE = nullptr;
    GtkSpinButton* spinbutton_smart_size = nullptr;
    GtkHScale* hscale_smart_sensitivity = nullptr;
    GtkLabel* label_smart_msg = nullptr;
    // Zoom, scroll and painting of the three panes (fenetre/vue.h).
    Vue* vue = nullptr;
    // Status bar (fenetre/statut.h) and undo of the outputs (fenetre/historique.h).
    Statut* statut = nullptr;
    Historique* historique = nullptr;
    // Every widget looked up, by its identifier, and the buttons of the two
    // grids as "radiobutton_blur[k]" and "checkbutton_filtre[i]": what the
    // filters' descriptions name.
    std::map<std::string, GObject*> objets;
};

// The widget of that identifier, or null.
GObject* presentation_objet(const Presentation* p, const std::string& id);

// The one view record, set by main.
extern Presentation* G_presentation;

// Errors of presentation_create: the interface file lacks an object, or the
// pictures cannot be allocated (picture read errors keep GdkPixbuf's domain).
GQuark presentation_error_quark();
enum PresentationErreur { PRESENTATION_ERREUR_MEMOIRE = 1, PRESENTATION_ERREUR_INTERFACE = 2 };

// Key of the icon file name kept on each grid icon (g_object_get_data).
constexpr const char* ICON_FILE_KEY = "atelier-icon-file";

// Builds the view from a builder that has loaded the interface file: looks
// up every widget, sets the controls' ranges and defaults, builds the kernel
// grids and loads 'path' as picture 0 with grey conversions of it as
// pictures 1 and 2. Returns null and sets *error when an identifier is
// missing from the interface or the picture cannot be read or allocated.
Presentation* presentation_create(GtkBuilder* builder, const char* path, GError** error);

// Releases the record and its three pictures (not the widgets).
void presentation_delete(Presentation* p);

// Title of the main window: the base name of 'name' (after the last '/' or
// '\'), or "Untitled" when empty or null, then " - " and the suffix.
std::string presentation_title_text(const Presentation* p, const char* name);
void presentation_set_title(Presentation* p, const char* name);

// The three pictures made from one file: picture 0 as read, pictures 1 and 2
// its grey conversion (RGB, no alpha, same size). All or nothing.
// The file is read by image_charger (image/chargement.h) with the limit of
// ATELIER_MAX_PIXELS; a picture decoded in part is kept and described in
// 'incomplet' (English) and 'incomplet_fr' (French), empty otherwise. A
// refusal sets *error (English, the reason only) and *erreur_fr (French,
// naming the file) when given.
struct TroisImages {
    PixbufPtr image0, image1, image2;
    std::string incomplet, incomplet_fr;
    Metadonnees metadonnees;
    std::string chemin;  // the file read, for the pictures' recipes
};
bool charger_trois_images(const char* path, TroisImages& out, GError** error, std::string* erreur_fr = nullptr);

// Puts the three pictures into the record and the image widgets, releasing
// the previous ones.
void presentation_installer_images(Presentation* p, TroisImages&& images);

// Pane 'numero' (0..2) paints 'apercu' instead of its picture, with the same
// zoom and scroll; the view keeps its own reference. 'apercu' has the
// picture's size. Null paints the picture again. Queues a redraw; the
// picture buffer itself is never touched. Open drops every apercu.
void presentation_montrer_apercu(int numero, GdkPixbuf* apercu);

// The part of picture 'numero' visible in its pane, in picture pixels;
// false (zone left empty) when none of it is visible or the pane is not
// laid out yet.
bool presentation_zone_visible(int numero, GdkRectangle* zone);
