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
