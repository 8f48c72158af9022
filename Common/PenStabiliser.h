// PenStabiliser — smooths the pen's path as samples arrive, with no timer:
// every output follows from the samples fed so far, so the same samples
// give the same path however they are grouped into calls. Pure arithmetic
// (no Win32), fuzzed natively.
//
// Modes:
//   kOff       the pen's own points;
//   kWeighted  a local quadratic fit of the recent samples against their
//              path distance, each weighted by a Gaussian of its distance
//              back from the newest (sigma = amount pixels), evaluated at
//              the newest: on a straight line or a gentle curve it does
//              not trail behind the pen as a weighted mean does, which is
//              where its lower jitter at equal lag comes from;
//   kString    a dead zone: the point stays until the pen is more than
//              amount pixels away, then is pulled along behind it at that
//              distance ("lazy string").
// Finish() gives the pen's last point, so a stroke ends where the pen
// lifted.
#ifndef ZAR_PEN_STABILISER_H
#define ZAR_PEN_STABILISER_H

struct PenStabiliser {
    enum Mode { kOff = 0, kWeighted = 1, kString = 2 };
    static const int kHistory = 256; // samples the fit may reach back over

    void Start(int mode, double amount);
    // Feeds the pen's point; *x, *y get the smoothed point. False when the
    // smoothed point did not move (the string mode inside its dead zone).
    bool Feed(double px, double py, double *x, double *y);
    // The pen's last point; false when the path already ends there.
    bool Finish(double *x, double *y) const;

private:
    int mode_ = kOff;
    double amount_ = 0;
    // Ring of the recent pen points and the path distance at each.
    double hx_[kHistory], hy_[kHistory], hs_[kHistory];
    int count_ = 0, head_ = 0; // head_: index of the newest
    double outX_ = 0, outY_ = 0;
    bool started_ = false;
    void Fit(double *x, double *y) const;
};

// The weighted fit's normal equations over the history (the ring of
// PenStabiliser's samples, newest at head, sigma its amount): m = sum of
// w b b^T, bx = sum of w b x, by = sum of w b y, b = (1, s, s^2), each
// sample weighted by w = e^(-s^2 / (2 sigma^2)) of its path distance s back
// from the newest, up to 3 sigma. SumPenFitAlone is the plain loop, the
// reference; SumPenFit gives the same doubles, faster.
struct PenFitHistory {
    const double *x, *y, *s;
    int head, count;
    double sigma;
};
struct PenFitSums {
    double m[3][3], bx[3], by[3];
};
void SumPenFitAlone(const PenFitHistory &h, PenFitSums *out);
void SumPenFit(const PenFitHistory &h, PenFitSums *out);

#endif
