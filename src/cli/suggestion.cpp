#include "cli/suggestion.h"

#include <glib.h>

#include <algorithm>

#include "cli/commun.h"

int distance_edition(const std::string& a, const std::string& b) {
    const std::size_t n = a.size(), m = b.size();
    // d[i][j]: the distance between the first i letters of a and the first
    // j of b (optimal string alignment).
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const int cout = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cout});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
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
