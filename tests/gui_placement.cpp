// Where the windows open and what the command window shows without
// scrolling, on the test's screen (1366 x 768 under xvfb-run).
#include <vector>

#include "fenetre/placement.h"
#include "gui_attente.h"
#include "gui_fixture.h"

namespace {

bool overlap(const GdkRectangle& a, const GdkRectangle& b) {
    GdkRectangle i;
    return gdk_rectangle_intersect(&a, &b, &i);
}

bool inside(const GdkRectangle& inner, const GdkRectangle& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::string text(const GdkRectangle& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

// Every plain push button under 'w' (not the check and radio buttons).
void push_buttons(GtkWidget* w, std::vector<GtkWidget*>& out) {
    if (G_OBJECT_TYPE(w) == GTK_TYPE_BUTTON) out.push_back(w);
    if (GTK_IS_CONTAINER(w)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(w));
        for (GList* l = children; l != nullptr; l = l->next) push_buttons(GTK_WIDGET(l->data), out);
        g_list_free(children);
    }
}

}  // namespace

class Placement : public Atelier {
protected:
    void show_both() {
        start(test_photo_path("chelsea.png"));
        ASSERT_FALSE(HasFatalFailure());
        // As the program does at start-up, then the command menu item.
        gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
        gtk_widget_show(GTK_WIDGET(p_->commandwindow));
        ASSERT_TRUE(wait_until([&] {
            GdkRectangle a, b;
            return placement_cadres(p_, &a, &b);
        }));
        pump_events();
        gdk_window_process_all_updates();
        pump_events();
    }
    // The part of 'w' on screen, clipped by every scrolled view above it;
    // its full rectangle in the toplevel's coordinates.
    bool fully_visible(GtkWidget* w, std::string* why) {
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        GtkWidget* top = gtk_widget_get_toplevel(w);
        gint x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y)) {
            *why = "not laid out";
            return false;
        }
        const GdkRectangle r = {x, y, a.width, a.height};
        GtkAllocation ta;
        gtk_widget_get_allocation(top, &ta);
        if (!inside(r, GdkRectangle{0, 0, ta.width, ta.height})) {
            *why = "at " + text(r) + ", outside the window " + text(GdkRectangle{0, 0, ta.width, ta.height});
            return false;
        }
        for (GtkWidget* p = gtk_widget_get_parent(w); p != nullptr; p = gtk_widget_get_parent(p)) {
            if (!GTK_IS_VIEWPORT(p)) continue;
            gint vx = 0, vy = 0;
            gtk_widget_translate_coordinates(w, p, 0, 0, &vx, &vy);
            GtkAllocation va;
            gtk_widget_get_allocation(p, &va);
            if (!inside(GdkRectangle{vx, vy, a.width, a.height}, GdkRectangle{0, 0, va.width, va.height})) {
                *why = "scrolled out of view: at " + text(GdkRectangle{vx, vy, a.width, a.height}) + " in a view of " +
                       text(GdkRectangle{0, 0, va.width, va.height});
                return false;
            }
        }
        return true;
    }
};

// Both windows side by side on the screen, without overlapping; the main
// window takes the width that the command window leaves.
TEST_F(Placement, WindowsSideBySideWithoutOverlap) {
    show_both();
    ASSERT_FALSE(HasFatalFailure());
    GdkRectangle principale, commandes;
    ASSERT_TRUE(placement_cadres(p_, &principale, &commandes));
    const GdkRectangle zone = placement_zone_travail(GTK_WIDGET(p_->mainwindow));
    EXPECT_FALSE(overlap(principale, commandes)) << "main " << text(principale) << ", commands " << text(commandes);
    EXPECT_TRUE(inside(principale, zone)) << text(principale) << " in " << text(zone);
    EXPECT_TRUE(inside(commandes, zone)) << text(commandes) << " in " << text(zone);
    EXPECT_GE(commandes.x, principale.x + principale.width) << "the command window is at the right";
    // Together they fill the width: nothing is lost beside them.
    EXPECT_GE(principale.width + commandes.width, zone.width - 8);
    EXPECT_GE(principale.height, zone.height - 40);
    // The fitted picture grew with the window: the whole photograph shows.
    GdkRectangle z;
    ASSERT_TRUE(presentation_zone_visible(1, &z));
    EXPECT_EQ(z.width, 451);
    EXPECT_EQ(z.height, 300);
}

// Every page of the command window shows its push buttons without
// scrolling, and every kernel check box stands right beside its icon.
TEST_F(Placement, EveryPageShowsItsButtons) {
    show_both();
    ASSERT_FALSE(HasFatalFailure());
    GtkNotebook* pages = GTK_NOTEBOOK(object("notebook_commandes"));
    ASSERT_NE(pages, nullptr);
    const int n = gtk_notebook_get_n_pages(pages);
    ASSERT_GE(n, 6);
    for (int k = 0; k < n; ++k) {
        gtk_notebook_set_current_page(pages, k);
        pump_events();
        GtkWidget* page = gtk_notebook_get_nth_page(pages, k);
        const char* label = gtk_notebook_get_tab_label_text(pages, page);
        std::vector<GtkWidget*> buttons;
        push_buttons(page, buttons);
        EXPECT_FALSE(buttons.empty()) << label;
        for (GtkWidget* b : buttons) {
            std::string why;
            EXPECT_TRUE(fully_visible(b, &why)) << "page " << label << ", button '" << gtk_button_get_label(GTK_BUTTON(b))
                                                << "': " << why;
        }
    }
    // The close button under the pages, too.
    std::string why;
    EXPECT_TRUE(fully_visible(GTK_WIDGET(object("button_command_fermer")), &why)) << why;

    gtk_notebook_set_current_page(pages, 2);  // Contours
    for (int page = 0; page < 7; ++page) {
        gtk_notebook_set_current_page(p_->notebook_contour, page);
        pump_events();
        for (GtkCheckButton* c : p_->checkbutton_filtre) {
            if (!gtk_widget_get_mapped(GTK_WIDGET(c))) continue;
            GtkWidget* table = gtk_widget_get_parent(GTK_WIDGET(c));
            // The icon is the table's child on the same row, column 1.
            guint top = 0;
            gtk_container_child_get(GTK_CONTAINER(table), GTK_WIDGET(c), "top-attach", &top, nullptr);
            GtkWidget* icon = nullptr;
            GList* children = gtk_container_get_children(GTK_CONTAINER(table));
            for (GList* l = children; l != nullptr; l = l->next) {
                guint t = 0, left = 0;
                gtk_container_child_get(GTK_CONTAINER(table), GTK_WIDGET(l->data), "top-attach", &t, "left-attach",
                                        &left, nullptr);
                if (t == top && left == 1) icon = GTK_WIDGET(l->data);
            }
            g_list_free(children);
            ASSERT_NE(icon, nullptr);
            GtkAllocation ca, ia;
            gtk_widget_get_allocation(GTK_WIDGET(c), &ca);
            gtk_widget_get_allocation(icon, &ia);
            EXPECT_LE(ia.x - (ca.x + ca.width), 8) << "page " << page << " row " << top << ": check box ends at "
                                                    << ca.x + ca.width << ", its icon starts at " << ia.x;
            EXPECT_LE(ca.width, 48) << "page " << page << " row " << top;
        }
        for (const char* id : {"button_contour_toutes", "button_contour_aucune", "button_command_contour"}) {
            EXPECT_TRUE(fully_visible(GTK_WIDGET(object(id)), &why)) << "kernel page " << page << ", " << id << ": " << why;
        }
    }
}

// On any screen the two windows share the work area's width without
// overlapping, frames included, and the main window takes what grows.
struct CalculCase {
    const char* label;
    GdkRectangle zone;
    int naturelle;  // the command window's natural width
    CadreFenetre cadre;
    int largeur_commandes;  // expected
};

class PlacementArithmetic : public ::testing::TestWithParam<CalculCase> {};

TEST_P(PlacementArithmetic, SideBySideInTheWorkArea) {
    const CalculCase& t = GetParam();
    const Disposition d = placement_calculer(t.zone, t.naturelle, t.cadre);
    // On screen each window takes its contents and its frame.
    const GdkRectangle p = {d.principale.x, d.principale.y, d.principale.width + t.cadre.largeur,
                            d.principale.height + t.cadre.hauteur};
    const GdkRectangle c = {d.commandes.x, d.commandes.y, d.commandes.width + t.cadre.largeur,
                            d.commandes.height + t.cadre.hauteur};
    EXPECT_FALSE(overlap(p, c)) << t.label << ": main " << text(p) << ", commands " << text(c);
    EXPECT_TRUE(inside(p, t.zone)) << t.label << ": main " << text(p) << " in " << text(t.zone);
    EXPECT_TRUE(inside(c, t.zone)) << t.label << ": commands " << text(c) << " in " << text(t.zone);
    EXPECT_EQ(p.width + c.width, t.zone.width) << t.label;
    EXPECT_EQ(p.height, t.zone.height) << t.label;
    EXPECT_EQ(d.commandes.width, t.largeur_commandes) << t.label;
    EXPECT_EQ(c.x, p.x + p.width) << t.label << ": the command window at the main window's right";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementArithmetic,
    ::testing::Values(CalculCase{"1366x768, no frames", {0, 0, 1366, 768}, 494, {0, 0}, 494},
                      CalculCase{"1366x768 under a panel, framed", {0, 24, 1366, 744}, 494, {8, 30}, 494},
                      CalculCase{"1920x1080: natural width above a quarter", {0, 0, 1920, 1080}, 494, {0, 0}, 494},
                      CalculCase{"2560x1440: commands wider", {0, 0, 2560, 1440}, 494, {4, 28}, 600},
                      CalculCase{"3840x2160: commands at most 600", {0, 0, 3840, 2160}, 494, {0, 0}, 600},
                      CalculCase{"second monitor", {1920, 0, 1280, 1024}, 494, {6, 26}, 494}));
