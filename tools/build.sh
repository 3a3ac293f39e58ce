#!/bin/sh
# Configures and builds Atelier into build/ (installing missing packages).
# The configure step's output is shown only when it fails.
#
#   build.sh           every program, test and benchmark
#   build.sh --window  the window alone (atelier), with only the packages it needs
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
    --window) deps=--window; target="--target atelier" ;;
    "") deps=""; target="" ;;
    *) echo "usage: build.sh [--window]" >&2; exit 2 ;;
esac
"$root/tools/install-deps.sh" $deps
log=$(mktemp)
if ! cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > "$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "build.sh: configuring failed (output above)" >&2
    exit 1
fi
rm -f "$log"
cmake --build "$root/build" $target
