// The tools: their property records, the gestures a user makes with each
// (through the library's exports), and what a refusal means to the user.
// The exports get no DC: the library paints the active layer only, and the
// callback repaints the changed rectangle from all layers (the library's
// own repaint would show that one layer alone). The callback also keeps the
// undo copy.
#include "Paintpad.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

namespace {

// InfoOf indexes this table with the numeric value of Tool and no range check, so the rows must
// stand in the order of that enum. A row inserted or moved here alone gives the tools after it the
// wrong name and hint. The hint becomes the status message in SelectTool; the name goes to the log
// lines.
const ToolInfo kTools[] = {
    {L"Brush", L'B', L"Brush: drag to paint"},
    {L"Eraser", L'D', L"Eraser: drag to make the layer transparent with the brush's tip"},
    {L"Line", L'L', L"Line: drag from one end to the other (Shift: steps of 45\xB0)"},
    {L"Rectangle", L'R', L"Rectangle: drag a box (Shift: a square)"},
    {L"Round rect", L'U', L"Rounded rectangle: drag a box (Shift: a square)"},
    {L"Ellipse", L'E', L"Ellipse: drag its box (Shift: a circle)"},
    {L"Polygon", L'P', L"Polygon: click the corners, double-click or Enter to close, Esc to cancel"},
    {L"Bezier", L'C', L"Bezier: click start, then two control points and an end per curve; double-click or Enter"},
    {L"Wand", L'W', L"Wand: click a colour area to select it (Shift adds, Ctrl removes)"},
    {L"Border sel", L'O', L"Border selection: click inside an area bounded by the second colour"},
    {L"Colour sel", L'K', L"Colour selection: click a pixel to select every pixel of its colour"},
    {L"Rect sel", L'M', L"Rectangle selection: drag a box (Shift adds, Ctrl removes)"},
    {L"Ellipse sel", L'J', L"Ellipse selection: drag a box"},
    {L"Round sel", L'H', L"Rounded rectangle selection: drag a box"},
    {L"Lasso", L'Y', L"Polygon selection: click the corners, double-click or Enter to close"},
    {L"Fill", L'F', L"Fill: click an area to fill it"},
    {L"Fill border", L'G', L"Fill to border: click inside an area bounded by the second colour"},
    {L"Replace", L'A', L"Replace colour: click a pixel to fill every pixel of its colour"},
    {L"Text", L'T', L"Text: type in the text field (Ctrl+T), then drag the box"},
    {L"Pick", L'I', L"Colour pick: click for the first colour, Shift+click for the second"},
};

// The kind of call that failed. Meaning needs it because one status, such as
// PNT_ERR_INVALID_PARAMETER, tells the user something different for a shape, a selection or a
// colour pick.
enum class Op { Brush, Shape, GeoSelect, ColorSelect, Fill, Text, Pick, Property };

bool IsDragTool(Tool t)
{
    switch (t) {
    case Tool::Line: case Tool::Rect: case Tool::RoundRect: case Tool::Ellipse: case Tool::Text:
    case Tool::RectSelect: case Tool::EllipseSelect: case Tool::RoundRectSelect:
        return true;
    default:
        return false;
    }
}

bool IsBrushTool(Tool t) { return t == Tool::Brush || t == Tool::Eraser; }

// Tools that gather corners in app.points over several clicks. They leave app.dragging alone: a
// non-empty app.points is what marks their gesture as open.
bool IsPointTool(Tool t) { return t == Tool::Polygon || t == Tool::Bezier || t == Tool::PolygonSelect; }

// Called by the library around a change to the active layer. The phase before saves the old pixels
// for undo, and any other phase repaints and counts. Calls for another kind of target, or without
// a rectangle, are passed over.
int WINAPI OnChange(int phase, int targetKind, const RECT *changed, void *)
{
    if (targetKind != PNT_TARGET_BITMAP || !changed) return 1;
    if (phase == PNT_NOTIFY_BEFORE) {
        // The copy has to be taken in this phase, while the old pixels are still there. The
        // layer's id goes with it, so the step is tied to that layer and not to whichever is
        // active later.
        app.undo.BeforeChange(Target(), *changed, app.layers[app.active].id);
    } else {
        ShowTargetRect(*changed);
        // ToolMouseUp measures a stroke from its first move to this time, so it is taken after the
        // repaint and not before it.
        QueryPerformanceCounter(&app.lastRepaint);
        ++app.dabs;
        app.modified = true;
    }
    return 1;
}

// Turns a status into words for the user. Only PNT_FAILURE and PNT_ERR_INVALID_PARAMETER depend on
// the operation; a status with no case ends at the last line.
const wchar_t *Meaning(Op op, int status)
{
    switch (status) {
    case PNT_FAILURE:
        return op == Op::Property ? L"a value lies outside its range" : L"the library refused the call";
    case PNT_ERR_FAILED: return L"the library ran out of memory";
    case PNT_ERR_BAD_BITMAP: return L"the picture holds no image";
    case PNT_ERR_PAINT_FAILED: return L"there is nothing to paint into";
    case PNT_ERR_DC_CREATE: return L"no device context could be made on the picture";
    case PNT_ERR_INVALID_PARAMETER:
        switch (op) {
        case Op::Shape: return L"nothing of the shape would show: it is too small or outside the picture";
        case Op::GeoSelect: return L"the selection would be empty: drag a larger area";
        case Op::ColorSelect: return L"the point lies outside the picture, or nothing matches";
        case Op::Fill: return L"the point lies outside the picture, or nothing matches";
        case Op::Text:
            return L"a text needs words (type them in the text field), a font, and a box that meets the picture";
        case Op::Pick: return L"the point lies outside the picture";
        case Op::Property: return L"a value lies outside its range";
        case Op::Brush: return L"the stroke lies outside the picture";
        }
        break;
    }
    return L"unexpected status";
}

void Show(Op op, const wchar_t *what, int status)
{
    // Success returns before SetMessage, so a hint or message already in the status bar stays.
    // Callers can therefore pass each status through here without testing it first.
    if (status == PNT_SUCCESS) return;
    wchar_t text[400];
    wsprintfW(text, L"%s: %s (status %d)", what, Meaning(op, status), status);
    Report("refused %ls", text);
    SetMessage(text);
}

// The canvas DC for one export call; the library repaints into it.
struct CanvasDC {
    // Held for one scope around the DrawToolPreview calls of the mouse and key handlers. Where a
    // handler opens an inner block, the DC is released at its end, before FinishDrag or
    // FinishPoints paints.
    HDC dc;
    CanvasDC() : dc(GetDC(app.canvasWnd)) {}
    ~CanvasDC() { ReleaseDC(app.canvasWnd, dc); }
};

// Shift held while dragging: a line keeps to steps of 45 degrees, a shape's
// box to a square (so an ellipse is a circle), each on the longer side.
POINT Constrained(POINT start, POINT end)
{
    int dx = end.x - start.x, dy = end.y - start.y, ax = std::abs(dx), ay = std::abs(dy);
    int side = std::max(ax, ay);
    if (app.tool == Tool::Line) {
        // Within 22.5 degrees of an axis the line lies on it; else on a diagonal.
        if (ay * 5 < ax * 2) return POINT{end.x, start.y};
        if (ax * 5 < ay * 2) return POINT{start.x, end.y};
    }
    // Both axes get the longer length and keep their own sign; a zero difference counts as
    // positive. A box dragged from (50,50) to (50,20) has side 30 and ends at (80,20).
    return POINT{start.x + (dx < 0 ? -side : side), start.y + (dy < 0 ? -side : side)};
}

// The selection tools are left out because Shift already means "add to the selection" for them, in
// Select.
bool Constrains(Tool t) { return t == Tool::Line || t == Tool::Rect || t == Tool::RoundRect || t == Tool::Ellipse; }

// The rectangle is not normalised: left and top are the start, right and bottom the end, so a drag
// to the left gives right < left. Line depends on this to keep its direction. The preview and
// FinishDrag both take their box from here, so what is drawn matches what was shown.
RECT DragRect()
{
    POINT end = app.constrain && Constrains(app.tool) ? Constrained(app.dragStart, app.dragEnd) : app.dragEnd;
    return RECT{app.dragStart.x, app.dragStart.y, end.x, end.y};
}

} // namespace

// Every gesture ends here: its changes become one undo step.
void EndGesture()
{
    app.undo.EndGesture();
    Report("done %ls undo-bytes %u", InfoOf(app.tool).name, static_cast<unsigned>(app.undo.Bytes()));
    UpdateStatusBar();
}

namespace {

// A new region for the selection is made with no clip, so the old
// selection does not limit the search; the clip is set again after.
void Select(Op op, const wchar_t *what, int status, HRGN region, UINT keys)
{
    // Shift is tested first, so with both keys held the area is added. With neither, the new
    // region replaces the old selection.
    int combine = (keys & MK_SHIFT) ? RGN_OR : (keys & MK_CONTROL) ? RGN_DIFF : RGN_COPY;
    // A region made by the library belongs to this function until SetSelection takes it over; on
    // the other path it is deleted here.
    if (status == PNT_SUCCESS && region) SetSelection(region, combine);
    else {
        if (region) DeleteObject(region);
        V_PntSetClipRgn(app.paint, app.selection);
        Show(op, what, status);
    }
}

// Carries out a finished drag. ToolMouseUp must have erased the band and stored the final
// app.dragEnd and app.constrain first, since the box is computed from them.
void FinishDrag(UINT keys)
{
    RECT r = DragRect();
    HRGN region = nullptr;
    int s;
    // Opened before the export is called, because the library reports its changes to OnChange
    // during the call and the undo copies must fall inside this gesture.
    app.undo.BeginGesture();
    switch (app.tool) {
    case Tool::Line:
        Show(Op::Shape, L"Line", V_PntDrawShapeLine(app.paint, nullptr, r.left, r.top, r.right, r.bottom));
        break;
    case Tool::Rect: Show(Op::Shape, L"Rectangle", V_PntDrawShapeRectangle(app.paint, nullptr, &r)); break;
    case Tool::RoundRect: Show(Op::Shape, L"Rounded rectangle", V_PntDrawShapeRoundRect(app.paint, nullptr, &r)); break;
    case Tool::Ellipse: Show(Op::Shape, L"Ellipse", V_PntDrawShapeEllipse(app.paint, nullptr, &r)); break;
    case Tool::Text: Show(Op::Text, L"Text", V_PntApplyText(app.paint, nullptr, &r)); break;
    case Tool::RectSelect:
    case Tool::EllipseSelect:
    case Tool::RoundRectSelect:
        V_PntSetClipRgn(app.paint, nullptr);
        s = app.tool == Tool::RectSelect      ? V_PntRegionRect(app.paint, nullptr, &r, &region)
            : app.tool == Tool::EllipseSelect ? V_PntRegionEllipse(app.paint, nullptr, &r, &region)
                                              : V_PntRegionRoundRect(app.paint, nullptr, &r, &region);
        Select(Op::GeoSelect, L"Selection", s, region, keys);
        break;
    default:
        break;
    }
    EndGesture();
}

// Draws or selects from the collected corners. Callers first erase the preview, which can't be
// drawn again once app.points is empty, and drop the point that follows the mouse. For a Bezier, n
// - (n - 1) % 3 gives the usable count: 6 clicks give 6 - 2 = 4 points, one curve, and 9 give 9 -
// 2 = 7, two curves.
void FinishPoints(UINT keys)
{
    std::vector<POINT> pts = app.points;
    app.points.clear();
    HRGN region = nullptr;
    int n = static_cast<int>(pts.size());
    app.undo.BeginGesture();
    if (app.tool == Tool::Polygon) {
        Show(Op::Shape, L"Polygon", V_PntDrawShapePolygon(app.paint, nullptr, pts.data(), n));
    } else if (app.tool == Tool::Bezier) {
        // A poly-Bezier takes 3k + 1 points: the extra clicks are dropped.
        if (n < 4) SetMessage(L"Bezier: a curve needs four points (start, two control points, end)");
        else Show(Op::Shape, L"Bezier", V_PntDrawShapePolyBezier(app.paint, nullptr, pts.data(), n - (n - 1) % 3));
    } else {
        // Only the polygon selection gets here, as the other two point tools have their own
        // branches above.
        V_PntSetClipRgn(app.paint, nullptr);
        int s = V_PntRegionPolygon(app.paint, nullptr, pts.data(), n, &region);
        Select(Op::GeoSelect, L"Polygon selection", s, region, keys);
    }
    EndGesture();
}

// Handles the tools that need a single press and no drag. The region tools pass their result to
// Select, the fills paint at once, and Pick only reads a pixel.
void Click(POINT p, UINT keys)
{
    HRGN region = nullptr;
    COLORREF color = 0;
    BYTE alpha = 0;
    int s;
    if (app.tool != Tool::Pick) PrepareSearch();
    app.undo.BeginGesture();
    switch (app.tool) {
    case Tool::Wand:
        V_PntSetClipRgn(app.paint, nullptr);
        s = V_PntRegionSurface(app.paint, nullptr, &p, &region);
        Select(Op::ColorSelect, L"Wand", s, region, keys);
        break;
    case Tool::BorderSelect:
        V_PntSetClipRgn(app.paint, nullptr);
        s = V_PntRegionBorder(app.paint, nullptr, &p, app.back, &region);
        Select(Op::ColorSelect, L"Border selection", s, region, keys);
        break;
    case Tool::ColorSelect:
        s = V_PntPickColorAlpha(app.paint, nullptr, p.x, p.y, &color, nullptr);
        // The colour must be read before it can be searched for. If the read fails, region is
        // still null and s holds that failure, so Select reports it and leaves the selection as it
        // was.
        if (s == PNT_SUCCESS) {
            V_PntSetClipRgn(app.paint, nullptr);
            s = V_PntRegionColor(app.paint, nullptr, color, &region);
        }
        Select(Op::ColorSelect, L"Colour selection", s, region, keys);
        break;
    case Tool::Fill: Show(Op::Fill, L"Fill", V_PntFillSurface(app.paint, nullptr, &p)); break;
    case Tool::FillBorder: Show(Op::Fill, L"Fill to border", V_PntFillBorder(app.paint, nullptr, &p, app.back)); break;
    case Tool::Replace:
        s = V_PntPickColorAlpha(app.paint, nullptr, p.x, p.y, &color, nullptr);
        // Unlike the colour selection, the clip stays in force here, so an existing selection
        // limits which pixels are filled. s carries the status of whichever step failed.
        if (s == PNT_SUCCESS) s = V_PntFillColorReplace(app.paint, nullptr, color);
        Show(Op::Fill, L"Replace colour", s);
        break;
    case Tool::Pick:
        s = V_PntPickColorAlpha(app.paint, nullptr, p.x, p.y, &color, &alpha);
        // An alpha of 0 means there is no visible colour to take, so both current colours are kept
        // and the user is told why.
        if (s == PNT_SUCCESS && !alpha) {
            SetMessage(L"Colour pick: the layer is transparent there (the colours stay)");
        } else if (s == PNT_SUCCESS) {
            (keys & MK_SHIFT ? app.back : app.fore) = color;
            ColorsChanged();
        }
        // Silent on success, so it does not overwrite the message about transparency set above.
        Show(Op::Pick, L"Colour pick", s);
        break;
    default:
        break;
    }
    // Reached for each tool, Pick included, so the BeginGesture above is matched even when no
    // pixel changed.
    EndGesture();
}

void SetProperty(int group, const void *record, const wchar_t *what)
{
    Show(Op::Property, what, V_PntSetProperty(app.paint, group, record));
}

} // namespace

// The tool must be a real value of the enum with a row in kTools; nothing is checked here.
const ToolInfo &InfoOf(Tool tool) { return kTools[static_cast<int>(tool)]; }

// Writes one line to the log, or nothing when app.report is null. The format is a narrow string,
// so wide arguments need %ls. Each line is flushed at once, so the log is complete up to the last
// call even if the program stops abruptly.
void Report(const char *format, ...)
{
    if (!app.report) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(app.report, format, args);
    va_end(args);
    std::fputc('\n', app.report);
    std::fflush(app.report);
}

void ShowStatus(const wchar_t *what, int status) { Show(Op::Property, what, status); }

// Reads the library's current records into app, changes some fields, and sends everything back
// through ApplyColors at the end. The fields set in between have no effect in the library until
// then.
void InitTools()
{
    V_PntSetCallback(app.paint, OnChange, nullptr);
    V_PntSetTargetAlpha(app.paint, PNT_ALPHA_PREMULTIPLIED);  // every layer
    app.brush.size = sizeof app.brush;
    V_PntGetProperty(app.paint, PntGroupBrush, &app.brush);
    app.shape.size = sizeof app.shape;
    V_PntGetProperty(app.paint, PntGroupShape, &app.shape);
    app.region.size = sizeof app.region;
    V_PntGetProperty(app.paint, PntGroupRegion, &app.region);
    app.fill.size = sizeof app.fill;
    V_PntGetProperty(app.paint, PntGroupFill, &app.fill);
    app.text.size = sizeof app.text;
    V_PntGetProperty(app.paint, PntGroupText, &app.text);

    app.brush.tipKind = PNT_BRUSH_TIP_ROUND;
    app.brush.tipSize = 9;
    app.brush.solid = 0;
    app.brush.hardness = 3;
    app.brush.spacing = 2;
    // Pen strokes: dabs a tenth of their size apart, pressure from a quarter
    // to all of the size, a weighted stabiliser of 20 pixels once chosen.
    app.brush.penSpacing = 10;
    app.brush.penSizeCurve = PNT_PEN_INPUT_PRESSURE | 2 << 8;
    // Two points of the curve, packed as four bytes from the lowest up: (0, 64) and (255, 255). No
    // pressure gives 64/255 of the size, full pressure all of it. The last 255 is unsigned because
    // shifting a signed 255 by 24 would overflow an int.
    app.brush.penSizePoints01 = 0 | 64 << 8 | 255 << 16 | 255u << 24;
    app.brush.penStabiliserAmount = 20;
    // Shapes are outlined in the first colour and filled with the second;
    // rounded corners are 16 pixels wide and high.
    app.shape.borderWidth = 3;
    app.shape.interiorStyle = PNT_SHAPE_INTERIOR_COLOR;
    app.shape.cornerWidth = app.shape.cornerHeight = 16;
    app.region.cornerWidth = app.region.cornerHeight = 16;
    app.text.outlineStyle = PNT_TEXT_OUTLINE_NONE;
    app.text.outlineWidth = 1;
    app.text.alignment = PNT_TEXT_ALIGN_HCENTER | PNT_TEXT_ALIGN_VCENTER;
    // A negative height asks GDI for a character height of 28 units; a positive one would be taken
    // as the cell height, with the internal leading included.
    app.font.lfHeight = -28;
    app.font.lfWeight = FW_BOLD;
    app.font.lfCharSet = DEFAULT_CHARSET;
    app.font.lfQuality = NONANTIALIASED_QUALITY;
    lstrcpyW(app.font.lfFaceName, L"DejaVu Sans");
    // The font must exist before ApplyColors, whose call to ApplyText puts this handle into the
    // text record.
    app.fontHandle = CreateFontIndirectW(&app.font);
    app.textString = L"Paintpad";
    ApplyColors();
}

// Has to run again whenever the colour, the tip or the texture changes, or the tool switches to or
// from the eraser, since the library paints from the record sent here.
void ApplyBrush()
{
    app.brush.size = sizeof app.brush;
    app.brush.mask = 0;
    // The eraser is the brush taking paint away: destination-out to alpha 0.
    app.brush.color = app.fore;
    app.brush.composite = app.tool == Tool::Eraser ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER;
    app.brush.tipBitmap = app.brushTip.Loaded() ? &app.brushTip.record : nullptr;
    app.brush.textureBitmap = app.brushTexture.Loaded() ? &app.brushTexture.record : nullptr;
    // A bitmap tip without a loaded bitmap falls back to the round tip. This changes app.brush
    // itself, so loading a bitmap later does not bring the bitmap tip back by itself.
    if (app.brush.tipKind == PNT_BRUSH_TIP_BITMAP && !app.brush.tipBitmap) app.brush.tipKind = PNT_BRUSH_TIP_ROUND;
    SetProperty(PntGroupBrush, &app.brush, L"Brush");
}

// The bitmap pointers are worked out afresh on each call, so the record sent never refers to a
// bitmap that is no longer loaded.
void ApplyShape()
{
    app.shape.size = sizeof app.shape;
    app.shape.mask = 0;
    app.shape.interiorBitmap = app.shapeInterior.Loaded() ? &app.shapeInterior.record : nullptr;
    app.shape.textureBitmap = app.shapeTexture.Loaded() ? &app.shapeTexture.record : nullptr;
    SetProperty(PntGroupShape, &app.shape, L"Shape");
}

void ApplyRegion()
{
    app.region.size = sizeof app.region;
    app.region.mask = 0;
    SetProperty(PntGroupRegion, &app.region, L"Selection");
}

void ApplyFill()
{
    app.fill.size = sizeof app.fill;
    app.fill.mask = 0;
    app.fill.fillBitmap = app.fillBitmap.Loaded() ? &app.fillBitmap.record : nullptr;
    app.fill.textureBitmap = nullptr;
    SetProperty(PntGroupFill, &app.fill, L"Fill");
}

// Call it after a change to the string or the font. The record points into the buffer of
// app.textString, which a later assignment may move, so the pointer is fetched anew each time. An
// empty string is sent as null.
void ApplyText()
{
    app.text.size = sizeof app.text;
    app.text.mask = 0;
    app.text.text = app.textString.empty() ? nullptr : app.textString.c_str();
    app.text.font = app.fontHandle;
    app.text.textureBitmap = app.textTexture.Loaded() ? &app.textTexture.record : nullptr;
    app.text.faceStyle = PNT_TEXT_FACE_COLOR;
    app.text.faceBitmap = nullptr;
    SetProperty(PntGroupText, &app.text, L"Text");
}

// Spreads the two colours over the records: the first goes to outlines, fills, text faces and
// gradient starts, the second to interiors, text outlines and gradient ends. ApplyBrush takes the
// first colour itself. InitTools relies on all five records being sent from here.
void ApplyColors()
{
    app.shape.borderColor = app.fore;
    app.shape.interiorColor = app.back;
    app.shape.gradientStartColor = app.fore;
    app.shape.gradientEndColor = app.back;
    app.fill.fillColor = app.fore;
    app.fill.gradientStartColor = app.fore;
    app.fill.gradientEndColor = app.back;
    app.text.faceColor = app.fore;
    app.text.outlineColor = app.back;
    ApplyBrush();
    ApplyShape();
    ApplyRegion();
    ApplyFill();
    ApplyText();
}

void SelectTool(Tool tool)
{
    CommitPaste();  // a floating piece is placed where it is
    // An open gesture still has its inverted preview on the canvas. Drawing it once more erases
    // it, which works only while app.tool, app.dragging and app.points are unchanged, so this
    // precedes the resets below.
    if (app.dragging || !app.points.empty()) {
        HDC dc = GetDC(app.canvasWnd);
        DrawToolPreview(dc);
        ReleaseDC(app.canvasWnd, dc);
    }
    app.dragging = false;
    app.points.clear();
    // Compared before app.tool is overwritten, while ApplyBrush runs after, because it reads
    // app.tool to choose between painting and erasing. Going from Brush to Line sends nothing;
    // going from Brush to Eraser does.
    bool eraserChanged = (tool == Tool::Eraser) != (app.tool == Tool::Eraser);
    app.tool = tool;
    if (eraserChanged) ApplyBrush();  // the eraser erases
    Report("tool %ls", InfoOf(tool).name);
    SetMessage(InfoOf(tool).hint);
    ToolChanged();
}

// Routes a press by the kind of tool: pen stroke, plain stroke, drag, corner or single click. Only
// the first three set app.dragging, which is what makes ToolMouseUp act on the release.
void ToolMouseDown(POINT p, UINT keys)
{
    app.constrain = (keys & MK_SHIFT) != 0;
    // The pen path is for the brush alone; the eraser takes the plain stroke below. PenMouse gets
    // 0 here, 1 from the move handler and 2 from the release.
    if (app.tool == Tool::Brush && app.penInput) {
        app.dragging = true;
        PenMouse(p, 0);
    } else if (IsBrushTool(app.tool)) {
        app.dragging = true;
        app.dabs = 0;
        // Zero marks that the stroke has not moved yet. ToolMouseMove stores the time of the first
        // move, and ToolMouseUp skips the timing line if it is still zero.
        app.firstMove.QuadPart = 0;
        app.strokeBusy = 0;
        app.strokeMoves = 0;
        app.undo.BeginGesture();
        Show(Op::Brush, InfoOf(app.tool).name, V_PntBrushMoveTo(app.paint, nullptr, p.x, p.y));
    } else if (IsDragTool(app.tool)) {
        app.dragging = true;
        // Start and end coincide at first. The empty band is drawn all the same, so that the first
        // move has a matching one to erase.
        app.dragStart = app.dragEnd = p;
        CanvasDC c;
        DrawToolPreview(c.dc);
    } else if (IsPointTool(app.tool)) {
        CanvasDC c;
        DrawToolPreview(c.dc);  // erase, add the point, draw again
        // The first click stores the point twice: one copy is the fixed corner, the other follows
        // the mouse. A click at A gives A, A; moving to B gives A, B; a click there gives A, B, B.
        if (app.points.empty()) app.points.push_back(p);
        app.points.push_back(p);
        app.dragEnd = p;
        DrawToolPreview(c.dc);
    } else {
        Click(p, keys);
    }
}

void ToolMouseMove(POINT p, UINT keys)
{
    if (app.tool == Tool::Brush && app.dragging && app.penInput) {
        PenMouse(p, 1);
    } else if (IsBrushTool(app.tool) && app.dragging) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        if (!app.firstMove.QuadPart) app.firstMove = start;
        Show(Op::Brush, InfoOf(app.tool).name, V_PntBrushLineTo(app.paint, nullptr, p.x, p.y));
        QueryPerformanceCounter(&end);
        // Sums the ticks spent inside the library's call, repaints made by OnChange included, for
        // the in-lineto figure of the stroke line.
        app.strokeBusy += end.QuadPart - start.QuadPart;
        ++app.strokeMoves;
    } else if ((IsDragTool(app.tool) && app.dragging) || (IsPointTool(app.tool) && !app.points.empty())) {
        CanvasDC c;
        // Erases the old band with the old state. The end point, app.constrain and the last corner
        // may change only between the two draws, or the first would not cancel what is on the
        // canvas.
        DrawToolPreview(c.dc);
        app.dragEnd = p;
        app.constrain = (keys & MK_SHIFT) != 0;
        if (!app.points.empty()) app.points.back() = p;
        DrawToolPreview(c.dc);
    }
}

void ToolMouseUp(POINT p, UINT keys)
{
    Report("up %d %d", p.x, p.y);
    // Click and point tools never set app.dragging, so their release ends here.
    if (!app.dragging) return;
    if (app.tool == Tool::Brush && app.penInput) {
        app.dragging = false;
        PenMouse(p, 2);
    } else if (IsBrushTool(app.tool)) {
        app.dragging = false;
        V_PntBrushLineTo(app.paint, nullptr, p.x, p.y);
        EndGesture();
        if (app.firstMove.QuadPart) {
            LARGE_INTEGER f;
            QueryPerformanceFrequency(&f);
            // Performance counter ticks to milliseconds: with a frequency of 10,000,000, a
            // difference of 250,000 ticks gives 25 ms.
            double ms = 1000.0 * static_cast<double>(app.lastRepaint.QuadPart - app.firstMove.QuadPart) / f.QuadPart;
            double busy = 1000.0 * static_cast<double>(app.strokeBusy) / f.QuadPart;
            Report("stroke zoom %d moves %d repaints %d ms %.2f in-lineto-ms %.2f", app.zoom, app.strokeMoves, app.dabs,
                   ms, busy);
        }
    } else {
        {
            CanvasDC c;
            // Must come before app.dragging is cleared, as DrawToolPreview would then return at
            // once, and before the end point moves, as the band would no longer match.
            DrawToolPreview(c.dc);  // erase the band
        }
        app.dragging = false;
        app.dragEnd = p;
        app.constrain = (keys & MK_SHIFT) != 0;
        FinishDrag(keys);
    }
}

void ToolDoubleClick(POINT)
{
    // The double-click's first press placed the last corner; what follows
    // the mouse goes.
    if (!IsPointTool(app.tool) || app.points.size() < 2) return;
    {
        CanvasDC c;
        DrawToolPreview(c.dc);
    }
    app.points.pop_back();
    // No keys are passed, so a polygon selection closed by double-click replaces the old one.
    // Closing with Shift+Enter in ToolKey adds to it.
    FinishPoints(0);
}

// Returns true only if the key was used: Enter or Esc while corners are being placed. Otherwise
// the caller gets false and the gesture is untouched.
bool ToolKey(UINT vk)
{
    if (!IsPointTool(app.tool) || app.points.empty()) return false;
    if (vk != VK_RETURN && vk != VK_ESCAPE) return false;
    {
        CanvasDC c;
        DrawToolPreview(c.dc);
    }
    if (vk == VK_ESCAPE) app.points.clear();
    else {
        app.points.pop_back();  // the point that follows the mouse
        // GetKeyState is negative while the key is down. Shift is turned into the mouse flag that
        // Select expects.
        FinishPoints(GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0);
    }
    return true;
}

// Draws the outline of the open gesture by inverting the pixels, so a second call with the same
// state restores them. Callers must pair the calls and change the state only in between. Brush
// strokes have no outline, as their paint appears directly.
void DrawToolPreview(HDC dc)
{
    if (!app.dragging && app.points.empty()) return;
    if (IsBrushTool(app.tool)) return;
    int rop = SetROP2(dc, R2_NOT);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // The null brush keeps the shapes hollow, so only their outline is inverted. Stock objects
    // need no deletion.
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    RECT r = DragRect();
    switch (app.tool) {
    case Tool::Line:
        MoveToEx(dc, r.left, r.top, nullptr);
        LineTo(dc, r.right, r.bottom);
        break;
    case Tool::Ellipse:
    case Tool::EllipseSelect: Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
    case Tool::RoundRect:
    case Tool::RoundRectSelect: {
        const PntRegionProps &rg = app.region;
        int cw = app.tool == Tool::RoundRect ? app.shape.cornerWidth : rg.cornerWidth;
        int ch = app.tool == Tool::RoundRect ? app.shape.cornerHeight : rg.cornerHeight;
        // The corner sizes are scaled by the zoom, while the drag's points are used as they are: a
        // corner of 16 at zoom 200 is drawn as 32.
        RoundRect(dc, r.left, r.top, r.right, r.bottom, MulDiv(cw, app.zoom, 100), MulDiv(ch, app.zoom, 100));
        break;
    }
    case Tool::Rect:
    case Tool::RectSelect:
    case Tool::Text: Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
    default:
        // The point tools show straight lines between their clicks; for a Bezier this is the
        // control polygon, not the curve.
        if (!app.points.empty()) Polyline(dc, app.points.data(), static_cast<int>(app.points.size()));
        break;
    }
    // The old objects, and then the drawing mode, go back in, because the DC belongs to the
    // caller.
    SelectObject(dc, brush);
    SelectObject(dc, pen);
    SetROP2(dc, rop);
}

// Ends a feathered selection's soft clip.
static void DropSoftMask()
{
    if (!app.softMask) return;
    // The library has to let go of the mask before it is freed.
    V_PntSetClipMask(app.paint, nullptr);
    V_PntMaskFree(app.softMask);
    app.softMask = nullptr;
}

// Takes ownership of region: it is either kept as app.selection or deleted here, so callers must
// not use it afterwards. A feathered edge is dropped first, and the new area is combined with the
// hard outline.
void SetSelection(HRGN region, int combine)
{
    DropSoftMask();
    if (combine == RGN_DIFF && !app.selection) {  // nothing to take from
        DeleteObject(region);
        V_PntSetClipRgn(app.paint, nullptr);
        return;
    }
    // CombineRgn writes the result into the existing selection, so the new region is done with.
    // Adding while nothing is selected takes the other branch and simply keeps the region.
    if (combine != RGN_COPY && app.selection) {
        CombineRgn(app.selection, app.selection, region, combine);
        DeleteObject(region);
    } else {
        if (app.selection) DeleteObject(app.selection);
        app.selection = region;
    }
    RECT box;
    // Taking away the whole selection leaves an empty region. It is turned into null, which stands
    // for "no selection" throughout and lifts the clip below.
    if (GetRgnBox(app.selection, &box) == NULLREGION) {
        DeleteObject(app.selection);
        app.selection = nullptr;
    }
    V_PntSetClipRgn(app.paint, app.selection);
    SelectionChanged();
}

void SelectAll()
{
    // The right and bottom edges of a GDI region are exclusive, so width and height cover the last
    // column and row exactly.
    SetSelection(CreateRectRgn(0, 0, CanvasWidth(), CanvasHeight()), RGN_COPY);
}

void SelectNone()
{
    DropSoftMask();
    if (app.selection) DeleteObject(app.selection);
    app.selection = nullptr;
    V_PntSetClipRgn(app.paint, nullptr);
    SelectionChanged();
}

// Builds the new mask and its outline completely before touching the old ones. Each step runs only
// if the one before succeeded, so a failure leaves the current selection as it was.
void FeatherSelection(int radius)
{
    if (!app.selection) return SetMessage(L"Feather: select something first (an ellipse, the wand, ...)");
    PntMask *mask = nullptr;
    int status = V_PntMaskFromRegion(app.selection, &mask);
    if (status == PNT_SUCCESS) status = V_PntMaskFeather(mask, radius);
    HRGN ants = nullptr;
    // The mask is cut at 128 to get a hard outline. This becomes app.selection, and a later Shift
    // or Ctrl selection combines with it, not with the soft edge.
    if (status == PNT_SUCCESS) status = V_PntMaskToRegion(mask, 128, &ants);
    if (status != PNT_SUCCESS) {
        V_PntMaskFree(mask);
        return ShowStatus(L"Feather", status);
    }
    DropSoftMask();
    // The soft edge reaches past the region: the region clip would cut it.
    V_PntSetClipRgn(app.paint, nullptr);
    V_PntSetClipMask(app.paint, mask);
    // The mask now belongs to app.softMask and lives until DropSoftMask frees it.
    app.softMask = mask;
    if (app.selection) DeleteObject(app.selection);
    app.selection = ants;
    SelectionChanged();
    SetMessage(L"Selection feathered by " + std::to_wstring(radius) + L" pixels: every tool paints through it");
}

void ToggleAntialias()
{
    // The shape's setting decides for both records, so shapes and text agree after the call even
    // if they differed before.
    app.shape.antialias = app.text.antialias = app.shape.antialias ? PNT_ANTIALIAS_OFF : PNT_ANTIALIAS_ON;
    ApplyShape();
    ApplyText();
}

void SetMessage(const std::wstring &text)
{
    // Kept even when there is no status bar yet; each later UpdateStatusBar shows it again beside
    // the new figures.
    app.message = text;
    UpdateStatusBar();
}

void UpdateStatusBar()
{
    if (!app.status) return;
    wchar_t info[200], pos[40] = L"";
    // A negative x means there is no cursor position to show, and the field stays empty.
    if (app.cursor.x >= 0) wsprintfW(pos, L"%d, %d", app.cursor.x, app.cursor.y);
    size_t bytes = app.undo.Bytes();
    wchar_t memory[40];
    // Below 10240 the exact byte count is shown; from there on it is rounded to the nearest KB:
    // 10751 bytes give 10 KB, 10752 give 11 KB.
    if (bytes < 10240) wsprintfW(memory, L"%u bytes", static_cast<unsigned>(bytes));
    else wsprintfW(memory, L"%u KB", static_cast<unsigned>((bytes + 512) / 1024));
    wsprintfW(info, L"%s   |   zoom %d %%   |   %s   |   undo %s", app.message.c_str(), app.zoom, pos, memory);
    SetWindowTextW(app.status, info);
}
