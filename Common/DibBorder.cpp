// Border of a shape builder: the border brush, the geometric pen, and the
// traced outline as widened, merged regions (DibShapeParts.h).
#include "DibShapeParts.h"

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
    : surface_(surface), dc_(surface->dc), color_(props->borderColor), curved_(curved)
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
        dashes_ = ViewBeginRegion();
        if (dashes_) line_.dashSink = SinkDash; // else traced into paths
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
    if (dashes_) {
        HRGN unused = ViewFinishRegion(dashes_);
        if (unused) CoreDeleteObject(unused, ZAR_HERE);
    }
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
    ForgetBatches();
    if (!line_.dashSink) BeginPath(dc_);
}

void Border::EndOutline()
{
    if (!line_.dashSink) CloseBatch(true);
    ForgetBatches();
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
        if (ViewAddRegionRect(border.dashes_, &moved) != 1) border.failed_ = true;
    }
    border.produced_ = true;
}

// Only curved outlines are traced again, and they are their builder's only
// outline: the union holds nothing else.
void Border::DropOutline()
{
    tree_.Clear();
    produced_ = false;
    failed_ = false;
    ++lastWork.retraces;
}

void Border::MoveTo(POINT p)
{
    // Figures meet at their ends, so a path is cut between figures only
    // when their dashes never end (entries longer than the figures).
    CountSubPath(4 * kSubPathsPerPath);
    line_.MoveTo(p.x, p.y, dc_);
}

void Border::LineTo(POINT p) { line_.LineTo(p.x, p.y, dc_); }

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

// The path's widened outline as a region, into the tree. WidenPath's result
// is not consulted: a path it cannot widen is taken as it stands.
void Border::CloseBatch(bool last)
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
    if (first && !KeepFirstPath()) {
        met_ = true; // cannot keep it: trace as one path
        batching_ = false;
    }
    WidenPath(dc_);
    HRGN piece = CorePathToRegion(dc_, ZAR_HERE);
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
    else if (!tree_.Add(piece)) failed_ = true;
    if (DWORD(tree_.Live()) > lastWork.peakRegions) lastWork.peakRegions = DWORD(tree_.Live());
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
        } else if (tree_.Meets(piece, box)) {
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
    if (dashes_) {
        HRGN straight = ViewFinishRegion(dashes_);
        dashes_ = nullptr;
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
