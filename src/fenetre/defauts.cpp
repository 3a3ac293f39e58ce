/*
 * Remembers the value that each slider, spin button and toggle of the command window's pages has
 * at installation, and adds a button that puts the page on show back to those values.
 * defauts_installer finds the notebook, records its pages and attaches the record to the window;
 * defauts_retablir later fetches it from there. Installation must come once the controls hold
 * their starting values, since whatever they show at that moment becomes the default.
 */
#include "fenetre/defauts.h"

#include <vector>

#include "fenetre/presentation.h"

namespace {

constexpr const char* CLE = "atelier-defauts";

// One control of a page and the value it started with.
struct Depart {
    // Borrowed: the record is usable only while the controls remain in the window.
    GtkWidget* widget;
    double valeur;  // a range's or spin button's value, or 1/0 for a toggle
};

struct Pages {
    GtkNotebook* carnet = nullptr;
    std::vector<std::vector<Depart>> pages;
};

// Walks the widget tree depth first. Toggle buttons are containers as well in GTK, so they must be
// tested before the container branch, or their state would be missed. Widgets of other kinds that
// hold no children are skipped.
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
    // The excluded notebook is not returned but is still searched, like any other container. With
    // a null 'exclu', the first notebook met is taken.
    if (GTK_IS_NOTEBOOK(w) && GTK_NOTEBOOK(w) != exclu) return GTK_NOTEBOOK(w);
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GtkNotebook* trouve = nullptr;
    GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* e = enfants; e != nullptr && trouve == nullptr; e = e->next) trouve = carnet_de(GTK_WIDGET(e->data), exclu);
    // Frees the list only; the children still belong to their container.
    g_list_free(enfants);
    return trouve;
}

// The command window's row of buttons (the one of Fermer).
GtkWidget* trouver_boite_boutons(GtkWidget* w) {
    if (GTK_IS_BUTTON_BOX(w)) return w;
    // Notebooks are not entered, so a row of buttons inside a page is not mistaken for the
    // window's own.
    if (!GTK_IS_CONTAINER(w) || GTK_IS_NOTEBOOK(w)) return nullptr;
    GtkWidget* trouve = nullptr;
    GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* e = enfants; e != nullptr && trouve == nullptr; e = e->next)
        trouve = trouver_boite_boutons(GTK_WIDGET(e->data));
    g_list_free(enfants);
    return trouve;
}

// Null when there is no window or nothing has been installed on it, which callers take as nothing
// to restore.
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
    // The window now owns the record: it is deleted with the window, or when a second installation
    // replaces it. It is filled in afterwards through the same pointer.
    g_object_set_data_full(G_OBJECT(p->commandwindow), CLE, pg, [](gpointer d) { delete static_cast<Pages*>(d); });
    const int n = gtk_notebook_get_n_pages(carnet);
    // Entry i of the record is page i of the notebook, and the button relies on this when it
    // passes the current page's number. Pages moved or inserted later would no longer match.
    for (int i = 0; i < n; ++i) {
        GtkWidget* page = gtk_notebook_get_nth_page(carnet, i);
        std::vector<Depart> departs;
        relever(page, departs);
        pg->pages.push_back(std::move(departs));
    }
    // One button beside Fermer, for the page on show: the pages keep their
    // height (each shows its buttons whole on a small screen).
    GtkWidget* boite = trouver_boite_boutons(GTK_WIDGET(p->commandwindow));
    // Without a row of buttons, the values stay recorded and defauts_retablir still works when
    // called directly.
    if (boite == nullptr) return;
    GtkWidget* bouton = gtk_button_new_with_mnemonic("_Valeurs par défaut");
    gtk_widget_set_tooltip_text(bouton, "Les réglages de la page affichée comme au démarrage");
    // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast. 'p'
    // is passed as it is, so it must live as long as the button.
    g_signal_connect(bouton, "clicked", G_CALLBACK(+[](GtkButton*, gpointer d) {
                         auto* pr = static_cast<Presentation*>(d);
                         if (Pages* x = pages_de(pr)) defauts_retablir(pr, gtk_notebook_get_current_page(x->carnet));
                     }),
                     p);
    gtk_box_pack_start(GTK_BOX(boite), bouton, FALSE, FALSE, 0);
    if (GTK_IS_BUTTON_BOX(boite)) gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(boite), bouton, TRUE);
    gtk_widget_show(bouton);
    g_object_set_data(G_OBJECT(p->commandwindow), "atelier-bouton-defauts", bouton);
}

bool defauts_retablir(Presentation* p, int page) {
    Pages* pg = pages_de(p);
    // Also covers a notebook without pages, for which GTK gives -1 as the current page.
    if (pg == nullptr || page < 0 || page >= static_cast<int>(pg->pages.size())) return false;
    const std::vector<Depart>& departs = pg->pages[static_cast<std::size_t>(page)];
    // Choices first (an active radio button unsets its group), then values.
    for (const Depart& d : departs)
        if (GTK_IS_TOGGLE_BUTTON(d.widget) && (!GTK_IS_RADIO_BUTTON(d.widget) || d.valeur != 0))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.widget), d.valeur != 0);
    // Setting a different value emits the same signals as a move by the user, so whatever listens
    // to the control follows.
    for (const Depart& d : departs) {
        if (GTK_IS_SPIN_BUTTON(d.widget))
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(d.widget), d.valeur);
        else if (GTK_IS_RANGE(d.widget))
            gtk_range_set_value(GTK_RANGE(d.widget), d.valeur);
    }
    return true;
}
