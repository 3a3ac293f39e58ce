// Reading the command window: the settings each command runs with, taken
// from its widgets and built and checked by the filter registry, so that a
// button runs its filter exactly as atelier-cli runs it with the same options.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "fenetre/presentation.h"
#include "filtres/registre.h"

// The options the command window shows for registry filter 'filtre', as
// (option name, text) pairs, read from the widgets of 'p' at this moment.
// False when the window names no settings for it: no kernel ticked (edges),
// no direction ticked (smart-blur), no family or smoothing choice active
// (cartoon, smart-blur, canny), or a filter without a command.
bool lecture_options(const Presentation* p, const std::string& filtre,
                     std::vector<std::pair<std::string, std::string>>* options);

// The same options built into checked settings by the registry; false when
// lecture_options is, or when the registry refuses them (the message, which
// names the option and the value, goes to *erreur).
bool lecture_reglages(const Presentation* p, const FiltreRegistre& filtre, Reglages* reglages, std::string* erreur);

// The fast call of that filter with the settings the window shows, or an
// empty call when lecture_reglages fails.
Appel lecture_appel(const Presentation* p, const char* filtre);

// The family choice buttons of one command ("canny", "smart", "cartoon"), in
// the registry's family order, which is their order in the window.
std::vector<GtkRadioButton*> lecture_choix_familles(const Presentation* p, const std::string& commande);

// The smart blur's direction check buttons in the registry's direction order.
std::vector<GtkCheckButton*> lecture_directions(const Presentation* p);

// The Canny command's smoothing choices, blur1 to blur6.
std::vector<GtkRadioButton*> lecture_lissages_canny(const Presentation* p);
