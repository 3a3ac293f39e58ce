#!/bin/sh
# Builds the window alone (installing only what it needs) and starts it
# from data/ (its working directory), on the default picture or on the
# picture given as argument. tools/test.sh builds and tests everything.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh" --window
cd "$root/data"
exec "$root/build/atelier" "$@"
