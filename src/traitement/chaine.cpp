/*
 * Binds the requested filters to their settings and runs them one after the other, each reading
 * the picture the previous one wrote. Both appliquer_chaine overloads go through executer_chaine
 * and differ in who owns the source: the caller, or the chain, which then recycles it. Result
 * pictures come from a ReserveImages and go back to it as soon as the next filter has read them.
 * The reserve's list is guarded by its mutex, and pixels are freed outside that lock.
 * preparer_dossier_etapes stands apart and only makes sure the --stages folder exists.
 */
#include "traitement/chaine.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>

#include "traitement/messages.h"

std::vector<Appel> preparer_chaine(const Demande& commande) {
    std::vector<Appel> appels;
    for (const Etape& e : commande.etapes) {
        Appel appel = e.filtre->preparer(e.reglages, commande.reference ? Version::Reference : Version::Rapide);
        // In place: the previous result copied into this step's picture,
        // which the filter then reads and writes.
        if (e.sur_place)
            appel = [appel](GdkPixbuf* src, GdkPixbuf* dst) {
                // A picture with alpha cannot be copied by gdk_pixbuf_copy_area into one without,
                // so the filter reads it directly. Results inside a chain have no alpha, so only
                // the first step can come here.
                if (gdk_pixbuf_get_has_alpha(src)) return appel(src, dst);  // a decoded file: nothing to share
                if (src != dst)
                    gdk_pixbuf_copy_area(src, 0, 0, gdk_pixbuf_get_width(src), gdk_pixbuf_get_height(src), dst, 0, 0);
                appel(dst, dst);
            };
        appels.push_back(std::move(appel));
    }
    return appels;
}

namespace {

// The row stride must be the one gdk_pixbuf_new would choose: a width of 5 takes 15 bytes, padded
// to 16. A picture laid out otherwise, such as a view into a larger one, is not kept.
bool disposition_reservee(GdkPixbuf* p, int largeur, int hauteur) {
    return gdk_pixbuf_get_width(p) == largeur && gdk_pixbuf_get_height(p) == hauteur &&
           gdk_pixbuf_get_colorspace(p) == GDK_COLORSPACE_RGB && !gdk_pixbuf_get_has_alpha(p) &&
           gdk_pixbuf_get_n_channels(p) == 3 && gdk_pixbuf_get_bits_per_sample(p) == 8 &&
           gdk_pixbuf_get_rowstride(p) == gdk_pixbuf_calculate_rowstride(GDK_COLORSPACE_RGB, FALSE, 8, largeur, hauteur);
}

}  // namespace

PixbufPtr ReserveImages::prendre(int largeur, int hauteur) {
    {
        // Locals are destroyed in reverse order, so being declared before the guard makes the lock
        // go first and the pixels after. Swapped, other threads would wait while the memory is
        // freed.
        PixbufPtr autre;  // released outside the lock
        std::lock_guard<std::mutex> garde(verrou_);
        for (auto i = libres_.begin(); i != libres_.end(); ++i) {
            if (disposition_reservee(i->get(), largeur, hauteur)) {
                PixbufPtr p = std::move(*i);
                libres_.erase(i);
                return p;
            }
        }
        // No kept picture fits, so the oldest makes way for the new one. With two of 800x600 kept
        // and 1024x768 asked for, one is dropped and the other stays.
        if (!libres_.empty()) {
            autre = std::move(libres_.front());
            libres_.erase(libres_.begin());
        }
    }
    // A new picture's pages are first touched by the filter's own threads,
    // each on the rows it writes.
    return pixbuf_rgb_new(largeur, hauteur);
}

void ReserveImages::rendre(PixbufPtr image) {
    // A second reference would mean that someone may still read pixels the next filter is going to
    // overwrite. On each early return the parameter's own destructor drops the reference.
    if (!image || G_OBJECT(image.get())->ref_count != 1 ||
        !disposition_reservee(image.get(), gdk_pixbuf_get_width(image.get()), gdk_pixbuf_get_height(image.get())))
        return;
    PixbufPtr plus_vieille;
    std::lock_guard<std::mutex> garde(verrou_);
    if (capacite_ == 0) return;
    // Making room before the insertion keeps the list within capacite_; plus_vieille is declared
    // before the guard for the same reason as in prendre.
    if (libres_.size() >= capacite_) {
        plus_vieille = std::move(libres_.front());
        libres_.erase(libres_.begin());
    }
    libres_.push_back(std::move(image));
}

std::size_t ReserveImages::gardees() {
    std::lock_guard<std::mutex> garde(verrou_);
    return libres_.size();
}

namespace {

// Runs the chain from 'source', or from *a_liberer (then released after the
// first filter) when source is null. No fill before a filter: each writes
// every pixel of its result (tests/test_versions.cpp checks it against
// destinations of two different contents).
PixbufPtr executer_chaine(const std::vector<Appel>& appels, GdkPixbuf* source, PixbufPtr* a_liberer,
                          std::string* message, ReserveImages* reserve, const std::atomic<bool>* annulation) {
    // Used when the caller gives no reserve, so that pictures are still recycled within this one
    // chain; what it keeps is freed on return.
    ReserveImages locale;
    if (reserve == nullptr) reserve = &locale;
    // With a null source, a_liberer must hold a picture. The size is read before the loop because
    // that picture may be gone after the first filter.
    if (source == nullptr) source = a_liberer->get();
    const int largeur = gdk_pixbuf_get_width(source);
    const int hauteur = gdk_pixbuf_get_height(source);
    PixbufPtr precedent;
    for (const Appel& appel : appels) {
        // Tested between filters only: one that has started runs to its end.
        if (annulation != nullptr && annulation->load()) {
            *message = "cancelled";
            reserve->rendre(std::move(precedent));
            return PixbufPtr();
        }
        PixbufPtr resultat = reserve->prendre(largeur, hauteur);
        if (!resultat) {
            *message = "cannot allocate a " + std::to_string(largeur) + "x" + std::to_string(hauteur) + " picture";
            return PixbufPtr();
        }
        // The filter has printed why; nothing is written.
        if (!registre_appeler(appel, precedent ? precedent.get() : source, resultat.get())) {
            *message = "not enough memory to run the filter on a " + std::to_string(largeur) + "x" +
                       std::to_string(hauteur) + " picture (nothing written)";
            std::fflush(stdout);
            reserve->rendre(std::move(resultat));
            return PixbufPtr();
        }
        // Given back only now, because the filter was reading it. The result then becomes the
        // input of the next step.
        reserve->rendre(std::move(precedent));
        precedent = std::move(resultat);
        // From here on source may point to a released picture, but precedent is set and is read
        // instead. With an owned RGB source A, the first step writes B and gives A back; the
        // second can write into A and gives B back; the third can reuse B.
        if (a_liberer && *a_liberer) reserve->rendre(std::move(*a_liberer));
    }
    // The filters' traces come before anything the caller prints.
    std::fflush(stdout);
    // Null when the chain has no calls; *message is then left as it was.
    return precedent;
}

}  // namespace

PixbufPtr appliquer_chaine(const std::vector<Appel>& appels, GdkPixbuf* source, std::string* message,
                           ReserveImages* reserve) {
    return executer_chaine(appels, source, nullptr, message, reserve, nullptr);
}

// The source is taken by value, so it is released by the time of the return, even after a failure
// or a cancellation.
PixbufPtr appliquer_chaine(const std::vector<Appel>& appels, PixbufPtr source, std::string* message,
                           ReserveImages* reserve, const std::atomic<bool>* annulation) {
    return executer_chaine(appels, nullptr, &source, message, reserve, annulation);
}

bool preparer_dossier_etapes(const Demande& c, std::string* message) {
    if (!c.etapes_canny) return true;
    const char* dossier = c.etapes_canny->c_str();
    if (g_file_test(dossier, G_FILE_TEST_IS_DIR)) return true;
    // Something exists under that name but is not a folder; telling this apart gives a clearer
    // message than a failed creation.
    if (g_file_test(dossier, G_FILE_TEST_EXISTS)) {
        *message = "--stages: " + entre_guillemets(*c.etapes_canny) + " is not a folder";
        return false;
    }
    // Creates missing parents too, with permissions reduced by the umask, and also succeeds if the
    // folder has appeared since the tests above.
    if (g_mkdir_with_parents(dossier, 0777) != 0) {
        *message = "--stages: cannot create folder " + entre_guillemets(*c.etapes_canny) + ": " + g_strerror(errno);
        return false;
    }
    return true;
}
