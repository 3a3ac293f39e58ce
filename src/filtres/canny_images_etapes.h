// Where the Canny detector's three stage pictures go.
//
// The command window's behaviour is the default: for a call with traces on
// (filtres/traces.h), the pictures are written as JPEG at quality 100 to
// tmp/canny_1_noise_reduction.jpg, tmp/canny_2_edge_directions.jpg and
// tmp/canny_3_non_maxima_suppression.jpg under the working directory, each
// skipped without a word when it cannot be written (no tmp folder). A
// program that is no window chooses otherwise for the calls made on its own
// thread with an EtapesCannyVers: nowhere, or as PNG into a folder of its
// choosing, where a failed write is kept for it to report.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <mutex>
#include <string>

class EtapesCannyVers;

// One stage picture to write: the file, the GdkPixbuf type, and the chosen
// destination when there is one (which keeps the first failure).
struct FichierEtape {
    std::string chemin;
    const char* type = "jpeg";
    EtapesCannyVers* destination = nullptr;
};

// The file name of stage i (0..2) in a chosen folder, after its prefix:
// "canny_1_noise_reduction.png", ...; null for another i.
const char* canny_nom_etape_png(int i);

// Whether the calls on this thread write stage pictures at all, so that the
// detector keeps them only then.
bool canny_etapes_voulues();

// The file of stage i (0 smoothing, 1 directions, 2 maxima) for a call on
// this thread; false when it is not to be written. Resolved on the caller's
// thread, so that the picture may then be written on another.
bool canny_fichier_etape(int i, FichierEtape* fichier);

// Writes one stage picture to its file (any thread). A failure is skipped,
// and kept by the destination when there is one.
void canny_ecrire_etape(GdkPixbuf* image, const FichierEtape& fichier);

// Both in one, on this thread.
void canny_ecrire_etape(GdkPixbuf* image, int i);

// For its lifetime, sends the stage pictures of the calls on this thread
// into 'dossier' (an existing folder) as PNG named PREFIXE +
// "canny_1_noise_reduction.png", ... or, for a null 'dossier', nowhere.
// Nests; restores the previous choice when it ends.
class EtapesCannyVers {
public:
    explicit EtapesCannyVers(const char* dossier, std::string prefixe = std::string());
    ~EtapesCannyVers();
    EtapesCannyVers(const EtapesCannyVers&) = delete;
    EtapesCannyVers& operator=(const EtapesCannyVers&) = delete;

    // The first write that failed ("cannot write 'FILE': reason"), or empty.
    std::string echec() const;

private:
    friend bool canny_fichier_etape(int, FichierEtape*);
    friend bool canny_etapes_voulues();
    friend void canny_ecrire_etape(GdkPixbuf*, const FichierEtape&);
    bool ecrire_;
    std::string dossier_, prefixe_;
    EtapesCannyVers* avant_;
    mutable std::mutex verrou_;
    std::string echec_;
};
