// Canny edge detector, fast version.
//
// What is computed is the reference's result; how:
// - Integers replace the doubles where the reference's doubles are exact or
//   decided by integers. The smoothing sum of channel x weight is an
//   integer S, and the reference's double sum of (channel x weight) x
//   (1 / sum) differs from S / sum by far less than 1 / sum, so its
//   truncation is the integer quotient wherever the remainder is not 0;
//   only those pixels with remainder 0 take the reference's double terms.
//   The gradient sums S1, S2 of integer grey levels and integer weights are
//   exact, so the magnitude is kept as the integer S1^2 + S2^2: the roots
//   compare as the squares do, and sqrt(m) > t is m > t^2.
// - Smoothing, gradient and suppression run row by row in one pass over
//   bands of rows, each band keeping only the last three rows of each stage;
//   the picture-sized state is one byte per pixel (class and tracing flags).
// - The tracing runs in parallel too: the painted set is the closure of the
//   seeds, whatever the order, and each pixel is claimed once by an atomic
//   mark.
// - Everything runs in one parallel region; the debug pictures are only
//   made when they are wanted and the tmp folder they go to exists.
// Kernels with weights outside these integer ranges take the reference.
#include <omp.h>

#include <algorithm>
#include <atomic>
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
#include "filtres/lissage_entier.h"
#include "filtres/reference.h"
#include "image/pixbuf_io.h"
#include "image/pixbuf_owner.h"
#include "filtres/traces.h"

namespace {

// Cuts a channel sum to 0..255, then truncates it toward zero.
inline guchar canal(double v) {
    if (v < 0.0) v = 0.0;
    if (v > 255.0) v = 255.0;
    return static_cast<guchar>(v);
}

// ---------------------------------------------------------------- walk()

inline void peindre_blanc(const PixView& d, int x, int y) {
    if (!d.inside(x, y)) return;
    guchar* p = d.at(x, y);
    p[0] = p[1] = p[2] = 255;
}

// walk() on the column arrays of its interface: depth first from (x, y),
// each pixel marked when it is put on the heap stack, so handled once.
void tracer_colonnes(const PixView& d, int x, int y, int w, int h, const double* theta, const double* gradient,
                     const int* maxima, int* marks, double seuil) {
    auto index = [h](int px, int py) { return static_cast<std::size_t>(px) * h + py; };
    auto arret = [&](std::size_t i) { return maxima[i] == 0 || !(gradient[i] > seuil); };
    if (x < 0 || y < 0 || x >= w || y >= h || arret(index(x, y))) return;
    peindre_blanc(d, x, y);
    marks[index(x, y)] = 1;
    std::vector<std::pair<int, int>> pile{{x, y}};
    while (!pile.empty()) {
        const auto [px, py] = pile.back();
        pile.pop_back();
        int dx[2], dy[2];
        if (!canny_voisins_suite(canny_classe_de_theta(theta[index(px, py)]), &dx[0], &dy[0], &dx[1], &dy[1]))
            continue;
        for (int j = 1; j >= 0; --j) {  // any order paints the same set
            const int nx = px + dx[j], ny = py + dy[j];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const std::size_t n = index(nx, ny);
            if (maxima[n] != 1 || marks[n] != 0 || arret(n)) continue;
            peindre_blanc(d, nx, ny);
            marks[n] = 1;
            pile.emplace_back(nx, ny);
        }
    }
}

// ------------------------------------------------------ the state of a pixel

// One byte per pixel: the class code in the low bits (class / 45, or
// SANS_CLASSE), then the flags.
constexpr unsigned char SANS_CLASSE = 4, INDECIS = 7, CODE = 7;
constexpr unsigned char MAXIMUM = 8;    // survives the suppression
constexpr unsigned char SUIVABLE = 16;  // a maximum above the low threshold: a walk may enter it
constexpr unsigned char GRAINE = 32;    // suivable and above the high threshold
constexpr unsigned char MARQUE = 64;    // painted

inline int classe_du_code(unsigned char code) { return code == SANS_CLASSE ? CANNY_SANS_DIRECTION : code * 45; }

// ------------------------------------------------------------- the plan

// The gradient kernel as integers: S1 = sum of un[r][c] x grey(x + r - 1,
// y + c - 1), S2 likewise with deux.
struct GradientEntier {
    int un[3][3], deux[3][3];
};

// True when every weight is an integer and |S1|, |S2| stay below 2^15 (so
// that S1^2 + S2^2 fits 31 bits).
bool gradient_entier(const Filtre& f, GradientEntier* g) {
    int absolu = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const float v = f[r][c];
            if (!(v >= -128.0f && v <= 128.0f) || v != static_cast<float>(static_cast<int>(v))) return false;
            absolu += std::abs(static_cast<int>(v));
            g->un[r][c] = static_cast<int>(f[2 - r][c]);
            g->deux[r][c] = static_cast<int>(f[c][r]);
        }
    return absolu * 255 < 32768;
}

// Everything a row of the pass needs, fixed for the call.
struct Plan {
    int w = 0, h = 0;
    NoyauEntier noyau;
    GradientEntier gradient;
    // quotient[S]: the smoothed channel of sum S, or -1 where the remainder
    // is 0 and the double terms decide (terme[k * 5 + l][v] is the
    // reference's (v x weight) x factor).
    std::vector<std::int16_t> quotient;
    std::vector<double> terme;
    std::int32_t bas2 = 0, haut2 = 0;  // thresholds squared
};

// The quotient table. When the factor is exact (a sum that is a power of
// two) every term and partial sum is exact, and the remainder does not
// matter; S = 0 means every term is 0.
void preparer_quotients(Plan& p, double facteur) {
    const int somme = p.noyau.somme;
    const bool exact = (somme & (somme - 1)) == 0;
    p.quotient.resize(static_cast<std::size_t>(255) * somme + 1);
    for (int s = 0; s <= 255 * somme; ++s)
        p.quotient[s] = static_cast<std::int16_t>((s % somme != 0 || exact || s == 0) ? s / somme : -1);
    p.terme.resize(25 * 256);
    for (int j = 0; j < 25; ++j)
        for (int v = 0; v < 256; ++v)
            p.terme[j * 256 + v] = (static_cast<double>(v) * p.noyau.poids[j / 5][j % 5]) * facteur;
}

// The reference's double sum for one channel, k outer, l inner.
guchar lisser_en_double(const Plan& p, const PixView& s, int x, int y, int c) {
    double a = 0.0;
    for (int k = 0; k < 5; ++k)
        for (int l = 0; l < 5; ++l) {
            if (!s.inside(x + k - 2, y + l - 2)) continue;
            a += p.terme[(k * 5 + l) * 256 + s.at(x + k - 2, y + l - 2)[c]];
        }
    return canal(a);
}

// ------------------------------------------------------- rows of the pass

// The debug pictures, when they are wanted.
struct Images {
    PixbufPtr lisse, directions, maxima;
    PixView l, dir, max;
    bool actives() const { return l.valid(); }
};

// One thread's rows: the last three grey rows (zero-padded by one pixel),
// magnitude rows (padded with -1, which every magnitude exceeds: a
// neighbour outside the picture does not count) and class rows.
struct Fil {
    LigneDeSommes colonnes;
    std::vector<std::uint16_t> sommes;
    std::vector<guchar> gris[3];
    std::vector<std::int32_t> norme[3];
    std::vector<unsigned char> code[3];
    std::vector<std::int16_t> s1, s2;
    std::vector<std::pair<int, int>> pile;

    void preparer(const Plan& p) {
        colonnes.preparer(p.noyau, p.w);
        sommes.assign(3 * static_cast<std::size_t>(p.w), 0);
        for (int i = 0; i < 3; ++i) {
            gris[i].assign(p.w + 2, 0);
            norme[i].assign(p.w + 2, -1);
            code[i].assign(p.w, SANS_CLASSE);
        }
        s1.assign(p.w, 0);
        s2.assign(p.w, 0);
        pile.reserve(1024);
    }
};

inline int anneau(int y) { return ((y % 3) + 3) % 3; }

// Smoothed row y into the grey ring (and the first debug picture).
void lisser_ligne(const Plan& p, const PixView& s, int y, Fil& f, const Images& im, bool a_moi) {
    guchar* g = f.gris[anneau(y)].data() + 1;
    if (y < 0 || y >= p.h) {
        std::fill(g, g + p.w, 0);
        return;
    }
    const guchar* lignes[5];
    for (int l = 0; l < 5; ++l) {
        const int yy = y + l - 2;
        lignes[l] = (yy >= 0 && yy < p.h) ? s.at(0, yy) : nullptr;
    }
    sommes_de_ligne(p.noyau, lignes, p.w, s.bpp, f.colonnes, f.sommes.data());
    const std::uint16_t* sm = f.sommes.data();
    const std::int16_t* q = p.quotient.data();
    guchar* debug = (a_moi && im.actives()) ? im.l.at(0, y) : nullptr;
    for (int x = 0; x < p.w; ++x) {
        int v[3];
        for (int c = 0; c < 3; ++c) {
            v[c] = q[sm[3 * x + c]];
            if (v[c] < 0) v[c] = lisser_en_double(p, s, x, y, c);
        }
        g[x] = static_cast<guchar>((v[0] + v[1] + v[2]) / 3);
        if (debug) {
            debug[3 * x] = static_cast<guchar>(v[0]);
            debug[3 * x + 1] = static_cast<guchar>(v[1]);
            debug[3 * x + 2] = static_cast<guchar>(v[2]);
        }
    }
}

// Class code from the exact sums, without the arctangent where the ratio
// |S2| / |S1| is at least 3e-5 (relative) away from tan 22.5 and tan 67.5
// (27145 / 65536 < tan 22.5 < 27146 / 65536, 158217 / 65536 < tan 67.5 <
// 158218 / 65536): there the angle is thousandths of a degree from a
// boundary, far beyond the rounding of the reference's angle. The rest is
// marked INDECIS for the full computation.
inline unsigned char code_rapide(int s1, int s2) {
    const int a = s2 < 0 ? -s2 : s2, b = s1 < 0 ? -s1 : s1;
    const int a16 = a * 65536;
    const bool zero = (a | b) == 0;
    const bool c0 = a16 < b * 27145;
    const bool c90 = a16 > b * 158218;
    const bool c45 = a16 > b * 27146 && a16 < b * 158217;
    const bool meme_signe = (s1 ^ s2) >= 0;
    unsigned char code = INDECIS;
    code = c45 ? (meme_signe ? 1 : 3) : code;
    code = c90 ? 2 : code;
    code = c0 ? 0 : code;
    code = zero ? SANS_CLASSE : code;
    return code;
}

inline unsigned char code_exact(int s1, int s2) {
    const int classe = canny_classe(canny_angle(s1, s2));
    return classe == CANNY_SANS_DIRECTION ? SANS_CLASSE : static_cast<unsigned char>(classe / 45);
}

// Gradient of row y (from grey rows y - 1..y + 1) into the magnitude and
// class rings (and the second debug picture).
void gradient_ligne(const Plan& p, int y, Fil& f, const Images& im, bool a_moi) {
    std::int32_t* m = f.norme[anneau(y)].data() + 1;
    unsigned char* code = f.code[anneau(y)].data();
    if (y < 0 || y >= p.h) {
        std::fill(m, m + p.w, -1);
        return;
    }
    const guchar* g[3] = {f.gris[anneau(y - 1)].data(), f.gris[anneau(y)].data(), f.gris[anneau(y + 1)].data()};
    const GradientEntier& k = p.gradient;
    std::int16_t* s1 = f.s1.data();
    std::int16_t* s2 = f.s2.data();
    const int w = p.w;
    // Padded rows: grey(x + r - 1) is g[c][x + r]. The sums fit 16 bits.
    for (int x = 0; x < w; ++x) {
        std::int16_t a = 0, b = 0;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) {
                a = static_cast<std::int16_t>(a + k.un[r][c] * g[c][x + r]);
                b = static_cast<std::int16_t>(b + k.deux[r][c] * g[c][x + r]);
            }
        s1[x] = a;
        s2[x] = b;
    }
    int indecis = 0;
    for (int x = 0; x < w; ++x) {
        const int a = s1[x], b = s2[x];
        m[x] = a * a + b * b;
        code[x] = code_rapide(a, b);
        indecis += code[x] == INDECIS;
    }
    if (indecis)
        for (int x = 0; x < w; ++x)
            if (code[x] == INDECIS) code[x] = code_exact(s1[x], s2[x]);
    if (a_moi && im.actives()) {
        guchar* q = im.dir.at(0, y);
        for (int x = 0; x < w; ++x, q += 3) canny_couleur(classe_du_code(code[x]), &q[0], &q[1], &q[2]);
    }
}

// Suppression of row y (magnitudes of rows y - 1..y + 1), writing the state
// bytes of the row (and the third debug picture).
void supprimer_ligne(const Plan& p, int y, Fil& f, unsigned char* etat, const Images& im) {
    const std::int32_t* haut = f.norme[anneau(y - 1)].data() + 1;
    const std::int32_t* ici = f.norme[anneau(y)].data() + 1;
    const std::int32_t* bas = f.norme[anneau(y + 1)].data() + 1;
    const unsigned char* code = f.code[anneau(y)].data();
    const int w = p.w;
    const std::int32_t bas2 = p.bas2, haut2 = p.haut2;
    unsigned char* e = etat + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
        const std::int32_t g = ici[x];
        const unsigned char c = code[x];
        // The neighbours across each class (canny_voisins_travers), in
        // operations without branches so that the loop runs in vectors.
        const int m0 = (g > ici[x - 1]) & (g > ici[x + 1]);
        const int m45 = (g > bas[x - 1]) & (g > haut[x + 1]);
        const int m135 = (g > haut[x - 1]) & (g > bas[x + 1]);
        const int m90 = (g > haut[x]) & (g > bas[x]);
        const int maximum = ((c == 0) & m0) | ((c == 1) & m45) | ((c == 3) & m135) | ((c == 2) & m90);
        const int suivable = maximum & (g > bas2);
        const int graine = suivable & (g > haut2);
        e[x] = static_cast<unsigned char>(c | maximum * MAXIMUM | suivable * SUIVABLE | graine * GRAINE);
    }
    // At the border, a pixel both of whose neighbours lie outside is no maximum.
    auto sans_voisin = [&](int x) {
        int dx[2], dy[2];
        if (!canny_voisins_travers(classe_du_code(e[x] & CODE), &dx[0], &dy[0], &dx[1], &dy[1])) return;
        for (int j = 0; j < 2; ++j) {
            const int vx = x + dx[j], vy = y + dy[j];
            if (vx >= 0 && vy >= 0 && vx < w && vy < p.h) return;
        }
        e[x] &= CODE;
    };
    if (y == 0 || y == p.h - 1) {
        for (int x = 0; x < w; ++x) sans_voisin(x);
    } else {
        sans_voisin(0);
        sans_voisin(w - 1);
    }
    if (im.actives()) {
        const guchar* d = im.dir.at(0, y);
        guchar* q = im.max.at(0, y);
        for (int x = 0; x < w; ++x, d += 3, q += 3) {
            const bool garde = (e[x] & MAXIMUM) != 0;
            q[0] = garde ? d[0] : 0;
            q[1] = garde ? d[1] : 0;
            q[2] = garde ? d[2] : 0;
        }
    }
}

// Rows [y0, y1): smoothing runs two rows ahead of the gradient, which runs
// one row ahead of the suppression.
void passe_bande(const Plan& p, const PixView& s, int y0, int y1, Fil& f, unsigned char* etat, const Images& im) {
    for (int t = y0 - 2; t <= y1 + 1; ++t) {
        lisser_ligne(p, s, t, f, im, t >= y0 && t < y1);
        if (t - 1 >= y0 - 1) gradient_ligne(p, t - 1, f, im, t - 1 >= y0 && t - 1 < y1);
        if (t - 2 >= y0) supprimer_ligne(p, t - 2, f, etat, im);
    }
}

// ---------------------------------------------------------------- tracing

inline unsigned char lire(unsigned char* etat, std::size_t i) {
    return std::atomic_ref<unsigned char>(etat[i]).load(std::memory_order_relaxed);
}
// Claims pixel i for this walk: false when another got it first.
inline bool prendre(unsigned char* etat, std::size_t i) {
    return (std::atomic_ref<unsigned char>(etat[i]).fetch_or(MARQUE, std::memory_order_relaxed) & MARQUE) == 0;
}

// Marks everything reachable from seed (x, y). Throws std::bad_alloc when
// the stack cannot grow.
void tracer(const Plan& p, unsigned char* etat, int x, int y, std::vector<std::pair<int, int>>& pile) {
    const int w = p.w, h = p.h;
    if (!prendre(etat, static_cast<std::size_t>(y) * w + x)) return;
    pile.clear();
    pile.emplace_back(x, y);
    while (!pile.empty()) {
        const auto [px, py] = pile.back();
        pile.pop_back();
        int dx[2], dy[2];
        const unsigned char code = lire(etat, static_cast<std::size_t>(py) * w + px) & CODE;
        if (!canny_voisins_suite(classe_du_code(code), &dx[0], &dy[0], &dx[1], &dy[1])) continue;
        for (int j = 1; j >= 0; --j) {
            const int nx = px + dx[j], ny = py + dy[j];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const std::size_t n = static_cast<std::size_t>(ny) * w + nx;
            if ((lire(etat, n) & (SUIVABLE | MARQUE)) != SUIVABLE || !prendre(etat, n)) continue;
            pile.emplace_back(nx, ny);
        }
    }
}

void tracer_ligne(const Plan& p, unsigned char* etat, int y, std::vector<std::pair<int, int>>& pile) {
    const std::size_t debut = static_cast<std::size_t>(y) * p.w;
    for (int x = 0; x < p.w; ++x)
        if ((lire(etat, debut + x) & (GRAINE | MARQUE)) == GRAINE) tracer(p, etat, x, y, pile);
}

// Destination: white where marked, black elsewhere, over the pixels it
// shares with the source.
void peindre_ligne(const Plan& p, const unsigned char* etat, const PixView& d, int y) {
    const int w = std::min(p.w, d.width);
    const unsigned char* e = etat + static_cast<std::size_t>(y) * p.w;
    guchar* q = d.at(0, y);
    if (d.bpp == 3) {
        for (int x = 0; x < w; ++x) {
            const guchar v = (e[x] & MARQUE) ? 255 : 0;
            q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = v;
        }
    } else {
        for (int x = 0; x < w; ++x) {
            const guchar v = (e[x] & MARQUE) ? 255 : 0;
            q[4 * x] = q[4 * x + 1] = q[4 * x + 2] = v;
        }
    }
}

// Writes a debug picture while the caller goes on; a picture that cannot be
// written is skipped, as the folder may well not exist.
class EcritureDeFond {
public:
    EcritureDeFond() = default;
    EcritureDeFond(const EcritureDeFond&) = delete;
    EcritureDeFond& operator=(const EcritureDeFond&) = delete;
    ~EcritureDeFond() { attendre(); }
    void lancer(GdkPixbuf* image, const char* nom) {
        attendre();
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

// Pictures below this many pixels stay on one thread: waking the others
// costs more than their share of the work.
constexpr long PETITE_IMAGE = 32768;

}  // namespace

void algorithme_canny(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau_flou, const Filtre* filtre,
                      guchar seuil_bas, guchar seuil_haut) {
    const PixView s(src);
    if (!s.valid()) return;
    Plan p;
    p.w = s.width;
    p.h = s.height;
    if (!noyau_entier(*noyau_flou, &p.noyau) || !gradient_entier(*filtre, &p.gradient)) {
        reference::algorithme_canny(src, dst, noyau_flou, filtre, seuil_bas, seuil_haut);
        return;
    }
    p.bas2 = static_cast<std::int32_t>(seuil_bas) * seuil_bas;
    p.haut2 = static_cast<std::int32_t>(seuil_haut) * seuil_haut;
    const int w = p.w, h = p.h;
    const long pixels = static_cast<long>(w) * h;
    const int fils = pixels >= PETITE_IMAGE ? omp_get_max_threads() : 1;

    // Without memory the destination is left as it was.
    std::unique_ptr<unsigned char[]> etat;
    try {
        etat = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(pixels));
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        std::perror("Erreur allocation memoire pout theta");
        return;
    }
    std::vector<Fil> travail;
    try {
        travail.resize(fils);
        for (Fil& f : travail) f.preparer(p);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        std::perror("Erreur allocation memoire pout gradient");
        return;
    }
    Images im;
    // Stage pictures belong to commands (traces on) and need their folder.
    if (filtres_traces_actives() && g_file_test("tmp", G_FILE_TEST_IS_DIR)) {
        im.lisse = pixbuf_rgb_new(w, h);
        im.directions = pixbuf_rgb_new(w, h);
        im.maxima = pixbuf_rgb_new(w, h);
        if (!im.lisse || !im.directions || !im.maxima) {
            std::fprintf(stderr, "Erreur allocation memoire pour les images de travail %dx%d\n", w, h);
            return;
        }
        im.l = PixView(im.lisse.get());
        im.dir = PixView(im.directions.get());
        im.max = PixView(im.maxima.get());
    }

    const double somme = somme_filtre_flou(*noyau_flou);
    filtres_trace("Normalisation du filtre blur : sum=%f\n", somme);
    preparer_quotients(p, 1.0 / somme);

    // Bands of rows: a few per thread, so that a late thread finds work,
    // each band smoothing four rows and differentiating two rows more than
    // it keeps.
    const int bandes = std::min(h, fils * 4);
    const PixView d(dst);
    const int lh = std::min(h, d.height);
    EcritureDeFond fichiers[3];
    std::atomic<bool> sans_memoire{false};
#pragma omp parallel num_threads(fils)
    {
        Fil& f = travail[omp_get_thread_num()];
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < bandes; ++b) {
            const int y0 = static_cast<int>(static_cast<long>(h) * b / bandes);
            const int y1 = static_cast<int>(static_cast<long>(h) * (b + 1) / bandes);
            passe_bande(p, s, y0, y1, f, etat.get(), im);
        }
        // The stage pictures are encoded while the edges are traced.
#pragma omp master
        if (im.actives()) {
            fichiers[0].lancer(im.lisse.get(), CANNY_FICHIER_LISSAGE);
            fichiers[1].lancer(im.directions.get(), CANNY_FICHIER_DIRECTIONS);
            fichiers[2].lancer(im.maxima.get(), CANNY_FICHIER_MAXIMA);
        }
#pragma omp for schedule(dynamic, 16)
        for (int y = 0; y < h; ++y) {
            if (sans_memoire.load(std::memory_order_relaxed)) continue;
            try {
                tracer_ligne(p, etat.get(), y, f.pile);
            } catch (const std::bad_alloc&) {
                sans_memoire = true;
            }
        }
        if (!sans_memoire.load()) {
#pragma omp for schedule(static)
            for (int y = 0; y < lh; ++y) peindre_ligne(p, etat.get(), d, y);
        }
    }
    if (sans_memoire) {
        errno = ENOMEM;
        std::perror("Erreur allocation memoire pout maxima");
    }
}

void walk(GdkPixbuf* dst, int x, int y, int w, int h, const double* theta, const double* gradient, const int* maxima,
          int* marks, guchar seuil_bas) {
    tracer_colonnes(PixView(dst), x, y, w, h, theta, gradient, maxima, marks, static_cast<double>(seuil_bas));
}
