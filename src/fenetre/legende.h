// What a pane's title and the journal say made a picture: the settings a
// filter ran with, in the French words of its description
// ("seuils 10/15, Gradient croix, Gaussien (Canny)").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "filtres/registre.h"

struct Presentation;

// The settings of 'filtre' the window shows now, joined by commas: each
// option by its French name and value (choices and kernels as the window's
// buttons name them, numbers with a decimal comma), grouped options under
// their group's name; empty when it names none.
std::string legende_reglages(const Presentation* p, const FiltreRegistre& filtre);
// The same of given values (a later value of one option wins).
std::string legende_valeurs(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, Valeur>>& valeurs);
// The same of the command line's words for the filter ("--low", "10", ...);
// a word that does not read is left out.
std::string legende_mots(const FiltreRegistre& filtre, const std::vector<std::string>& mots);
// A step as a pane's caption and the journal name it: the filter's title,
// then its settings as legende_mots gives them ("Canny — seuils 10/15, …");
// the name itself for a filter the registry does not know.
std::string legende_etape(const std::string& filtre, const std::vector<std::string>& mots);
