#include "fenetre/legende.h"

#include "fenetre/lecture.h"

namespace {

std::string valeur_texte(const OptionFiltre& o, const Valeur& v) {
    if (o.genre == GenreOption::Drapeau) return v.entiers.empty() || v.entiers[0] != 0 ? "" : "non";
    if (o.genre == GenreOption::Reel) {
        gchar* t = g_strdup_printf("%g", v.reel);
        std::string s = t;
        g_free(t);
        for (char& c : s)
            if (c == '.') c = ',';
        return s;
    }
    const bool noms = o.genre == GenreOption::Choix || o.genre == GenreOption::ListeChoix;
    std::string s;
    for (long long e : v.entiers) {
        if (!s.empty()) s += "/";
        if (noms && e >= 0 && static_cast<std::size_t>(e) < o.noms.size())
            s += o.noms[static_cast<std::size_t>(e)];
        else
            s += std::to_string(e);
    }
    return s;
}

}  // namespace

std::string legende_reglages(const Presentation* p, const FiltreRegistre& filtre) {
    std::vector<std::pair<std::string, Valeur>> valeurs;
    if (p == nullptr || !lecture_valeurs(p, filtre, &valeurs)) return "";
    return legende_valeurs(filtre, valeurs);
}

std::string legende_valeurs(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, Valeur>>& valeurs) {
    std::string texte;
    for (const auto& [nom, valeur] : valeurs) {
        const OptionFiltre* o = registre_option(filtre, nom);
        if (o == nullptr) continue;
        if (!texte.empty()) texte += ", ";
        texte += nom;
        const std::string v = valeur_texte(*o, valeur);
        if (!v.empty()) texte += " " + v;
    }
    return texte;
}
