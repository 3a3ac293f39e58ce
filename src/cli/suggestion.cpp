#include "cli/suggestion.h"

#include <glib.h>

#include <algorithm>

#include "cli/commun.h"

int distance_edition(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    // Row i of d: the distances between the first i letters of a and the
    // first j of b (optimal string alignment); three rows are enough.
    std::vector<int> avant(m + 1), precedente(m + 1), ligne(m + 1);
    for (std::size_t j = 0; j <= m; ++j) precedente[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        ligne[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            const int cout = a[i - 1] == b[j - 1] ? 0 : 1;
            ligne[j] = std::min({precedente[j] + 1, ligne[j - 1] + 1, precedente[j - 1] + cout});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                ligne[j] = std::min(ligne[j], avant[j - 2] + 1);
        }
        std::swap(avant, precedente);
        std::swap(precedente, ligne);
    }
    return precedente[m];
}

std::string nom_le_plus_proche(const std::string& mot, const std::vector<std::string>& noms) {
    if (mot.empty()) return std::string();
    gchar* bas = g_ascii_strdown(mot.c_str(), -1);
    const std::string m = bas;
    g_free(bas);
    const int permis = std::max(1, static_cast<int>(m.size()) / 3);
    std::string meilleur;
    int meilleure = permis + 1;
    for (const std::string& nom : noms) {
        gchar* n = g_ascii_strdown(nom.c_str(), -1);
        const std::string candidat = n;
        g_free(n);
        // The distance is at least the difference in length: a word far
        // longer than every name (a stray paste) is compared with none.
        const std::size_t ecart = m.size() > candidat.size() ? m.size() - candidat.size() : candidat.size() - m.size();
        const bool prefixe = m.size() >= 3 && candidat.rfind(m, 0) == 0;
        if (!prefixe && ecart > static_cast<std::size_t>(permis)) continue;
        int d = distance_edition(m, candidat);
        // "smart" for "smart-blur", "max-pix" for "max-pixels".
        if (m.size() >= 3 && candidat.rfind(m, 0) == 0) d = std::min(d, 1);
        if (d < meilleure) {
            meilleure = d;
            meilleur = nom;
        }
    }
    return meilleure <= permis ? meilleur : std::string();
}

std::string suggestion(const std::string& mot, const std::vector<std::string>& noms) {
    const std::string nom = nom_le_plus_proche(mot, noms);
    return nom.empty() ? std::string() : "; did you mean " + entre_guillemets(nom) + "?";
}
