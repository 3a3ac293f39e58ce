// The hand-offs between threads that go through GLib, told to
// ThreadSanitizer (built into the programs of the ThreadSanitizer build
// only, see tools/tsan.sh and CMakeLists.txt).
//
// GLib is not instrumented, and on Linux its mutexes and conditions are
// futexes of its own, not pthread calls that the sanitizer intercepts: a
// picture that one thread fills and pushes onto a GAsyncQueue, and that
// another pops and reads, looks to the sanitizer like two unsynchronised
// accesses. The programs' calls to the few GLib functions that carry work
// from one thread to another are linked to the wrappers below
// (-Wl,--wrap=NAME: only the calls from our own objects, never GLib's own
// calls inside its library), and each says what the function guarantees
// and nothing more:
// - a GAsyncQueue is a queue under one mutex: what a thread did before a
//   push happens before what any thread does after a later pop from the
//   same queue (release on the queue before the push, acquire after the pop);
// - a GThreadPool is the same between g_thread_pool_push and the call of
//   the pool's function for that item, and between the end of every call
//   and the return of g_thread_pool_free(pool, ..., TRUE), which waits for
//   them;
// - g_idle_add(_full): what the adding thread did before happens before
//   each call of the function on the main loop (per source, so weaker than
//   the main context's own mutex).
// Thread creation and joining (g_thread_new, g_thread_join) are pthread
// calls, already seen by the sanitizer.
#include <glib.h>
#include <sanitizer/tsan_interface.h>

extern "C" {

void __real_g_async_queue_push(GAsyncQueue* q, gpointer data);
gpointer __real_g_async_queue_pop(GAsyncQueue* q);
gpointer __real_g_async_queue_try_pop(GAsyncQueue* q);
gpointer __real_g_async_queue_timeout_pop(GAsyncQueue* q, guint64 timeout);
GThreadPool* __real_g_thread_pool_new(GFunc func, gpointer user_data, gint max_threads, gboolean exclusive,
                                      GError** error);
gboolean __real_g_thread_pool_push(GThreadPool* pool, gpointer data, GError** error);
void __real_g_thread_pool_free(GThreadPool* pool, gboolean immediate, gboolean wait);
guint __real_g_idle_add_full(gint priority, GSourceFunc function, gpointer data, GDestroyNotify notify);

void __wrap_g_async_queue_push(GAsyncQueue* q, gpointer data) {
    __tsan_release(q);
    __real_g_async_queue_push(q, data);
}

gpointer __wrap_g_async_queue_pop(GAsyncQueue* q) {
    gpointer r = __real_g_async_queue_pop(q);
    __tsan_acquire(q);
    return r;
}

gpointer __wrap_g_async_queue_try_pop(GAsyncQueue* q) {
    gpointer r = __real_g_async_queue_try_pop(q);
    __tsan_acquire(q);
    return r;
}

gpointer __wrap_g_async_queue_timeout_pop(GAsyncQueue* q, guint64 timeout) {
    gpointer r = __real_g_async_queue_timeout_pop(q, timeout);
    __tsan_acquire(q);
    return r;
}

}  // extern "C"

namespace {

// A pool's function and data, given to GLib in their place; its address
// stands for the pool's lock.
struct Pool {
    GFunc func;
    gpointer user_data;
};

void appeler_dans_le_pool(gpointer item, gpointer p) {
    Pool* pool = static_cast<Pool*>(p);
    __tsan_acquire(pool);
    pool->func(item, pool->user_data);
    __tsan_release(pool);
}

// An idle source's function and data.
struct Source {
    GSourceFunc function;
    gpointer data;
    GDestroyNotify notify;
};

gboolean appeler_sur_la_boucle(gpointer p) {
    Source* s = static_cast<Source*>(p);
    __tsan_acquire(s);
    return s->function(s->data);
}

void oublier_source(gpointer p) {
    Source* s = static_cast<Source*>(p);
    __tsan_acquire(s);  // a source is removed after it was added, whichever thread removes it
    if (s->notify != nullptr) s->notify(s->data);
    delete s;
}

}  // namespace

extern "C" {

GThreadPool* __wrap_g_thread_pool_new(GFunc func, gpointer user_data, gint max_threads, gboolean exclusive,
                                      GError** error) {
    Pool* p = new Pool{func, user_data};
    GThreadPool* pool = __real_g_thread_pool_new(appeler_dans_le_pool, p, max_threads, exclusive, error);
    if (pool == nullptr) delete p;
    return pool;
}

gboolean __wrap_g_thread_pool_push(GThreadPool* pool, gpointer data, GError** error) {
    // GThreadPool's public fields: user_data is the Pool given above.
    __tsan_release(pool->user_data);
    return __real_g_thread_pool_push(pool, data, error);
}

void __wrap_g_thread_pool_free(GThreadPool* pool, gboolean immediate, gboolean wait) {
    Pool* p = static_cast<Pool*>(pool->user_data);
    __real_g_thread_pool_free(pool, immediate, wait);
    // Without waiting, calls may still be under way: the Pool stays.
    if (wait) {
        __tsan_acquire(p);
        delete p;
    }
}

guint __wrap_g_idle_add(GSourceFunc function, gpointer data) {
    Source* s = new Source{function, data, nullptr};
    __tsan_release(s);
    return __real_g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, appeler_sur_la_boucle, s, oublier_source);
}

guint __wrap_g_idle_add_full(gint priority, GSourceFunc function, gpointer data, GDestroyNotify notify) {
    Source* s = new Source{function, data, notify};
    __tsan_release(s);
    return __real_g_idle_add_full(priority, appeler_sur_la_boucle, s, oublier_source);
}

}  // extern "C"
