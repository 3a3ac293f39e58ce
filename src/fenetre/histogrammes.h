// The histograms panel (Affichage ▸ Histogrammes, F9), above the status
// bar: for each of the three pictures the counts of the 256 values of red,
// green (V), blue and luminance (0.299 R + 0.587 V + 0.114 B, rounded),
// drawn on a linear scale (up to the largest count between black and white:
// larger counts of black or white are cut at the top) or a logarithmic
// one; the pointer over one reads the value and the four counts there. The
// counts follow every filter, preview,
// undo and Open; they are computed a slice of rows at a time from the main
// loop's idle time (about 4 ms a slice), so that a 12-megapixel picture
// never holds the window up.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <string>

struct Presentation;

using Comptes = std::array<std::uint64_t, 256>;

// Builds the panel (hidden) into the main window and follows the view.
void histogrammes_installer(Presentation* p);
void histogrammes_montrer(Presentation* p, bool oui);
bool histogrammes_montres(Presentation* p);
void histogrammes_logarithmique(Presentation* p, bool oui);

// True once the counts of the three pictures are those of what their panes
// show now.
bool histogrammes_a_jour(Presentation* p);
// Counts of picture 'numero', channel 0 red, 1 green, 2 blue, 3 luminance;
// null when not computed.
const Comptes* histogrammes_comptes(Presentation* p, int numero, int canal);
// What the panel reads with the pointer on value 'valeur' of picture
// 'numero': "Image 1, valeur 128 : R 1 234  V 2 345  B 3 456  L 4 567".
std::string histogrammes_texte(Presentation* p, int numero, int valeur);
// Luminance of one pixel as the histograms count it.
inline int histogrammes_luminance(int r, int g, int b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }
