#include "fenetre/lecture.h"

namespace {

bool actif(GObject* b) { return b != nullptr && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(b)); }

// The value of button k of a row: its own in the description, or its rank.
long long valeur_bouton(const ControleFenetre& c, std::size_t k) {
    return k < c.valeurs.size() ? c.valeurs[k] : static_cast<long long>(k);
}

// Reads one option; false when it has no value to give (*lue false) because
// nothing is active, or when that leaves the command nothing to run (the
// return value).
bool lire(const Presentation* p, const OptionFiltre& o, const std::vector<std::pair<std::string, Valeur>>& deja,
          Valeur* v, bool* lue) {
    const ControleFenetre& c = o.fenetre;
    const std::vector<GObject*> w = lecture_widgets(p, o);
    *lue = false;
    *v = Valeur();
    v->donnee = true;
    switch (c.genre) {
        case GenreControle::Aucun:
            return true;
        case GenreControle::Curseur: {
            // Scale values are read as doubles and cut toward zero where the
            // filter takes an integer; every scale that feeds one stays in
            // its range.
            const double d = gtk_range_get_value(GTK_RANGE(w.at(0)));
            if (o.genre == GenreOption::Reel)
                v->reel = d;
            else
                v->entiers = {static_cast<long long>(d)};
            *lue = true;
            return true;
        }
        case GenreControle::Spin:
            v->entiers = {gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(w.at(0)))};
            *lue = true;
            return true;
        case GenreControle::Radios: {
            // Asked in order, the first active one; the fallback button
            // itself is never asked.
            const std::size_t demandes = c.repli ? w.size() - 1 : w.size();
            for (std::size_t k = 0; k < demandes; ++k)
                if (actif(w[k])) {
                    v->entiers = {valeur_bouton(c, k)};
                    *lue = true;
                    return true;
                }
            if (c.repli) {
                v->entiers = {valeur_bouton(c, w.size() - 1)};
                *lue = true;
                return true;
            }
            return !c.requis;
        }
        case GenreControle::Cases:
            for (std::size_t k = 0; k < w.size(); ++k)
                if (actif(w[k])) v->entiers.push_back(valeur_bouton(c, k));
            *lue = !v->entiers.empty();
            return *lue || !c.requis;
        case GenreControle::Case:
            if (c.seul_avec != nullptr) {
                bool un = false;
                for (const auto& [nom, valeur] : deja)
                    if (nom == c.seul_avec) un = valeur.entiers.size() == 1;
                if (!un) return true;
            }
            *lue = actif(w.at(0));
            return true;
    }
    return true;
}

}  // namespace

std::vector<GObject*> lecture_widgets(const Presentation* p, const OptionFiltre& option) {
    std::vector<GObject*> w;
    for (const std::string& id : option.fenetre.widgets) w.push_back(presentation_objet(p, id));
    return w;
}

bool lecture_valeurs(const Presentation* p, const FiltreRegistre& filtre,
                     std::vector<std::pair<std::string, Valeur>>* valeurs) {
    valeurs->clear();
    if (p == nullptr || filtre.page < 0) return false;
    for (const OptionFiltre& o : filtre.options) {
        Valeur v;
        bool lue = false;
        if (!lire(p, o, *valeurs, &v, &lue)) return false;
        if (lue) valeurs->emplace_back(o.nom, v);
    }
    return true;
}

bool lecture_reglages(const Presentation* p, const FiltreRegistre& filtre, Reglages* reglages, std::string* erreur) {
    std::vector<std::pair<std::string, Valeur>> valeurs;
    erreur->clear();
    if (!lecture_valeurs(p, filtre, &valeurs)) return false;
    return registre_regler_valeurs(filtre, valeurs, reglages, erreur);
}

Appel lecture_appel(const Presentation* p, const FiltreRegistre& filtre) {
    Reglages reglages;
    std::string erreur;
    if (!lecture_reglages(p, filtre, &reglages, &erreur)) {
        if (!erreur.empty()) g_warning("%s", erreur.c_str());
        return Appel();
    }
    return filtre.preparer(reglages, Version::Rapide);
}
