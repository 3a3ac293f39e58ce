// Responsiveness of the window while the live preview runs a slow filter.
//
// Run from data/ under a display (xvfb-run), with a photograph:
//     OMP_NUM_THREADS=1 atelier_bench_apercu PHOTO [SECONDS [FILTER [ZOOM]]]
// The program shows the windows as the application does, ticks the preview
// and, for SECONDS (default 5), drags a slider of FILTER (canny, the
// default: its high threshold; smart-blur: its sensitivity; blur-free
// brightness: "brightness"; median: its size radios in turn; morphology:
// the iterations of an opening by the 5x5 square, 1 to 4) one step every
// 100 ms while key presses go
// through the X server every 10 ms. ZOOM is "fit" (the default, the whole
// picture in each pane) or a zoom such as 1 (the pane shows a part, which
// the preview computes first when whole runs are slow). It reports how long
// each key press waited before its handler ran, the longest gap between two
// idle callbacks of the main loop, the time from each slider step to the
// first result shown for it, the time between two results shown while the
// slider moves, and the previews' times.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "banc_fenetre.h"
#include "fenetre/apercu.h"
#include "fenetre/controle.h"
#include "fenetre/presentation.h"
#include "fenetre/vue.h"

namespace {

struct Mesure {
    GdkWindow* cible = nullptr;
    std::vector<gint64> envois;   // when each key press was sent
    std::vector<double> attentes_ms;
    gint64 derniere_idle = 0;
    gint64 plus_long_trou = 0;
    int idles = 0;
    int pas = 0;
    gint64 fin = 0;
    std::vector<double> durees_ms;
    int montres_complets = 0;
    int montres_partiels = 0;
    GtkRange* curseur = nullptr;
    double bas = 0, haut = 0, pas_valeur = 1;
    std::function<void(int)> regler;  // step k of a filter without a slider
    gint64 dernier_pas = 0;  // time of the last slider step not yet answered
    std::vector<double> reponses_ms;
    std::vector<gint64> vus;  // when each result was shown
};

Mesure M;

gboolean sur_touche(GtkWidget*, GdkEventKey* ev, gpointer) {
    if (ev->keyval != GDK_KEY_F12 || M.envois.empty()) return FALSE;
    M.attentes_ms.push_back((g_get_monotonic_time() - M.envois.front()) / 1000.0);
    M.envois.erase(M.envois.begin());
    return TRUE;
}

gboolean envoyer_touche(gpointer) {
    if (g_get_monotonic_time() > M.fin) return G_SOURCE_REMOVE;
    M.envois.push_back(g_get_monotonic_time());
    gdk_test_simulate_key(M.cible, 10, 10, GDK_KEY_F12, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
    return G_SOURCE_CONTINUE;
}

gboolean glisser(gpointer) {
    if (g_get_monotonic_time() > M.fin) return G_SOURCE_REMOVE;
    if (M.regler) {
        M.regler(M.pas++);
    } else {
        const int etendue = static_cast<int>((M.haut - M.bas) / M.pas_valeur);
        gtk_range_set_value(M.curseur, M.bas + M.pas_valeur * (M.pas++ % std::max(etendue, 1)));
    }
    M.dernier_pas = g_get_monotonic_time();
    return G_SOURCE_CONTINUE;
}

gboolean au_repos(gpointer) {
    const gint64 t = g_get_monotonic_time();
    if (M.derniere_idle != 0) M.plus_long_trou = std::max(M.plus_long_trou, t - M.derniere_idle);
    M.derniere_idle = t;
    ++M.idles;
    return G_SOURCE_CONTINUE;
}

gboolean arreter(gpointer) {
    if (g_get_monotonic_time() < M.fin || apercu_en_attente(fenetre_etat().apercu)) return G_SOURCE_CONTINUE;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * (v.size() - 1))];
}

}  // namespace

int main(int argc, char* argv[]) {
    gtk_init(&argc, &argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PHOTO [SECONDS]  (from data/, under a display)\n", argv[0]);
        return 2;
    }
    const double secondes = argc > 2 ? std::atof(argv[2]) : 5.0;
    const std::string filtre = argc > 3 ? argv[3] : "canny";
    const std::string zoom = argc > 4 ? argv[4] : "fit";
    if (!demarrer_fenetre_banc(argv[1])) return 1;
    gtk_widget_show(GTK_WIDGET(G_presentation->commandwindow));
    while (gtk_events_pending()) gtk_main_iteration();

    Presentation* p = G_presentation;
    if (filtre == "canny") {
        M.curseur = GTK_RANGE(p->hscale_canny_high), M.bas = 15, M.haut = 60;
    } else if (filtre == "smart-blur") {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(p->checkbutton_smart_E), TRUE);
        M.curseur = GTK_RANGE(p->hscale_smart_sensitivity), M.bas = 5, M.haut = 60;
    } else if (filtre == "brightness") {
        M.curseur = GTK_RANGE(p->hscale_luminosite), M.bas = -100, M.haut = 100, M.pas_valeur = 5;
    } else if (filtre == "median") {
        M.regler = [p](int k) {
            const char* tailles[] = {"radiobutton_median_3", "radiobutton_median_5", "radiobutton_median_7"};
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(presentation_objet(p, tailles[k % 3])), TRUE);
        };
    } else if (filtre == "morphology") {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(presentation_objet(p, "radiobutton_morpho_ouverture")), TRUE);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(presentation_objet(p, "radiobutton_morpho_5")), TRUE);
        M.regler = [p](int k) {
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(presentation_objet(p, "spinbutton_morpho_iterations")), 1 + k % 4);
        };
    } else {
        std::fprintf(stderr, "FILTER is canny, smart-blur, brightness, median or morphology, not '%s'\n",
                     filtre.c_str());
        return 2;
    }
    if (zoom != "fit") {
        vue_zoom_fixer(p->vue, std::atof(zoom.c_str()));
        while (gtk_events_pending()) gtk_main_iteration();
    }
    apercu_set_observateur(fenetre_etat().apercu, [](GdkPixbuf*, bool complet, const GdkRectangle&) {
        M.vus.push_back(g_get_monotonic_time());
        if (M.dernier_pas != 0) {
            M.reponses_ms.push_back((g_get_monotonic_time() - M.dernier_pas) / 1000.0);
            M.dernier_pas = 0;
        }
        if (!complet) {
            ++M.montres_partiels;
            return;
        }
        ++M.montres_complets;
        M.durees_ms.push_back(apercu_compteurs(fenetre_etat().apercu).derniere_duree_us / 1000.0);
    });
    M.cible = gtk_widget_get_window(GTK_WIDGET(G_presentation->mainwindow));
    g_signal_connect(G_presentation->mainwindow, "key-press-event", G_CALLBACK(sur_touche), nullptr);
    gtk_toggle_button_set_active(apercu_case(fenetre_etat().apercu), TRUE);
    M.fin = g_get_monotonic_time() + static_cast<gint64>(secondes * 1e6);
    g_timeout_add(10, envoyer_touche, nullptr);
    g_timeout_add(100, glisser, nullptr);
    g_idle_add(au_repos, nullptr);
    g_timeout_add(50, arreter, nullptr);
    gtk_main();

    const ApercuCompteurs n = apercu_compteurs(fenetre_etat().apercu);
    const int w = gdk_pixbuf_get_width(G_presentation->pixbuf0.get());
    const int h = gdk_pixbuf_get_height(G_presentation->pixbuf0.get());
    const char* omp = g_getenv("OMP_NUM_THREADS");
    std::printf("picture %dx%d, zoom %s, OMP_NUM_THREADS=%s, %.1f s of dragging a slider of %s\n", w, h,
                zoom.c_str(), omp ? omp : "(unset)", secondes, filtre.c_str());
    std::printf("slider steps %d, preview requests %d, whole runs %d, visible-part runs %d, shown %d whole and %d "
                "parts, dropped on arrival %d\n",
                M.pas, n.demandes, n.calculs, n.zones, M.montres_complets, M.montres_partiels, n.ecartes);
    std::printf("whole run (shown ones): median %.0f ms, max %.0f ms\n", quantile(M.durees_ms, 0.5),
                quantile(M.durees_ms, 1.0));
    std::printf("slider steps answered by a result before the next step: %zu, step to first result median %.0f ms, "
                "max %.0f ms\n",
                M.reponses_ms.size(), quantile(M.reponses_ms, 0.5), quantile(M.reponses_ms, 1.0));
    // From the first result to the end of the drag (the last gap runs to
    // its end when no result came after it).
    std::vector<double> ecarts_ms;
    for (std::size_t i = 1; i < M.vus.size() && M.vus[i - 1] < M.fin; ++i)
        ecarts_ms.push_back((std::min(M.vus[i], M.fin) - M.vus[i - 1]) / 1000.0);
    if (!M.vus.empty() && M.vus.back() < M.fin) ecarts_ms.push_back((M.fin - M.vus.back()) / 1000.0);
    std::printf("between two results shown while dragging: median %.0f ms, p90 %.0f ms, max %.0f ms (%zu gaps)\n",
                quantile(ecarts_ms, 0.5), quantile(ecarts_ms, 0.9), quantile(ecarts_ms, 1.0), ecarts_ms.size());
    std::printf("key presses through the X server: %zu handled, wait median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                M.attentes_ms.size(), quantile(M.attentes_ms, 0.5), quantile(M.attentes_ms, 0.99),
                quantile(M.attentes_ms, 1.0));
    std::printf("main loop idle callbacks %d, longest gap %.2f ms\n", M.idles, M.plus_long_trou / 1000.0);
    apercu_delete(fenetre_etat().apercu);
    return 0;
}
