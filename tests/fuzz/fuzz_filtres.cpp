// libFuzzer harness: every filter of the registry, fast against reference.
//
// The fuzzer's bytes choose a filter, its settings (each option given or
// left to its default, values drawn inside the ranges the registry accepts),
// a small picture (1x1 to 64x64, alpha or not, rows padded or not, in place
// or into a second picture) and the pixels. Both versions must write the
// same bytes, leave the row padding alone, and raise no sanitizer report.
// A difference aborts with the filter, the settings, the pixel and both
// values, so that the crash file replays it.
//
// Build and run: see CONTRIBUTING.md ("Fuzzing").
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "filtres/registre.h"
#include "filtres/traces.h"
#include "image/pixbuf_owner.h"

namespace {

// Reads choices off the front of the fuzzer's bytes; past their end every
// choice is its smallest value, so that every input is a run.
class Octets {
public:
    Octets(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T ConsumeIntegralInRange(T min, T max) {
        const unsigned long long etendue = static_cast<unsigned long long>(max) - static_cast<unsigned long long>(min);
        unsigned long long v = 0;
        for (int octets = 0; octets < 8 && (etendue >> (8 * octets)) != 0 && pos_ < size_; ++octets)
            v = (v << 8) | data_[pos_++];
        if (etendue != ~0ull) v %= etendue + 1;
        return static_cast<T>(static_cast<unsigned long long>(min) + v);
    }
    template <typename T>
    T ConsumeIntegral() {
        return ConsumeIntegralInRange<T>(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }
    bool ConsumeBool() { return ConsumeIntegralInRange<int>(0, 1) == 1; }
    double ConsumeFloatingPointInRange(double min, double max) {
        const double t = ConsumeIntegral<std::uint32_t>() / 4294967295.0;
        return min + (max - min) * t;
    }
    template <typename T>
    std::vector<T> ConsumeRemainingBytes() {
        std::vector<T> reste(data_ + pos_, data_ + size_);
        pos_ = size_;
        return reste;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

constexpr guchar OCTET_MARGE = 0xA5;  // fills the padding past each row

// A picture of w x h whose rows end with pad bytes of OCTET_MARGE.
PixbufPtr image_marge(int w, int h, bool alpha, int pad) {
    const int stride = w * (alpha ? 4 : 3) + pad;
    auto* data = static_cast<guchar*>(g_malloc(static_cast<gsize>(stride) * h));
    std::memset(data, OCTET_MARGE, static_cast<std::size_t>(stride) * h);
    return PixbufPtr(gdk_pixbuf_new_from_data(
        data, GDK_COLORSPACE_RGB, alpha, 8, w, h, stride, [](guchar* d, gpointer) { g_free(d); }, nullptr));
}

// Fills the pixels (not the padding) from the fuzzer's bytes, cycling them.
void remplir(GdkPixbuf* p, const std::vector<guint8>& octets) {
    const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
    const int n = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
    guchar* data = gdk_pixbuf_get_pixels(p);
    std::size_t k = 0;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * n; ++i)
            data[static_cast<std::size_t>(y) * stride + i] =
                octets.empty() ? static_cast<guchar>(i * 37 + y) : octets[k++ % octets.size()];
}

PixbufPtr copie(GdkPixbuf* p) {
    const int w = gdk_pixbuf_get_width(p), h = gdk_pixbuf_get_height(p);
    const bool alpha = gdk_pixbuf_get_has_alpha(p);
    const int pad = gdk_pixbuf_get_rowstride(p) - w * (alpha ? 4 : 3);
    PixbufPtr c = image_marge(w, h, alpha, pad);
    std::memcpy(gdk_pixbuf_get_pixels(c.get()), gdk_pixbuf_get_pixels(p),
                static_cast<std::size_t>(gdk_pixbuf_get_rowstride(p)) * h);
    return c;
}

// One option's value as it would be typed, drawn inside its range.
std::string valeur_option(const OptionFiltre& o, Octets& fdp) {
    switch (o.genre) {
        case GenreOption::Entier: {
            // Mostly near the ends of the range, where the limits are.
            const int mode = fdp.ConsumeIntegralInRange(0, 3);
            long long v = fdp.ConsumeIntegralInRange(o.min, o.max);
            if (mode == 0) v = o.min + fdp.ConsumeIntegralInRange(0, 3);
            if (mode == 1) v = o.max - fdp.ConsumeIntegralInRange(0, 3);
            if (v < o.min) v = o.min;
            if (v > o.max) v = o.max;
            return std::to_string(v);
        }
        case GenreOption::Reel: {
            const double v = fdp.ConsumeFloatingPointInRange(o.min_reel, o.max_reel);
            char texte[64];
            std::snprintf(texte, sizeof texte, "%.17g", v);
            return texte;
        }
        case GenreOption::Choix:
            return o.noms.empty() ? std::string() : o.noms[fdp.ConsumeIntegralInRange<std::size_t>(0, o.noms.size() - 1)];
        case GenreOption::ListeEntiers: {
            const int n = o.nombre > 0 ? o.nombre : fdp.ConsumeIntegralInRange(1, 8);
            std::string texte;
            for (int i = 0; i < n; ++i) {
                if (i) texte += ',';
                texte += std::to_string(fdp.ConsumeIntegralInRange(o.min, o.max));
            }
            return texte;
        }
        case GenreOption::ListeChoix: {
            if (o.noms.empty()) return std::string();
            const int n = fdp.ConsumeIntegralInRange(1, 4);
            std::string texte;
            for (int i = 0; i < n; ++i) {
                if (i) texte += ',';
                texte += o.noms[fdp.ConsumeIntegralInRange<std::size_t>(0, o.noms.size() - 1)];
            }
            return texte;
        }
        case GenreOption::Drapeau:
            return std::string();
    }
    return std::string();
}

std::string decrire(const FiltreRegistre& f, const std::vector<std::pair<std::string, std::string>>& donnees, int w,
                    int h, bool alpha, int pad, bool sur_place) {
    std::string d = f.nom;
    for (const auto& [nom, texte] : donnees) d += " --" + nom + (texte.empty() ? "" : " " + texte);
    d += " on " + std::to_string(w) + "x" + std::to_string(h) + (alpha ? " alpha" : "") + " pad " +
         std::to_string(pad) + (sur_place ? " in place" : "");
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Traces and Canny's stage pictures belong to commands, not to this run.
    TracesCoupees silence;
    Octets fdp(data, size);
    const auto& filtres = registre_filtres();
    const FiltreRegistre& f = filtres[fdp.ConsumeIntegralInRange<std::size_t>(0, filtres.size() - 1)];

    std::vector<std::pair<std::string, std::string>> donnees;
    for (const OptionFiltre& o : f.options)
        if (fdp.ConsumeBool()) donnees.emplace_back(o.nom, valeur_option(o, fdp));
    Reglages reglages;
    std::string erreur;
    if (!registre_regler(f, donnees, &reglages, &erreur)) return -1;  // refused settings: not a run

    const int w = fdp.ConsumeIntegralInRange(1, 64), h = fdp.ConsumeIntegralInRange(1, 64);
    const bool alpha = fdp.ConsumeBool();
    const int pad = fdp.ConsumeBool() ? fdp.ConsumeIntegralInRange(1, 13) : 0;
    const bool sur_place = fdp.ConsumeBool();
    const guint8 fond = fdp.ConsumeIntegral<guint8>();
    const std::vector<guint8> pixels = fdp.ConsumeRemainingBytes<guint8>();

    PixbufPtr src_rapide = image_marge(w, h, alpha, pad);
    remplir(src_rapide.get(), pixels);
    PixbufPtr src_reference = copie(src_rapide.get());
    PixbufPtr dst_rapide, dst_reference;
    if (!sur_place) {
        dst_rapide = image_marge(w, h, alpha, pad);
        remplir(dst_rapide.get(), std::vector<guint8>{fond});
        dst_reference = copie(dst_rapide.get());
    }
    GdkPixbuf* sortie_rapide = sur_place ? src_rapide.get() : dst_rapide.get();
    GdkPixbuf* sortie_reference = sur_place ? src_reference.get() : dst_reference.get();

    f.preparer(reglages, Version::Rapide)(src_rapide.get(), sortie_rapide);
    f.preparer(reglages, Version::Reference)(src_reference.get(), sortie_reference);

    const int n = alpha ? 4 : 3;
    const int stride = gdk_pixbuf_get_rowstride(sortie_rapide);
    const guchar* a = gdk_pixbuf_get_pixels(sortie_rapide);
    const guchar* b = gdk_pixbuf_get_pixels(sortie_reference);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < stride; ++i) {
            const std::size_t k = static_cast<std::size_t>(y) * stride + i;
            const bool marge = i >= w * n;
            if (a[k] == b[k] && (!marge || a[k] == OCTET_MARGE)) continue;
            std::fprintf(stderr, "%s: %s at pixel (%d, %d) channel %d: fast %d, reference %d\n",
                         decrire(f, donnees, w, h, alpha, pad, sur_place).c_str(),
                         marge ? "row padding written" : "differs", i / n, y, i % n, a[k], b[k]);
            std::abort();
        }
    return 0;
}
