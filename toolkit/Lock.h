// Lock — the critical section of a process-wide table (the kernel's object
// tracking, its DC list and section cache, the library's live contexts),
// made and deleted with the table, and Lock::Held, the scope that holds it.
// Header only; the kernel and the library each compile their own copy.
#ifndef ZAR_LOCK_H
#define ZAR_LOCK_H

#include <windows.h>

class Lock {
public:
    Lock() { InitializeCriticalSection(&section_); }
    ~Lock() { DeleteCriticalSection(&section_); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

    class Held {
    public:
        explicit Held(Lock &lock) : lock_(lock) { EnterCriticalSection(&lock_.section_); }
        ~Held() { LeaveCriticalSection(&lock_.section_); }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;

    private:
        Lock &lock_;
    };

private:
    CRITICAL_SECTION section_;
};

#endif
