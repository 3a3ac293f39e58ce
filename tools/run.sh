#!/bin/sh
# Builds Atelier and starts it from data/ (its working directory), on the
# default picture or on the picture given as argument.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
cd "$root/data"
exec "$root/build/atelier" "$@"
