/*
 * Turns the state of the command window's widgets into a filter's options, then into checked
 * settings, then into a call ready to run. Control follows one chain: lecture_appel finds the
 * filter, lecture_reglages has lecture_options write the options as text and gives them to the
 * registry, and a failure at one stage ends the chain. The widgets are read again at each request;
 * nothing is kept between two. Buttons are matched to registry entries by position, so the button
 * lists here must keep the order the registry's lists expect.
 */
#include "fenetre/lecture.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

bool actif(GtkToggleButton* b) { return gtk_toggle_button_get_active(b); }
bool actif(GtkRadioButton* b) { return actif(GTK_TOGGLE_BUTTON(b)); }
bool actif(GtkCheckButton* b) { return actif(GTK_TOGGLE_BUTTON(b)); }

double valeur(GtkHScale* s) { return gtk_range_get_value(GTK_RANGE(s)); }

// A double as text that reads back to the same double, whatever the locale.
std::string texte_reel(double v) {
    // A size GLib guarantees to be enough for any double. The pointer returned below is this local
    // buffer, so the text is copied into the string before the buffer goes.
    char texte[G_ASCII_DTOSTR_BUF_SIZE];
    return g_ascii_dtostr(texte, sizeof texte, v);
}

// A scale's value cut toward zero, as the 8-bit options take it; every scale
// that feeds one ends at or below 255.
std::string texte_tronque(GtkHScale* s) { return std::to_string(static_cast<long long>(valeur(s))); }

// GTK rounds a spin button's value to the nearest integer, where texte_tronque cuts: 4.7 gives "5"
// here and "4" there.
std::string texte_spin(GtkSpinButton* s) { return std::to_string(gtk_spin_button_get_value_as_int(s)); }

// The registry name of the first active family choice, or nullptr.
const char* famille_active(const std::vector<GtkRadioButton*>& choix) {
    const std::vector<FamilleNoyaux>& familles = registre_familles();
    // Button k stands for family k; the shorter of the two lists ends the search.
    for (std::size_t k = 0; k < choix.size() && k < familles.size(); ++k)
        if (actif(choix[k])) return familles[k].nom;
    // What this means is left to the caller: cartoon and smart-blur refuse to run, canny leaves
    // the option out.
    return nullptr;
}

// Levels 1 to 3 by their buttons; level 4 whenever none of those is active,
// so radiobutton_quantiz_4 itself is never asked.
long long niveau_quantification(const Presentation* p) {
    if (actif(p->radiobutton_quantiz_1)) return 1;
    if (actif(p->radiobutton_quantiz_2)) return 2;
    if (actif(p->radiobutton_quantiz_3)) return 3;
    return 4;
}

// The blur grid asks its first five choices; the sixth is the fallback.
const char* flou_choisi(const Presentation* p) {
    // The registry must list at least NB_FLOUS blurs, in the grid's order: a button's index is
    // used directly as the entry's.
    const std::vector<FlouNomme>& flous = registre_flous();
    for (int k = 0; k < NB_FLOUS - 1; ++k)
        if (actif(p->radiobutton_blur[k])) return flous[k].nom;
    return flous[NB_FLOUS - 1].nom;
}

// Adds an item to a comma-separated list.
void ajouter(std::string* liste, const std::string& item) {
    // The comma goes in front of each item but the first: "", then "3", then "3,11".
    if (!liste->empty()) *liste += ',';
    *liste += item;
}

// The ticked kernels in identifier order, "3,11,12"; empty when none.
std::string noyaux_coches(const Presentation* p, int* nombre) {
    std::string liste;
    *nombre = 0;
    for (int i = 0; i < NB_FILTRES; ++i) {
        if (!actif(p->checkbutton_filtre[i])) continue;
        ajouter(&liste, std::to_string(i));
        ++*nombre;
    }
    return liste;
}

// The ticked directions in direction order, "N,SE"; empty when none.
std::string directions_cochees(const Presentation* p) {
    const std::vector<GtkCheckButton*> boutons = lecture_directions(p);
    const std::vector<const char*>& noms = registre_directions();
    std::string liste;
    // Both lists share the index d: with buttons 0 and 5 ticked, the text is the registry's names
    // 0 and 5 joined by a comma.
    for (std::size_t d = 0; d < boutons.size(); ++d)
        if (actif(boutons[d])) ajouter(&liste, noms[d]);
    return liste;
}

bool options_contours(const Presentation* p, Options* o) {
    int nombre = 0;
    const std::string liste = noyaux_coches(p, &nombre);
    if (nombre == 0) return false;
    o->emplace_back("kernels", liste);
    // The maximum option applies to a single kernel and is ignored otherwise.
    if (nombre == 1 && actif(p->checkbutton_contour_max)) o->emplace_back("max", "");
    return true;
}

// Both choices are read and tested before the first option is written, so a refusal adds nothing.
// The sensitivity keeps its fraction, while the size is a whole number.
bool options_flou_intelligent(const Presentation* p, Options* o) {
    const char* famille = famille_active(lecture_choix_familles(p, "smart"));
    const std::string directions = directions_cochees(p);
    if (famille == nullptr || directions.empty()) return false;
    o->emplace_back("size", texte_spin(p->spinbutton_smart_size));
    o->emplace_back("sensitivity", texte_reel(valeur(p->hscale_smart_sensitivity)));
    o->emplace_back("family", famille);
    o->emplace_back("directions", directions);
    return true;
}

bool options_canny(const Presentation* p, Options* o) {
    const std::vector<GtkRadioButton*> lissages = lecture_lissages_canny(p);
    // Smoothing button k is not simply blur k: ordre[k] gives its place in registre_flous(). If
    // ordre[2] were 4, the third button would name entry 4.
    const std::vector<int>& ordre = registre_flous_canny();
    const char* flou = nullptr;
    for (std::size_t k = 0; k < lissages.size() && flou == nullptr; ++k)
        if (actif(lissages[k])) flou = registre_flous()[ordre[k]].nom;
    if (flou == nullptr) return false;
    o->emplace_back("blur", flou);
    // Without an active family the registry's default, the cross gradient.
    if (const char* famille = famille_active(lecture_choix_familles(p, "canny"))) o->emplace_back("family", famille);
    // Cut, not rounded: a scale at 99.8 gives "99".
    o->emplace_back("low", texte_tronque(p->hscale_canny_low));
    o->emplace_back("high", texte_tronque(p->hscale_canny_high));
    return true;
}

}  // namespace

// The command names are not quite the filters' names: "smart" here serves the filter "smart-blur".
// Any other name gives an empty list, in which famille_active finds nothing.
std::vector<GtkRadioButton*> lecture_choix_familles(const Presentation* p, const std::string& commande) {
    if (commande == "canny")
        return {p->radiobutton_canny_croix,     p->radiobutton_canny_sobel,     p->radiobutton_canny_scharr,
                p->radiobutton_canny_prewitt_a, p->radiobutton_canny_prewitt_b, p->radiobutton_canny_kirsch};
    if (commande == "smart")
        return {p->radiobutton_smart_croix,     p->radiobutton_smart_sobel,     p->radiobutton_smart_scharr,
                p->radiobutton_smart_prewitt_a, p->radiobutton_smart_prewitt_b, p->radiobutton_smart_kirsch};
    if (commande == "cartoon")
        return {p->radiobutton_cartoon_croix,     p->radiobutton_cartoon_sobel,     p->radiobutton_cartoon_scharr,
                p->radiobutton_cartoon_prewitt_a, p->radiobutton_cartoon_prewitt_b, p->radiobutton_cartoon_kirsch};
    return {};
}

std::vector<GtkCheckButton*> lecture_directions(const Presentation* p) {
    return {p->checkbutton_smart_N, p->checkbutton_smart_NO, p->checkbutton_smart_O, p->checkbutton_smart_SO,
            p->checkbutton_smart_S, p->checkbutton_smart_SE, p->checkbutton_smart_E, p->checkbutton_smart_NE};
}

std::vector<GtkRadioButton*> lecture_lissages_canny(const Presentation* p) {
    return {p->radiobutton_canny_blur1, p->radiobutton_canny_blur2, p->radiobutton_canny_blur3,
            p->radiobutton_canny_blur4, p->radiobutton_canny_blur5, p->radiobutton_canny_blur6};
}

// Starts from an empty list, so that options of an earlier call do not mix in. The filters with a
// single option share the last return; edges, smart-blur and canny return what their helper
// decides.
bool lecture_options(const Presentation* p, const std::string& filtre, Options* o) {
    o->clear();
    if (p == nullptr) return false;
    // No option to read, yet a success: an empty list is not a refusal.
    if (filtre == "grey") return true;
    if (filtre == "brightness") o->emplace_back("value", texte_reel(valeur(p->hscale_luminosite)));
    else if (filtre == "contrast") o->emplace_back("value", texte_reel(valeur(p->hscale_contraste)));
    else if (filtre == "bw") o->emplace_back("threshold", texte_tronque(p->hscale_noir_blanc));
    else if (filtre == "pastel") o->emplace_back("step", texte_tronque(p->hscale_pastel));
    else if (filtre == "quantize") o->emplace_back("level", std::to_string(niveau_quantification(p)));
    else if (filtre == "pixelate") o->emplace_back("block", texte_spin(p->spinbutton_bloc_pixeliser));
    else if (filtre == "blur") o->emplace_back("kernel", flou_choisi(p));
    else if (filtre == "edges") return options_contours(p, o);
    else if (filtre == "smart-blur") return options_flou_intelligent(p, o);
    else if (filtre == "canny") return options_canny(p, o);
    else if (filtre == "cartoon") {
        const char* famille = famille_active(lecture_choix_familles(p, "cartoon"));
        // Tested before the level is added, so the list is still empty on a refusal.
        if (famille == nullptr) return false;
        o->emplace_back("level", texte_tronque(p->hscale_pastel_cartoon));
        o->emplace_back("family", famille);
    } else
        return false;
    return true;
}

bool lecture_reglages(const Presentation* p, const FiltreRegistre& filtre, Reglages* reglages, std::string* erreur) {
    Options options;
    // Cleared first, so that a false result with an empty message means the window named no
    // settings. lecture_appel relies on this to warn only when the registry gave a message.
    erreur->clear();
    if (!lecture_options(p, filtre.nom, &options)) return false;
    return registre_regler(filtre, options, reglages, erreur);
}

Appel lecture_appel(const Presentation* p, const char* nom) {
    const FiltreRegistre* filtre = registre_trouver(nom);
    Reglages reglages;
    std::string erreur;
    if (filtre == nullptr || !lecture_reglages(p, *filtre, &reglages, &erreur)) {
        if (!erreur.empty()) g_warning("%s", erreur.c_str());
        return Appel();
    }
    return filtre->preparer(reglages, Version::Rapide);
}
