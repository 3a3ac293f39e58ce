// Reading the command window: the settings each command runs with, read
// from the widgets its filter's description names (filtres/description.h)
// straight into checked values, and built by the registry into the filter's
// settings, so that a button runs its filter exactly as atelier-cli runs it
// with the same options.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "fenetre/presentation.h"
#include "filtres/registre.h"

// The values the command window shows for the options of 'filtre', read
// from the widgets of 'p' at this moment. False when the window names no
// settings for it: nothing ticked or active where the description requires
// it (no kernel for edges, no direction or family for smart-blur, no family
// for cartoon, no smoothing for canny), or a filter without a command.
bool lecture_valeurs(const Presentation* p, const FiltreRegistre& filtre,
                     std::vector<std::pair<std::string, Valeur>>* valeurs);

// The same values built into checked settings by the registry; false when
// lecture_valeurs is, or when the registry refuses them (the message, which
// names the option and the value, goes to *erreur).
bool lecture_reglages(const Presentation* p, const FiltreRegistre& filtre, Reglages* reglages, std::string* erreur);

// The fast call of that filter with the settings the window shows, or an
// empty call when lecture_reglages fails.
Appel lecture_appel(const Presentation* p, const FiltreRegistre& filtre);

// The widgets of an option, in the order of its description (nulls for
// identifiers the view does not hold).
std::vector<GObject*> lecture_widgets(const Presentation* p, const OptionFiltre& option);
