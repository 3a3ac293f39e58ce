/*
 * Decides, per thread, whether and where the detector's stage pictures are written, then writes
 * them. A thread-local pointer holds the innermost live EtapesCannyVers, and null means the
 * default JPEG files. The path and destination are resolved on the calling thread, since another
 * thread would see its own pointer; the resulting FichierEtape can then be written anywhere.
 */
#include "filtres/canny_images_etapes.h"

#include <glib.h>

#include "filtres/canny_commun.h"
#include "filtres/traces.h"
#include "image/pixbuf_io.h"

namespace {

// The choice of this thread; null for the window's default.
thread_local EtapesCannyVers* choix = nullptr;

const char* const FICHIERS_DEFAUT[3] = {CANNY_FICHIER_LISSAGE, CANNY_FICHIER_DIRECTIONS, CANNY_FICHIER_MAXIMA};
const char* const NOMS_PNG[3] = {"canny_1_noise_reduction.png", "canny_2_edge_directions.png",
                                 "canny_3_non_maxima_suppression.png"};

}  // namespace

const char* canny_nom_etape_png(int i) { return i >= 0 && i < 3 ? NOMS_PNG[i] : nullptr; }

bool canny_etapes_voulues() {
    if (!filtres_traces_actives()) return false;
    if (choix != nullptr) return choix->ecrire_;
    // Tested relative to the working directory on each call, so a tmp folder created later is
    // noticed.
    return g_file_test("tmp", G_FILE_TEST_IS_DIR);
}

bool canny_fichier_etape(int i, FichierEtape* fichier) {
    if (i < 0 || i > 2 || !filtres_traces_actives()) return false;
    if (choix == nullptr) {
        fichier->chemin = FICHIERS_DEFAUT[i];
        fichier->type = "jpeg";
        fichier->destination = nullptr;
        return true;
    }
    if (!choix->ecrire_) return false;
    gchar* chemin = g_build_filename(choix->dossier_.c_str(), (choix->prefixe_ + NOMS_PNG[i]).c_str(), nullptr);
    fichier->chemin = chemin;
    g_free(chemin);
    fichier->type = "png";
    // A bare pointer: the EtapesCannyVers must outlive the write of this picture.
    fichier->destination = choix;
    return true;
}

void canny_ecrire_etape(GdkPixbuf* image, const FichierEtape& fichier) {
    if (fichier.destination == nullptr) {
        gdkpixbuf_ecrire_fichier_jpeg(image, fichier.chemin.c_str());
        return;
    }
    EchecEcriture echec;
    if (image_enregistrer(image, fichier.chemin.c_str(), fichier.type, nullptr, nullptr, &echec)) return;
    // Writes on several threads may fail at once; the lock makes the empty test and the assignment
    // one step, so the first failure recorded stays.
    std::lock_guard<std::mutex> garde(fichier.destination->verrou_);
    if (fichier.destination->echec_.empty()) fichier.destination->echec_ = echec.message;
}

void canny_ecrire_etape(GdkPixbuf* image, int i) {
    FichierEtape f;
    if (canny_fichier_etape(i, &f)) canny_ecrire_etape(image, f);
}

// avant_ takes the old choice before the body replaces it.
EtapesCannyVers::EtapesCannyVers(const char* dossier, std::string prefixe)
    : ecrire_(dossier != nullptr), dossier_(dossier ? dossier : ""), prefixe_(std::move(prefixe)), avant_(choix) {
    choix = this;
}

// Nested objects must end in reverse order, on the thread that made them, or a stale pointer is
// restored.
EtapesCannyVers::~EtapesCannyVers() { choix = avant_; }

std::string EtapesCannyVers::echec() const {
    std::lock_guard<std::mutex> garde(verrou_);
    return echec_;
}
