// The real program driven as a user drives it, through the X server with
// xdotool: start on a photograph, raise the brightness in the command window
// and apply it, save picture 1 through the save dialog by typing a name,
// then close the main window. The saved file must hold the picture that
// atelier-cli computes with the same setting, and the program must end with
// status 0. Every wait is on a condition (a window appearing, a trace, a
// file), bounded by a deadline.
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto DEADLINE = std::chrono::seconds(30);

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs a command to its end; its standard output, or "" when it failed.
std::string run(const std::vector<std::string>& words, int* status_out = nullptr) {
    std::vector<char*> argv;
    std::vector<std::string> copy = words;
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    int status = -1;
    GError* e = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &status, &e)) {
        ADD_FAILURE() << "cannot run " << words[0] << ": " << e->message;
        g_error_free(e);
        return "";
    }
    std::string s = out ? out : "";
    if (status_out) *status_out = status;
    if (!g_spawn_check_wait_status(status, nullptr)) {
        ADD_FAILURE() << words[0] << " " << (words.size() > 1 ? words[1] : "") << " failed: " << (err ? err : "");
        s.clear();
    }
    g_free(out);
    g_free(err);
    return s;
}

// xdotool with a bound on its own waits (search --sync waits forever).
std::string xdo(std::vector<std::string> words) {
    words.insert(words.begin(), {"timeout", "30", "xdotool"});
    return run(words);
}

// The first window of process 'pid' whose title matches, once visible.
std::string find_window(GPid pid, const std::string& name_regex) {
    const std::string out =
        xdo({"search", "--sync", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", name_regex});
    return out.substr(0, out.find('\n'));
}

// Whether a window of process 'pid' whose title matches is on screen now.
bool window_visible(GPid pid, const std::string& name_regex) {
    const std::string command = "timeout 10 xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                " --name '" + name_regex + "' || true";
    return !run({"sh", "-c", command}).empty();
}

// Closes a top-level window as a window manager would: WM_DELETE_WINDOW.
bool close_window(const std::string& id) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = static_cast<Window>(std::stoul(id));
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(d, ev.xclient.window, False, NoEventMask, &ev);
    XFlush(d);
    XCloseDisplay(d);
    return sent != 0;
}

// Reads what the program printed until 'part' shows up at or after 'from',
// or the deadline.
bool wait_for_output(int fd, std::string* text, const std::string& part, std::size_t from = 0) {
    const auto end = Clock::now() + DEADLINE;
    while (text->find(part, from) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        text->append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The rest of the first line that starts with 'prefix', once it is whole;
// "" by the deadline.
std::string wait_for_line(int fd, std::string* text, const std::string& prefix) {
    if (!wait_for_output(fd, text, prefix)) return "";
    const std::size_t at = text->find(prefix) + prefix.size();
    if (!wait_for_output(fd, text, "\n", at)) return "";
    return text->substr(at, text->find('\n', at) - at);
}

// The saved picture, once the file is there and decodes.
PixbufPtr wait_for_picture(const std::string& path, Clock::duration deadline = DEADLINE) {
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
            PixbufPtr p(gdk_pixbuf_new_from_file(path.c_str(), nullptr));
            if (p) return p;
        }
        g_usleep(20000);
    }
    return PixbufPtr();
}

// The program's exit status, or -1 when it has not ended by the deadline.
int wait_for_exit(GPid pid) {
    const auto end = Clock::now() + DEADLINE;
    while (Clock::now() < end) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        g_usleep(20000);
    }
    return -1;
}

std::string read_rest(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string s;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, static_cast<std::size_t>(n));
    return s;
}

TEST(EndToEnd, FilterThroughTheCommandWindowThenSaveThroughTheDialogAndQuit) {
    if (g_getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
    if (run({"sh", "-c", "command -v xdotool"}).empty()) GTEST_SKIP() << "xdotool is not installed";

    gchar* tmp = g_dir_make_tmp("atelier-e2e-XXXXXX", nullptr);
    ASSERT_NE(tmp, nullptr);
    const std::string folder = tmp;
    g_free(tmp);
    const std::string saved = folder + "/saved.jpg";
    const std::string expected = folder + "/expected.jpg";
    const std::string photo = std::string(ATELIER_SOURCE_DIR) + "/tests/data/chelsea.png";

    // The program's own home: the file chooser records recent files there.
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "HOME", folder.c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_DATA_HOME", folder.c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", folder.c_str(), TRUE);
    // In the sanitized build: the real file chooser's asynchronous folder
    // reads lose strings in the toolkit's unnamed functions, reached from the
    // main loop alone, which no suppression can name without hiding ours.
    // Leak checking stays on for every other test, the window's in-process
    // ones included; memory errors and undefined behaviour stay fatal here.
    if (const gchar* asan = g_environ_getenv(env, "ASAN_OPTIONS")) {
        const std::string options = std::string(asan) + ":detect_leaks=0";
        env = g_environ_setenv(env, "ASAN_OPTIONS", options.c_str(), TRUE);
    }
    std::string program = ATELIER_PROGRAM_PATH;
    std::string argument = photo;
    char* argv[] = {program.data(), argument.data(), nullptr};
    GPid pid = 0;
    int out_fd = -1, err_fd = -1;
    GError* e = nullptr;
    const std::string data = std::string(ATELIER_SOURCE_DIR) + "/data";
    ASSERT_TRUE(g_spawn_async_with_pipes(data.c_str(), argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                         nullptr, &out_fd, &err_fd, &e))
        << (e ? e->message : "");
    g_strfreev(env);
    std::string out;

    // The start-up picture does not name the window: "Untitled - ".
    const std::string main_window = find_window(pid, "^Untitled - ");
    ASSERT_FALSE(main_window.empty()) << "the main window did not appear";

    // Command window: Ctrl+K; three stops from its first control (input
    // choice, output choice, the page tabs) to the brightness slider, four
    // pages back (-40 from its start at 0), one more stop to its Apply
    // button.
    xdo({"windowfocus", "--sync", main_window});
    xdo({"key", "--window", main_window, "ctrl+k"});
    const std::string commands = find_window(pid, "^Commandes$");
    ASSERT_FALSE(commands.empty()) << "the command window did not appear";
    xdo({"windowfocus", "--sync", commands});
    xdo({"key", "--window", commands, "Tab", "Tab", "Tab", "Prior", "Prior", "Prior", "Prior", "Tab", "space"});
    const std::string value = wait_for_line(out_fd, &out, "intensite : ");
    ASSERT_FALSE(value.empty()) << "the brightness was not applied: " << out;
    EXPECT_EQ(value, "-40.000000") << "the keys did not reach the brightness slider: has the focus order changed?";

    // Save picture 1: Ctrl+S opens "Enregistrer image 1" proposing
    // Untitled.jpg; the typed name replaces it.
    xdo({"windowfocus", "--sync", main_window});
    xdo({"key", "--window", main_window, "ctrl+s"});
    const std::string dialog = find_window(pid, "^Enregistrer image 1$");
    ASSERT_FALSE(dialog.empty()) << "the save dialog did not appear";
    xdo({"windowfocus", "--sync", dialog});
    xdo({"key", "--window", dialog, "ctrl+a"});
    xdo({"type", "--window", dialog, saved});
    xdo({"key", "--window", dialog, "Return"});
    // On a loaded machine the chooser's completion of the typed path may
    // show up late and take keys: the name stops short, or Return only
    // accepts the completion. While the dialog is still on screen with
    // nothing saved, the name is typed again, more slowly, and sent.
    PixbufPtr got = wait_for_picture(saved, std::chrono::seconds(10));
    for (int again = 0; !got && again < 3 && window_visible(pid, "^Enregistrer image 1$"); ++again) {
        xdo({"windowfocus", "--sync", dialog});
        xdo({"key", "--window", dialog, "ctrl+a"});
        xdo({"type", "--delay", "40", "--window", dialog, saved});
        g_usleep(500000);
        xdo({"key", "--window", dialog, "Return"});
        got = wait_for_picture(saved, std::chrono::seconds(10));
    }
    if (!got) got = wait_for_picture(saved);
    ASSERT_TRUE(got) << "nothing saved to " << saved << "; the program said: " << out << read_rest(err_fd);

    // The same filter from the command line, written the same way (JPEG at
    // quality 100): both decoded must agree pixel for pixel.
    run({ATELIER_CLI_PATH, "brightness", "--value", value, photo, expected, "--quality", "100"});
    PixbufPtr want(gdk_pixbuf_new_from_file(expected.c_str(), nullptr));
    ASSERT_TRUE(want) << "atelier-cli wrote nothing";
    EXPECT_TRUE(same_pixels(want.get(), got.get(), "brightness " + value + " saved by the window vs atelier-cli"));
    PixbufPtr original(gdk_pixbuf_new_from_file(photo.c_str(), nullptr));
    EXPECT_FALSE(same_pixels(original.get(), got.get(), "saved picture vs photograph")) << "the filter changed nothing";

    // Quit by closing the main window.
    ASSERT_TRUE(close_window(main_window));
    const int status = wait_for_exit(pid);
    if (status < 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    const std::string err = read_rest(err_fd);
    EXPECT_EQ(status, 0) << "the program did not end normally: " << err;
    EXPECT_FALSE(contains(err, "CRITICAL")) << err;
    EXPECT_FALSE(contains(err, "unexpectedly destroyed")) << err;
    close(out_fd);
    close(err_fd);
    g_spawn_close_pid(pid);

    for (const char* name : {"saved.jpg", "expected.jpg"}) g_unlink((folder + "/" + name).c_str());
    run({"rm", "-rf", folder});
}

}  // namespace
