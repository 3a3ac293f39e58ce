#!/bin/sh
# Builds the fuzzing harness with clang (address and undefined-behaviour
# sanitizers) into build-fuzz/ and runs it for SECONDS (default 60) from the
# committed seed corpus, every filter fast against reference. New inputs go
# to a scratch folder, not into the corpus; a finding is written as
# build-fuzz/crash-* and the script fails. Replay one with
# build/fuzz_rejouer FILE (GCC build) or build-fuzz/fuzz_filtres FILE.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/tools/install-deps.sh"
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DATELIER_FUZZ=ON -DATELIER_TESTS=OFF -DATELIER_BENCHMARKS=OFF
cmake --build "$root/build-fuzz" --target fuzz_filtres
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$root/build-fuzz"
# Two threads per filter call keep the parallel paths in play.
OMP_NUM_THREADS=2 ./fuzz_filtres -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 "$scratch" "$root/tests/fuzz/corpus"
