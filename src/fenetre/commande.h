// What every filter command does around its filter: the output kept for
// undo, the busy cursor and the filter's name while it runs, then its name
// and duration in the status bar.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

class EcriturePixels;
class Occupation;

// Built right before the filter writes into 'sortie' (picture 1 or 2 of
// G_presentation), ended right after it.
class Commande {
public:
    Commande(const char* nom, GdkPixbuf* sortie);
    ~Commande();
    Commande(const Commande&) = delete;
    Commande& operator=(const Commande&) = delete;

    // The filter failed and left its output as it was: nothing to undo.
    void echouee() { echouee_ = true; }

private:
    std::string nom_;
    std::string reglages_;  // for the pane's title
    bool garde_ = true;  // the output was kept for undo
    int pas_possibles_ = 4;
    int numero_ = 0;  // the output written, 1 or 2  // undo steps the history can hold at this size
    bool echouee_ = false;
    std::unique_ptr<EcriturePixels> ecriture_;  // what reads the output in the background lets go
    std::unique_ptr<Occupation> occupation_;
};

// The settings the next command runs with, for its pane's title
// ("high 15, low 10"); the next Commande takes and clears them.
void commande_reglages_suivants(const std::string& reglages);

// Undo and redo of the last filter on the outputs of G_presentation, with
// the output's widget redrawn and the status bar told. False when there was
// nothing to do.
bool commande_annuler();
bool commande_retablir();
