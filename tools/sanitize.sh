#!/bin/sh
# Builds Atelier with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs the whole suite
# (window tests under a virtual X server when no display is set). Any
# report fails the run. Leaks inside the toolkit are suppressed by
# tools/lsan.supp, each line explained there.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-sanitize"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DATELIER_SANITIZE=address,undefined -DATELIER_BENCHMARKS=OFF >/dev/null
cmake --build "$build"
# allocator_may_return_null: a failed allocation returns null as without the
# sanitizer, so that the filters' own out-of-memory paths run.
ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:abort_on_error=1:detect_stack_use_after_return=1"
LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# GLib's slice allocator and type system keep memory for the process's
# lifetime; G_SLICE=always-malloc makes what they hand out plain malloc.
G_SLICE=always-malloc
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS G_SLICE
cd "$build"
jobs=$(nproc 2>/dev/null || echo 2)
if [ -n "${DISPLAY:-}" ]; then
    exec ctest --output-on-failure -j "$jobs"
fi
exec xvfb-run -a -s "-screen 0 1366x768x24" ctest --output-on-failure -j "$jobs"
