// Reading and writing picture files, against GdkPixbuf's own calls:
//   lire/gdk_pixbuf_new_from_file   decoding the 12-megapixel photograph
//   lire/image_charger              the same through the checked loader
//                                   (file kind, header size, end marker)
//   lire/bombe-60000x60000          a 69-byte PNG announcing 3.6 gigapixels,
//                                   refused from its header
//   ecrire/gdk_pixbuf_save          a 1000x750 PNG written in place
//   ecrire/image_enregistrer        the same through a synced temporary file
// The photograph is ATELIER_BENCH_PICTURE, or shared/photos/bench-12mp.jpg
// beside the source tree; the files are written in a temporary folder.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <string>

#include "image/chargement.h"
#include "image/pixbuf_io.h"
#include "image/pixbuf_owner.h"
#include "banc.h"

namespace {

// A folder for the files of one run, removed with them at the end.
struct Dossier {
    std::string chemin;
    Dossier() {
        gchar* d = g_dir_make_tmp("atelier-bench-XXXXXX", nullptr);
        chemin = d ? d : "/tmp";
        g_free(d);
    }
    ~Dossier() {
        for (const char* n : {"bombe.png", "gdk.png", "atelier.png"}) g_unlink((chemin + "/" + n).c_str());
        g_rmdir(chemin.c_str());
    }
};

const Dossier& dossier() {
    static const Dossier d;
    return d;
}

void lire_gdk(benchmark::State& state) {
    const std::string chemin = photo_banc();
    for (auto _ : state) {
        PixbufPtr p(gdk_pixbuf_new_from_file(chemin.c_str(), nullptr));
        if (!p) state.SkipWithError(("cannot read " + chemin).c_str());
        benchmark::DoNotOptimize(p.get());
    }
}

void lire_atelier(benchmark::State& state) {
    const std::string chemin = photo_banc();
    for (auto _ : state) {
        Chargement c = image_charger(chemin.c_str());
        if (!c.image) state.SkipWithError(("cannot read " + chemin + ": " + c.explication()).c_str());
        benchmark::DoNotOptimize(c.image.get());
    }
}

void lire_bombe(benchmark::State& state) {
    const std::string chemin = dossier().chemin + "/bombe.png";
    static const bool ecrit = [&] {
        // Header of 60000 x 60000 RGB, an empty data chunk, the end chunk;
        // chunk CRCs by the PNG rule.
        auto crc = [](const std::string& b) {
            guint32 c = 0xFFFFFFFFu;
            for (unsigned char x : b) {
                c ^= x;
                for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            }
            return c ^ 0xFFFFFFFFu;
        };
        auto be = [](guint32 v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        };
        auto morceau = [&](const std::string& t, const std::string& d) {
            return be(static_cast<guint32>(d.size())) + t + d + be(crc(t + d));
        };
        const std::string fichier = std::string("\x89PNG\r\n\x1a\n", 8) +
                                    morceau("IHDR", be(60000) + be(60000) + std::string("\x08\x02\x00\x00\x00", 5)) +
                                    morceau("IDAT", std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11)) +
                                    morceau("IEND", "");
        return g_file_set_contents(chemin.c_str(), fichier.data(), static_cast<gssize>(fichier.size()), nullptr);
    }();
    if (!ecrit) state.SkipWithError("cannot write the test file");
    for (auto _ : state) {
        Chargement c = image_charger(chemin.c_str());
        if (c.refus != RefusChargement::TropGrande) state.SkipWithError("the bomb was not refused");
        benchmark::DoNotOptimize(c.image.get());
    }
}

PixbufPtr image_a_ecrire() {
    PixbufPtr p = pixbuf_rgb_new(1000, 750);
    PixView v(p.get());
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            guchar* q = v.at(x, y);
            q[0] = static_cast<guchar>(x * 7 + y);
            q[1] = static_cast<guchar>(x ^ y);
            q[2] = static_cast<guchar>(y * 3);
        }
    return p;
}

void ecrire_gdk(benchmark::State& state) {
    PixbufPtr p = image_a_ecrire();
    const std::string chemin = dossier().chemin + "/gdk.png";
    for (auto _ : state)
        if (!gdk_pixbuf_save(p.get(), chemin.c_str(), "png", nullptr, nullptr)) state.SkipWithError("write failed");
}

void ecrire_atelier(benchmark::State& state) {
    PixbufPtr p = image_a_ecrire();
    const std::string chemin = dossier().chemin + "/atelier.png";
    for (auto _ : state) {
        EchecEcriture e;
        if (!image_enregistrer(p.get(), chemin.c_str(), "png", nullptr, nullptr, &e))
            state.SkipWithError(e.message.c_str());
    }
}

BENCHMARK(lire_gdk)->Name("lire/gdk_pixbuf_new_from_file")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lire_atelier)->Name("lire/image_charger")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lire_bombe)->Name("lire/bombe-60000x60000")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ecrire_gdk)->Name("ecrire/gdk_pixbuf_save")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ecrire_atelier)->Name("ecrire/image_enregistrer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
