// Traces and debug files of the filters.
//
// A few filters report on what they do: the blur and Canny print the sum of
// their kernel, the edge detection with several kernels and the smart blur
// print their progress, and Canny writes its stage pictures into tmp/. These
// belong to the command that runs the filter. Code that runs a filter for its
// own purposes, such as the command window's live preview, turns them off for
// its thread with a TracesCoupees; the pixels a filter computes are the same
// either way.
//
// The switch is per thread, so a preview running beside a command never
// silences the command. Filters print only from the thread that called them.
#pragma once

#include <glib.h>

#include <cstdio>

// Whether filters called on this thread print their traces and write their
// debug pictures: true unless a TracesCoupees lives on this thread.
bool filtres_traces_actives();

// One trace line of a filter on standard output, flushed at once so that it
// is seen in order with the other output; nothing when traces are off.
void filtres_trace(const char* format, ...) G_GNUC_PRINTF(1, 2);

// Where every thread's trace lines go from now on: standard output (the
// start, and the window's), another stream, or nowhere (null). The
// command-line tool sends them to standard error with --verbose and drops
// them otherwise. Set it before filters run; the debug pictures do not
// depend on it.
void filtres_traces_vers(FILE* flux);

// Turns the traces and debug files off on the calling thread for its
// lifetime; nests, and restores the previous state when it ends.
class TracesCoupees {
public:
    TracesCoupees();
    ~TracesCoupees();
    TracesCoupees(const TracesCoupees&) = delete;
    TracesCoupees& operator=(const TracesCoupees&) = delete;

private:
    bool avant_;
};
