#include "fenetre/echelle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/pixbuf_owner.h"

int taille_zoomee(int taille, double zoom) {
    return std::max(1, static_cast<int>(std::floor(taille * zoom + 0.5)));
}

double zoom_suivant(double zoom, int sens) {
    // Step index of the current zoom, with a margin so that a zoom that is
    // a step already (up to rounding) moves to the next one.
    const double k = std::log(zoom) / std::log(ZOOM_PAS);
    const double suivant = sens > 0 ? std::floor(k + 1e-6) + 1 : std::ceil(k - 1e-6) - 1;
    const double z = std::clamp(std::pow(ZOOM_PAS, suivant), ZOOM_MIN, ZOOM_MAX);
    // A fitted zoom may lie outside the steps: a step never goes backwards.
    if ((sens > 0 && z < zoom) || (sens < 0 && z > zoom)) return zoom;
    return z;
}

namespace {

// Picture columns [debut[i], fin[i]) covered by screen column x0 + i.
void empreintes(int x0, int n, double zoom, int taille, std::vector<int>& debut, std::vector<int>& fin) {
    debut.resize(n);
    fin.resize(n);
    for (int i = 0; i < n; ++i) {
        const int a = static_cast<int>(std::floor((x0 + i) / zoom));
        int b = static_cast<int>(std::floor((x0 + i + 1) / zoom));
        if (b <= a) b = a + 1;  // enlarged: one picture pixel
        debut[i] = std::clamp(a, 0, taille);
        fin[i] = std::clamp(b, 0, taille);
    }
}

// Cairo's ARGB32 word of one premultiplied pixel.
inline std::uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) { return (a << 24) | (r << 16) | (g << 8) | b; }

}  // namespace

void echelle_region(GdkPixbuf* src, double zoom, int x0, int y0, int w, int h, std::uint8_t* dst, int stride,
                    Reduction reduction) {
    for (int y = 0; y < h; ++y) std::memset(dst + static_cast<std::size_t>(y) * stride, 0, std::size_t(w) * 4);
    const PixView v(src);
    if (!v.valid() || w <= 0 || h <= 0 || !(zoom > 0)) return;
    std::vector<int> cx0, cx1, ry0, ry1;
    empreintes(x0, w, zoom, v.width, cx0, cx1);
    empreintes(y0, h, zoom, v.height, ry0, ry1);
    const bool alpha = v.bpp == 4;
    // Reduced views read every visible picture pixel: spread the rows.
#pragma omp parallel for schedule(dynamic, 8) if (zoom < 0.5 && std::size_t(w) * h > 20000)
    for (int y = 0; y < h; ++y) {
        auto* ligne = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * stride);
        if (ry0[y] >= ry1[y]) continue;
        for (int x = 0; x < w; ++x) {
            if (cx0[x] >= cx1[x]) continue;
            if (reduction == Reduction::Maximum) {
                // Largest premultiplied value of each channel.
                unsigned ma = 0, mr = 0, mg = 0, mb = 0;
                for (int sy = ry0[y]; sy < ry1[y]; ++sy) {
                    const guchar* q = v.at(cx0[x], sy);
                    for (int sx = cx0[x]; sx < cx1[x]; ++sx, q += v.bpp) {
                        const unsigned a = alpha ? q[3] : 255u;
                        ma = std::max(ma, a);
                        mr = std::max(mr, (q[0] * a + 127) / 255);
                        mg = std::max(mg, (q[1] * a + 127) / 255);
                        mb = std::max(mb, (q[2] * a + 127) / 255);
                    }
                }
                ligne[x] = argb(ma, mr, mg, mb);
                continue;
            }
            std::uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
            for (int sy = ry0[y]; sy < ry1[y]; ++sy) {
                const guchar* q = v.at(cx0[x], sy);
                for (int sx = cx0[x]; sx < cx1[x]; ++sx, q += v.bpp) {
                    const unsigned a = alpha ? q[3] : 255u;
                    sa += a;
                    sr += q[0] * a;
                    sg += q[1] * a;
                    sb += q[2] * a;
                }
            }
            // Mean of the premultiplied values, rounded to nearest.
            const std::uint64_t n = std::uint64_t(cx1[x] - cx0[x]) * std::uint64_t(ry1[y] - ry0[y]);
            const std::uint64_t n255 = n * 255;
            ligne[x] = argb(unsigned((sa + n / 2) / n), unsigned((sr + n255 / 2) / n255),
                            unsigned((sg + n255 / 2) / n255), unsigned((sb + n255 / 2) / n255));
        }
    }
}
