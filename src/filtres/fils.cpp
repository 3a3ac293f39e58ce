#include "filtres/fils.h"

#include <omp.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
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
