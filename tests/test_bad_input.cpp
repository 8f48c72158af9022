// Bad input through every export, as a host's bugs produce it: for each
// pointer parameter null, an unreadable address and a record one byte too
// short (its last byte on an inaccessible page); for each handle null,
// unreadable, too short, freed and garbage; for each number 0, -1, INT_MIN,
// INT_MAX and its bounds +- 1; property records with every mask bit and
// random contents, wrong size fields, garbage bitmap pointers and handles.
// Each case checks the code, that the handle still works, that a failing
// call changed no pixel and no context state and sent no notice, that the
// callback rectangles stay inside the target, and that nothing leaked.
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "CoreTesting.h"
#include "PaintWorld.h"

namespace {

// No code is documented for the case: any result, but the rest still holds.
const int kAny = INT_MIN + 1;

// Two pages, the second inaccessible: records placed to end on it.
class GuardPage {
public:
    // The layout is two 4096-byte pages in one block: the first stays readable and writable, and a
    // touch of the second faults. Short and Unreadable both count on the boundary lying exactly at
    // base_ + 4096.
    GuardPage()
    {
        base_ = static_cast<BYTE *>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base_ + 4096, 4096, PAGE_NOACCESS, &old);
    }
    ~GuardPage() { VirtualFree(base_, 0, MEM_RELEASE); }
    // The first bytes - 1 bytes of record, placed so that its last byte
    // would be the first of the guard page.
    void *Short(const void *record, size_t bytes)
    {
        // For a RECT of 16 bytes p is base_ + 4081: 15 bytes land at 4081 to 4095 and the
        // sixteenth would be read at 4096, which faults. With a size of 1 nothing is copied and p
        // equals the address Unreadable gives. The result is usually not aligned for the record's
        // type.
        BYTE *p = base_ + 4096 - (bytes - 1);
        // The page is shared, so what an earlier call left is wiped first. A pointer from that
        // earlier call stays readable but no longer finds its record, so no more than one short
        // record holds its contents at a time.
        memset(base_, 0, 4096);
        if (record && bytes > 1) memcpy(p, record, bytes - 1);
        return p;
    }
    void *Unreadable() { return base_ + 4096; }

private:
    BYTE *base_;
};

// One page serves the whole process. It is built on first use and lives until exit, so an address
// handed to a library call stays mapped after the case that used it has ended.
GuardPage &Guard()
{
    static GuardPage page;
    return page;
}

// PointerAndNumberCases counts from kNull to kShort and uses the value as the index into the names
// below, so both lists must keep the same order. The DC-only test also picks its cases by
// searching for words of these names.
enum BadPointer { kNull, kUnreadable, kShort };
const char *const kBadPointerNames[] = {"null", "unreadable", "one byte short"};

// Storage the good pointer arguments point into, filled from the numbers.
struct Good {
    RECT rect = {};
    // Seven points cover the largest count the sweeps pass as valid. The fifth repeats the first,
    // so a count of 5 describes a closed outline.
    POINT points[7] = {{3, 3}, {20, 4}, {24, 18}, {6, 16}, {3, 3}, {10, 10}, {12, 3}};
    POINT seed = {};
    // Either filled by prepare with a region the host made, or left null as the variable an export
    // writes its result to. The cleanup in RunCase tells the two apart by comparing it with the
    // value held before the call.
    HRGN region = nullptr;
    COLORREF color = 0;
    PntTransform transform = {};
    // V_PntPickColorAlpha also borrows the first byte as its alpha output, so the contents are a
    // property record only for the property exports.
    alignas(8) BYTE record[std::max({sizeof(PntBrushProps), sizeof(PntShapeProps), sizeof(PntRegionProps),
                                      sizeof(PntFillProps), sizeof(PntTextProps)})] = {}; // the largest record
    BitmapRecord *bitmap = nullptr;
    PntMask *mask = nullptr;
    // A pen stroke of four samples, first to last.
    PntPenSample pen[4] = {{4, 4, 0.5f, 0, 0, 0, 0, PNT_PEN_FIRST | PNT_PEN_PRESSURE},
                           {12, 8, 1, 0, 0, 0, 2, PNT_PEN_PRESSURE},
                           {20, 6, 0.7f, 0, 0, 0, 4, PNT_PEN_PRESSURE},
                           {26, 14, 0.2f, 0, 0, 0, 6, PNT_PEN_PRESSURE | PNT_PEN_LAST}};
};

// One call's arguments: handle, host DC, up to two pointers, four numbers.
struct Args {
    PaintHandle *h;
    HDC hdc;
    // Slots that an export does not use stay null unless its prepare function is shared with one
    // that does.
    void *p[2];
    int n[4];
};

struct Pointer {
    const char *name;
    // nullCode is expected for a null pointer, and badCode for both the unreadable address and the
    // record one byte short.
    int nullCode, badCode;
};
struct Number {
    const char *name;
    std::vector<std::pair<int, int>> values; // value, expected code
};

// Indexed by property group: 0 brush, 1 shape, 2 region, 3 fill, 4 text. kFields further down
// follows the same order, and a new group has to be added to both.
const int kRecordSize[5] = {sizeof(PntBrushProps), sizeof(PntShapeProps), sizeof(PntRegionProps),
                             sizeof(PntFillProps), sizeof(PntTextProps)};

struct Export {
    const char *name;
    // A case replaces one of these and keeps the others, so a wrong result can be traced to a
    // single argument. Numbers not listed are 0.
    int good[4];                  // the numbers of a call that works
    // The position in the list is the slot: the entry at k is tried through Args::p[k], and the
    // number at k through Args::n[k]. Reordering the entries without changing prepare and call
    // would spoil another argument than the one named.
    std::vector<Pointer> pointers; // p[0], p[1]
    std::vector<Number> numbers;   // n[0], n[1], ...
    // Points p[] into storage filled from n[]; returns the byte counts of p[].
    std::function<void(PaintWorld &, Good &, Args &, size_t bytes[2])> prepare;
    std::function<int(const Args &)> call;
    // When false the case passes a null DC, and HandleValueCases makes no bad-DC cases for the
    // export.
    bool usesHdc;
};

// 0, -1, INT_MIN and INT_MAX with code, then the given values.
std::vector<std::pair<int, int>> Values(int code, std::vector<std::pair<int, int>> more = {})
{
    // A value in more that is already among the four defaults takes over its code, and a new one
    // is appended, so no value runs twice. Values(C, {{0, 1}, {W, C}}) gives 0 with code 1, then
    // -1, INT_MIN and INT_MAX with C, then W with C.
    std::vector<std::pair<int, int>> v = {{0, code}, {-1, code}, {INT_MIN, code}, {INT_MAX, code}};
    for (auto &m : more) {
        bool replaced = false;
        for (auto &e : v)
            if (e.first == m.first) e.second = m.second, replaced = true;
        if (!replaced) v.push_back(m);
    }
    return v;
}

const int W = PaintWorld::kWidth, H = PaintWorld::kHeight;
const int C = PNT_ERR_INVALID_PARAMETER, F = PNT_ERR_FAILED;

// The slots are left, top, right, bottom. RectNumbers has to list its edges in this order, since
// the position in that list chooses the number that is replaced.
void RectFrom(Good &g, const Args &a) { g.rect = {a.n[0], a.n[1], a.n[2], a.n[3]}; }

// The good rectangle of the rectangle exports. It is wide enough that
// none of the swept rectangles is 3 to 11 pixels wide: for such boxes
// wine's CreateEllipticRgn and CreateRoundRectRgn put rectangles of
// uninitialised memory into the region, which the checking build reports.
const RECT kGoodRect = {14, 4, 30, 16};

// Each edge swept, the equal-edge (empty) values among them.
std::vector<Number> RectNumbers(int emptyCode)
{
    // One edge moves while the other three stay good. With left and right at 14 and 30, a left of
    // 29 gives width 1, 30 gives width 0 and emptyCode, 31 gives width -1, and 0 gives width 30.
    // For the top edge the empty value is 16, the good bottom.
    const RECT &g = kGoodRect;
    return {{"left", Values(kAny, {{g.right, emptyCode}, {g.right + 1, kAny}, {g.right - 1, kAny}})},
            {"top", Values(kAny, {{g.bottom, emptyCode}})},
            {"right", Values(kAny, {{g.left, emptyCode}})},
            {"bottom", Values(kAny, {{g.top, emptyCode}})}};
}

// A seed must lie in 0 to W - 1 and 0 to H - 1. W is the first column outside and must give C, as
// do -1 and the two extremes. Inside, the code is left open, so the default code of 0 is replaced
// by kAny.
std::vector<Number> SeedNumbers()
{
    // Inside the target but outside the clip box, a seed finds no area (0).
    return {{"seed x", Values(C, {{0, kAny}, {5, kAny}, {W - 1, kAny}, {W, C}, {W + 1, C}})},
            {"seed y", Values(C, {{0, kAny}, {5, kAny}, {H - 1, kAny}, {H, C}, {H + 1, C}})}};
}

// Unlike a seed, a pick inside the target has a fixed result: the first and the last column or row
// must both give 1, and one step beyond must give C.
std::vector<Number> PickNumbers()
{
    return {{"x", Values(C, {{0, 1}, {W - 1, 1}, {W, C}, {W + 1, C}})},
            {"y", Values(C, {{0, 1}, {H - 1, 1}, {H, C}, {H + 1, C}})}};
}

// For exports that take plain coordinates, where no value has a documented code. The checks of
// RunCase on state, notices and leaks still apply to each value. The order of the names is the
// order of the number slots.
std::vector<Number> AnyNumbers(std::initializer_list<const char *> names)
{
    std::vector<Number> out;
    for (const char *n : names) out.push_back({n, Values(kAny, {{1, kAny}, {W - 1, kAny}, {W, kAny}, {W + 1, kAny}})});
    return out;
}

// Built on the first call and not changed afterwards. Cases keep pointers to its entries, so the
// vector must not grow or be rebuilt once a case exists.
const std::vector<Export> &Exports()
{
    static const std::vector<Export> table = [] {
        std::vector<Export> t;
        // Turns an export of the shape (handle, DC, rectangle) into a function of Args. The inner
        // lambda copies f, because the parameter is gone by the time the table entry is called.
        auto rectCall = [](int(WINAPI * f)(PaintHandle *, HDC, RECT *)) {
            return [f](const Args &a) { return f(a.h, a.hdc, static_cast<RECT *>(a.p[0])); };
        };
        // RunCase stores the swept number in a.n before it calls prepare, which is how the bad
        // edge gets into the rectangle. The byte count tells Short how long a complete record
        // would be.
        auto rectPrep = [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
            RectFrom(g, a);
            a.p[0] = &g.rect;
            b[0] = sizeof(RECT);
        };
        // The second pointer is the address of the region variable, not a region. Its size is
        // therefore that of a handle, and a short one lacks the last byte the export would write.
        auto regionRectPrep = [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
            RectFrom(g, a);
            a.p[0] = &g.rect;
            a.p[1] = &g.region;
            b[0] = sizeof(RECT);
            b[1] = sizeof(HRGN);
        };
        auto regionRectCall = [](int(WINAPI * f)(PaintHandle *, HDC, const RECT *, HRGN *)) {
            return [f](const Args &a) {
                return f(a.h, a.hdc, static_cast<RECT *>(a.p[0]), static_cast<HRGN *>(a.p[1]));
            };
        };
        // Also used by the two fill exports that return no region. They list one pointer and their
        // call ignores p[1], so the extra address has no effect there.
        auto seedPrep = [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
            g.seed = {a.n[0], a.n[1]};
            a.p[0] = &g.seed;
            a.p[1] = &g.region;
            b[0] = sizeof(POINT);
            b[1] = sizeof(HRGN);
        };
        auto pointsPrep = [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
            a.p[0] = g.points;
            a.p[1] = &g.region;
            // Four points make 32 bytes, so the short record lacks the last byte of the fourth
            // point. A count outside 1 to 7 would give a negative, overflowing or too large size,
            // and falls back to one point. The size matters for the pointer cases alone, and those
            // run with the good count.
            b[0] = a.n[0] > 0 && a.n[0] <= 7 ? size_t(a.n[0]) * sizeof(POINT) : sizeof(POINT);
            b[1] = sizeof(HRGN);
        };
        // For exports that change a region in place: they need a real one to start from. RunCase
        // notes it as given and deletes it afterwards, even when the case has put another address
        // in p[0].
        auto hostRegionPrep = [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
            g.region = CreateRectRgn(2, 2, 12, 10);
            a.p[0] = &g.region;
            b[0] = sizeof(HRGN);
        };
        auto noPointers = [](PaintWorld &, Good &, Args &, size_t[2]) {};
        std::vector<Number> none;

        t.push_back({"V_PntApplyText", {kGoodRect.left, kGoodRect.top, kGoodRect.right, kGoodRect.bottom}, {{"rect", C, C}}, RectNumbers(C), rectPrep,
                     rectCall(V_PntApplyText), true});
        t.push_back({"V_PntBrushLineTo", {20, 15}, {}, AnyNumbers({"x", "y"}), noPointers,
                     [](const Args &a) { return V_PntBrushLineTo(a.h, a.hdc, a.n[0], a.n[1]); }, true});
        t.push_back({"V_PntBrushMoveTo", {4, 4}, {}, AnyNumbers({"x", "y"}), noPointers,
                     [](const Args &a) { return V_PntBrushMoveTo(a.h, a.hdc, a.n[0], a.n[1]); }, true});
        // A count of 0 is expected to succeed here, while a negative one gives C. The polygon and
        // Bezier exports below differ on both points, so the counts cannot share one table.
        t.push_back({"V_PntBrushStroke", {4}, {{"samples", C, C}},
                     {{"count", Values(C, {{0, 1}, {1, 1}, {3, 1}, {4, 1}})}},
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         a.p[0] = g.pen;
                         b[0] = a.n[0] > 0 && a.n[0] <= 4 ? size_t(a.n[0]) * sizeof(PntPenSample) : sizeof(PntPenSample);
                     },
                     [](const Args &a) {
                         return V_PntBrushStroke(a.h, a.hdc, static_cast<const PntPenSample *>(a.p[0]), a.n[0]);
                     },
                     true});
        t.push_back({"V_PntDrawShapeEllipse", {kGoodRect.left, kGoodRect.top, kGoodRect.right, kGoodRect.bottom}, {{"rect", C, C}}, RectNumbers(C), rectPrep,
                     rectCall(V_PntDrawShapeEllipse), true});
        t.push_back({"V_PntDrawShapeLine", {2, 2, 20, 15}, {}, AnyNumbers({"x1", "y1", "x2", "y2"}), noPointers,
                     [](const Args &a) { return V_PntDrawShapeLine(a.h, a.hdc, a.n[0], a.n[1], a.n[2], a.n[3]); },
                     true});
        // A poly-Bezier needs one start point and three more for each curve, so valid counts have
        // the form 3k + 1: 4 and 7 give 1, while 3 and 5 give C. Negative counts and INT_MAX give
        // F rather than C.
        t.push_back({"V_PntDrawShapePolyBezier", {4}, {{"points", C, C}},
                     {{"count", Values(C, {{-1, F}, {INT_MIN, F}, {INT_MAX, F}, {3, C}, {4, 1}, {5, C}, {7, 1}})}},
                     pointsPrep,
                     [](const Args &a) {
                         return V_PntDrawShapePolyBezier(a.h, a.hdc, static_cast<POINT *>(a.p[0]), a.n[0]);
                     },
                     true});
        // Three points are refused here, although V_PntRegionPolygon and V_PntMaskFromShape accept
        // three. Each export keeps its own minimum in its own list.
        t.push_back({"V_PntDrawShapePolygon", {4}, {{"points", C, C}},
                     {{"count", Values(C, {{-1, F}, {INT_MIN, F}, {INT_MAX, F}, {3, C}, {4, 1}, {5, 1}})}},
                     pointsPrep,
                     [](const Args &a) {
                         return V_PntDrawShapePolygon(a.h, a.hdc, static_cast<POINT *>(a.p[0]), a.n[0]);
                     },
                     true});
        t.push_back({"V_PntDrawShapeRectangle", {kGoodRect.left, kGoodRect.top, kGoodRect.right, kGoodRect.bottom}, {{"rect", C, C}}, RectNumbers(C), rectPrep,
                     rectCall(V_PntDrawShapeRectangle), true});
        t.push_back({"V_PntDrawShapeRoundRect", {kGoodRect.left, kGoodRect.top, kGoodRect.right, kGoodRect.bottom}, {{"rect", C, C}}, RectNumbers(C), rectPrep,
                     rectCall(V_PntDrawShapeRoundRect), true});
        {
            auto n = SeedNumbers();
            // Appended third, so the sweep replaces n[2], the slot the call below reads as the
            // colour. The seed keeps slots 0 and 1.
            n.push_back({"border colour", Values(kAny)});
            t.push_back({"V_PntFillBorder", {5, 5, 0}, {{"seed", C, C}}, n, seedPrep,
                         [](const Args &a) {
                             return V_PntFillBorder(a.h, a.hdc, static_cast<POINT *>(a.p[0]), COLORREF(a.n[2]));
                         },
                         true});
        }
        t.push_back({"V_PntFillColorReplace", {int(RGB(200, 0, 0))}, {}, {{"colour", Values(kAny)}}, noPointers,
                     [](const Args &a) { return V_PntFillColorReplace(a.h, a.hdc, COLORREF(a.n[0])); }, true});
        t.push_back({"V_PntFillSurface", {5, 5}, {{"seed", C, C}}, SeedNumbers(), seedPrep,
                     [](const Args &a) { return V_PntFillSurface(a.h, a.hdc, static_cast<POINT *>(a.p[0])); },
                     true});
        // A null region variable is accepted with 1 and only a non-null bad address gives C, so
        // the two expected codes differ.
        t.push_back({"V_PntGetClipRgn", {}, {{"region", 1, C}}, none,
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         a.p[0] = &g.region;
                         b[0] = sizeof(HRGN);
                     },
                     [](const Args &a) { return V_PntGetClipRgn(a.h, static_cast<HRGN *>(a.p[0])); }, false});
        t.push_back({"V_PntGetDCExtents", {}, {{"extents", C, C}}, none, rectPrep,
                     [](const Args &a) { return V_PntGetDCExtents(a.h, static_cast<RECT *>(a.p[0])); }, false});
        // Shared by the get and the set export. It loads the handle's current record, so a good
        // set writes back what is already there. This happens before RunCase takes its snapshot,
        // and the get therefore cannot show up as a change.
        auto groupPrep = [](PaintWorld &w, Good &g, Args &a, size_t b[2]) {
            // As an unsigned number -1 becomes 4294967295 and INT_MIN 2147483648, so the one test
            // group <= 4 keeps out negative groups as well as large ones. For those the record
            // stays zeroed.
            unsigned group = unsigned(a.n[0]);
            // The newest version, whose size the record's size field names.
            if (group <= 4) *reinterpret_cast<DWORD *>(g.record) = DWORD(kRecordSize[group]);
            if (group <= 4) V_PntGetProperty(w.h, int(group), g.record);
            a.p[0] = g.record;
            // An invalid group has no record size of its own. The brush size stands in, so that
            // the byte count is never read from outside kRecordSize.
            b[0] = group <= 4 ? kRecordSize[group] : kRecordSize[0];
        };
        auto groups = Values(0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}});
        t.push_back({"V_PntGetProperty", {0}, {{"record", C, C}}, {{"group", groups}}, groupPrep,
                     [](const Args &a) { return V_PntGetProperty(a.h, a.n[0], a.p[0]); }, false});
        t.push_back({"V_PntGetTransformation", {}, {{"transform", C, C}}, none,
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         a.p[0] = &g.transform;
                         b[0] = sizeof(PntTransform);
                     },
                     [](const Args &a) { return V_PntGetTransformation(a.h, static_cast<PntTransform *>(a.p[0])); },
                     false});
        t.push_back({"V_PntIsValid", {}, {}, none, noPointers, [](const Args &a) { return V_PntIsValid(a.h); }, false});
        t.push_back({"V_PntOffsetClipRgn", {3, 2}, {}, {{"dx", Values(kAny, {{0, 1}, {-1, 1}})},
                                                      {"dy", Values(kAny, {{0, 1}, {-1, 1}})}},
                     noPointers, [](const Args &a) { return V_PntOffsetClipRgn(a.h, a.n[0], a.n[1]); }, false});
        t.push_back({"V_PntPickColor", {5, 5}, {{"colour", C, C}}, PickNumbers(),
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         a.p[0] = &g.color;
                         b[0] = sizeof(COLORREF);
                     },
                     [](const Args &a) {
                         return V_PntPickColor(a.h, a.hdc, a.n[0], a.n[1], static_cast<COLORREF *>(a.p[0]));
                     },
                     true});
        // A null alpha is allowed (the pick stores the colour alone, and gives
        // its own code, which the extreme zooms move).
        t.push_back({"V_PntPickColorAlpha", {5, 5}, {{"colour", C, C}, {"alpha", kAny, C}}, PickNumbers(),
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         a.p[0] = &g.color;
                         b[0] = sizeof(COLORREF);
                         // The alpha output is a single byte. For a size of 1 Short copies nothing
                         // and returns the guard address itself, so the short and the unreadable
                         // case are the same here.
                         a.p[1] = g.record;
                         b[1] = 1;
                     },
                     [](const Args &a) {
                         return V_PntPickColorAlpha(a.h, a.hdc, a.n[0], a.n[1], static_cast<COLORREF *>(a.p[0]),
                                                    static_cast<BYTE *>(a.p[1]));
                     },
                     true});
        {
            auto n = SeedNumbers();
            n.push_back({"border colour", Values(kAny)});
            t.push_back({"V_PntRegionBorder", {5, 5, 0}, {{"seed", C, C}, {"region", C, C}}, n, seedPrep,
                         [](const Args &a) {
                             return V_PntRegionBorder(a.h, a.hdc, static_cast<POINT *>(a.p[0]), COLORREF(a.n[2]),
                                                      static_cast<HRGN *>(a.p[1]));
                         },
                         true});
        }
        t.push_back({"V_PntRegionColor", {int(RGB(200, 0, 0))}, {{"region", C, C}}, {{"colour", Values(kAny)}},
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         a.p[0] = &g.region;
                         b[0] = sizeof(HRGN);
                     },
                     [](const Args &a) {
                         return V_PntRegionColor(a.h, a.hdc, COLORREF(a.n[0]), static_cast<HRGN *>(a.p[0]));
                     },
                     true});
        t.push_back({"V_PntRegionEllipse", {kGoodRect.left, kGoodRect.top, kGoodRect.right, kGoodRect.bottom}, {{"rect", C, C}, {"region", C, C}}, RectNumbers(0),
                     regionRectPrep, regionRectCall(V_PntRegionEllipse), true});
        // The count is in n[1], because n[0] holds the kind of shape.
        auto maskShapePrep = [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
            a.p[0] = g.points;
            a.p[1] = &g.mask;
            b[0] = a.n[1] > 0 && a.n[1] <= 7 ? size_t(a.n[1]) * sizeof(POINT) : sizeof(POINT);
            b[1] = sizeof(PntMask *);
        };
        // The good count of 4 suits both kinds, so the sweep of the kind can expect 1 for each.
        // The sweep of the count runs with a polygon, for which 3 is enough and 2 is not.
        t.push_back({"V_PntMaskFromShape", {PNT_MASK_SHAPE_POLYGON, 4}, {{"points", C, C}, {"mask", C, C}},
                     {{"kind", Values(C, {{PNT_MASK_SHAPE_POLYGON, 1}, {PNT_MASK_SHAPE_BEZIER, 1}})},
                      {"count", Values(C, {{2, C}, {3, 1}, {4, 1}, {7, 1}})}},
                     maskShapePrep,
                     [](const Args &a) {
                         return V_PntMaskFromShape(a.h, a.n[0], static_cast<POINT *>(a.p[0]), a.n[1],
                                                   static_cast<PntMask **>(a.p[1]));
                     },
                     false});
        auto maskOutPrep = [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
            a.p[0] = &g.mask;
            b[0] = sizeof(PntMask *);
        };
        // Any 32-bit value passes as a colour, so even the extremes expect 1. The softness is
        // limited to 0 to 255, with 256 as the first value refused.
        t.push_back({"V_PntMaskFromColor", {0x808080, 10}, {{"mask", C, C}},
                     {{"color", Values(1)}, {"softness", Values(C, {{0, 1}, {255, 1}, {256, C}})}}, maskOutPrep,
                     [](const Args &a) {
                         return V_PntMaskFromColor(a.h, a.hdc, COLORREF(a.n[0]), a.n[1], static_cast<PntMask **>(a.p[0]));
                     },
                     true});
        t.push_back({"V_PntRegionPolygon", {4}, {{"points", C, C}, {"region", C, C}},
                     {{"count", Values(kAny, {{-1, F}, {INT_MIN, F}, {INT_MAX, F}, {3, 1}, {4, 1}, {7, 1}})}},
                     pointsPrep,
                     [](const Args &a) {
                         return V_PntRegionPolygon(a.h, a.hdc, static_cast<POINT *>(a.p[0]), a.n[0],
                                                   static_cast<HRGN *>(a.p[1]));
                     },
                     true});
        t.push_back({"V_PntRegionRect", {kGoodRect.left, kGoodRect.top, kGoodRect.right, kGoodRect.bottom}, {{"rect", C, C}, {"region", C, C}}, RectNumbers(0),
                     regionRectPrep, regionRectCall(V_PntRegionRect), true});
        t.push_back({"V_PntRegionRoundRect", {kGoodRect.left, kGoodRect.top, kGoodRect.right, kGoodRect.bottom}, {{"rect", C, C}, {"region", C, C}}, RectNumbers(0),
                     regionRectPrep, regionRectCall(V_PntRegionRoundRect), true});
        // The anchor is a set of bits and not a range. 0x9, 0x12 and 0x24 are accepted, 0x1 and
        // 0x3 are not, and 0x49 is 0x9 with the bit 0x40 added, which must not make the call fail.
        t.push_back({"V_PntRegionScale", {150, 50, 0x9}, {{"region", C, C}},
                     {{"x percent", Values(kAny, {{100, 1}, {1, 1}})},
                      {"y percent", Values(kAny, {{100, 1}, {1, 1}})},
                      {"anchor", Values(F, {{0x9, 1}, {0x12, 1}, {0x24, 1}, {0x3, F}, {0x1, F}, {0x49, 1}})}},
                     hostRegionPrep,
                     [](const Args &a) {
                         return V_PntRegionScale(a.h, a.n[0], a.n[1], a.n[2], static_cast<HRGN *>(a.p[0]));
                     },
                     false});
        t.push_back({"V_PntRegionSurface", {5, 5}, {{"seed", C, C}, {"region", C, C}}, SeedNumbers(), seedPrep,
                     [](const Args &a) {
                         return V_PntRegionSurface(a.h, a.hdc, static_cast<POINT *>(a.p[0]),
                                                   static_cast<HRGN *>(a.p[1]));
                     },
                     true});
        t.push_back({"V_PntRegionTranslate", {3, -2}, {{"region", C, C}},
                     {{"dx", Values(kAny, {{0, 1}, {-1, 1}})}, {"dy", Values(kAny, {{0, 1}, {-1, 1}})}},
                     hostRegionPrep,
                     [](const Args &a) {
                         return V_PntRegionTranslate(a.h, a.n[0], a.n[1], static_cast<HRGN *>(a.p[0]));
                     },
                     false});
        // The user data is the host's own value and is expected to be taken unchecked, so even an
        // unreadable address gives 1. The callback address is checked: the short case copies three
        // bytes of the function to the end of a page that is readable but not executable, and
        // expects C.
        t.push_back({"V_PntSetCallback", {}, {{"callback", C, C}, {"user data", 1, 1}}, none,
                     [](PaintWorld &w, Good &, Args &a, size_t b[2]) {
                         a.p[0] = reinterpret_cast<void *>(RecordNotice);
                         a.p[1] = &w.notes;
                         b[0] = 4;
                         b[1] = 4;
                     },
                     [](const Args &a) {
                         return V_PntSetCallback(a.h, reinterpret_cast<PntCallback>(a.p[0]), a.p[1]);
                     },
                     false});
        // Handles swept as pointers: null, an address that is no handle, and
        // the one just below it.
        t.push_back({"V_PntSetClipRgn", {}, {{"region", 1, C}}, none,
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         g.region = CreateRectRgn(3, 3, 9, 9);
                         a.p[0] = g.region;
                         // The pointer slot holds the handle itself, which must not be read
                         // through. A size of 1 makes Short copy no bytes, so the handle is
                         // replaced without being dereferenced.
                         b[0] = 1;
                     },
                     [](const Args &a) { return V_PntSetClipRgn(a.h, static_cast<HRGN>(a.p[0])); }, false});
        t.push_back({"V_PntSetDCExtents", {0, 0, W, H}, {{"extents", C, C}}, AnyNumbers({"left"}), rectPrep,
                     [](const Args &a) { return V_PntSetDCExtents(a.h, static_cast<RECT *>(a.p[0])); }, false});
        // An unreadable bitmap record is no bitmap: the context becomes
        // DC-only (1). A palette that cannot be copied is left out (1).
        t.push_back({"V_PntSetMetrics", {0}, {{"bitmap", 1, 1}, {"palette", 1, 1}}, {{"reserved", Values(1)}},
                     [](PaintWorld &w, Good &, Args &a, size_t b[2]) {
                         // In a DC-only world the good bitmap argument is null. The short case
                         // then leaves it null, since there is no record to copy.
                         a.p[0] = w.bitmapTarget ? &w.bmp : nullptr;
                         // A stock object, so nobody has to delete it after the case.
                         a.p[1] = GetStockObject(DEFAULT_PALETTE);
                         b[0] = sizeof(BitmapRecord);
                         b[1] = 1;
                     },
                     [](const Args &a) {
                         return V_PntSetMetrics(a.h, a.n[0], static_cast<BitmapRecord *>(a.p[0]),
                                                static_cast<HPALETTE>(a.p[1]));
                     },
                     false});
        t.push_back({"V_PntSetProperty", {0}, {{"record", C, C}}, {{"group", groups}}, groupPrep,
                     [](const Args &a) { return V_PntSetProperty(a.h, a.n[0], a.p[0]); }, false});
        // The zoom is valid from 1 to 10000, both ends included: 0 and 10001 give C. A null
        // transform is accepted with 1, while a non-null bad one gives C.
        t.push_back({"V_PntSetTransformation", {100, 0, 0}, {{"transform", 1, C}},
                     {{"zoom", Values(C, {{1, 1}, {2, 1}, {100, 1}, {9999, 1}, {10000, 1}, {10001, C}})},
                      {"offset x", Values(kAny, {{0, 1}, {-1, 1}})},
                      {"offset y", Values(kAny, {{0, 1}, {-1, 1}})}},
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         g.transform = {a.n[0], a.n[1], a.n[2]};
                         a.p[0] = &g.transform;
                         b[0] = sizeof(PntTransform);
                     },
                     [](const Args &a) {
                         return V_PntSetTransformation(a.h, static_cast<PntTransform *>(a.p[0]));
                     },
                     false});
        // The world's own record is passed, not a copy of it. HandleValueCases tries a copy with
        // the same contents and expects C for it.
        t.push_back({"V_PntUpdateVorligDC", {}, {{"bitmap", C, C}}, none,
                     [](PaintWorld &w, Good &, Args &a, size_t b[2]) {
                         a.p[0] = &w.bmp;
                         b[0] = sizeof(BitmapRecord);
                     },
                     [](const Args &a) { return V_PntUpdateVorligDC(a.h, static_cast<BitmapRecord *>(a.p[0])); },
                     false});
        t.push_back({"V_PntSetPropertyA", {4}, {{"record", C, C}}, none,
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         auto *r = reinterpret_cast<PntTextProps *>(g.record);
                         *r = {};
                         r->size = sizeof(PntTextProps);
                         r->mask = PNT_TEXT_MASK_TEXT;
                         // The field is declared as a wide string, but this export takes its text
                         // as single bytes, hence the cast. The wide variant would read the same
                         // three bytes differently.
                         r->text = reinterpret_cast<const wchar_t *>("Cd");
                         a.p[0] = g.record;
                         b[0] = sizeof(PntTextProps);
                     },
                     [](const Args &a) { return V_PntSetPropertyA(a.h, a.n[0], a.p[0]); }, false});
        // The export returns a single-byte string that it has allocated. RunCase releases it with
        // CoreFreeString, or the leak check would count it against the case.
        t.push_back({"V_PntGetPropertyA", {4}, {{"record", C, C}}, none,
                     [](PaintWorld &, Good &g, Args &a, size_t b[2]) {
                         memset(g.record, 0, sizeof g.record);
                         reinterpret_cast<PntTextProps *>(g.record)->size = sizeof(PntTextProps);
                         a.p[0] = g.record;
                         b[0] = sizeof(PntTextProps);
                     },
                     [](const Args &a) { return V_PntGetPropertyA(a.h, a.n[0], a.p[0]); }, false});
        // With no pointers or numbers it gets no case from PointerAndNumberCases. HandleCases does
        // include it, so freeing something that is no live handle must give 0 like the other
        // exports.
        t.push_back({"V_PntFree", {}, {}, none, noPointers, [](const Args &a) { return V_PntFree(a.h); }, false});
        return t;
    }();
    return table;
}

// One generated case: an export with one argument made bad.
struct Case {
    const Export *e;
    std::string what;
    int expected;
    // Runs after prepare, because it replaces or copies the pointers prepare has set. It is null
    // for number cases, which need only slot and value.
    std::function<void(PaintWorld &, Args &, const size_t bytes[2])> spoil;
    // A negative slot also marks the pointer and handle cases. Several tests use it to leave the
    // number sweeps out.
    int slot = -1; // the number made bad (before the storage is filled)
    int value = 0;
    // kAny is INT_MIN + 1, so the default is INT_MIN. It means that the case has no separate code,
    // and it must stay different from kAny, which is a usable expectation here.
    int dcOnlyExpected = kAny - 1; // when it differs on a DC-only context
};

std::string Name(const RECT &r)
{
    std::ostringstream o;
    o << r;
    return o.str();
}

// Runs one case on a fresh world and checks everything; returns the result.
// A change of the world before the case: another zoom, another target.
struct Variant {
    const char *name;
    std::function<void(PaintWorld &)> apply;
};

void RunCase(const Case &c, bool bitmapTarget, int *ran, const Variant *variant = nullptr)
{
    SCOPED_TRACE(std::string(c.e->name) + ": " + c.what + (bitmapTarget ? " (bitmap target)" : " (DC-only)") +
                 (variant ? std::string(", ") + variant->name : std::string()));
    // Counted before the world exists and again after the inner block has destroyed it, so
    // whatever the world creates and releases cancels out. Only the differences are checked, so
    // what earlier tests left does not fail this case.
    LeakCounts before = LeakCounts::Now();
    int users = CoreTrackedCount(CORE_KIND_USER);
    {
        PaintWorld world(bitmapTarget);
        if (variant) {
            variant->apply(world);
            // Setting up the variant may already have sent notices. Left in the list, they would
            // be blamed on the export when its call fails.
            world.notes.clear();
        }
        Good good;
        Args a = {world.h, c.e->usesHdc ? world.host.dc : nullptr, {nullptr, nullptr}, {}};
        memcpy(a.n, c.e->good, sizeof a.n);
        size_t bytes[2] = {0, 0};
        // Has to come before prepare, which copies the numbers into the rectangle, seed or
        // transform. Set later, the bad value would not reach exports that take them through a
        // pointer.
        if (c.slot >= 0) a.n[c.slot] = c.value;
        c.e->prepare(world, good, a, bytes);
        // Remembered because the call or the spoiler can overwrite good.region. With the region
        // variable set to null, for example, this copy is the one handle left by which the host
        // can still delete its region.
        HRGN given = good.region;
        if (c.spoil) c.spoil(world, a, bytes);
        bool freeing = std::string(c.e->name) == "V_PntFree";
        // Taken after variant, prepare and spoil, so that their own changes count as the starting
        // point and only what the export itself does can appear in the difference.
        PaintState state = PaintState::Of(world);
        int result = c.e->call(a);
        ++*ran;
        // A case can carry a second code for DC-only contexts. The copied target record expects C
        // with a bitmap target and PNT_ERR_BAD_BITMAP without one.
        int expected = !bitmapTarget && c.dcOnlyExpected != kAny - 1 ? c.dcOnlyExpected : c.expected;
        if (expected != kAny) {
            EXPECT_EQ(result, expected);
        }
        if (!freeing) {
            EXPECT_EQ(V_PntIsValid(world.h), 1) << "the handle no longer works";
        }
        // This holds for kAny cases too, and it is what gives them their value: the result is left
        // open, but anything other than PNT_SUCCESS must have left state and notices untouched.
        if (result != PNT_SUCCESS && !freeing) {
            EXPECT_EQ(PaintState::Of(world).Diff(state), "") << "a failing call changed state (result " << result << ")";
            EXPECT_TRUE(world.notes.empty()) << "a failing call notified (result " << result << ")";
        }
        for (const Notice &n : world.notes) {
            EXPECT_LE(n.rect.left, n.rect.right) << Name(n.rect);
            EXPECT_LE(n.rect.top, n.rect.bottom) << Name(n.rect);
            // Without a bitmap target there is no W by H area to stay inside, so only the order of
            // the edges is checked.
            if (bitmapTarget) {
                EXPECT_GE(n.rect.left, 0) << Name(n.rect);
                EXPECT_GE(n.rect.top, 0) << Name(n.rect);
                EXPECT_LE(n.rect.right, W) << Name(n.rect);
                EXPECT_LE(n.rect.bottom, H) << Name(n.rect);
            }
        }
        // The host owns every region it was given or handed back, and every mask.
        if (good.mask) V_PntMaskFree(good.mask);
        good.mask = nullptr;
        // If the export put another region into the variable there are two to delete. If the
        // variable is unchanged it is the given one, which the next line deletes once.
        if (good.region && good.region != given) DeleteObject(good.region);
        if (given) DeleteObject(given);
        // Good::record serves many exports, so the text field means something only after
        // V_PntGetPropertyA. The later test of a.p[0] makes sure the export was given this record
        // and not a bad address.
        char *ansi = reinterpret_cast<PntTextProps *>(good.record)->text && std::string(c.e->name) == "V_PntGetPropertyA"
                         ? reinterpret_cast<char *>(const_cast<wchar_t *>(reinterpret_cast<PntTextProps *>(good.record)->text))
                         : nullptr;
        if (ansi && a.p[0] == good.record) CoreFreeString(ansi);
    }
    LeakCounts after = LeakCounts::Now();
    EXPECT_EQ(after.objects, before.objects) << "tracked objects left behind:\n" << DescribeTracked();
    EXPECT_EQ(after.gdi, before.gdi) << "GDI objects left behind";
    EXPECT_EQ(after.trackingErrors, before.trackingErrors) << "tracking misused";
    EXPECT_EQ(after.checkFailures, before.checkFailures) << LastCheckFailure();
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_USER), users) << "windows left behind";
}

std::vector<Case> PointerAndNumberCases()
{
    std::vector<Case> out;
    for (const Export &e : Exports()) {
        for (size_t k = 0; k < e.pointers.size(); ++k)
            for (int kind = kNull; kind <= kShort; ++kind) {
                const Pointer &p = e.pointers[k];
                int expected = kind == kNull ? p.nullCode : p.badCode;
                out.push_back({&e, std::string(p.name) + " " + kBadPointerNames[kind], expected,
                               [k, kind](PaintWorld &, Args &a, const size_t bytes[2]) {
                                   // The lambda copies k and kind because it runs long after these
                                   // loops, and reads bytes[k] only then, once prepare has filled
                                   // it in. A pointer that prepare left null stays null in the
                                   // short case, since there is nothing to copy.
                                   if (kind == kNull) a.p[k] = nullptr;
                                   else if (kind == kUnreadable) a.p[k] = Guard().Unreadable();
                                   else if (a.p[k]) a.p[k] = Guard().Short(a.p[k], bytes[k]);
                               }});
            }
        for (size_t k = 0; k < e.numbers.size(); ++k)
            for (auto &v : e.numbers[k].values) {
                int value = v.first;
                // No spoiler is given: slot and value tell RunCase which number to replace before
                // it calls prepare.
                out.push_back({&e, std::string(e.numbers[k].name) + " " + std::to_string(value), v.second, nullptr,
                               int(k), value});
            }
    }
    return out;
}

// Every export but V_PntFree with a handle that is no live handle: null,
// unreadable, a live handle's record one byte short, a freed handle, and
// garbage bytes with and without the tag. Each gives 0 and changes nothing.
std::vector<Case> HandleCases()
{
    // Static, because the cases hand out addresses into it after this function has returned. The
    // fixed seed makes the bytes the same in each run. Kinds 4 and 5 select rows 0 and 1.
    static DWORD garbage[2][sizeof(HandleBytes) / sizeof(DWORD)];
    std::mt19937 random(13);
    for (auto &g : garbage)
        for (DWORD &d : g) d = random();
    garbage[1][1] = 0x6E696150; // "Pain", and a context pointer of garbage
    const char *const kinds[] = {"null", "unreadable", "one byte short", "freed", "garbage", "garbage with the tag"};
    std::vector<Case> out;
    for (const Export &e : Exports())
        for (int kind = 0; kind < 6; ++kind)
            out.push_back({&e, std::string("handle ") + kinds[kind], 0,
                           [kind](PaintWorld &w, Args &a, const size_t[2]) {
                               switch (kind) {
                               case 0: a.h = nullptr; break;
                               case 1: a.h = static_cast<PaintHandle *>(Guard().Unreadable()); break;
                               // The bytes copied are those of a live handle, so the contents look
                               // right and only the missing last byte can give the handle away.
                               case 2: a.h = static_cast<PaintHandle *>(Guard().Short(w.h, sizeof(HandleBytes))); break;
                               // The handle is created and freed inside the case, before the
                               // snapshot. Both steps fall between the two leak counts and cancel
                               // out.
                               case 3: {
                                   PaintHandle *freed = nullptr;
                                   V_PntInit(&freed);
                                   V_PntFree(freed);
                                   a.h = freed;
                                   break;
                               }
                               default: a.h = reinterpret_cast<PaintHandle *>(garbage[kind - 4]); break;
                               }
                           }});
    return out;
}

// Garbage where a handle or a record is expected.
std::vector<Case> HandleValueCases()
{
    static BYTE noise[sizeof(BitmapRecord)];
    std::mt19937 random(7);
    for (BYTE &b : noise) b = BYTE(random());
    // Rewrites two fields of the one shared noise record. The cases therefore call it when they
    // run and not while the list is built, as otherwise the values of the last call would apply to
    // them all.
    auto forged = [](DWORD flags, LONG bits) {
        BitmapRecord *r = reinterpret_cast<BitmapRecord *>(noise);
        r->flags = flags;
        r->bitsPerPixel = bits;
        return r;
    };
    // Static, so that the record is still there when the export reads it after the spoiler has
    // returned. Two cases share it, and each fills it anew.
    static BitmapRecord stale;
    // The name must be spelled as in the table. No match gives null, and RunCase dereferences the
    // pointer without a test.
    auto find = [](const char *name) {
        for (const Export &e : Exports())
            if (std::string(e.name) == name) return &e;
        return static_cast<const Export *>(nullptr);
    };
    std::vector<Case> out;
    for (const Export &e : Exports())
        if (e.usesHdc) {
            out.push_back({&e, "hdc of garbage", kAny,
                           [](PaintWorld &, Args &a, const size_t[2]) { a.hdc = reinterpret_cast<HDC>(0x00ABCDE4); }});
            out.push_back({&e, "hdc deleted", kAny, [](PaintWorld &, Args &a, const size_t[2]) {
                               // Gives a value that was a real DC a moment ago, a different kind
                               // of bad handle from a made-up number.
                               HDC dc = CreateCompatibleDC(nullptr);
                               DeleteDC(dc);
                               a.hdc = dc;
                           }});
        }
    // The library refuses what is no region (-13, the clip kept) where a
    // literal reading would make a 1 x 1 clip and return 1.
    out.push_back({find("V_PntSetClipRgn"), "region deleted", C, [](PaintWorld &, Args &a, const size_t[2]) {
                       DeleteObject(static_cast<HRGN>(a.p[0]));
                   }});
    out.push_back({find("V_PntSetClipRgn"), "region a brush", C, [](PaintWorld &, Args &a, const size_t[2]) {
                       a.p[0] = GetStockObject(BLACK_BRUSH);
                   }});
    // A readable record that is no live bitmap of the kernel's: -2 (a
    // literal reading would keep it as the target and fail on its DC).
    out.push_back({find("V_PntSetMetrics"), "bitmap of garbage, allocated flag, 24 bits", PNT_ERR_BAD_BITMAP,
                   [forged](PaintWorld &, Args &a, const size_t[2]) { a.p[0] = forged(1, 24); }});
    out.push_back({find("V_PntSetMetrics"), "bitmap of garbage, no allocated flag", PNT_ERR_BAD_BITMAP,
                   [forged](PaintWorld &, Args &a, const size_t[2]) { a.p[0] = forged(0, 24); }});
    // Just as unknown to the kernel as the 24-bit record above, yet C is expected instead of
    // PNT_ERR_BAD_BITMAP: an unsupported depth is reported ahead of a record that is no live
    // bitmap.
    out.push_back({find("V_PntSetMetrics"), "bitmap of garbage, 2 bits", C,
                   [forged](PaintWorld &, Args &a, const size_t[2]) { a.p[0] = forged(1, 2); }});
    out.push_back({find("V_PntSetMetrics"), "bitmap a stale copy of a freed one", PNT_ERR_BAD_BITMAP,
                   [](PaintWorld &, Args &a, const size_t[2]) {
                       // The record is copied while the bitmap is alive and freed through the
                       // original. The copy keeps plausible sizes and depth, but what it points to
                       // is gone.
                       BitmapRecord b = MakeBitmap(8, 8);
                       stale = b;
                       CoreFreeBitmap(&b);
                       a.p[0] = &stale;
                   }});
    out.push_back({find("V_PntSetMetrics"), "palette of garbage", 1, [](PaintWorld &, Args &a, const size_t[2]) {
                       a.p[1] = reinterpret_cast<HPALETTE>(0x00ABCDE4);
                   }});
    out.push_back({find("V_PntUpdateVorligDC"), "bitmap of garbage, allocated flag", C,
                   [forged](PaintWorld &, Args &a, const size_t[2]) { a.p[0] = forged(1, 24); }});
    out.push_back({find("V_PntUpdateVorligDC"), "bitmap a copy of the target's record", C,
                   [](PaintWorld &w, Args &a, const size_t[2]) {
                       // The contents are those of the live target and only the address differs.
                       // The last three values of this case fill slot, value and the code for a
                       // DC-only context.
                       stale = w.bmp;
                       a.p[0] = &stale;
                   },
                   -1, 0, PNT_ERR_BAD_BITMAP});
    for (const char *name : {"V_PntRegionTranslate", "V_PntRegionScale"}) {
        // Writes through p[0] into good.region, so the address stays good and only the handle in
        // it is null. The region made by hostRegionPrep is still deleted, through the copy RunCase
        // keeps.
        out.push_back({find(name), "region variable null", F,
                       [](PaintWorld &, Args &a, const size_t[2]) { *static_cast<HRGN *>(a.p[0]) = nullptr; }});
        out.push_back({find(name), "region variable garbage", F, [](PaintWorld &, Args &a, const size_t[2]) {
                           // Static, because the export reads the variable after the lambda has
                           // returned. p[0] is pointed away from good.region, so the cleanup does
                           // not meet the garbage value.
                           static HRGN garbage;
                           garbage = reinterpret_cast<HRGN>(0x00ABCDE4);
                           a.p[0] = &garbage;
                       }});
        out.push_back({find(name), "region variable a brush", F, [](PaintWorld &, Args &a, const size_t[2]) {
                           static HRGN brush;
                           brush = static_cast<HRGN>(GetStockObject(BLACK_BRUSH));
                           a.p[0] = &brush;
                       }});
    }
    return out;
}

} // namespace

// Pointers are judged before zoom, depth or orientation matter: the same
// codes at the extreme zooms and on an indexed, turned target with a palette.
TEST(BadInput, EveryBadPointerAtExtremeZoomsAndOnAnIndexedTurnedTarget)
{
    // Returns a function with its own copy of z, to be applied to each fresh world. The offsets
    // are not zero, so the cases run on a moved view as well as a scaled one.
    auto zoom = [](int z) {
        return [z](PaintWorld &w) {
            PntTransform t = {z, 3, 2};
            EXPECT_EQ(V_PntSetTransformation(w.h, &t), 1);
        };
    };
    const Variant variants[] = {
        {"zoom 1", zoom(1)},
        {"zoom 10000", zoom(10000)},
        {"8-bit target, perspective 6, palette", [](PaintWorld &w) {
             CoreFreeBitmap(&w.bmp);
             // Height and width are swapped because the target is turned: seen upright it is still
             // W by H, the bounds RunCase checks notices against. The world's own record is
             // refilled, so prepare functions that pass &w.bmp pass the new bitmap.
             w.bmp = MakeBitmap(PaintWorld::kHeight, PaintWorld::kWidth, 8, RGB(128, 128, 128), 6);
             // LOGPALETTE is declared with a single entry, so a local struct with the same leading
             // fields makes room for four.
             struct {
                 WORD version, count;
                 PALETTEENTRY entries[4];
             } lp = {0x300, 4, {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}}};
             HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
             EXPECT_EQ(V_PntSetMetrics(w.h, 0, &w.bmp, palette), 1);
             // The host's palette is gone before the case itself runs, so the handle has to manage
             // without it from here on.
             DeleteObject(palette);
         }}};
    int ran = 0;
    for (const Variant &v : variants)
        for (const Case &c : PointerAndNumberCases())
            if (c.slot < 0 && std::string(c.e->name) != "V_PntSetMetrics") RunCase(c, true, &ran, &v);
    // A lower bound, so that a filter or table that yields hardly any cases fails the test instead
    // of passing it with nothing checked.
    EXPECT_GT(ran, 200);
    RecordProperty("cases", ran);
}

TEST(BadInput, HandlesThatAreNoLiveHandleGiveZeroEverywhere)
{
    int ran = 0;
    for (const Case &c : HandleCases()) RunCase(c, true, &ran);
    // The table has 42 exports and each gets six kinds of bad handle, which makes 252 cases.
    EXPECT_GT(ran, 200);
    RecordProperty("cases", ran);
}

TEST(BadInput, GarbageDeviceContextsRegionsPalettesAndBitmapRecords)
{
    int ran = 0;
    for (const Case &c : HandleValueCases()) {
        RunCase(c, true, &ran);
        // Both kinds of target are run, which is what brings dcOnlyExpected into use.
        RunCase(c, false, &ran);
    }
    RecordProperty("cases", ran);
}

// The handle variable of V_PntInit: written, so it must be writable.
TEST(BadInput, InitRefusesEveryUnusableHandleVariable)
{
    LeakCounts before = LeakCounts::Now();
    PaintHandle *live = nullptr;
    EXPECT_EQ(V_PntInit(nullptr), 0);
    EXPECT_EQ(V_PntInit(static_cast<PaintHandle **>(Guard().Unreadable())), 0);
    // The variable is one byte too short to take a handle, so a write of the full pointer would
    // cross into the guard page.
    EXPECT_EQ(V_PntInit(static_cast<PaintHandle **>(Guard().Short(&live, sizeof live))), 0);
    // A page that can be read but not written: a check that only reads the variable would let it
    // through.
    void *readOnly = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
    EXPECT_EQ(V_PntInit(static_cast<PaintHandle **>(readOnly)), 0);
    // Freshly committed pages are zero, so null here shows that nothing was written.
    EXPECT_EQ(*static_cast<PaintHandle **>(readOnly), nullptr);
    VirtualFree(readOnly, 0, MEM_RELEASE);
    LeakCounts after = LeakCounts::Now();
    EXPECT_EQ(after.objects, before.objects);
    EXPECT_EQ(after.gdi, before.gdi);
}

TEST(BadInput, EveryPointerAndNumberOfEveryExportOnABitmapTarget)
{
    int ran = 0;
    for (const Case &c : PointerAndNumberCases()) RunCase(c, true, &ran);
    EXPECT_GT(ran, 300);
    RecordProperty("cases", ran);
}

// Pointer checks come before the target decides anything: the same codes
// on a DC-only context.
TEST(BadInput, EveryPointerOfEveryExportOnADCOnlyContext)
{
    int ran = 0;
    // Chosen by the words in the description. Number cases are described by a name and a value,
    // such as "left 30", and contain none of the three.
    for (const Case &c : PointerAndNumberCases())
        if (c.what.find("null") != std::string::npos || c.what.find("unreadable") != std::string::npos ||
            c.what.find("short") != std::string::npos) {
            // The codes in the table hold for a world with a bitmap target, and pointer cases
            // carry no separate DC-only code. For V_PntUpdateVorligDC the copied-record case shows
            // that the code does depend on the target.
            if (std::string(c.e->name) == "V_PntUpdateVorligDC" || std::string(c.e->name) == "V_PntSetMetrics") continue;
            RunCase(c, false, &ran);
        }
    EXPECT_GT(ran, 50);
    RecordProperty("cases", ran);
}

// ---- Property records ---------------------------------------------------

namespace {

// Offsets of the pointer and handle fields of each group's record.
struct Fields {
    // Byte offsets into the raw record, so the random test can overwrite pointer fields without
    // knowing the record's type. A pointer or handle field added to a record belongs here as well,
    // or it receives only random numbers.
    std::vector<int> bitmaps; // BitmapRecord pointers
    std::vector<int> handles; // GDI handles
    int text;                 // text pointer, or -1
};
#define AT(R, f) int(offsetof(R, f))
const Fields kFields[5] = {
    {{AT(PntBrushProps, tipBitmap), AT(PntBrushProps, textureBitmap)}, {}, -1},
    {{AT(PntShapeProps, interiorBitmap), AT(PntShapeProps, textureBitmap)}, {AT(PntShapeProps, borderPattern)}, -1},
    {{}, {}, -1},
    {{AT(PntFillProps, fillBitmap), AT(PntFillProps, textureBitmap)}, {}, -1},
    {{AT(PntTextProps, faceBitmap), AT(PntTextProps, textureBitmap)}, {AT(PntTextProps, font)}, AT(PntTextProps, text)}};
#undef AT

// What a random pointer field gets: garbage, unreadable, a record one byte
// short, garbage bytes, a zeroed record, a stale copy of a freed bitmap, a
// live bitmap, or null.
struct Garbage {
    BYTE noise[sizeof(BitmapRecord)];
    BitmapRecord zeroed = {};
    BitmapRecord stale = {};
    // One bitmap shared by all random records. It is also set as the target near the end of each
    // round, so Garbage has to outlive every PaintWorld that was given it.
    BitmapRecord live;
    wchar_t shortText[2] = {L'x', L'y'};
    Garbage() : live(MakeBitmap(6, 5, 8, RGB(9, 9, 9)))
    {
        std::mt19937 random(99);
        for (BYTE &b : noise) b = BYTE(random());
        BitmapRecord b = MakeBitmap(4, 4);
        // A plain copy taken before the free, so it still holds the fields of a bitmap that no
        // longer exists.
        stale = b;
        CoreFreeBitmap(&b);
    }
    ~Garbage() { CoreFreeBitmap(&live); }
    void *Bitmap(unsigned pick, std::mt19937 &random)
    {
        // The eight sources are equally likely. Garbage addresses draw once more from the caller's
        // generator, so the choice made here also shifts the values that follow.
        switch (pick % 8) {
        case 0: return reinterpret_cast<void *>(uintptr_t(random()));
        case 1: return Guard().Unreadable();
        case 2: return Guard().Short(&live, sizeof live);
        case 3: return noise;
        case 4: return &zeroed;
        case 5: return &stale;
        case 6: return &live;
        default: return nullptr;
        }
    }
    HGDIOBJ Handle(unsigned pick, std::mt19937 &random)
    {
        // Random values, stock objects or null: nothing here has to be deleted by the test. A font
        // field gets a real font from case 2 and an object of the wrong kind from case 1.
        switch (pick % 4) {
        case 0: return reinterpret_cast<HGDIOBJ>(uintptr_t(random()));
        case 1: return GetStockObject(BLACK_BRUSH);
        case 2: return GetStockObject(DEFAULT_GUI_FONT);
        default: return nullptr;
        }
    }
    const wchar_t *Text(unsigned pick, std::mt19937 &random)
    {
        switch (pick % 4) {
        case 0: return reinterpret_cast<const wchar_t *>(uintptr_t(random()));
        // The two characters take four bytes and three are copied, so a reader looking for the end
        // of the string runs into the guard page.
        case 1: return static_cast<const wchar_t *>(Guard().Short(shortText, sizeof shortText)); // no terminator
        case 2: return L"Zz";
        default: return nullptr;
        }
    }
};

// One use of the group's tool, so that whatever the record left is drawn.
void UseTool(PaintWorld &w, int group)
{
    // Results are ignored, since a random record may rightly make the tool refuse. The caller
    // judges by the notices, the handle and the leak counts.
    RECT r = {3, 3, 25, 20};
    POINT seed = {6, 6};
    HRGN region = nullptr;
    switch (group) {
    case 0:
        V_PntBrushMoveTo(w.h, w.host.dc, 3, 3);
        V_PntBrushLineTo(w.h, w.host.dc, 25, 18);
        break;
    case 1: V_PntDrawShapeEllipse(w.h, w.host.dc, &r); break;
    case 2:
        V_PntRegionSurface(w.h, w.host.dc, &seed, &region);
        // A region handed back belongs to the host. Kept, it would appear as a GDI leak of the
        // record under test.
        if (region) DeleteObject(region);
        break;
    case 3: V_PntFillSurface(w.h, w.host.dc, &seed); break;
    default: V_PntApplyText(w.h, w.host.dc, &r); break;
    }
}

// The same rules as in RunCase, with the bounds depending on the world's flag. The random test
// clears that flag before calling, because its notices come from two targets of different sizes.
void CheckNotices(const PaintWorld &w)
{
    for (const Notice &n : w.notes) {
        EXPECT_TRUE(n.rect.left <= n.rect.right && n.rect.top <= n.rect.bottom) << Name(n.rect);
        if (w.bitmapTarget) {
            EXPECT_TRUE(n.rect.left >= 0 && n.rect.top >= 0 && n.rect.right <= W && n.rect.bottom <= H)
                << Name(n.rect);
        }
    }
}

} // namespace

// The size field is not checked: a good record under any size sets as it is.
TEST(BadInput, AnySizeFieldIsIgnoredAndEveryMaskBitSetsTheSameRecord)
{
    LeakCounts before = LeakCounts::Now();
    {
        PaintWorld w;
        for (int g = 0; g < 5; ++g) {
            alignas(8) BYTE record[96] = {};
            // The record read back is the current state, so each set below writes values that are
            // already in place and the snapshot must not move.
            ASSERT_EQ(V_PntGetProperty(w.h, g, record), 1);
            PaintState state = PaintState::Of(w);
            for (DWORD size : {DWORD(0), DWORD(1), DWORD(kRecordSize[g] - 1), DWORD(kRecordSize[g] + 1), DWORD(0xFFFFFFFF)}) {
                SCOPED_TRACE("group " + std::to_string(g) + " size " + std::to_string(size));
                // The first word of each record is its size and the second its mask. Nothing else
                // is touched, so a difference could only come from these two.
                reinterpret_cast<DWORD *>(record)[0] = size;
                reinterpret_cast<DWORD *>(record)[1] = 0;
                EXPECT_EQ(V_PntSetProperty(w.h, g, record), 1);
                EXPECT_EQ(PaintState::Of(w).Diff(state), "");
            }
            // Bits that a group does not define are tried as well, and must be accepted with 1.
            for (int bit = 0; bit < 32; ++bit) {
                SCOPED_TRACE("group " + std::to_string(g) + " mask bit " + std::to_string(bit));
                reinterpret_cast<DWORD *>(record)[1] = 1u << bit;
                EXPECT_EQ(V_PntSetProperty(w.h, g, record), 1);
                EXPECT_EQ(PaintState::Of(w).Diff(state), "");
            }
        }
    }
    LeakCounts after = LeakCounts::Now();
    EXPECT_EQ(after.objects, before.objects) << DescribeTracked();
    EXPECT_EQ(after.gdi, before.gdi);
}

// Random records with every mask bit (or all fields), random sizes and
// garbage in every pointer and handle field: whatever the set answers, the
// handle lives, the tool draws, a zoom change replays the stored record
// (garbage pointers included) and a new target does too, nothing leaks.
TEST(BadInput, RandomPropertyRecordsWithGarbagePointersAndHandles)
{
    // The fixed seed repeats the same records in each run. The rounds share one generator, so a
    // failing record cannot be rebuilt from its number alone, and one added or removed draw
    // changes the records after it.
    std::mt19937 random(2026);
    // Built before the first leak count, so that its live bitmap, which stays for the whole test,
    // is not taken for a leak.
    Garbage garbage;
    int ran = 0;
    for (int n = 0; n < 60; ++n)
        for (int g = 0; g < 5; ++g) {
            SCOPED_TRACE("record " + std::to_string(n) + " of group " + std::to_string(g));
            LeakCounts before = LeakCounts::Now();
            int users = CoreTrackedCount(CORE_KIND_USER);
            {
                // One n in three gives a DC-only world: 20 of the 60 rounds, or 100 of the 300
                // records.
                PaintWorld w(n % 3 != 2);
                alignas(8) BYTE record[96]; // room for the largest record
                for (BYTE &b : record) b = BYTE(random());
                auto *words = reinterpret_cast<DWORD *>(record);
                // The fourth entry is drawn for each record whether it is picked or not, which
                // keeps the number of draws at this step constant.
                const DWORD sizes[] = {DWORD(kRecordSize[g]), 0, 0xFFFFFFFF, random()};
                words[0] = sizes[random() % 4];
                const DWORD masks[] = {0, 0xFFFFFFFF, random()};
                words[1] = masks[random() % 3];
                // Numbers small enough to be valid now and then.
                for (int off = 8; off < kRecordSize[g]; off += 4)
                    if (random() % 2) words[off / 4] = random() % 300;
                // Pointer fields are written after the numbers, because the loop above may have
                // replaced their bytes with a value below 300. memcpy stores the pointer at a bare
                // byte offset, without needing the type of the field.
                auto put = [&](int off, const void *pointer) { memcpy(record + off, &pointer, sizeof pointer); };
                for (int off : kFields[g].bitmaps) put(off, garbage.Bitmap(random(), random));
                for (int off : kFields[g].handles) put(off, garbage.Handle(random(), random));
                if (kFields[g].text >= 0) put(kFields[g].text, garbage.Text(random(), random));
                int result = V_PntSetProperty(w.h, g, record);
                // A record may be refused or accepted, but no other code may appear, whatever the
                // fields hold.
                EXPECT_TRUE(result == 0 || result == 1) << result;
                ++ran;
                EXPECT_EQ(V_PntIsValid(w.h), 1);
                BYTE back[96];
                EXPECT_EQ(V_PntGetProperty(w.h, g, back), 1);
                UseTool(w, g);
                PntTransform zoom = {200, 4, 2};
                EXPECT_EQ(V_PntSetTransformation(w.h, &zoom), 1);
                UseTool(w, g);
                // The new target is only 6 by 5 pixels, while UseTool works with coordinates up to
                // 25, so most of the drawing falls outside it. A DC-only world gets a bitmap
                // target at this point.
                EXPECT_EQ(V_PntSetMetrics(w.h, 0, &garbage.live, nullptr), 1);
                UseTool(w, g);
                w.bitmapTarget = false; // the notices now come from another target
                CheckNotices(w);
            }
            LeakCounts after = LeakCounts::Now();
            EXPECT_EQ(after.objects, before.objects) << DescribeTracked();
            EXPECT_EQ(after.gdi, before.gdi);
            EXPECT_EQ(after.trackingErrors, before.trackingErrors);
            EXPECT_EQ(after.checkFailures, before.checkFailures) << LastCheckFailure();
            EXPECT_EQ(CoreTrackedCount(CORE_KIND_USER), users);
        }
    RecordProperty("records", ran);
}

// ---- From inside the callback --------------------------------------------

namespace {

// Exports refused while another call runs on the handle (-1), before they
// look at their arguments.
bool RefusedWhileBusy(const std::string &name)
{
    for (const char *n : {"V_PntSetMetrics", "V_PntSetTransformation", "V_PntUpdateVorligDC", "V_PntBrushMoveTo",
                          "V_PntBrushLineTo", "V_PntBrushStroke", "V_PntApplyText", "V_PntFillBorder", "V_PntFillSurface",
                          "V_PntFillColorReplace"})
        if (name == n) return true;
    // rfind with position 0 matches only at the start, so this tests for a prefix. It covers the
    // six shape exports, while the others have to be named in the list above.
    return name.rfind("V_PntDrawShape", 0) == 0;
}

struct Inside {
    PaintWorld *world;
    int notices = 0;
    int ran = 0;
};

int WINAPI SweepFromCallback(int, int, const RECT *, void *user)
{
    Inside &in = *static_cast<Inside *>(user);
    // The count goes up before the sweep begins, so only the first notice runs it. A notice sent
    // during or after the sweep returns at once, which keeps the sweep from starting inside
    // itself.
    if (in.notices++) return 1;
    for (const Case &c : PointerAndNumberCases()) {
        const std::string name = c.e->name;
        bool pointerCase = c.slot < 0;
        // Setting a callback is left out because it would replace the very one that is running.
        if (!pointerCase || name == "V_PntFree" || name == "V_PntSetCallback") continue;
        SCOPED_TRACE(name + ": " + c.what + " from the callback");
        Good good;
        Args a = {in.world->h, c.e->usesHdc ? in.world->host.dc : nullptr, {nullptr, nullptr}, {}};
        memcpy(a.n, c.e->good, sizeof a.n);
        size_t bytes[2] = {0, 0};
        c.e->prepare(*in.world, good, a, bytes);
        HRGN given = good.region;
        // Called without a null test, unlike in RunCase: pointer cases have a spoiler, and the
        // number cases were skipped above.
        c.spoil(*in.world, a, bytes);
        int r = c.e->call(a);
        ++in.ran;
        bool nullRecordA = name.find("PropertyA") != std::string::npos && !a.p[0];
        // While the stroke is running, the refusal comes before any look at the arguments, so
        // PNT_ERR_FAILED replaces the pointer code. The other exports must answer as they do on an
        // idle handle.
        int expected = RefusedWhileBusy(name) && !nullRecordA ? PNT_ERR_FAILED : c.expected;
        if (expected != kAny) {
            EXPECT_EQ(r, expected);
        }
        if (good.region && good.region != given) DeleteObject(good.region);
        if (given) DeleteObject(given);
        auto *text = reinterpret_cast<PntTextProps *>(good.record);
        if (name == "V_PntGetPropertyA" && a.p[0] == good.record && text->text)
            CoreFreeString(const_cast<wchar_t *>(text->text));
    }
    return 1;
}

} // namespace

// Every bad pointer again, from inside the callback of a stroke: the codes
// are those of an idle handle, or -1 for the calls refused while busy; the
// stroke then finishes and nothing leaks.
TEST(BadInput, EveryBadPointerFromInsideTheCallbackOfAStroke)
{
    LeakCounts before = LeakCounts::Now();
    int ran = 0;
    {
        PaintWorld w;
        Inside in{&w};
        ASSERT_EQ(V_PntSetCallback(w.h, SweepFromCallback, &in), 1);
        EXPECT_EQ(V_PntBrushMoveTo(w.h, w.host.dc, 5, 5), 1);
        EXPECT_EQ(V_PntBrushLineTo(w.h, w.host.dc, 20, 12), 1);
        // The sweep runs in the first notice. More than two notices show that the stroke kept
        // reporting after the bad calls made in the middle of it.
        EXPECT_GT(in.notices, 2);
        EXPECT_EQ(V_PntIsValid(w.h), 1);
        // Copied out because in ends with this block, while the number is checked after the leak
        // counts.
        ran = in.ran;
    }
    LeakCounts after = LeakCounts::Now();
    EXPECT_EQ(after.objects, before.objects) << DescribeTracked();
    EXPECT_EQ(after.gdi, before.gdi);
    EXPECT_EQ(after.trackingErrors, before.trackingErrors);
    EXPECT_EQ(after.checkFailures, before.checkFailures) << LastCheckFailure();
    EXPECT_GT(ran, 80);
    RecordProperty("cases", ran);
}

// The sweeps find nothing unless the snapshot sees every change a failing
// call could make: each kind of change shows in the diff.
TEST(BadInput, TheStateSnapshotSeesEveryKindOfChange)
{
    LeakCounts before = LeakCounts::Now();
    {
        PaintWorld w;
        const PaintState start = PaintState::Of(w);
        // Two snapshots of an untouched world must be equal. If they were not, a difference found
        // below would prove nothing.
        EXPECT_EQ(PaintState::Of(w).Diff(start), "");
        // Written straight into the bitmap and not through the handle, so the snapshot has to read
        // the pixels themselves to notice it.
        CorePutPixelColor(&w.bmp, 3, 3, RGB(1, 2, 3));
        EXPECT_NE(PaintState::Of(w).Diff(start).find("target pixels"), std::string::npos);
        SetPixel(w.host.dc, 2, 2, RGB(1, 2, 3));
        EXPECT_NE(PaintState::Of(w).Diff(start).find("host DC pixels"), std::string::npos);
        // The changes pile up and each snapshot is compared with the first one, so the difference
        // may list several things. That is why the name of each part is searched for and the whole
        // text is not compared.
        V_PntOffsetClipRgn(w.h, 1, 0);
        EXPECT_NE(PaintState::Of(w).Diff(start).find("clip region"), std::string::npos);
        // Only the horizontal offset differs, which shows that the offsets are compared and not
        // just the zoom.
        PntTransform t = {100, 5, 0};
        V_PntSetTransformation(w.h, &t);
        EXPECT_NE(PaintState::Of(w).Diff(start).find("transformation"), std::string::npos);
        RECT e = {1, 1, 5, 5};
        V_PntSetDCExtents(w.h, &e);
        EXPECT_NE(PaintState::Of(w).Diff(start).find("DC extents"), std::string::npos);
        PntTextProps text = {};
        text.size = sizeof text;
        text.mask = PNT_TEXT_MASK_TEXT;
        text.text = L"other";
        V_PntSetProperty(w.h, PntGroupText, &text);
        EXPECT_NE(PaintState::Of(w).Diff(start).find("text"), std::string::npos);
        PntRegionProps region = {};
        region.size = sizeof region;
        region.mask = PNT_REGION_MASK_CORNER_WIDTH;
        region.cornerWidth = 7;
        V_PntSetProperty(w.h, PntGroupRegion, &region);
        // The region record is group 2, the same number that indexes kRecordSize and kFields.
        EXPECT_NE(PaintState::Of(w).Diff(start).find("record of group 2"), std::string::npos);
    }
    LeakCounts after = LeakCounts::Now();
    EXPECT_EQ(after.objects, before.objects);
    EXPECT_EQ(after.gdi, before.gdi);
}
