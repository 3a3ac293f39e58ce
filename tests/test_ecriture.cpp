// The file writer under the failures a user meets: full disk, file-size
// limit, unwritable folder, links, a folder or a FIFO where the file should
// be. After every failure the old file is byte-identical, no temporary file
// is left, and the message names the file and the reason.
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fichiers_util.h"
#include "image/ecriture.h"
#include "image/pixbuf_io.h"
#include "test_util.h"

namespace {

std::string read_file(const std::string& path) {
    gchar* data = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path.c_str(), &data, &size, nullptr)) return "<missing>";
    std::string s(data, size);
    g_free(data);
    return s;
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (GDir* d = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const gchar* n = g_dir_read_name(d)) names.push_back(n);
        g_dir_close(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool is_symlink(const std::string& path) {
    GStatBuf s;
    return g_lstat(path.c_str(), &s) == 0 && S_ISLNK(s.st_mode);
}

// A fresh folder, emptied and removed afterwards, with whatever was mounted
// on its subfolders unmounted first.
class Scratch {
public:
    Scratch() {
        gchar* d = g_dir_make_tmp("atelier-ecriture-XXXXXX", nullptr);
        root_ = d ? d : "";
        g_free(d);
    }
    ~Scratch() {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
        for (const std::string& f : chmodded_) g_chmod(f.c_str(), 0700);
        remove_tree(root_);
    }
    std::string path(const std::string& name) const { return root_ + "/" + name; }
    void mounted(const std::string& where) { mounts_.push_back(where); }
    void chmodded(const std::string& where) { chmodded_.push_back(where); }

private:
    static void remove_tree(const std::string& p) {
        GStatBuf s;
        if (g_lstat(p.c_str(), &s) != 0) return;
        if (S_ISDIR(s.st_mode)) {
            for (const std::string& n : entries(p)) remove_tree(p + "/" + n);
            g_rmdir(p.c_str());
        } else {
            g_unlink(p.c_str());
        }
    }
    std::string root_;
    std::vector<std::string> mounts_, chmodded_;
};

const std::string OLD = "the previous picture, which must survive\n";

// Bytes that do not fit the small file system nor the size limit below.
std::string large_content() { return std::string(256 * 1024, 'x'); }

// What one row sets up: the name given to the writer, the files whose bytes
// must not change, the folders that must gain no entry.
struct Situation {
    Situation() = default;
    explicit Situation(std::string why) : skip(std::move(why)) {}
    std::string skip;  // a reason to skip the row, or empty
    std::string name;
    std::vector<std::string> unchanged;
    std::vector<std::string> folders;
    rlim_t file_size_limit = 0;  // write in a child under RLIMIT_FSIZE
};

struct Outcome {
    bool ok = false;
    EchecEcriture echec;
};

// One way of writing the file: bytes held in memory, or a picture whose
// encoder streams into the file.
using Writer = std::function<bool(const char* name, EchecEcriture* e)>;

Writer bytes_writer(const std::string& content) {
    return [content](const char* name, EchecEcriture* e) {
        return fichier_remplacer(name, content.data(), content.size(), e);
    };
}

// A noise picture, whose PNG (over 256 KiB) fits neither the small file
// system nor the size limit below, so that the encoder fails midway.
Writer picture_writer() {
    return [](const char* name, EchecEcriture* e) {
        PixbufPtr p = make_noise(320, 320, 7);
        return image_enregistrer(p.get(), name, "png", nullptr, nullptr, e);
    };
}

// Runs the writer, in a child process under a file-size limit when asked
// (SIGXFSZ ignored as the programs do), so that the limit stays there.
Outcome write_as(const Situation& s, const Writer& writer) {
    Outcome o;
    if (s.file_size_limit == 0) {
        o.ok = writer(s.name.c_str(), &o.echec);
        return o;
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return o;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{s.file_size_limit, s.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &r);
        EchecEcriture e;
        const bool ok = writer(s.name.c_str(), &e);
        const std::string report = e.message + '\n' + e.message_fr;
        ssize_t unused = write(pipe_fds[1], report.data(), report.size());
        (void)unused;
        _exit(ok ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const std::size_t cut = report.find('\n');
    o.echec.message = report.substr(0, cut);
    if (cut != std::string::npos) o.echec.message_fr = report.substr(cut + 1);
    return o;
}

struct Fault {
    const char* label;
    std::function<Situation(Scratch&)> prepare;
    const char* reason;  // part of the English message
};

std::ostream& operator<<(std::ostream& os, const Fault& f) { return os << f.label; }

Situation old_file_in(Scratch& s, const std::string& folder_name) {
    Situation r;
    const std::string folder = folder_name.empty() ? s.path("") : s.path(folder_name);
    r.name = s.path(folder_name.empty() ? "out.png" : folder_name + "/out.png");
    write_bytes(r.name, OLD);
    r.unchanged = {r.name};
    r.folders = {folder_name.empty() ? s.path(".") : s.path(folder_name)};
    return r;
}

const Fault FAULTS[] = {
    {"full file system",
     [](Scratch& s) {
         Situation r;
         const std::string small = s.path("small");
         g_mkdir(small.c_str(), 0700);
         if (geteuid() != 0) return Situation{"a small file system needs root to be mounted"};
         if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
             return Situation{std::string("cannot mount a 64 KiB tmpfs: ") + g_strerror(errno)};
         s.mounted(small);
         r = old_file_in(s, "small");
         return r;
     },
     "No space left on device"},
    {"file-size limit",
     [](Scratch& s) {
         Situation r = old_file_in(s, "");
         r.file_size_limit = 16 * 1024;
         return r;
     },
     "File too large"},
    {"unwritable folder",
     [](Scratch& s) {
         const std::string locked = s.path("locked");
         g_mkdir(locked.c_str(), 0700);
         Situation r = old_file_in(s, "locked");
         if (geteuid() == 0) {
             // Root writes anywhere the permissions forbid: a read-only
             // bind mount is what stops it.
             if (mount(locked.c_str(), locked.c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return Situation{std::string("cannot bind-mount the folder: ") + g_strerror(errno)};
             s.mounted(locked);
             if (mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                 return Situation{std::string("cannot make the folder read-only: ") + g_strerror(errno)};
         } else {
             g_chmod(locked.c_str(), 0500);
             s.chmodded(locked);
         }
         return r;
     },
     "no new file can be created in folder"},
    {"symbolic link to the old file, size limit",
     [](Scratch& s) {
         Situation r = old_file_in(s, "");
         const std::string link = s.path("link.png");
         EXPECT_EQ(symlink("out.png", link.c_str()), 0);
         r.name = link;
         r.file_size_limit = 16 * 1024;
         return r;
     },
     "File too large (the link's target"},
    {"hard link to the old file, size limit",
     [](Scratch& s) {
         Situation r = old_file_in(s, "");
         const std::string other = s.path("other.png");
         EXPECT_EQ(link(r.name.c_str(), other.c_str()), 0);
         r.unchanged.push_back(other);
         r.file_size_limit = 16 * 1024;
         return r;
     },
     "File too large; the existing file is unchanged"},
    {"read-only old file",
     [](Scratch& s) {
         if (geteuid() == 0) return Situation{"root may write any file: a read-only one is no obstacle to it"};
         Situation r = old_file_in(s, "");
         g_chmod(r.name.c_str(), 0444);
         return r;
     },
     "the file is read-only (Permission denied)"},
    {"target is a folder",
     [](Scratch& s) {
         Situation r = old_file_in(s, "");
         const std::string folder = s.path("folder.png");
         g_mkdir(folder.c_str(), 0700);
         write_bytes(folder + "/inside", OLD);
         r.name = folder;
         r.unchanged.push_back(folder + "/inside");
         r.folders.push_back(folder);
         return r;
     },
     "it is a folder"},
    {"target is a FIFO",
     [](Scratch& s) {
         Situation r = old_file_in(s, "");
         r.name = s.path("fifo.png");
         EXPECT_EQ(mkfifo(r.name.c_str(), 0600), 0);
         return r;
     },
     "it is a FIFO (named pipe), not a regular file"},
    {"folder missing",
     [](Scratch& s) {
         Situation r = old_file_in(s, "");
         r.name = s.path("nowhere/out.png");
         return r;
     },
     "does not exist"},
};

// Every fault, for bytes in memory and for a picture streamed by its encoder.
class WriterFault : public ::testing::TestWithParam<std::tuple<Fault, bool>> {};

TEST_P(WriterFault, OldFileIntactNoTemporaryAndTheFileNamed) {
    const Fault& f = std::get<0>(GetParam());
    const bool picture = std::get<1>(GetParam());
    Scratch scratch;
    const Situation s = f.prepare(scratch);
    if (!s.skip.empty()) GTEST_SKIP() << f.label << ": " << s.skip;
    std::vector<std::vector<std::string>> before;
    for (const std::string& d : s.folders) before.push_back(entries(d));
    std::vector<std::string> old;
    for (const std::string& u : s.unchanged) old.push_back(read_file(u));
    const bool was_link = is_symlink(s.name);

    const Outcome o = write_as(s, picture ? picture_writer() : bytes_writer(large_content()));

    EXPECT_FALSE(o.ok) << f.label << ": the write reported success";
    EXPECT_NE(o.echec.message.find("cannot write '" + s.name + "': "), std::string::npos)
        << f.label << ": " << o.echec.message;
    EXPECT_NE(o.echec.message.find(f.reason), std::string::npos) << f.label << ": " << o.echec.message;
    EXPECT_NE(o.echec.message_fr.find("Impossible d'écrire « " + s.name + " » : "), std::string::npos)
        << f.label << ": " << o.echec.message_fr;
    for (std::size_t i = 0; i < s.unchanged.size(); ++i)
        EXPECT_EQ(read_file(s.unchanged[i]), old[i]) << f.label << ": " << s.unchanged[i] << " changed";
    for (std::size_t i = 0; i < s.folders.size(); ++i)
        EXPECT_EQ(entries(s.folders[i]), before[i]) << f.label << ": files appeared or vanished in " << s.folders[i];
    EXPECT_EQ(is_symlink(s.name), was_link) << f.label;
}

INSTANTIATE_TEST_SUITE_P(Table, WriterFault, ::testing::Combine(::testing::ValuesIn(FAULTS), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Fault, bool>>& i) {
                             std::string n = std::get<0>(i.param).label;
                             for (char& ch : n)
                                 if (!g_ascii_isalnum(ch)) ch = '_';
                             return n + (std::get<1>(i.param) ? "_picture_" : "_bytes_") + std::to_string(i.index);
                         });

// A writer that stops midway (an encoder failing after its first bytes):
// its reason is given with the file's name, the old file keeps its bytes and
// the half-written temporary file is gone.
TEST(Writer, AWriterFailingMidwayLeavesTheOldFile) {
    Scratch s;
    const std::string name = s.path("out.png");
    ASSERT_TRUE(write_bytes(name, OLD));
    EchecEcriture e;
    const bool ok = fichier_remplacer_par(
        name.c_str(),
        [](int fd, std::string* reason) {
            const std::string part(100000, 'y');
            if (!tout_ecrire(fd, part.data(), part.size())) return false;
            *reason = "the encoder gave up";
            return false;
        },
        &e);
    EXPECT_FALSE(ok);
    EXPECT_EQ(e.message, "cannot write '" + name + "': the encoder gave up; the existing file is unchanged");
    // Words the French cannot be made from are not shown in the window's message.
    EXPECT_EQ(e.message_fr, "Impossible d'écrire « " + name + " » : l'écriture a échoué ; le fichier existant n'a pas changé");
    EXPECT_EQ(read_file(name), OLD);
    EXPECT_EQ(entries(s.path(".")), (std::vector<std::string>{"out.png"}));

    // A reason that is the system's text gets its French from the code; a
    // writer giving its own French has it used.
    ASSERT_FALSE(fichier_remplacer_par(
        name.c_str(),
        [](int, std::string* reason) {
            errno = ENOSPC;
            *reason = g_strerror(ENOSPC);
            return false;
        },
        &e));
    EXPECT_EQ(e.message, "cannot write '" + name + "': " + g_strerror(ENOSPC) + "; the existing file is unchanged");
    EXPECT_EQ(e.raison_fr, "plus de place sur le disque ; le fichier existant n'a pas changé");
    ASSERT_FALSE(fichier_remplacer_par(
        name.c_str(),
        EcrireContenuFr([](int, std::string* reason, std::string* reason_fr) {
            *reason = "the encoder gave up";
            *reason_fr = "l'encodeur a abandonné";
            return false;
        }),
        &e));
    EXPECT_EQ(e.message, "cannot write '" + name + "': the encoder gave up; the existing file is unchanged");
    EXPECT_EQ(e.message_fr, "Impossible d'écrire « " + name + " » : l'encodeur a abandonné ; le fichier existant n'a pas changé");
    EXPECT_EQ(read_file(name), OLD);
    EXPECT_EQ(entries(s.path(".")), (std::vector<std::string>{"out.png"}));
}

// Writes that succeed through links: a symbolic link (also a relative chain
// of them) stays a link and its final target gets the bytes; a hard-linked
// file becomes a new file under the name written, the other name keeps the
// old bytes; the permission bits of a replaced file stay.
TEST(Writer, LinksStayLinksAndHardLinksKeepTheOldContent) {
    Scratch s;
    const std::string target = s.path("target.png");
    ASSERT_TRUE(write_bytes(target, OLD));
    ASSERT_EQ(g_chmod(target.c_str(), 0640), 0);
    g_mkdir(s.path("sub").c_str(), 0700);
    ASSERT_EQ(symlink("../target.png", s.path("sub/first.png").c_str()), 0);
    ASSERT_EQ(symlink("sub/first.png", s.path("second.png").c_str()), 0);
    const std::string content = "new bytes";
    EchecEcriture e;
    ASSERT_TRUE(fichier_remplacer(s.path("second.png").c_str(), content.data(), content.size(), &e)) << e.message;
    EXPECT_TRUE(is_symlink(s.path("second.png")));
    EXPECT_TRUE(is_symlink(s.path("sub/first.png")));
    EXPECT_EQ(read_file(target), content);
    GStatBuf st;
    ASSERT_EQ(g_stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(s.path(".")), (std::vector<std::string>{"second.png", "sub", "target.png"}));

    // A link to a file not there yet creates it where the link points.
    ASSERT_EQ(symlink("later.png", s.path("dangling.png").c_str()), 0);
    ASSERT_TRUE(fichier_remplacer(s.path("dangling.png").c_str(), content.data(), content.size(), &e)) << e.message;
    EXPECT_TRUE(is_symlink(s.path("dangling.png")));
    EXPECT_EQ(read_file(s.path("later.png")), content);

    const std::string other = s.path("other.png");
    ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
    const std::string newer = "newer bytes";
    ASSERT_TRUE(fichier_remplacer(target.c_str(), newer.data(), newer.size(), &e)) << e.message;
    EXPECT_EQ(read_file(target), newer);
    EXPECT_EQ(read_file(other), content) << "the other name keeps the old content";

    // A loop of links is refused, naming the file.
    ASSERT_EQ(symlink("loop-b", s.path("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", s.path("loop-b").c_str()), 0);
    EXPECT_FALSE(fichier_remplacer(s.path("loop-a").c_str(), newer.data(), newer.size(), &e));
    EXPECT_NE(e.message.find("cannot write '" + s.path("loop-a") + "'"), std::string::npos) << e.message;
}

// The picture writers go through the same replacement:
// the file read back is the picture, and a failed encode leaves the old
// file (an unknown format here).
TEST(Writer, PicturesAreEncodedThenReplaced) {
    Scratch s;
    PixbufPtr picture = make_noise(17, 9, 3);
    const std::string png = s.path("p.png");
    ASSERT_TRUE(write_bytes(png, OLD));
    GError* e = nullptr;
    ASSERT_TRUE(gdkpixbuf_ecrire_fichier(picture.get(), png.c_str(), "png", nullptr, nullptr, &e))
        << (e ? e->message : "");
    PixbufPtr back(gdk_pixbuf_new_from_file(png.c_str(), nullptr));
    ASSERT_TRUE(back);
    EXPECT_TRUE(same_pixels(picture.get(), back.get(), "PNG written and read back"));

    const std::string jpeg = s.path("named.png");
    ASSERT_TRUE(gdkpixbuf_ecrire_fichier_jpeg(picture.get(), jpeg.c_str()));
    GdkPixbufFormat* f = gdk_pixbuf_get_file_info(jpeg.c_str(), nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    gchar* name = gdk_pixbuf_format_get_name(f);
    EXPECT_STREQ(name, "jpeg") << "JPEG whatever the name";
    g_free(name);

    const std::string before = read_file(png);
    EXPECT_FALSE(gdkpixbuf_ecrire_fichier(picture.get(), png.c_str(), "no-such-format", nullptr, nullptr, &e));
    ASSERT_NE(e, nullptr);
    EXPECT_NE(std::string(e->message).find("cannot write '" + png + "'"), std::string::npos) << e->message;
    g_clear_error(&e);
    EXPECT_EQ(read_file(png), before);
    EXPECT_EQ(entries(s.path(".")), (std::vector<std::string>{"named.png", "p.png"}));
}

}  // namespace
