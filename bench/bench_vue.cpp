// Timings of the zoomed view on a 12-megapixel photograph:
//   echelle/ZOOM        the display scaling of one pane's area (430 x 690
//                       screen pixels) at that zoom, no display needed
//   redraw/zoom         the real main window (three panes, 1366 x 768
//                       screen) stepping its zoom out and in around the
//                       fitted zoom, each step repainted and drawn by the X
//                       server
//   redraw/scroll-100   the three linked panes at 100 % scrolled by 40
//                       pixels, repainted and drawn
//   redraw/scroll-25    the same at 25 %
//   redraw/layout       side by side to one picture and back, each drawn
//   redraw/zoom-one     one picture filling the window, its zoom stepped
//   redraw/split-drag   the split view fitted, its divider moved by 40
//                       pixels (what a drag paints)
//   redraw/split-scroll the split view at 50 %, scrolled by 40 pixels
//   redraw/difference   the difference view fitted, its gain changed
//   redraw/changed      the three panes fitted after their pictures changed
//                       (what follows a filter, an undo or Open: the reduced
//                       copies made again), each step until drawn
// Reduced views are drawn from the cached reduced copies (made on a worker
// thread): two untimed steps make those of both states a benchmark goes
// between, and the timed ones (medians) redraw only, but redraw/changed,
// which times what the main loop draws right after a change, before the
// copies are made again. For one core: taskset -c 3 (the worker shares it).
// The window timings need a display (run under xvfb-run); without one they
// are skipped. The picture is ATELIER_BENCH_PICTURE, or
// shared/photos/bench-12mp.jpg beside the source tree.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fenetre/controle.h"
#include "fenetre/disposition.h"
#include "fenetre/installation.h"
#include "fenetre/menus.h"
#include "fenetre/echelle.h"
#include "fenetre/presentation.h"
#include "fenetre/pyramide.h"
#include "fenetre/vue.h"
#include "image/pixbuf_owner.h"
#include "banc.h"

namespace {

void echelle(benchmark::State& state, double zoom) {
    GdkPixbuf* src = photo_decodee();
    if (src == nullptr) {
        state.SkipWithError(("cannot read " + photo_banc()).c_str());
        return;
    }
    const int w = 430, h = 690;
    std::vector<std::uint8_t> dst(std::size_t(w) * h * 4);
    // The middle of the zoomed picture.
    const int x0 = std::max(0, taille_zoomee(gdk_pixbuf_get_width(src), zoom) / 2 - w / 2);
    const int y0 = std::max(0, taille_zoomee(gdk_pixbuf_get_height(src), zoom) / 2 - h / 2);
    for (auto _ : state) {
        echelle_region(src, zoom, x0, y0, w, h, dst.data(), w * 4);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK_CAPTURE(echelle, fit 0.07, 0.07)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(echelle, 0.25, 0.25)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(echelle, 0.8, 0.8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(echelle, 2, 2.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(echelle, 8, 8.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's windows, built as at start-up, the photograph in them.
struct Fenetre {
    GtkBuilder* builder = nullptr;
    Presentation* p = nullptr;
    std::string erreur;
};

Fenetre& fenetre() {
    static Fenetre f = [] {
        Fenetre f;
        if (!gtk_init_check(nullptr, nullptr)) {
            f.erreur = "no display (run under xvfb-run)";
            return f;
        }
        // The interface file and its icons are read from data/.
        if (chdir((std::string(ATELIER_SOURCE_DIR) + "/data").c_str()) != 0) {
            f.erreur = "no data/ folder";
            return f;
        }
        f.builder = gtk_builder_new();
        gtk_builder_add_from_file(f.builder, "gtk_image_example_2.24.glade", nullptr);
        gtk_builder_connect_signals(f.builder, nullptr);
        GError* e = nullptr;
        f.p = presentation_create(f.builder, photo_banc().c_str(), &e);
        if (f.p == nullptr) {
            f.erreur = e ? e->message : "cannot build the window";
            return f;
        }
        G_presentation = f.p;
        fenetre_installer(f.p, f.builder);
        G_controle = controle_create(f.p);
        gtk_widget_show_all(GTK_WIDGET(f.p->mainwindow));
        while (!gtk_widget_get_mapped(GTK_WIDGET(f.p->image2)) || gtk_events_pending()) gtk_main_iteration();
        return f;
    }();
    return f;
}

// Paints everything pending and waits until the X server has drawn it.
void peindre() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());
}

// Waits until the reduced copies being made on the worker have come, and
// paints what they change.
void attendre_niveaux() {
    while (pyramides_en_chantier() > 0) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        g_usleep(1000);
    }
    peindre();
}

// Times 'pas' (a change and its redraw) once the reduced copies of both
// states it goes between are there: two steps before, untimed.
template <typename F>
void mesurer(benchmark::State& state, F pas) {
    pas();
    pas();
    attendre_niveaux();
    for (auto _ : state) pas();
}

void redraw_zoom(benchmark::State& state) {
    Fenetre& f = fenetre();
    if (f.p == nullptr) {
        state.SkipWithError(f.erreur.c_str());
        return;
    }
    vue_zoom_ajuster(f.p->vue);
    peindre();
    const double ajuste = vue_zoom(f.p->vue, 0);
    int sens = -1;
    mesurer(state, [&] {
        vue_zoom_fixer(f.p->vue, sens < 0 ? zoom_suivant(ajuste, -1) : ajuste);
        peindre();
        sens = -sens;
    });
}
BENCHMARK(redraw_zoom)->Name("redraw/zoom")->Unit(benchmark::kMillisecond)->UseRealTime();

void redraw_defilement(benchmark::State& state, double zoom) {
    Fenetre& f = fenetre();
    if (f.p == nullptr) {
        state.SkipWithError(f.erreur.c_str());
        return;
    }
    vue_zoom_fixer(f.p->vue, zoom);
    peindre();
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(vue_defilement(f.p->vue, 0));
    double pas = 40;
    mesurer(state, [&] {
        // Linked: the three panes follow pane 0.
        gtk_adjustment_set_value(h, gtk_adjustment_get_value(h) + pas);
        peindre();
        pas = -pas;
    });
}
BENCHMARK_CAPTURE(redraw_defilement, scroll-100, 1.0)->Name("redraw/scroll-100")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(redraw_defilement, scroll-25, 0.25)->Name("redraw/scroll-25")->Unit(benchmark::kMillisecond)->UseRealTime();

void redraw_disposition(benchmark::State& state) {
    Fenetre& f = fenetre();
    if (f.p == nullptr) {
        state.SkipWithError(f.erreur.c_str());
        return;
    }
    disposition_choisir(f.p, Agencement::CoteACote);
    vue_zoom_ajuster(f.p->vue);
    peindre();
    bool seule = false;
    mesurer(state, [&] {
        seule = !seule;
        disposition_choisir(f.p, seule ? Agencement::Seule : Agencement::CoteACote);
        peindre();
    });
    disposition_choisir(f.p, Agencement::CoteACote);
    peindre();
}
BENCHMARK(redraw_disposition)->Name("redraw/layout")->Unit(benchmark::kMillisecond)->UseRealTime();

void redraw_zoom_seule(benchmark::State& state) {
    Fenetre& f = fenetre();
    if (f.p == nullptr) {
        state.SkipWithError(f.erreur.c_str());
        return;
    }
    disposition_montrer(f.p, 0);
    vue_zoom_ajuster(f.p->vue);
    peindre();
    const double ajuste = vue_zoom(f.p->vue, 0);
    int sens = -1;
    mesurer(state, [&] {
        vue_zoom_fixer(f.p->vue, sens < 0 ? zoom_suivant(ajuste, -1) : ajuste);
        peindre();
        sens = -sens;
    });
    disposition_choisir(f.p, Agencement::CoteACote);
    peindre();
}
BENCHMARK(redraw_zoom_seule)->Name("redraw/zoom-one")->Unit(benchmark::kMillisecond)->UseRealTime();

void redraw_partage(benchmark::State& state, bool defiler) {
    Fenetre& f = fenetre();
    if (f.p == nullptr) {
        state.SkipWithError(f.erreur.c_str());
        return;
    }
    disposition_paire(f.p, 1);
    disposition_comparer(f.p, Comparaison::Partage);
    if (defiler)
        vue_zoom_fixer(f.p->vue, 0.5);
    else
        vue_zoom_ajuster(f.p->vue);
    peindre();
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(vue_defilement(f.p->vue, 0));
    const double page = gtk_adjustment_get_page_size(h);
    double pas = 40;
    mesurer(state, [&] {
        if (defiler)
            gtk_adjustment_set_value(h, gtk_adjustment_get_value(h) + pas);
        else
            vue_partage(f.p->vue, true, vue_partage_position(f.p->vue) + pas / page);
        peindre();
        pas = -pas;
    });
    disposition_comparer(f.p, Comparaison::Aucune);
    disposition_choisir(f.p, Agencement::CoteACote);
    peindre();
}
BENCHMARK_CAPTURE(redraw_partage, split-drag, false)->Name("redraw/split-drag")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(redraw_partage, split-scroll, true)->Name("redraw/split-scroll")->Unit(benchmark::kMillisecond)->UseRealTime();

void redraw_difference(benchmark::State& state) {
    Fenetre& f = fenetre();
    if (f.p == nullptr) {
        state.SkipWithError(f.erreur.c_str());
        return;
    }
    disposition_paire(f.p, 1);
    disposition_comparer(f.p, Comparaison::Difference);
    vue_zoom_ajuster(f.p->vue);
    peindre();
    int gain = 1;
    mesurer(state, [&] {
        gain = gain == 1 ? 8 : 1;
        vue_gain(f.p->vue, gain);
        peindre();
    });
    disposition_comparer(f.p, Comparaison::Aucune);
    disposition_choisir(f.p, Agencement::CoteACote);
    peindre();
}
BENCHMARK(redraw_difference)->Name("redraw/difference")->Unit(benchmark::kMillisecond)->UseRealTime();

void redraw_change(benchmark::State& state) {
    Fenetre& f = fenetre();
    if (f.p == nullptr) {
        state.SkipWithError(f.erreur.c_str());
        return;
    }
    vue_zoom_ajuster(f.p->vue);
    peindre();
    mesurer(state, [&] {
        for (int i = 0; i < 3; ++i) vue_contenu_change(f.p->vue, i);
        peindre();
    });
}
BENCHMARK(redraw_change)->Name("redraw/changed")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
