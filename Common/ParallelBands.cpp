// The crew's threads (see the header).
#include "ParallelBands.h"

namespace {

int Processors()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? int(info.dwNumberOfProcessors) : 1;
}

} // namespace

int BandsFor(size_t cells)
{
    // About two million cells a part.
    static const int processors = Processors();
    size_t parts = cells >> 21;
    if (parts < 1) parts = 1;
    if (parts > size_t(processors)) parts = size_t(processors);
    if (parts > kMaxBands) parts = kMaxBands;
    return int(parts);
}

DWORD WINAPI Crew::Loop(void *arg)
{
    Worker *w = static_cast<Worker *>(arg);
    for (;;) {
        WaitForSingleObject(w->go, INFINITE);
        if (w->stop) return 0;
        w->part.run(w->part.fn, w->part.part, w->part.begin, w->part.end);
        SetEvent(w->done);
    }
}

Crew::Crew(int parts)
{
    for (int i = 0; i + 1 < parts && i < kMaxBands - 1; ++i) {
        Worker &w = w_[workers_];
        w.go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        w.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        w.thread = w.go && w.done ? CreateThread(nullptr, 0, Loop, &w, 0, nullptr) : nullptr;
        if (!w.thread) {
            if (w.go) CloseHandle(w.go);
            if (w.done) CloseHandle(w.done);
            w = Worker();
            break;
        }
        ++workers_;
    }
}

Crew::~Crew()
{
    for (int i = 0; i < workers_; ++i) {
        w_[i].stop = true;
        SetEvent(w_[i].go);
    }
    for (int i = 0; i < workers_; ++i) {
        WaitForSingleObject(w_[i].thread, INFINITE);
        CloseHandle(w_[i].thread);
        CloseHandle(w_[i].go);
        CloseHandle(w_[i].done);
    }
}

void Crew::Run(Part *parts, int count)
{
    HANDLE done[kMaxBands];
    int started = 0;
    for (int i = 0; i + 1 < count; ++i) {
        w_[i].part = parts[i];
        SetEvent(w_[i].go);
        done[started++] = w_[i].done;
    }
    if (count > 0) parts[count - 1].run(parts[count - 1].fn, parts[count - 1].part, parts[count - 1].begin, parts[count - 1].end);
    if (started) WaitForMultipleObjects(DWORD(started), done, TRUE, INFINITE);
}
