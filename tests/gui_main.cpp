// Entry point of the window tests: they need a display (xvfb-run when none).
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "atelier_gui_tests: cannot open a display; set DISPLAY or run under xvfb-run "
                     "(sh tools/test.sh does)\n");
        return 1;
    }
    // A toolkit critical means a widget call on a wrong or missing object.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    return RUN_ALL_TESTS();
}
