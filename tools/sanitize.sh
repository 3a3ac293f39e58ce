#!/bin/sh
# Builds Atelier with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs the whole suite
# (window tests under a virtual X server when no display is set). Any
# report fails the run: the tests' own, and those of the programs the tests
# start, whose exit status a test may not look at, since every instrumented
# process writes its reports to build-sanitize/sanitizer-logs/, which must
# stay empty. Leaks inside the toolkit are suppressed by tools/lsan.supp,
# each line explained there; memory errors and undefined behaviour never.
#
# Nothing is excluded from the suite: the tests that cap the address space
# skip themselves in this build (AddressSanitizer's shadow memory leaves a
# cap nothing). Benchmarks are not built: their timings mean nothing
# instrumented. OpenMP runs two threads per process, so that the parallel
# paths run while the suite's processes share the cores.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-sanitize"
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DATELIER_SANITIZE=address,undefined -DATELIER_BENCHMARKS=OFF >/dev/null
cmake --build "$build"
reports="$build/sanitizer-logs"
rm -rf "$reports"
mkdir -p "$reports"
# allocator_may_return_null: a failed allocation returns null as without the
# sanitizer, so that the filters' own out-of-memory paths run.
# fast_unwind_on_malloc=0: the toolkit's libraries have no frame pointers;
# only the slow unwinder reaches the frames that the suppressions name.
ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:abort_on_error=1:detect_stack_use_after_return=1"
ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0:log_path=$reports/asan"
LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
# GLib's slice allocator stays as it is: with G_SLICE=always-malloc the GTK
# file chooser's own lost objects and paths show up, made in static
# functions that no suppression can name without hiding ours.
OMP_NUM_THREADS=2
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS OMP_NUM_THREADS
cd "$build"
# nproc counts OMP_NUM_THREADS, set above: ask it without.
jobs=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc 2>/dev/null || echo 2)
status=0
if [ -n "${DISPLAY:-}" ]; then
    ctest --output-on-failure -j "$jobs" || status=$?
else
    xvfb-run -a -s "-screen 0 1366x768x24 -noreset" ctest --output-on-failure -j "$jobs" || status=$?
fi
found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
    for f in $found; do
        echo "== $f" >&2
        cat "$f" >&2
    done
    echo "sanitize.sh: the sanitizers reported the findings above" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
