// Draws the icons that stand beside the kernel buttons of the command window:
// img/blur01.png .. img/blur06.png for the six blur kernels (in the order of
// the blur choice) and img/f00.png .. img/f50.png for the 3x3 kernels 0..50.
// Each icon shows the kernel's weights as a grid of cells: positive weights in
// warm shades, negative in cool ones, zero in grey, the shade's strength
// growing with the weight's magnitude relative to the kernel's largest one.
//
// With a second argument, also the program's own icon: the Sobel kernel's
// grid at 64x64, for the desktop menus.
//
// Usage: make_icons OUTPUT_FOLDER [APP_ICON]   (normally data/img data/atelier.png)

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "filtres/noyaux.h"
#include "filtres/registre.h"
#include "image/pixbuf_io.h"
#include "image/pixbuf_owner.h"

namespace {

// Icons sit beside 40x57 buttons: 57 pixels high, square.
constexpr int ICON_SIZE = 57;

struct Couleur {
    guchar r, g, b;
};

constexpr Couleur FOND = {236, 236, 236};
constexpr Couleur TRAIT = {70, 70, 70};
constexpr Couleur ZERO = {190, 190, 190};
constexpr Couleur CHAUD = {205, 35, 10};  // strongest positive weight
constexpr Couleur FROID = {20, 70, 215};  // strongest negative weight

guchar melange(guchar a, guchar b, double t) { return static_cast<guchar>(std::lround(a + (b - a) * t)); }

// Cell colour of weight w in a kernel whose largest magnitude is max_abs. The
// shade starts a quarter of the way from grey so that small weights stay
// distinguishable from zero.
Couleur couleur_poids(double w, double max_abs) {
    if (w == 0.0 || max_abs == 0.0) return ZERO;
    const double t = 0.25 + 0.75 * std::fabs(w) / max_abs;
    const Couleur cible = w > 0 ? CHAUD : FROID;
    return {melange(ZERO.r, cible.r, t), melange(ZERO.g, cible.g, t), melange(ZERO.b, cible.b, t)};
}

void remplir(const PixView& v, int x0, int y0, int w, int h, Couleur c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            guchar* p = v.at(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
}

// Draws an n x n kernel given as poids[i * n + j] = K[i][j]. When a kernel is
// applied, its first index runs along x and its second along y, so cell
// [i][j] is drawn at column i, row j: the icon shows the weights as they lie
// over the picture, not as the table is written in the source.
PixbufPtr dessiner_noyau(const std::vector<double>& poids, int n) {
    PixbufPtr icone = pixbuf_rgb_new(ICON_SIZE, ICON_SIZE);
    if (!icone) return icone;
    const PixView v(icone.get());
    remplir(v, 0, 0, ICON_SIZE, ICON_SIZE, FOND);

    double max_abs = 0.0;
    for (double w : poids) max_abs = std::max(max_abs, std::fabs(w));

    // n cells and n + 1 one-pixel lines, centred in the icon.
    const int cellule = (ICON_SIZE - (n + 1)) / n;
    const int cote = n * cellule + n + 1;
    const int origine = (ICON_SIZE - cote) / 2;
    remplir(v, origine, origine, cote, cote, TRAIT);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int x = origine + 1 + i * (cellule + 1);
            const int y = origine + 1 + j * (cellule + 1);
            remplir(v, x, y, cellule, cellule, couleur_poids(poids[i * n + j], max_abs));
        }
    return icone;
}

bool ecrire(GdkPixbuf* icone, const std::string& chemin) {
    GError* erreur = nullptr;
    if (icone == nullptr || !gdkpixbuf_ecrire_fichier(icone, chemin.c_str(), "png", nullptr, nullptr, &erreur)) {
        std::fprintf(stderr, "make_icons: %s\n", erreur ? erreur->message : ("cannot write " + chemin).c_str());
        g_clear_error(&erreur);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_icons OUTPUT_FOLDER [APP_ICON]\n");
        return 2;
    }
    const std::string dossier = argv[1];

    // In the order of the blur choice: blur01.png is normal_blur, etc.
    const std::vector<FlouNomme>& flous = registre_flous();
    bool ok = true;
    for (std::size_t k = 0; k < flous.size(); ++k) {
        std::vector<double> poids;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) poids.push_back((*flous[k].table)[i][j]);
        char nom[32];
        std::snprintf(nom, sizeof nom, "/blur%02d.png", static_cast<int>(k) + 1);
        ok = ecrire(dessiner_noyau(poids, 5).get(), dossier + nom) && ok;
    }
    for (int id = 0; id < NB_FILTRES; ++id) {
        Filtre f = {};
        get_filtre(id, &f);
        std::vector<double> poids;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) poids.push_back(f[i][j]);
        char nom[32];
        std::snprintf(nom, sizeof nom, "/f%02d.png", id);
        ok = ecrire(dessiner_noyau(poids, 3).get(), dossier + nom) && ok;
    }
    if (argc == 3) {
        Filtre f = {};
        get_filtre(BASE_SOBEL, &f);
        std::vector<double> poids;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) poids.push_back(f[i][j]);
        PixbufPtr icone(gdk_pixbuf_scale_simple(dessiner_noyau(poids, 3).get(), 64, 64, GDK_INTERP_NEAREST));
        ok = icone && ecrire(icone.get(), argv[2]) && ok;
    }
    return ok ? 0 : 1;
}
