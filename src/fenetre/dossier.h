// "Appliquer à un dossier…" (Fichier menu, and the journal's button): a
// recipe run on many pictures, as atelier-cli --recipe FILE --output-dir DIR
// runs it, through the same batch (traitement/lot.h). The window chooses
// the pictures (files and folders), the output folder, the recipe (picture
// 1's, picture 2's, or a recipe file), the output format (as the input, PNG
// or JPEG) and whether existing outputs are replaced. The batch runs on a
// thread of its own; the main loop shows its progress (pixels done, time
// left), "Annuler" stops it with no partial file left, and a summary lists
// every failure with the counts written, kept and failed. The window stays
// usable meanwhile; one batch at a time, and quitting asks first.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "fenetre/presentation.h"

// The dialog's widgets, for whoever drives them (tests).
struct FenetreDossier {
    GtkWidget* fenetre = nullptr;
    GtkListStore* entrees = nullptr;  // one column: a file or a folder
    GtkWidget* liste = nullptr;       // its tree view
    GtkWidget* sortie = nullptr;      // entry: the output folder
    GtkWidget* recette[3] = {};       // radio buttons: picture 1's, picture 2's, a file
    GtkWidget* fichier_recette = nullptr;  // entry: the recipe file
    GtkWidget* format = nullptr;      // combo box: as the input, PNG, JPEG
    GtkWidget* remplacer = nullptr;   // check button
    GtkWidget* progres = nullptr;     // progress bar
    GtkWidget* etat = nullptr;        // label under it: what runs, or why nothing did
    GtkWidget* appliquer = nullptr;
    GtkWidget* annuler = nullptr;
    GtkWidget* fermer = nullptr;
    GtkWidget* resume = nullptr;      // the summary window of the last batch, null before
};

// How the last batch ended.
struct BilanDossier {
    std::size_t total = 0;      // pictures of the batch
    std::size_t ecrits = 0;
    std::size_t gardes = 0;     // outputs that exist already, kept
    std::size_t echecs = 0;
    std::size_t non_traites = 0;  // not run or stopped: the batch was cancelled
    bool annule = false;
    std::string erreur;         // the batch could not start (output folder), in French
    std::vector<std::pair<std::string, std::string>> liste_echecs;  // file, reason in French
    std::vector<std::string> avertissements;  // what a written picture lacks, in French, a line each
};

// Adds the menu items (Fichier, and the journal's button) and builds the
// dialog, hidden.
void dossier_installer(Presentation* p, GtkBuilder* builder);
// Shows the dialog (the menu item's action).
void dossier_montrer();
// The dialog's widgets; null before dossier_installer or once destroyed.
FenetreDossier* dossier_fenetre();
// Adds pictures or folders to the batch's inputs (what the choosers give).
void dossier_ajouter_entrees(const std::vector<std::string>& chemins);
// Starts the batch the dialog describes, as "Appliquer" does; false, with
// the reason in the dialog's label, when it cannot start.
bool dossier_lancer();
// Whether a batch runs now.
bool dossier_en_cours();
// "Annuler": no picture starts any more; those running are not written.
void dossier_annuler();
// How the last batch ended.
const BilanDossier& dossier_bilan();
// The summary's first line: "3 images écrites, 1 gardée, 2 en échec".
std::string dossier_texte_bilan(const BilanDossier& b);
