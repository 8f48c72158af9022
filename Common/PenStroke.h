// PenStroke — from pen samples to dabs: the stabiliser, the dynamics
// curves, the spacing by each dab's own size, the tapers and the fade. Pure
// arithmetic (no Win32), fuzzed natively; every dab follows from the
// samples fed since the stroke began, one at a time, so the same samples
// give the same dabs however they are grouped into calls.
//
// Positions are continuous target coordinates (pixel (i, j) covers
// [i, i + 1) x [j, j + 1)). A dab lies at a path distance; the first at 0,
// each next one a spacing further, the spacing taken from the size of the
// dab just placed. While an end taper is set, the dabs of the last taperEnd
// pixels of path wait until the pen has gone that much further or the
// stroke ends, since their size depends on their distance to the end.
#ifndef ZAR_PEN_STROKE_H
#define ZAR_PEN_STROKE_H

#include <stdint.h>

#include <cmath>

#include "PenCurve.h"
#include "PenStabiliser.h"

// The brush's settings as the pen stroke reads them.
struct PenSettings {
    double diameter = 1;    // at factor 1, target pixels
    double opacity = 1;     // 0..1
    double hardness = 1;    // the ramp's k
    double spacing = 1;     // target pixels, when spacingPercent is 0
    double spacingPercent = 0;
    double taperStart = 0, taperEnd = 0; // path pixels
    double fadeDistance = 0;
    double speedScale = 2; // pixels per millisecond at speed input 1
    int stabiliser = PenStabiliser::kOff;
    double stabiliserAmount = 0;
    PenCurve size, alpha, hard, space;
};

struct PenSampleIn {
    double x = 0, y = 0;
    double pressure = -1; // 0..1, or below 0 when the sample has none
    double tilt = 0;      // 0 upright .. 1 flat
    uint32_t time = 0;    // milliseconds, wrapping
    bool first = false, last = false;
};

struct PenDab {
    double x, y;      // centre
    double diameter;  // target pixels
    double opacity;   // 0..1, the set opacity this dab carries
    double overlap;   // dabs over a point of the centre line (>= 1)
    double hardness;
};

struct PenStroke {
    static const int kPath = 2048; // path points kept for the walk

    bool Active() const { return active_; }
    // Feeds one sample; emit(const PenDab &) gets each dab it places, and
    // returns false to stop (the host freed the handle): Feed then returns
    // false as well and the stroke is over.
    template <typename Emit> bool Feed(const PenSampleIn &s, const PenSettings &set, Emit &&emit);
    // Ends the stroke: the rest of the path, up to the pen's last point.
    template <typename Emit> bool End(const PenSettings &set, Emit &&emit);
    void Reset() { active_ = false; }

private:
    struct PathPoint {
        double x, y, s; // position and path distance
        double pressure, speed, tilt;
    };
    bool active_ = false;
    PenStabiliser stabiliser_;
    PathPoint path_[kPath];
    int first_ = 0, count_ = 0; // ring: oldest at first_
    double nextAt_ = 0;         // path distance of the next dab
    double lastDabAt_ = -1;
    // Raw samples: the last one, the filtered speed and time.
    double rawX_ = 0, rawY_ = 0, speed_ = 0;
    uint32_t time_ = 0;
    double pressure_ = 1, tilt_ = 0, speedInput_ = 0;

    const PathPoint &At(int k) const { return path_[(first_ + k) % kPath]; }
    void Append(double x, double y);
    bool DabAt(double s, double end, const PenSettings &set, PenDab *dab, double *spacing) const;
    template <typename Emit> bool Walk(double upTo, double end, const PenSettings &set, Emit &&emit);
};

// Inputs and outputs the templates need, in PenStroke.cpp.
double PenSimulatedPressure(double speedInput);

template <typename Emit> bool PenStroke::Walk(double upTo, double end, const PenSettings &set, Emit &&emit)
{
    while (count_ > 0 && nextAt_ <= upTo) {
        PenDab dab;
        double spacing = 1;
        if (!DabAt(nextAt_, end, set, &dab, &spacing)) break;
        lastDabAt_ = nextAt_;
        nextAt_ += spacing;
        if (!emit(dab)) return false;
        // Drop the path behind the next dab, keeping its segment's start.
        while (count_ > 1 && At(1).s <= nextAt_) {
            first_ = (first_ + 1) % kPath;
            --count_;
        }
    }
    return true;
}

template <typename Emit> bool PenStroke::Feed(const PenSampleIn &s, const PenSettings &set, Emit &&emit)
{
    if (s.first || !active_) {
        if (active_ && !End(set, emit)) return false;
        active_ = true;
        stabiliser_.Start(set.stabiliser, set.stabiliserAmount);
        first_ = count_ = 0;
        nextAt_ = 0;
        lastDabAt_ = -1;
        speed_ = 0;
        time_ = s.time;
        rawX_ = s.x, rawY_ = s.y;
    }
    // Speed: the distance over the time since the last sample, filtered
    // with a time constant of 20 ms so that one early or late sample does
    // not jolt it.
    const uint32_t dt = s.time - time_;
    const double d = count_ ? (s.x - rawX_) * (s.x - rawX_) + (s.y - rawY_) * (s.y - rawY_) : 0;
    if (dt > 0) {
        const double v = std::sqrt(d) / dt, k = dt >= 20 ? 1.0 : dt / 20.0;
        speed_ += (v - speed_) * k;
    }
    time_ = s.time;
    rawX_ = s.x, rawY_ = s.y;
    const double speedInput = set.speedScale > 0 ? (speed_ / set.speedScale > 1 ? 1 : speed_ / set.speedScale) : 0;
    pressure_ = s.pressure >= 0 ? s.pressure : PenSimulatedPressure(speedInput);
    tilt_ = s.tilt;
    double x, y;
    if (stabiliser_.Feed(s.x, s.y, &x, &y)) {
        if (count_ == kPath && !Walk(At(1).s, -1, set, emit)) return false;
        if (count_ == kPath) { // the walk could not move on: drop the oldest point
            first_ = (first_ + 1) % kPath;
            --count_;
        }
        speedInput_ = speedInput;
        Append(x, y);
    }
    const double length = At(count_ - 1).s;
    if (!Walk(length - set.taperEnd, -1, set, emit)) return false;
    if (s.last) return End(set, emit);
    return true;
}

template <typename Emit> bool PenStroke::End(const PenSettings &set, Emit &&emit)
{
    if (!active_) return true;
    active_ = false;
    double x, y;
    if (stabiliser_.Finish(&x, &y)) Append(x, y);
    if (count_ == 0) return true;
    const double length = At(count_ - 1).s;
    if (!Walk(length, length, set, emit)) return false;
    // The stroke reaches the pen's last point.
    if (lastDabAt_ < length) {
        PenDab dab;
        double spacing;
        nextAt_ = length;
        if (DabAt(length, length, set, &dab, &spacing) && !emit(dab)) return false;
    }
    return true;
}

#endif
