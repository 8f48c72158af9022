// Border of a shape builder: the border brush, the geometric pen, and the
// traced outline as widened, merged regions (DibShapeParts.h).
#include "DibShapeParts.h"

#include "PaintTarget.h"

namespace {

BorderWork lastWork;

// 0x10006 = PS_GEOMETRIC | PS_INSIDEFRAME; only the end-cap and join bits of
// borderPenStyle take part.
const DWORD kBorderPenStyle = PS_GEOMETRIC | PS_INSIDEFRAME;
const DWORD kCapJoinBits = PS_ENDCAP_MASK | PS_JOIN_MASK;

HBRUSH MakeBorderBrush(const PntShapeProps *props)
{
    switch (props->borderBrushKind) {
    case 0: return CoreCreateSolidBrush(props->borderColor, ZAR_HERE);
    case 1: return props->borderPattern ? CoreCreatePatternBrush(props->borderPattern, ZAR_HERE) : nullptr;
    default: return nullptr;
    }
}

} // namespace

const BorderWork &LastBorderWork() { return lastWork; }

Border::Border(Dib *surface, const PntShapeProps *props, bool curved) : dc_(surface->dc)
{
    lastWork = {};
    if (DWORD(props->borderStyle) > 10) {
        state_ = None;
        return;
    }
    // A pen wider than GDI's coordinate space would widen into coordinates
    // that GDI refuses; such a border cannot be drawn.
    if (props->borderWidth > kGdiCoordinateLimit) return;
    brush_ = MakeBorderBrush(props);
    if (!brush_) return;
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
    line_.dashEnded = DashEnded;
    line_.dashContext = this;
    state_ = Ready;
}

Border::~Border()
{
    if (pieces_) { // not finished: the union is not wanted
        HRGN unused = ViewFinishRegion(pieces_);
        if (unused) CoreDeleteObject(unused, ZAR_HERE);
    }
    if (savedDC_) RestoreDC(dc_, savedDC_); // deselects the pen
    if (pen_) CoreDeleteObject(pen_, ZAR_HERE);
    if (brush_) CoreDeleteObject(brush_, ZAR_HERE);
}

void Border::BeginPath()
{
    ::BeginPath(dc_);
    subPaths_ = 0;
}

void Border::MoveTo(POINT p)
{
    CountSubPath();
    line_.MoveTo(p.x, p.y, dc_);
}

void Border::LineTo(POINT p) { line_.LineTo(p.x, p.y, dc_); }

void Border::BezierTo(const POINT *three) { line_.BezierTo(three[0], three[1], three[2], dc_); }

// Called between sub-paths only: the path holds whole dashes and figures,
// and the tracer's next call is a MoveToEx.
void Border::DashEnded(void *context, HDC) { static_cast<Border *>(context)->CountSubPath(); }

void Border::CountSubPath()
{
    if (subPaths_ >= kSubPathsPerPath) {
        CloseBatch();
        BeginPath();
    }
    ++subPaths_;
}

void Border::EndPath() { CloseBatch(); }

// The path's widened outline as a region, into the tree. WidenPath's result
// is not consulted: a path it cannot widen is taken as it stands.
void Border::CloseBatch()
{
    ::EndPath(dc_);
    WidenPath(dc_);
    HRGN piece = CorePathToRegion(dc_, ZAR_HERE);
    ++lastWork.paths;
    if (subPaths_ > lastWork.maxSubPaths) lastWork.maxSubPaths = subPaths_;
    subPaths_ = 0;
    if (!piece) return;
    ++lastWork.pieces;
    produced_ = true;
    if (!pieces_) pieces_ = ViewBeginRegion();
    if (!pieces_) {
        CoreDeleteObject(piece, ZAR_HERE);
        failed_ = true;
        return;
    }
    if (!ViewAddRegion(pieces_, piece)) failed_ = true;
    const DWORD live = DWORD(__builtin_popcount(lastWork.pieces));
    if (live > lastWork.peakRegions) lastWork.peakRegions = live;
}

HRGN Border::Finish()
{
    HRGN border = pieces_ ? ViewFinishRegion(pieces_) : nullptr;
    pieces_ = nullptr;
    if (border && (failed_ || !produced_)) {
        CoreDeleteObject(border, ZAR_HERE);
        border = nullptr;
    }
    if (border) FillRgn(dc_, border, brush_);
    return border;
}
