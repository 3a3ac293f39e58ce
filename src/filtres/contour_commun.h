// The pieces the fast 3x3 edge filters (contour, contour_n, contour2,
// contour_max) share: a kernel as a list of taps, the sums those taps make,
// norms of integer sums of squares by table, the frame of a call (source,
// destination, how they relate) and the in-place order of a centred window.
// Internal to those four files; what each computes is in
// contour_reference.cpp.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "filtres/algorithmes.h"
#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"

namespace contour_commun {

// ---- a kernel as taps, and their sums ---------------------------------------

// One weight of a kernel laid over the picture: the neighbour at (x + dx, y + dy).
struct Prise {
    int dx, dy;
    float poids;
    int case_fenetre;  // r * 3 + c: the window cell it weighs
};

// Which of the kernel's turns the taps weigh with: as given, transposed, a quarter turn.
enum class Orientation { directe, transposee, quart_de_tour };

// Non-zero weights of one orientation of the kernel, in accumulation order.
// decalage is 0 for the window anchored at the pixel, -1 for the centred one.
inline std::vector<Prise> prises(const Filtre& f, Orientation o, int decalage) {
    std::vector<Prise> p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float w = 0.0f;
            switch (o) {
                case Orientation::directe: w = f[r][c]; break;
                case Orientation::transposee: w = f[c][r]; break;
                case Orientation::quart_de_tour: w = f[2 - c][r]; break;
            }
            if (w != 0.0f) p.push_back({r + decalage, c + decalage, w, r * 3 + c});
        }
    return p;
}

// Channel sums at one pixel, skipping neighbours outside the source. Vue is
// a PixView or a view with the same inside() and at() (contour_n's ring).
template <typename T, class Vue>
void somme_pixel(const Vue& s, int x, int y, const std::vector<Prise>& p, T out[3]) {
    out[0] = out[1] = out[2] = T(0);
    for (const Prise& t : p) {
        if (!s.inside(x + t.dx, y + t.dy)) continue;
        const guchar* q = s.at(x + t.dx, y + t.dy);
        const T w = static_cast<T>(t.poids);
        out[0] = out[0] + static_cast<T>(q[0]) * w;
        out[1] = out[1] + static_cast<T>(q[1]) * w;
        out[2] = out[2] + static_cast<T>(q[2]) * w;
    }
}

// The centred window of one pixel, for the pixel-by-pixel in-place order.
// Near the borders the sums go through the guarded rule; inside, the nine
// pixels are read once and every sum is built from them, tap by tap in the
// same order.
template <typename T, bool bord, class Vue = PixView>
struct Fenetre;

template <typename T, class Vue>
struct Fenetre<T, true, Vue> {
    const Vue& s;
    int x, y;
    Fenetre(const Vue& s_, int x_, int y_) : s(s_), x(x_), y(y_) {}
    void somme(const std::vector<Prise>& p, T out[3]) const { somme_pixel<T>(s, x, y, p, out); }
};

template <typename T, class Vue>
struct Fenetre<T, false, Vue> {
    T v[9][3];
    Fenetre(const Vue& s, int x, int y) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const guchar* q = s.at(x + r - 1, y + c - 1);
                for (int k = 0; k < 3; ++k) v[r * 3 + c][k] = static_cast<T>(q[k]);
            }
    }
    void somme(const std::vector<Prise>& p, T out[3]) const {
        out[0] = out[1] = out[2] = T(0);
        for (const Prise& t : p) {
            const T w = static_cast<T>(t.poids);
            const T* q = v[t.case_fenetre];
            out[0] = out[0] + q[0] * w;
            out[1] = out[1] + q[1] * w;
            out[2] = out[2] + q[2] * w;
        }
    }
};

// Up to eight small-integer kernels (see entiers_exacts) side by side, cell
// by cell, for the pixel-by-pixel order: their sums at one pixel come out
// together, exact in 16-bit lanes, and in any order. Unused lanes weigh 0.
struct Groupe8 {
    std::int16_t w[9][8] = {};
};

inline std::vector<Groupe8> grouper(const std::vector<std::vector<Prise>>& noyaux) {
    std::vector<Groupe8> g((noyaux.size() + 7) / 8);
    for (std::size_t n = 0; n < noyaux.size(); ++n)
        for (const Prise& t : noyaux[n]) g[n / 8].w[t.case_fenetre][n % 8] = static_cast<std::int16_t>(t.poids);
    return g;
}

// The same sums in vector registers, one per channel: lane j is kernel j.
// The window at (x, y) lies inside. Used pixel by pixel in place.
template <class Vue>
ATELIER_CORPS void sommes8_vecteurs(const Groupe8& g, const Vue& s, int x, int y, __m128i out[3]) {
    __m128i r = _mm_setzero_si128(), v = _mm_setzero_si128(), b = _mm_setzero_si128();
    for (int i = 0; i < 9; ++i) {
        const guchar* q = s.at(x + i / 3 - 1, y + i % 3 - 1);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.w[i]));
        r = _mm_add_epi16(r, _mm_mullo_epi16(_mm_set1_epi16(q[0]), w));
        v = _mm_add_epi16(v, _mm_mullo_epi16(_mm_set1_epi16(q[1]), w));
        b = _mm_add_epi16(b, _mm_mullo_epi16(_mm_set1_epi16(q[2]), w));
    }
    out[0] = r;
    out[1] = v;
    out[2] = b;
}

// Sums for n pixels of row y starting at x0, every byte of a pixel (alpha
// included, ignored later) at flat index (x - x0) * bpp + channel. Every
// tap must lie inside the source for these pixels. T is the precision of
// the sums, or int16_t for small integer weights (see entiers_exacts).
// The same with the N taps in one pass: each sum is built in a register,
// tap after tap in the same order as one tap per pass would.
template <int N, typename T>
ATELIER_CORPS void somme_ligne_n(const guchar* const* q, const T* w, int len, T* __restrict out) {
    for (int i = 0; i < len; ++i) {
        T acc = T(0);
        for (int t = 0; t < N; ++t) acc = static_cast<T>(acc + static_cast<T>(q[t][i]) * w[t]);
        out[i] = acc;
    }
}

template <typename T>
ATELIER_CORPS void somme_ligne(const PixView& s, int y, int x0, int n, const std::vector<Prise>& p, T* out) {
    const int len = n * s.bpp;
    if (p.size() <= 9) {
        const guchar* q[9];
        T w[9];
        for (std::size_t t = 0; t < p.size(); ++t) {
            q[t] = s.at(x0 + p[t].dx, y + p[t].dy);
            w[t] = static_cast<T>(p[t].poids);
        }
        switch (p.size()) {
            case 0: std::fill(out, out + len, T(0)); return;
            case 1: somme_ligne_n<1>(q, w, len, out); return;
            case 2: somme_ligne_n<2>(q, w, len, out); return;
            case 3: somme_ligne_n<3>(q, w, len, out); return;
            case 4: somme_ligne_n<4>(q, w, len, out); return;
            case 5: somme_ligne_n<5>(q, w, len, out); return;
            case 6: somme_ligne_n<6>(q, w, len, out); return;
            case 7: somme_ligne_n<7>(q, w, len, out); return;
            case 8: somme_ligne_n<8>(q, w, len, out); return;
            default: somme_ligne_n<9>(q, w, len, out); return;
        }
    }
    std::fill(out, out + len, T(0));
    for (const Prise& t : p) {
        const guchar* q = s.at(x0 + t.dx, y + t.dy);
        const T w = static_cast<T>(t.poids);
        for (int i = 0; i < len; ++i) out[i] = static_cast<T>(out[i] + static_cast<T>(q[i]) * w);
    }
}

// With integer weights whose magnitudes add up to 128 at most, every partial
// sum is an integer of magnitude 255 * 128 = 32640 at most: exact in float
// and double whatever the order, and it fits in 16 bits. Every kernel of
// the library qualifies (Kirsch has the largest total, 30).
inline bool entiers_exacts(const std::vector<Prise>& p) {
    float total = 0.0f;
    for (const Prise& t : p) {
        if (t.poids != std::trunc(t.poids)) return false;
        total += std::fabs(t.poids);
        if (total > 128.0f) return false;
    }
    return true;
}

// Writes the three channels of one destination pixel.
template <class Vue>
void ecrire(const Vue& d, int x, int y, guchar r, guchar g, guchar b) {
    guchar* q = d.at(x, y);
    q[0] = r;
    q[1] = g;
    q[2] = b;
}

// pixels of d_bpp bytes (alpha bytes of the destination untouched).
inline void copier_canaux(const guchar* de, int bpp, guchar* vers, int d_bpp, int n) {
    if (bpp == 3 && d_bpp == 3) {
        std::copy(de, de + static_cast<std::ptrdiff_t>(n) * 3, vers);
        return;
    }
    for (int i = 0; i < n; ++i, de += bpp, vers += d_bpp) {
        vers[0] = de[0];
        vers[1] = de[1];
        vers[2] = de[2];
    }
}

// ---- norms of integer sums of squares ----------------------------------------

// With exact integer sums a norm depends only on the integer sum of squares:
// a table of the filter's own double expression over every integer below
// 255^2 gives its bytes (each sum from 255^2 up gives 255), built once.
constexpr int CARRE_255 = 255 * 255;
struct TableCarres {
    guchar n[CARRE_255];
    explicit TableCarres(guchar (*norme)(double)) {
        for (int i = 0; i < CARRE_255; ++i) n[i] = norme(i);
    }
};
template <guchar (*norme)(double)>
const guchar* table_carres() {
    static const TableCarres t(norme);
    return t.n;
}

// The norm of an integer sum of squares, through its table.
template <guchar (*norme)(double)>
guchar norme_carre(std::int64_t carre) {
    return carre < CARRE_255 ? table_carres<norme>()[carre] : 255;
}

// ---- the frame of a call -----------------------------------------------------

// True when the two pictures' pixel memory overlaps.
inline bool chevauchent(const PixView& a, const PixView& b) {
    const guchar* a_fin = a.at(0, a.height - 1) + static_cast<std::size_t>(a.width) * a.bpp;
    const guchar* b_fin = b.at(0, b.height - 1) + static_cast<std::size_t>(b.width) * b.bpp;
    return a.pixels < b_fin && b.pixels < a_fin;
}

// The source and destination of a call, and the part of the source the
// destination can receive.
struct Cadre {
    PixView s, d;
    int w = 0, h = 0;  // pixels written: shared by source and destination
    bool sur_place = false;  // one picture, read as it is replaced
};

// Visits every written pixel with the shared walker (see parcours_pixels.h):
// interieur(y, x0, n, scratch, ligne) and bord(x, y, ligne), ligne being
// where row y of the result goes.
template <typename Interieur, typename Bord>
void parcourir(const Cadre& k, int avant, int apres, Interieur interieur, Bord bord) {
    parcourir_bord_interieur(k.d, k.w, k.h, k.s.width, k.s.height, avant, apres, interieur, bord, k.sur_place);
}

// Buffer of n values of T carved from a per-thread scratch vector.
template <typename T>
T* tampon(std::vector<double>& scratch, std::size_t n) {
    const std::size_t doubles = (n * sizeof(T) + sizeof(double) - 1) / sizeof(double);
    if (scratch.size() < doubles) scratch.resize(doubles);
    return reinterpret_cast<T*>(scratch.data());
}

enum class Acces { deux_images, meme_image, chevauchement, rien };

// Sets up the frame of a call and says how source and destination relate.
inline Acces preparer(GdkPixbuf* src, GdkPixbuf* dst, Cadre& k) {
    k.s = PixView(src);
    k.d = PixView(dst);
    if (!k.s.valid() || !k.d.valid()) return Acces::rien;
    k.w = std::min(k.s.width, k.d.width);
    k.h = std::min(k.s.height, k.d.height);
    if (src == dst) return Acces::meme_image;
    if (chevauchent(k.s, k.d)) return Acces::chevauchement;
    return Acces::deux_images;
}

// Runs a filter whose window lies at or after its pixel in visiting order,
// so that its in-place result equals its two-picture result: on one picture
// rows are replaced as soon as nothing still reads them (see the walker).
// Pictures whose pixel memory partly overlaps take the reference.
template <typename Calcul, typename Reference>
void fenetre_en_avant(GdkPixbuf* src, GdkPixbuf* dst, Calcul calcul, Reference reference) {
    Cadre k;
    switch (preparer(src, dst, k)) {
        case Acces::rien: return;
        case Acces::deux_images: calcul(k); return;
        case Acces::meme_image:
            k.sur_place = true;
            calcul(k);
            return;
        case Acces::chevauchement: reference(src, dst); return;
    }
}

// ---- a centred window, pixel by pixel -----------------------------------------

// Centred window on two distinct pictures: every pixel is independent.
template <typename Operation>
void centre_deux_images(const Cadre& k, const Operation& op) {
    parcourir(
        k, 1, 1,
        [&](int y, int x0, int n, std::vector<double>& scratch, guchar*) { op.ligne(k.s, k.d, y, x0, n, scratch); },
        [&](int x, int y, guchar*) { op.pixel(k.s, k.d, x, y); });
}

// One tile of the in-place order: columns [x_min, x_fin), t = 2x + y in
// [t0, t1), t outer: consecutive pixels do not depend on each other, so the
// processor overlaps them. Compiled once per target.
template <typename Operation>
ATELIER_CORPS void tuile_corps(const PixView& p, const Operation& op, int x_min, int x_fin, int t0, int t1) {
    for (int t = t0; t < t1; ++t) {
        const int x_debut = std::max(x_min, (t - (p.height - 1) + 1) / 2);
        const int x_dernier = std::min(x_fin - 1, t / 2);
        for (int x = x_debut; x <= x_dernier; ++x) op.pixel(p, p, x, t - 2 * x);
    }
}
template <typename Operation>
ATELIER_CIBLE_AVX2 void tuile_avx2(const PixView& p, const Operation& op, int x_min, int x_fin, int t0, int t1) {
    tuile_corps(p, op, x_min, x_fin, t0, t1);
}
template <typename Operation>
void tuile_sse2(const PixView& p, const Operation& op, int x_min, int x_fin, int t0, int t1) {
    tuile_corps(p, op, x_min, x_fin, t0, t1);
}

// Centred window on one picture, replaced as it is read. In visiting order
// (x outer, y inner) pixel (x, y) sees the new values of column x - 1 and of
// (x, y - 1), the old ones of (x, y), (x, y + 1) and column x + 1. With
// t = 2x + y, every pixel it must see new lies at the same or the previous
// x and a smaller t, every pixel it must see old at the same or the next x
// and a larger t. So the (x, t) plane is cut into tiles, each done t by t,
// x by x; a strip of columns goes through its tiles in increasing t, after
// the strip on its left has finished the same tile of t. Strips are handed
// out in increasing order, so the one waited for is under way.
template <typename Operation>
void centre_sur_place(const PixView& p, const Operation& op) {
    constexpr int LARGEUR = 64, PAS_T = 64;
    const int nx = (p.width + LARGEUR - 1) / LARGEUR;
    const int nt = (2 * (p.width - 1) + (p.height - 1)) / PAS_T + 1;
    std::vector<std::atomic<int>> faites(nx);  // tiles done per strip
    const bool avx2 = simd_choisir(Routine::contour_tuiles) == Simd::avx2;
#pragma omp parallel for schedule(dynamic, 1) if (en_parallele(p.width, p.height))
    for (int i = 0; i < nx; ++i) {
        const int x_fin = std::min(p.width, (i + 1) * LARGEUR);
        for (int j = 0; j < nt; ++j) {
            if (i > 0)
                while (faites[i - 1].load(std::memory_order_acquire) <= j) std::this_thread::yield();
            if (avx2)
                tuile_avx2(p, op, i * LARGEUR, x_fin, j * PAS_T, (j + 1) * PAS_T);
            else
                tuile_sse2(p, op, i * LARGEUR, x_fin, j * PAS_T, (j + 1) * PAS_T);
            faites[i].store(j + 1, std::memory_order_release);
        }
    }
}

// ---- integer kernels in place, along t = 2x + y ------------------------------

// One picture replaced as it is read, in visiting order (x outer, y inner):
// pixel (x, y) sees the new values of column x - 1 and of (x, y - 1), the old
// ones of (x, y), (x, y + 1) and column x + 1. On the line t = 2x + y every
// neighbour it must see new lies on lines t - 3 .. t - 1, every one it must
// see old on lines t + 1 .. t + 3 (or is the pixel itself): the pixels of one
// line are independent, and are computed together like a row.
//
// A strip of columns [x0, x1) keeps lines t0 - 3 .. t1 + 2 of a block of
// lines [t0, t1) in a buffer: line t holds the pixels (x, t - 2x) for
// x = x0 - 1 .. x1, three bytes each, x increasing, and zeros where the line
// leaves the picture, which exact integer sums take as the guarded rule's
// missing neighbours. The window cell (dx, dy) of any pixel then lies
// decalage_biais(dx, dy) bytes away from it. The left column holds the new
// values the strip before has written, the right one the old values of the
// strip after, which does not get there before this one has passed.
constexpr int LARGEUR_BIAIS = 128;                             // pixels of a strip, at most
constexpr std::ptrdiff_t PAS_BIAIS = 3 * (LARGEUR_BIAIS + 2);  // bytes of a buffer line

// Where the window cell (dx, dy) of a pixel lies in the buffer, from it.
constexpr std::ptrdiff_t decalage_biais(int dx, int dy) { return (2 * dx + dy) * PAS_BIAIS + 3 * dx; }

// The walk of the strips. Ligne computes one run of a line in place:
// ligne(b, len) replaces the len bytes (whole pixels) from b in the buffer
// by their results, reading the cells around each as above. Only the
// centre cell lies on the line itself, so each byte's own value is all it
// may read there before replacing it.
template <class Ligne>
class BiaisSurPlace {
public:
    static constexpr int PAS_T = 64;  // lines of a block of the buffer
    static constexpr int SIGNAL = 8;  // lines between two signals to the next strip

    BiaisSurPlace(const PixView& p, const Ligne& ligne)
        : p_(p), ligne_(ligne), largeur_(largeur(p)), bandes_((p.width + largeur_ - 1) / largeur_), faites_(bandes_) {}

    void executer() {
#pragma omp parallel if (en_parallele(p_.width, p_.height))
        {
            // Lines t0 - 3 to t1 + 2 of a block, and the byte rendre reads
            // past the last one.
            std::vector<guchar> tampon(static_cast<std::size_t>(PAS_T + 6) * PAS_BIAIS + 1);
#pragma omp for schedule(dynamic, 1)
            for (int j = 0; j < bandes_; ++j) bande(j, tampon.data());
        }
    }

private:
    // Strip i starts about 2 * width lines after strip i - 1, so the last
    // one starts 2 * picture width lines after the first: on several
    // threads the strips are made narrow enough for that lag to stay below
    // a thread's share of the work (but no narrower than 32 pixels, where a
    // line's own costs take over); alone, as wide as the buffer.
    static int largeur(const PixView& p) {
        const long fils = en_parallele(p.width, p.height) ? omp_get_max_threads() : 1;
        if (fils == 1) return LARGEUR_BIAIS;
        const long part = static_cast<long>(p.width) * p.height / (fils * (2L * p.width + p.height));
        return static_cast<int>(std::clamp(part / 16 * 16, 32L, static_cast<long>(LARGEUR_BIAIS)));
    }

    // Columns [xa, xb] of line t clipped to the picture; false when empty.
    bool etendue(int t, int& xa, int& xb) const {
        xa = std::max({xa, 0, (t - p_.height + 2) / 2});  // t - 2x <= height - 1
        xb = std::min({xb, p_.width - 1, t / 2});          // t - 2x >= 0
        return t >= 0 && xa <= xb;
    }
    // From a pixel of a line to the next: one pixel right, two rows up.
    std::ptrdiff_t pas_ligne() const { return p_.bpp - 2 * static_cast<std::ptrdiff_t>(p_.rowstride); }

    // Buffer line t of the strip [x0, x1) from the picture, columns x0 - 1 to
    // x1. Each pixel goes as four bytes, the fourth one overwritten by the
    // next pixel or the zeros after them; the last one as three, since it
    // may be the picture's last byte.
    void charger(int x0, int x1, int t, guchar* b) const {
        int xa = x0 - 1, xb = x1;
        guchar* fin = b + 3 * (x1 - x0 + 2);
        if (!etendue(t, xa, xb)) {
            std::fill(b, fin, guchar(0));
            return;
        }
        guchar* v = b + 3 * (xa - x0 + 1);
        std::fill(b, v, guchar(0));
        const guchar* q = p_.at(xa, t - 2 * xa);
        const std::ptrdiff_t pas = pas_ligne();
        for (int x = xa; x < xb; ++x, q += pas, v += 3) std::memcpy(v, q, 4);
        std::memcpy(v, q, 3);
        std::fill(v + 3, fin, guchar(0));
    }

    // Columns [xa, xb] of line t from out back into the picture: four bytes
    // read, three written.
    void rendre(int xa, int xb, int t, const guchar* out) const {
        guchar* q = p_.at(xa, t - 2 * xa);
        const std::ptrdiff_t pas = pas_ligne();
        for (int x = xa; x <= xb; ++x, q += pas, out += 3) {
            std::uint32_t v;
            std::memcpy(&v, out, 4);
            const std::uint16_t rg = static_cast<std::uint16_t>(v);
            std::memcpy(q, &rg, 2);
            q[2] = static_cast<guchar>(v >> 16);
        }
    }

    // Each pixel of a line lies on its own row, so the processor cannot
    // guess which memory comes next: the rows of line t are asked for
    // ahead. One pixel in eight (24 bytes) reaches every 64-byte block of
    // a row within 7 columns (14 lines) of the block's first pixel. Inlined:
    // a function doing nothing but prefetches counts for the compiler as
    // one without effects, and its calls are dropped.
    ATELIER_CORPS void annoncer(int x0, int x1, int t) const {
        int xa = x0 - 1, xb = x1;
        if (!etendue(t, xa, xb)) return;
        for (int x = xa; x <= xb; x += 8) _mm_prefetch(reinterpret_cast<const char*>(p_.at(x, t - 2 * x)), _MM_HINT_T0);
    }

    // Waits until the strip before has finished the lines below fin. Once
    // it has to wait, it waits for a few signals more, so that the two
    // strips do not pass their shared counter to and fro at every signal;
    // it spins a little before giving its processor away.
    void attendre(int j, int fin, int& fait) const {
        if (fait >= fin) return;
        fait = faites_[j - 1].n.load(std::memory_order_acquire);
        if (fait >= fin) return;
        const int assez = std::min(fin + 3 * SIGNAL, fin_bande(j - 1));
        for (int essais = 0; fait < assez; ++essais) {
            if (essais < 64)
                _mm_pause();
            else
                std::this_thread::yield();
            fait = faites_[j - 1].n.load(std::memory_order_acquire);
        }
    }
    // Past the last line of strip j.
    int fin_bande(int j) const { return 2 * (std::min(p_.width, (j + 1) * largeur_) - 1) + p_.height; }

    // Line t of the strip [x0, x1), computed, from b back into the picture.
    void rendre_ligne(int x0, int x1, int t, const guchar* b) const {
        int xa = x0, xb = x1 - 1;
        if (etendue(t, xa, xb)) rendre(xa, xb, t, b + 3 * (xa - x0 + 1));
    }

    void bande(int j, guchar* tampon) {
        const int x0 = j * largeur_, x1 = std::min(p_.width, x0 + largeur_);
        const int t_fin = fin_bande(j);
        int fait = j > 0 ? 0 : std::numeric_limits<int>::max();  // lines the strip before has finished
        int t0 = 2 * x0;  // the block's first line
        auto ligne = [&](int t) { return tampon + static_cast<std::ptrdiff_t>(t - (t0 - 3)) * PAS_BIAIS; };
        attendre(j, t0 + 3, fait);
        for (int t = t0 - 3; t < t0 + 3; ++t) charger(x0, x1, t, ligne(t));
        for (int t = t0; t < t_fin; ++t) {
            if (t == t0 + PAS_T) {  // lines t - 3 to t + 2 move to the start of the buffer
                std::memmove(tampon, ligne(t - 3), 6 * PAS_BIAIS);
                t0 = t;
            }
            // Line t + 3 comes in: its left column must be new.
            attendre(j, t + 4, fait);
            annoncer(x0, x1, t + 3 + 32);
            charger(x0, x1, t + 3, ligne(t + 3));
            int xa = x0, xb = x1 - 1;
            if (etendue(t, xa, xb)) ligne_(ligne(t) + 3 * (xa - x0 + 1), (xb - xa + 1) * 3);
            // Line t - 1 goes back once line t is computed: the bytes the
            // vector lanes wrote are then read back at full speed.
            if (t > 2 * x0) rendre_ligne(x0, x1, t - 1, ligne(t - 1));
            if (t % SIGNAL == 0) faites_[j].n.store(t, std::memory_order_release);
        }
        rendre_ligne(x0, x1, t_fin - 1, ligne(t_fin - 1));
        faites_[j].n.store(std::numeric_limits<int>::max(), std::memory_order_release);
    }

    // Lines below which a strip is done, one per cache line: each is
    // written by one strip and read by the next.
    struct alignas(64) Fait {
        std::atomic<int> n{0};
    };

    const PixView p_;
    const Ligne& ligne_;
    const int largeur_, bandes_;
    std::vector<Fait> faites_;
};

// Integer kernels on one picture, along t = 2x + y (see BiaisSurPlace).
template <class Ligne>
void biais_sur_place(const PixView& p, const Ligne& ligne) {
    BiaisSurPlace<Ligne>(p, ligne).executer();
}

// Pixel after pixel in visiting order, reading the source as it is then.
template <typename Operation>
void sequentiel(const Cadre& k, const Operation& op) {
    for (int x = 0; x < k.w; ++x)
        for (int y = 0; y < k.h; ++y) op.pixel(k.s, k.d, x, y);
}

}  // namespace contour_commun
