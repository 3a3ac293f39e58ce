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
# -noreset: by default the server resets whenever its last client leaves,
# and refuses the connections that come in meanwhile; the window tests start
# and end many short clients (one test each, xdotool, the program itself).
exec xvfb-run -a -s "-screen 0 1366x768x24 -noreset" ctest --output-on-failure -j "$jobs"
