/*
 * Builds the record behind both windows from a loaded GtkBuilder and handles opening, installing
 * and releasing its pictures. presentation_create first resolves the fixed widgets, then builds
 * the blur and kernel grids in code, then resolves the identifiers named by the filters'
 * descriptions, which may be those grid buttons, and gives the controls their starting values. The
 * pictures are loaded and installed next; history, view and status bar follow, since the view
 * works on pictures already in the record. The identifier map 'objets' ties these steps together:
 * each lookup and each grid button adds to it, and presentation_objet reads it. Opening another
 * file goes through charger_trois_images, then presentation_installer_images.
 */
#include "fenetre/presentation.h"
#include "fenetre/recette.h"

#include <cstdio>
#include <type_traits>
#include <vector>

#include "fenetre/historique.h"
#include "fenetre/etat.h"
#include "fenetre/placement.h"
#include "fenetre/statut.h"
#include "fenetre/vue.h"
#include "filtres/fils.h"
#include "filtres/algorithmes.h"
#include "fenetre/donnees.h"
#include "filtres/registre.h"
#include "image/chargement.h"

// presentation_create returns its record without storing it here, and the functions below take the
// record as a parameter, so they also work before this is set.
Presentation* G_presentation = nullptr;

// A plain search that adds nothing to the map: an identifier that was never looked up or
// registered gives null, as does a null record.
GObject* presentation_objet(const Presentation* p, const std::string& id) {
    if (p == nullptr) return nullptr;
    const auto o = p->objets.find(id);
    return o == p->objets.end() ? nullptr : o->second;
}

// GLib keeps the pointer of a static string instead of copying it, so the argument has to stay a
// literal or something else that lasts as long as the program.
GQuark presentation_error_quark() { return g_quark_from_static_string("atelier-presentation"); }

namespace {

// Looks widgets up by identifier and remembers the first one that is missing
// or of the wrong kind, so that a damaged interface file is reported once,
// by name, instead of producing a cascade of toolkit warnings.
class Recherche {
public:
    // Both pointers are borrowed: the builder and the map have to outlive this object, which its
    // users keep on the stack for one round of lookups.
    Recherche(GtkBuilder* builder, std::map<std::string, GObject*>* objets) : builder_(builder), objets_(objets) {}

    // T comes from the field, but the check is done on 'kind' at run time and the cast trusts it:
    // the two must name the same widget type. On failure the field keeps its value, null in a new
    // record.
    template <typename T>
    void operator()(T*& field, const char* id, GType kind) {
        GObject* o = objet(id, kind);
        if (o != nullptr) field = reinterpret_cast<T*>(o);
    }

    // The object of that identifier, remembered by it; null when it is
    // missing or of another kind.
    GObject* objet(const std::string& id, GType kind) {
        // The map is asked before the builder because the grid buttons are made in code and the
        // interface file does not know them: "radiobutton_blur[0]" is found here or nowhere. A
        // known object still has its kind checked, as two descriptions may expect different ones.
        const auto connu = objets_->find(id);
        GObject* o = connu != objets_->end() ? connu->second : gtk_builder_get_object(builder_, id.c_str());
        if (o == nullptr) {
            manque(id, "is missing");
            return nullptr;
        }
        // Derived types pass: asking for GTK_TYPE_TOGGLE_BUTTON accepts check and radio buttons as
        // well.
        if (!G_TYPE_CHECK_INSTANCE_TYPE(o, kind)) {
            manque(id, std::string("is a ") + G_OBJECT_TYPE_NAME(o) + ", not a " + g_type_name(kind));
            return nullptr;
        }
        (*objets_)[id] = o;
        return o;
    }

    // The text of a failure starts with "object '", so an empty text means that no lookup has
    // failed so far.
    bool ok() const { return erreur_.empty(); }
    const std::string& erreur() const { return erreur_; }

private:
    // Later failures are dropped but the lookups go on, so a caller can run through its whole list
    // and test ok() once at the end.
    void manque(const std::string& id, const std::string& why) {
        if (erreur_.empty()) erreur_ = "object '" + id + "' " + why;
    }
    GtkBuilder* builder_;
    std::map<std::string, GObject*>* objets_;
    std::string erreur_;
};

// Slider set-up in the order digits, rounding, range, increments, value;
// a negative 'rounding' leaves the rounding as the toolkit has it.
void regler_curseur(GtkRange* s, const ControleFenetre& r, double depart) {
    // The digits come before the rounding because GTK also sets the rounding from them when the
    // scale draws its value, which would undo 'arrondi'. The value comes last because the range
    // clamps it: set earlier, it would be cut to the old bounds.
    gtk_scale_set_digits(GTK_SCALE(s), r.chiffres);
    if (r.arrondi >= 0) gtk_range_set_round_digits(s, r.arrondi);
    gtk_range_set_range(s, r.min, r.max);
    gtk_range_set_increments(s, r.pas, r.page);
    gtk_range_set_value(s, depart);
}

// Spin button set-up in the order range, value, increments.
void regler_spin(GtkSpinButton* s, const ControleFenetre& r, double depart) {
    // The range goes first since a spin button clamps its value to the bounds it has at that
    // moment. 'chiffres' and 'arrondi' are not used for spin buttons.
    gtk_spin_button_set_range(s, r.min, r.max);
    gtk_spin_button_set_value(s, depart);
    gtk_spin_button_set_increments(s, r.pas, r.page);
}

// The kind of widget each control of a description is.
GType genre_widget(GenreControle g) {
    // Radio rows, check lists and single check buttons share the default: both GTK types derive
    // from GtkToggleButton, and the code that sets them needs no more than that.
    switch (g) {
        case GenreControle::Curseur:
            return GTK_TYPE_HSCALE;
        case GenreControle::Spin:
            return GTK_TYPE_SPIN_BUTTON;
        default:
            return GTK_TYPE_TOGGLE_BUTTON;
    }
}

// Looks up every widget the filters' descriptions name; false with the
// first missing one named in *message.
bool rechercher_descriptions(Presentation* p, GtkBuilder* b, std::string* message) {
    // Works on the same map as rechercher_widgets, and has to run after the grids are built, or
    // the grid buttons that descriptions name would be reported missing. No field is filled here;
    // the results are kept in the map alone.
    Recherche r(b, &p->objets);
    for (const FiltreRegistre& f : registre_filtres()) {
        // Filters with a negative page are skipped here and again when the starting values are
        // set, so their descriptions need not match any widget.
        if (f.page < 0) continue;
        for (const OptionFiltre& o : f.options)
            for (const std::string& id : o.fenetre.widgets) r.objet(id, genre_widget(o.fenetre.genre));
        if (f.bouton != nullptr) r.objet(f.bouton, GTK_TYPE_BUTTON);
        if (f.label_message != nullptr) r.objet(f.label_message, GTK_TYPE_LABEL);
    }
    if (!r.ok()) *message = r.erreur();
    return r.ok();
}

// Gives each control the range, increments and starting value its
// filter's description holds: sliders and spin buttons their value, radio
// rows the button of the starting value, check buttons the ticks of a
// starting list.
void regler_depart(Presentation* p, const OptionFiltre& o) {
    // Expects rechercher_descriptions to have succeeded, so that every identifier of the
    // description gives a widget of the right kind.
    const ControleFenetre& c = o.fenetre;
    Valeur v;
    const bool depart = registre_valeur_depart_fenetre(o, &v);
    // The number for sliders and spin buttons: the real value for a Reel option, otherwise the
    // first integer, or 0 when the list is empty. GTK then clamps it to the control's range.
    const double d = o.genre == GenreOption::Reel ? v.reel : v.entiers.empty() ? 0 : static_cast<double>(v.entiers[0]);
    std::vector<GObject*> w;
    // The order of the description is kept, because position k in this list is matched with
    // c.valeurs[k] below.
    for (const std::string& id : c.widgets) w.push_back(presentation_objet(p, id));
    switch (c.genre) {
        case GenreControle::Curseur:
            // at() throws when a slider's description names no widget; further widgets in the list
            // would be ignored.
            regler_curseur(GTK_RANGE(w.at(0)), c, d);
            break;
        case GenreControle::Spin:
            regler_spin(GTK_SPIN_BUTTON(w.at(0)), c, d);
            break;
        case GenreControle::Radios:
            // Button k stands for valeurs[k], or for k itself where that list is too short. With
            // valeurs {1, 3, 5} and a starting value of 5, button 2 is chosen; with no valeurs, a
            // starting value of 2 also picks button 2. Without a match the row stays as it was.
            for (std::size_t k = 0; depart && k < w.size(); ++k)
                if ((k < c.valeurs.size() ? c.valeurs[k] : static_cast<long long>(k)) == v.entiers.at(0)) {
                    // Activating one radio button releases the others of its group, so nothing has
                    // to be switched off first.
                    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w[k]), TRUE);
                    break;
                }
            break;
        case GenreControle::Cases:
            // Boxes are ticked but not cleared: one whose value is absent from the list keeps the
            // state it had. With no valeurs and a starting list {0, 2}, boxes 0 and 2 get their
            // tick.
            for (std::size_t k = 0; depart && k < w.size(); ++k)
                for (long long e : v.entiers)
                    if ((k < c.valeurs.size() ? c.valeurs[k] : static_cast<long long>(k)) == e)
                        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w[k]), TRUE);
            break;
        // A single check button is left in its present state, even if its description holds a
        // starting value.
        case GenreControle::Case:
        case GenreControle::Aucun:
            break;
    }
}

// "img/blur01.png" .. "img/blur06.png" and "img/f00.png" .. "img/f50.png":
// two-digit numbers.
std::string nom_icone(const char* prefixe, int numero, int index) {
    // The leading zero depends on 'index', while 'numero' is what gets printed: index 5 with
    // number 6 gives "img/blur06.png", index 12 with number 12 gives "img/f12.png".
    char texte[64];
    std::snprintf(texte, sizeof texte, "img/%s%s%d.png", prefixe, index <= 9 ? "0" : "", numero);
    return texte;
}

// Entry r of a two-column grid: a separator above it (except the first), the
// button in column 0 and its icon in column 1.
void attacher_entree(GtkTable* table, int r, GtkWidget* bouton, const std::string& icone, const char* info) {
    // Entry r sits in table row 2r and its separator in row 2r - 1, so n entries take 2n - 1 rows:
    // entry 3 is in row 6, below a separator in row 5.
    if (r > 0) {
        GtkWidget* sep = gtk_hseparator_new();
        gtk_table_attach(table, sep, 0, 2, 2 * r - 1, 2 * r, static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL),
                         static_cast<GtkAttachOptions>(0), 0, 0);
        gtk_widget_show(sep);
    }
    gtk_widget_set_size_request(bouton, 40, 57);
    gtk_widget_set_tooltip_text(bouton, info);
    gtk_table_attach(table, bouton, 0, 1, 2 * r, 2 * r + 1, static_cast<GtkAttachOptions>(0),
                     static_cast<GtkAttachOptions>(0), 0, 0);
    gtk_widget_show(bouton);

    // The icon's name stays relative; the file may be in the program's data.
    GtkWidget* image = gtk_image_new_from_file(donnees_chemin(icone).c_str());
    // The image owns this copy of the name and g_free releases it together with the image, so
    // 'icone' may go away after the call.
    g_object_set_data_full(G_OBJECT(image), ICON_FILE_KEY, g_strdup(icone.c_str()), g_free);
    gtk_widget_set_tooltip_text(image, info);
    gtk_table_attach(table, image, 1, 2, 2 * r, 2 * r + 1, static_cast<GtkAttachOptions>(0),
                     static_cast<GtkAttachOptions>(0), 0, 0);
    // g_object_set takes variable arguments and reads a float property as a double: writing 0
    // instead of 0.0 would pass an int and be misread.
    g_object_set(G_OBJECT(image), "xalign", 0.0, nullptr);
    gtk_widget_show(image);

    gtk_widget_queue_resize(bouton);
    gtk_widget_queue_resize(image);
}

// Needs table_blur, hence a successful rechercher_widgets. Six entries take 2 * 6 - 1 = 11 rows.
void construire_grille_flou(Presentation* p) {
    gtk_table_resize(p->table_blur, 11, 2);
    for (int k = 0; k < NB_FLOUS; ++k) {
        // Button 0 opens a new radio group and the others join it through that button, so it has
        // to be made first.
        GtkWidget* bouton = k == 0 ? gtk_radio_button_new(nullptr)
                                   : gtk_radio_button_new_from_widget(p->radiobutton_blur[0]);
        p->radiobutton_blur[k] = GTK_RADIO_BUTTON(bouton);
        // Registered under this name so that the descriptions' lookup finds a button the builder
        // has never seen.
        p->objets["radiobutton_blur[" + std::to_string(k) + "]"] = G_OBJECT(bouton);
        // The blur's name as tooltip, since an icon file may be missing.
        attacher_entree(p->table_blur, k, bouton, nom_icone("blur", k + 1, k), registre_flous()[k].libelle);
    }
    // A default until regler_depart runs, which may pick another blur if a description names these
    // buttons.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(p->radiobutton_blur[0]), TRUE);
}

// Table holding kernel identifier i, and the identifier of its first entry:
// one table per family, in the registry's order, after the other kernels'.
GtkTable* table_du_filtre(Presentation* p, int i, int* premier) {
    // This array follows the order of registre_familles() by position: a family added or moved in
    // the registry needs the same change here, since familles[k] is read without a bounds check.
    GtkTable* const familles[] = {p->table_filtres_croix,     p->table_filtres_sobel,     p->table_filtres_scharr,
                                  p->table_filtres_prewitt_a, p->table_filtres_prewitt_b, p->table_filtres_kirsch};
    GtkTable* table = p->table_filtres_autres;
    *premier = 0;
    const std::vector<FamilleNoyaux>& f = registre_familles();
    for (std::size_t k = 0; k < f.size(); ++k)
        if (i >= f[k].base) {
            // There is no break, so the last family whose base is not above i wins, which requires
            // bases in ascending order. With bases 3 and 11, for example, kernel 12 matches both
            // and ends in the second table with *premier 11, so it becomes entry 1 there.
            table = familles[k];
            *premier = f[k].base;
        }
    return table;
}

// Needs the seven kernel tables already resolved. The index in checkbutton_filtre is the kernel
// identifier across all tables, whereas the row is counted from the first kernel of its own table.
void construire_banque_filtres(Presentation* p) {
    // Five rows hold three kernels with their separators; the fifteen rows of a family table hold
    // eight.
    gtk_table_resize(p->table_filtres_autres, 5, 2);
    GtkTable* familles[] = {p->table_filtres_croix,     p->table_filtres_sobel,     p->table_filtres_scharr,
                            p->table_filtres_prewitt_a, p->table_filtres_prewitt_b, p->table_filtres_kirsch};
    for (GtkTable* t : familles) gtk_table_resize(t, 15, 2);

    for (int i = 0; i < NB_FILTRES; ++i) {
        int premier = 0;
        GtkTable* table = table_du_filtre(p, i, &premier);
        GtkWidget* bouton = gtk_check_button_new();
        p->checkbutton_filtre[i] = GTK_CHECK_BUTTON(bouton);
        p->objets["checkbutton_filtre[" + std::to_string(i) + "]"] = G_OBJECT(bouton);
        attacher_entree(table, i - premier, bouton, nom_icone("f", i, i), registre_nom_noyau(i).c_str());
    }
    GtkTable* toutes[] = {p->table_filtres_autres,    p->table_filtres_croix,     p->table_filtres_sobel,
                          p->table_filtres_scharr,    p->table_filtres_prewitt_a, p->table_filtres_prewitt_b,
                          p->table_filtres_kirsch};
    for (GtkTable* t : toutes) gtk_widget_queue_resize(GTK_WIDGET(t));
}

// Looks up every identifier of the interface file; false with the first
// missing one named in *message.
bool rechercher_widgets(Presentation* p, GtkBuilder* b, std::string* message) {
    // A new widget of the interface file needs a field in the record and a line here whose kind
    // matches the field's type. The order of the lines decides which missing object is named. The
    // builder hands out borrowed pointers, so the record owns none of these widgets.
    Recherche r(b, &p->objets);
    const GType window = GTK_TYPE_WINDOW, radio = GTK_TYPE_RADIO_BUTTON, check = GTK_TYPE_CHECK_BUTTON,
                hscale = GTK_TYPE_HSCALE, table = GTK_TYPE_TABLE, spin = GTK_TYPE_SPIN_BUTTON,
                label = GTK_TYPE_LABEL;
    r(p->togglebutton1, "togglebutton1", GTK_TYPE_TOGGLE_BUTTON);
    r(p->commandwindow, "commandwindow", window);
    r(p->informationwindow, "informationwindow", window);
    r(p->aboutdialog, "aboutdialog", GTK_TYPE_ABOUT_DIALOG);
    r(p->mainwindow, "mainwindow", window);
    r(p->image0, "image0", GTK_TYPE_IMAGE);
    r(p->image1, "image1", GTK_TYPE_IMAGE);
    r(p->image2, "image2", GTK_TYPE_IMAGE);
    r(p->radiobutton_entree0, "radiobutton_entree0", radio);
    r(p->radiobutton_entree1, "radiobutton_entree1", radio);
    r(p->radiobutton_entree2, "radiobutton_entree2", radio);
    r(p->radiobutton_sortie1, "radiobutton_sortie1", radio);
    r(p->radiobutton_sortie2, "radiobutton_sortie2", radio);
    r(p->hscale_contraste, "hscale_contraste", hscale);
    r(p->hscale_luminosite, "hscale_luminosite", hscale);
    r(p->hscale_noir_blanc, "hscale_noir_blanc", hscale);
    r(p->hscale_pastel, "hscale_pastel", hscale);
    r(p->spinbutton_bloc_pixeliser, "spinbutton_bloc_pixeliser", spin);
    // This table and the kernel tables below are filled by the grid builders, which use them
    // without a null test; that is why presentation_create stops when this function fails.
    r(p->table_blur, "table_blur", table);
    r(p->radiobutton_quantiz_1, "radiobutton_quantiz_1", radio);
    r(p->radiobutton_quantiz_2, "radiobutton_quantiz_2", radio);
    r(p->radiobutton_quantiz_3, "radiobutton_quantiz_3", radio);
    r(p->radiobutton_quantiz_4, "radiobutton_quantiz_4", radio);
    r(p->table_filtres_autres, "table_filtres_autres", table);
    r(p->table_filtres_croix, "table_filtres_croix", table);
    r(p->table_filtres_sobel, "table_filtres_sobel", table);
    r(p->table_filtres_scharr, "table_filtres_scharr", table);
    r(p->table_filtres_prewitt_a, "table_filtres_prewitt_a", table);
    r(p->table_filtres_prewitt_b, "table_filtres_prewitt_b", table);
    r(p->table_filtres_kirsch, "table_filtres_kirsch", table);
    r(p->notebook_contour, "notebook_contour", GTK_TYPE_NOTEBOOK);
    r(p->label_contour_msg, "label_contour_msg", label);
    r(p->checkbutton_contour_max, "checkbutton_contour_max", check);
    r(p->radiobutton_canny_croix, "radiobutton_canny_croix", radio);
    r(p->radiobutton_canny_sobel, "radiobutton_canny_sobel", radio);
    r(p->radiobutton_canny_scharr, "radiobutton_canny_scharr", radio);
    r(p->radiobutton_canny_prewitt_a, "radiobutton_canny_prewitt_a", radio);
    r(p->radiobutton_canny_prewitt_b, "radiobutton_canny_prewitt_b", radio);
    r(p->radiobutton_canny_kirsch, "radiobutton_canny_kirsch", radio);
    r(p->hscale_canny_high, "hscale_canny_high", hscale);
    r(p->hscale_canny_low, "hscale_canny_low", hscale);
    r(p->radiobutton_canny_blur1, "radiobutton_canny_blur1", radio);
    r(p->radiobutton_canny_blur2, "radiobutton_canny_blur2", radio);
    r(p->radiobutton_canny_blur3, "radiobutton_canny_blur3", radio);
    r(p->radiobutton_canny_blur4, "radiobutton_canny_blur4", radio);
    r(p->radiobutton_canny_blur5, "radiobutton_canny_blur5", radio);
    r(p->radiobutton_canny_blur6, "radiobutton_canny_blur6", radio);
    r(p->spinbutton_smart_size, "spinbutton_smart_size", spin);
    r(p->hscale_smart_sensitivity, "hscale_smart_sensitivity", hscale);
    r(p->radiobutton_smart_croix, "radiobutton_smart_croix", radio);
    r(p->radiobutton_smart_sobel, "radiobutton_smart_sobel", radio);
    r(p->radiobutton_smart_scharr, "radiobutton_smart_scharr", radio);
    r(p->radiobutton_smart_prewitt_a, "radiobutton_smart_prewitt_a", radio);
    r(p->radiobutton_smart_prewitt_b, "radiobutton_smart_prewitt_b", radio);
    r(p->radiobutton_smart_kirsch, "radiobutton_smart_kirsch", radio);
    r(p->checkbutton_smart_N, "checkbutton_smart_N", check);
    r(p->checkbutton_smart_NO, "checkbutton_smart_NO", check);
    r(p->checkbutton_smart_O, "checkbutton_smart_O", check);
    r(p->checkbutton_smart_SO, "checkbutton_smart_SO", check);
    r(p->checkbutton_smart_S, "checkbutton_smart_S", check);
    r(p->checkbutton_smart_SE, "checkbutton_smart_SE", check);
    r(p->checkbutton_smart_E, "checkbutton_smart_E", check);
    r(p->checkbutton_smart_NE, "checkbutton_smart_NE", check);
    r(p->label_smart_msg, "label_smart_msg", label);
    r(p->hscale_pastel_cartoon, "hscale_pastel_cartoon", hscale);
    r(p->radiobutton_cartoon_croix, "radiobutton_cartoon_croix", radio);
    r(p->radiobutton_cartoon_sobel, "radiobutton_cartoon_sobel", radio);
    r(p->radiobutton_cartoon_scharr, "radiobutton_cartoon_scharr", radio);
    r(p->radiobutton_cartoon_prewitt_a, "radiobutton_cartoon_prewitt_a", radio);
    r(p->radiobutton_cartoon_prewitt_b, "radiobutton_cartoon_prewitt_b", radio);
    r(p->radiobutton_cartoon_kirsch, "radiobutton_cartoon_kirsch", radio);
    // *message is written on failure only; on success the caller's string stays as it was.
    if (!r.ok()) *message = r.erreur();
    return r.ok();
}

}  // namespace

// The pictures and the path reach 'out' in the last lines, after everything that can fail, so a
// failed load leaves those fields as they were. 'erreur_fr' may be null, and presentation_create
// leaves it out.
bool charger_trois_images(const char* path, TroisImages& out, GError** error, std::string* erreur_fr) {
    std::string reglage;
    OptionsChargement options;
    options.max_pixels = chargement_max_pixels_environnement(&reglage);
    // A remark about the limit's setting goes to stderr and does not stop the loading.
    if (!reglage.empty()) std::fprintf(stderr, "atelier: %s\n", reglage.c_str());
    Chargement lu = image_charger(path, options);
    if (!lu.image) {
        std::string raison = lu.explication(), raison_fr = lu.explication_fr();
        // This is the one refusal the user can lift by a setting, so both texts name the variable
        // to raise.
        if (lu.refus == RefusChargement::TropGrande) {
            raison += std::string(" (") + CHARGEMENT_VARIABLE_MAX_PIXELS + "=N raises it)";
            raison_fr += std::string(" (la variable d'environnement ") + CHARGEMENT_VARIABLE_MAX_PIXELS +
                         "=N relève la limite)";
        }
        // The reason goes through "%s" so that a percent sign in it is not taken for a format.
        // Every refusal gets this file error domain, which tells it apart from the memory error
        // below.
        g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "%s", raison.c_str());
        if (erreur_fr) *erreur_fr = std::string("Impossible d'ouvrir « ") + path + " » : " + raison_fr;
        return false;
    }
    PixbufPtr image0 = std::move(lu.image);
    out.metadonnees = lu.metadonnees;
    // A picture decoded in part still counts as a success: the defect is described in both
    // languages and the loading goes on. Callers have to look at 'incomplet' to report it.
    if (lu.incomplete) {
        out.incomplet = std::string("'") + path + "': " + lu.explication();
        out.incomplet_fr = std::string("Image incomplète : « ") + path + " » : " + lu.defaut_fr() +
                           " ; la partie lue est affichée.";
    }
    const int w = gdk_pixbuf_get_width(image0.get());
    const int h = gdk_pixbuf_get_height(image0.get());
    // Both outputs are allocated before any conversion, so a lack of memory shows before time is
    // spent on the pixels.
    PixbufPtr image1 = pixbuf_rgb_new(w, h);
    PixbufPtr image2 = pixbuf_rgb_new(w, h);
    if (!image1 || !image2) {
        g_set_error(error, presentation_error_quark(), PRESENTATION_ERREUR_MEMOIRE, "not enough memory for two %d x %d result pictures", w, h);
        if (erreur_fr)
            *erreur_fr = std::string("Mémoire insuffisante pour deux images de ") + std::to_string(w) + " x " +
                         std::to_string(h) + " pixels : « " + path + " » n'est pas ouverte";
        return false;
    }
    niveau_de_gris(image0.get(), image1.get());
    // Picture 2 is made from picture 1, not from the file's picture, so the two conversions cannot
    // be swapped.
    niveau_de_gris(image1.get(), image2.get());
    out.image0 = std::move(image0);
    out.image1 = std::move(image1);
    out.image2 = std::move(image2);
    out.chemin = path;
    return true;
}

// Takes over the pictures, leaving 'images' without them. It does not look at 'incomplet': telling
// the user about a partly read picture is the caller's task.
void presentation_installer_images(Presentation* p, TroisImages&& images) {
    gtk_image_set_from_pixbuf(p->image0, images.image0.get());
    gtk_widget_queue_draw(GTK_WIDGET(p->image0));
    gtk_image_set_from_pixbuf(p->image1, images.image1.get());
    gtk_widget_queue_draw(GTK_WIDGET(p->image1));
    gtk_image_set_from_pixbuf(p->image2, images.image2.get());
    gtk_widget_queue_draw(GTK_WIDGET(p->image2));
    // The widgets hold their own references now; the record swaps its own.
    p->pixbuf0 = std::move(images.image0);
    p->pixbuf1 = std::move(images.image1);
    p->pixbuf2 = std::move(images.image2);
    p->metadonnees = std::move(images.metadonnees);
    // New pictures: nothing to undo, no unsaved result, fitted.
    if (p->historique != nullptr) historique_vider(p->historique);
    // The path is not among the members moved above, so it can still be read here.
    recette_nouvelles_images(images.chemin);
    // Null during presentation_create, which installs the first pictures before it makes the view.
    // Later on, the view is told once the record holds the new pictures, so it does not read the
    // old ones.
    if (p->vue != nullptr) vue_images_changees(p->vue);
    statut_actualiser(p->statut);
    fenetre_menus_changes(p);
}

Presentation* presentation_create(GtkBuilder* builder, const char* path, GError** error) {
    // The view's and the filters' threads of this thread made first, as many
    // as the system allows while room stays for the pictures: libgomp would
    // end the window if it could not create them at its first loop.
    filtres_preparer_fils_libres();
    // Its members start as null, and no history, view or status bar exists before the last
    // possible failure, so a plain delete is enough on each error path below.
    auto* p = new Presentation();

    std::string manque;
    if (!rechercher_widgets(p, builder, &manque)) {
        g_set_error(error, presentation_error_quark(), PRESENTATION_ERREUR_INTERFACE, "%s", manque.c_str());
        delete p;
        return nullptr;
    }

    // The grids come between the two lookups: they need the tables found by the first, and the
    // second may ask for the buttons they register.
    construire_grille_flou(p);
    construire_banque_filtres(p);
    if (!rechercher_descriptions(p, builder, &manque)) {
        g_set_error(error, presentation_error_quark(), PRESENTATION_ERREUR_INTERFACE, "%s", manque.c_str());
        delete p;
        return nullptr;
    }
    // Ranges, increments and starting values come from the filters'
    // descriptions.
    for (const FiltreRegistre& f : registre_filtres())
        if (f.page >= 0)
            for (const OptionFiltre& o : f.options) regler_depart(p, o);

    TroisImages images;
    if (!charger_trois_images(path, images, error)) {
        delete p;
        return nullptr;
    }
    // The start-up goes on with a partial picture: the English text goes to stderr at once, the
    // French one waits in the record until a window can show it.
    if (!images.incomplet.empty()) {
        std::fprintf(stderr, "atelier: warning: %s\n", images.incomplet.c_str());
        p->avertissement_demarrage = images.incomplet_fr;
    }
    presentation_installer_images(p, std::move(images));
    p->historique = historique_creer();
    p->vue = vue_creer(p);
    p->statut = statut_creer(p);
    // Set after the status bar exists, because the callback uses p->statut when it is called. It
    // holds the bare record pointer, so the record must outlive the view.
    vue_set_notification(p->vue, [p] { statut_actualiser(p->statut); });
    placement_fenetres(p);
    return p;
}

// The view goes first because its notification refers to the status bar and the record; the record
// itself goes last. Null is accepted.
void presentation_delete(Presentation* p) {
    if (p == nullptr) return;
    vue_detruire(p->vue);
    statut_detruire(p->statut);
    historique_detruire(p->historique);
    delete p;
}

std::string presentation_title_text(const Presentation* p, const char* name) {
    std::string base = "Untitled";
    if (name != nullptr && name[0] != '\0') {
        const std::string nom(name);
        // Both separators count on every platform: "photos/mer.png" and "photos\mer.png" both give
        // "mer.png". A name without either is used whole, and one that ends in a separator gives
        // an empty base.
        const std::size_t coupe = nom.find_last_of("/\\");
        base = coupe == std::string::npos ? nom : nom.substr(coupe + 1);
    }
    return base + " - " + p->title_suffix;
}

// GTK copies the title, so the temporary string need not outlive the call.
void presentation_set_title(Presentation* p, const char* name) {
    gtk_window_set_title(p->mainwindow, presentation_title_text(p, name).c_str());
}
