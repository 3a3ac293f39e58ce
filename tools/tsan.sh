#!/bin/sh
# Builds Atelier with GCC's ThreadSanitizer into build-tsan/ and runs the
# parts of the suite where our code runs threads of its own: the window tests
# (gui.*, the live preview's worker among them), and the batch tests (the
# GLib thread pool of atelier-cli --output-dir, and the programs they start).
# Any report fails the run: every instrumented process, the programs the
# tests start included, writes its reports to build-tsan/tsan-logs/, which
# must stay empty. Benchmarks are not built.
#
# What is checked, and how:
# - OpenMP runs one thread per parallel region (OMP_NUM_THREADS=1 and
#   OMP_THREAD_LIMIT=1, the latter for the batch, which sets each picture's
#   thread count itself). libgomp is not instrumented: its barriers and its
#   pool's hand-offs are invisible to the sanitizer, so a team of several
#   threads would be reported as racing on every array a parallel loop
#   shares. With a team of one, no thread is libgomp's, and every thread the
#   sanitizer sees is one our code made (the batch's pool, the preview's
#   worker) or the toolkit's. The filters' parallel loops are checked
#   otherwise: the same bytes at 1, 3 and all threads (tests/test_versions.cpp).
# - Our hand-offs through GLib (GAsyncQueue, GThreadPool, idle functions)
#   are told to the sanitizer by tools/tsan_passages.cpp, linked into every
#   program of this build; the toolkit's own reports are suppressed by
#   tools/tsan.supp, each line explained there. A report in our code is
#   fixed, never suppressed.
# - G_SLICE=always-malloc: GLib's slice allocator hands memory from one
#   thread to another under its own locks; with malloc, the sanitizer sees
#   each block's new life begin.
#
#   sh tools/tsan.sh [CTEST-REGEX]     # default: the window and batch tests
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"
slice=${1:-'^(gui\.|Batches|Pipes/RefusedRuns|Cli/CoreSharing|Cli/ParallelRecipe)'}
# Left out: the multi-machine runs through a real ssh server. ssh starts the
# remote programs with the server's environment, not this one, so they run
# libgomp's threads (no OMP_THREAD_LIMIT), whose barriers this sanitizer
# cannot see, and report races that are none. Those runs stay in the plain
# and address-sanitizer suites; the stand-in remote, which keeps this
# environment, stays here.
outside='/real_ssh'
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DATELIER_SANITIZE=thread -DATELIER_BENCHMARKS=OFF >/dev/null
cmake --build "$build"
reports="$build/tsan-logs"
rm -rf "$reports"
mkdir -p "$reports"
TSAN_OPTIONS="suppressions=$root/tools/tsan.supp:second_deadlock_stack=1:log_path=$reports/tsan"
# The passive wait policy set here spares each program its start again
# (src/filtres/attente_threads.cpp); with one thread it changes nothing.
OMP_NUM_THREADS=1
OMP_THREAD_LIMIT=1
OMP_WAIT_POLICY=passive
G_SLICE=always-malloc
export TSAN_OPTIONS OMP_NUM_THREADS OMP_THREAD_LIMIT OMP_WAIT_POLICY G_SLICE
cd "$build"
# nproc counts OMP_NUM_THREADS, set above: ask it without.
jobs=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc 2>/dev/null || echo 2)
status=0
if [ -n "${DISPLAY:-}" ]; then
    ctest --output-on-failure -j "$jobs" -R "$slice" -E "$outside" || status=$?
else
    xvfb-run -a -s "-screen 0 1366x768x24 -noreset" ctest --output-on-failure -j "$jobs" -R "$slice" -E "$outside" || status=$?
fi
found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
    for f in $found; do
        echo "== $f" >&2
        cat "$f" >&2
    done
    echo "tsan.sh: ThreadSanitizer reported the findings above" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
