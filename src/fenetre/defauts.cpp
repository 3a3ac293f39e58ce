#include "fenetre/defauts.h"

#include <vector>

#include "fenetre/presentation.h"

namespace {

constexpr const char* CLE = "atelier-defauts";

// One control of a page and the value it started with.
struct Depart {
    GtkWidget* widget;
    double valeur;  // a range's or spin button's value, or 1/0 for a toggle
};

struct Pages {
    GtkNotebook* carnet = nullptr;
    std::vector<std::vector<Depart>> pages;
};

void relever(GtkWidget* w, std::vector<Depart>& departs) {
    if (GTK_IS_SPIN_BUTTON(w)) {
        departs.push_back({w, gtk_spin_button_get_value(GTK_SPIN_BUTTON(w))});
    } else if (GTK_IS_RANGE(w)) {
        departs.push_back({w, gtk_range_get_value(GTK_RANGE(w))});
    } else if (GTK_IS_TOGGLE_BUTTON(w)) {
        departs.push_back({w, gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) ? 1.0 : 0.0});
    } else if (GTK_IS_CONTAINER(w)) {
        GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* e = enfants; e != nullptr; e = e->next) relever(GTK_WIDGET(e->data), departs);
        g_list_free(enfants);
    }
}

// The notebook of the command window's pages: the first one met that holds
// notebook_contour or is not it.
GtkNotebook* carnet_de(GtkWidget* w, GtkNotebook* exclu) {
    if (GTK_IS_NOTEBOOK(w) && GTK_NOTEBOOK(w) != exclu) return GTK_NOTEBOOK(w);
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GtkNotebook* trouve = nullptr;
    GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* e = enfants; e != nullptr && trouve == nullptr; e = e->next) trouve = carnet_de(GTK_WIDGET(e->data), exclu);
    g_list_free(enfants);
    return trouve;
}

// Where a page's button goes: the box the page's controls stand in.
GtkBox* boite_de(GtkWidget* page) {
    GtkWidget* w = page;
    while (GTK_IS_BIN(w) && !GTK_IS_BOX(w)) w = gtk_bin_get_child(GTK_BIN(w));
    return GTK_IS_BOX(w) ? GTK_BOX(w) : nullptr;
}

Pages* pages_de(Presentation* p) {
    return p && p->commandwindow ? static_cast<Pages*>(g_object_get_data(G_OBJECT(p->commandwindow), CLE)) : nullptr;
}

}  // namespace

void defauts_installer(Presentation* p) {
    if (p == nullptr || p->commandwindow == nullptr) return;
    GtkNotebook* carnet = carnet_de(GTK_WIDGET(p->commandwindow), p->notebook_contour);
    if (carnet == nullptr) return;
    auto* pg = new Pages();
    pg->carnet = carnet;
    g_object_set_data_full(G_OBJECT(p->commandwindow), CLE, pg, [](gpointer d) { delete static_cast<Pages*>(d); });
    const int n = gtk_notebook_get_n_pages(carnet);
    for (int i = 0; i < n; ++i) {
        GtkWidget* page = gtk_notebook_get_nth_page(carnet, i);
        std::vector<Depart> departs;
        relever(page, departs);
        pg->pages.push_back(std::move(departs));
        GtkBox* boite = boite_de(page);
        if (boite == nullptr) continue;
        GtkWidget* ligne = gtk_hbox_new(FALSE, 0);
        GtkWidget* bouton = gtk_button_new_with_mnemonic("_Valeurs par défaut");
        gtk_widget_set_tooltip_text(bouton, "Les réglages de cette page comme au démarrage");
        g_object_set_data(G_OBJECT(bouton), "atelier-page", GINT_TO_POINTER(i));
        g_signal_connect(bouton, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer d) {
                             defauts_retablir(static_cast<Presentation*>(d),
                                              GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "atelier-page")));
                         }),
                         p);
        gtk_box_pack_end(GTK_BOX(ligne), bouton, FALSE, FALSE, 4);
        gtk_box_pack_end(boite, ligne, FALSE, FALSE, 4);
        gtk_widget_show_all(ligne);
    }
}

bool defauts_retablir(Presentation* p, int page) {
    Pages* pg = pages_de(p);
    if (pg == nullptr || page < 0 || page >= static_cast<int>(pg->pages.size())) return false;
    const std::vector<Depart>& departs = pg->pages[static_cast<std::size_t>(page)];
    // Choices first (an active radio button unsets its group), then values.
    for (const Depart& d : departs)
        if (GTK_IS_TOGGLE_BUTTON(d.widget) && (!GTK_IS_RADIO_BUTTON(d.widget) || d.valeur != 0))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.widget), d.valeur != 0);
    for (const Depart& d : departs) {
        if (GTK_IS_SPIN_BUTTON(d.widget))
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.widget), d.valeur);
        else if (GTK_IS_RANGE(d.widget))
            gtk_range_set_value(GTK_RANGE(d.widget), d.valeur);
    }
    return true;
}
