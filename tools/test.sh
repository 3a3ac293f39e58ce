#!/bin/sh
# Builds Atelier and runs every test; the window tests run under a virtual
# X server when no display is set.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
cd "$root/build"
jobs=$(nproc 2>/dev/null || echo 2)
if [ -n "${DISPLAY:-}" ]; then
    exec ctest --output-on-failure -j "$jobs"
fi
exec xvfb-run -a -s "-screen 0 1366x768x24" ctest --output-on-failure -j "$jobs"
