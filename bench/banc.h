// What the benchmark programs share: the photograph they time.
#pragma once

#include <cstdlib>
#include <string>

// ATELIER_BENCH_PICTURE, or shared/photos/bench-12mp.jpg beside the source
// tree, where the project's photographs are kept.
inline std::string photo_banc() {
    const char* env = std::getenv("ATELIER_BENCH_PICTURE");
    if (env && *env) return env;
    return std::string(ATELIER_SOURCE_DIR) + "/../shared/photos/bench-12mp.jpg";
}
