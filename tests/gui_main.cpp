// Entry point of the window tests: they need a display (xvfb-run when none).
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to give each its own ctest
    // entry) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // The file dialogs record recently used files: keep them out of the
    // user's own list.
    gchar* data_home = g_dir_make_tmp("atelier-gui-data-XXXXXX", nullptr);
    if (data_home != nullptr) g_setenv("XDG_DATA_HOME", data_home, TRUE);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "atelier_gui_tests: cannot open a display; set DISPLAY or run under xvfb-run "
                     "(sh tools/test.sh does)\n");
        return 1;
    }
    // A toolkit critical means a widget call on a wrong or missing object.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    const int status = RUN_ALL_TESTS();
    if (data_home != nullptr) {
        const std::string recent = std::string(data_home) + "/recently-used.xbel";
        g_unlink(recent.c_str());
        g_rmdir(data_home);
        g_free(data_home);
    }
    return status;
}
