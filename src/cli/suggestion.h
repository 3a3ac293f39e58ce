// "Did you mean ...?": the known name nearest to a mistyped one, for the
// messages about unknown filters and options.
#pragma once

#include <string>
#include <vector>

// The number of single-character insertions, deletions, substitutions and
// swaps of two neighbours that turn 'a' into 'b'.
int distance_edition(const std::string& a, const std::string& b);

// The name of 'noms' nearest to 'mot' when it is near enough to be what the
// user meant (a third of the word's letters wrong at most, or 'mot' a
// prefix of it); empty otherwise. Case does not count.
std::string nom_le_plus_proche(const std::string& mot, const std::vector<std::string>& noms);

// "; did you mean 'NAME'?" for the nearest name, or nothing.
std::string suggestion(const std::string& mot, const std::vector<std::string>& noms);
