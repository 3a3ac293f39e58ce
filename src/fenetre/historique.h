// Undo and redo of the filters' results on output pictures 1 and 2, and
// which outputs hold a result not saved since it was made.
//
// Every step kept has a number of its own, which it keeps while undo and
// redo move it from one side to the other: what else a filter changed (the
// picture's recipe, fenetre/recette.h) follows the steps by their numbers,
// kept while the history keeps them and dropped with them.
//
// Before a filter writes into an output, a copy of that output is kept, in
// a temporary file of its own that no folder lists (in memory when none can
// be written), so that the history does not weigh on the window's memory.
// Undo copies the kept pixels back into the same buffer (the image widget
// keeps showing it) and keeps the undone state for redo. History is linear
// across both outputs: undo takes back the last filter, whichever output it
// wrote; a new filter drops what could be redone, once it has succeeded.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <string>
#include <vector>

struct Historique;

// At most this many steps per output, and this many bytes of kept pictures
// (undo and redo together); the oldest steps go first.
constexpr int HISTORIQUE_PAS = 4;
constexpr std::size_t HISTORIQUE_OCTETS = std::size_t(512) << 20;

using NumeroPas = unsigned long;  // 0: no step

// The kept pictures go to files of no name in the user's cache folder
// ("atelier" in it), else in the temporary folder, else stay in memory.
Historique* historique_creer();
// The same with these folders, tried in order.
Historique* historique_creer_dans(const std::vector<std::string>& dossiers);
void historique_detruire(Historique* h);

// Another bound on the bytes kept than HISTORIQUE_OCTETS (tests: a small
// picture kept as few times as a very large one).
void historique_limiter(Historique* h, std::size_t octets);

// Output n (1 or 2), buffer 'sortie', is about to be written by a filter:
// keeps a copy of it and marks n as holding an unsaved result. False when no
// copy could be kept (no memory, or larger than the bound): that filter
// cannot be undone, nor the ones before it on that output, which undo
// would otherwise take back with it under their own names.
// 'nom' names the step ("Canny") for the undo and redo items.
bool historique_avant_filtre(Historique* h, int n, GdkPixbuf* sortie, const std::string& nom = "");

// The filter announced by the last historique_avant_filtre has ended. A
// failed filter left its output as it was: its step is taken back, what
// could be redone before it can be again, and the output is unsaved only if
// it was before.
void historique_apres_filtre(Historique* h, bool reussi);

// Undoes the last filter or redoes the last undone one, copying into
// 'sorties[n - 1]' (the two output buffers). Returns the output changed (1
// or 2), or 0 when there is nothing to undo or redo. When the output's
// pixels of now cannot be kept, the step cannot be moved back, and the
// other steps of its output on that side go too (they would skip it).
int historique_annuler(Historique* h, GdkPixbuf* const sorties[2]);
int historique_retablir(Historique* h, GdkPixbuf* const sorties[2]);
bool historique_peut_annuler(const Historique* h);
// Name of the step an undo, or a redo, would take back or do again; empty
// when there is none.
std::string historique_nom_annuler(const Historique* h);
std::string historique_nom_retablir(const Historique* h);
// Steps of this output's size the bound on bytes lets the history keep (at
// most HISTORIQUE_PAS): fewer for a very large picture.
int historique_pas_possibles(GdkPixbuf* sortie);
int historique_pas_possibles(const Historique* h, GdkPixbuf* sortie);

// The number of the step kept for the filter under way (0 when none was),
// and of the step the next undo, or redo, moves (0 when there is none).
NumeroPas historique_pas_en_cours(const Historique* h);
NumeroPas historique_prochain_annuler(const Historique* h);
NumeroPas historique_prochain_retablir(const Historique* h);
// Whether step 'pas' can still be undone ('annuler') or redone.
bool historique_garde(const Historique* h, NumeroPas pas, bool annuler);
bool historique_peut_retablir(const Historique* h);

// Steps that can be undone for output n, and bytes kept in all.
int historique_pas(const Historique* h, int n);
std::size_t historique_octets(const Historique* h);

// New pictures (Open): nothing to undo, no unsaved result.
void historique_vider(Historique* h);

// Unsaved results: set by every filter, undo and redo of n, cleared when n
// is saved.
bool historique_non_enregistree(const Historique* h, int n);
void historique_enregistree(Historique* h, int n);
