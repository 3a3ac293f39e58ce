// The filter commands through the real buttons of the command window: each
// case sets the controls, clicks, and compares the output picture with the
// filter called directly on the same input with the parameters expected.
#include <functional>

#include "filtres/algorithmes.h"
#include "filtres/algorithmes2.h"
#include "gui_fixture.h"

namespace {

using Direct = std::function<void(GdkPixbuf* src, GdkPixbuf* dst)>;

// One row of a test table. setup may be null, which leaves the controls as a fresh window has
// them. expected receives the same picture twice when input and output are routed to one picture,
// so it has to work in place then.
struct CommandCase {
    const char* name;
    std::function<void(Presentation*)> setup;
    const char* button;
    Direct expected;
    const char* trace;  // a line expected on standard output, or null
};

// Kernels of identifiers ids, in order, as a list.
std::vector<std::array<std::array<float, 3>, 3>> kernels(std::initializer_list<int> ids) {
    // std::array is used because a plain C array cannot be a vector element. The list keeps the
    // order of ids, and the callers rely on that order when they compare runs of several kernels.
    std::vector<std::array<std::array<float, 3>, 3>> v;
    for (int id : ids) {
        Filtre f;
        get_filtre(id, &f);
        std::array<std::array<float, 3>, 3> a;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i][j] = f[i][j];
        v.push_back(a);
    }
    return v;
}
// This is a view of v, not a copy: it dangles once v is destroyed or grows. It relies on Filtre
// having the layout of nine consecutive floats, row by row. The tests keep their lists in static
// variables, so the pointer stays valid and lambdas without captures can name them.
const Filtre* as_list(const std::vector<std::array<std::array<float, 3>, 3>>& v) {
    return reinterpret_cast<const Filtre*>(v.data());
}

// Taking gpointer lets check buttons and radio buttons be passed without a cast; the GTK macro
// converts them. Activating a radio button also releases the others of its group.
void activate(gpointer b) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(b), TRUE); }
// GTK clamps the value to the slider's limits, so a case using a value outside them would run with
// another number than the one its expected call uses.
void set_value(GtkHScale* s, double v) { gtk_range_set_value(GTK_RANGE(s), v); }

// Reads the colours set on this widget itself, not those of the theme. The flag has to be tested
// with the colour, since fg means nothing unless GTK_RC_FG is set for that state. Channels have 16
// bits, so 65535 is full red.
bool is_red(GtkWidget* w) {
    GtkRcStyle* rc = gtk_widget_get_modifier_style(w);
    const GdkColor& c = rc->fg[GTK_STATE_NORMAL];
    return (rc->color_flags[GTK_STATE_NORMAL] & GTK_RC_FG) && c.red == 65535 && c.green == 0 && c.blue == 0;
}

}  // namespace

// Fixture that gives each table row a window of its own, so that controls, pictures and messages
// left by one case cannot influence the next.
class Commands : public Atelier {
protected:
    // Closes the current window and starts another on the same photo. The pointers are cleared in
    // between, so none refers to the old window if start fails. GoogleTest calls TearDown again
    // after the test body, so it runs more than once per test.
    void restart() {
        TearDown();
        p_ = nullptr;
        c_ = nullptr;
        builder_ = nullptr;
        start(test_photo_path("chelsea.png"));
    }

    // Clicks 'button' and checks the output against 'expected' run on copies
    // of the input and output taken before the click.
    void run_case(const CommandCase& t) {
        SCOPED_TRACE(t.name);
        restart();
        // A failed ASSERT inside start only leaves start, so the failure has to be looked for here
        // before p_ is used. The flag covers the whole test: after one fatal failure, later cases
        // stop here too.
        ASSERT_FALSE(HasFatalFailure());
        // The setup comes before get_entree and get_sortie because it may change which pictures
        // are selected.
        if (t.setup) t.setup(p_);
        GdkPixbuf* src = get_entree();
        GdkPixbuf* dst = get_sortie();
        // The old content of the output is copied too: pixels that a filter leaves unwritten must
        // also match.
        PixbufPtr want_dst = copy_of(dst);
        // When input and output are one picture, no second copy is made and expected runs in
        // place, as the handler does. With separate copies, a filter that reads pixels it has
        // already overwritten would give a different result.
        PixbufPtr want_src = src == dst ? nullptr : copy_of(src);
        // GoogleTest allows one capture of standard output at a time, so this one must be ended
        // before the capture around the click begins.
        testing::internal::CaptureStdout();
        t.expected(want_src ? want_src.get() : want_dst.get(), want_dst.get());
        const std::string direct_out = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        click(t.button);
        const std::string out = testing::internal::GetCapturedStdout();
        // The output is asked for again after the click, so a handler that installs a new pixbuf
        // is judged on that one and not on the old pointer.
        EXPECT_TRUE(same_pixels(want_dst.get(), get_sortie(), std::string(t.name) + ", output picture"));
        // Compares pointers, not pixels: the widgets must show the very pixbufs that the
        // Presentation holds, or a later change would not reach the screen.
        EXPECT_EQ(gtk_image_get_pixbuf(p_->image1), p_->pixbuf1.get());
        EXPECT_EQ(gtk_image_get_pixbuf(p_->image2), p_->pixbuf2.get());
        if (t.trace) {
            EXPECT_NE(out.find(t.trace), std::string::npos) << "stdout was: " << out;
        }
        // The handler prints the filter's own traces, once.
        if (!direct_out.empty()) {
            // The direct call's text must appear as one unbroken block, with the handler's own
            // lines allowed around it.
            EXPECT_NE(out.find(direct_out), std::string::npos) << "stdout was: " << out;
        }
    }
};

TEST_F(Commands, ToneColourPixelateBlur) {
    // The cases "at start" pin the initial values of the controls: brightness 0, pastel level 40,
    // blocks of 10 and normal_blur. The threshold 127.9 must reach the filter as 127, which
    // rounding would turn into 128.
    const CommandCase cases[] = {
        {"brightness at start", nullptr, "button_command_luminosite",
         [](GdkPixbuf* s, GdkPixbuf* d) { luminosite(s, d, 0.0); }, "intensite : 0.000000\n"},
        {"brightness -37", [](Presentation* p) { set_value(p->hscale_luminosite, -37); }, "button_command_luminosite",
         [](GdkPixbuf* s, GdkPixbuf* d) { luminosite(s, d, -37.0); }, "intensite : -37.000000\n"},
        {"contrast 1.5", [](Presentation* p) { set_value(p->hscale_contraste, 1.5); }, "button_command_contraste",
         [](GdkPixbuf* s, GdkPixbuf* d) { contraste(s, d, 1.5); }, "intensite : 1.500000\n"},
        {"grey", nullptr, "button_command_niveau_gris", [](GdkPixbuf* s, GdkPixbuf* d) { niveau_de_gris(s, d); },
         nullptr},
        {"black and white 127.9 truncated", [](Presentation* p) { set_value(p->hscale_noir_blanc, 127.9); },
         "button_command_noir_blanc", [](GdkPixbuf* s, GdkPixbuf* d) { noir_et_blanc(s, d, 127); }, nullptr},
        {"black and white 200", [](Presentation* p) { set_value(p->hscale_noir_blanc, 200); },
         "button_command_noir_blanc", [](GdkPixbuf* s, GdkPixbuf* d) { noir_et_blanc(s, d, 200); }, nullptr},
        {"pastel at start", nullptr, "button_command_pastel",
         [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_round(s, d, 40); }, nullptr},
        {"pastel 70", [](Presentation* p) { set_value(p->hscale_pastel, 70); }, "button_command_pastel",
         [](GdkPixbuf* s, GdkPixbuf* d) { pastelliser_round(s, d, 70); }, nullptr},
        {"quantization 1", [](Presentation* p) { activate(p->radiobutton_quantiz_1); }, "button_color_quantization",
         [](GdkPixbuf* s, GdkPixbuf* d) { color_quantization(s, d, 1); }, nullptr},
        {"quantization 2", [](Presentation* p) { activate(p->radiobutton_quantiz_2); }, "button_color_quantization",
         [](GdkPixbuf* s, GdkPixbuf* d) { color_quantization(s, d, 2); }, nullptr},
        {"quantization 3", [](Presentation* p) { activate(p->radiobutton_quantiz_3); }, "button_color_quantization",
         [](GdkPixbuf* s, GdkPixbuf* d) { color_quantization(s, d, 3); }, nullptr},
        {"quantization 4", [](Presentation* p) { activate(p->radiobutton_quantiz_4); }, "button_color_quantization",
         [](GdkPixbuf* s, GdkPixbuf* d) { color_quantization(s, d, 4); }, nullptr},
        {"pixelate at start", nullptr, "button_command_pixeliser",
         [](GdkPixbuf* s, GdkPixbuf* d) { pixeliser(s, d, 10); }, nullptr},
        {"pixelate 25", [](Presentation* p) { gtk_spin_button_set_value(p->spinbutton_bloc_pixeliser, 25); },
         "button_command_pixeliser", [](GdkPixbuf* s, GdkPixbuf* d) { pixeliser(s, d, 25); }, nullptr},
        {"blur at start", nullptr, "button_command_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &normal_blur); }, nullptr},
        {"blur 2", [](Presentation* p) { activate(p->radiobutton_blur[1]); }, "button_command_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &slight_blur); }, nullptr},
        {"blur 3", [](Presentation* p) { activate(p->radiobutton_blur[2]); }, "button_command_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &very_little_blur); }, nullptr},
        {"blur 4", [](Presentation* p) { activate(p->radiobutton_blur[3]); }, "button_command_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &more_blur); }, nullptr},
        {"blur 5", [](Presentation* p) { activate(p->radiobutton_blur[4]); }, "button_command_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &gaussian_blur); }, nullptr},
        {"blur 6", [](Presentation* p) { activate(p->radiobutton_blur[5]); }, "button_command_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &gaussian_blur_canny); }, nullptr},
        {"input 2 into output 2",
         [](Presentation* p) {
             activate(p->radiobutton_entree1);
             activate(p->radiobutton_sortie2);
             set_value(p->hscale_luminosite, 90);
         },
         "button_command_luminosite", [](GdkPixbuf* s, GdkPixbuf* d) { luminosite(s, d, 90.0); }, nullptr},
        {"same picture as input and output",
         [](Presentation* p) {
             // Routes one picture to both sides, which takes the src == dst path of run_case.
             activate(p->radiobutton_entree1);
             activate(p->radiobutton_sortie1);
         },
         "button_command_blur", [](GdkPixbuf* s, GdkPixbuf* d) { flou(s, d, &normal_blur); }, nullptr},
    };
    for (const CommandCase& t : cases) run_case(t);
}

TEST_F(Commands, EdgeDetectionRuns) {
    static const auto k12 = kernels({12});
    // In ascending order of identifier. The case below ticks 44, 5 and 20 in that sequence, so it
    // shows that the order of ticking does not reach the filter.
    static const auto mixed = kernels({5, 20, 44});
    const CommandCase cases[] = {
        {"one kernel", [](Presentation* p) { activate(p->checkbutton_filtre[12]); }, "button_command_contour",
         [](GdkPixbuf* s, GdkPixbuf* d) { contour(s, d, as_list(k12)); }, "on_button_command_contour_clicked()\n"},
        {"one kernel, maximum",
         [](Presentation* p) {
             activate(p->checkbutton_filtre[12]);
             // With a single kernel this box selects contour_max. The next case ticks it with
             // three kernels and still expects contour_n.
             activate(p->checkbutton_contour_max);
         },
         "button_command_contour", [](GdkPixbuf* s, GdkPixbuf* d) { contour_max(s, d, as_list(k12)); }, nullptr},
        {"kernels on three pages, maximum ignored",
         [](Presentation* p) {
             activate(p->checkbutton_filtre[44]);
             activate(p->checkbutton_filtre[5]);
             activate(p->checkbutton_filtre[20]);
             activate(p->checkbutton_contour_max);
         },
         "button_command_contour", [](GdkPixbuf* s, GdkPixbuf* d) { contour_n(s, d, as_list(mixed), 3); }, nullptr},
    };
    // run_case restarts before a case, not after it, so the last window is still open for the
    // check below. That check depends on the three-kernel case staying last in the table.
    for (const CommandCase& t : cases) run_case(t);

    // The kernels used are marked red, the others are not.
    for (int i = 0; i < NB_FILTRES; ++i)
        EXPECT_EQ(is_red(GTK_WIDGET(p_->checkbutton_filtre[i])), i == 5 || i == 20 || i == 44) << "kernel " << i;
}

TEST_F(Commands, EdgeDetectionWithoutKernelShowsMessage) {
    restart();
    ASSERT_FALSE(HasFatalFailure());
    PixbufPtr before = copy_of(get_sortie());
    testing::internal::CaptureStdout();
    click("button_command_contour");
    // The handler prints its name even when it then refuses to run.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "on_button_command_contour_clicked()\n");
    EXPECT_STREQ(gtk_label_get_text(p_->label_contour_msg), "Cochez un filtre !!");
    EXPECT_TRUE(same_pixels(before.get(), get_sortie(), "output after a run without kernel"));

    // The message and the red marks stay after a later run and an untick-all.
    set_active(p_->checkbutton_filtre[30], true);
    testing::internal::CaptureStdout();
    click("button_command_contour");
    // The text is dropped, but the call is needed to end the capture.
    testing::internal::GetCapturedStdout();
    click("button_contour_aucune");
    EXPECT_STREQ(gtk_label_get_text(p_->label_contour_msg), "Cochez un filtre !!");
    EXPECT_TRUE(is_red(GTK_WIDGET(p_->checkbutton_filtre[30])));
    EXPECT_FALSE(is_active(p_->checkbutton_filtre[30]));
}

TEST_F(Commands, TickAllAndUntickAll) {
    restart();
    ASSERT_FALSE(HasFatalFailure());
    // One character per kernel, so a failed comparison shows at once which boxes differ.
    auto ticked = [this] {
        std::string s;
        for (int i = 0; i < NB_FILTRES; ++i) s += is_active(p_->checkbutton_filtre[i]) ? '1' : '0';
        return s;
    };
    // Both ends are included: range(3, 10) sets eight characters, while range(0, -1) never enters
    // the loop and means that nothing is ticked.
    auto range = [](int first, int last) {
        std::string s(NB_FILTRES, '0');
        for (int i = first; i <= last; ++i) s[i] = '1';
        return s;
    };
    // The first and last identifier on each page. Together the rows cover 0 to 50 without gap or
    // overlap; the last page holds the three lowest.
    const struct {
        int page, first, last;
    } pages[] = {{0, 3, 10}, {1, 11, 18}, {2, 19, 26}, {3, 27, 34}, {4, 35, 42}, {5, 43, 50}, {6, 0, 2}};
    for (const auto& pg : pages) {
        SCOPED_TRACE("page " + std::to_string(pg.page));
        gtk_notebook_set_current_page(p_->notebook_contour, pg.page);
        // GTK does not switch to a page whose child is hidden, so this stops the test before the
        // button acts on a different page.
        ASSERT_EQ(gtk_notebook_get_current_page(p_->notebook_contour), pg.page);
        click("button_contour_toutes");
        EXPECT_EQ(ticked(), range(pg.first, pg.last));
        // With the whole page ticked, the same button unticks it.
        click("button_contour_toutes");
        EXPECT_EQ(ticked(), range(0, -1));
        // A partly ticked page gets all its kernels ticked.
        set_active(p_->checkbutton_filtre[pg.first + 1], true);
        click("button_contour_toutes");
        EXPECT_EQ(ticked(), range(pg.first, pg.last));
        // ticked() looks at all pages, so ticks left here would spoil the comparison for the next
        // page.
        click("button_contour_aucune");
    }
    // Untick-all clears every page, not only the one showing.
    for (int i : {0, 7, 15, 22, 30, 38, 50}) set_active(p_->checkbutton_filtre[i], true);
    // The loop above ticks one kernel on each of the seven pages. Page 2 holds 19 to 26, so only
    // kernel 22 is on the page showing.
    gtk_notebook_set_current_page(p_->notebook_contour, 2);
    click("button_contour_aucune");
    EXPECT_EQ(ticked(), range(0, -1));
    // montrer_filtres behaves as activer_filtres.
    montrer_filtres(11, 18);
    EXPECT_EQ(ticked(), range(11, 18));
    montrer_filtres(11, 18);
    // The second call finds the whole range ticked and so clears it.
    EXPECT_EQ(ticked(), range(0, -1));
    activer_filtres(5, 4);  // empty range
    EXPECT_EQ(ticked(), range(0, -1));
}

TEST_F(Commands, CartoonSmartBlurCanny) {
    static const auto sobel = kernels({11, 12, 13, 14, 15, 16, 17, 18});
    static const auto kirsch = kernels({43, 44, 45, 46, 47, 48, 49, 50});
    static const auto east = kernels({17});
    // Two kernels, 11 for north and 17 for east, not a diagonal one. The case using them ticks
    // east first and still expects 11 before 17.
    static const auto north_east = kernels({11, 17});
    static const auto kirsch_nw = kernels({44});
    static const auto croix0 = kernels({3});
    static const auto sobel0 = kernels({11});
    const CommandCase cases[] = {
        {"cartoon at start", nullptr, "button_command_cartoon",
         [](GdkPixbuf* s, GdkPixbuf* d) { effet_cartoon_n(s, d, 40, as_list(sobel), 8); }, nullptr},
        {"cartoon Kirsch, level 50.9",
         [](Presentation* p) {
             activate(p->radiobutton_cartoon_kirsch);
             // The level is cut to a whole number: 50.9 reaches the filter as 50.
             set_value(p->hscale_pastel_cartoon, 50.9);
         },
         "button_command_cartoon", [](GdkPixbuf* s, GdkPixbuf* d) { effet_cartoon_n(s, d, 50, as_list(kirsch), 8); },
         nullptr},
        {"smart blur, east only", [](Presentation* p) { activate(p->checkbutton_smart_E); },
         "button_command_smart_edged_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { filter_smart_edged_blur(s, d, 5, 21.0, as_list(east), 1); }, nullptr},
        {"smart blur, all eight directions",
         [](Presentation* p) {
             // North is ticked last here, yet its kernel 11 comes first in the expected list.
             for (GtkCheckButton* b : {p->checkbutton_smart_NE, p->checkbutton_smart_E, p->checkbutton_smart_SE,
                                       p->checkbutton_smart_S, p->checkbutton_smart_SO, p->checkbutton_smart_O,
                                       p->checkbutton_smart_NO, p->checkbutton_smart_N})
                 activate(b);
         },
         "button_command_smart_edged_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { filter_smart_edged_blur(s, d, 5, 21.0, as_list(sobel), 8); }, nullptr},
        {"smart blur, east then north ticked, size 7, sensitivity 33.5",
         [](Presentation* p) {
             activate(p->checkbutton_smart_E);
             activate(p->checkbutton_smart_N);
             gtk_spin_button_set_value(p->spinbutton_smart_size, 7);
             // Unlike the cartoon level and the Canny thresholds, the sensitivity keeps its
             // fraction.
             set_value(p->hscale_smart_sensitivity, 33.5);
         },
         "button_command_smart_edged_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { filter_smart_edged_blur(s, d, 7, 33.5, as_list(north_east), 2); }, nullptr},
        {"smart blur, Kirsch north-west",
         [](Presentation* p) {
             activate(p->radiobutton_smart_kirsch);
             activate(p->checkbutton_smart_NO);
         },
         "button_command_smart_edged_blur",
         [](GdkPixbuf* s, GdkPixbuf* d) { filter_smart_edged_blur(s, d, 5, 21.0, as_list(kirsch_nw), 1); }, nullptr},
        {"Canny at start", nullptr, "button_command_canny",
         [](GdkPixbuf* s, GdkPixbuf* d) { algorithme_canny(s, d, &gaussian_blur_canny, as_list(croix0), 10, 15); },
         nullptr},
        {"Canny Sobel, fourth blur, thresholds 20.7 and 100.9",
         [](Presentation* p) {
             activate(p->radiobutton_canny_sobel);
             // The Canny choices are not in the order of the blur command: the fourth here is
             // normal_blur, whereas radiobutton_blur[3] gives more_blur.
             activate(p->radiobutton_canny_blur4);
             // Both thresholds lose their fraction: 20.7 becomes 20 and 100.9 becomes 100.
             set_value(p->hscale_canny_low, 20.7);
             set_value(p->hscale_canny_high, 100.9);
         },
         "button_command_canny",
         [](GdkPixbuf* s, GdkPixbuf* d) { algorithme_canny(s, d, &normal_blur, as_list(sobel0), 20, 100); }, nullptr},
    };
    for (const CommandCase& t : cases) run_case(t);
}

TEST_F(Commands, SmartBlurWithoutDirectionShowsMessage) {
    restart();
    ASSERT_FALSE(HasFatalFailure());
    // The copy is needed because a filter writes into the output picture itself; keeping the
    // pointer would compare the picture with itself.
    PixbufPtr before = copy_of(get_sortie());
    click("button_command_smart_edged_blur");
    EXPECT_STREQ(gtk_label_get_text(p_->label_smart_msg), "Cochez une direction !!");
    EXPECT_TRUE(same_pixels(before.get(), get_sortie(), "output after a smart blur without direction"));
    set_active(p_->checkbutton_smart_S, true);
    click("button_command_smart_edged_blur");
    // The message is expected to remain after a run with a direction ticked, as the edge detection
    // message does.
    EXPECT_STREQ(gtk_label_get_text(p_->label_smart_msg), "Cochez une direction !!");
}
