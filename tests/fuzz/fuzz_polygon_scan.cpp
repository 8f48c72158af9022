// The polygon scan (PolygonScan.h) over random polygons in either fill mode,
// with the limits ViewRegionFromPolygon puts on its input (coordinates
// within +-2^27, a budget of edge rows). Checks every row's runs to be
// sorted, disjoint and non-empty, each row to come once in ascending order,
// the work to stay within the edge rows (a row per live edge at most, a run
// per two crossings), every row's runs against the runs worked out here
// from each edge's exact crossing (wide polygons take the scan's sorted
// path, narrow ones its column table), and for polygons inside a 64 x 64
// box every pixel against GDI's pixel rule itself, both in exact integer
// arithmetic. Allocation failures are injected too: the scan then says so.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "PolygonScan.h"

long fuzzAllocationsLeft = -1;

namespace {

struct Point {
    int32_t x, y;
};

struct Rows {
    int64_t lastY = INT64_MIN;
    long long rows = 0, runs = 0;
    bool failAtRow = false;
    long long failRow = -1;
    std::vector<std::vector<int32_t>> grid; // small polygons: runs per row
    int32_t gridTop = 0;
    std::map<int32_t, std::vector<int32_t>> all; // every non-empty row's runs
    bool Ready() const { return !(failRow >= 0 && rows > failRow); }
    void AddRow(int32_t y, const int32_t *r, int count, int stride)
    {
        FUZZ_CHECK(y > lastY, "row %d after row %lld", y, (long long)lastY);
        lastY = y;
        ++rows;
        runs += count;
        for (int i = 0; i < count; ++i) {
            const int32_t x0 = r[i * stride], x1 = r[i * stride + 1];
            FUZZ_CHECK(x0 < x1, "empty run %d..%d on row %d", x0, x1, y);
            if (i) FUZZ_CHECK(r[(i - 1) * stride + 1] < x0, "runs out of order or touching on row %d", y);
            if (!grid.empty() && y - gridTop >= 0 && y - gridTop < int32_t(grid.size()))
                grid[size_t(y - gridTop)].insert(grid[size_t(y - gridTop)].end(), {x0, x1});
            all[y].insert(all[y].end(), {x0, x1});
        }
    }
};

// GDI's rule for corner (x, y): an edge crosses row y when
// min(y0, y1) <= y < max(y0, y1); the corner lies past the crossing when
// x >= x0 + (y - y0)(x1 - x0)/(y1 - y0), that is, with (x0, y0) the upper
// end, (x - x0)(y1 - y0) >= (y - y0)(x1 - x0).
// Edge i of the polygon when it crosses row y: its upper end a, lower end b
// and direction (+1 drawn downwards).
bool CrossingEdge(const std::vector<Point> &p, size_t i, int64_t y, Point *a, Point *b, int *dir)
{
    *a = p[i], *b = p[(i + 1) % p.size()];
    if (a->y == b->y) return false;
    *dir = a->y < b->y ? 1 : -1;
    if (a->y > b->y) std::swap(*a, *b);
    return y >= a->y && y < b->y;
}

bool Inside(const std::vector<Point> &p, bool alternate, int64_t x, int64_t y)
{
    long long sum = 0;
    Point a, b;
    int dir;
    for (size_t i = 0; i < p.size(); ++i)
        if (CrossingEdge(p, i, y, &a, &b, &dir) && (x - a.x) * (int64_t(b.y) - a.y) >= (y - a.y) * (int64_t(b.x) - a.x))
            sum += dir;
    return alternate ? (sum & 1) != 0 : sum != 0;
}

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The runs of row y from the rule: each crossing edge's column
// c = ceil(x0 + (y - y0)(x1 - x0)/(y1 - y0)) with its direction, sorted,
// then swept; the pixels of [c_i, c_j) are inside where the sum says so.
std::vector<int32_t> RowRuns(const std::vector<Point> &p, bool alternate, int64_t y)
{
    std::vector<std::pair<int64_t, int>> crossings;
    Point a, b;
    int dir;
    for (size_t i = 0; i < p.size(); ++i) {
        if (!CrossingEdge(p, i, y, &a, &b, &dir)) continue;
        const int64_t dy = int64_t(b.y) - a.y, num = int64_t(a.x) * dy + (y - a.y) * (int64_t(b.x) - a.x);
        crossings.push_back({-FloorDiv(-num, dy), dir});
    }
    std::sort(crossings.begin(), crossings.end());
    std::vector<int32_t> runs;
    long long sum = 0;
    for (size_t i = 0; i < crossings.size();) {
        const int64_t c = crossings[i].first;
        const bool was = alternate ? (sum & 1) != 0 : sum != 0;
        for (; i < crossings.size() && crossings[i].first == c; ++i) sum += crossings[i].second;
        const bool is = alternate ? (sum & 1) != 0 : sum != 0;
        if (!was && is) runs.push_back(int32_t(c));
        if (was && !is) runs.push_back(int32_t(c));
    }
    return runs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.U8();
    const bool alternate = mode & 1, small = mode & 2;
    // Wide polygons take the sorted path, narrow ones the column table.
    const int xBits = small ? 5 : int(in.In(0, 27)), yBits = small ? 5 : int(in.In(0, 12));
    const int count = int(in.In(0, 200));
    std::vector<Point> p;
    for (int i = 0; i < count; ++i) {
        int32_t x = int32_t(in.In(-(int64_t(1) << xBits), int64_t(1) << xBits));
        int32_t y = int32_t(in.In(-(int64_t(1) << yBits), int64_t(1) << yBits));
        if (small) x += 16, y += 16; // inside (-16, -16) .. (48, 48)
        p.push_back({x, y});
    }
    long long edgeRows = 0;
    for (size_t i = 0; i < p.size(); ++i) edgeRows += llabs(int64_t(p[i].y) - p[(i + 1) % p.size()].y);
    if (edgeRows > 2000000) return 0; // one input stays quick
    const long allocations = in.U8() < 16 ? long(in.In(0, 8)) : -1;
    Rows rows;
    if (in.U8() < 8) rows.failRow = in.In(0, 64);
    if (small && allocations < 0 && rows.failRow < 0) {
        rows.grid.assign(66, {});
        rows.gridTop = -17;
    }
    fuzzAllocationsLeft = allocations;
    view::PolygonScan<int32_t, Point, FuzzBuffer> scan(alternate);
    const bool ok = scan.Edges(p.data(), count) && scan.Scan(rows);
    fuzzAllocationsLeft = -1;
    if (allocations < 0 && rows.failRow < 0) FUZZ_CHECK(ok, "scan failed with memory to spare");
    if (!ok) return 0;
    FUZZ_CHECK(rows.rows <= edgeRows, "%lld rows from %lld edge rows", rows.rows, edgeRows);
    FUZZ_CHECK(2 * rows.runs <= edgeRows, "%lld runs from %lld edge rows", rows.runs, edgeRows);
    if (allocations >= 0 || rows.failRow >= 0) return 0;
    int64_t top = 0, bottom = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (i == 0 || p[i].y < top) top = p[i].y;
        if (i == 0 || p[i].y > bottom) bottom = p[i].y;
    }
    if ((bottom - top) * int64_t(p.size()) <= 1000000) {
        size_t rowsWithRuns = 0;
        for (int64_t y = top; y < bottom; ++y) {
            const std::vector<int32_t> want = RowRuns(p, alternate, y);
            if (want.empty()) continue;
            ++rowsWithRuns;
            auto it = rows.all.find(int32_t(y));
            FUZZ_CHECK(it != rows.all.end() && it->second == want, "row %lld: %zu run ends, the rule has %zu",
                       (long long)y, it == rows.all.end() ? size_t(0) : it->second.size(), want.size());
        }
        FUZZ_CHECK(rowsWithRuns == rows.all.size(), "%zu rows with runs, the rule has %zu", rows.all.size(),
                   rowsWithRuns);
    }
    if (rows.grid.empty()) return 0;
    for (int32_t y = -17; y < 49; ++y) {
        const std::vector<int32_t> &r = rows.grid[size_t(y + 17)];
        size_t k = 0;
        for (int32_t x = -17; x < 49; ++x) {
            while (k < r.size() && r[k + 1] <= x) k += 2;
            const bool scanned = k < r.size() && r[k] <= x;
            FUZZ_CHECK(scanned == Inside(p, alternate, x, y), "pixel (%d, %d): scan %d, rule %d", x, y, scanned,
                       !scanned);
        }
    }
    return 0;
}
