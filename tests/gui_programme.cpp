// The program itself, started as a user starts it (from data/, under the
// test's display): its trace, its start-up failures and their messages.
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include "gui_attente.h"
#include "gui_ecran.h"
#include "gui_fixture.h"

namespace {

struct Ended {
    std::string out, err;
    int status = -1;  // exit status, -1 when not exited normally
};

std::vector<const char*> command(const std::vector<std::string>& args) {
    std::vector<const char*> argv{ATELIER_PROGRAM_PATH};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return argv;
}

// Runs the program to its end in 'dir', with its data folder set to
// 'data_dir' when one is given.
Ended run_to_end(const std::vector<std::string>& args, const std::string& dir, const std::string& data_dir = "") {
    std::vector<const char*> argv = command(args);
    Ended r;
    gchar *out = nullptr, *err = nullptr;
    gint wait_status = 0;
    GError* e = nullptr;
    gchar** env = g_get_environ();
    if (!data_dir.empty()) env = g_environ_setenv(env, "ATELIER_DATA_DIR", data_dir.c_str(), TRUE);
    const bool spawned = g_spawn_sync(dir.c_str(), const_cast<gchar**>(argv.data()), env, G_SPAWN_DEFAULT, nullptr,
                                      nullptr, &out, &err, &wait_status, &e);
    g_strfreev(env);
    if (!spawned) {
        ADD_FAILURE() << "cannot start " << ATELIER_PROGRAM_PATH << ": " << e->message;
        g_error_free(e);
        return r;
    }
    r.out = out ? out : "";
    r.err = err ? err : "";
    g_free(out);
    g_free(err);
    if (WIFEXITED(wait_status)) r.status = WEXITSTATUS(wait_status);
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


std::string read_all(int fd) {
    std::string s;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) s.append(buffer, std::size_t(n));
    return s;
}

}  // namespace

// Started normally, the program prints its trace and keeps running (its
// window open) until it is ended. One instance at a time: a GTK+ 2 program
// that maps its windows while another client's window under the pointer is
// being destroyed can get a BadWindow from the toolkit's own pointer query
// and end, which says nothing of this program's start-up.
TEST(Program, StartsAndRunsWithTheRightPicture) {
    const struct {
        std::vector<std::string> args;
        const char* trace;
    } cases[] = {
        {{}, "Opening file: 'images/ovra.jpg'\n"},
        {{"../tests/data/astronaut-small-alpha.png"}, "Opening file: '../tests/data/astronaut-small-alpha.png'\n"},
        {{"images/ovra.jpg", "second"}, "Opening file: 'images/ovra.jpg'\n"},
        {{"--name=atelier-test"}, "Opening file: 'images/ovra.jpg'\n"},
    };
    for (const auto& t : cases) {
        std::string label = "atelier";
        for (const std::string& a : t.args) label += " " + a;
        SCOPED_TRACE(label);
        std::vector<const char*> argv = command(t.args);
        GPid pid = 0;
        int out_fd = -1, err_fd = -1;
        GError* e = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                             G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr, &out_fd,
                                             &err_fd, &e))
            << (e ? e->message : "");
        // Running means its main window is on the screen and it has not ended.
        int status = 0;
        pid_t ended = 0;
        EXPECT_TRUE(wait_until(
            [&] {
                ended = waitpid(pid, &status, WNOHANG);
                return ended != 0 || shows_a_window(pid);
            },
            20000))
            << "no window after 20 s";
        kill(pid, SIGTERM);
        if (ended == 0) waitpid(pid, &status, 0);
        // The next instance starts once the server has let go of this one's
        // windows (it does so all at once, when it sees the connection end).
        EXPECT_TRUE(wait_until([&] { return !shows_a_window(pid); }, 20000)) << "its window stays after its end";
        const std::string out = read_all(out_fd), err = read_all(err_fd);
        EXPECT_EQ(ended, 0) << "the program ended at start-up, status " << status << ": " << err;
        EXPECT_EQ(out, t.trace);
        EXPECT_FALSE(contains(err, "CRITICAL")) << err;
        EXPECT_FALSE(contains(err, "signal handler")) << "a handler is missing: " << err;
        close(out_fd);
        close(err_fd);
        g_spawn_close_pid(pid);
    }
}

// Whether process 'pid' ignores signal 'sig' (its SigIgn mask in /proc).
bool ignores_signal(GPid pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1u;
    return false;
}

// A start-up picture cut short is shown with a warning, and a file-size
// limit cannot kill the running program (SIGXFSZ is ignored, so that a save
// beyond the limit fails and is reported instead).
TEST(Program, IncompleteStartUpPictureIsShownWithAWarningAndSigxfszIsIgnored) {
    gchar* tmp = g_dir_make_tmp("atelier-prog-XXXXXX", nullptr);
    const std::string cut = std::string(tmp) + "/cut.jpg";
    PixbufPtr photo = load_test_photo("chelsea.png");
    gchar* jpeg = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(photo.get(), &jpeg, &size, "jpeg", nullptr, nullptr));
    ASSERT_TRUE(g_file_set_contents(cut.c_str(), jpeg, static_cast<gssize>(size / 2), nullptr));
    g_free(jpeg);

    const std::vector<std::string> args{cut};  // argv points into it
    std::vector<const char*> argv = command(args);
    GPid pid = 0;
    int out = -1, err = -1;
    GError* e = nullptr;
    ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                                         nullptr, nullptr, &pid, nullptr, &out, &err, &e))
        << (e ? e->message : "");
    int status = 0;
    pid_t ended = 0;
    EXPECT_TRUE(wait_until(
        [&] {
            ended = waitpid(pid, &status, WNOHANG);
            return ended != 0 || shows_a_window(pid);
        },
        20000))
        << "no window after 20 s";
    EXPECT_EQ(ended, 0) << "the program ended at start-up, status " << status << ": " << read_all(err);
    EXPECT_TRUE(ignores_signal(pid, SIGXFSZ));
    kill(pid, SIGTERM);
    if (ended == 0) waitpid(pid, &status, 0);
    const std::string text = read_all(err);
    EXPECT_TRUE(contains(text, "atelier: warning: '" + cut +
                                   "': the picture is incomplete: its data ends before the JPEG end-of-image marker"))
        << text;
    close(out);
    close(err);
    g_spawn_close_pid(pid);
    g_unlink(cut.c_str());
    g_rmdir(tmp);
    g_free(tmp);
}

// Every start-up failure ends with status 1 and a message naming the file
// and the reason, after the trace, without toolkit warnings.
TEST(Program, StartUpFailuresNameTheFileAndReason) {
    gchar* tmp = g_dir_make_tmp("atelier-prog-XXXXXX", nullptr);
    const std::string empty_dir = std::string(tmp) + "/empty";
    const std::string broken_dir = std::string(tmp) + "/broken";
    const std::string bare_dir = std::string(tmp) + "/bare";
    for (const std::string& d : {empty_dir, broken_dir, bare_dir}) g_mkdir(d.c_str(), 0700);
    const std::string broken = broken_dir + "/" + INTERFACE_FILE;
    const std::string bare = bare_dir + "/" + INTERFACE_FILE;
    // Opening a FIFO for reading would wait for a writer forever.
    const std::string fifo = std::string(tmp) + "/fifo.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(broken) << "<interface>\n<object class=\"GtkWindow\" id=\"mainwindow\"></interface>\n";
    std::ofstream(bare) << "<interface/>\n";
    gchar* cwd = g_get_current_dir();
    const std::string data = cwd;
    g_free(cwd);

    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string dir;
        std::vector<std::string> message;
        std::string data_dir = "";  // the program's data folder, when not its own
    } cases[] = {
        {"missing picture", {"images/no-such.jpg"}, data, {"'images/no-such.jpg'", "No such file"}},
        {"not a picture", {INTERFACE_FILE}, data, {"cannot open the picture 'gtk_image_example_2.24.glade'"}},
        {"folder as picture", {"images"}, data, {"cannot open the picture 'images': it is a folder, not a regular file"}},
        {"FIFO as picture", {fifo}, data, {"cannot open the picture '" + fifo + "': it is a FIFO (named pipe)"}},
        // Found neither in the working directory nor in the data folder.
        {"missing interface file", {}, empty_dir,
         {"'" + empty_dir + "/gtk_image_example_2.24.glade'", "No such file"}, empty_dir},
        {"malformed interface file", {}, broken_dir, {"'gtk_image_example_2.24.glade'", "line"}},
        {"interface file without the windows", {}, bare_dir,
         {"'gtk_image_example_2.24.glade'", "object 'togglebutton1' is missing"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.label);
        const Ended r = run_to_end(t.args, t.dir, t.data_dir);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(contains(r.out, "Opening file: '")) << r.out;
        for (const std::string& m : t.message) {
            EXPECT_TRUE(contains(r.err, m)) << "missing '" << m << "' in: " << r.err;
        }
        EXPECT_FALSE(contains(r.err, "CRITICAL")) << r.err;
        EXPECT_FALSE(contains(r.err, "WARNING")) << r.err;
    }
    g_unlink(broken.c_str());
    g_unlink(bare.c_str());
    g_unlink(fifo.c_str());
    for (const std::string& d : {empty_dir, broken_dir, bare_dir}) g_rmdir(d.c_str());
    g_rmdir(tmp);
    g_free(tmp);
}
