// Fuzzing harness for recipe files: any bytes go through the checks a
// recipe file gets (text, words, filters, options and their values) and
// must end without a fault; a recipe that reads, written back as the
// window writes it, must read again as the same steps with the same
// settings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filtres/recette_texte.h"
#include "filtres/reglages_texte.h"

namespace {

[[noreturn]] void faute(const char* quoi, const std::string& texte) {
    std::fprintf(stderr, "recipe %s:\n%s\n", quoi, texte.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string texte(reinterpret_cast<const char*>(data), size);
    std::string erreur, francais;
    if (!recette_verifier_texte(texte, &erreur, &francais)) return 0;
    std::vector<std::string> mots;
    const bool en_mots = recette_mots_texte(texte, &mots, &erreur);
    std::vector<EtapeLue> etapes;
    if (!recette_lire_texte(texte, &etapes, &erreur)) return 0;
    if (!en_mots) faute("read as steps but not as words", texte);
    std::vector<std::string> lignes;
    for (const EtapeLue& e : etapes)
        lignes.push_back(recette_ligne(e.filtre->nom, registre_mots_reglages(*e.filtre, e.reglages), e.sur_place));
    const std::string ecrit = recette_texte_fichier(lignes);
    std::vector<EtapeLue> relues;
    if (!recette_lire_texte(ecrit, &relues, &erreur)) faute(("written back does not read: " + erreur).c_str(), ecrit);
    if (relues.size() != etapes.size()) faute("written back has other steps", ecrit);
    for (std::size_t i = 0; i < etapes.size(); ++i)
        if (relues[i].filtre != etapes[i].filtre || relues[i].sur_place != etapes[i].sur_place ||
            registre_mots_reglages(*relues[i].filtre, relues[i].reglages) !=
                registre_mots_reglages(*etapes[i].filtre, etapes[i].reglages))
            faute("written back has another step", ecrit);
    return 0;
}
