/*
 * Keeps, for three pictures, the list of filters that leads from the source file to each, and
 * turns such a list into command words, a shell line or recipe text. A filter is announced with
 * recette_etape_suivante; then recette_appliquee adds it to the recipe of the picture written, or
 * recette_abandonnee drops it. Undo and redo move whole recipes between two stacks, matched by
 * picture and history step. All of this shares one state, and a changed recipe is reported through
 * one callback.
 */
#include "fenetre/recette.h"

#include <glib.h>

#include <optional>

#include "filtres/recette_texte.h"
#include "filtres/reglages_texte.h"

namespace {

struct Changement {
    int n = 0;
    NumeroPas pas = 0;  // the history's step
    Recette recette;  // picture n's recipe before the change (undo) or after it (redo)
};

struct Recettes {
    Recette images[3];
    // Set by recette_etape_suivante until the filter's outcome is known; empty when none is
    // pending.
    std::optional<EtapeRecette> suivante;
    std::vector<Changement> annuler, retablir;
    void (*rappel)() = nullptr;
};

Recettes& etat() {
    static Recettes r;
    return r;
}

void change() {
    if (etat().rappel) etat().rappel();
}

// Takes back the change of picture n that the history's step 'pas' made,
// from 'depuis', keeping the current recipe in 'vers' under the same step.
void revenir(std::vector<Changement>& depuis, std::vector<Changement>& vers, int n, NumeroPas pas) {
    Recettes& r = etat();
    for (auto i = depuis.rbegin(); i != depuis.rend(); ++i) {
        if (i->pas != pas || i->n != n) continue;
        vers.push_back(Changement{n, pas, r.images[n]});
        r.images[n] = std::move(i->recette);
        // The base() of a reverse iterator lies one element past the one it names, hence std::next
        // first. The erase invalidates i, so the loop must not go on.
        depuis.erase(std::next(i).base());
        change();
        return;
    }
}

}  // namespace

void recette_nouvelles_images(const std::string& fichier) {
    Recettes& r = etat();
    gchar* absolu = g_canonicalize_filename(fichier.c_str(), nullptr);
    Recette zero{absolu, {}};
    g_free(absolu);
    r.images[0] = zero;
    r.images[1] = zero;
    // Picture 1 starts as one grey of the file and picture 2 as two.
    r.images[1].etapes.push_back(EtapeRecette{"grey", {}, false});
    r.images[2] = r.images[1];
    r.images[2].etapes.push_back(EtapeRecette{"grey", {}, false});
    r.suivante.reset();
    r.annuler.clear();
    r.retablir.clear();
    change();
}

void recette_etape_suivante(const FiltreRegistre& filtre, const Reglages& reglages) {
    etat().suivante = EtapeRecette{filtre.nom, registre_mots_reglages(filtre, reglages), false};
}

void recette_appliquee(int entree, int sortie, NumeroPas pas) {
    Recettes& r = etat();
    if (!r.suivante || entree < 0 || entree > 2 || sortie < 1 || sortie > 2) {
        r.suivante.reset();
        return;
    }
    EtapeRecette etape = std::move(*r.suivante);
    r.suivante.reset();
    etape.sur_place = entree == sortie;
    // Copied before images[sortie] is moved from below, since in place both are the same recipe.
    // With picture 1 at [grey], a filter from 1 into 2 leaves picture 2 at [grey, filter],
    // whatever it held.
    Recette nouvelle = r.images[entree];
    nouvelle.etapes.push_back(std::move(etape));
    // Step 0 leaves no undo entry, yet the redo stack is emptied all the same.
    if (pas != 0) r.annuler.push_back(Changement{sortie, pas, std::move(r.images[sortie])});
    r.retablir.clear();
    r.images[sortie] = std::move(nouvelle);
    change();
}

// Holds a single callback: a new one replaces the last, and null turns the calls off.
void recette_si_change(void (*rappel)()) { etat().rappel = rappel; }

void recette_abandonnee() { etat().suivante.reset(); }

void recette_annulee(int n, NumeroPas pas) {
    if (n >= 1 && n <= 2) revenir(etat().annuler, etat().retablir, n, pas);
}

void recette_retablie(int n, NumeroPas pas) {
    if (n >= 1 && n <= 2) revenir(etat().retablir, etat().annuler, n, pas);
}

// Drops the entries whose step historique_garde no longer reports for that direction; a null
// history empties both stacks.
void recette_suivre(const Historique* h) {
    Recettes& r = etat();
    for (bool annuler : {true, false}) {
        std::vector<Changement>& pile = annuler ? r.annuler : r.retablir;
        std::erase_if(pile, [&](const Changement& c) { return h == nullptr || !historique_garde(h, c.pas, annuler); });
    }
}

std::vector<NumeroPas> recette_pas_gardes(bool annuler) {
    std::vector<NumeroPas> pas;
    for (const Changement& c : annuler ? etat().annuler : etat().retablir) pas.push_back(c.pas);
    return pas;
}

// A number outside 0..2 gives picture 0. The reference is to the live recipe, so copy it to keep
// it across later changes.
const Recette& recette_de(int n) { return etat().images[n < 0 || n > 2 ? 0 : n]; }

// Two grey steps give the words: grey , grey SOURCE OUTPUT.
std::vector<std::string> recette_mots(const Recette& r, const std::string& sortie) {
    std::vector<std::string> mots;
    for (const EtapeRecette& e : r.etapes) {
        if (!mots.empty()) mots.push_back(",");
        mots.push_back(e.filtre);
        mots.insert(mots.end(), e.mots.begin(), e.mots.end());
        if (e.sur_place) mots.push_back("--in-place");
    }
    if (mots.empty()) return mots;  // picture 0: the file itself
    // A file whose name starts like an option stays a file.
    if (!r.source.empty() && r.source[0] == '-') mots.push_back("--");
    mots.push_back(r.source);
    mots.push_back(sortie);
    return mots;
}

std::string recette_commande(const Recette& r, const std::string& sortie) {
    const std::vector<std::string> mots = recette_mots(r, sortie);
    if (mots.empty()) return std::string();
    std::string ligne = "atelier-cli";
    for (const std::string& m : mots) {
        ligne += ' ';
        ligne += registre_mot_shell(m);
    }
    return ligne;
}

std::string recette_texte_image(const Recette& r) {
    std::vector<std::string> lignes;
    for (const EtapeRecette& e : r.etapes) lignes.push_back(recette_ligne(e.filtre, e.mots, e.sur_place));
    return recette_texte_fichier(lignes);
}

std::string recette_fichier(const Recette& r) {
    std::string texte = "# Atelier recipe, one filter per line (atelier-cli --recipe FILE INPUT OUTPUT)\n";
    texte += "# made from " + r.source + "\n";
    for (const EtapeRecette& e : r.etapes) texte += recette_ligne(e.filtre, e.mots, e.sur_place) + "\n";
    return texte;
}
