// Every option the command line accepts, at each end of its range (the
// others at their defaults), on small pictures: the fast and reference
// versions agree and both end. The ctest timeout of this binary's tests
// turns a hang into a failure; how long the ends take on a 12-megapixel
// picture is measured by bench/bench_extremes.cpp.
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <tuple>
#include <string>
#include <vector>

#include "filtres/registre.h"
#include "filtres/traces.h"
#include "test_util.h"

namespace {

struct Extreme {
    std::string filtre, option, texte;  // texte: "--option value", plus what the filter requires
};

void PrintTo(const Extreme& e, std::ostream* os) { *os << e.filtre << " " << e.texte; }

std::string nombre(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// What a filter requires to run at all, before the option under test.
std::string requis(const std::string& filtre, const std::string& option) {
    if (filtre == "edges" && option != "kernels") return "--kernels 11 ";
    if (filtre == "gradient" && option != "kernel") return "--kernel 11 ";
    if (filtre == "circle") {
        std::string t;
        for (const char* o : {"x", "y", "radius"})
            if (option != o) t += std::string("--") + o + " 10 ";
        return t;
    }
    return "";
}

std::vector<Extreme> extremes() {
    std::vector<Extreme> v;
    for (const FiltreRegistre& f : registre_filtres())
        for (const OptionFiltre& o : f.options) {
            std::vector<std::string> valeurs;
            switch (o.genre) {
                case GenreOption::Entier:
                    valeurs = {std::to_string(o.min), std::to_string(o.max)};
                    break;
                case GenreOption::Reel:
                    valeurs = {nombre(o.min_reel), nombre(o.max_reel)};
                    break;
                case GenreOption::ListeEntiers: {
                    const int n = o.nombre > 0 ? o.nombre : 1;
                    for (long long b : {o.min, o.max}) {
                        std::string t;
                        for (int i = 0; i < n; ++i) {
                            if (i > 0) t.push_back(',');
                            t.append(std::to_string(b));
                        }
                        valeurs.push_back(t);
                    }
                    break;
                }
                default:
                    break;
            }
            for (const std::string& val : valeurs)
                v.push_back({f.nom, o.nom, requis(f.nom, o.nom) + "--" + o.nom + " " + val});
        }
    return v;
}

class OptionExtreme : public ::testing::TestWithParam<Extreme> {};

TEST_P(OptionExtreme, FastAndReferenceAgreeAndEnd) {
    const Extreme e = GetParam();
    const FiltreRegistre* f = registre_trouver(e.filtre);
    ASSERT_NE(f, nullptr);
    Reglages r;
    std::string erreur;
    if (!registre_regler_texte(*f, e.texte, &r, &erreur)) GTEST_SKIP() << "refused by the registry: " << erreur;
    TracesCoupees sans_traces;
    for (auto [w, h, alpha] : {std::tuple{23, 17, false}, {1, 1, true}, {40, 3, true}}) {
        PixbufPtr src = make_noise(w, h, 5, alpha);
        PixbufPtr rapide = make_noise(w, h, 6), ref = copy_of(rapide.get());
        f->preparer(r, Version::Rapide)(src.get(), rapide.get());
        f->preparer(r, Version::Reference)(src.get(), ref.get());
        EXPECT_TRUE(same_pixels(ref.get(), rapide.get(),
                                e.filtre + " " + e.texte + " on " + std::to_string(w) + "x" + std::to_string(h)));
    }
}

std::string nom_du_cas(const ::testing::TestParamInfo<Extreme>& i) {
    std::string n = i.param.filtre + "_" + i.param.option + "_" + std::to_string(i.index);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Registry, OptionExtreme, ::testing::ValuesIn(extremes()), nom_du_cas);

}  // namespace
