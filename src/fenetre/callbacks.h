// Signal handlers, connected by name by the interface builder: each is
// exported unmangled under the name the interface file gives it.
#pragma once

#include <gtk/gtk.h>

// Handlers ignore both arguments the toolkit passes.
#define ATELIER_HANDLER(name) G_MODULE_EXPORT void name(GtkWidget*, gpointer)

extern "C" {
// Window and file commands.
ATELIER_HANDLER(on_mainwindow_destroy);
ATELIER_HANDLER(on_imagemenuitem_open_activate);
ATELIER_HANDLER(on_imagemenuitem_save1_activate);
ATELIER_HANDLER(on_imagemenuitem_save2_activate);
ATELIER_HANDLER(on_imagemenuitem_saveas1_activate);
ATELIER_HANDLER(on_imagemenuitem_saveas2_activate);
ATELIER_HANDLER(on_imagemenuitem_information_activate);
ATELIER_HANDLER(on_imagemenuitem_command_activate);
ATELIER_HANDLER(on_imagemenuitem_about_activate);
ATELIER_HANDLER(on_button_command_fermer_clicked);
ATELIER_HANDLER(on_button_info_fermer_clicked);

// Tone and colour.
ATELIER_HANDLER(on_button_command_luminosite_clicked);
ATELIER_HANDLER(on_button_command_contraste_clicked);
ATELIER_HANDLER(on_button_command_niveau_gris_clicked);
ATELIER_HANDLER(on_button_command_noir_blanc_clicked);
ATELIER_HANDLER(on_button_command_pastel_clicked);
ATELIER_HANDLER(on_button_color_quantization_clicked);

// Pixelate and blur.
ATELIER_HANDLER(on_button_command_pixeliser_clicked);
ATELIER_HANDLER(on_button_command_blur_clicked);

// Edge detection.
ATELIER_HANDLER(on_button_command_contour_clicked);
ATELIER_HANDLER(on_button_contour_aucune_clicked);
ATELIER_HANDLER(on_button_contour_toutes_clicked);

// Cartoon, smart blur, Canny.
ATELIER_HANDLER(on_button_command_cartoon_clicked);
ATELIER_HANDLER(on_button_command_smart_edged_blur_clicked);
ATELIER_HANDLER(on_button_command_canny_clicked);
}
