// Running atelier-cli as a separate process from the tests: in a folder of
// its own, with words as arguments and optional bytes on standard input.
#pragma once

#include <gio/gio.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

struct CliResult {
    int status = -1;   // exit status, -1 when the tool did not exit normally
    std::string out;   // standard output, bytes as written
    std::string err;
};

inline std::vector<std::string> cli_words(const std::string& text) {
    std::vector<std::string> words;
    gchar** parts = g_strsplit(text.c_str(), " ", -1);
    for (gchar** p = parts; *p; ++p)
        if (**p) words.push_back(*p);
    g_strfreev(parts);
    return words;
}

// Runs 'program' with 'words' in 'folder', feeding 'input' on standard input.
inline CliResult run_program(const std::string& folder, const std::string& program,
                             const std::vector<std::string>& words, const std::string& input = std::string()) {
    std::vector<const gchar*> argv{program.c_str()};
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
    g_subprocess_launcher_set_cwd(launcher, folder.c_str());
    GError* error = nullptr;
    GSubprocess* p = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    CliResult r;
    if (p == nullptr) {
        r.err = error ? error->message : "cannot start";
        g_clear_error(&error);
        return r;
    }
    GBytes* in = g_bytes_new(input.data(), input.size());
    GBytes* out = nullptr;
    GBytes* err = nullptr;
    if (g_subprocess_communicate(p, in, nullptr, &out, &err, &error)) {
        gsize n = 0;
        const char* d = static_cast<const char*>(g_bytes_get_data(out, &n));
        r.out.assign(d ? d : "", n);
        d = static_cast<const char*>(g_bytes_get_data(err, &n));
        r.err.assign(d ? d : "", n);
        if (g_subprocess_get_if_exited(p)) r.status = g_subprocess_get_exit_status(p);
    } else {
        r.err = error ? error->message : "cannot talk to the program";
        g_clear_error(&error);
    }
    g_bytes_unref(in);
    if (out) g_bytes_unref(out);
    if (err) g_bytes_unref(err);
    g_object_unref(p);
    return r;
}

inline CliResult run_cli(const std::string& folder, const std::string& args, const std::string& input = std::string()) {
    return run_program(folder, ATELIER_CLI_PATH, cli_words(args), input);
}

inline std::string file_bytes(const std::string& path) {
    gchar* data = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path.c_str(), &data, &size, nullptr)) return "<missing " + path + ">";
    std::string s(data, size);
    g_free(data);
    return s;
}

// Equal byte strings; otherwise their sizes and the first differing offset,
// never the bytes themselves (pictures).
inline ::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual,
                                             const std::string& what) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    return ::testing::AssertionFailure() << what << ": " << actual.size() << " bytes instead of " << expected.size()
                                         << ", first difference at offset " << i
                                         << (expected.rfind("<missing", 0) == 0 ? " (" + expected + ")" : "")
                                         << (actual.rfind("<missing", 0) == 0 ? " (" + actual + ")" : "");
}

// The names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> entries_of(const std::string& folder) {
    std::vector<std::string> names;
    GDir* d = g_dir_open(folder.c_str(), 0, nullptr);
    if (!d) return names;
    while (const gchar* n = g_dir_read_name(d)) names.push_back(n);
    g_dir_close(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a folder and everything under it.
inline void remove_tree(const std::string& path) {
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) {
        for (const std::string& n : entries_of(path)) remove_tree(path + "/" + n);
        g_rmdir(path.c_str());
    } else {
        g_remove(path.c_str());
    }
}

// A fresh temporary folder, removed with everything in it at the end of scope.
class TempFolder {
public:
    TempFolder() {
        gchar* p = g_dir_make_tmp("atelier-test-XXXXXX", nullptr);
        path_ = p ? p : "";
        g_free(p);
    }
    ~TempFolder() {
        if (!path_.empty()) remove_tree(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
