// What the descriptions (NAME_description.cpp) share: binding a filter's
// fast or reference version to its arguments, kernel lists, the kernel and
// blur options, and the identifiers of the window's rows of buttons.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "filtres/description.h"
#include "filtres/noms_noyaux.h"
#include "filtres/noyaux.h"

// A filter's fast or reference version: both share one signature.
template <class F>
F* version(Version v, F* rapide, F* reference) {
    return v == Version::Reference ? reference : rapide;
}

// Kernel lists: count consecutive Filtre, as contour_n takes them.
using Noyaux = std::shared_ptr<Filtre[]>;

inline Noyaux noyaux(const std::vector<int>& ids) {
    Noyaux liste = std::make_shared<Filtre[]>(std::max<std::size_t>(ids.size(), 1));
    for (std::size_t i = 0; i < ids.size(); ++i) get_filtre(static_cast<int>(ids[i]), &liste[i]);
    return liste;
}

// The eight kernels of family 'indice' (registre_familles) in direction order.
inline std::vector<int> famille_complete(int indice) {
    std::vector<int> ids;
    for (int d = 0; d < 8; ++d) ids.push_back(registre_familles().at(indice).base + d);
    return ids;
}

// An argument as the filter takes it: a kernel list as the address of its
// first kernel, any other value as it is.
template <class T>
const T& brut(const T& valeur) {
    return valeur;
}
inline const Filtre* brut(const Noyaux& liste) { return liste.get(); }

// Binds the chosen version of one filter to its arguments, which the call
// keeps (kernel lists included) for as long as it lives.
template <class F, class... A>
Appel lier(Version v, F* rapide, F* reference, A... arguments) {
    F* filtre = version(v, rapide, reference);
    return [=](GdkPixbuf* s, GdkPixbuf* d) { filtre(s, d, brut(arguments)...); };
}

namespace champs {

inline std::vector<const char*> noms_flous() {
    std::vector<const char*> n;
    for (const FlouNomme& f : registre_flous()) n.push_back(f.nom);
    return n;
}

inline std::vector<const char*> libelles_flous() {
    std::vector<const char*> n;
    for (const FlouNomme& f : registre_flous()) n.push_back(f.libelle);
    return n;
}

inline std::vector<const char*> noms_familles() {
    std::vector<const char*> n;
    for (const FamilleNoyaux& f : registre_familles()) n.push_back(f.nom);
    return n;
}

inline std::vector<const char*> libelles_familles() {
    std::vector<const char*> n;
    for (const FamilleNoyaux& f : registre_familles()) n.push_back(f.libelle);
    return n;
}

// One 3x3 kernel, by identifier or name; no default. Captions name the
// kernel alone ("Sobel direction 3 (14)").
template <class R>
Champ<R> noyau(const char* nom, std::optional<int> R::*membre, const char* aide) {
    Champ<R> c = champ(membre, option(nom, GenreOption::Entier, "ID", aide, nullptr));
    c.option.min = 0;
    c.option.max = NB_FILTRES - 1;
    c.option.noyaux = true;
    return c.valeur_seule();
}

// Kernels, in the order given, a family standing for its eight; no default.
// Captions name the kernels alone ("Sobel + Kirsch directions 0 à 2").
template <class R>
Champ<R> liste_noyaux(const char* nom, std::vector<int> R::*membre, const char* aide) {
    Champ<R> c = liste_entiers(nom, membre, "ID,ID,...", aide, nullptr, 0, NB_FILTRES - 1, 0);
    c.option.noyaux = true;
    return c.valeur_seule();
}

// A kernel family, kept as its index in registre_familles(); captions name
// it as its button does ("Gradient croix").
template <class R>
Champ<R> famille(int R::*membre, const char* defaut) {
    return choix("family", membre, "F", "kernel family", defaut, noms_familles())
        .libelle("famille de noyaux")
        .libelles(libelles_familles())
        .valeur_seule();
}

// A blur table, kept as its index in registre_flous(); captions name it as
// the window's blur choices do ("Gaussien (Canny)").
template <class R>
Champ<R> noyau_flou(const char* nom, int R::*membre, const char* aide, const char* defaut) {
    return choix(nom, membre, "NAME", aide, defaut, noms_flous()).libelles(libelles_flous()).valeur_seule();
}

// "radiobutton_canny_croix" .. "radiobutton_canny_kirsch": a row of family
// choices, in the registry's family order.
inline std::vector<std::string> ids_familles(const std::string& prefixe) {
    std::vector<std::string> ids;
    for (const FamilleNoyaux& f : registre_familles()) ids.push_back(prefixe + f.nom);
    return ids;
}

// "checkbutton_smart_N" .. "checkbutton_smart_NE", in direction order.
inline std::vector<std::string> ids_directions(const std::string& prefixe) {
    std::vector<std::string> ids;
    for (const char* d : registre_directions()) ids.push_back(prefixe + d);
    return ids;
}

// "prefixe1" .. "prefixeN", or with 'crochets' "prefixe[0]" .. "prefixe[N-1]"
// (the buttons the window builds itself, Presentation's arrays).
inline std::vector<std::string> ids_numerotes(const std::string& prefixe, int n, bool crochets = false) {
    std::vector<std::string> ids;
    for (int k = 0; k < n; ++k)
        ids.push_back(crochets ? prefixe + "[" + std::to_string(k) + "]" : prefixe + std::to_string(k + 1));
    return ids;
}

}  // namespace champs
