#!/bin/sh
# Builds the fuzzing harnesses with clang (address and undefined-behaviour
# sanitizers) into build-fuzz/ and runs them for SECONDS in all (default 60)
# from their committed seed corpora: three quarters of the time every filter
# fast against reference (tests/fuzz/corpus), a quarter the recipe files'
# reader (tests/fuzz/corpus_recette). New inputs go to a scratch folder, not
# into the corpus; a finding is written as build-fuzz/crash-* and the script
# fails. Replay one with build/fuzz_rejouer FILE or build/fuzz_rejouer_recette
# FILE (GCC build), or build-fuzz/fuzz_filtres FILE, build-fuzz/fuzz_recette FILE.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/tools/install-deps.sh"
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DATELIER_FUZZ=ON -DATELIER_TESTS=OFF -DATELIER_BENCHMARKS=OFF
cmake --build "$root/build-fuzz" --target fuzz_filtres fuzz_recette
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/filtres" "$scratch/recette"
recette=$((seconds / 4))
[ "$recette" -ge 1 ] || recette=1
filtres=$((seconds - recette))
[ "$filtres" -ge 1 ] || filtres=1
cd "$root/build-fuzz"
# Two threads per filter call keep the parallel paths in play.
OMP_NUM_THREADS=2 ./fuzz_filtres -max_total_time="$filtres" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 "$scratch/filtres" "$root/tests/fuzz/corpus"
./fuzz_recette -max_total_time="$recette" -max_len=8192 -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 "$scratch/recette" "$root/tests/fuzz/corpus_recette"
