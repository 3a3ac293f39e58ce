// The names of the kernels and blur tables, in the orders the window offers
// them: the kernel families, the directions, the kernel notebook's pages,
// the names kernels are typed with, and the six blur tables.
#pragma once

#include <string>
#include <vector>

#include "filtres/noyaux.h"

// A directional kernel family: direction d (0..7) is kernel base + d. The
// name is the option value and the suffix of the window's choice buttons
// (radiobutton_canny_sobel), the title what the kernel tooltips show, the
// label what the family buttons and the kernel notebook's tabs show.
struct FamilleNoyaux {
    const char* nom;
    const char* titre;
    int base;
    const char* libelle;
};
// The six families in the order of every family choice of the window and of
// the notebook pages: croix, sobel, scharr, prewitt_a, prewitt_b, kirsch.
const std::vector<FamilleNoyaux>& registre_familles();
// The family of that option name, or nullptr.
const FamilleNoyaux* registre_famille(const std::string& nom);

// Direction names 0..7 (N, NO, O, SO, S, SE, E, NE): option values and the
// suffix of the smart blur's check buttons (checkbutton_smart_NO).
const std::vector<const char*>& registre_directions();

// The identifiers of the kernel notebook's page: the six families in order,
// then the kernels before the first family. False outside 0..6.
bool registre_page_noyaux(int page, int* premier, int* dernier);
// "Sobel direction 3 (14)", "laplacien carré (0)": the kernel's tooltip.
std::string registre_nom_noyau(int id);
// Kernels in French as a caption names them: whole families by their
// labels ("Sobel"), runs of one family by their directions ("Kirsch
// directions 0 à 2", "Sobel direction 3"), the others by name ("laplacien
// carré"), joined by " + "; a single kernel by its tooltip name.
std::string registre_libelle_noyaux(const std::vector<long long>& ids);
// The name a kernel is typed with on the command line: "sobel-3",
// "laplacien_carre". Empty outside 0..50.
std::string registre_nom_court_noyau(int id);
// The kernels a typed name stands for, in direction order: an identifier
// ("14"), a short name ("sobel-3"), a family and a direction name
// ("sobel-SO"), or a family alone for its eight ("sobel"); any case.
// False when the name is none of these.
bool registre_noyaux_nommes(const std::string& nom, std::vector<int>* ids);

// A blur table with its name and the French one the window's blur choices
// show ("Flou normal"). The list is in the order of the blur command's grid
// (icons 01..06), which is also the order of the options' names.
struct FlouNomme {
    const char* nom;
    const FiltreFlou* table;
    const char* libelle;
};
const std::vector<FlouNomme>& registre_flous();
// The Canny command's smoothing choices radiobutton_canny_blur1..6 as
// indices into registre_flous(): the kernel library's order.
const std::vector<int>& registre_flous_canny();

// Reads a whole decimal integer (no spaces); an out-of-range one reads as
// LLONG_MIN or LLONG_MAX, outside every range. False when it is not one.
bool lire_entier_texte(const std::string& texte, long long* resultat);
