#include "filtres/traces.h"

#include <cstdarg>
#include <cstdio>

#include <atomic>

namespace {
// Each thread starts with its traces on.
thread_local bool actives = true;
// Set before the filters' threads run, read by all of them.
std::atomic<FILE*> flux_traces{stdout};
}  // namespace

void filtres_traces_vers(FILE* flux) { flux_traces.store(flux); }

bool filtres_traces_actives() { return actives; }

void filtres_trace(const char* format, ...) {
    if (!actives) return;
    FILE* flux = flux_traces.load();
    if (flux == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(flux, format, args);
    va_end(args);
    std::fflush(flux);
}

TracesCoupees::TracesCoupees() : avant_(actives) { actives = false; }
// Guards must end in reverse order of creation, or a stale state returns.
TracesCoupees::~TracesCoupees() { actives = avant_; }
