// Reduced copies of a picture for drawing reduced views quickly: level k is
// the picture reduced 2^k times in each direction (each pixel the mean, or
// the largest value, of a 2 x 2 block of the level above). A reduced view
// then reads at most about four pixels of a level for each screen pixel
// instead of every picture pixel it covers.
//
// Levels are made when a view first needs them and kept until the picture
// changes (oublier). Those of a large picture are made on a worker thread,
// off the main loop, and handed back to it one by one; until the level a
// view needs has come, the view is drawn from the finest level already
// there, or from the picture itself: always from the picture as it is now.
// Those of a small picture cost less than a thread's hand-off, and a
// machine of few processors has none to spare for the worker: they are
// made at once.
//
// The worker reads the picture's pixels while the main loop goes on: before
// the main loop writes into a picture (a filter, an undo), an
// EcriturePixels on that picture makes every worker reading it let go.
// Everything else here runs on the main loop.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fenetre/echelle.h"
#include "image/pixbuf_owner.h"

// Pictures of at least this many pixels have their levels made on the
// worker thread, on a machine of four processors or more.
constexpr std::size_t PYRAMIDE_PIXELS_FIL = std::size_t(1) << 20;

struct TravailPyramide;

class Pyramide {
public:
    Pyramide();
    ~Pyramide();
    Pyramide(const Pyramide&) = delete;
    Pyramide& operator=(const Pyramide&) = delete;

    // The picture's pixels changed, or another picture is drawn: every
    // level is dropped, and a level still being made will not be kept.
    void oublier();

    // What echelle_region paints for 'src' at 'zoom', from the level that
    // fits the zoom (the picture itself at 50 % and above, and for pictures
    // with alpha), or, while that level is being made, from the finest one
    // there or the picture.
    void peindre(GdkPixbuf* src, double zoom, int x0, int y0, int w, int h, std::uint8_t* dst, int stride,
                 Reduction reduction);

    // Share of the picture's 2 x 2 blocks (0..1) whose mean has a channel
    // above 48, counted on every block row of a picture of up to 1024 rows
    // of blocks, on evenly spread rows of a larger one: low for an edge map,
    // a few bright lines on black. -1 when not known (small or alpha
    // pictures).
    double part_claire(GdkPixbuf* src);

    // Levels there for 'reduction' (1 = the half size), for tests and
    // benchmarks.
    int niveaux(Reduction reduction) const;
    // Called on the main loop when the level the last drawing wanted has
    // come from the worker (the view draws again from it).
    void set_arrivee(std::function<void()> f) { arrivee_ = std::move(f); }

private:
    friend class EcriturePixels;
    friend int pyramides_en_chantier();
    friend gboolean pyramide_livrer(gpointer);
    struct Chaine {
        std::vector<PixbufPtr> niveaux;  // index k - 1: level k
        std::shared_ptr<TravailPyramide> travail;  // levels being made, or null
        int voulu = 0;  // level the last drawing wanted
    };
    Chaine& chaine(Reduction r) { return r == Reduction::Maximum ? maximum_ : moyenne_; }
    void suivre(GdkPixbuf* src);
    GdkPixbuf* niveau(GdkPixbuf* src, int k, Reduction reduction);
    void lancer(Chaine& c, GdkPixbuf* src, int k, Reduction reduction);
    void recevoir(TravailPyramide* t, int k, PixbufPtr niveau);
    void terminer(TravailPyramide* t);
    void lacher();

    PixbufPtr source_;  // the picture the levels come from (held: its address names it)
    Chaine moyenne_, maximum_;
    double part_claire_ = -2;  // -2: not computed yet
    std::function<void()> arrivee_;
};

// While one lives, the main loop may write into the pixels of 'image': a
// worker reading them has let go, and none starts on them; at its end the
// pyramids of 'image' drop their levels.
class EcriturePixels {
public:
    explicit EcriturePixels(GdkPixbuf* image);
    ~EcriturePixels();
    EcriturePixels(const EcriturePixels&) = delete;
    EcriturePixels& operator=(const EcriturePixels&) = delete;

private:
    GdkPixbuf* image_;
};

// Pyramids with levels being made on the worker (tests and benchmarks wait
// for none).
int pyramides_en_chantier();
// Tests: while held, the worker waits before handing each level back; the
// workers waiting so.
void pyramides_retenir(bool oui);
int pyramides_retenues();
// Tests: 1 makes the levels of large pictures on the worker, 0 at once,
// whatever the processors; -1 goes back to the rule.
void pyramides_sur_le_fil(int oui);

// The level at which 'zoom' is drawn: the largest k with zoom * 2^k <= 1
// (0 at 50 % and above).
int pyramide_niveau_pour(double zoom);
