// Filters that run out of memory, and how their callers find out.
//
// A filter that cannot get its work memory (Canny's arrays and pictures, the
// smart blur's edge picture and green channel, the cartoon's work pictures)
// prints its own message on standard error, leaves the destination exactly
// as it was and returns, like every filter, nothing. So that the caller can
// tell such a call from a successful one, the failure path also raises a
// flag of the calling thread:
//
//     algorithme_canny(src, dst, ...);
//     if (filtre_manque_memoire()) { /* dst unchanged: say so, keep the rest */ }
//
// Every filter that can run out of memory lowers the flag as it starts, so
// the check right after its call concerns that call alone. The flag is per
// thread: a preview computed on another thread never touches it, and the
// failure paths all run on the calling thread, outside the parallel loops.
// registre_appeler() (filtres/registre.h) wraps this for any prepared call.
#pragma once

// True when the last filter that can run out of memory, called on this
// thread, did.
bool filtre_manque_memoire();

// Raised by a filter's failure path, after its message.
void filtre_signaler_manque_memoire();

// Lowered by each such filter as it starts, and by callers that check a
// call of any filter.
void filtre_effacer_manque_memoire();
