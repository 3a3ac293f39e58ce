// What one filter run adds to the window's memory.
//
// Run from data/ under a display (xvfb-run), with a photograph:
//     atelier_memoire_fenetre PHOTO "FILTER OPTIONS" [RUNS]
// The program opens the windows as the application does, with PHOTO as
// picture 0, waits until they are drawn, then runs FILTER (the registry's
// fast version with OPTIONS, as atelier-cli takes them) RUNS times (default
// 1) from picture 0 into picture 1, as the filter buttons do, each run
// redrawn. It prints, in MiB: the resident set before the first run (the
// window and its three pictures), the peak during the runs above it (what
// the runs add at their worst), and what stays resident after them above it
// (the undo history keeps its copies in temporary files, not in it); the
// bytes the history keeps; the size of one picture; and the time of a run.
// The peak is the kernel's high-water mark, reset just before the runs.
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "banc_fenetre.h"
#include "fenetre/apercu.h"
#include "fenetre/controle.h"
#include "fenetre/historique.h"
#include "fenetre/presentation.h"
#include "filtres/registre.h"

namespace {

// A line "NAME: N kB" of /proc/self/status, in KiB.
long statut_ko(const std::string& nom) {
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.compare(0, nom.size() + 1, nom + ":") == 0) return std::strtol(ligne.c_str() + nom.size() + 1, nullptr, 10);
    return -1;
}

// Sets the high-water mark back to the present resident set (Linux 4.0 on).
bool remettre_pic() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.close();
    return static_cast<bool>(f);
}

void vider_evenements() {
    while (gtk_events_pending()) gtk_main_iteration();
}

double mio(long ko) { return ko / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PHOTO \"FILTER OPTIONS\" [RUNS]  (from data/, under a display)\n", argv[0]);
        return 2;
    }
    const std::string cas = argv[2];
    const int fois = argc > 3 ? std::atoi(argv[3]) : 1;
    const std::size_t espace = cas.find(' ');
    const std::string nom = cas.substr(0, espace);
    const FiltreRegistre* filtre = registre_trouver(nom.c_str());
    Reglages reglages;
    std::string message;
    if (filtre == nullptr ||
        !registre_regler_texte(*filtre, espace == std::string::npos ? "" : cas.substr(espace + 1), &reglages, &message)) {
        std::fprintf(stderr, "%s: %s\n", cas.c_str(), filtre ? message.c_str() : "no such filter");
        return 2;
    }
    const Appel appel = filtre->preparer(reglages, Version::Rapide);

    if (!demarrer_fenetre_banc(argv[1])) return 1;
    vider_evenements();

    GdkPixbuf* image = G_presentation->pixbuf0.get();
    const double image_mio =
        static_cast<double>(gdk_pixbuf_get_rowstride(image)) * gdk_pixbuf_get_height(image) / (1 << 20);
    const long avant = statut_ko("VmRSS");
    if (!remettre_pic()) std::fprintf(stderr, "warning: the peak could not be reset; it counts the start too\n");
    const gint64 debut = g_get_monotonic_time();
    for (int i = 0; i < fois; ++i) {
        if (!controle_appliquer(filtre->nom, appel)) {
            std::fprintf(stderr, "%s failed\n", cas.c_str());
            return 1;
        }
        vider_evenements();
    }
    const double ms = (g_get_monotonic_time() - debut) / 1000.0 / fois;
    const long pic = statut_ko("VmHWM");
    const long apres = statut_ko("VmRSS");
    std::printf("%s: window with its pictures %.1f MiB, peak added by %d run%s %.1f MiB, kept after %.1f MiB "
                "(undo history %.1f MiB, on the disk), picture %.1f MiB, %.0f ms a run with its redraw\n",
                cas.c_str(), mio(avant), fois, fois == 1 ? "" : "s", mio(pic - avant), mio(apres - avant),
                historique_octets(G_presentation->historique) / double(1 << 20), image_mio, ms);
    return 0;
}
