// The worker pool of Workers.h.
//
// A Run publishes its task list under the lock (task, context, count) and
// bumps the generation; parked workers wake on the condition variable,
// copy the list under the lock and count themselves busy, then take task
// indices from one shared counter, as the caller does. A Run starts only
// when no worker is still busy with the last one, so a late worker never
// takes an index of a new list for the old task.
#include <windows.h>

#include "Workers.h"

namespace {

const int kMaxThreads = 8;
const DWORD kIdleMs = 1000; // a parked worker ends after this long unused
const int kSpins = 4000;    // a worker looks for the next Run this long before it parks

struct Pool {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
    volatile LONG running = 0; // a Run is under way
    volatile LONG generation = 0;
    WorkerTask task = nullptr;
    void *context = nullptr;
    LONG count = 0;
    volatile LONG next = 0, done = 0, busy = 0;
    int alive = 0; // workers started and not ended, under the lock
    HMODULE module = nullptr;
};
Pool pool;
volatile LONG use = WORKERS_AUTO;

int Threads()
{
    static int n = 0;
    if (!n) {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        const int p = int(si.dwNumberOfProcessors);
        n = p < 1 ? 1 : p > kMaxThreads ? kMaxThreads : p;
    }
    return n;
}

void Work(LONG count, WorkerTask task, void *context)
{
    for (;;) {
        const LONG k = InterlockedIncrement(&pool.next) - 1;
        if (k >= count) return;
        task(context, int(k));
        InterlockedIncrement(&pool.done);
    }
}

DWORD WINAPI Worker(void *start)
{
    LONG seen = LONG(INT_PTR(start));
    for (;;) {
        for (int s = 0; s < kSpins && pool.generation == seen; ++s) YieldProcessor();
        AcquireSRWLockExclusive(&pool.lock);
        while (pool.generation == seen) {
            if (!SleepConditionVariableSRW(&pool.wake, &pool.lock, kIdleMs, 0) && pool.generation == seen) {
                --pool.alive;
                HMODULE module = pool.module;
                ReleaseSRWLockExclusive(&pool.lock);
                FreeLibraryAndExitThread(module, 0);
            }
        }
        seen = pool.generation;
        const WorkerTask task = pool.task;
        void *const context = pool.context;
        const LONG count = pool.count;
        InterlockedIncrement(&pool.busy);
        ReleaseSRWLockExclusive(&pool.lock);
        Work(count, task, context);
        InterlockedDecrement(&pool.busy);
    }
}

// Under the lock: starts workers up to the pool's size. Each holds a
// reference to this module, taken here, before the thread can run.
void StartWorkers()
{
    while (pool.alive < Threads() - 1) {
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Worker),
                                &module))
            return;
        HANDLE thread = CreateThread(nullptr, 256 * 1024, Worker, reinterpret_cast<void *>(INT_PTR(pool.generation)),
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!thread) {
            FreeLibrary(module);
            return;
        }
        CloseHandle(thread);
        pool.module = module;
        ++pool.alive;
    }
}

void WaitUntil(volatile LONG *value, LONG wanted)
{
    for (int s = 0; *value != wanted; ++s)
        if (s < kSpins) YieldProcessor();
        else SwitchToThread();
}

} // namespace

void SetWorkerUse(int u)
{
    InterlockedExchange(&use, u);
}

int WorkerUse()
{
    return int(use);
}

int WorkerCount()
{
    return use == WORKERS_OFF ? 1 : Threads();
}

void RunTasks(int n, WorkerTask task, void *context)
{
    if (n <= 0) return;
    if (n == 1 || WorkerCount() == 1 || InterlockedCompareExchange(&pool.running, 1, 0) != 0) {
        for (int i = 0; i < n; ++i) task(context, i);
        return;
    }
    AcquireSRWLockExclusive(&pool.lock);
    while (pool.busy) { // a worker still leaving the last Run
        ReleaseSRWLockExclusive(&pool.lock);
        SwitchToThread();
        AcquireSRWLockExclusive(&pool.lock);
    }
    StartWorkers();
    pool.task = task;
    pool.context = context;
    pool.count = n;
    pool.next = 0;
    pool.done = 0;
    ++pool.generation;
    ReleaseSRWLockExclusive(&pool.lock);
    WakeAllConditionVariable(&pool.wake);
    Work(n, task, context);
    WaitUntil(&pool.done, n);
    WaitUntil(&pool.busy, 0);
    InterlockedExchange(&pool.running, 0);
}
