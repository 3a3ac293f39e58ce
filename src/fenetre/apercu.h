// Live preview in the command window.
//
// A check box "Aperçu en direct", off at start, sits at the foot of the
// command window. While it is ticked, changing a control of a filter (a
// scale, a spin button, a radio or check button of that filter) shows that
// filter's result, from the chosen input, in the chosen output's pane. The
// pictures themselves do not change: the pane paints the preview's own
// buffer, and the output picture changes only when the filter's button is
// pressed, through the same handler as without preview, which then gives
// exactly the bytes the last preview showed. Leaving the notebook page,
// hiding the command window, unticking the box or pressing Escape puts the
// output back.
//
// What is computed: the filter named in the registry with the settings the
// filter's button would pass, the fast version, with the filters' traces
// and debug pictures turned off. How: on a worker thread of its own, from
// copies of the input and output pictures taken on the main loop (the
// pictures a command reads and writes are never touched by the worker), into
// a buffer of its own. A newer change supersedes an older one: requests
// carry a generation number, the worker takes only the latest waiting
// request, checks it again between stages, and results of a superseded
// request are dropped on arrival. When the whole picture took longer than a
// threshold (150 ms, measured on earlier runs of that filter), the visible
// part of the pane is computed first, with the margin of neighbours the
// filter reads, so that those pixels are already the exact result, and the
// whole picture after it, in bands of rows computed the same way, so that a
// newer change stops it between two bands. Filters whose pixels depend on
// far ones (Canny's tracing, filters run in place that read their
// neighbours) run whole.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "fenetre/presentation.h"
#include "filtres/description.h"

struct Apercu;

// Builds the check box into the command window of 'builder' and connects the
// filters' controls; starts the worker thread. The program's one preview is
// fenetre_etat().apercu (fenetre/etat.h).
Apercu* apercu_create(GtkBuilder* builder, Presentation* p);
// Stops the worker (waiting for a filter it is running), gives the panes
// back their pictures and releases everything; before or after the windows
// are destroyed. Null is ignored.
void apercu_delete(Apercu* a);

// The pictures' pixels have changed (a filter's button ran, an undo or a
// redo, a file was opened): the copies are made again for the next change,
// and the output shows its picture, which holds the committed result.
// Null is ignored.
void apercu_images_changees(Apercu* a);

// Puts the output back as it is (Escape does this): the pane paints its
// picture again and whatever is being computed is dropped. The box stays.
void apercu_retablir(Apercu* a);

// The check box.
GtkToggleButton* apercu_case(const Apercu* a);

// The preview that the pane of picture 'numero' (1 or 2) paints, or null
// when it paints its picture; not a new reference.
GdkPixbuf* apercu_montre(const Apercu* a, int numero);
// Whether that preview covers the whole picture, not only the visible part.
bool apercu_complet(const Apercu* a, int numero);
// Whether a change has been made that the pane does not show yet.
bool apercu_en_attente(const Apercu* a);

// Counts since creation, for the tests and measurements.
struct ApercuCompteurs {
    int demandes = 0;     // requests handed to the worker
    int calculs = 0;      // whole-picture filter runs finished by the worker
    int zones = 0;        // visible-part runs finished by the worker
    int annules = 0;      // whole-picture runs stopped between two bands (the preview ended, or a
                          // newer change waits and the run's visible part was shown)
    int montres = 0;      // results shown
    int ecartes = 0;      // results dropped on arrival: the preview ended or its pictures or output changed
    gint64 derniere_duree_us = 0;  // time of the last whole-picture run
};
ApercuCompteurs apercu_compteurs(const Apercu* a);

// Time of a whole-picture run above which the visible part is computed
// first (150 ms by default, and only once a run of that filter has been
// timed); a negative value makes every run that can start with the visible
// part do so.
void apercu_set_seuil_us(Apercu* a, gint64 seuil);

// Called on the main loop with every result shown: the preview, whether it
// covers the whole picture, and the part of it that was computed (the whole
// picture when it does). For the tests and measurements.
using ApercuObservateur = std::function<void(GdkPixbuf* image, bool complet, const GdkRectangle& zone)>;
void apercu_set_observateur(Apercu* a, ApercuObservateur observateur);

// Wraps every call handed to the worker from now on (null: none), for the
// tests: a call that fails as a filter short of memory does.
void apercu_set_enveloppe(Apercu* a, std::function<Appel(Appel)> enveloppe);
