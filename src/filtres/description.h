// How a filter is described, once, beside its code: its name and French
// title, its typed settings with their ranges and starting values, how the
// command window offers each of them, how far around a pixel it reads, and
// its fast and reference calls. Each src/filtres/NAME_description.cpp holds
// the descriptions of the filters of NAME.cpp; the build finds those files
// by their name and lists them (CMakeLists.txt), so that nothing else names
// the filters one by one: the command-line tool, its manual, the window, its
// live preview, the benchmarks and the tests all read the descriptions.
//
// A setting is typed from end to end: the command line parses its text into
// a Valeur (checked against the option's range once, with the message the
// user sees), the window reads its widgets straight into a Valeur, and both
// end in the filter's own settings struct, which its preparer turns into the
// call.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

enum class GenreOption {
    Entier,        // one integer in min..max
    Reel,          // one finite number in min_reel..max_reel
    Choix,         // one of noms
    ListeEntiers,  // comma-separated integers, each in min..max (nombre of them, or at least one)
    ListeChoix,    // comma-separated names out of noms, at least one
    Drapeau,       // takes no value
};

// The widgets through which the command window sets an option, by their
// identifiers in the interface file.
enum class GenreControle {
    Aucun,    // the window does not set it: the default, when there is one
    Curseur,  // a GtkHScale: its value (cut toward zero for an integer)
    Spin,     // a GtkSpinButton: gtk_spin_button_get_value_as_int
    Radios,   // radio buttons asked in order, the first active one giving its value
    Cases,    // check buttons, each ticked one adding its value to a list
    Case,     // one check button: the flag is given while it is ticked
};

struct ControleFenetre {
    GenreControle genre = GenreControle::Aucun;
    std::vector<std::string> widgets = {};
    // Curseur, Spin: the range, increments and display the window gives the
    // widget; it starts at the option's window start. -1: not set.
    int chiffres = -1;  // decimals shown beside a slider
    int arrondi = -1;   // decimals a slider rounds the user's values to
    double min = 0, max = 0, pas = 1, page = 1;
    // Radios, Cases: the value of each button in the order of 'widgets' (a
    // Choix as its index in the option's names); empty: its rank.
    std::vector<long long> valeurs = {};
    // Radios: the last button is never asked; its value is taken when none
    // of the others is active.
    bool repli = false;
    // Radios, Cases: with nothing active or ticked, the command has nothing
    // to run (true), or the option keeps its default (false).
    bool requis = true;
    // Case: read only while the list option of that name holds one item.
    const char* seul_avec = nullptr;
};

struct OptionFiltre {
    const char* nom = nullptr;  // long option name, without the leading "--"
    GenreOption genre = GenreOption::Drapeau;
    const char* valeur = nullptr;  // placeholder shown in the help ("N", "D", "NAME", ...)
    const char* aide = nullptr;    // what the option sets
    const char* defaut = nullptr;  // default as it would be typed; nullptr when there is none
    long long min = 0, max = 0;            // Entier, ListeEntiers
    double min_reel = 0, max_reel = 0;     // Reel
    std::vector<const char*> noms;         // Choix, ListeChoix
    int nombre = 0;                        // ListeEntiers: exact count, 0 for any count >= 1
    const char* note = nullptr;            // what happens over the range, for the listing
    bool noyaux = false;                   // Entier, ListeEntiers: 3x3 kernels, by identifier or name
    // Where the command window starts elsewhere than the default, the value
    // it starts with, as it would be typed ("" for an empty list).
    const char* depart_fenetre = nullptr;
    ControleFenetre fenetre;
    // The French words the window names the setting with, in a pane's
    // caption and in the journal ("Canny — seuils 10/15, Gradient croix,
    // Gaussien (Canny)").
    const char* libelle = nullptr;      // the option ("seuil haut")
    std::vector<const char*> libelles;  // Choix, ListeChoix: each of noms as the window's buttons name it; empty: noms
    bool valeur_seule = false;          // the value names itself: shown without the option's name ("Gradient croix")
    // Options of one group are shown together at the place of the first
    // one, under this name, their values joined by "/" ("seuils 10/15").
    const char* groupe = nullptr;
    int place_legende = 0;  // captions show the options by this, then in their order
    // Entier: 0 leaves the filter to the option of that name, which captions
    // then show instead of this one; any other value replaces it there.
    const char* zero_pour = nullptr;
};

// A checked option value. Entier and Choix keep their value (a choice as its
// index in noms) in entiers[0]; lists keep every item in order.
struct Valeur {
    std::vector<long long> entiers;
    double reel = 0;
    bool donnee = false;  // given by the user, not a default
};

// The settings of one run: every option that was given or has a default,
// and the filter's own settings struct made from them.
struct Reglages {
    std::map<std::string, Valeur> valeurs;
    bool a(const std::string& nom) const { return valeurs.count(nom) != 0; }
    bool donnee(const std::string& nom) const { return a(nom) && valeurs.at(nom).donnee; }
    long long entier(const std::string& nom) const { return valeurs.at(nom).entiers.at(0); }
    double reel(const std::string& nom) const { return valeurs.at(nom).reel; }
    const std::vector<long long>& liste(const std::string& nom) const { return valeurs.at(nom).entiers; }

    std::shared_ptr<const void> typees;
    std::type_index type = typeid(void);
    // The filter's settings struct; R must be the one its description names.
    template <class R>
    const R& de() const {
        if (type != typeid(R) || !typees) throw std::bad_cast();
        return *static_cast<const R*>(typees.get());
    }
};

enum class Version { Rapide, Reference };

// A filter call with its parameters bound: reads src, writes dst.
using Appel = std::function<void(GdkPixbuf* src, GdkPixbuf* dst)>;

// A filter as the program uses it, whatever its settings struct.
struct FiltreRegistre {
    const char* nom;     // the command-line name
    const char* titre;   // French: the frame of its command, the status bar's name
    const char* resume;  // one line, in plain words: what it does
    std::vector<OptionFiltre> options;
    // Option sets the benchmarks run (as typed on the command line, "" for
    // the defaults); the first is also the example in the help.
    std::vector<const char*> exemples;
    const char* voir_aussi = nullptr;  // the library functions that run, for the help's "see also"
    int rang = 0;                      // place in the listing
    // Page of the command window (notebook_commandes) holding its command;
    // -1 when the window has none.
    int page = -1;
    // The identifier of its command's button. The window connects the
    // button to the filter's command itself unless the interface file names
    // a handler for it (the original commands, fenetre/callbacks.h).
    const char* bouton = nullptr;
    // What the window shows, in that label, when its widgets give nothing to
    // run (nothing ticked); nullptr: nothing.
    const char* label_message = nullptr;
    const char* message = nullptr;

    // Checks what the single values cannot show (exclusive or required
    // options); the message, empty when the settings are fine.
    std::function<std::string(const Reglages&)> verifier = {};
    std::function<Appel(const Reglages&, Version)> preparer = {};
    // How far around a pixel it reads (*marge) and the multiple its parts
    // must start on (*pas); false when a pixel's result may depend on pixels
    // arbitrarily far away.
    std::function<bool(const Reglages&, int* marge, int* pas)> voisinage = {};
    // Makes the settings struct from the checked values.
    std::function<void(Reglages*)> typer = {};
};

// ---------------------------------------------------------------------------
// Writing a description.

// An option of a filter whose settings struct is R, bound to the member it
// sets; the window's widgets are added with the calls below.
template <class R>
struct Champ {
    OptionFiltre option;
    std::function<void(R&, const Valeur&)> poser;

    // A slider, with the display, range and increments the window gives it.
    Champ curseur(const char* widget, int chiffres, int arrondi, double min, double max, double pas,
                  double page) const {
        Champ c = *this;
        c.option.fenetre = ControleFenetre{GenreControle::Curseur, {widget}, chiffres, arrondi, min, max, pas, page};
        return c;
    }
    Champ spin(const char* widget, double min, double max, double pas, double page) const {
        Champ c = *this;
        c.option.fenetre = ControleFenetre{GenreControle::Spin, {widget}, -1, -1, min, max, pas, page};
        return c;
    }
    // Radio buttons asked in order; 'valeurs' as ControleFenetre says.
    Champ radios(std::vector<std::string> widgets, std::vector<long long> valeurs = {}) const {
        Champ c = *this;
        c.option.fenetre.genre = GenreControle::Radios;
        c.option.fenetre.widgets = std::move(widgets);
        c.option.fenetre.valeurs = std::move(valeurs);
        return c;
    }
    Champ cases(std::vector<std::string> widgets) const {
        Champ c = *this;
        c.option.fenetre.genre = GenreControle::Cases;
        c.option.fenetre.widgets = std::move(widgets);
        return c;
    }
    Champ case_a_cocher(const char* widget, const char* seul_avec = nullptr) const {
        Champ c = *this;
        c.option.fenetre.genre = GenreControle::Case;
        c.option.fenetre.widgets = {widget};
        c.option.fenetre.seul_avec = seul_avec;
        return c;
    }
    // Radios: the last button is the fallback, never asked.
    Champ repli() const { return avec_fenetre(&ControleFenetre::repli, true); }
    // Radios, Cases: nothing active leaves the option at its default.
    Champ facultatif() const { return avec_fenetre(&ControleFenetre::requis, false); }
    // The window starts the option at this value instead of its default.
    Champ depart_fenetre(const char* texte) const { return avec(&OptionFiltre::depart_fenetre, texte); }
    Champ note(const char* texte) const { return avec(&OptionFiltre::note, texte); }
    Champ valeur(const char* texte) const { return avec(&OptionFiltre::valeur, texte); }
    // The option's French name, as captions and the journal show it.
    Champ libelle(const char* texte) const { return avec(&OptionFiltre::libelle, texte); }
    // The French name of each choice, in the order of its names.
    Champ libelles(std::vector<const char*> noms) const { return avec(&OptionFiltre::libelles, std::move(noms)); }
    // Captions show the value alone.
    Champ valeur_seule() const { return avec(&OptionFiltre::valeur_seule, true); }
    Champ groupe(const char* nom) const { return avec(&OptionFiltre::groupe, nom); }
    Champ place_legende(int place) const { return avec(&OptionFiltre::place_legende, place); }
    Champ zero_pour(const char* autre) const { return avec(&OptionFiltre::zero_pour, autre); }

  private:
    // A copy with one member of the option, or of its window control, set.
    template <class M, class V>
    Champ avec(M OptionFiltre::*membre, V&& v) const {
        Champ c = *this;
        c.option.*membre = std::forward<V>(v);
        return c;
    }
    template <class M, class V>
    Champ avec_fenetre(M ControleFenetre::*membre, V&& v) const {
        Champ c = *this;
        c.option.fenetre.*membre = std::forward<V>(v);
        return c;
    }
};

// One filter's description. The settings struct R is value-initialised, then
// every option given or defaulted sets its member; an option without a
// default that was not given leaves it as it is (std::optional, an empty
// list, false).
template <class R>
struct Description {
    const char* nom = nullptr;
    const char* titre = nullptr;
    const char* resume = nullptr;
    int rang = 1000;
    int page = -1;
    const char* bouton = nullptr;
    std::vector<Champ<R>> options = {};
    std::vector<const char*> exemples = {""};
    const char* voir_aussi = nullptr;
    Appel (*preparer)(const R&, Version) = nullptr;
    // Null: every option is checked alone.
    std::string (*verifier)(const R&, const Reglages&) = nullptr;
    // Null: a point filter, each pixel from itself alone (margin 0, step 1).
    bool (*voisinage)(const R&, int* marge, int* pas) = nullptr;
    const char* label_message = nullptr;
    const char* message = nullptr;
};

// The list the descriptions are added to.
using Descriptions = std::vector<FiltreRegistre>;

template <class R>
void inscrire(Descriptions& liste, const Description<R>& d) {
    FiltreRegistre f{d.nom, d.titre, d.resume, {}, d.exemples, d.voir_aussi, d.rang, d.page, d.bouton,
                     d.label_message, d.message};
    std::vector<std::pair<std::string, std::function<void(R&, const Valeur&)>>> poseurs;
    for (const Champ<R>& c : d.options) {
        f.options.push_back(c.option);
        poseurs.emplace_back(c.option.nom, c.poser);
    }
    f.typer = [poseurs](Reglages* r) {
        auto typees = std::make_shared<R>();
        for (const auto& [nom, poser] : poseurs) {
            const auto v = r->valeurs.find(nom);
            if (v != r->valeurs.end()) poser(*typees, v->second);
        }
        r->typees = typees;
        r->type = typeid(R);
    };
    auto preparer = d.preparer;
    f.preparer = [preparer](const Reglages& r, Version v) { return preparer(r.de<R>(), v); };
    auto verifier = d.verifier;
    f.verifier = [verifier](const Reglages& r) { return verifier ? verifier(r.de<R>(), r) : std::string(); };
    auto voisinage = d.voisinage;
    f.voisinage = [voisinage](const Reglages& r, int* marge, int* pas) {
        *marge = 0;
        *pas = 1;
        return voisinage ? voisinage(r.de<R>(), marge, pas) : true;
    };
    liste.push_back(std::move(f));
}

// Each NAME_description.cpp defines its descriptions with
// ATELIER_DESCRIPTIONS(NAME) { inscrire(liste, Description<...>{...}); }.
#define ATELIER_DESCRIPTIONS(fichier) void descriptions_##fichier(Descriptions& liste)

// The option makers, with the member each sets.
namespace champs {

// A Valeur into the member's type.
inline void affecter(int& m, const Valeur& v) { m = static_cast<int>(v.entiers.at(0)); }
inline void affecter(long long& m, const Valeur& v) { m = v.entiers.at(0); }
inline void affecter(unsigned char& m, const Valeur& v) { m = static_cast<unsigned char>(v.entiers.at(0)); }
inline void affecter(unsigned int& m, const Valeur& v) { m = static_cast<unsigned int>(v.entiers.at(0)); }
inline void affecter(double& m, const Valeur& v) { m = v.reel; }
inline void affecter(bool& m, const Valeur&) { m = true; }
inline void affecter(std::vector<int>& m, const Valeur& v) { m.assign(v.entiers.begin(), v.entiers.end()); }
inline void affecter(std::optional<int>& m, const Valeur& v) { m = static_cast<int>(v.entiers.at(0)); }

template <class R, class T>
Champ<R> champ(T R::*membre, OptionFiltre o) {
    return Champ<R>{std::move(o), [membre](R& r, const Valeur& v) { affecter(r.*membre, v); }};
}

inline OptionFiltre option(const char* nom, GenreOption genre, const char* valeur, const char* aide,
                           const char* defaut) {
    OptionFiltre o;
    o.nom = nom;
    o.genre = genre;
    o.valeur = valeur;
    o.aide = aide;
    o.defaut = defaut;
    return o;
}

// An integer in min..max (placeholder N).
template <class R, class T>
Champ<R> entier(const char* nom, T R::*membre, const char* aide, const char* defaut, long long min, long long max) {
    OptionFiltre o = option(nom, GenreOption::Entier, "N", aide, defaut);
    o.min = min;
    o.max = max;
    return champ(membre, o);
}

// A finite number in min..max (placeholder D).
template <class R>
Champ<R> reel(const char* nom, double R::*membre, const char* aide, const char* defaut, double min, double max) {
    OptionFiltre o = option(nom, GenreOption::Reel, "D", aide, defaut);
    o.min_reel = min;
    o.max_reel = max;
    return champ(membre, o);
}

// One of 'noms', kept as its index.
template <class R, class T>
Champ<R> choix(const char* nom, T R::*membre, const char* valeur, const char* aide, const char* defaut,
               std::vector<const char*> noms) {
    OptionFiltre o = option(nom, GenreOption::Choix, valeur, aide, defaut);
    o.noms = std::move(noms);
    return champ(membre, o);
}

// Comma-separated names out of 'noms', kept as their indices.
template <class R>
Champ<R> liste_choix(const char* nom, std::vector<int> R::*membre, const char* valeur, const char* aide,
                     const char* defaut, std::vector<const char*> noms) {
    OptionFiltre o = option(nom, GenreOption::ListeChoix, valeur, aide, defaut);
    o.noms = std::move(noms);
    return champ(membre, o);
}

// Comma-separated integers in min..max, 'nombre' of them (0: any count).
template <class R>
Champ<R> liste_entiers(const char* nom, std::vector<int> R::*membre, const char* valeur, const char* aide,
                       const char* defaut, long long min, long long max, int nombre) {
    OptionFiltre o = option(nom, GenreOption::ListeEntiers, valeur, aide, defaut);
    o.min = min;
    o.max = max;
    o.nombre = nombre;
    return champ(membre, o);
}

// A flag, without a value.
template <class R>
Champ<R> drapeau(const char* nom, bool R::*membre, const char* aide) {
    return champ(membre, option(nom, GenreOption::Drapeau, nullptr, aide, nullptr));
}

}  // namespace champs
