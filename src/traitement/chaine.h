// Running a chain of filters on a decoded picture: each filter reads the
// previous one's result, in memory, exactly as if each ran on its own and
// the result were saved losslessly and read back.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "image/pixbuf_owner.h"
#include "traitement/demande.h"

// The chain's calls, bound to their settings, fast or reference versions.
std::vector<Appel> preparer_chaine(const Demande& commande);

// Pictures kept for the results of later filters: the pictures between the
// steps of a chain, the results of earlier runs of --repeat and of earlier
// pictures of a batch. A result is then written into memory already mapped
// instead of fresh pages that the kernel must find and zero first. Every
// filter writes each pixel of its result, so what a kept picture held does
// not show. Threads may share one.
class ReserveImages {
public:
    // Keeps at most 'capacite' pictures.
    explicit ReserveImages(std::size_t capacite = 2) : capacite_(capacite) {}

    // An RGB picture of 8 bits without alpha of that size: a kept one, else a
    // new one (a kept picture of another size is released first, so that the
    // reserve never holds more than the pictures it was given). Null when it
    // cannot be allocated.
    PixbufPtr prendre(int largeur, int hauteur);

    // Keeps 'image' when it has the layout prendre gives and nothing else
    // holds a reference to it; otherwise, or beyond the capacity, releases it.
    void rendre(PixbufPtr image);

    std::size_t gardees();

private:
    std::mutex verrou_;
    std::size_t capacite_;
    std::vector<PixbufPtr> libres_;  // the oldest first
};

// Runs the calls one after the other from 'source'; the result is a new RGB
// picture of the source's size (alpha is dropped, as every filter writes
// RGB), taken from 'reserve' when given. Null with a message when a picture
// cannot be allocated or a filter runs out of memory.
PixbufPtr appliquer_chaine(const std::vector<Appel>& appels, GdkPixbuf* source, std::string* message,
                           ReserveImages* reserve = nullptr);

// The same for a source the caller no longer needs: it is released once the
// first filter has read it (into the reserve, which may give it to the next
// filter as its result), so that a chain holds two pictures at a time, not
// three. Once *annulation is raised, no further filter starts: null, with
// the message "cancelled".
PixbufPtr appliquer_chaine(const std::vector<Appel>& appels, PixbufPtr source, std::string* message,
                           ReserveImages* reserve = nullptr, const std::atomic<bool>* annulation = nullptr);

// --stages DIR: the folder is created when missing. False with the message.
bool preparer_dossier_etapes(const Demande& commande, std::string* message);
