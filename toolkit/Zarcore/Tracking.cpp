// Object tracking. Two tables: objects registered by the library and the
// kernel (kinds 3..7, keyed by pointer), and handles made by the Core*
// wrappers (GDI 16, USER 17). A region made by a wrapper and then registered
// as kind 3 lives in both. Misuse is counted, never ignored.
#include <unordered_map>

#include "CoreInternal.h"

namespace {

struct Entry {
    int kind;
    int line;
    const wchar_t *file;
};

struct Tables {
    CRITICAL_SECTION lock;
    std::unordered_map<const void *, Entry> objects;
    std::unordered_map<const void *, Entry> handles;
    int counts[32] = {};
    int errors = 0;
    Tables() { InitializeCriticalSection(&lock); }
    ~Tables() { DeleteCriticalSection(&lock); }
};

Tables &T()
{
    static Tables tables;
    return tables;
}

struct Locked {
    Locked() { EnterCriticalSection(&T().lock); }
    ~Locked() { LeaveCriticalSection(&T().lock); }
};

bool ValidKind(int kind) { return kind > 0 && kind < 32; }

} // namespace

namespace core {

void CountTrackingError()
{
    Locked l;
    ++T().errors;
}

void TrackHandle(int kind, const void *handle, int line, const wchar_t *file)
{
    if (!handle) return;
    Locked l;
    auto inserted = T().handles.emplace(handle, Entry{kind, line, file});
    if (!inserted.second) {
        ++T().errors;
        return;
    }
    ++T().counts[kind];
}

bool UntrackHandle(int kind, const void *handle)
{
    Locked l;
    auto it = T().handles.find(handle);
    if (it == T().handles.end() || it->second.kind != kind) return false;
    T().handles.erase(it);
    --T().counts[kind];
    return true;
}

} // namespace core

int WINAPI CoreTrackObject(int kind, const void *object, int line, const wchar_t *file)
{
    Locked l;
    if (!object || !ValidKind(kind) || kind >= CORE_KIND_GDI) {
        ++T().errors;
        return 0;
    }
    if (!T().objects.emplace(object, Entry{kind, line, file}).second) {
        ++T().errors;
        return 0;
    }
    ++T().counts[kind];
    return 1;
}

int WINAPI CoreUntrackObject(int kind, const void *object, int, const wchar_t *)
{
    Locked l;
    auto it = T().objects.find(object);
    if (it == T().objects.end() || it->second.kind != kind) {
        ++T().errors;
        return 0;
    }
    T().objects.erase(it);
    --T().counts[kind];
    return 1;
}

int WINAPI CoreTrackedCount(int kind)
{
    Locked l;
    if (kind == CORE_KIND_ALL) return int(T().objects.size());
    return ValidKind(kind) ? T().counts[kind] : 0;
}

int WINAPI CoreTrackingErrors(void)
{
    Locked l;
    return T().errors;
}

int WINAPI CoreEnumTracked(CoreTrackVisitor visit, void *user)
{
    Locked l;
    int n = 0;
    for (auto *table : {&T().objects, &T().handles})
        for (auto &kv : *table) {
            if (visit) visit(kv.second.kind, kv.first, kv.second.line, kv.second.file, user);
            ++n;
        }
    return n;
}

// Regions registered as kind 3 are usually deleted through CoreDeleteObject;
// this lets the wrapper end that registration too.
namespace core {
bool UntrackObjectIfPresent(int kind, const void *object)
{
    Locked l;
    auto it = T().objects.find(object);
    if (it == T().objects.end() || it->second.kind != kind) return false;
    T().objects.erase(it);
    --T().counts[kind];
    return true;
}
} // namespace core
