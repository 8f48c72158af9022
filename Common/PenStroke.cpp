// PenStroke: the path and the dab at a path distance.
#include "PenStroke.h"

#include <cmath>

// A mouse has no pressure: slow movement presses fully, fast movement
// lightens to half (thinning by speed).
double PenSimulatedPressure(double speedInput) { return 1.0 - 0.5 * speedInput; }

void PenStroke::Append(double x, double y)
{
    PathPoint p;
    p.x = x, p.y = y;
    if (count_) {
        const double dx = x - At(count_ - 1).x, dy = y - At(count_ - 1).y;
        p.s = At(count_ - 1).s + std::sqrt(dx * dx + dy * dy);
    } else {
        p.s = 0;
    }
    p.pressure = pressure_;
    p.tilt = tilt_;
    p.speed = speedInput_;
    path_[(first_ + count_) % kPath] = p;
    ++count_;
}

namespace {

inline double Fraction(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

double Input(const PenCurve &c, double pressure, double speed, double tilt)
{
    switch (c.input) {
    case kPenInputPressure: return c.At(pressure);
    case kPenInputSpeed: return c.At(speed);
    case kPenInputTilt: return c.At(tilt);
    default: return 1.0;
    }
}

} // namespace

// The dab at path distance s; end is the path's final length, or below 0
// while it is not known (no end taper yet). False when s lies beyond the
// path.
bool PenStroke::DabAt(double s, double end, const PenSettings &set, PenDab *dab, double *spacing) const
{
    if (count_ == 0) return false;
    int k = 0;
    // The last point at or before s (at the path's end, its final point).
    while (k + 1 < count_ && At(k + 1).s <= s) ++k;
    const PathPoint &a = At(k);
    const PathPoint &b = k + 1 < count_ ? At(k + 1) : a;
    const double span = b.s - a.s, f = span > 0 ? Fraction((s - a.s) / span) : 1.0;
    const double pressure = a.pressure + (b.pressure - a.pressure) * f;
    const double speed = a.speed + (b.speed - a.speed) * f;
    const double tilt = a.tilt + (b.tilt - a.tilt) * f;
    double size = set.diameter * Input(set.size, pressure, speed, tilt);
    if (set.taperStart > 0 && s < set.taperStart) size *= s / set.taperStart;
    if (set.taperEnd > 0 && end >= 0 && end - s < set.taperEnd) size *= end > s ? (end - s) / set.taperEnd : 0.0;
    double opacity = set.opacity * Input(set.alpha, pressure, speed, tilt);
    if (set.fadeDistance > 0) opacity *= Fraction(1.0 - s / (2 * set.fadeDistance));
    double step = set.spacingPercent > 0 ? size * set.spacingPercent / 100.0 : set.spacing;
    step *= Input(set.space, pressure, speed, tilt);
    // Dabs closer than a quarter pixel add nothing a picture shows.
    if (!(step >= 0.25)) step = 0.25;
    // At a path point itself, exactly there (the stroke ends on the pen).
    dab->x = f >= 1 ? b.x : f <= 0 ? a.x : a.x + (b.x - a.x) * f;
    dab->y = f >= 1 ? b.y : f <= 0 ? a.y : a.y + (b.y - a.y) * f;
    dab->diameter = size;
    dab->opacity = opacity;
    dab->overlap = size / step > 1 ? size / step : 1;
    dab->hardness = set.hardness * Input(set.hard, pressure, speed, tilt);
    *spacing = step;
    return true;
}
