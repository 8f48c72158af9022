// RunBands — the first step of RegionBuilder: horizontal runs, row by row,
// into rectangles. Runs of one row that repeat the previous row's runs on
// the line right below it extend one band instead of adding rectangles, so
// a shape of straight sides gives few rectangles whatever its height. Plain
// arithmetic over the caller's types (the library's LONG and tracked
// buffers; int32_t and plain memory when fuzzed natively).
//
// Invariant: row_ holds the runs of row rowY_ not yet handed to the band
// (rowRuns_ of them, each x0 < x1); band_ holds the runs of rows
// bandTop_..bandBottom_ - 1 not yet put out (bandRuns_ of them). Once
// failed_ is set nothing more is put out.
//
// The loops read the members through locals: their stores through Coord
// pointers (and the sink's own) could otherwise alias them, strict aliasing
// being off, and each run would reload them.
#ifndef ZAR_RUNBANDS_H
#define ZAR_RUNBANDS_H

#include <stddef.h>

namespace view {

// Coord: a 32-bit signed integer. Buffer<T>: Grow(n) keeping the contents
// (false when out of memory), Data(), operator[]. Sink: bool Put(left, top,
// right, bottom), false when it can take no more.
template <typename Coord, template <typename> class Buffer, class Sink> class RunBands {
public:
    explicit RunBands(Sink &sink) : sink_(sink) {}
    RunBands(const RunBands &) = delete;
    RunBands &operator=(const RunBands &) = delete;

    bool Ready() const { return !failed_; }
    // A non-empty run was added since the last Reset.
    bool Added() const { return added_; }
    // Forgets the runs not yet put out and any failure.
    void Reset()
    {
        rowRuns_ = bandRuns_ = 0;
        added_ = failed_ = false;
    }

    // Runs of row y: x0 = runs[i * stride], x1 = runs[i * stride + 1]
    // (exclusive); empty runs are skipped.
    void AddRow(Coord y, const Coord *runs, int count, int stride)
    {
        if (failed_) return;
        // Same runs as the pending band, on the line right below it: grow the band.
        if (bandRuns_ && y == bandBottom_) {
            const Coord *band = band_.Data();
            const int bandRuns = bandRuns_;
            int i = 0, k = 0;
            for (; i < count; ++i) {
                Coord x0 = runs[i * stride], x1 = runs[i * stride + 1];
                if (x0 >= x1) continue;
                if (k >= bandRuns || band[2 * k] != x0 || band[2 * k + 1] != x1) break;
                ++k;
            }
            if (i == count && k == bandRuns) {
                ++bandBottom_;
                return;
            }
        }
        FlushBand();
        if (!band_.Grow(size_t(count) * 2 + 2)) {
            failed_ = true;
            return;
        }
        Coord *band = band_.Data();
        int k = 0;
        for (int i = 0; i < count; ++i) {
            Coord x0 = runs[i * stride], x1 = runs[i * stride + 1];
            if (x0 >= x1) continue;
            band[2 * k] = x0;
            band[2 * k + 1] = x1;
            ++k;
        }
        if (k) added_ = true;
        bandRuns_ = k;
        bandTop_ = y;
        bandBottom_ = y + 1;
    }

    // One run [x0, x1) of row y; consecutive runs of one row are gathered
    // and handed on as AddRow.
    void AddRun(Coord y, Coord x0, Coord x1)
    {
        if (failed_ || x0 >= x1) return;
        if (rowRuns_ && y != rowY_) CloseRow();
        if (!row_.Grow(size_t(rowRuns_) * 2 + 2)) {
            failed_ = true;
            return;
        }
        rowY_ = y;
        row_[2 * rowRuns_] = x0;
        row_[2 * rowRuns_ + 1] = x1;
        ++rowRuns_;
    }

    // The gathered runs of the open row into the band.
    void CloseRow()
    {
        if (!rowRuns_) return;
        AddRow(rowY_, row_.Data(), rowRuns_, 2);
        rowRuns_ = 0;
    }

    // The pending band out as rectangles. Kept out of line: inlined into
    // AddRow, the sink's rectangle stores burden every row's band test with
    // their registers and stack frame (2% of a large polygon region on x86).
    __attribute__((noinline)) void FlushBand()
    {
        const Coord *band = band_.Data();
        const int bandRuns = bandRuns_;
        const Coord top = bandTop_, bottom = bandBottom_;
        Sink &sink = sink_;
        bool ok = !failed_;
        for (int k = 0; k < bandRuns && ok; ++k) ok = sink.Put(band[2 * k], top, band[2 * k + 1], bottom);
        if (!ok) failed_ = true;
        bandRuns_ = 0;
    }

private:
    Sink &sink_;
    Buffer<Coord> row_;  // x0, x1 pairs of row rowY_
    int rowRuns_ = 0;
    Coord rowY_ = 0;
    Buffer<Coord> band_; // x0, x1 pairs of the pending band
    int bandRuns_ = 0;
    Coord bandTop_ = 0, bandBottom_ = 0;
    bool added_ = false;
    bool failed_ = false;
};

} // namespace view

#endif
