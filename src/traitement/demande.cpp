/*
 * Turns a command's chain of steps into recipe text for the encoder options, and recipe text back
 * into a chain.
 */
#include "traitement/demande.h"

#include "filtres/recette_texte.h"
#include "filtres/reglages_texte.h"

void demande_inscrire_recette(Demande* c) {
    if (c->depouiller) return;
    std::vector<std::string> lignes;
    for (const Etape& e : c->etapes)
        lignes.push_back(recette_ligne(e.filtre->nom, registre_mots_reglages(*e.filtre, e.reglages), e.sur_place));
    c->encodage.recette = recette_texte_fichier(lignes);
}

bool demande_lire_recette(const std::string& texte, Demande* c, std::string* erreur) {
    std::vector<EtapeLue> lues;
    if (!recette_lire_texte(texte, &lues, erreur)) return false;
    // The old chain goes only once the whole text has parsed, so a failed read leaves it intact.
    c->etapes.clear();
    for (EtapeLue& l : lues) {
        Etape e;
        e.filtre = l.filtre;
        e.reglages = std::move(l.reglages);
        e.sur_place = l.sur_place;
        c->etapes.push_back(std::move(e));
    }
    return true;
}
