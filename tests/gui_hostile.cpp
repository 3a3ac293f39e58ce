// The window's "Appliquer une recette à l'image 0…" with the files a hostile
// user may choose in its dialog: things that are not text files, files no
// recipe is as large as, damaged or wrong recipes. Each one is answered in
// French with its reason, never blocks the window, and leaves the three
// pictures as they were.
#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "fenetre/journal.h"
#include "gui_fixture.h"

namespace {

// One row of the table at the end. The name becomes the suffix of the test's name, so it must be
// unique and hold only letters, digits and underscores. The reason is searched for inside the
// report, so a fragment is enough.
struct HostileRecipe {
    const char* name;
    // Makes the file in the folder given; returns its path.
    std::function<std::string(const std::string&)> make;
    const char* reason;  // what the report says after the file's name
};

// Found by googletest through the parameter's namespace; a failing case then shows its name
// instead of the raw bytes of the struct.
void PrintTo(const HostileRecipe& r, std::ostream* os) { *os << r.name; }

// The length is passed explicitly, so a zero byte inside the content is written like any other
// instead of ending the file there.
std::string file_of(const std::string& folder, const char* name, const std::string& bytes) {
    const std::string p = folder + "/" + name;
    g_file_set_contents(p.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    return p;
}

// The button of the journal's window with this label.
GtkButton* button_labelled(GtkWidget* w, const std::string& label) {
    // A button without a text label returns null, which must not reach the comparison with a
    // std::string. The label is compared as set, mnemonic underscore included.
    if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) != nullptr && label == gtk_button_get_label(GTK_BUTTON(w)))
        return GTK_BUTTON(w);
    if (!GTK_IS_CONTAINER(w)) return nullptr;
    GList* enfants = gtk_container_get_children(GTK_CONTAINER(w));
    GtkButton* trouve = nullptr;
    // Depth-first search that stops at the first match. The list belongs to this function but the
    // widgets in it do not, so only the list is freed.
    for (GList* l = enfants; l != nullptr && trouve == nullptr; l = l->next) trouve = button_labelled(GTK_WIDGET(l->data), label);
    g_list_free(enfants);
    return trouve;
}

// Answers the file dialog once it shows: the file chosen, then Open.
struct Choice {
    std::string file, title;
    bool answered = false;
    int ticks = 0;  // a dialog that never takes the file is cancelled after 5 s
};

// Timer callback that runs while the dialog is open. Returning TRUE asks for another tick; FALSE
// removes the timer, either once the dialog is accepted or once it is given up.
gboolean choose(gpointer data) {
    auto* c = static_cast<Choice*>(data);
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr; l = l->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
        GtkFileChooser* d = GTK_FILE_CHOOSER(l->data);
        gchar* f = gtk_file_chooser_get_filename(d);
        const bool ready = f != nullptr && c->file == f;
        g_free(f);
        // Only ticks on which a visible dialog does not yet have the file are counted. At 20 ms
        // each, the 251st cancels the dialog, and the count left at 251 tells the test that the
        // timer has removed itself.
        if (!ready && ++c->ticks > 250) {
            gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
            g_list_free(tops);
            return FALSE;
        }
        if (!ready) {
            // The chooser may take the selection later, so Open is not sent now: a later tick must
            // first read the same path back.
            gtk_file_chooser_set_filename(d, c->file.c_str());
            break;
        }
        // Read before the response, after which the dialog may be destroyed.
        c->title = gtk_window_get_title(GTK_WINDOW(d));
        c->answered = true;
        gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
        break;
    }
    g_list_free(tops);
    return !c->answered;
}

class WindowRecipe : public Atelier, public ::testing::WithParamInterface<HostileRecipe> {
protected:
    void SetUp() override {
        gchar* d = g_dir_make_tmp("atelier-recette-XXXXXX", nullptr);
        folder_ = d;
        g_free(d);
    }
    // The windows go first, then the folder is emptied, because g_rmdir removes only an empty
    // directory. A FIFO is unlinked by name, without being opened.
    void TearDown() override {
        Atelier::TearDown();
        if (GDir* d = g_dir_open(folder_.c_str(), 0, nullptr)) {
            while (const gchar* n = g_dir_read_name(d)) {
                const std::string p = folder_ + "/" + n;
                if (g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)) g_rmdir(p.c_str());
                else g_unlink(p.c_str());
            }
            g_dir_close(d);
        }
        g_rmdir(folder_.c_str());
    }
    std::string folder_;
};

TEST_P(WindowRecipe, IsRefusedWithItsReasonAndChangesNothing) {
    const HostileRecipe& r = GetParam();
    start(test_photo_path("chelsea.png"));
    // A failed ASSERT inside start() leaves only start(), so the test has to stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = r.make(folder_);
    GtkButton* apply = button_labelled(GTK_WIDGET(journal_fenetre()), "_Appliquer une recette à l'image 0…");
    ASSERT_NE(apply, nullptr) << "no button to apply a recipe in the journal";
    // Copies, since a picture altered in place would compare equal to itself through a plain
    // pointer.
    PixbufPtr before[3] = {copy_of(p_->pixbuf0.get()), copy_of(p_->pixbuf1.get()), copy_of(p_->pixbuf2.get())};
    reports().clear();
    Choice choice;
    choice.file = file;
    // Set before the click, because the click returns only after its handler has run, and the
    // dialog has to be answered in the meantime.
    const guint source = g_timeout_add(20, choose, &choice);
    gtk_button_clicked(apply);
    // The timer is still alive only if it neither accepted nor gave up. It must then be removed,
    // as it points to a local variable; removing one that has already ended would make GLib
    // complain.
    if (!choice.answered && choice.ticks <= 250) g_source_remove(source);
    ASSERT_TRUE(choice.answered) << r.name << ": the dialog was never answered";
    EXPECT_EQ(choice.title, "Appliquer une recette à l'image 0");
    ASSERT_EQ(reports().size(), 1u) << r.name;
    const std::string& said = reports()[0];
    EXPECT_TRUE(g_utf8_validate(said.c_str(), -1, nullptr)) << r.name << ": the report is not UTF-8";
    // The report must quote the full path between guillemets, followed by the reason, which is
    // checked separately.
    EXPECT_NE(said.find("« " + file + " » : "), std::string::npos) << r.name << ": " << said;
    EXPECT_NE(said.find(r.reason), std::string::npos) << r.name << ": " << said;
    GdkPixbuf* now[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(same_pixels(before[i].get(), now[i], std::string(r.name) + ": picture " + std::to_string(i)));
}

// Each row becomes a test of its own, named by the last lambda. Sizes matter in some: 2 << 20 is
// 2097152 bytes, twice the 1048576 reported, and the 12 given for "nul_byte" counts the zero byte,
// which a plain literal would stop at.
INSTANTIATE_TEST_SUITE_P(
    Files, WindowRecipe,
    ::testing::Values(
        HostileRecipe{"fifo",
                      [](const std::string& d) {
                          const std::string p = d + "/fifo.recette";
                          // Opening a FIFO for reading normally waits for a writer, and none ever
                          // comes here, so a plain open would freeze the window.
                          mkfifo(p.c_str(), 0600);
                          return p;
                      },
                      "c'est un tube nommé (FIFO), pas un fichier ordinaire"},
        HostileRecipe{"dev_zero", [](const std::string&) { return std::string("/dev/zero"); },
                      "c'est un périphérique caractère, pas un fichier ordinaire"},
        HostileRecipe{"two_mebibytes",
                      [](const std::string& d) { return file_of(d, "gros.recette", std::string(2 << 20, '#')); },
                      "plus de 1048576 octets"},
        HostileRecipe{"nul_byte",
                      [](const std::string& d) { return file_of(d, "nul.recette", std::string("grey\nblur\0x\n", 12)); },
                      "la ligne 2 contient un octet nul"},
        HostileRecipe{"not_utf8",
                      [](const std::string& d) { return file_of(d, "latin1.recette", "grey\n# \xe9t\xe9\nblur\n"); },
                      "la ligne 2 n'est pas du texte UTF-8"},
        HostileRecipe{"unterminated_quote",
                      [](const std::string& d) { return file_of(d, "quote.recette", "grey\nblur --kernel 'gauss\n"); },
                      "Recette illisible « "},
        HostileRecipe{"unknown_filter",
                      [](const std::string& d) { return file_of(d, "inconnu.recette", "grey\nfrobnicate\n"); },
                      "line 2: unknown filter 'frobnicate'"},
        HostileRecipe{"value_out_of_range",
                      [](const std::string& d) { return file_of(d, "hors.recette", "pixelate --block 0\n"); },
                      "line 1: pixelate"},
        HostileRecipe{"thousands_of_steps",
                      [](const std::string& d) {
                          std::string steps;
                          // 5000 lines of 5 bytes make 25000 bytes, far below 1048576, so the
                          // number of steps is the reason for refusal and not the size.
                          for (int i = 0; i < 5000; ++i) steps += "grey\n";
                          return file_of(d, "longue.recette", steps);
                      },
                      "5000 étapes, plus que les 1000 que la fenêtre applique"},
        HostileRecipe{"no_step", [](const std::string& d) { return file_of(d, "vide.recette", "# nothing\n\n"); },
                      "the recipe holds no step"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
