// The list of the filters, from their descriptions, and the lookups in it.
#include "filtres/registre.h"

#include <algorithm>
#include <new>

#include "filtres/manque_memoire.h"

// Written by the build from the NAME_description.cpp files it finds
// (CMakeLists.txt): calls descriptions_NAME for each of them.
void registre_descriptions(Descriptions& liste);

namespace {

template <class T, class P>
const T* premier(const std::vector<T>& table, P convient) {
    for (const T& entree : table)
        if (convient(entree)) return &entree;
    return nullptr;
}

std::vector<FiltreRegistre> construire() {
    Descriptions liste;
    registre_descriptions(liste);
    std::stable_sort(liste.begin(), liste.end(),
                     [](const FiltreRegistre& a, const FiltreRegistre& b) { return a.rang < b.rang; });
    return liste;
}

std::vector<ReglageFenetre> reglages_fenetre() {
    std::vector<ReglageFenetre> r;
    for (const FiltreRegistre& f : registre_filtres())
        for (const OptionFiltre& o : f.options) {
            const ControleFenetre& c = o.fenetre;
            if (c.genre != GenreControle::Curseur && c.genre != GenreControle::Spin) continue;
            r.push_back({c.widgets.at(0).c_str(), f.nom, o.nom, c.genre == GenreControle::Curseur, c.chiffres,
                         c.arrondi, c.min, c.max, c.pas, c.page});
        }
    return r;
}

}  // namespace

bool registre_appeler(const Appel& appel, GdkPixbuf* src, GdkPixbuf* dst) {
    filtre_effacer_manque_memoire();
    try {
        appel(src, dst);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return !filtre_manque_memoire();
}

const std::vector<FiltreRegistre>& registre_filtres() {
    static const std::vector<FiltreRegistre> filtres = construire();
    return filtres;
}

const FiltreRegistre* registre_trouver(const std::string& nom) {
    return premier(registre_filtres(), [&](const FiltreRegistre& f) { return nom == f.nom; });
}

const OptionFiltre* registre_option(const FiltreRegistre& filtre, const std::string& nom) {
    return premier(filtre.options, [&](const OptionFiltre& o) { return nom == o.nom; });
}

const std::vector<ReglageFenetre>& registre_reglages_fenetre() {
    static const std::vector<ReglageFenetre> reglages = reglages_fenetre();
    return reglages;
}

const ReglageFenetre* registre_reglage_fenetre(const std::string& widget) {
    return premier(registre_reglages_fenetre(), [&](const ReglageFenetre& r) { return widget == r.widget; });
}

const ReglageFenetre* registre_reglage_option(const std::string& filtre, const std::string& option) {
    return premier(registre_reglages_fenetre(),
                   [&](const ReglageFenetre& r) { return filtre == r.filtre && option == r.option; });
}

double registre_depart_fenetre(const ReglageFenetre& reglage) {
    const FiltreRegistre* f = registre_trouver(reglage.filtre);
    const OptionFiltre* o = f ? registre_option(*f, reglage.option) : nullptr;
    Valeur v;
    // A description naming a missing option or lacking a start is caught by the tests.
    if (o == nullptr || !registre_valeur_depart_fenetre(*o, &v)) return 0;
    return o->genre == GenreOption::Reel ? v.reel : static_cast<double>(v.entiers.at(0));
}
