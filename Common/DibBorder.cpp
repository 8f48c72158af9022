// Border of a shape builder: the border brush, the geometric pen, and the
// traced outline as widened, merged regions (DibShapeParts.h).
#include "DibShapeParts.h"

#include <math.h>

#include "GdiSpace.h"

namespace {

// Per thread: handles on different threads draw independently.
thread_local BorderWork lastWork;

// 0x10006 = PS_GEOMETRIC | PS_INSIDEFRAME; only the end-cap and join bits of
// borderPenStyle take part.
const DWORD kBorderPenStyle = PS_GEOMETRIC | PS_INSIDEFRAME;
const DWORD kCapJoinBits = PS_ENDCAP_MASK | PS_JOIN_MASK;

} // namespace

const BorderWork &LastBorderWork() { return lastWork; }

Border::Border(Dib *surface, const PntShapeProps *props, bool curved)
    : surface_(surface), dc_(surface->dc), color_(props->borderColor), width_(props->borderWidth), curved_(curved)
{
    lastWork = {};
    if (DWORD(props->borderStyle) > 10) {
        state_ = None;
        return;
    }
    // A pen wider than GDI's coordinate space would widen into coordinates
    // that GDI refuses; such a border cannot be drawn.
    if (props->borderWidth > kGdiCoordinateLimit) return;
    // Kind 0 paints borderColor as a solid brush would (Dib::FillRegion);
    // kind 1 needs its pattern brush.
    if (props->borderBrushKind == 1) {
        if (!props->borderPattern) return;
        brush_ = CoreCreatePatternBrush(props->borderPattern, ZAR_HERE);
        if (!brush_) return;
    } else if (props->borderBrushKind != 0) {
        return;
    }
    savedDC_ = SaveDC(dc_);
    if (curved) SetPolyFillMode(dc_, WINDING);
    const DWORD bits = curved && props->borderStyle == 0 ? 0 : props->borderPenStyle & kCapJoinBits;
    caps_ = bits & PS_ENDCAP_MASK;
    const LOGBRUSH solid = {BS_SOLID, 0, 0};
    pen_ = CoreExtCreatePen(kBorderPenStyle | bits, DWORD(props->borderWidth), &solid, 0, nullptr, ZAR_HERE);
    if (!pen_) return;
    SelectObject(dc_, pen_);
    int pattern[8];
    const int entries = BuildDashPattern(pattern, props->borderWidth, DWORD(props->borderStyle));
    line_.SetPattern(pattern, DWORD(entries));
    line_.dashBegins = DashBegins;
    line_.dashContext = this;
    const DWORD cap = bits & PS_ENDCAP_MASK;
    if (!curved && entries > 0 && (cap == PS_ENDCAP_SQUARE || cap == PS_ENDCAP_FLAT)) {
        sinking_ = true;
        line_.dashSink = SinkDash;
    }
    state_ = Ready;
}

Border::~Border()
{
    if (savedDC_) RestoreDC(dc_, savedDC_); // deselects the pen
    if (pen_) CoreDeleteObject(pen_, ZAR_HERE);
    if (brush_) CoreDeleteObject(brush_, ZAR_HERE);
    ForgetBatches();
    if (boxes_) CoreFreeMemory(boxes_, ZAR_HERE);
    if (dots_) CoreFreeMemory(dots_, ZAR_HERE);
}

void Border::ForgetBatches()
{
    if (previous_ && previous_ != first_) CoreDeleteObject(previous_, ZAR_HERE);
    if (first_) CoreDeleteObject(first_, ZAR_HERE);
    if (firstPoints_) CoreFreeMemory(firstPoints_, ZAR_HERE);
    if (firstTypes_) CoreFreeMemory(firstTypes_, ZAR_HERE);
    first_ = previous_ = nullptr;
    firstPoints_ = nullptr;
    firstTypes_ = nullptr;
    firstCount_ = 0;
    boxCount_ = 0;
}

// Only dashed outlines have dashes to cut batches at; a solid one is one
// path, as are its figures.
void Border::StartOutline(bool batches)
{
    batching_ = batches && line_.count > 0;
    met_ = false;
    subPaths_ = 0;
    batches_ = 0;
    moves_ = lines_ = 0;
    dotCount_ = 0;
    pointPiecesBefore_ = line_.pointPieces;
    ForgetBatches();
    if (!line_.dashSink) BeginPath(dc_);
}

void Border::EndOutline()
{
    if (!line_.dashSink) CloseBatch(true);
    ForgetBatches();
    // An outline to be traced again keeps its batches apart until dropped.
    if (!met_ && outline_.Live() > 0 && !tree_.Add(outline_.Finish())) failed_ = true;
    // Its dots join the union on top, once the outline stands.
    if (!met_ && dotCount_ > 0) {
        HRGN dots = AddDots(CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE), dots_, dotCount_);
        if (!dots || !tree_.Add(dots)) failed_ = true;
        else produced_ = true;
    }
    dotCount_ = 0;
}

// The widened segment from (0, 0) to (dx, dy) as its rectangles, kept for
// the next dashes of the same vector (the dashes of one line have one or
// two); null when GDI fails.
const RegionRectList *Border::DashAtOrigin(LONG dx, LONG dy)
{
    for (DashShape &shape : shapes_)
        if (!shape.rects.Empty() && shape.dx == dx && shape.dy == dy) return &shape.rects;
    DashShape &shape = shapes_[nextShape_++ % kDashShapes];
    shape.rects.Clear();
    shape.dx = dx;
    shape.dy = dy;
    BeginPath(dc_);
    MoveToEx(dc_, 0, 0, nullptr);
    ::LineTo(dc_, dx, dy);
    ::EndPath(dc_);
    WidenPath(dc_);
    HRGN region = CorePathToRegion(dc_, ZAR_HERE);
    ++lastWork.paths;
    if (!region) return nullptr;
    const bool read = shape.rects.Read(region);
    CoreDeleteObject(region, ZAR_HERE);
    return read ? &shape.rects : nullptr;
}

void Border::SinkDash(void *context, POINT from, POINT to)
{
    Border &border = *static_cast<Border *>(context);
    const RegionRectList *shape = border.DashAtOrigin(to.x - from.x, to.y - from.y);
    ++lastWork.pieces;
    if (!shape) {
        border.failed_ = true;
        return;
    }
    const RECT *r = shape->Rects();
    for (DWORD i = 0; i < shape->Count(); ++i) {
        const RECT moved = {r[i].left + from.x, r[i].top + from.y, r[i].right + from.x, r[i].bottom + from.y};
        if (!border.dashes_.Add(moved)) border.failed_ = true;
    }
    border.produced_ = true;
}

// The widened region of the straight segment a-b (taken over), or, where a
// pen of 3 pixels or more with square or flat caps left out the pixel at
// the segment's middle,
// the segment's stroke in closed form: the rectangle half the width either
// side of the segment, reaching half the width past each end with square
// caps, its corners rounded to the nearest pixel corner and filled as a
// path is. Null when GDI fails.
HRGN Border::CheckedSegment(HRGN widened, POINT a, POINT b)
{
    if (width_ < 3 || (caps_ != PS_ENDCAP_SQUARE && caps_ != PS_ENDCAP_FLAT) || (a.x == b.x && a.y == b.y))
        return widened;
    const LONG mx = LONG(((long long)a.x + b.x) >> 1), my = LONG(((long long)a.y + b.y) >> 1);
    if (PtInRegion(widened, mx, my)) return widened;
    CoreDeleteObject(widened, ZAR_HERE);
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, length = sqrt(dx * dx + dy * dy);
    const double half = width_ / 2.0, ux = dx / length, uy = dy / length;
    const double ext = caps_ == PS_ENDCAP_SQUARE ? half : 0;
    const double nx = -uy * half, ny = ux * half;
    auto corner = [](double x, double y) { return POINT{LONG(floor(x + 0.5)), LONG(floor(y + 0.5))}; };
    const POINT q[4] = {corner(a.x - ux * ext + nx, a.y - uy * ext + ny), corner(b.x + ux * ext + nx, b.y + uy * ext + ny),
                        corner(b.x + ux * ext - nx, b.y + uy * ext - ny), corner(a.x - ux * ext - nx, a.y - uy * ext - ny)};
    BeginPath(dc_);
    MoveToEx(dc_, q[0].x, q[0].y, nullptr);
    PolylineTo(dc_, q + 1, 3);
    CloseFigure(dc_);
    ::EndPath(dc_);
    return CorePathToRegion(dc_, ZAR_HERE);
}

// Only curved outlines are traced again; what the outline gave is dropped
// and the state before it restored.
void Border::DropOutline(bool produced, bool failed)
{
    outline_.Clear();
    produced_ = produced;
    failed_ = failed;
    ++lastWork.retraces;
}

void Border::MoveTo(POINT p)
{
    // Figures meet at their ends, so a path is cut between figures only
    // when their dashes never end (entries longer than the figures).
    CountSubPath(4 * kSubPathsPerPath);
    line_.MoveTo(p.x, p.y, dc_);
    ++moves_;
    segmentFrom_ = p;
}

void Border::LineTo(POINT p)
{
    line_.LineTo(p.x, p.y, dc_);
    ++lines_;
    segmentTo_ = p;
}

void Border::BezierTo(const POINT *three) { line_.BezierTo(three[0], three[1], three[2], dc_); }

// The path holds whole sub-paths, the last a gap away, and the tracer's next
// call draws from the current point.
void Border::DashBegins(void *context, HDC) { static_cast<Border *>(context)->CountSubPath(kSubPathsPerPath); }

void Border::CountSubPath(DWORD limit)
{
    if (batching_ && subPaths_ >= limit) {
        CloseBatch(false);
        BeginPath(dc_);
    }
    ++subPaths_;
}

// The path's widened outline as a region, into the tree, and its dots.
void Border::CloseBatch(bool last) { WidenBatch(last); }

// The points of the closed path's one-point dashes (see the class), added
// to the outline's dots: a figure whose every point after its move lies on
// the move's point. A move alone (a gap) is not a dash. Such a figure
// starts with a piece that stays on its point, so an outline that put none
// into the path has none, and its path is not read back (GetPath converts
// every point, 34 us of a dashed 200-pixel ellipse on wine x86).
void Border::FindDots()
{
    if (line_.pointPieces == pointPiecesBefore_) return;
    const int n = GetPath(dc_, nullptr, nullptr, 0);
    if (n <= 1) return;
    POINT *points = static_cast<POINT *>(CoreAllocMemory(DWORD(n), sizeof(POINT), ZAR_HERE));
    BYTE *types = static_cast<BYTE *>(CoreAllocMemory(DWORD(n), 1, ZAR_HERE));
    if (points && types && GetPath(dc_, points, types, n) == n) {
        for (int i = 0; i < n;) {
            int j = i + 1;
            bool one = true;
            while (j < n && (types[j] & ~PT_CLOSEFIGURE) != PT_MOVETO) {
                one = one && points[j].x == points[i].x && points[j].y == points[i].y;
                ++j;
            }
            if ((types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO && j > i + 1 && one) AddDot(points[i]);
            i = j;
        }
    }
    if (points) CoreFreeMemory(points, ZAR_HERE);
    if (types) CoreFreeMemory(types, ZAR_HERE);
}

void Border::AddDot(POINT p)
{
    if (dotCount_ == dotRoom_) {
        const int room = dotRoom_ ? 2 * dotRoom_ : 16;
        auto *grown = static_cast<POINT *>(CoreAllocMemory(DWORD(room), sizeof(POINT), ZAR_HERE));
        if (!grown) {
            failed_ = true;
            return;
        }
        if (dots_) {
            CoreCopyMemory(grown, dots_, DWORD(dotCount_) * sizeof(POINT));
            CoreFreeMemory(dots_, ZAR_HERE);
        }
        dots_ = grown;
        dotRoom_ = room;
    }
    dots_[dotCount_++] = p;
}

// piece (taken over; may be null) with a disc of the pen's width about each
// dot (a square below 3 pixels, where a disc is its box); null when GDI
// fails.
HRGN Border::AddDots(HRGN piece, const POINT *dots, int count)
{
    for (int k = 0; k < count && piece; ++k) {
        const int l = dots[k].x - width_ / 2, t = dots[k].y - width_ / 2;
        HRGN dot = nullptr;
        if (width_ < 3) {
            dot = CoreCreateRectRgn(l, t, l + width_, t + width_, ZAR_HERE);
        } else {
            POINT e[13];
            EllipseBezierPoints(l, t, l + width_, t + width_, e);
            BeginPath(dc_);
            PolyBezier(dc_, e, 13);
            CloseFigure(dc_);
            ::EndPath(dc_);
            dot = CorePathToRegion(dc_, ZAR_HERE);
        }
        if (!dot) {
            CoreDeleteObject(piece, ZAR_HERE);
            return nullptr;
        }
        if (CombineRgn(piece, piece, dot, RGN_OR) == ERROR) {
            CoreDeleteObject(piece, ZAR_HERE);
            piece = nullptr;
        }
        CoreDeleteObject(dot, ZAR_HERE);
    }
    return piece;
}

// The path's widened outline as a region, into the tree. WidenPath's result
// is not consulted: a path it cannot widen is taken as it stands.
void Border::WidenBatch(bool last)
{
    const bool watch = curved_ && batching_ && (batches_ > 0 || !last);
    const bool first = watch && batches_ == 0;
    // The first batch's sub-paths go into the last path as well.
    const bool withFirst = watch && last && firstCount_ > 0;
    if (withFirst && !PolyDraw(dc_, firstPoints_, firstTypes_, firstCount_)) {
        met_ = true; // the first batch would be missing: trace as one path
        batching_ = false;
    }
    ::EndPath(dc_);
    if (line_.count > 0) FindDots();
    if (first && !KeepFirstPath()) {
        met_ = true; // cannot keep it: trace as one path
        batching_ = false;
    }
    WidenPath(dc_);
    HRGN piece = CorePathToRegion(dc_, ZAR_HERE);
    if (piece && !curved_ && line_.count == 0 && moves_ == 1 && lines_ == 1)
        piece = CheckedSegment(piece, segmentFrom_, segmentTo_);

    ++lastWork.paths;
    if (subPaths_ > lastWork.maxSubPaths) lastWork.maxSubPaths = subPaths_;
    subPaths_ = 0;
    if (!piece) {
        if (watch) { // a batch without pixels cannot be told apart: trace as one path
            met_ = true;
            batching_ = false;
        }
        return;
    }
    ++lastWork.pieces;
    if (watch && batching_) {
        if (Meets(piece, withFirst)) {
            met_ = true;
            batching_ = false; // the rest goes into one path; it is traced again anyway
        } else if (!last) {
            Remember(piece);
        }
    }
    ++batches_;
    produced_ = true;
    if (first && batching_) return; // held apart in first_ until it returns with the last
    if (first) CoreDeleteObject(piece, ZAR_HERE);
    else if (!outline_.Add(piece)) failed_ = true;
    const DWORD live = DWORD(tree_.Live() + outline_.Live());
    if (live > lastWork.peakRegions) lastWork.peakRegions = live;
}

// The first path, as GetPath gives it back, before it is widened.
bool Border::KeepFirstPath()
{
    const int n = GetPath(dc_, nullptr, nullptr, 0);
    if (n <= 0) return n == 0;
    firstPoints_ = static_cast<POINT *>(CoreAllocMemory(DWORD(n), sizeof(POINT), ZAR_HERE));
    firstTypes_ = static_cast<BYTE *>(CoreAllocMemory(DWORD(n), 1, ZAR_HERE));
    if (!firstPoints_ || !firstTypes_ || GetPath(dc_, firstPoints_, firstTypes_, n) != n) return false;
    firstCount_ = n;
    return true;
}

namespace {

bool Share(HRGN a, HRGN b)
{
    HRGN common = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    const bool share = !common || CombineRgn(common, a, b, RGN_AND) != NULLREGION;
    if (common) CoreDeleteObject(common, ZAR_HERE);
    return share;
}

bool BoxesMeet(const RECT &a, const RECT &b)
{
    RECT both;
    return IntersectRect(&both, &a, &b) != 0;
}

} // namespace

// Whether piece shares a pixel with a batch closed before it: the last one
// and the first one compared pixel by pixel, the others (in the tree) only
// where their boxes meet piece's. withFirst: piece holds the first batch.
bool Border::Meets(HRGN piece, bool withFirst) const
{
    RECT box, other;
    GetRgnBox(piece, &box);
    // The last batch (which is the first one while only it was closed, and
    // then is part of piece when piece holds the first).
    const bool previousInPiece = withFirst && previous_ == first_;
    if (previous_ && !previousInPiece && GetRgnBox(previous_, &other) != NULLREGION && BoxesMeet(box, other) &&
        Share(piece, previous_))
        return true;
    for (DWORD i = 0; i < boxCount_; ++i) {
        if (!BoxesMeet(box, boxes_[i])) continue;
        if (i == 0) {
            if (!withFirst && Share(piece, first_)) return true;
        } else if (outline_.Meets(piece, box)) {
            return true;
        }
    }
    return false;
}

// piece becomes the last closed batch; the one before joins the boxes.
void Border::Remember(HRGN piece)
{
    if (!first_) { // the first batch
        first_ = piece;
        previous_ = piece;
        return;
    }
    if (boxCount_ == boxCapacity_) {
        const DWORD capacity = boxCapacity_ ? 2 * boxCapacity_ : 64;
        auto *grown = static_cast<RECT *>(CoreAllocMemory(capacity, sizeof(RECT), ZAR_HERE));
        if (!grown) {
            met_ = true; // cannot keep watch: trace as one path
            batching_ = false;
            return;
        }
        if (boxes_) {
            CoreCopyMemory(grown, boxes_, boxCount_ * sizeof(RECT));
            CoreFreeMemory(boxes_, ZAR_HERE);
        }
        boxes_ = grown;
        boxCapacity_ = capacity;
    }
    GetRgnBox(previous_, &boxes_[boxCount_++]);
    if (previous_ == first_) previous_ = CoreCreateRectRgn(0, 0, 0, 0, ZAR_HERE);
    if (!previous_ || CombineRgn(previous_, piece, nullptr, RGN_COPY) == ERROR) {
        met_ = true;
        batching_ = false;
    }
}

HRGN Border::Finish()
{
    if (sinking_) {
        sinking_ = false;
        HRGN straight = dashes_.Finish();
        if (!straight || !tree_.Add(straight)) failed_ = true;
    }
    HRGN border = tree_.Finish();
    if (border && (failed_ || !produced_)) {
        CoreDeleteObject(border, ZAR_HERE);
        border = nullptr;
    }
    if (border) {
        if (brush_) FillRgn(dc_, border, brush_);
        else Dib::FillRegion(surface_, border, color_);
    }
    return border;
}
