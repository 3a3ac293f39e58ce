// Every filter the descriptions give a command, checked against the
// interface file and driven through its button: nothing here names a filter,
// so a new filter is checked as soon as its description exists.
#include <cmath>

#include "fenetre/apercu.h"
#include "fenetre/etat.h"
#include "fenetre/lecture.h"
#include "fenetre/statut.h"
#include "gui_attente.h"
#include "gui_fixture.h"

namespace {

// The page of notebook_commandes that holds 'w', or -1.
int page_de(GObject* notebook, GtkWidget* w) {
    for (GtkWidget* enfant = w; enfant != nullptr; enfant = gtk_widget_get_parent(enfant))
        if (gtk_widget_get_parent(enfant) == GTK_WIDGET(notebook))
            return gtk_notebook_page_num(GTK_NOTEBOOK(notebook), enfant);
    return -1;
}

// A row of check buttons the command needs one of.
bool cases_requises(const OptionFiltre& o) { return o.fenetre.genre == GenreControle::Cases && o.fenetre.requis; }

// The filters of the window with a control of their own.
std::vector<const char*> filtres_a_reglages() {
    std::vector<const char*> noms;
    for (const char* nom : filtres_de_la_fenetre())
        for (const OptionFiltre& o : registre_trouver(nom)->options)
            if (o.fenetre.genre != GenreControle::Aucun) {
                noms.push_back(nom);
                break;
            }
    return noms;
}

// The filters of the window with such a row.
std::vector<const char*> filtres_a_cocher() {
    std::vector<const char*> noms;
    for (const char* nom : filtres_de_la_fenetre())
        for (const OptionFiltre& o : registre_trouver(nom)->options)
            if (cases_requises(o)) {
                noms.push_back(nom);
                break;
            }
    return noms;
}

}  // namespace

class FilterCommand : public Atelier, public ::testing::WithParamInterface<const char*> {
protected:
    const FiltreRegistre& filtre() { return *registre_trouver(GetParam()); }
};

// The widgets and the button a description names are in the interface file,
// of the kind it reads, and the button on the description's page.
TEST_P(FilterCommand, NamesWidgetsOfTheInterfaceFile) {
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    const FiltreRegistre& f = filtre();
    ASSERT_NE(f.bouton, nullptr) << f.nom << " has a page but no button";
    GObject* bouton = object(f.bouton);
    ASSERT_TRUE(GTK_IS_BUTTON(bouton)) << f.nom << ": " << f.bouton;
    EXPECT_EQ(page_de(object("notebook_commandes"), GTK_WIDGET(bouton)), f.page) << f.nom << ": " << f.bouton;
    for (const OptionFiltre& o : f.options)
        for (const std::string& id : o.fenetre.widgets) {
            // The grids' buttons are built at start-up, not in the file.
            GObject* w = id.find('[') == std::string::npos ? object(id.c_str()) : presentation_objet(p_, id);
            ASSERT_NE(w, nullptr) << f.nom << " --" << o.nom << ": " << id;
            const bool curseur = o.fenetre.genre == GenreControle::Curseur;
            const bool spin = o.fenetre.genre == GenreControle::Spin;
            EXPECT_TRUE(curseur ? GTK_IS_HSCALE(w) : spin ? GTK_IS_SPIN_BUTTON(w) : GTK_IS_TOGGLE_BUTTON(w))
                << f.nom << " --" << o.nom << ": " << id << " is a " << G_OBJECT_TYPE_NAME(w);
            EXPECT_EQ(page_de(object("notebook_commandes"), GTK_WIDGET(w)), f.page) << f.nom << ": " << id;
        }
}

// The button runs the call the window's settings make, from the input into
// the output, and the status bar names the filter by its title. A required
// row of check buttons left empty at start gets its first one ticked.
TEST_P(FilterCommand, ButtonRunsTheWindowsSettings) {
    start(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    const FiltreRegistre& f = filtre();
    for (const OptionFiltre& o : f.options)
        if (cases_requises(o)) {
            bool coche = false;
            for (GObject* w : lecture_widgets(p_, o)) coche = coche || is_active(w);
            if (!coche) set_active(lecture_widgets(p_, o).at(0), true);
        }
    const Appel appel = lecture_appel(p_, f);
    ASSERT_TRUE(appel) << f.nom << ": the window's settings at start run nothing";
    PixbufPtr attendu = copy_of(get_sortie());
    PixbufPtr entree = copy_of(get_entree());
    testing::internal::CaptureStdout();
    appel(entree.get(), attendu.get());
    click(f.bouton);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(attendu.get(), get_sortie(), std::string(f.nom) + " through " + f.bouton));
    EXPECT_EQ(statut_texte_message(p_->statut).rfind(std::string(f.titre) + " : ", 0), 0u)
        << f.nom << ": the status bar says " << statut_texte_message(p_->statut);
}

// With nothing ticked where the description requires it, the button runs
// nothing and, where the description says so, shows its message.
using FilterWithTicks = FilterCommand;

TEST_P(FilterWithTicks, NothingToRunLeavesTheOutput) {
    const FiltreRegistre& f = filtre();
    start("images/ovra.jpg");
    ASSERT_FALSE(HasFatalFailure());
    for (const OptionFiltre& o : f.options)
        if (o.fenetre.genre == GenreControle::Cases)
            for (GObject* w : lecture_widgets(p_, o)) set_active(w, false);
    PixbufPtr avant = copy_of(get_sortie());
    testing::internal::CaptureStdout();
    click(f.bouton);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(avant.get(), get_sortie(), std::string(f.nom) + ": output unchanged"));
    if (f.label_message != nullptr) {
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(object(f.label_message))), f.message) << f.nom;
    }
}

// With the live preview on, changing the filter's first control shows in
// the output's pane the bytes its button then writes, without touching the
// pictures.
using FilterWithControls = FilterCommand;

TEST_P(FilterWithControls, PreviewShowsWhatTheButtonWrites) {
    start(test_photo_path("chelsea.png"));
    ASSERT_FALSE(HasFatalFailure());
    const FiltreRegistre& f = filtre();
    Apercu* a = apercu_create(builder_, p_);
    fenetre_etat().apercu = a;
    gtk_widget_show_all(GTK_WIDGET(p_->mainwindow));
    gtk_widget_show(GTK_WIDGET(p_->commandwindow));
    ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(p_->image1)); }));
    for (const OptionFiltre& o : f.options)
        if (cases_requises(o)) set_active(lecture_widgets(p_, o).at(0), true);
    PixbufPtr avant = copy_of(get_sortie());
    set_active(apercu_case(a), true);
    // The first control that can change: a slider or spin button moved
    // within its range, a row's second button chosen, a box toggled.
    for (const OptionFiltre& o : f.options) {
        const ControleFenetre& c = o.fenetre;
        const std::vector<GObject*> w = lecture_widgets(p_, o);
        if (c.genre == GenreControle::Curseur || c.genre == GenreControle::Spin) {
            const double v = c.min + std::floor((c.max - c.min) / c.pas / 3) * c.pas;
            if (c.genre == GenreControle::Curseur)
                gtk_range_set_value(GTK_RANGE(w[0]), v);
            else
                gtk_spin_button_set_value(GTK_SPIN_BUTTON(w[0]), v);
        } else if (c.genre == GenreControle::Radios && w.size() > 1) {
            set_active(w[1], true);
        } else if (c.genre == GenreControle::Cases || c.genre == GenreControle::Case) {
            set_active(w.back(), !is_active(w.back()));
        } else {
            continue;
        }
        break;
    }
    testing::internal::CaptureStdout();
    const bool fini = wait_until([&] { return !apercu_en_attente(a); }, 60000);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(fini) << f.nom << ": the preview never came";
    const int n = get_sortie() == p_->pixbuf1.get() ? 1 : 2;
    ASSERT_NE(apercu_montre(a, n), nullptr) << f.nom << ": no preview in pane " << n;
    EXPECT_TRUE(same_pixels(avant.get(), get_sortie(), std::string(f.nom) + ": the output before the button"));
    PixbufPtr vu = copy_of(apercu_montre(a, n));
    testing::internal::CaptureStdout();
    click(f.bouton);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_pixels(vu.get(), get_sortie(), std::string(f.nom) + ": the button's output against the preview"));
    apercu_delete(a);
    fenetre_etat().apercu = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Descriptions, FilterCommand, ::testing::ValuesIn(filtres_de_la_fenetre()),
                         [](const ::testing::TestParamInfo<const char*>& i) { return test_name(i.param); });
INSTANTIATE_TEST_SUITE_P(Descriptions, FilterWithTicks, ::testing::ValuesIn(filtres_a_cocher()),
                         [](const ::testing::TestParamInfo<const char*>& i) { return test_name(i.param); });
INSTANTIATE_TEST_SUITE_P(Descriptions, FilterWithControls, ::testing::ValuesIn(filtres_a_reglages()),
                         [](const ::testing::TestParamInfo<const char*>& i) { return test_name(i.param); });
