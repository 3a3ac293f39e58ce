// Waiting on a condition in window tests: the toolkit's events are handled
// until it holds or a time limit passes (never a fixed sleep).
#pragma once

#include <gtk/gtk.h>

#include <functional>

// True once 'cond' holds; false after 'limite_ms' without it.
inline bool wait_until(const std::function<bool()>& cond, int limite_ms = 5000) {
    const gint64 fin = g_get_monotonic_time() + gint64(limite_ms) * 1000;
    while (!cond()) {
        if (g_get_monotonic_time() > fin) return false;
        // Wakes at least every 10 ms to look at the condition again.
        bool sonne = false;
        const guint reveil = g_timeout_add(
            10,
            [](gpointer d) -> gboolean {
                *static_cast<bool*>(d) = true;
                return FALSE;
            },
            &sonne);
        g_main_context_iteration(nullptr, TRUE);
        if (!sonne) g_source_remove(reveil);
    }
    return true;
}
