#include "fenetre/callbacks.h"

#include <cstdio>

#include "filtres/algorithmes.h"
#include "filtres/algorithmes2.h"

#include "fenetre/controle.h"
#include "fenetre/presentation.h"

// Window and file commands ------------------------------------------------

ATELIER_HANDLER(on_mainwindow_destroy) { gtk_main_quit(); }

ATELIER_HANDLER(on_imagemenuitem_open_activate) { controle_ouvrir(G_controle); }
ATELIER_HANDLER(on_imagemenuitem_save1_activate) { controle_enregistrer(G_controle, 1); }
ATELIER_HANDLER(on_imagemenuitem_save2_activate) { controle_enregistrer(G_controle, 2); }
ATELIER_HANDLER(on_imagemenuitem_saveas1_activate) { controle_enregistrer_sous(G_controle, 1); }
ATELIER_HANDLER(on_imagemenuitem_saveas2_activate) { controle_enregistrer_sous(G_controle, 2); }

ATELIER_HANDLER(on_imagemenuitem_information_activate) {
    gtk_widget_show(GTK_WIDGET(G_presentation->informationwindow));
}
ATELIER_HANDLER(on_imagemenuitem_command_activate) { gtk_widget_show(GTK_WIDGET(G_presentation->commandwindow)); }
ATELIER_HANDLER(on_imagemenuitem_about_activate) { gtk_widget_show(GTK_WIDGET(G_presentation->aboutdialog)); }
ATELIER_HANDLER(on_button_command_fermer_clicked) { gtk_widget_hide(GTK_WIDGET(G_presentation->commandwindow)); }
ATELIER_HANDLER(on_button_info_fermer_clicked) { gtk_widget_hide(GTK_WIDGET(G_presentation->informationwindow)); }

// Helpers for reading the command window --------------------------------

namespace {

bool actif(GtkRadioButton* b) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)); }
bool actif(GtkCheckButton* b) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)); }

double valeur(GtkHScale* s) { return gtk_range_get_value(GTK_RANGE(s)); }

// Scale value cut toward zero to 8 bits; every scale that feeds one ends
// at or below 255.
guchar octet(GtkHScale* s) { return static_cast<guchar>(valeur(s)); }

// Family base identifier of the first active button of a family column, in
// the order cross, Sobel, Scharr, Prewitt A, Prewitt B, Kirsch; -1 if none.
int base_famille(GtkRadioButton* const (&choix)[6]) {
    static const int bases[6] = {BASE_CROIX, BASE_SOBEL, BASE_SCHARR, BASE_PREWITT_A, BASE_PREWITT_B, BASE_KIRSCH};
    for (int k = 0; k < 6; ++k)
        if (actif(choix[k])) return bases[k];
    return -1;
}

// Marks a kernel button that took part in a detection; the mark stays.
void marquer_rouge(GtkCheckButton* b) {
    GdkColor rouge;
    if (!gdk_color_parse("red", &rouge)) {
        std::printf("Erreur color\n");
        return;
    }
    gtk_widget_modify_fg(GTK_WIDGET(b), GTK_STATE_NORMAL, &rouge);
    gtk_widget_queue_draw(GTK_WIDGET(b));
}

}  // namespace

// Tone and colour --------------------------------------------------------

ATELIER_HANDLER(on_button_command_luminosite_clicked) {
    const double intensite = valeur(G_presentation->hscale_luminosite);
    std::printf("intensite : %f\n", intensite);
    GdkPixbuf* dst = get_sortie();
    luminosite(get_entree(), dst, intensite);
    refresh_sortie();
}

ATELIER_HANDLER(on_button_command_contraste_clicked) {
    const double facteur = valeur(G_presentation->hscale_contraste);
    std::printf("intensite : %f\n", facteur);
    GdkPixbuf* dst = get_sortie();
    contraste(get_entree(), dst, facteur);
    refresh_sortie();
}

ATELIER_HANDLER(on_button_command_niveau_gris_clicked) {
    GdkPixbuf* dst = get_sortie();
    niveau_de_gris(get_entree(), dst);
    refresh_sortie();
}

ATELIER_HANDLER(on_button_command_noir_blanc_clicked) {
    const guchar seuil = octet(G_presentation->hscale_noir_blanc);
    GdkPixbuf* dst = get_sortie();
    noir_et_blanc(get_entree(), dst, seuil);
    refresh_sortie();
}

ATELIER_HANDLER(on_button_command_pastel_clicked) {
    const guchar pas = octet(G_presentation->hscale_pastel);
    GdkPixbuf* dst = get_sortie();
    pastelliser_round(get_entree(), dst, pas);
    refresh_sortie();
}

ATELIER_HANDLER(on_button_color_quantization_clicked) {
    const Presentation* p = G_presentation;
    int niveau = 4;
    if (actif(p->radiobutton_quantiz_1))
        niveau = 1;
    else if (actif(p->radiobutton_quantiz_2))
        niveau = 2;
    else if (actif(p->radiobutton_quantiz_3))
        niveau = 3;
    GdkPixbuf* dst = get_sortie();
    color_quantization(get_entree(), dst, niveau);
    refresh_sortie();
}

// Pixelate and blur -------------------------------------------------------

ATELIER_HANDLER(on_button_command_pixeliser_clicked) {
    const int bloc = gtk_spin_button_get_value_as_int(G_presentation->spinbutton_bloc_pixeliser);
    GdkPixbuf* dst = get_sortie();
    pixeliser(get_entree(), dst, static_cast<unsigned int>(bloc));
    refresh_sortie();
}

ATELIER_HANDLER(on_button_command_blur_clicked) {
    // The blur grid's order, icons 01 to 06; the sixth is the fallback.
    static const FiltreFlou* const noyaux[NB_FLOUS - 1] = {&normal_blur, &slight_blur, &very_little_blur, &more_blur,
                                                           &gaussian_blur};
    const FiltreFlou* noyau = &gaussian_blur_canny;
    for (int k = 0; k < NB_FLOUS - 1; ++k)
        if (actif(G_presentation->radiobutton_blur[k])) {
            noyau = noyaux[k];
            break;
        }
    GdkPixbuf* dst = get_sortie();
    flou(get_entree(), dst, noyau);
    refresh_sortie();
}

// Edge detection ----------------------------------------------------------

ATELIER_HANDLER(on_button_command_contour_clicked) {
    std::printf("on_button_command_contour_clicked()\n");
    Presentation* p = G_presentation;
    Filtre liste[NB_FILTRES];
    int n = 0;
    for (int i = 0; i < NB_FILTRES; ++i) {
        if (!actif(p->checkbutton_filtre[i])) continue;
        get_filtre(i, &liste[n]);
        ++n;
        marquer_rouge(p->checkbutton_filtre[i]);
    }
    if (n == 0) {
        gtk_label_set_text(p->label_contour_msg, "Cochez un filtre !!");
        return;
    }
    GdkPixbuf* dst = get_sortie();
    GdkPixbuf* src = get_entree();
    if (n == 1) {
        if (actif(p->checkbutton_contour_max))
            contour_max(src, dst, liste);
        else
            contour(src, dst, liste);
    } else {
        contour_n(src, dst, liste, n);
    }
    refresh_sortie();
}

ATELIER_HANDLER(on_button_contour_aucune_clicked) {
    for (GtkCheckButton* b : G_presentation->checkbutton_filtre) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), FALSE);
        gtk_widget_queue_draw(GTK_WIDGET(b));
    }
}

ATELIER_HANDLER(on_button_contour_toutes_clicked) {
    // Notebook pages in order: cross, Sobel, Scharr, Prewitt A, Prewitt B,
    // Kirsch, then the three others.
    static const int plages[7][2] = {{3, 10}, {11, 18}, {19, 26}, {27, 34}, {35, 42}, {43, 50}, {0, 2}};
    const int page = gtk_notebook_get_current_page(G_presentation->notebook_contour);
    if (page < 0 || page > 6) return;
    activer_filtres(plages[page][0], plages[page][1]);
}

// Cartoon, smart blur, Canny -----------------------------------------------

ATELIER_HANDLER(on_button_command_cartoon_clicked) {
    const Presentation* p = G_presentation;
    GtkRadioButton* const choix[6] = {p->radiobutton_cartoon_croix,     p->radiobutton_cartoon_sobel,
                                      p->radiobutton_cartoon_scharr,    p->radiobutton_cartoon_prewitt_a,
                                      p->radiobutton_cartoon_prewitt_b, p->radiobutton_cartoon_kirsch};
    const int base = base_famille(choix);
    if (base < 0) return;
    appliquer_cartoon(base, base + 7);
}

ATELIER_HANDLER(on_button_command_smart_edged_blur_clicked) {
    Presentation* p = G_presentation;
    const int taille = gtk_spin_button_get_value_as_int(p->spinbutton_smart_size);
    const double sensibilite = valeur(p->hscale_smart_sensitivity);
    GtkRadioButton* const choix[6] = {p->radiobutton_smart_croix,     p->radiobutton_smart_sobel,
                                      p->radiobutton_smart_scharr,    p->radiobutton_smart_prewitt_a,
                                      p->radiobutton_smart_prewitt_b, p->radiobutton_smart_kirsch};
    int base = base_famille(choix);
    if (base < 0) base = 0;
    // Directions 0..7: north, north-west, west, south-west, south,
    // south-east, east, north-east.
    GtkCheckButton* const directions[8] = {p->checkbutton_smart_N,  p->checkbutton_smart_NO, p->checkbutton_smart_O,
                                           p->checkbutton_smart_SO, p->checkbutton_smart_S,  p->checkbutton_smart_SE,
                                           p->checkbutton_smart_E,  p->checkbutton_smart_NE};
    Filtre liste[NB_FILTRES];
    int n = 0;
    for (int d = 0; d < 8; ++d)
        if (actif(directions[d])) {
            get_filtre(base + d, &liste[n]);
            ++n;
        }
    if (n == 0) {
        gtk_label_set_text(p->label_smart_msg, "Cochez une direction !!");
        return;
    }
    GdkPixbuf* dst = get_sortie();
    filter_smart_edged_blur(get_entree(), dst, taille, sensibilite, liste, n);
    refresh_sortie();
}

ATELIER_HANDLER(on_button_command_canny_clicked) {
    Presentation* p = G_presentation;
    const double haut = valeur(p->hscale_canny_high);
    const double bas = valeur(p->hscale_canny_low);
    GtkRadioButton* const familles[6] = {p->radiobutton_canny_croix,     p->radiobutton_canny_sobel,
                                         p->radiobutton_canny_scharr,    p->radiobutton_canny_prewitt_a,
                                         p->radiobutton_canny_prewitt_b, p->radiobutton_canny_kirsch};
    // Without an active family, direction 0 of the cross gradient.
    int base = base_famille(familles);
    if (base < 0) base = BASE_CROIX;
    Filtre gradient;
    get_filtre(base, &gradient);

    // The library's order of the blur tables.
    GtkRadioButton* const lissages[6] = {p->radiobutton_canny_blur1, p->radiobutton_canny_blur2,
                                         p->radiobutton_canny_blur3, p->radiobutton_canny_blur4,
                                         p->radiobutton_canny_blur5, p->radiobutton_canny_blur6};
    static const FiltreFlou* const noyaux[6] = {&gaussian_blur_canny, &gaussian_blur, &more_blur,
                                                &normal_blur,         &slight_blur,   &very_little_blur};
    for (int k = 0; k < 6; ++k)
        if (actif(lissages[k])) {
            GdkPixbuf* dst = get_sortie();
            algorithme_canny(get_entree(), dst, noyaux[k], &gradient, static_cast<guchar>(bas),
                             static_cast<guchar>(haut));
            break;
        }
    refresh_sortie();
}
