// What a pane's title says made its picture: the filter's name and the
// settings it ran with, as the command window showed them
// ("Canny — high 15, low 10, family croix, blur gaussian_blur_canny").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "filtres/registre.h"

struct Presentation;

// The settings of 'filtre' the window shows now, as "option value" pairs
// joined by commas (choices by name, lists joined by "/"); empty when it
// names none.
std::string legende_reglages(const Presentation* p, const FiltreRegistre& filtre);
// The same of given values (a later value of one option wins).
std::string legende_valeurs(const FiltreRegistre& filtre, const std::vector<std::pair<std::string, Valeur>>& valeurs);
