#include "filtres/mediane.h"

#include "filtres/passes_rangees.h"

// One pass of the row pipeline (filtres/passes_rangees.cpp): each column of
// the window sorted once per byte position, then the median of the sorted
// columns by a selection network (filtres/mediane_reseaux.h), on 32 or 16
// bytes at a time.
void mediane(GdkPixbuf* src, GdkPixbuf* dst, int taille) {
    if (taille != 3 && taille != 5 && taille != 7) return;
    passes_rangees::executer(src, dst, {{passes_rangees::Sorte::mediane, taille / 2}});
}
