#include "filtres/morphologie.h"

#include <vector>

#include "filtres/passes_rangees.h"

// Every erosion or dilation is one pass of the row pipeline
// (filtres/passes_rangees.cpp): for the square the minimum or maximum of
// each column of the window, then of those along the row; for the cross
// the column at the pixel and the row through it. Up to eight passes run
// chained in the cache, without a picture between them.
void morphologie(GdkPixbuf* src, GdkPixbuf* dst, OperationMorphologie operation, FormeMorphologie forme, int taille,
                 int iterations) {
    using passes_rangees::Sorte;
    if ((taille != 3 && taille != 5) || iterations < 1) return;
    if (forme != FormeMorphologie::carre && forme != FormeMorphologie::croix) return;
    const bool carre = forme == FormeMorphologie::carre;
    const passes_rangees::Passe erosion{carre ? Sorte::min_carre : Sorte::min_croix, taille / 2};
    const passes_rangees::Passe dilatation{carre ? Sorte::max_carre : Sorte::max_croix, taille / 2};
    std::vector<passes_rangees::Passe> passes;
    auto ajouter = [&](const passes_rangees::Passe& p) { passes.insert(passes.end(), static_cast<std::size_t>(iterations), p); };
    switch (operation) {
        case OperationMorphologie::erosion: ajouter(erosion); break;
        case OperationMorphologie::dilatation: ajouter(dilatation); break;
        case OperationMorphologie::ouverture: ajouter(erosion); ajouter(dilatation); break;
        case OperationMorphologie::fermeture: ajouter(dilatation); ajouter(erosion); break;
        default: return;
    }
    passes_rangees::executer(src, dst, passes);
}
