// atelier-cli --show-recipe PICTURE: the recipe a picture written by
// atelier-cli or saved by the window carries (image/metadonnees.h: a PNG's
// text chunk, a JPEG's comment, a TIFF's ImageDescription), printed on
// standard output as the recipe file --recipe reads.
#pragma once

#include <string>

// Prints the recipe 'nom' carries ("-": standard input); returns the exit
// status, with a message naming the file when it is not a picture or
// carries none.
int montrer_recette(const std::string& nom);
