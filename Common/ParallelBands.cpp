// How many parts a step takes (see the header).
#include "ParallelBands.h"

int BandsFor(size_t cells)
{
    const int use = WorkerUse();
    if (use == WORKERS_OFF) return 1;
    size_t parts = use == WORKERS_ALWAYS ? size_t(kMaxBands) : cells >> 21;
    const size_t workers = size_t(WorkerCount());
    if (parts > workers) parts = workers;
    if (parts > kMaxBands) parts = kMaxBands;
    return parts < 1 ? 1 : int(parts);
}
