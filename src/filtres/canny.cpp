// Canny edge detector, fast version. Smoothing, gradient and suppression
// compute every pixel on its own, so they run in parallel over rows with the
// floating-point operations of each pixel in the reference's order; the
// tracing is sequential, and its painted set does not depend on the order
// in which pixels are walked.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/canny_etapes.h"
#include "image/pixbuf_io.h"
#include "image/pixbuf_owner.h"
#include "filtres/reference.h"
#include "filtres/traces.h"

namespace {

// Cuts a channel sum to 0..255, then truncates it toward zero.
inline guchar canal(double v) {
    if (v < 0.0) v = 0.0;
    if (v > 255.0) v = 255.0;
    return static_cast<guchar>(v);
}

inline int classe_de(double theta) {
    if (theta == 0.0) return 0;
    if (theta == 45.0) return 45;
    if (theta == 135.0) return 135;
    if (theta == 90.0) return 90;
    return CANNY_SANS_DIRECTION;
}

inline void peindre_blanc(const PixView& d, int x, int y) {
    if (!d.inside(x, y)) return;
    guchar* p = d.at(x, y);
    p[0] = p[1] = p[2] = 255;
}

// Follows the edge through (x, y): paints every pixel reachable by the
// continuation neighbours that is a maximum above the low threshold. A pixel
// is marked when it is put on the (heap) stack, so each is handled once and
// the stack never holds more than the picture's pixels.
// Grille gives: index(x, y), classe(i), arret(i) (maxima 0 or gradient not
// above the threshold), suivable(i) (maxima 1 and not marked), marquer(i).
template <class Grille>
void tracer(Grille& g, const PixView& d, int x, int y, int w, int h, std::vector<std::pair<int, int>>& pile) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const std::size_t i0 = g.index(x, y);
    if (g.arret(i0)) return;
    peindre_blanc(d, x, y);
    g.marquer(i0);
    pile.clear();
    pile.emplace_back(x, y);
    while (!pile.empty()) {
        const auto [px, py] = pile.back();
        pile.pop_back();
        int dx[2], dy[2];
        if (!canny_voisins_suite(g.classe(g.index(px, py)), &dx[0], &dy[0], &dx[1], &dy[1])) continue;
        // The second neighbour goes first onto the stack, so that the walk
        // goes on from the first; any order paints the same set.
        for (int j = 1; j >= 0; --j) {
            const int nx = px + dx[j], ny = py + dy[j];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const std::size_t n = g.index(nx, ny);
            if (!g.suivable(n) || g.arret(n)) continue;
            peindre_blanc(d, nx, ny);
            g.marquer(n);
            pile.emplace_back(nx, ny);
        }
    }
}

// The arrays of walk's interface: columns, [x * h + y].
struct GrilleColonnes {
    int h;
    const double* theta;
    const double* gradient;
    const int* maxima;
    int* marks;
    double seuil;
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(x) * h + y; }
    int classe(std::size_t i) const { return classe_de(theta[i]); }
    bool arret(std::size_t i) const { return maxima[i] == 0 || !(gradient[i] > seuil); }
    bool suivable(std::size_t i) const { return maxima[i] == 1 && marks[i] == 0; }
    void marquer(std::size_t i) { marks[i] = 1; }
};

// Classes are kept in one byte each: the class divided by 45, or
// SANS_CLASSE.
constexpr unsigned char SANS_CLASSE = 255;
inline unsigned char code_classe(int classe) {
    return classe == CANNY_SANS_DIRECTION ? SANS_CLASSE : static_cast<unsigned char>(classe / 45);
}
inline int classe_du_code(unsigned char code) { return code == SANS_CLASSE ? CANNY_SANS_DIRECTION : code * 45; }

// State of a pixel for the tracing, one byte: a maximum, a maximum above
// the low threshold (where a walk may go), a seed (above both thresholds),
// already marked.
constexpr unsigned char MAXIMUM = 1, SUIVABLE = 2, MARQUE = 4, GRAINE = 8;

// The detector's own compact work arrays, in rows [y * w + x]: class,
// magnitude, grey level of the smoothed picture, tracing state (marks
// included). They are left uninitialised: every pass writes all of its
// array before the next reads it, and the first writes, made in parallel,
// spread the page faults over the threads.
struct Travail {
    std::unique_ptr<unsigned char[]> classe;
    std::unique_ptr<double[]> gradient;
    std::unique_ptr<unsigned char[]> gris, etat;

    bool allouer(std::size_t n) {
        const char* quoi = "Erreur allocation memoire pout theta";
        try {
            classe = std::make_unique_for_overwrite<unsigned char[]>(n);
            quoi = "Erreur allocation memoire pout gradient";
            gradient = std::make_unique_for_overwrite<double[]>(n);
            gris = std::make_unique_for_overwrite<unsigned char[]>(n);
            quoi = "Erreur allocation memoire pout maxima";
            etat = std::make_unique_for_overwrite<unsigned char[]>(n);
            return true;
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            std::perror(quoi);
            return false;
        }
    }
};

struct GrilleLignes {
    int w;
    Travail* t;
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * w + x; }
    int classe(std::size_t i) const { return classe_du_code(t->classe[i]); }
    bool arret(std::size_t i) const { return (t->etat[i] & SUIVABLE) == 0; }
    bool suivable(std::size_t i) const { return (t->etat[i] & (MAXIMUM | MARQUE)) == MAXIMUM; }
    void marquer(std::size_t i) { t->etat[i] |= MARQUE; }
};

// Smoothing: table[(k * 5 + l) * 256 + v] is (v x weight) x facteur, the
// very term the reference forms, so each sum adds the same values in its
// order. Inside, four pixels are summed side by side so that their twelve
// independent sums overlap in the pipeline. Also keeps each smoothed
// pixel's grey level.
void lisser(const PixView& s, const PixView& l, const FiltreFlou& noyau, double facteur, Travail& t) {
    // One row of 256 terms per distinct weight (six for gaussian_blur_canny),
    // so that the table stays in the first-level cache.
    std::vector<double> table;
    int ligne[25];
    std::vector<double> poids;
    for (int k = 0; k < 5; ++k)
        for (int m = 0; m < 5; ++m) {
            const double p = noyau[k][m];
            int j = 0;
            while (j < static_cast<int>(poids.size()) && std::memcmp(&poids[j], &p, sizeof p) != 0) ++j;
            if (j == static_cast<int>(poids.size())) {
                poids.push_back(p);
                for (int v = 0; v < 256; ++v) table.push_back((v * p) * facteur);
            }
            ligne[k * 5 + m] = j * 256;
        }
    const double* tab = table.data();
    const double* terme[25];
    for (int j = 0; j < 25; ++j) terme[j] = tab + ligne[j];
    const int w = s.width, h = s.height;
    auto ecrire = [&](int x, int y, double ar, double ag, double ab) {
        guchar* q = l.at(x, y);
        q[0] = canal(ar);
        q[1] = canal(ag);
        q[2] = canal(ab);
        t.gris[static_cast<std::size_t>(y) * w + x] = static_cast<guchar>((q[0] + q[1] + q[2]) / 3);
    };
    // Pixel with some neighbours outside: those terms are skipped.
    auto bord = [&](int x, int y) {
        double ar = 0.0, ag = 0.0, ab = 0.0;
        for (int k = 0; k < 5; ++k)
            for (int m = 0; m < 5; ++m) {
                if (!s.inside(x + k - 2, y + m - 2)) continue;
                const guchar* p = s.at(x + k - 2, y + m - 2);
                const double* tkm = terme[k * 5 + m];
                ar += tkm[p[0]];
                ag += tkm[p[1]];
                ab += tkm[p[2]];
            }
        ecrire(x, y, ar, ag, ab);
    };
    const int bpp = s.bpp;
#pragma omp parallel for schedule(dynamic, 16)
    for (int y = 0; y < h; ++y) {
        if (y < 2 || y >= h - 2) {
            for (int x = 0; x < w; ++x) bord(x, y);
            continue;
        }
        int x = 0;
        for (; x < 2 && x < w; ++x) bord(x, y);
        for (; x + 4 <= w - 2; x += 4) {
            double a[4][3] = {};
            for (int k = 0; k < 5; ++k) {
                const guchar* p = s.at(x + k - 2, y - 2);
                for (int m = 0; m < 5; ++m, p += s.rowstride) {
                    const double* tk = terme[k * 5 + m];
                    for (int i = 0; i < 4; ++i)
                        for (int c = 0; c < 3; ++c) a[i][c] += tk[p[i * bpp + c]];
                }
            }
            for (int i = 0; i < 4; ++i) ecrire(x + i, y, a[i][0], a[i][1], a[i][2]);
        }
        for (; x < w; ++x) bord(x, y);
    }
}

// Gradient magnitude and direction class of every pixel, and the direction
// picture. Inside, four pixels side by side as in the smoothing.
void gradient_et_directions(const Filtre& f, int w, int h, Travail& t, const PixView& dir) {
    double a[3][3], b[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            a[r][c] = static_cast<double>(f[2 - r][c]);
            b[r][c] = static_cast<double>(f[c][r]);
        }
    const guchar* gris = t.gris.get();
    auto ecrire = [&](int x, int y, double s1, double s2) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        t.gradient[i] = std::sqrt(s1 * s1 + s2 * s2);
        const int classe = canny_classe_rapide(s1, s2);
        t.classe[i] = code_classe(classe);
        guchar* q = dir.at(x, y);
        canny_couleur(classe, &q[0], &q[1], &q[2]);
    };
    auto bord = [&](int x, int y) {
        double s1 = 0.0, s2 = 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const int vx = x + r - 1, vy = y + c - 1;
                if (vx < 0 || vy < 0 || vx >= w || vy >= h) continue;
                const int g = gris[static_cast<std::size_t>(vy) * w + vx];
                s1 += g * a[r][c];
                s2 += g * b[r][c];
            }
        ecrire(x, y, s1, s2);
    };
#pragma omp parallel for schedule(dynamic, 16)
    for (int y = 0; y < h; ++y) {
        if (y < 1 || y >= h - 1) {
            for (int x = 0; x < w; ++x) bord(x, y);
            continue;
        }
        int x = 0;
        for (; x < 1 && x < w; ++x) bord(x, y);
        for (; x + 4 <= w - 1; x += 4) {
            double s1[4] = {}, s2[4] = {};
            for (int r = 0; r < 3; ++r) {
                const guchar* g = gris + static_cast<std::size_t>(y - 1) * w + (x + r - 1);
                for (int c = 0; c < 3; ++c, g += w)
                    for (int i = 0; i < 4; ++i) {
                        s1[i] += g[i] * a[r][c];
                        s2[i] += g[i] * b[r][c];
                    }
            }
            for (int i = 0; i < 4; ++i) ecrire(x + i, y, s1[i], s2[i]);
        }
        for (; x < w; ++x) bord(x, y);
    }
}

// Non-maximum suppression: a pixel survives when its magnitude is strictly
// above that of each neighbour across its direction that lies inside the
// picture, and at least one does. Also sets the tracing state, seeds
// included, and counts the pixels a walk may go through.
std::size_t supprimer_non_maxima(int w, int h, Travail& t, double bas, double haut) {
    std::size_t suivables = 0;
#pragma omp parallel for schedule(dynamic, 16) reduction(+ : suivables)
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            int dx[2], dy[2];
            bool maximum = false;
            const double g = t.gradient[i];
            if (canny_voisins_travers(classe_du_code(t.classe[i]), &dx[0], &dy[0], &dx[1], &dy[1])) {
                bool un_voisin = false, plus_grand = true;
                for (int j = 0; j < 2; ++j) {
                    const int vx = x + dx[j], vy = y + dy[j];
                    if (vx < 0 || vy < 0 || vx >= w || vy >= h) continue;
                    un_voisin = true;
                    if (!(g > t.gradient[static_cast<std::size_t>(vy) * w + vx])) plus_grand = false;
                }
                maximum = un_voisin && plus_grand;
            }
            const bool suivable = maximum && g > bas;
            t.etat[i] = (maximum ? MAXIMUM : 0) | (suivable ? SUIVABLE : 0) | (suivable && g > haut ? GRAINE : 0);
            suivables += suivable;
        }
    }
    return suivables;
}

// The third debug picture: the direction colours of the maxima, black
// elsewhere.
void peindre_maxima(int w, int h, const Travail& t, const PixView& dir, const PixView& max) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        const guchar* p = dir.at(0, y);
        guchar* q = max.at(0, y);
        const unsigned char* e = t.etat.get() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x, p += 3, q += 3) {
            const bool garde = (e[x] & MAXIMUM) != 0;
            q[0] = garde ? p[0] : 0;
            q[1] = garde ? p[1] : 0;
            q[2] = garde ? p[2] : 0;
        }
    }
}

// Paints black the destination pixels that the source shares with it.
void effacer(const PixView& d, int w, int h) {
    const int lw = w < d.width ? w : d.width;
    const int lh = h < d.height ? h : d.height;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < lh; ++y) {
        guchar* q = d.at(0, y);
        for (int x = 0; x < lw; ++x, q += d.bpp) q[0] = q[1] = q[2] = 0;
    }
}

// Writes a debug picture while the caller goes on; a picture that cannot be
// written is skipped, as the folder may well not exist. Nothing is written
// when the calling thread has its traces off.
class EcritureDeFond {
public:
    EcritureDeFond() = default;
    EcritureDeFond(const EcritureDeFond&) = delete;
    EcritureDeFond& operator=(const EcritureDeFond&) = delete;
    ~EcritureDeFond() { attendre(); }
    void lancer(GdkPixbuf* image, const char* nom) {
        attendre();
        if (!filtres_traces_actives()) return;  // a preview writes no files
        try {
            fil_ = std::thread([image, nom] { gdkpixbuf_ecrire_fichier_jpeg(image, nom); });
        } catch (const std::system_error&) {
            gdkpixbuf_ecrire_fichier_jpeg(image, nom);  // no thread to spare: write it now
        }
    }
    void attendre() {
        if (fil_.joinable()) fil_.join();
    }

private:
    std::thread fil_;
};

}  // namespace

void algorithme_canny(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau_flou, const Filtre* filtre,
                      guchar seuil_bas, guchar seuil_haut) {
    const PixView s(src);
    if (!s.valid()) return;
    const int w = s.width, h = s.height;

    // Without memory the destination is left as it was.
    Travail t;
    if (!t.allouer(static_cast<std::size_t>(w) * h)) return;
    PixbufPtr lisse = pixbuf_rgb_new(w, h);
    PixbufPtr directions = pixbuf_rgb_new(w, h);
    PixbufPtr maxima = pixbuf_rgb_new(w, h);
    if (!lisse || !directions || !maxima) {
        std::fprintf(stderr, "Erreur allocation memoire pour les images de travail %dx%d\n", w, h);
        return;
    }
    const PixView l(lisse.get()), dir(directions.get()), max(maxima.get());

    const double somme = somme_filtre_flou(*noyau_flou);
    filtres_trace("Normalisation du filtre blur : sum=%f\n", somme);
    const double facteur = 1.0 / somme;

    // Each debug picture is encoded in the background while the next stages
    // run; the maxima get their own picture so that the directions need not
    // wait for their encoder. The writers are joined before the pictures go.
    EcritureDeFond fichier1, fichier2, fichier3;
    lisser(s, l, *noyau_flou, facteur, t);
    fichier1.lancer(lisse.get(), CANNY_FICHIER_LISSAGE);
    gradient_et_directions(*filtre, w, h, t, dir);
    fichier2.lancer(directions.get(), CANNY_FICHIER_DIRECTIONS);
    const std::size_t suivables = supprimer_non_maxima(w, h, t, seuil_bas, seuil_haut);
    peindre_maxima(w, h, t, dir, max);
    fichier3.lancer(maxima.get(), CANNY_FICHIER_MAXIMA);

    // Each pixel enters the tracing stack at most once: with room for all
    // that may, the tracing cannot run out of memory half way.
    std::vector<std::pair<int, int>> pile;
    try {
        pile.reserve(suivables);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        std::perror("Erreur allocation memoire pout maxima");
        return;
    }
    const PixView d(dst);
    effacer(d, w, h);
    GrilleLignes grille{w, &t};
    const std::size_t n = static_cast<std::size_t>(w) * h;
    const unsigned char* etat = t.etat.get();
    for (std::size_t i = 0; i < n; ++i) {
        // Eight pixels at a time past the stretches without seeds.
        if (i % 8 == 0 && i + 8 <= n) {
            std::uint64_t huit;
            std::memcpy(&huit, etat + i, 8);
            if ((huit & (GRAINE * 0x0101010101010101ull)) == 0) {
                i += 7;
                continue;
            }
        }
        // A marked seed has been painted with all it reaches already.
        if ((etat[i] & (GRAINE | MARQUE)) != GRAINE) continue;
        tracer(grille, d, static_cast<int>(i % w), static_cast<int>(i / w), w, h, pile);
    }
}

void walk(GdkPixbuf* dst, int x, int y, int w, int h, const double* theta, const double* gradient, const int* maxima,
          int* marks, guchar seuil_bas) {
    GrilleColonnes grille{h, theta, gradient, maxima, marks, static_cast<double>(seuil_bas)};
    std::vector<std::pair<int, int>> pile;
    tracer(grille, PixView(dst), x, y, w, h, pile);
}

void noise_reduction(GdkPixbuf* src, GdkPixbuf* dst) {
    // In place, later pixels read neighbours already replaced: that result
    // is the reference's own.
    if (src == dst) {
        reference::noise_reduction(src, dst);
        return;
    }
    const PixView s(src), d(dst);
    if (!s.valid()) return;
    const FiltreFlou& noyau = CANNY_NOYAU_NOISE_REDUCTION;
    const double facteur = 1.0 / somme_filtre_flou(noyau);
    const int w = s.width, h = s.height;
    const int lw = w < d.width ? w : d.width;
    const int lh = h < d.height ? h : d.height;
#pragma omp parallel for schedule(dynamic, 8)
    for (int y = 0; y < lh; ++y) {
        for (int x = 0; x < lw; ++x) {
            // Products and sums are small integers: exact in any order.
            double ar = 0.0, ag = 0.0, ab = 0.0;
            for (int k = 0; k < 5; ++k)
                for (int m = 0; m < 5; ++m) {
                    if (!s.inside(x + k - 2, y + m - 2)) continue;
                    const guchar* p = s.at(x + k - 2, y + m - 2);
                    ar += p[0] * noyau[k][m];
                    ag += p[1] * noyau[k][m];
                    ab += p[2] * noyau[k][m];
                }
            guchar* q = d.at(x, y);
            q[0] = canal(ar * facteur);
            q[1] = canal(ag * facteur);
            q[2] = canal(ab * facteur);
        }
    }
}
