// Timings of every filter of the registry, with the options of each of its
// examples (the command window's starting values where the example is
// empty), on a 12-megapixel photograph:
//   fast/NAME OPTIONS                 the fast version on the whole picture
//   fast-1000x750/NAME OPTIONS        the fast version on a 1000x750 crop
//   reference-1000x750/NAME OPTIONS   the reference version on the same crop
//   fast-1mp/NAME OPTIONS             the fast version on the 1000x1000 middle
//                                     of the picture, to compare one thread
//                                     with all of them on a small picture
//   fast-in-place/NAME OPTIONS        the fast version with the whole picture
//                                     as source and destination (the window's
//                                     Image 1 -> Image 1); the picture is put
//                                     back, untimed, before every run
//   order-in-place/blur radius R      the in-place blur's walk alone for a
//                                     kernel of radius R (1: normal_blur,
//                                     slight_blur, very_little_blur; 2: the
//                                     others): every pixel loaded and written
//                                     back in the same bands and order, no
//                                     arithmetic; the floor of fast-in-place
//   order-in-place/edges              the same for gradient and edges with
//                                     integer kernels (bench_biais.cpp): the
//                                     strips' walk along t = 2x + y, every
//                                     line gathered and scattered back, no
//                                     arithmetic
// The reference runs on the crop only: on the whole picture some of them
// take many seconds per run. The picture is ATELIER_BENCH_PICTURE, or
// shared/photos/bench-12mp.jpg beside the source tree.
//
// The filters' traces are sent to /dev/null while they are timed, so that
// standard output carries the report only.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "image/pixbuf_owner.h"
#include "filtres/flou_sur_place.h"
#include "filtres/noyaux.h"
#include "filtres/registre.h"
#include "banc.h"

namespace {

// The decoded picture and its crops, made once on first use.
struct Images {
    GdkPixbuf* entiere = nullptr;  // the photograph, shared with the other benchmarks
    PixbufPtr extrait, megapixel;
    std::string erreur;
};

const Images& images() {
    static const Images im = [] {
        Images i;
        i.entiere = photo_decodee();
        if (!i.entiere) {
            i.erreur = photo_banc_lue().erreur;
            return i;
        }
        const int w = std::min(1000, gdk_pixbuf_get_width(i.entiere));
        const int h = std::min(750, gdk_pixbuf_get_height(i.entiere));
        PixbufPtr vue(gdk_pixbuf_new_subpixbuf(i.entiere, 0, 0, w, h));
        i.extrait = PixbufPtr(gdk_pixbuf_copy(vue.get()));
        const int cote_x = std::min(1000, gdk_pixbuf_get_width(i.entiere));
        const int cote_y = std::min(1000, gdk_pixbuf_get_height(i.entiere));
        PixbufPtr milieu(gdk_pixbuf_new_subpixbuf(i.entiere, (gdk_pixbuf_get_width(i.entiere) - cote_x) / 2,
                                                  (gdk_pixbuf_get_height(i.entiere) - cote_y) / 2, cote_x, cote_y));
        i.megapixel = PixbufPtr(gdk_pixbuf_copy(milieu.get()));
        return i;
    }();
    return im;
}

// Sends standard output to /dev/null for its lifetime.
class SansTraces {
public:
    SansTraces() {
        std::fflush(stdout);
        sauvegarde_ = dup(STDOUT_FILENO);
        const int nul = open("/dev/null", O_WRONLY);
        if (nul >= 0) {
            dup2(nul, STDOUT_FILENO);
            close(nul);
        }
    }
    ~SansTraces() {
        std::fflush(stdout);
        if (sauvegarde_ >= 0) {
            dup2(sauvegarde_, STDOUT_FILENO);
            close(sauvegarde_);
        }
    }
    SansTraces(const SansTraces&) = delete;
    SansTraces& operator=(const SansTraces&) = delete;

private:
    int sauvegarde_ = -1;
};

enum class Cas { entiere, extrait, megapixel, sur_place };

void mesurer(benchmark::State& state, const FiltreRegistre* filtre, std::string exemple, Version version, Cas cas) {
    const Images& im = images();
    if (!im.erreur.empty()) {
        state.SkipWithError(im.erreur.c_str());
        return;
    }
    Reglages reglages;
    std::string message;
    if (!registre_regler_texte(*filtre, exemple, &reglages, &message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    GdkPixbuf* source = cas == Cas::extrait     ? im.extrait.get()
                        : cas == Cas::megapixel ? im.megapixel.get()
                                                : im.entiere;
    const int w = gdk_pixbuf_get_width(source);
    const int h = gdk_pixbuf_get_height(source);
    PixbufPtr destination = pixbuf_rgb_new(w, h);
    const Appel appel = filtre->preparer(reglages, version);
    {
        const SansTraces silence;
        if (cas == Cas::sur_place) {
            // The source's pixels are copied into the picture before each
            // run, so that every run filters the photograph itself.
            PixbufPtr image(gdk_pixbuf_copy(source));
            mesurer_sur_copie(state, source, image.get(), [&] { appel(image.get(), image.get()); });
        } else {
            for (auto _ : state) {
                appel(source, destination.get());
                benchmark::ClobberMemory();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

// The in-place blur's order with kernel k and nothing computed, on the whole
// picture put back before every run as for fast-in-place.
void mesurer_ordre(benchmark::State& state, const FiltreFlou* k) {
    const Images& im = images();
    if (!im.erreur.empty()) {
        state.SkipWithError(im.erreur.c_str());
        return;
    }
    GdkPixbuf* source = im.entiere;
    PixbufPtr image(gdk_pixbuf_copy(source));
    const int w = gdk_pixbuf_get_width(source), h = gdk_pixbuf_get_height(source);
    mesurer_sur_copie(state, source, image.get(), [&] { flou_sur_place_ordre(image.get(), *k); });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

// Cases named in ATELIER_BENCH_EXEMPLES ("NAME OPTIONS;NAME OPTIONS..."),
// for the comparison script: the whole picture, two pictures and in place.
void enregistrer_demandes() {
    const char* env = std::getenv("ATELIER_BENCH_EXEMPLES");
    if (env == nullptr) return;
    const std::string demandes = env;
    std::size_t debut = 0;
    while (debut <= demandes.size()) {
        std::size_t fin = demandes.find(';', debut);
        if (fin == std::string::npos) fin = demandes.size();
        const std::string cas = demandes.substr(debut, fin - debut);
        debut = fin + 1;
        const std::size_t espace = cas.find(' ');
        const std::string nom = cas.substr(0, espace);
        const std::string options = espace == std::string::npos ? std::string() : cas.substr(espace + 1);
        for (const FiltreRegistre& f : registre_filtres()) {
            if (nom != f.nom) continue;
            for (auto [prefixe, c] : {std::pair{"fast/", Cas::entiere}, std::pair{"fast-in-place/", Cas::sur_place},
                                      std::pair{"fast-1mp/", Cas::megapixel}})
                benchmark::RegisterBenchmark((prefixe + cas).c_str(), mesurer, &f, options, Version::Rapide, c)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
        }
    }
}

// Registers the cases before benchmark_main runs.
const bool enregistre = [] {
    enregistrer_demandes();
    for (const FiltreRegistre& f : registre_filtres())
        for (const char* exemple : f.exemples) {
            const std::string suite = std::string(f.nom) + (*exemple ? std::string(" ") + exemple : std::string());
            struct Variante {
                const char* prefixe;
                Version version;
                Cas cas;
            };
            for (const Variante& v : {Variante{"fast/", Version::Rapide, Cas::entiere},
                                      Variante{"fast-1000x750/", Version::Rapide, Cas::extrait},
                                      Variante{"reference-1000x750/", Version::Reference, Cas::extrait},
                                      Variante{"fast-1mp/", Version::Rapide, Cas::megapixel},
                                      Variante{"fast-in-place/", Version::Rapide, Cas::sur_place}})
                benchmark::RegisterBenchmark((v.prefixe + suite).c_str(), mesurer, &f, std::string(exemple),
                                             v.version, v.cas)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
        }
    for (auto [nom, k] : {std::pair{"order-in-place/blur radius 1", &normal_blur},
                          std::pair{"order-in-place/blur radius 2", &gaussian_blur_canny}})
        benchmark::RegisterBenchmark(nom, mesurer_ordre, k)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
