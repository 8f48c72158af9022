// The labelled search's component (RunLabels.h), as the colour search runs
// it: random bit images up to 160 x 48 (noise, stripes, mazes of words),
// split into random bands, labelled band by band, joined at the band edges,
// and cut to the seed's component. The result must be exactly the
// 4-connected component of the seed found by a plain flood written here,
// its box the component's box, and the count of components (runs less the
// joins) the flood's count; the work per input stays within the runs (every
// join joins two components, so there are fewer joins than runs).
#include <vector>

#include "FuzzInput.h"
#include "RunLabels.h"

long fuzzAllocationsLeft = -1;

namespace {

struct Image {
    int width, height, words;
    std::vector<uint32_t> bits;
    bool At(int x, int y) const { return (bits[size_t(y) * words + (x >> 5)] >> (x & 31)) & 1; }
};

// Labels every pixel's 4-connected component by a plain flood; returns the
// number of components.
int Components(const Image &im, std::vector<int> &label)
{
    label.assign(size_t(im.width) * im.height, -1);
    int n = 0;
    std::vector<int> stack;
    for (int start = 0; start < im.width * im.height; ++start) {
        if (label[size_t(start)] >= 0 || !im.At(start % im.width, start / im.width)) continue;
        label[size_t(start)] = n;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back(), x = p % im.width, y = p / im.width;
            stack.pop_back();
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &q : next) {
                if (q[0] < 0 || q[0] >= im.width || q[1] < 0 || q[1] >= im.height) continue;
                const int i = q[1] * im.width + q[0];
                if (label[size_t(i)] >= 0 || !im.At(q[0], q[1])) continue;
                label[size_t(i)] = n;
                stack.push_back(i);
            }
        }
        ++n;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Image im;
    im.width = int(in.In(1, 160));
    im.height = int(in.In(1, 48));
    im.words = (im.width + 31) / 32;
    im.bits.assign(size_t(im.words) * im.height, 0);
    const uint8_t style = in.U8();
    for (int y = 0; y < im.height; ++y)
        for (int i = 0; i < im.words; ++i) {
            uint32_t w = style & 1 ? in.U32() : (in.U8() & 1 ? ~0u : 0u) ^ (in.U8() < 64 ? 1u << (in.U8() & 31) : 0u);
            if ((i + 1) * 32 > im.width) w &= im.width % 32 ? (1u << (im.width % 32)) - 1 : ~0u; // clear past the width
            im.bits[size_t(y) * im.words + i] = w;
        }
    const int sx = int(in.In(0, im.width - 1)), sy = int(in.In(0, im.height - 1));
    im.bits[size_t(sy) * im.words + (sx >> 5)] |= 1u << (sx & 31); // the seed is always selected
    // Bands: random starts, ascending, the first at row 0.
    std::vector<int> starts = {0};
    for (int y = 1; y < im.height; ++y)
        if (in.U8() < 40) starts.push_back(y);
    starts.push_back(im.height);

    std::vector<int> label;
    const int components = Components(im, label);
    const Image before = im;

    std::vector<uint32_t> first(size_t(im.height) + 1, 0);
    for (int y = 0; y < im.height; ++y) first[size_t(y) + 1] = uint32_t(CountRuns(&im.bits[size_t(y) * im.words], im.words));
    for (int y = 1; y <= im.height; ++y) first[size_t(y)] += first[size_t(y) - 1];
    const uint32_t runs = first[size_t(im.height)];
    std::vector<uint32_t> parent(size_t(runs) + 1, 0);
    RunLabels labels(im.bits.data(), im.words, im.height, first.data(), parent.data());
    std::vector<int> scratch(size_t(labels.ScratchInts()) * (starts.size() - 1));
    const size_t per = size_t(labels.ScratchInts());
    unsigned long long joins = 0;
    for (size_t b = 0; b + 1 < starts.size(); ++b)
        joins += labels.LabelBand(starts[b], starts[b + 1]);
    for (size_t b = 1; b + 1 < starts.size(); ++b) joins += labels.JoinAt(starts[b]);
    FUZZ_CHECK(joins < runs, "%llu joins of %u runs", joins, runs);
    FUZZ_CHECK(runs - joins == uint64_t(components), "%llu components by the labels, %d by the flood", runs - joins,
               components);
    for (uint32_t i = 0; i < runs; ++i) FUZZ_CHECK(parent[i] <= i, "run %u's parent %u", i, parent[i]);

    const uint32_t root = labels.RootOf(labels.RunAt(sx, sy));
    int box[4] = {0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
    for (size_t b = 0; b + 1 < starts.size(); ++b)
        labels.KeepOnly(root, starts[b], starts[b + 1], scratch.data() + per * b, box);
    const int seed = label[size_t(sy) * im.width + sx];
    int want[4] = {0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const bool in = label[size_t(y) * im.width + x] == seed;
            FUZZ_CHECK(im.At(x, y) == in, "pixel (%d, %d): kept %d, in the seed's component %d (was set %d)", x, y,
                       im.At(x, y), in, before.At(x, y));
            if (!in) continue;
            if (x < want[0]) want[0] = x;
            if (y < want[1]) want[1] = y;
            if (x + 1 > want[2]) want[2] = x + 1;
            if (y + 1 > want[3]) want[3] = y + 1;
        }
    for (int k = 0; k < 4; ++k) FUZZ_CHECK(box[k] == want[k], "box side %d: %d, the component's %d", k, box[k], want[k]);
    return 0;
}
