// Workers — the process's few worker threads, which a large fill or colour
// search lends its parts to. Run hands out n tasks to the workers and the
// calling thread alike and returns when all n are done: nothing runs after
// it returns, and whatever the caller does between two Runs (callbacks
// above all) stays on its own thread. A task must not depend on which
// thread runs it, so the results are those of one thread.
//
// Why a pool that outlives the call: under wine, starting seven threads
// costs 2-3 ms, as much as a whole 4096 x 4096 uniform fill; waking parked
// ones about 0.15 ms. A worker parks on a condition variable and ends itself
// after a second without work, through FreeLibraryAndExitThread on the
// reference to this module it holds, so the module cannot be unloaded under
// a live worker.
//
// One Run at a time per process: a second thread's Run, while one is under
// way, runs its tasks on its own thread.
#ifndef ZAR_WORKERS_H
#define ZAR_WORKERS_H

enum { WORKERS_AUTO = 0, WORKERS_OFF = 1, WORKERS_ALWAYS = 2 };

// Whether the operations split their work (auto: only where it pays). For
// the tests and benchmarks that compare threaded and one-thread results.
void SetWorkerUse(int use);
int WorkerUse();

// The threads a Run may use, the caller's included (1 when WORKERS_OFF).
int WorkerCount();

typedef void (*WorkerTask)(void *context, int index);

// Runs task(context, 0) ... task(context, n - 1), spread over the workers
// and the calling thread; returns when every one has returned.
void RunTasks(int n, WorkerTask task, void *context);

// RunTasks over a callable f(index).
template <typename F> void RunTasks(int n, F &f)
{
    RunTasks(n, [](void *c, int i) { (*static_cast<F *>(c))(i); }, &f);
}

#endif
