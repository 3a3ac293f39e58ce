// Idle OpenMP worker threads sleep instead of spinning.
//
// By default libgomp's workers spin for up to 300000 rounds when a parallel
// loop ends, waiting for the next one: a filter run leaves fourteen threads
// spinning for milliseconds, and a whole command-line run spent about a third
// of its CPU there. libgomp reads OMP_WAIT_POLICY once, in its constructor,
// before any code of the program runs; a variable set later is ignored, and
// one set even earlier (from .preinit_array) is lost when the C library,
// starting, takes the environment back from the kernel's copy. So when the
// user has set neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT, the program sets
// the passive policy and starts itself again (same process, same arguments)
// before main; a policy the user has set is kept. If the new start fails,
// the program goes on with spinning threads.
//
// Linked into each program as an object (a static library's unreferenced
// objects would be dropped by the linker). Under valgrind, set the variable
// yourself: the restarted program would run outside the tool.

#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void threads_au_repos(int, char** argv, char**) {
    if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
    if (argv == nullptr || setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
    execv("/proc/self/exe", argv);
}

}  // namespace
