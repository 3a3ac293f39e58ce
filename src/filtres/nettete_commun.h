// The kernels of the unsharp mask (nettete.h), shared by both versions.
#pragma once

#include <cmath>
#include <vector>

#include "filtres/nettete.h"
#include "filtres/noyaux.h"

struct NoyauNettete {
    bool valide = false;
    int rayon = 0;               // R: the kernel's side is 2R + 1
    std::vector<int> poids;      // K[i][j] at i * (2R + 1) + j
    long long somme = 0;         // W
    std::vector<int> gauss;      // the Gaussian's g(k - R), k = 0..2R (empty for a 5x5 kernel)
    int k(int i, int j) const { return poids[static_cast<std::size_t>(i) * (2 * rayon + 1) + j]; }
};

// The Gaussian's one-dimensional weight g(k) for radius r.
inline int nettete_poids_gauss(int k, int r) {
    return static_cast<int>(std::floor(64.0 * std::exp(-(2.0 * k * k) / (r * r)) + 0.5));
}

inline NoyauNettete noyau_nettete_gauss(int r) {
    NoyauNettete n;
    if (r < 1 || r > NETTETE_RAYON_MAX) return n;
    n.rayon = r;
    for (int k = -r; k <= r; ++k) n.gauss.push_back(nettete_poids_gauss(k, r));
    for (int i = 0; i <= 2 * r; ++i)
        for (int j = 0; j <= 2 * r; ++j) {
            n.poids.push_back(n.gauss[i] * n.gauss[j]);
            n.somme += n.poids.back();
        }
    n.valide = true;
    return n;
}

inline NoyauNettete noyau_nettete_5x5(const FiltreFlou* k) {
    NoyauNettete n;
    if (k == nullptr) return n;
    n.rayon = 2;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const double p = (*k)[i][j];
            if (!(p >= 0.0 && p <= 255.0) || p != std::floor(p)) return NoyauNettete();
            n.poids.push_back(static_cast<int>(p));
            n.somme += n.poids.back();
        }
    n.valide = n.somme >= 1 && n.somme <= 257;
    return n;
}
