// Entry point of the window tests: they need a display (xvfb-run when none).
// Each run starts an X server of its own when Xvfb is installed, so that
// ctest runs the window tests side by side without one covering another's
// windows or taking its keyboard; ATELIER_GUI_SHARED_DISPLAY=1 keeps $DISPLAY.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <glib/gstdio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

GPid g_serveur = 0;

// In the server, before it starts: it ends with the test even when the test
// does not reach its own clean-up (an abort on a toolkit critical, an X
// error, ctest's time limit), instead of staying behind on the machine.
void meurt_avec_le_test(gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }

// Starts Xvfb on a display number it chooses itself (-displayfd: no race
// with other servers starting at the same time) and points DISPLAY at it.
bool demarrer_serveur_prive() {
    gchar* xvfb = g_find_program_in_path("Xvfb");
    if (xvfb == nullptr) return false;
    int tube[2];
    if (pipe(tube) != 0) {
        g_free(xvfb);
        return false;
    }
    const std::string fd = std::to_string(tube[1]);
    // -noreset: a server resetting when a client leaves refuses the next ones.
    const gchar* argv[] = {xvfb, "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-nolisten", "tcp", "-noreset",
                           nullptr};
    const gboolean lance = g_spawn_async(
        nullptr, const_cast<gchar**>(argv), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_LEAVE_DESCRIPTORS_OPEN | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        meurt_avec_le_test, nullptr, &g_serveur, nullptr);
    g_free(xvfb);
    close(tube[1]);
    std::string numero;
    char c;
    // The server writes its display number once it accepts connections; a
    // server that fails closes the pipe instead.
    while (lance && read(tube[0], &c, 1) == 1 && c != '\n') numero += c;
    close(tube[0]);
    if (!lance || numero.empty()) {
        if (lance) kill(g_serveur, SIGTERM);
        g_serveur = 0;
        return false;
    }
    g_setenv("DISPLAY", (":" + numero).c_str(), TRUE);
    return true;
}

// Asks the server to end until it has. Xvfb takes SIGTERM as a flag that its
// main loop reads when it wakes: one that comes just before the loop goes to
// sleep is seen only at the next wake-up, up to ten minutes later (the
// screen saver's), so one signal can leave the test waiting that long.
void arreter_serveur_prive() {
    if (g_serveur == 0) return;
    kill(g_serveur, SIGTERM);
    for (int i = 1;; ++i) {
        const pid_t r = waitpid(g_serveur, nullptr, WNOHANG);
        if (r == g_serveur || r < 0) break;
        if (i == 500) {  // 10 s: it is stuck, not sleeping
            kill(g_serveur, SIGKILL);
            waitpid(g_serveur, nullptr, 0);
            break;
        }
        if (i % 10 == 0) kill(g_serveur, SIGTERM);  // each signal wakes it
        g_usleep(20000);
    }
    g_spawn_close_pid(g_serveur);
    g_serveur = 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to give each its own ctest
    // entry) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (g_getenv("ATELIER_GUI_SHARED_DISPLAY") == nullptr) demarrer_serveur_prive();
    // The file dialogs record recently used files: keep them out of the
    // user's own list.
    gchar* data_home = g_dir_make_tmp("atelier-gui-data-XXXXXX", nullptr);
    if (data_home != nullptr) g_setenv("XDG_DATA_HOME", data_home, TRUE);
    // And the undo history's files out of the user's cache folder.
    gchar* cache_home = g_dir_make_tmp("atelier-gui-cache-XXXXXX", nullptr);
    if (cache_home != nullptr) g_setenv("XDG_CACHE_HOME", cache_home, TRUE);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr,
                     "atelier_gui_tests: cannot open a display; set DISPLAY or run under xvfb-run "
                     "(sh tools/test.sh does)\n");
        arreter_serveur_prive();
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
    if (cache_home != nullptr) {
        const std::string atelier = std::string(cache_home) + "/atelier";
        g_rmdir(atelier.c_str());
        g_rmdir(cache_home);
        g_free(cache_home);
    }
    arreter_serveur_prive();
    return status;
}
