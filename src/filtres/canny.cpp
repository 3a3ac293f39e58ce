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
//   It lives in the destination itself when that is a picture of its own of
//   the source's size without alpha: the first w bytes of each row, read
//   back as the row is painted from right to left, so each byte is read
//   before a pixel's colour covers it. No memory beyond the two pictures
//   grows with the picture then. Pictures up to etat_a_part pixels keep the
//   state apart instead, and the destination is painted as the work goes:
//   black as each row's state is made, white as the tracing claims a pixel,
//   which spares a last pass and the wait before it.
// - The tracing runs in parallel too: the painted set is the closure of the
//   seeds, whatever the order, and each pixel is claimed once by an atomic
//   mark. Each thread's stack has a fixed size, allocated before anything is
//   written: a pixel claimed when it is full is flagged and expanded by a
//   later sweep, so tracing never runs out of memory halfway.
// - Everything runs in one parallel region; the debug pictures are only
//   made when the calling thread wants them (filtres/canny_images_etapes.h).
// Kernels with weights outside these integer ranges take the reference.
#include <omp.h>

#include <algorithm>
#include <array>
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
#include "filtres/simd.h"
#include "filtres/canal.h"
#include "filtres/canny_commun.h"
#include "filtres/canny_images_etapes.h"
#include "filtres/lissage_entier.h"
#include "filtres/manque_memoire.h"
#include "filtres/reference.h"
#include "image/pixbuf_io.h"
#include "image/pixbuf_owner.h"
#include "filtres/traces.h"

namespace {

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
// CANNY_CODE_SANS), then the flags.
constexpr unsigned char CODE = 7;
constexpr unsigned char MAXIMUM = 8;    // survives the suppression
constexpr unsigned char SUIVABLE = 16;  // a maximum above the low threshold: a walk may enter it
constexpr unsigned char GRAINE = 32;    // suivable and above the high threshold
constexpr unsigned char MARQUE = 64;    // painted
constexpr unsigned char EN_ATTENTE = 128;  // painted, its neighbours still to be looked at (the stack was full)

// Where the state bytes are: row y at ligne(y), pixel x at ligne(y)[x].
struct Etats {
    unsigned char* base = nullptr;
    std::size_t pas = 0;  // bytes from one row to the next
    unsigned char* ligne(int y) const { return base + static_cast<std::size_t>(y) * pas; }
    std::size_t indice(int x, int y) const { return static_cast<std::size_t>(y) * pas + x; }
};

// Pixels up to which the state has an array of its own (see the top).
long etat_a_part = 1L << 22;

// Entries of each thread's tracing stack (the tests make it tiny so that
// the sweep of flagged pixels runs).
std::size_t capacite_pile = 4096;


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
    DivisionParProduit division;  // the same quotients, in vectors
    bool exact = false;  // the factor is exact: no remainder needs the double terms
    std::int32_t bas2 = 0, haut2 = 0;  // thresholds squared
};

// The quotient table. When the factor is exact (a sum that is a power of
// two) every term and partial sum is exact, and the remainder does not
// matter; S = 0 means every term is 0.
void preparer_quotients(Plan& p, double facteur) {
    const int somme = p.noyau.somme;
    const bool exact = (somme & (somme - 1)) == 0;
    p.exact = exact;
    p.division = division_par_produit(somme);
    if (!p.division.valide) {
        p.quotient.resize(static_cast<std::size_t>(255) * somme + 1);
        for (int s = 0; s <= 255 * somme; ++s)
            p.quotient[s] = static_cast<std::int16_t>((s % somme != 0 || exact || s == 0) ? s / somme : -1);
    }
    p.terme.resize(25 * 256);
    for (int j = 0; j < 25; ++j)
        for (int v = 0; v < 256; ++v)
            p.terme[j * 256 + v] = (static_cast<double>(v) * p.noyau.poids[j / 5][j % 5]) * facteur;
}

// The reference's double sum for one channel, k outer, l inner.
guchar lisser_en_double(const Plan& p, const PixView& s, int x, int y, int c) {
    double a = 0.0;
    if (x >= 2 && y >= 2 && x + 2 < s.width && y + 2 < s.height) {
        const guchar* q = s.at(x - 2, y - 2) + c;
        for (int k = 0; k < 5; ++k, q += s.bpp)
            for (int l = 0; l < 5; ++l) a += p.terme[(k * 5 + l) * 256 + q[static_cast<std::size_t>(l) * s.rowstride]];
        return vers_canal(a);
    }
    for (int k = 0; k < 5; ++k)
        for (int l = 0; l < 5; ++l) {
            if (!s.inside(x + k - 2, y + l - 2)) continue;
            a += p.terme[(k * 5 + l) * 256 + s.at(x + k - 2, y + l - 2)[c]];
        }
    return vers_canal(a);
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
    std::vector<guchar> rgb;     // the smoothed row
    std::vector<guchar> besoin;  // its channels whose remainder is 0
    std::vector<guchar> gris[3];
    std::vector<std::int32_t> norme[3];
    std::vector<unsigned char> code[3];
    std::vector<std::int16_t> s1, s2;
    std::vector<std::pair<int, int>> pile;

    void preparer(const Plan& p) {
        colonnes.preparer(p.noyau, p.w);
        sommes.assign(3 * static_cast<std::size_t>(p.w), 0);
        rgb.assign(3 * static_cast<std::size_t>(p.w), 0);
        besoin.assign(3 * static_cast<std::size_t>(p.w), 0);
        for (int i = 0; i < 3; ++i) {
            gris[i].assign(p.w + 2, 0);
            norme[i].assign(p.w + 2, -1);
            code[i].assign(p.w, CANNY_CODE_SANS);
        }
        s1.assign(p.w, 0);
        s2.assign(p.w, 0);
        pile.reserve(capacite_pile);
    }
};

// Grey level of each smoothed pixel: the integer mean of its channels.
ATELIER_CORPS void gris_de_ligne_corps(const guchar* v, int w, guchar* g) {
    for (int x = 0; x < w; ++x)
        g[x] = static_cast<guchar>(static_cast<std::uint16_t>(v[3 * x] + v[3 * x + 1] + v[3 * x + 2]) / 3);
}
ATELIER_DEUX_COPIES(Routine::canny_gris, void, gris_de_ligne, (const guchar* v, int w, guchar* g), (v, w, g))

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
    guchar* v = f.rgb.data();
    const int n = 3 * p.w;
    if (p.division.valide) {
        guchar* besoin = f.besoin.data();
        if (quotients_de_ligne(p.division, f.sommes.data(), n, v, besoin) > 0 && !p.exact)
            for (int j = 0; j < n; ++j) {
                if (j % 8 == 0 && j + 8 <= n) {  // eight channels at a time past those decided
                    std::uint64_t huit;
                    std::memcpy(&huit, besoin + j, 8);
                    if (huit == 0) {
                        j += 7;
                        continue;
                    }
                }
                if (besoin[j]) v[j] = lisser_en_double(p, s, j / 3, y, j % 3);
            }
    } else {
        for (int j = 0; j < n; ++j) {
            const int q = p.quotient[f.sommes[j]];
            v[j] = static_cast<guchar>(q >= 0 ? q : lisser_en_double(p, s, j / 3, y, j % 3));
        }
    }
    gris_de_ligne(v, p.w, g);
    if (a_moi && im.actives()) std::memcpy(im.l.at(0, y), v, n);
}

// S1 and S2 of a row from the three padded grey rows around it:
// grey(x + r - 1, y + c - 1) is g[c][x + r]. The sums fit 16 bits.
ATELIER_CORPS void sommes_gradient_corps(const guchar* const g[3], const GradientEntier& k, int w, std::int16_t* s1,
                                        std::int16_t* s2) {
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
}
ATELIER_DEUX_COPIES(Routine::canny_sommes, void, sommes_gradient,
                    (const guchar* const g[3], const GradientEntier& k, int w, std::int16_t* s1, std::int16_t* s2),
                    (g, k, w, s1, s2))

// Squared magnitudes and class codes of a row; returns how many codes are
// left undecided.
ATELIER_CORPS int normes_et_codes_corps(const std::int16_t* s1, const std::int16_t* s2, int w, std::int32_t* m,
                                       unsigned char* code) {
    int indecis = 0;
    for (int x = 0; x < w; ++x) {
        const int a = s1[x], b = s2[x];
        m[x] = a * a + b * b;
        code[x] = canny_code_rapide(a, b);
        indecis += code[x] == CANNY_CODE_INDECIS;
    }
    return indecis;
}
ATELIER_DEUX_COPIES(Routine::canny_normes, int, normes_et_codes,
                    (const std::int16_t* s1, const std::int16_t* s2, int w, std::int32_t* m, unsigned char* code),
                    (s1, s2, w, m, code))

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
    std::int16_t* s1 = f.s1.data();
    std::int16_t* s2 = f.s2.data();
    const int w = p.w;
    sommes_gradient(g, p.gradient, w, s1, s2);
    if (normes_et_codes(s1, s2, w, m, code) > 0)
        for (int x = 0; x < w; ++x)
            if (code[x] == CANNY_CODE_INDECIS) code[x] = canny_code(s1[x], s2[x]);
    if (a_moi && im.actives()) {
        guchar* q = im.dir.at(0, y);
        for (int x = 0; x < w; ++x, q += 3) canny_couleur(canny_classe_du_code(code[x]), &q[0], &q[1], &q[2]);
    }
}

// State bytes of a row from its magnitudes (ici), those of the rows above
// and below, and its codes.
ATELIER_CORPS void maxima_de_ligne_corps(const std::int32_t* haut, const std::int32_t* ici, const std::int32_t* bas,
                                        const unsigned char* code, int w, std::int32_t bas2, std::int32_t haut2,
                                        unsigned char* e) {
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
}
ATELIER_DEUX_COPIES(Routine::canny_maxima, void, maxima_de_ligne,
                    (const std::int32_t* haut, const std::int32_t* ici, const std::int32_t* bas,
                     const unsigned char* code, int w, std::int32_t bas2, std::int32_t haut2, unsigned char* e),
                    (haut, ici, bas, code, w, bas2, haut2, e))

// Suppression of row y (magnitudes of rows y - 1..y + 1), writing the state
// bytes of the row (and the third debug picture).
// The destination's shared pixels of row y, black (the pixels white are
// painted as the tracing claims them).
void noircir_ligne(const PixView& d, int w, int y) {
    if (y >= d.height) return;
    guchar* q = d.at(0, y);
    const int n = std::min(w, d.width);
    if (d.bpp == 3) {
        std::memset(q, 0, static_cast<std::size_t>(n) * 3);
        return;
    }
    for (int x = 0; x < n; ++x, q += 4) q[0] = q[1] = q[2] = 0;
}

void supprimer_ligne(const Plan& p, int y, Fil& f, const Etats& etat, const Images& im) {
    const std::int32_t* haut = f.norme[anneau(y - 1)].data() + 1;
    const std::int32_t* ici = f.norme[anneau(y)].data() + 1;
    const std::int32_t* bas = f.norme[anneau(y + 1)].data() + 1;
    const unsigned char* code = f.code[anneau(y)].data();
    const int w = p.w;
    unsigned char* e = etat.ligne(y);
    maxima_de_ligne(haut, ici, bas, code, w, p.bas2, p.haut2, e);
    // At the border, a pixel both of whose neighbours lie outside is no maximum.
    auto sans_voisin = [&](int x) {
        int dx[2], dy[2];
        if (!canny_voisins_travers(canny_classe_du_code(e[x] & CODE), &dx[0], &dy[0], &dx[1], &dy[1])) return;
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
void passe_bande(const Plan& p, const PixView& s, int y0, int y1, Fil& f, const Etats& etat, const Images& im,
                 const PixView* au_fil) {
    for (int t = y0 - 2; t <= y1 + 1; ++t) {
        lisser_ligne(p, s, t, f, im, t >= y0 && t < y1);
        if (t - 1 >= y0 - 1) gradient_ligne(p, t - 1, f, im, t - 1 >= y0 && t - 1 < y1);
        if (t - 2 >= y0) {
            supprimer_ligne(p, t - 2, f, etat, im);
            if (au_fil) noircir_ligne(*au_fil, p.w, t - 2);
        }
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
inline void drapeau(unsigned char* etat, std::size_t i, unsigned char bits, bool leve) {
    std::atomic_ref<unsigned char> a(etat[i]);
    if (leve) a.fetch_or(bits, std::memory_order_relaxed);
    else a.fetch_and(static_cast<unsigned char>(~bits), std::memory_order_relaxed);
}

// Marks everything reachable from the pixels on the stack, already claimed.
// A neighbour claimed while the stack is full is flagged EN_ATTENTE instead
// (and *attente set): the stack never grows past its capacity.
// au_fil: the destination painted as pixels are claimed, or null.
void etendre(const Plan& p, const Etats& e, std::vector<std::pair<int, int>>& pile, std::atomic<bool>* attente,
             const PixView* au_fil) {
    const int w = p.w, h = p.h;
    while (!pile.empty()) {
        const auto [px, py] = pile.back();
        pile.pop_back();
        int dx[2], dy[2];
        const unsigned char code = lire(e.base, e.indice(px, py)) & CODE;
        if (!canny_voisins_suite(canny_classe_du_code(code), &dx[0], &dy[0], &dx[1], &dy[1])) continue;
        for (int j = 1; j >= 0; --j) {
            const int nx = px + dx[j], ny = py + dy[j];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const std::size_t n = e.indice(nx, ny);
            if ((lire(e.base, n) & (SUIVABLE | MARQUE)) != SUIVABLE || !prendre(e.base, n)) continue;
            if (au_fil) peindre_blanc(*au_fil, nx, ny);
            if (pile.size() < capacite_pile) {
                pile.emplace_back(nx, ny);
            } else {
                drapeau(e.base, n, EN_ATTENTE, true);
                attente->store(true, std::memory_order_relaxed);
            }
        }
    }
}

void tracer_ligne(const Plan& p, const Etats& e, int y, std::vector<std::pair<int, int>>& pile,
                  std::atomic<bool>* attente, const PixView* au_fil) {
    const std::size_t debut = e.indice(0, y);
    for (int x = 0; x < p.w; ++x)
        if ((lire(e.base, debut + x) & (GRAINE | MARQUE)) == GRAINE && prendre(e.base, debut + x)) {
            if (au_fil) peindre_blanc(*au_fil, x, y);
            pile.emplace_back(x, y);
            etendre(p, e, pile, attente, au_fil);
        }
}

// The flagged pixels, expanded until none is left (on one thread: a stack
// overflows only on rare, huge edges). Its own flag says whether a sweep
// flagged more, so that the tracing's flag stays as every thread read it.
void balayer_attentes(const Plan& p, const Etats& e, std::vector<std::pair<int, int>>& pile, const PixView* au_fil) {
    std::atomic<bool> encore{true};
    while (encore.exchange(false)) {
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (lire(e.base, e.indice(x, y)) & EN_ATTENTE) {
                    drapeau(e.base, e.indice(x, y), EN_ATTENTE, false);
                    pile.emplace_back(x, y);
                    etendre(p, e, pile, &encore, au_fil);
                }
    }
}

// Destination: white where marked, black elsewhere, over the pixels it
// shares with the source. From right to left: where the state is the row's
// own first bytes, pixel x's colour covers state bytes of pixels x and
// beyond only, all read by then.
void peindre_ligne(const Plan& p, const Etats& etat, const PixView& d, int y) {
    const int w = std::min(p.w, d.width);
    const unsigned char* e = etat.ligne(y);
    guchar* q = d.at(0, y);
    auto un = [&](int x) {
        const guchar v = (e[x] & MARQUE) ? 255 : 0;
        guchar* r = q + static_cast<std::size_t>(x) * d.bpp;
        r[0] = r[1] = r[2] = v;
    };
    int x = w;
    if (d.bpp == 3) {
        // Four pixels at a time: their marks pick one of sixteen patterns.
        static constexpr auto motifs = [] {
            std::array<std::array<guchar, 12>, 16> m{};
            for (int i = 0; i < 16; ++i)
                for (int k = 0; k < 12; ++k) m[i][k] = (i >> (k / 3)) & 1 ? 255 : 0;
            return m;
        }();
        while (x % 4 != 0) un(--x);
        for (x -= 4; x >= 0; x -= 4) {
            const int i = ((e[x] & MARQUE) >> 6) | ((e[x + 1] & MARQUE) >> 5) | ((e[x + 2] & MARQUE) >> 4) |
                          ((e[x + 3] & MARQUE) >> 3);
            std::memcpy(q + 3 * x, motifs[i].data(), 12);
        }
    } else {
        while (x > 0) un(--x);
    }
}

// Writes stage picture i while the caller goes on; its file is chosen on
// the caller's thread (filtres/canny_images_etapes.h). A picture that cannot be
// written is skipped, as the folder may well not exist.
class EcritureDeFond {
public:
    EcritureDeFond() = default;
    EcritureDeFond(const EcritureDeFond&) = delete;
    EcritureDeFond& operator=(const EcritureDeFond&) = delete;
    ~EcritureDeFond() { attendre(); }
    void lancer(GdkPixbuf* image, int i) {
        attendre();
        FichierEtape f;
        if (!canny_fichier_etape(i, &f)) return;
        try {
            fil_ = std::thread([image, f] { canny_ecrire_etape(image, f); });
        } catch (const std::system_error&) {
            canny_ecrire_etape(image, f);  // no thread to spare: write it now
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

// Whether two pictures' bytes overlap (the same picture, or views of one).
bool chevauchent(const PixView& a, const PixView& b) {
    auto fin = [](const PixView& v) { return v.pixels + static_cast<std::size_t>(v.rowstride) * (v.height - 1) + static_cast<std::size_t>(v.width) * v.bpp; };
    return a.pixels < fin(b) && b.pixels < fin(a);
}

}  // namespace

void algorithme_canny(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau_flou, const Filtre* filtre,
                      guchar seuil_bas, guchar seuil_haut) {
    filtre_effacer_manque_memoire();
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
    const PixView d(dst);
    const bool separee = d.valid() && !chevauchent(s, d);
    const bool dans_destination = separee && d.width == w && d.height == h && d.bpp == 3 && pixels > etat_a_part;
    const PixView* au_fil = separee && !dans_destination ? &d : nullptr;
    std::unique_ptr<unsigned char[]> tableau;
    Etats etat;
    if (dans_destination) {
        etat = Etats{d.pixels, static_cast<std::size_t>(d.rowstride)};
    } else {
        try {
            tableau = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(pixels));
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            std::perror("Erreur allocation memoire pout theta");
            filtre_signaler_manque_memoire();
            return;
        }
        etat = Etats{tableau.get(), static_cast<std::size_t>(w)};
    }
    std::vector<Fil> travail;
    try {
        travail.resize(fils);
        for (Fil& f : travail) f.preparer(p);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        std::perror("Erreur allocation memoire pout gradient");
        filtre_signaler_manque_memoire();
        return;
    }
    Images im;
    // Stage pictures belong to commands (traces on) and need their folder.
    if (canny_etapes_voulues()) {
        im.lisse = pixbuf_rgb_new(w, h);
        im.directions = pixbuf_rgb_new(w, h);
        im.maxima = pixbuf_rgb_new(w, h);
        if (!im.lisse || !im.directions || !im.maxima) {
            std::fprintf(stderr, "Erreur allocation memoire pour les images de travail %dx%d\n", w, h);
            filtre_signaler_manque_memoire();
            return;
        }
        im.l = PixView(im.lisse.get());
        im.dir = PixView(im.directions.get());
        im.max = PixView(im.maxima.get());
    }

    const double somme = somme_filtre_flou(*noyau_flou);
    filtres_trace("Normalisation du filtre blur : sum=%f\n", somme);
    preparer_quotients(p, 1.0 / somme);

    // Bands of rows: one per thread at least, up to four so that a late
    // thread finds work, and 64 rows or more where that allows, as each band
    // smooths four rows and differentiates two rows more than it keeps.
    const int bandes = std::min(h, std::max(fils, std::min(fils * 4, h / 64)));
    const int lh = std::min(h, d.height);
    EcritureDeFond fichiers[3];
    std::atomic<bool> attente{false};
#pragma omp parallel num_threads(fils)
    {
        Fil& f = travail[omp_get_thread_num()];
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < bandes; ++b) {
            const int y0 = static_cast<int>(static_cast<long>(h) * b / bandes);
            const int y1 = static_cast<int>(static_cast<long>(h) * (b + 1) / bandes);
            passe_bande(p, s, y0, y1, f, etat, im, au_fil);
        }
        // The stage pictures are encoded while the edges are traced.
#pragma omp master
        if (im.actives()) {
            fichiers[0].lancer(im.lisse.get(), 0);
            fichiers[1].lancer(im.directions.get(), 1);
            fichiers[2].lancer(im.maxima.get(), 2);
        }
#pragma omp for schedule(dynamic, 16)
        for (int y = 0; y < h; ++y) tracer_ligne(p, etat, y, f.pile, &attente, au_fil);
        // Every thread sees the same flag after the loop's barrier.
        if (attente.load()) {
#pragma omp single
            balayer_attentes(p, etat, f.pile, au_fil);
        }
        if (!au_fil) {
#pragma omp for schedule(static) nowait  // the end of the region waits anyway
            for (int y = 0; y < lh; ++y) peindre_ligne(p, etat, d, y);
        }
    }
}

std::size_t canny_capacite_pile(std::size_t n) { return std::exchange(capacite_pile, n); }
long canny_etat_a_part(long pixels) { return std::exchange(etat_a_part, pixels); }

void walk(GdkPixbuf* dst, int x, int y, int w, int h, const double* theta, const double* gradient, const int* maxima,
          int* marks, guchar seuil_bas) {
    tracer_colonnes(PixView(dst), x, y, w, h, theta, gradient, maxima, marks, static_cast<double>(seuil_bas));
}
