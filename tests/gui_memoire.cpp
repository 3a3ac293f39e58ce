// A filter command that runs out of memory: the window says so in French,
// naming the filter, and every picture stays as it was.
#include <glib/gstdio.h>

#include <cstdlib>
#include <functional>

#include "filtres/algorithmes.h"
#include "filtres/algorithmes2.h"
#include "gui_fixture.h"

namespace {

struct MemoryCase {
    const char* button;
    const char* filtre;                     // as the message names it
    std::function<void(Presentation*)> setup;
    std::function<void()> warm_up;          // the filter on a small picture: starts its threads
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.button; }

}  // namespace

class WindowOutOfMemory : public Atelier, public ::testing::WithParamInterface<MemoryCase> {
protected:
    static void SetUpTestSuite() {
        gchar* folder = g_dir_make_tmp("atelier-gui-memoire-XXXXXX", nullptr);
        ASSERT_NE(folder, nullptr);
        folder_ = folder;
        g_free(folder);
        // Work pictures above glibc's largest mapping threshold (32 MiB): they
        // are mapped afresh, never found in heap memory freed earlier.
        PixbufPtr big = make_picture(4000, 3000, false, [](int x, int y) {
            return Rgb{static_cast<guchar>(x * 7), static_cast<guchar>(y * 3), static_cast<guchar>(x ^ y)};
        });
        ASSERT_TRUE(gdk_pixbuf_save(big.get(), picture().c_str(), "png", nullptr, "compression", "1", nullptr));
    }
    static void TearDownTestSuite() {
        g_remove(picture().c_str());
        g_rmdir(folder_.c_str());
    }
    static std::string picture() { return folder_ + "/big.png"; }

    // In a child capped just above its use: clicks, then exits 0 when the
    // message was reported and no picture changed.
    void click_without_memory(const MemoryCase& c) {
        if (c.setup) c.setup(p_);
        c.warm_up();
        PixbufPtr before[3] = {copy_of(p_->pixbuf0.get()), copy_of(p_->pixbuf1.get()), copy_of(p_->pixbuf2.get())};
        GdkPixbuf* now[3] = {p_->pixbuf0.get(), p_->pixbuf1.get(), p_->pixbuf2.get()};
        cap_address_space_near_current_use();
        click(c.button);
        for (const std::string& r : reports()) std::fprintf(stderr, "reported: %s\n", r.c_str());
        for (int i = 0; i < 3; ++i)
            if (!same_pixels(before[i].get(), now[i], "")) std::_Exit(10 + i);
        std::_Exit(reports().size() == 1 ? 0 : 2);
    }

    static inline std::string folder_;
};

TEST_P(WindowOutOfMemory, ReportsInADialogAndKeepsEveryPicture) {
    SKIP_WITHOUT_ADDRESS_SPACE_CAP();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const MemoryCase c = GetParam();
    start(picture());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EXIT(click_without_memory(c), ::testing::ExitedWithCode(0),
                std::string("reported: Mémoire insuffisante pour le filtre « ") + c.filtre +
                    " » : l'image de sortie n'a pas été modifiée.")
        << c.button << " on 4000x3000 without memory";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WindowOutOfMemory,
    ::testing::Values(
        MemoryCase{"button_command_smart_edged_blur", "Flou intelligent",
                   [](Presentation* p) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(p->checkbutton_smart_E), TRUE); },
                   [] {
                       PixbufPtr s = make_noise(8, 8, 1), d = make_noise(8, 8, 2);
                       Filtre f;
                       get_filtre(BASE_SOBEL, &f);
                       filter_smart_edged_blur(s.get(), d.get(), 5, 21, &f, 1);
                   }}));
