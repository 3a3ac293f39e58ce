/*
 * A thread-local switch gates the printf-style output, and TracesCoupees saves and restores it.
 */
#include "filtres/traces.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Each thread starts with its traces on.
thread_local bool actives = true;
}  // namespace

bool filtres_traces_actives() { return actives; }

void filtres_trace(const char* format, ...) {
    if (!actives) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

TracesCoupees::TracesCoupees() : avant_(actives) { actives = false; }
// Guards must end in reverse order of creation, or a stale state returns.
TracesCoupees::~TracesCoupees() { actives = avant_; }
