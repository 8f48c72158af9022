// Pen samples to dabs (PenStroke.h, with the stabiliser and the curves) for
// any samples and settings: every dab finite, its size within the tip's,
// its opacity 0..1 and its overlap at least 1; a stroke flagged to end
// places its last dab on the pen's last point; and the same samples fed to
// a second stroke give the same dabs.
#include <cmath>
#include <vector>

#include "FuzzInput.h"
#include "PenStroke.h"

long fuzzAllocationsLeft = -1;

namespace {

PenCurve CurveFrom(FuzzInput &in)
{
    PenCurve c;
    const uint32_t head = in.U8() % 4 | (in.U8() % 9) << 8;
    uint32_t points[4];
    for (uint32_t &p : points) p = in.U32();
    c.Unpack(head, points); // an invalid one stays off
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    PenSettings set;
    set.diameter = 1 + in.U8();
    set.opacity = in.U8() / 255.0;
    set.hardness = in.U8() % 40;
    set.spacing = 1 + in.U16() % 1000;
    set.spacingPercent = in.U16() % 1001;
    set.taperStart = in.U16() % 600;
    set.taperEnd = in.U16() % 600;
    set.fadeDistance = in.U16() % 2000;
    set.speedScale = (1 + in.U16() % 1000) / 100.0;
    set.stabiliser = in.U8() % 3;
    set.stabiliserAmount = in.U16() % 300;
    set.size = CurveFrom(in), set.alpha = CurveFrom(in), set.hard = CurveFrom(in), set.space = CurveFrom(in);
    std::vector<PenSampleIn> samples;
    const int n = 1 + in.U8() % 48;
    uint32_t time = in.U32();
    for (int i = 0; i < n; ++i) {
        PenSampleIn s;
        s.x = double(int(in.U16() % 512) - 256) + in.U8() / 256.0;
        s.y = double(int(in.U16() % 512) - 256) + in.U8() / 256.0;
        s.pressure = in.U8() % 5 == 0 ? -1 : in.U8() / 255.0;
        s.tilt = in.U8() / 255.0;
        time += in.U8() % 40;
        s.time = time;
        const uint8_t f = in.U8();
        s.first = i == 0 || f % 17 == 0;
        s.last = i == n - 1 || f % 19 == 0;
        samples.push_back(s);
    }
    std::vector<PenDab> dabs[2];
    for (int run = 0; run < 2; ++run) {
        static PenStroke stroke[2];
        stroke[run].Reset();
        for (const PenSampleIn &s : samples) {
            stroke[run].Feed(s, set, [&](const PenDab &d) {
                dabs[run].push_back(d);
                FUZZ_CHECK(std::isfinite(d.x) && std::isfinite(d.y), "dab at %g, %g", d.x, d.y);
                FUZZ_CHECK(d.diameter >= 0 && d.diameter <= set.diameter + 1e-9, "size %g", d.diameter);
                FUZZ_CHECK(d.opacity >= 0 && d.opacity <= 1, "opacity %g", d.opacity);
                FUZZ_CHECK(d.overlap >= 1 && std::isfinite(d.overlap), "overlap %g", d.overlap);
                FUZZ_CHECK(dabs[run].size() < 4000000, "too many dabs");
                return true;
            });
            if (run == 0 && s.last && !dabs[0].empty()) {
                const PenDab &d = dabs[0].back();
                FUZZ_CHECK(d.x == s.x && d.y == s.y, "the stroke ends at %g, %g, the pen at %g, %g", d.x, d.y, s.x,
                           s.y);
            }
        }
    }
    FUZZ_CHECK(dabs[0].size() == dabs[1].size(), "%zu dabs, then %zu", dabs[0].size(), dabs[1].size());
    for (size_t i = 0; i < dabs[0].size(); ++i)
        FUZZ_CHECK(dabs[0][i].x == dabs[1][i].x && dabs[0][i].y == dabs[1][i].y &&
                       dabs[0][i].diameter == dabs[1][i].diameter && dabs[0][i].opacity == dabs[1][i].opacity,
                   "dab %zu differs", i);
    return 0;
}
