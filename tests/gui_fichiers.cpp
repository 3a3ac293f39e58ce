// Open and save: what an accepted dialog does with the chosen file, the
// failures the user is told about, and how the dialogs are set up.
#include <glib/gstdio.h>

#include <fstream>
#include <functional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iterator>

#include "fichiers_util.h"
#include "fenetre/enregistrement.h"
#include "gui_attente.h"
#include "gui_fixture.h"
#include "filtres/reference.h"

namespace {

// A fresh folder for one test, removed with its files afterwards.
class TempDir {
public:
    TempDir() {
        gchar* d = g_dir_make_tmp("atelier-gui-XXXXXX", nullptr);
        path_ = d;
        g_free(d);
    }
    ~TempDir() {
        GDir* d = g_dir_open(path_.c_str(), 0, nullptr);
        if (d != nullptr) {
            while (const char* name = g_dir_read_name(d)) g_unlink((path_ + "/" + name).c_str());
            g_dir_close(d);
        }
        g_rmdir(path_.c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string format_of(const std::string& path) {
    GdkPixbufFormat* f = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
    if (f == nullptr) return "none";
    gchar* name = gdk_pixbuf_format_get_name(f);
    std::string s = name;
    g_free(name);
    return s;
}

// The chooser settles its folder asynchronously: wait for it (at most 5 s).
std::string current_folder(GtkWidget* d) {
    gtk_widget_show(d);
    for (int i = 0; i < 500; ++i) {
        pump_events();
        if (gchar* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(d))) {
            std::string s = f;
            g_free(f);
            return s;
        }
        g_usleep(10000);
    }
    return "";
}

// The chooser also settles its file name after its folder, later still on a
// loaded machine: wait for it (at most 10 s).
std::string chosen_file(GtkWidget* d) {
    current_folder(d);
    for (int i = 0; i < 1000; ++i) {
        pump_events();
        if (gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
            std::string s = f;
            g_free(f);
            return s;
        }
        g_usleep(10000);
    }
    return "";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

using Files = Atelier;

TEST_F(Files, OpenReplacesAllThreePicturesAndTitle) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    c_->fichier_sortie1 = "/somewhere/saved.jpg";
    set_active(p_->radiobutton_entree2, true);
    set_active(p_->radiobutton_sortie2, true);
    const std::string chelsea = test_photo_path("chelsea.png");
    const std::string folder = std::string(ATELIER_SOURCE_DIR) + "/tests/data";
    ASSERT_TRUE(controle_ouvrir_fichier(c_, chelsea.c_str(), folder.c_str()));
    EXPECT_TRUE(reports().empty());

    PixbufPtr expected0 = load_test_photo("chelsea.png");
    EXPECT_TRUE(same_pixels(expected0.get(), p_->pixbuf0.get(), "picture 0 after open"));
    PixbufPtr grey = pixbuf_rgb_new(451, 300);
    reference::niveau_de_gris(expected0.get(), grey.get());
    EXPECT_TRUE(same_pixels(grey.get(), p_->pixbuf1.get(), "picture 1 after open"));
    EXPECT_TRUE(same_pixels(grey.get(), p_->pixbuf2.get(), "picture 2 after open"));
    EXPECT_EQ(gtk_image_get_pixbuf(p_->image0), p_->pixbuf0.get());
    EXPECT_EQ(gtk_image_get_pixbuf(p_->image1), p_->pixbuf1.get());
    EXPECT_EQ(gtk_image_get_pixbuf(p_->image2), p_->pixbuf2.get());
    EXPECT_STREQ(gtk_window_get_title(p_->mainwindow), "chelsea.png - ");
    EXPECT_EQ(c_->fichier_ouvrir, chelsea);
    EXPECT_EQ(c_->dossier_ouvrir, folder);
    // Routing and remembered save names are not an open's business.
    EXPECT_EQ(c_->fichier_sortie1, "/somewhere/saved.jpg");
    EXPECT_TRUE(is_active(p_->radiobutton_entree2));
    EXPECT_EQ(get_sortie(), p_->pixbuf2.get());

    // A dialog without a current folder keeps the remembered one.
    const std::string coffee = test_photo_path("coffee.png");
    ASSERT_TRUE(controle_ouvrir_fichier(c_, coffee.c_str(), nullptr));
    EXPECT_EQ(c_->dossier_ouvrir, folder);
    EXPECT_EQ(gdk_pixbuf_get_width(p_->pixbuf1.get()), 600);
}

// Opening records the picture in the desktop's recent files, also in a
// fresh account whose data folder does not exist yet (the window tests'
// own folder, removed here): the folder is made at start-up (the file
// dialogs record what they open and save too), the list written, and the
// toolkit has nothing to warn about.
TEST_F(Files, OpenRecordsTheRecentFileInAFreshAccountWithoutAWarning) {
    const std::string data = g_get_user_data_dir();
    ASSERT_NE(data.find("atelier-gui-data-"), std::string::npos) << "never the user's own folder: " << data;
    const std::string list = data + "/recently-used.xbel";
    g_unlink(list.c_str());
    ASSERT_EQ(g_rmdir(data.c_str()), 0) << data;
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(g_file_test(data.c_str(), G_FILE_TEST_IS_DIR)) << data << " not made at start-up";
    std::vector<std::string> warnings;
    const guint handler = g_log_set_handler(
        "Gtk", G_LOG_LEVEL_WARNING,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer w) {
            static_cast<std::vector<std::string>*>(w)->push_back(message);
        },
        &warnings);
    const std::string chelsea = test_photo_path("chelsea.png");
    ASSERT_TRUE(controle_ouvrir_fichier(c_, chelsea.c_str(), nullptr));
    gchar* uri = g_filename_to_uri(chelsea.c_str(), nullptr, nullptr);
    const std::string wanted = uri;
    g_free(uri);
    std::string written;
    const bool recorded = wait_until([&] {
        gchar* text = nullptr;
        if (!g_file_get_contents(list.c_str(), &text, nullptr, nullptr)) return false;
        written = text;
        g_free(text);
        return contains(written, wanted);
    });
    g_log_remove_handler("Gtk", handler);
    EXPECT_TRUE(g_file_test(data.c_str(), G_FILE_TEST_IS_DIR)) << data << " not made";
    EXPECT_TRUE(recorded) << wanted << " not in " << list << ":\n" << written;
    for (const std::string& w : warnings) ADD_FAILURE() << "toolkit warning: " << w;
}

// A file that is not a readable picture is reported with its name and the
// reason; pictures, names and title stay as they were.
TEST_F(Files, OpenFailureIsReportedAndChangesNothing) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    TempDir dir;
    write_text(dir.file("notes.jpg"), "not a picture at all\n");
    write_text(dir.file("empty.png"), "");
    ASSERT_EQ(mkfifo(dir.file("fifo.jpg").c_str(), 0600), 0);
    ASSERT_TRUE(write_bytes(dir.file("bomb.png"), png_bomb(60000, 60000)));
    // A sound picture made a 30 GB sparse file: refused unread, the window
    // alive with every picture.
    ASSERT_TRUE(write_bytes(dir.file("huge.png"), encoded(load_test_photo("coffee.png").get(), "png")));
    ASSERT_EQ(truncate(dir.file("huge.png").c_str(), off_t(30) << 30), 0);
    const struct {
        std::string path;
        std::string reason;  // part of the message after the name
    } cases[] = {
        {dir.file("missing.jpg"), ""},
        {dir.file("notes.jpg"), ""},
        {dir.file("empty.png"), ""},
        {dir.path(), " » : c'est un dossier, pas un fichier ordinaire"},
        {dir.file("fifo.jpg"), " » : c'est un tube nommé (FIFO), pas un fichier ordinaire"},
        {"/dev/null", " » : c'est un périphérique caractère, pas un fichier ordinaire"},
        {dir.file("bomb.png"),
         " » : l'image fait 60000 x 60000 pixels (3600000000), au-delà de la limite de 100000000 pixels "
         "(la variable d'environnement ATELIER_MAX_PIXELS=N relève la limite)"},
        {dir.file("huge.png"),
         " » : le fichier fait 32212254720 octets, plus qu'il n'en faut pour une image d'au plus 100000000 pixels"},
    };
    ASSERT_TRUE(controle_ouvrir_fichier(c_, test_photo_path("chelsea.png").c_str(), "/first"));
    GdkPixbuf* before[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
    const std::string title = gtk_window_get_title(p_->mainwindow);
    for (const auto& c : cases) {
        const std::string& path = c.path;
        SCOPED_TRACE(path);
        reports().clear();
        EXPECT_FALSE(controle_ouvrir_fichier(c_, path.c_str(), dir.path().c_str()));
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].rfind("Impossible d'ouvrir « " + path + " » : ", 0), 0u) << reports()[0];
        EXPECT_TRUE(contains(reports()[0], c.reason)) << reports()[0];
        EXPECT_GT(reports()[0].size(), path.size() + 30) << "no reason given: " << reports()[0];
        EXPECT_EQ(p_->pixbuf0.get(), before[0]);
        EXPECT_EQ(p_->pixbuf1.get(), before[1]);
        EXPECT_EQ(p_->pixbuf2.get(), before[2]);
        EXPECT_EQ(gtk_image_get_pixbuf(p_->image1), before[1]);
        EXPECT_EQ(c_->fichier_ouvrir, test_photo_path("chelsea.png"));
        EXPECT_EQ(c_->dossier_ouvrir, "/first");
        EXPECT_EQ(title, gtk_window_get_title(p_->mainwindow));
    }
}

// A picture whose data stops early is opened all the same (what decoded is
// shown, the rest grey) and the user is told; the limit on its size follows
// ATELIER_MAX_PIXELS.
TEST_F(Files, IncompletePictureIsOpenedWithAWarningAndTheLimitFollowsTheEnvironment) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    TempDir dir;
    PixbufPtr photo = load_test_photo("chelsea.png");
    const std::string png = encoded(photo.get(), "png");
    const std::string jpeg = encoded(photo.get(), "jpeg");
    const struct {
        std::string name, bytes;
    } cut[] = {{"cut-50.png", png.substr(0, png.size() / 2)},
               {"cut-50.jpg", jpeg.substr(0, jpeg.size() / 2)},
               {"cut-90.jpg", jpeg.substr(0, jpeg.size() * 9 / 10)}};
    // Damaged data that decodes to something is said all the same.
    const std::string damaged = dir.file("not-zlib.png");
    ASSERT_TRUE(write_bytes(damaged, png_not_zlib(120, 90)));
    reports().clear();
    EXPECT_TRUE(controle_ouvrir_fichier(c_, damaged.c_str(), dir.path().c_str()));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "Image incomplète : « " + damaged +
                                " » : ses données d'image sont endommagées : 0 lignes sur 90 ont pu être décodées ; "
                                "la partie lue est affichée.");
    for (const auto& c : cut) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(write_bytes(path, c.bytes));
        reports().clear();
        EXPECT_TRUE(controle_ouvrir_fichier(c_, path.c_str(), dir.path().c_str()));
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0], "Image incomplète : « " + path +
                                    " » : les données s'arrêtent avant la fin de l'image ; la partie lue est affichée.");
        EXPECT_EQ(gdk_pixbuf_get_width(p_->pixbuf0.get()), gdk_pixbuf_get_width(photo.get()));
        EXPECT_EQ(gdk_pixbuf_get_height(p_->pixbuf0.get()), gdk_pixbuf_get_height(photo.get()));
        EXPECT_EQ(c_->fichier_ouvrir, path);
        // The last row was never decoded: grey, not whatever the memory held.
        const int h = gdk_pixbuf_get_height(p_->pixbuf0.get());
        EXPECT_EQ(pixel(p_->pixbuf0.get(), 5, h - 1), (Rgb{128, 128, 128}));
    }

    const std::string chelsea = test_photo_path("chelsea.png");  // 451 x 300
    g_setenv("ATELIER_MAX_PIXELS", "135299", TRUE);
    reports().clear();
    EXPECT_FALSE(controle_ouvrir_fichier(c_, chelsea.c_str(), nullptr));
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(contains(reports()[0], "l'image fait 451 x 300 pixels (135300), au-delà de la limite de 135299 pixels"))
        << reports()[0];
    g_setenv("ATELIER_MAX_PIXELS", "135300", TRUE);
    EXPECT_TRUE(controle_ouvrir_fichier(c_, chelsea.c_str(), nullptr));
    g_setenv("ATELIER_MAX_PIXELS", "lots", TRUE);  // not a number: the default limit stays
    EXPECT_TRUE(controle_ouvrir_fichier(c_, chelsea.c_str(), nullptr));
    g_unsetenv("ATELIER_MAX_PIXELS");
    EXPECT_EQ(reports().size(), 1u);
}

// JPEG data that libjpeg only warns about is opened as a picture cut short
// is: what decoded is shown and the user is told what is wrong.
TEST_F(Files, DamagedJpegIsOpenedWithTheIncompleteWarning) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    TempDir dir;
    PixbufPtr photo = load_test_photo("chelsea.png");
    const std::string jpeg = encoded(photo.get(), "jpeg");
    for (const JpegDamageCase& d : JPEG_DAMAGES) {
        SCOPED_TRACE(d.name);
        const std::string path = dir.file(std::string(d.name) + ".jpg");
        ASSERT_TRUE(write_bytes(path, jpeg_damaged(jpeg, d.how)));
        reports().clear();
        EXPECT_TRUE(controle_ouvrir_fichier(c_, path.c_str(), dir.path().c_str()));
        ASSERT_EQ(reports().size(), 1u);
        const std::string& r = reports()[0];
        EXPECT_EQ(r.rfind("Image incomplète : « " + path + " » : ses données JPEG sont endommagées (", 0), 0u) << r;
        EXPECT_TRUE(contains(r, std::string(d.french) + " ; la partie lue est affichée.")) << r;
        EXPECT_EQ(c_->fichier_ouvrir, path);
        EXPECT_EQ(gdk_pixbuf_get_width(p_->pixbuf0.get()), gdk_pixbuf_get_width(photo.get()));
        EXPECT_EQ(gdk_pixbuf_get_height(p_->pixbuf0.get()), gdk_pixbuf_get_height(photo.get()));
    }
    // The same JPEG undamaged opens without a word.
    const std::string sound = dir.file("sound.jpg");
    ASSERT_TRUE(write_bytes(sound, jpeg));
    reports().clear();
    EXPECT_TRUE(controle_ouvrir_fichier(c_, sound.c_str(), dir.path().c_str()));
    EXPECT_TRUE(reports().empty()) << reports()[0];
}

// Save as writes PNG, lossless, to a name ending in .png and JPEG to any
// other name, remembers name and folder per picture; a later save writes
// silently to the remembered name.
TEST_F(Files, SaveAsThenSave) {
    start(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    TempDir dir;
    const std::string one = dir.file("one.png"), two = dir.file("two.jpg");
    ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 1, one.c_str(), dir.path().c_str()));
    EXPECT_EQ(format_of(one), "png") << "a .png name gets PNG data";
    {
        PixbufPtr back(gdk_pixbuf_new_from_file(one.c_str(), nullptr));
        ASSERT_TRUE(back);
        EXPECT_TRUE(same_pixels(p_->pixbuf1.get(), back.get(), "picture 1 saved as one.png and read back"));
    }
    for (const char* name : {"upper.PNG", "plain", "photo.jpeg", "dot.png.jpg"}) {
        const std::string f = dir.file(name);
        ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 2, f.c_str(), nullptr)) << name;
        EXPECT_EQ(format_of(f), std::string(name) == "upper.PNG" ? "png" : "jpeg") << name;
        g_unlink(f.c_str());
    }
    c_->fichier_sortie2.clear();
    EXPECT_EQ(c_->fichier_sortie1, one);
    EXPECT_EQ(c_->dossier_sortie1, dir.path());
    EXPECT_EQ(c_->dossier_ouvrir, dir.path());
    EXPECT_EQ(c_->fichier_sortie2, "");
    EXPECT_EQ(c_->dossier_sortie2, "images/");

    // Any number other than 2 is picture 1.
    ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 2, two.c_str(), nullptr));
    EXPECT_EQ(c_->fichier_sortie2, two);
    EXPECT_EQ(c_->fichier_sortie1, one);
    EXPECT_EQ(c_->dossier_sortie2, "images/");

    // Paint picture 1 white and save again without a dialog.
    gdk_pixbuf_fill(p_->pixbuf1.get(), 0xffffffff);
    controle_enregistrer(c_, 1);
    EXPECT_TRUE(reports().empty());
    PixbufPtr back(gdk_pixbuf_new_from_file(one.c_str(), nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(gdk_pixbuf_get_width(back.get()), 451);
    EXPECT_EQ(pixel(back.get(), 10, 10), (Rgb{255, 255, 255}));
    // Picture 2 kept its own file, unchanged by the save of picture 1.
    PixbufPtr back2(gdk_pixbuf_new_from_file(two.c_str(), nullptr));
    ASSERT_TRUE(back2);
    EXPECT_NE(pixel(back2.get(), 10, 10), (Rgb{255, 255, 255}));
}

// Choosing the PNG or the JPEG filter in the save dialog changes the typed
// name's extension, so that the name says what the file will hold.
TEST_F(Files, SaveDialogFilterSetsTheNamesExtension) {
    start(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    GtkWidget* d = controle_dialogue_enregistrer(c_, 1);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
    GSList* filtres = gtk_file_chooser_list_filters(fc);
    ASSERT_EQ(g_slist_length(filtres), 3u);
    auto base = [&] { return enregistrement_nom_tape(d); };
    EXPECT_EQ(base(), "Untitled.jpg");
    gtk_file_chooser_set_filter(fc, GTK_FILE_FILTER(g_slist_nth_data(filtres, 1)));
    EXPECT_EQ(base(), "Untitled.png");
    gtk_file_chooser_set_filter(fc, GTK_FILE_FILTER(g_slist_nth_data(filtres, 2)));  // all files: name kept
    EXPECT_EQ(base(), "Untitled.png");
    gtk_file_chooser_set_filter(fc, GTK_FILE_FILTER(g_slist_nth_data(filtres, 0)));
    EXPECT_EQ(base(), "Untitled.jpg");
    gtk_file_chooser_set_current_name(fc, "notes.txt");
    gtk_file_chooser_set_filter(fc, GTK_FILE_FILTER(g_slist_nth_data(filtres, 1)));
    EXPECT_EQ(base(), "notes.txt") << "a name of another kind is the user's";
    g_slist_free(filtres);
    gtk_widget_destroy(d);
    EXPECT_EQ(enregistrement_nom_pour("photo", "png"), "photo.png");
    EXPECT_EQ(enregistrement_nom_pour("photo.JPEG", "png"), "photo.png");
    EXPECT_EQ(enregistrement_nom_pour("photo.PNG", "png"), "photo.PNG");
    EXPECT_EQ(enregistrement_nom_pour(".png", "jpeg"), ".png.jpg");
}

// A failed write is reported with the file name and the reason; a failed
// save as remembers nothing.
TEST_F(Files, SaveFailureIsReportedAndNotRemembered) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    TempDir dir;
    write_text(dir.file("plain.txt"), "a regular file\n");
    const std::string cases[] = {dir.file("no-such-folder/out.jpg"), dir.file("plain.txt/out.jpg"), dir.path()};
    for (int n = 1; n <= 2; ++n)
        for (const std::string& path : cases) {
            SCOPED_TRACE("picture " + std::to_string(n) + " to " + path);
            reports().clear();
            EXPECT_FALSE(controle_enregistrer_sous_fichier(c_, n, path.c_str(), dir.path().c_str()));
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_TRUE(contains(reports()[0], path)) << reports()[0];
            EXPECT_TRUE(contains(reports()[0], "Impossible d'enregistrer l'image " + std::to_string(n))) << reports()[0];
            EXPECT_EQ(c_->fichier_sortie1, "");
            EXPECT_EQ(c_->fichier_sortie2, "");
            EXPECT_EQ(c_->dossier_sortie1, "images/");
            EXPECT_EQ(c_->dossier_ouvrir, "images/");
        }
    // A plain save to a remembered name that has become unwritable.
    c_->fichier_sortie2 = dir.file("plain.txt/again.jpg");
    reports().clear();
    controle_enregistrer(c_, 2);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(contains(reports()[0], c_->fichier_sortie2)) << reports()[0];
}

// A save that fails midway (the file-size limit here, with SIGXFSZ ignored as
// the program ignores it) or that finds the folder read-only leaves the old
// file byte for byte and nothing beside it, and says so in French.
TEST_F(Files, FailedSaveKeepsTheOldFile) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    TempDir dir;
    const std::string old = "the previous picture\n";
    const std::string target = dir.file("result.jpg");
    write_text(target, old);

    // File-size limit, lowered for this process only while it saves.
    void (*before)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const rlimit low{4096, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &low);
    reports().clear();
    const bool ok = controle_enregistrer_sous_fichier(c_, 1, target.c_str(), dir.path().c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, before);
    EXPECT_FALSE(ok);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].rfind("Impossible d'enregistrer l'image 1 dans « " + target + " » : ", 0), 0u)
        << reports()[0];
    EXPECT_TRUE(contains(reports()[0], "le fichier existant n'a pas changé")) << reports()[0];

    // Read-only folder: a mode root ignores, so as root a read-only mount.
    bool locked = false;
    if (geteuid() == 0) {
        locked = mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (locked && mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            umount2(dir.path().c_str(), MNT_DETACH);
            locked = false;
        }
    } else {
        locked = g_chmod(dir.path().c_str(), 0500) == 0;
    }
    if (locked) {
        reports().clear();
        c_->fichier_sortie2 = target;
        controle_enregistrer(c_, 2);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].rfind("Impossible d'enregistrer l'image 2 dans « " + target + " » : aucun fichier ne peut "
                                     "être créé dans le dossier « " + dir.path() + " »",
                                     0),
                  0u)
            << reports()[0];
        if (geteuid() == 0) umount2(dir.path().c_str(), MNT_DETACH);
        else g_chmod(dir.path().c_str(), 0700);
    }
    std::ifstream in(target, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, old) << "the old file changed";
    GDir* d = g_dir_open(dir.path().c_str(), 0, nullptr);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> names;
    while (const char* n = g_dir_read_name(d)) names.push_back(n);
    g_dir_close(d);
    EXPECT_EQ(names, std::vector<std::string>{"result.jpg"}) << "a temporary file was left";
}

// The dialogs as the menu commands run them.
TEST_F(Files, DialogSetUp) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    const char* const filters[] = {"Fichiers JPEG (*.jpg)", "Fichiers PNG (*.png)", "Tous les fichiers (*.*)"};
    auto check_filters = [&](GtkWidget* d) {
        GSList* list = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(d));
        ASSERT_EQ(g_slist_length(list), 3u);
        int k = 0;
        for (GSList* l = list; l != nullptr; l = l->next, ++k)
            EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(l->data)), filters[k]);
        EXPECT_EQ(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(d)), list->data) << "JPEG filter not active";
        g_slist_free(list);
    };
    gchar* cwd = g_get_current_dir();
    const std::string images = std::string(cwd) + "/images";
    g_free(cwd);

    GtkWidget* d = controle_dialogue_ouvrir(c_);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Ourvir image...");
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(d)), GTK_FILE_CHOOSER_ACTION_OPEN);
    check_filters(d);
    EXPECT_EQ(current_folder(d), images);
    gtk_widget_destroy(d);

    for (int n = 1; n <= 2; ++n) {
        d = controle_dialogue_enregistrer(c_, n);
        EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(d))), "Enregistrer image " + std::to_string(n));
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(d)), GTK_FILE_CHOOSER_ACTION_SAVE);
        EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(d)));
        check_filters(d);
        EXPECT_EQ(current_folder(d), images);
        gtk_widget_destroy(d);
    }
    d = controle_dialogue_enregistrer(c_, 0);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Enregistrer image 1");
    gtk_widget_destroy(d);

    // After a save as, the next dialogs start where it went.
    TempDir dir;
    ASSERT_TRUE(controle_enregistrer_sous_fichier(c_, 2, dir.file("kept.jpg").c_str(), dir.path().c_str()));
    d = controle_dialogue_ouvrir(c_);
    EXPECT_EQ(current_folder(d), dir.path());
    gtk_widget_destroy(d);
    d = controle_dialogue_enregistrer(c_, 2);
    EXPECT_EQ(chosen_file(d), dir.file("kept.jpg"));
    gtk_widget_destroy(d);
}

namespace {

// Answers the next file dialog the way a person would: 'act' is called with
// the dialog every 20 ms until it returns a response to give.
struct Answer {
    explicit Answer(std::function<int(GtkFileChooser*)> f) : act(std::move(f)) {}
    std::function<int(GtkFileChooser*)> act;
    std::string title;  // title of the dialog answered
    bool answered = false;
};

gboolean answer_tick(gpointer data) {
    auto* a = static_cast<Answer*>(data);
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr; l = l->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
        const int response = a->act(GTK_FILE_CHOOSER(l->data));
        if (response != GTK_RESPONSE_NONE) {
            a->title = gtk_window_get_title(GTK_WINDOW(l->data));
            a->answered = true;
            gtk_dialog_response(GTK_DIALOG(l->data), response);
        }
        break;
    }
    g_list_free(tops);
    return !a->answered;
}

// Runs the menu item 'menu' while 'a' answers its dialog.
void run_menu_with_answer(GObject* menu, Answer& a) {
    const guint source = g_timeout_add(20, answer_tick, &a);
    gtk_menu_item_activate(GTK_MENU_ITEM(menu));
    if (!a.answered) g_source_remove(source);
}

std::string filename_of(GtkFileChooser* d) {
    gchar* f = gtk_file_chooser_get_filename(d);
    std::string s = f ? f : "";
    g_free(f);
    return s;
}

}  // namespace

// The menu commands through their dialogs, answered as a person would.
TEST_F(Files, MenuCommandsThroughTheirDialogs) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    TempDir dir;
    const std::string chelsea = test_photo_path("chelsea.png");

    Answer open{[&](GtkFileChooser* d) {
        if (filename_of(d) != chelsea) {
            gtk_file_chooser_set_filename(d, chelsea.c_str());
            return int(GTK_RESPONSE_NONE);
        }
        return int(GTK_RESPONSE_ACCEPT);
    }};
    run_menu_with_answer(object("imagemenuitem_open"), open);
    ASSERT_TRUE(open.answered);
    EXPECT_EQ(open.title, "Ourvir image...");
    EXPECT_EQ(gdk_pixbuf_get_width(p_->pixbuf0.get()), 451);
    EXPECT_STREQ(gtk_window_get_title(p_->mainwindow), "chelsea.png - ");

    // Save before any save as asks for a name, in images/, as Untitled.jpg.
    const std::string out = dir.file("result.jpg");
    std::string proposed;
    Answer save{[&](GtkFileChooser* d) {
        if (proposed.empty()) {
            proposed = filename_of(d);
            if (proposed.empty()) return int(GTK_RESPONSE_NONE);
            gtk_file_chooser_set_current_folder(d, dir.path().c_str());
            gtk_file_chooser_set_current_name(d, "result.jpg");
        }
        gchar* folder = gtk_file_chooser_get_current_folder(d);
        const bool ready = folder != nullptr && dir.path() == folder && filename_of(d) == out;
        g_free(folder);
        return ready ? int(GTK_RESPONSE_ACCEPT) : int(GTK_RESPONSE_NONE);
    }};
    run_menu_with_answer(object("imagemenuitem_save1"), save);
    ASSERT_TRUE(save.answered);
    EXPECT_EQ(save.title, "Enregistrer image 1");
    gchar* cwd = g_get_current_dir();
    EXPECT_EQ(proposed, std::string(cwd) + "/images/Untitled.jpg");
    g_free(cwd);
    EXPECT_EQ(format_of(out), "jpeg");
    EXPECT_EQ(c_->fichier_sortie1, out);
    EXPECT_EQ(c_->dossier_ouvrir, dir.path());

    // A cancelled save as of picture 2 changes nothing.
    Answer cancel{[](GtkFileChooser*) { return int(GTK_RESPONSE_CANCEL); }};
    run_menu_with_answer(object("imagemenuitem_saveas2"), cancel);
    ASSERT_TRUE(cancel.answered);
    EXPECT_EQ(cancel.title, "Enregistrer image 2");
    EXPECT_EQ(c_->fichier_sortie2, "");
    EXPECT_TRUE(reports().empty());
}
