#include "filtres/recette_texte.h"

#include <glib.h>

#include "filtres/registre.h"
#include "filtres/reglages_texte.h"

namespace {

// The words of each line holding a step, with its line number.
bool lignes(const std::string& texte, std::vector<std::pair<int, std::vector<std::string>>>* etapes,
            std::string* erreur) {
    gchar** tout = g_strsplit(texte.c_str(), "\n", -1);
    int numero = 0;
    bool ok = true;
    for (gchar** l = tout; *l && ok; ++l) {
        ++numero;
        gint n = 0;
        gchar** mots = nullptr;
        GError* e = nullptr;
        if (!g_shell_parse_argv(*l, &n, &mots, &e)) {
            // A blank line, or one of comment only.
            if (!g_error_matches(e, G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING)) {
                *erreur = "line " + std::to_string(numero) + ": " + e->message;
                ok = false;
            }
            g_clear_error(&e);
            continue;
        }
        std::vector<std::string> ligne(mots, mots + n);
        g_strfreev(mots);
        if (!ligne.empty()) etapes->emplace_back(numero, std::move(ligne));
    }
    g_strfreev(tout);
    if (ok && etapes->empty()) {
        *erreur = "the recipe holds no step";
        ok = false;
    }
    return ok;
}

}  // namespace

bool recette_mots_texte(const std::string& texte, std::vector<std::string>* mots, std::string* erreur) {
    std::vector<std::pair<int, std::vector<std::string>>> etapes;
    if (!lignes(texte, &etapes, erreur)) return false;
    mots->clear();
    for (const auto& [numero, ligne] : etapes) {
        if (!mots->empty()) mots->push_back(",");
        mots->insert(mots->end(), ligne.begin(), ligne.end());
    }
    return true;
}

bool recette_lire_texte(const std::string& texte, std::vector<EtapeLue>* etapes, std::string* erreur) {
    std::vector<std::pair<int, std::vector<std::string>>> lues;
    if (!lignes(texte, &lues, erreur)) return false;
    etapes->clear();
    for (const auto& [numero, ligne] : lues) {
        const std::string ou = "line " + std::to_string(numero) + ": ";
        EtapeLue etape;
        etape.filtre = registre_trouver(ligne[0]);
        if (etape.filtre == nullptr) {
            *erreur = ou + "unknown filter '" + ligne[0] + "'";
            return false;
        }
        std::vector<std::pair<std::string, std::string>> donnees;
        for (std::size_t i = 1; i < ligne.size(); ++i) {
            const std::string& mot = ligne[i];
            if (mot.rfind("--", 0) != 0) {
                *erreur = ou + ligne[0] + ": '" + mot + "' is not an option";
                return false;
            }
            std::string nom = mot.substr(2), valeur;
            const std::size_t egal = nom.find('=');
            const bool avec_egal = egal != std::string::npos;
            if (avec_egal) {
                valeur = nom.substr(egal + 1);
                nom.resize(egal);
            }
            if (nom == "in-place" && !avec_egal) {
                etape.sur_place = true;
                continue;
            }
            const OptionFiltre* o = registre_option(*etape.filtre, nom);
            if (o == nullptr) {
                *erreur = ou + ligne[0] + ": unknown option '--" + nom + "'";
                return false;
            }
            if (o->genre != GenreOption::Drapeau && !avec_egal) {
                if (i + 1 >= ligne.size()) {
                    *erreur = ou + ligne[0] + ": --" + nom + " needs a value";
                    return false;
                }
                valeur = ligne[++i];
            }
            donnees.emplace_back(nom, valeur);
        }
        if (!registre_regler(*etape.filtre, donnees, &etape.reglages, erreur)) {
            *erreur = ou + ligne[0] + ": " + *erreur;
            return false;
        }
        etapes->push_back(std::move(etape));
    }
    return true;
}

std::string recette_texte_fichier(const std::vector<std::string>& lignes) {
    std::string texte = std::string(PROVENANCE_DEBUT) + " FILE INPUT OUTPUT\n";
    for (const std::string& l : lignes) texte += l + "\n";
    return texte;
}

std::string recette_ligne(const std::string& filtre, const std::vector<std::string>& mots, bool sur_place) {
    std::string ligne = registre_mot_shell(filtre);
    for (const std::string& m : mots) {
        ligne += ' ';
        ligne += registre_mot_shell(m);
    }
    if (sur_place) ligne += " --in-place";
    return ligne;
}
