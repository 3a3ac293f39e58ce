#include "filtres/fils.h"

#include <omp.h>
#include <pthread.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// The threads libgomp has created for loops started on this thread.
thread_local int t_prets = 1;

// Threads that wait for the probe to end, so that they all exist at once.
struct Barriere {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t c = PTHREAD_COND_INITIALIZER;
    bool fin = false;
};

void* attendre(void* donnees) {
    auto* b = static_cast<Barriere*>(donnees);
    // A first allocation, as every worker thread makes: glibc gives a new
    // thread its own arena, whose address space counts under a limit. It
    // is made while the room for the work is held, and kept for the
    // threads that follow.
    void* volatile bloc = std::malloc(64);
    std::free(bloc);
    pthread_mutex_lock(&b->m);
    while (!b->fin) pthread_cond_wait(&b->c, &b->m);
    pthread_mutex_unlock(&b->m);
    return nullptr;
}

// How many of n - 1 threads with the default stack (libgomp's, unless
// OMP_STACKSIZE says otherwise) can exist beside this one, plus one.
int essayer(int n) {
    Barriere b;
    std::vector<pthread_t> fils;
    fils.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i) {
        pthread_t t;
        if (pthread_create(&t, nullptr, attendre, &b) != 0) break;
        fils.push_back(t);
    }
    pthread_mutex_lock(&b.m);
    b.fin = true;
    pthread_cond_broadcast(&b.c);
    pthread_mutex_unlock(&b.m);
    for (pthread_t t : fils) pthread_join(t, nullptr);
    return static_cast<int>(fils.size()) + 1;
}

}  // namespace

int filtres_preparer_fils(int voulus, std::size_t reserve) {
    voulus = std::max(voulus, 1);
    // Under an address-space limit, glibc's arenas (64 MiB of address space
    // each, one for every thread that allocates, up to eight a core) would
    // take the room of the pictures and of the threads' stacks: the threads
    // share one beside the main one.
    static std::once_flag arenes;
    std::call_once(arenes, [] {
        rlimit l;
        if (getrlimit(RLIMIT_AS, &l) == 0 && l.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 2);
    });
    if (voulus <= t_prets) {
        omp_set_num_threads(voulus);
        return voulus;
    }
    // The room the work will take, held (address space only, nothing
    // touched) while the threads are tried: their stacks must leave it.
    void* place = MAP_FAILED;
    if (reserve > 0) {
        place = mmap(nullptr, reserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (place == MAP_FAILED) {
            omp_set_num_threads(1);  // not even the work fits: no threads beside it
            return 1;
        }
    }
    struct Rendre {
        void* p;
        std::size_t n;
        ~Rendre() {
            if (p != MAP_FAILED) munmap(p, n);
        }
    } rendre{place, reserve};
    // Fewer threads, rather than an ended process; one less than could be
    // created, to leave room for the stacks' guard pages and libgomp's own.
    int n = essayer(voulus);
    if (n < voulus) n = std::max(1, n - 1);
    omp_set_num_threads(n);
    if (n > t_prets) {
        // Each thread says it is there (an empty region would be dropped by
        // the compiler): libgomp then keeps them for this thread's loops.
        std::atomic<int> presents{0};
#pragma omp parallel num_threads(n)
        presents.fetch_add(1, std::memory_order_relaxed);
        t_prets = std::max(presents.load(), 1);
    }
    return n;
}

std::size_t filtres_place_libre() {
    rlimit l;
    if (getrlimit(RLIMIT_AS, &l) != 0 || l.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    // The address space in use: the first field of /proc/self/statm, in pages.
    unsigned long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const std::uint64_t utilise = std::uint64_t(pages) * std::uint64_t(sysconf(_SC_PAGESIZE));
    return l.rlim_cur > utilise ? static_cast<std::size_t>(l.rlim_cur - utilise) : 0;
}

int filtres_preparer_fils_libres(std::size_t travail) {
    const std::size_t libre = filtres_place_libre();
    const std::size_t reserve = libre == SIZE_MAX ? travail : std::max(travail, libre / 4 * 3);
    return filtres_preparer_fils(omp_get_max_threads(), reserve);
}
