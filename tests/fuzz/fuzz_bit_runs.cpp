// The runs of a selection row (BitRuns.h) against the row read bit by bit:
// every maximal run of set bits inside [from, to), in increasing x, cut at
// from and to, none empty; the row is exactly as many words as reach `to`
// (heap memory, so that a read past it is caught), with any bits past `to`.
#include <vector>

#include "BitRuns.h"
#include "FuzzInput.h"

long fuzzAllocationsLeft = -1;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int to = int(in.In(0, 32 * 12)), from = int(in.In(0, to));
    const size_t words = size_t(to + 31) / 32;
    std::vector<uint32_t> storage(words ? words : 1);
    for (size_t i = 0; i < words; ++i) {
        // Long runs across words as well as noise.
        const uint8_t kind = in.U8() % 4;
        storage[i] = kind == 0 ? 0 : kind == 1 ? ~0u : in.U32();
    }
    const uint32_t *row = words ? storage.data() : nullptr;
    std::vector<int> got;
    if (row) ForEachRun(row, from, to, [&](int x0, int x1) { got.insert(got.end(), {x0, x1}); });
    std::vector<int> want;
    for (int x = from; x < to;) {
        if (!((row[x >> 5] >> (x & 31)) & 1)) {
            ++x;
            continue;
        }
        int end = x;
        while (end < to && ((row[end >> 5] >> (end & 31)) & 1)) ++end;
        want.insert(want.end(), {x, end});
        x = end;
    }
    FUZZ_CHECK(got == want, "%zu run ends from %d..%d, the bits give %zu", got.size(), from, to, want.size());
    return 0;
}
