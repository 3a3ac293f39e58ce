// The list of the filters, from their descriptions, and the lookups in it.
#include "filtres/registre.h"

#include <algorithm>
#include <new>

#include "filtres/manque_memoire.h"

// Written by the build from the NAME_description.cpp files it finds
// (CMakeLists.txt): calls descriptions_NAME for each of them.
void registre_descriptions(Descriptions& liste);

namespace {

// The first entry of a table that 'convient' accepts, or nullptr.
template <class T, class P>
const T* premier(const std::vector<T>& table, P convient) {
    // Tries the entries in order and returns the address of the entry itself, not a copy. The
    // pointer is valid only as long as the table is alive and unmodified.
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

}  // namespace

// Returns false when memory ran out, whichever way the filter signals it: by throwing
// std::bad_alloc or by raising the flag read at the end. Other exceptions pass through to the
// caller.
bool registre_appeler(const Appel& appel, GdkPixbuf* src, GdkPixbuf* dst) {
    // The flag outlives a call, so it is cleared first; otherwise an earlier failure would make a
    // successful run return false.
    filtre_effacer_manque_memoire();
    try {
        appel(src, dst);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return !filtre_manque_memoire();
}

const std::vector<FiltreRegistre>& registre_filtres() {
    // Built on the first call and kept afterwards, so it works whatever the order in which files
    // initialise their statics. The lookups below hand out pointers into this table, which hold
    // because it never changes.
    static const std::vector<FiltreRegistre> filtres = construire();
    return filtres;
}

// The comparison is exact, case included, unlike the one used for choice values.
const FiltreRegistre* registre_trouver(const std::string& nom) {
    return premier(registre_filtres(), [&](const FiltreRegistre& f) { return nom == f.nom; });
}

const OptionFiltre* registre_option(const FiltreRegistre& filtre, const std::string& nom) {
    // The pointer leads into the options of the filter passed in, so that filter must outlive it.
    return premier(filtre.options, [&](const OptionFiltre& o) { return nom == o.nom; });
}
