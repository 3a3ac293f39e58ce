// What the test's display shows of other processes. Kept apart from the
// tests because Xlib's macros (None, Status, ...) clash with GoogleTest's.
#pragma once

#include <glib.h>

// Whether process 'pid' shows a mapped top-level window on the display.
bool shows_a_window(GPid pid);
