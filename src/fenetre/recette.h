// How each picture was made: the file picture 0 came from, then every
// filter applied on the way to picture 1 or 2, with its exact settings and
// whether it ran from a picture into itself. Written as an atelier-cli
// command, it gives the same bytes (a step run in place carries --in-place).
//
// Pictures 1 and 2 start, on every open, as the grey conversion of picture 0
// and the grey conversion of that: their recipes start with those steps. A
// filter from picture i into picture j makes j's recipe i's (none for
// picture 0) followed by the step; undo and redo of a filter on j take the
// step back and put it again. What undo and redo give back is kept with the
// history's own steps (fenetre/historique.h), by their numbers: the history
// keeps fewer of them for a very large picture, and then the recipes too,
// so that a recipe always tells how its picture was made. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "fenetre/historique.h"
#include "filtres/description.h"

struct EtapeRecette {
    std::string filtre;              // its command-line name
    std::vector<std::string> mots;   // its options as the command line takes them
    bool sur_place = false;          // from a picture into itself
};

struct Recette {
    std::string source;  // the file picture 0 came from, absolute
    std::vector<EtapeRecette> etapes;
};

// New pictures read from 'fichier' (Open, start-up).
void recette_nouvelles_images(const std::string& fichier);
// The settings of the filter about to run; taken by recette_appliquee,
// forgotten by recette_abandonnee.
void recette_etape_suivante(const FiltreRegistre& filtre, const Reglages& reglages);
// That filter has written picture 'sortie' (1 or 2) from picture 'entree'
// (0..2); 'pas' is the history's step for it (0 when none was kept: it
// cannot be undone).
void recette_appliquee(int entree, int sortie, NumeroPas pas);
void recette_abandonnee();
// An undo or a redo of the history's step 'pas' changed picture n.
void recette_annulee(int n, NumeroPas pas);
void recette_retablie(int n, NumeroPas pas);
// Forgets what undo and redo would give back for the steps 'h' no longer
// keeps; after every change of the history.
void recette_suivre(const Historique* h);
// The history's steps the recipes keep something for, on the undo side
// ('annuler') or the redo side.
std::vector<NumeroPas> recette_pas_gardes(bool annuler);

// Called after every change of a recipe (null: nobody).
void recette_si_change(void (*rappel)());

// Picture n's recipe (0..2).
const Recette& recette_de(int n);

// The command line that makes the recipe's picture into 'sortie':
// "atelier-cli grey , blur --kernel gaussian_blur /photos/a.jpg out.png",
// each word quoted for a shell where needed; empty for a recipe of no step
// (picture 0).
std::string recette_commande(const Recette& r, const std::string& sortie = "out.png");
// The recipe file of its steps (filtres/recette_texte.h), with the file it
// was made from in a comment.
std::string recette_fichier(const Recette& r);
// The recipe as saved files carry it (recette_texte_fichier).
std::string recette_texte_image(const Recette& r);
// The same as separate words, without the program's name.
std::vector<std::string> recette_mots(const Recette& r, const std::string& sortie = "out.png");
