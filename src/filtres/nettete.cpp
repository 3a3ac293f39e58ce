// Unsharp masking, fast version: one output row at a time, its blurred sums
// as exact integers (16-bit lanes for the 5x5 kernels of the library,
// through the smoothing sums of lissage_entier; 32-bit lanes for the
// Gaussian, in two separable passes), then the rounding of nettete.h in
// vector loops. Every step is an exact integer computation, so the bytes are
// the reference's.
#include "filtres/nettete.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "filtres/lissage_entier.h"
#include "filtres/manque_memoire.h"
#include "filtres/nettete_commun.h"
#include "filtres/parcours_pixels.h"
#include "filtres/simd.h"
#include "image/pixbuf_owner.h"

namespace {

// b = floor(x / W) for every x the 16-bit sums reach (0..255 W + W / 2), as
// ((x * magique) >> 16) >> decalage.
struct Division16 {
    bool valide = false;
    std::uint32_t magique = 0;
    int decalage = 0;
};

Division16 chercher_division16(int W) {
    Division16 r;
    const std::uint32_t max = 255u * static_cast<std::uint32_t>(W) + static_cast<std::uint32_t>(W) / 2;
    if (max > 65535u) return r;
    for (int d = 0; d <= 8; ++d) {
        const std::uint32_t m = static_cast<std::uint32_t>(((1ull << (16 + d)) + W - 1) / W);
        if (m >= 65536) break;
        bool juste = true;
        for (std::uint32_t x = 0; x <= max && juste; ++x) juste = ((x * m) >> 16 >> d) == x / W;
        if (juste) {
            r.valide = true;
            r.magique = m;
            r.decalage = d;
            return r;
        }
    }
    return r;
}

// floor(x / W) for 0 <= x < 2^31: a single-precision estimate, exact to one
// either way for quotients below 256, corrected by the remainder.
struct DivisionFlottante {
    std::int32_t W;
    float inverse;
    ATELIER_CORPS std::int32_t operator()(std::int32_t x) const {
        std::int32_t q = static_cast<std::int32_t>(static_cast<float>(x) * inverse);
        const std::int32_t reste = x - q * W;
        q += (reste >= W) - (reste < 0);
        return q;
    }
};


// One channel's result from its source value s and its blurred value b
// (nettete.h): floor((a d + 5) / 10) as ((a d + 12805) * 52429) >> 19,
// minus 1280, exact for 0 <= a d + 12805 < 43690 (|a d| <= 12750).
ATELIER_CORPS guchar resultat(std::int32_t s, std::int32_t b, std::int32_t a, std::int32_t seuil) {
    const std::int32_t d = s - b;
    const std::int32_t ad = d < 0 ? -d : d;
    const std::uint32_t u = static_cast<std::uint32_t>(a * d + 12805);
    const std::int32_t v = s + static_cast<std::int32_t>((u * 52429u) >> 19) - 1280;
    const std::int32_t coupe = v < 0 ? 0 : (v > 255 ? 255 : v);
    return static_cast<guchar>(ad < seuil ? s : coupe);
}

// n channels in a row: s and out packed three bytes per pixel, S the sums.
template <class T, class Div>
ATELIER_CORPS void combiner(const guchar* __restrict s, const T* __restrict S, guchar* __restrict out, int n,
                            const Div& div, std::int32_t demi, std::int32_t a, std::int32_t seuil) {
    for (int k = 0; k < n; ++k) out[k] = resultat(s[k], div(static_cast<std::int32_t>(S[k]) + demi), a, seuil);
}
template <class T, class Div>
ATELIER_CIBLE_AVX2 void combiner_avx2(const guchar* s, const T* S, guchar* out, int n, const Div& div,
                                      std::int32_t demi, std::int32_t a, std::int32_t seuil) {
    combiner(s, S, out, n, div, demi, a, seuil);
}
template <class T, class Div>
void combiner_sse2(const guchar* s, const T* S, guchar* out, int n, const Div& div, std::int32_t demi,
                   std::int32_t a, std::int32_t seuil) {
    combiner(s, S, out, n, div, demi, a, seuil);
}

// The same for the 16-bit sums, every step in 16-bit lanes: the blurred
// value as the high half of S x magique, |a d| <= 12750 and a d + 12805 <
// 2^16, the division by 10 as the high half of u x 52429, shifted by 3.
ATELIER_CORPS void combiner16(const guchar* __restrict s, const std::uint16_t* __restrict S, guchar* __restrict out,
                              int n, std::uint16_t magique, int decalage, std::uint16_t demi, std::int16_t a,
                              std::int16_t seuil) {
    for (int k = 0; k < n; ++k) {
        const std::uint16_t x = static_cast<std::uint16_t>(S[k] + demi);
        const std::uint16_t b =
            static_cast<std::uint16_t>(static_cast<std::uint16_t>((static_cast<std::uint32_t>(x) * magique) >> 16) >>
                                       decalage);
        const std::int16_t sv = s[k];
        const std::int16_t d = static_cast<std::int16_t>(sv - static_cast<std::int16_t>(b));
        const std::int16_t ad = static_cast<std::int16_t>(d < 0 ? -d : d);
        const std::uint16_t u = static_cast<std::uint16_t>(static_cast<std::int16_t>(a * d) + 12805);
        const std::uint16_t q = static_cast<std::uint16_t>(
            static_cast<std::uint16_t>((static_cast<std::uint32_t>(u) * 52429u) >> 16) >> 3);
        std::int16_t v = static_cast<std::int16_t>(sv + static_cast<std::int16_t>(q) - 1280);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out[k] = static_cast<guchar>(ad < seuil ? sv : v);
    }
}
ATELIER_CIBLE_AVX2 void combiner16_avx2(const guchar* s, const std::uint16_t* S, guchar* out, int n,
                                        std::uint16_t magique, int decalage, std::uint16_t demi, std::int16_t a,
                                        std::int16_t seuil) {
    combiner16(s, S, out, n, magique, decalage, demi, a, seuil);
}
void combiner16_sse2(const guchar* s, const std::uint16_t* S, guchar* out, int n, std::uint16_t magique,
                     int decalage, std::uint16_t demi, std::int16_t a, std::int16_t seuil) {
    combiner16(s, S, out, n, magique, decalage, demi, a, seuil);
}

// The Gaussian's vertical pass over n bytes of rows packed three bytes a
// pixel: v[k] = g[R] r[R][k] + sum over j < R of g[j] (r[j][k] + r[2R - j][k]).
ATELIER_CORPS void verticale(const int* g, int R, const guchar* const* r, int n, std::int32_t* __restrict v) {
    {
        const guchar* __restrict c = r[R];
        const std::int32_t gc = g[R];
        for (int k = 0; k < n; ++k) v[k] = gc * c[k];
    }
    for (int j = 0; j < R; ++j) {
        const guchar* __restrict h = r[j];
        const guchar* __restrict b = r[2 * R - j];
        const std::int32_t gj = g[j];
        for (int k = 0; k < n; ++k) v[k] += gj * (h[k] + b[k]);
    }
}
// Then the horizontal one: s[k] = sum over i of g[i] v[k + 3 i], v padded
// by R pixels on each side.
ATELIER_CORPS void horizontale(const int* g, int R, const std::int32_t* v, int n, std::int32_t* __restrict s) {
    {
        const std::int32_t* __restrict c = v + 3 * R;
        const std::int32_t gc = g[R];
        for (int k = 0; k < n; ++k) s[k] = gc * c[k];
    }
    for (int i = 0; i < R; ++i) {
        const std::int32_t* __restrict h = v + 3 * i;
        const std::int32_t* __restrict b = v + 3 * (2 * R - i);
        const std::int32_t gi = g[i];
        for (int k = 0; k < n; ++k) s[k] += gi * (h[k] + b[k]);
    }
}
ATELIER_CIBLE_AVX2 void gauss_avx2(const int* g, int R, const guchar* const* r, int n, std::int32_t* v,
                                   std::int32_t* s) {
    verticale(g, R, r, n, v + 3 * R);
    for (int p = 0; p < R; ++p)
        for (int c = 0; c < 3; ++c) {
            v[3 * p + c] = v[3 * R + c];
            v[3 * (R + n / 3 + p) + c] = v[3 * (R + n / 3 - 1) + c];
        }
    horizontale(g, R, v, n, s);
}
void gauss_sse2(const int* g, int R, const guchar* const* r, int n, std::int32_t* v, std::int32_t* s) {
    verticale(g, R, r, n, v + 3 * R);
    for (int p = 0; p < R; ++p)
        for (int c = 0; c < 3; ++c) {
            v[3 * p + c] = v[3 * R + c];
            v[3 * (R + n / 3 + p) + c] = v[3 * (R + n / 3 - 1) + c];
        }
    horizontale(g, R, v, n, s);
}

// A thread's rows of work.
struct Travail {
    LigneDeSommes lissage;
    std::vector<std::uint16_t> s16;
    std::vector<std::int32_t> v32, s32;
    std::vector<guchar> rgb;         // 2R + 1 source rows as three bytes a pixel (pictures with alpha)
    std::vector<guchar> sortie;      // the results of a row, three bytes a pixel
};

struct Masque {
    PixView s, d;
    int w = 0, h = 0;      // the source's size
    int wd = 0, hd = 0;    // what is written
    NoyauNettete n;
    NoyauEntier entier;    // the 5x5 kernel in 16-bit sums
    bool seize = false;    // 16-bit sums, through lissage_entier
    Division16 div16;
    DivisionFlottante divf{1, 1.0f};
    std::int32_t a = 0, seuil = 0;

    // Row y's source pixels packed three bytes a pixel: the row itself, or
    // its copy in 'tampon' for a picture with alpha.
    const guchar* rgb(int y, guchar* tampon) const {
        const guchar* p = s.at(0, y);
        if (s.bpp == 3) return p;
        for (int x = 0; x < w; ++x) std::memcpy(tampon + 3 * x, p + 4 * x, 3);
        return tampon;
    }

    // S for pixel x of row y, straight from the definition: the border
    // pixels of the 16-bit path, whose margins hold zeros.
    void sommes_bord(int x, int y, std::uint16_t* S) const {
        std::uint32_t t[3] = {0, 0, 0};
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                const guchar* p = s.at(std::clamp(x + i - 2, 0, w - 1), std::clamp(y + j - 2, 0, h - 1));
                for (int c = 0; c < 3; ++c) t[c] += static_cast<std::uint32_t>(n.k(i, j)) * p[c];
            }
        for (int c = 0; c < 3; ++c) S[3 * x + c] = static_cast<std::uint16_t>(t[c]);
    }

    void ligne(int y, Travail& t) const {
        const int R = n.rayon;
        const bool avx2 = simd_choisir(Routine::nettete_ligne) == Simd::avx2;
        const guchar* ici = nullptr;
        const std::int32_t demi = static_cast<std::int32_t>(n.somme / 2);
        guchar* out = d.bpp == 3 && wd == w ? d.at(0, y) : t.sortie.data();
        if (seize) {
            const guchar* lignes[5];
            for (int j = 0; j < 5; ++j) lignes[j] = s.at(0, std::clamp(y + j - 2, 0, h - 1));
            sommes_de_ligne(entier, lignes, w, s.bpp, t.lissage, t.s16.data());
            for (int x = 0; x < std::min(2, w); ++x) sommes_bord(x, y, t.s16.data());
            for (int x = std::max(2, w - 2); x < w; ++x) sommes_bord(x, y, t.s16.data());
            ici = rgb(y, t.rgb.data());
            const auto m = static_cast<std::uint16_t>(div16.magique);
            const auto h16 = static_cast<std::uint16_t>(demi);
            const auto a16 = static_cast<std::int16_t>(a), seuil16 = static_cast<std::int16_t>(seuil);
            if (avx2)
                combiner16_avx2(ici, t.s16.data(), out, 3 * wd, m, div16.decalage, h16, a16, seuil16);
            else
                combiner16_sse2(ici, t.s16.data(), out, 3 * wd, m, div16.decalage, h16, a16, seuil16);
        } else {
            const guchar* r[2 * NETTETE_RAYON_MAX + 1];
            const std::size_t pas = 3 * static_cast<std::size_t>(w);
            for (int j = 0; j <= 2 * R; ++j)
                r[j] = rgb(std::clamp(y + j - R, 0, h - 1), s.bpp == 3 ? nullptr : t.rgb.data() + j * pas);
            ici = r[R];
            if (avx2) {
                gauss_avx2(n.gauss.data(), R, r, 3 * w, t.v32.data(), t.s32.data());
                combiner_avx2(ici, t.s32.data(), out, 3 * wd, divf, demi, a, seuil);
            } else {
                gauss_sse2(n.gauss.data(), R, r, 3 * w, t.v32.data(), t.s32.data());
                combiner_sse2(ici, t.s32.data(), out, 3 * wd, divf, demi, a, seuil);
            }
        }
        if (out == t.sortie.data()) {
            guchar* q = d.at(0, y);
            for (int x = 0; x < wd; ++x) std::memcpy(q + x * d.bpp, out + 3 * x, 3);
        }
    }

    void preparer(Travail& t) const {
        const std::size_t w3 = 3 * static_cast<std::size_t>(w);
        const int R = n.rayon;
        t.sortie.resize(w3);
        if (seize) {
            t.lissage.preparer(entier, w);
            t.s16.resize(w3);
            if (s.bpp == 4) t.rgb.resize(w3);
        } else {
            t.v32.resize(w3 + 6 * static_cast<std::size_t>(R));
            t.s32.resize(w3);
            if (s.bpp == 4) t.rgb.resize(w3 * (2 * R + 1));
        }
    }
};

// True when the two pictures' bytes overlap.
bool recouvrement(GdkPixbuf* a, GdkPixbuf* b) {
    const guchar* pa = gdk_pixbuf_read_pixels(a);
    const guchar* pb = gdk_pixbuf_read_pixels(b);
    return pa < pb + gdk_pixbuf_get_byte_length(b) && pb < pa + gdk_pixbuf_get_byte_length(a);
}

void masque_flou(GdkPixbuf* src, GdkPixbuf* dst, const NoyauNettete& n, const FiltreFlou* noyau, int a,
                 int seuil) {
    filtre_effacer_manque_memoire();
    if (!n.valide || a < 0 || a > NETTETE_DIXIEMES_MAX || seuil < 0 || seuil > 255) return;
    if (!gdkpixbuf_est_image(src) || !gdkpixbuf_est_image(dst)) return;
    PixbufPtr copie;
    if (recouvrement(src, dst)) {
        copie = PixbufPtr(gdk_pixbuf_copy(src));
        if (!copie) {
            std::fprintf(stderr, "nettete(): cannot copy the %dx%d picture\n", gdk_pixbuf_get_width(src),
                         gdk_pixbuf_get_height(src));
            filtre_signaler_manque_memoire();
            return;
        }
        src = copie.get();
    }
    Masque m;
    m.s = PixView(src);
    m.d = PixView(dst);
    if (!m.s.valid() || !m.d.valid()) return;
    m.w = m.s.width;
    m.h = m.s.height;
    m.wd = std::min(m.w, m.d.width);
    m.hd = std::min(m.h, m.d.height);
    m.n = n;
    m.a = a;
    m.seuil = seuil;
    if (noyau != nullptr && noyau_entier(*noyau, &m.entier)) {
        m.div16 = chercher_division16(static_cast<int>(n.somme));
        m.seize = m.div16.valide;
    }
    if (!m.seize && n.gauss.empty()) {
        // A 5x5 kernel whose sums do not fit the 16-bit path (none of the
        // library's): the definition itself.
        reference::nettete(src, dst, noyau, a, seuil);
        return;
    }
    m.divf = DivisionFlottante{static_cast<std::int32_t>(n.somme), 1.0f / static_cast<float>(n.somme)};
    std::vector<Travail> travaux;
    try {
        travaux.resize(static_cast<std::size_t>(omp_get_max_threads()));
        for (Travail& t : travaux) m.preparer(t);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "nettete(): cannot allocate the rows of work for a %dx%d picture\n", m.w, m.h);
        filtre_signaler_manque_memoire();
        return;
    }
#pragma omp parallel if (en_parallele(m.w, m.hd))
    {
        Travail& t = travaux[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(dynamic, 4)
        for (int y = 0; y < m.hd; ++y) m.ligne(y, t);
    }
}

}  // namespace

void nettete(GdkPixbuf* src, GdkPixbuf* dst, const FiltreFlou* noyau, int dixiemes, int seuil) {
    masque_flou(src, dst, noyau_nettete_5x5(noyau), noyau, dixiemes, seuil);
}

void nettete_gauss(GdkPixbuf* src, GdkPixbuf* dst, int rayon, int dixiemes, int seuil) {
    masque_flou(src, dst, noyau_nettete_gauss(rayon), nullptr, dixiemes, seuil);
}
