// OpenMP threads that the system may refuse to create.
//
// libgomp ends the process ("libgomp: Thread creation failed") when it cannot
// create the threads a parallel loop asks for, as under an address-space
// limit (ulimit -v), where each thread's stack counts. Before the work of a
// picture asks for its memory, filtres_preparer_fils tries the threads with
// plain pthreads, keeps the number that could be created, and has libgomp
// create them at once: it keeps its threads for the next loops of the
// calling thread, which then need no new one.
#pragma once

#include <cstddef>

// Sets the calling thread's OpenMP thread count to at most 'voulus' (at
// least 1), as many as could be created now while 'reserve' bytes of
// address space stay free for the work, and creates them. Returns the
// count. Cheap when this thread already holds that many.
int filtres_preparer_fils(int voulus, std::size_t reserve = 0);

// The address space this process may still map under its limit (ulimit -v),
// or SIZE_MAX when there is no limit.
std::size_t filtres_place_libre();

// For a program that does not know its work in advance (the window and its
// preview worker): the calling thread's OpenMP threads made as
// filtres_preparer_fils makes them, as many as OpenMP would start (one a
// core, or OMP_NUM_THREADS) while at least 'travail' bytes and, under an
// address-space limit, three quarters of the room left stay free for the
// pictures and the toolkit's own threads.
int filtres_preparer_fils_libres(std::size_t travail = 0);
