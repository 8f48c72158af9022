// Menu bar, tool bar and the commands behind them. Every option of a tool is
// a menu command whose id says what it sets (a range per option, the value
// added); its check mark is read back from the property records when the
// menu opens, so the menus never keep state of their own.
#include "Paintpad.h"

#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>

// Turns menu picks, shortcut keys, bar clicks and typed text into changes of the shared app
// object, and shows its state back as check marks, pressed buttons and colour swatches. Command
// ids carry most of this: the menu helpers encode a choice as base plus value, OnCommand takes the
// value out again, stores it in a property record and calls the matching Apply function, and
// IsChecked compares in the same way. Palette clicks and the text field write to app directly,
// without passing through OnCommand. LayoutToolBar fills the file-level rectangles that painting
// and hit testing read, so it has to run after CreateToolBar and again whenever the width changes.
const COLORREF kPalette[8] = {RGB(0, 0, 0),    RGB(255, 255, 255), RGB(230, 57, 70), RGB(42, 157, 143),
                              RGB(29, 53, 87), RGB(244, 211, 94),  RGB(247, 127, 0), RGB(106, 76, 147)};

namespace {

// The ids travel in 16 bits, through LOWORD(wParam) and the ACCEL entries, so they must stay below
// 65536. The length of a range is not stored here: it is written out again in IsChecked and in
// OnCommand, and both need changing when a range grows. The presets at kZoomPreset have room for
// 40 steps before kEditCut at 300, and the tools have 100 ids before kFileNew.
enum : int {
    kToolBase = 100,  // + tool index
    kFileNew = 200, kFileOpen, kFileSave, kFileSaveAs, kFileExit,
    kEditUndo = 220, kEditRedo, kSelectAll, kSelectNone, kSwapColors, kForeColor, kBackColor, kFocusText,
    kAntialias = 240, kFeather4, kFeather12,
    kZoomIn = 250, kZoomOut, kZoomPreset = 260,  // + index into kZoomSteps
    kEditCut = 300, kEditCopy, kEditPaste, kCanvasSize,
    kLayerAdd = 320, kLayerDelete, kLayerUp, kLayerDown, kLayerHide, kLayerAbove, kLayerBelow, kToolSettings,
    kFillErase,
    kLayerOpacity = 340,                          // + index into kOpacities
    kBrushSize = 1000,                            // + size, up to 200
    kBrushHardness = 1300, kBrushSolid = 1299,    // + hardness
    kBrushSpacing = 1400,                         // + spacing, up to 99
    kBrushTipRound = 1500, kBrushTipBitmap, kBrushTextureNone, kBrushTextureLoad,
    kBrushTransparency = 1600,                    // + transparency, up to 255
    kBrushPen = 1700,                             // pen strokes on or off
    kBrushStabiliser = 1710,                      // + PNT_PEN_STABILISER_*
    kBrushStabiliserAmount = 1800,                // + pixels, up to 199
    kBorderStyle = 2000,                          // + style 0..10
    kBorderWidth = 2100,                          // + width
    kInterior = 2200,                             // + style 0..3
    kInteriorLoad = 2210, kShapeTextureNone, kShapeTextureLoad,
    kShapeCorner = 2300,                          // + corner size
    kRegionTolerance = 3000,                      // + tolerance per channel
    kRegionCorner = 3300,                         // + corner size
    kRegionGap = 3500,                            // + gap closed, 0..64
    kFillStyle = 4000,                            // + style 0..2
    kFillBitmapLoad = 4010,
    kFillTolerance = 4100,                        // + tolerance per channel
    kFillGradient = 4400,                         // + gradient style - 3000
    kFillSoftEdge = 4450, kFillGrowUnderLines,
    kFillGap = 4500,                              // + gap closed, 0..64
    kFillGrow = 4600,                             // + grow + 64 (negative: shrink)
    kFillFeather = 4750,                          // + feather
    kRegionGrow = 4850,                           // + grow + 64
    kTextAlign = 5000,                            // + alignment bits
    kTextAngle = 5100,                            // + angle in degrees
    kTextOutline = 5500,                          // + outline width, 0 none
    kTextFont = 5600,
};

// The values offered, not the values accepted: the ranges tested later also cover numbers in
// between. A current size of 4, for example, is valid but has no item, so no size is ticked.
const int kSizes[] = {1, 2, 3, 5, 9, 15, 21, 31, 51, 101, 200};
// Found by index, unlike the number tables around it: the id says which entry, not which
// percentage. The length 5 is repeated as a literal in IsChecked and OnCommand, so a sixth entry
// would be shown but not recognised until both are widened.
const int kOpacities[] = {100, 75, 50, 25, 0};  // percent
const int kHardness[] = {0, 1, 2, 3, 5, 8};
const int kSpacings[] = {1, 2, 3, 5, 10, 25, 50};
const int kTransparencies[] = {0, 64, 128, 192};
const int kStabiliserAmounts[] = {5, 10, 20, 40, 80, 160};
const wchar_t *const kStabiliserNames[] = {L"&Off", L"&Weighted (smooth, no lag)", L"&String (dead zone)"};
const int kWidths[] = {1, 2, 3, 5, 8, 12, 20};
const int kCorners[] = {0, 8, 16, 32, 64};
const int kTolerances[] = {0, 8, 16, 32, 64, 128};
// Entries must not exceed PNT_GAP_SIZE_MAX, because the range tests for both gap menus stop there
// and a larger value would match nothing.
const int kGaps[] = {0, 2, 5, 8, 16, 32, 64};
const int kAngles[] = {0, 15, 30, 45, 90, 180, 270, 315};
// Negative values are possible because GrowMenu shifts each one by 64. The tests cover 129 ids, so
// entries must lie between -64 and 64.
const int kGrows[] = {-8, -4, -2, -1, 0, 1, 2, 4, 8, 16};
const int kFeathers[] = {0, 2, 4, 8, 16, 32, 64};
const int kOutlines[] = {0, 1, 2, 3, 5};
// The position in this list is the number stored in borderStyle, so the order is part of the
// meaning. The same holds for the interior and fill names below.
const wchar_t *const kBorderNames[] = {L"Solid", L"Dash", L"Dot", L"Dash dot", L"Dash dot dot", L"Dash dot dot dot",
                                       L"Sparse dash", L"Sparse dot", L"Sparse dash dot", L"Sparse dash dot dot",
                                       L"Sparse dash dot dot dot"};
const wchar_t *const kInteriorNames[] = {L"None", L"Second colour", L"Bitmap", L"Gradient (first to second colour)"};
const wchar_t *const kFillNames[] = {L"First colour", L"Gradient (first to second colour)", L"Bitmap"};
// Entry i stands for gradientStyle 3000 + i. "Vertical" at index 2 gets id 4402, which OnCommand
// turns into 3000 + 4402 - 4400 = 3002.
const wchar_t *const kGradientNames[] = {L"Horizontal", L"Horizontal, reversed", L"Vertical", L"Vertical, reversed",
                                         L"Diagonal", L"Diagonal, reversed", L"Rising", L"Rising, reversed",
                                         L"Radial", L"Radial, reversed", L"Rectangular", L"Rectangular, reversed"};

// The bits are both the value stored in app.text.alignment and the offset added to kTextAlign, so
// one number serves as record value and as command id.
struct Align { int bits; const wchar_t *name; };
// Each entry joins one horizontal bit (1, 2 or 4) with one vertical bit (0x08, 0x10 or 0x20): top
// centre is 0x08 + 0x02 = 0x0A. The largest, 0x24 or 36, fits the 64 ids tested for this range.
const Align kAligns[] = {
    {0x09, L"Top left"},    {0x0A, L"Top centre"},    {0x0C, L"Top right"},
    {0x11, L"Middle left"}, {0x12, L"Centre"},        {0x14, L"Middle right"},
    {0x21, L"Bottom left"}, {0x22, L"Bottom centre"}, {0x24, L"Bottom right"},
};

// The value itself is added to the base, so size 15 becomes id 1015 and no lookup is needed to get
// it back. The label buffer holds 40 characters including the terminator, which limits how long a
// unit may be. The caller owns the menu until Sub hangs it under a parent.
template <size_t N>
HMENU NumberMenu(int base, const int (&values)[N], const wchar_t *unit)
{
    HMENU m = CreatePopupMenu();
    for (int v : values) {
        wchar_t label[40];
        wsprintfW(label, L"%d%s", v, unit);
        AppendMenuW(m, MF_STRING, base + v, label);
    }
    return m;
}

// For options whose values count up from 0: the index of a name is what gets stored. Inserting a
// name in the middle therefore changes the meaning of those after it.
template <size_t N>
HMENU NameMenu(int base, const wchar_t *const (&names)[N])
{
    HMENU m = CreatePopupMenu();
    for (size_t i = 0; i < N; ++i) AppendMenuW(m, MF_STRING, base + static_cast<int>(i), names[i]);
    return m;
}

// Grow (negative: shrink) values, each at base + value + 64.
template <size_t N>
HMENU GrowMenu(int base, const int (&values)[N])
{
    HMENU m = CreatePopupMenu();
    for (int v : values) {
        wchar_t label[40];
        // The sign is expressed by the word, so -8 reads "Shrink 8 px". For 0 the format has no
        // placeholder and the extra argument is simply ignored.
        wsprintfW(label, v < 0 ? L"Shrink %d px" : v ? L"Grow %d px" : L"None", v < 0 ? -v : v);
        // The shift by 64 keeps the offset from going negative: with base 4600, -8 gives 4656 and
        // 16 gives 4680. IsChecked and OnCommand subtract the same 64.
        AppendMenuW(m, MF_STRING, base + v + 64, label);
    }
    return m;
}

// MF_POPUP makes AppendMenuW take the id argument as a menu handle. From then on the child belongs
// to the parent and is destroyed with it, so it must not be destroyed separately.
void Sub(HMENU parent, HMENU child, const wchar_t *label)
{
    AppendMenuW(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(child), label);
}

// The end is exclusive, so a range that includes its top value needs a span one larger: sizes 0 to
// 200 use span 201, where 1200 matches and 1201 does not.
bool In(int id, int base, int span) { return id >= base && id < base + span; }

// Only reads app, so it can run as often as a menu opens. Commands that have no state, such as
// Open or Undo, fall through to false and are left without a mark. The layer tests index
// app.layers with app.active, which must therefore be a valid layer.
bool IsChecked(int id)
{
    if (In(id, kToolBase, static_cast<int>(Tool::Count))) return app.tool == static_cast<Tool>(id - kToolBase);
    if (In(id, kZoomPreset, kZoomStepCount)) return app.zoom == kZoomSteps[id - kZoomPreset];
    if (id == kBrushSolid) return app.brush.solid != 0;
    if (id == kLayerHide) return !app.layers[app.active].visible;
    if (id == kFillErase) return app.fill.composite == PNT_COMPOSITE_ERASE;
    // Uses the same rounding as OnCommand, as the comparison is exact: 50 % gives (12750 + 50) /
    // 100 = 128 and 75 % gives 19175 / 100 = 191. An opacity that falls between these steps ticks
    // nothing.
    if (In(id, kLayerOpacity, 5))
        return app.layers[app.active].opacity == (kOpacities[id - kLayerOpacity] * 255 + 50) / 100;
    if (id == kAntialias) return app.shape.antialias != 0;
    if (In(id, kBrushSize, 201)) return app.brush.tipSize == id - kBrushSize;
    // The hardness number stays in the record while the brush is solid, so solid has to be ruled
    // out here; otherwise "Solid" and the old number would both be ticked.
    if (In(id, kBrushHardness, 100)) return !app.brush.solid && app.brush.hardness == id - kBrushHardness;
    if (In(id, kBrushSpacing, 100)) return app.brush.spacing == id - kBrushSpacing;
    if (id == kBrushPen) return app.penInput;
    if (In(id, kBrushStabiliser, 3)) return static_cast<int>(app.brush.penStabiliser) == id - kBrushStabiliser;
    if (In(id, kBrushStabiliserAmount, 200))
        return static_cast<int>(app.brush.penStabiliserAmount) == id - kBrushStabiliserAmount;
    if (id == kBrushTipRound) return app.brush.tipKind == PNT_BRUSH_TIP_ROUND;
    if (id == kBrushTipBitmap) return app.brush.tipKind == PNT_BRUSH_TIP_BITMAP;
    if (id == kBrushTextureNone) return !app.brushTexture.Loaded();
    if (id == kBrushTextureLoad) return app.brushTexture.Loaded();
    if (In(id, kBrushTransparency, 256)) return static_cast<int>(app.brush.transparency) == id - kBrushTransparency;
    if (In(id, kBorderStyle, 11)) return app.shape.borderStyle == id - kBorderStyle;
    if (In(id, kBorderWidth, 100)) return app.shape.borderWidth == id - kBorderWidth;
    if (In(id, kInterior, 4)) return app.shape.interiorStyle == id - kInterior;
    if (id == kShapeTextureNone) return !app.shapeTexture.Loaded();
    if (id == kShapeTextureLoad) return app.shapeTexture.Loaded();
    if (In(id, kShapeCorner, 100)) return app.shape.cornerWidth == id - kShapeCorner;
    // Tolerance puts the same number in all three channels, so the lowest byte is enough to
    // recover it: 0x202020 gives 32. The lower tolerance is set together with the upper one and is
    // not compared.
    if (In(id, kRegionTolerance, 256)) return static_cast<int>(app.region.upperTolerance & 0xFF) == id - kRegionTolerance;
    if (In(id, kRegionCorner, 100)) return app.region.cornerWidth == id - kRegionCorner;
    if (In(id, kRegionGap, PNT_GAP_SIZE_MAX + 1)) return app.region.gapSize == id - kRegionGap;
    if (In(id, kFillStyle, 3)) return app.fill.fillStyle == id - kFillStyle;
    if (In(id, kFillTolerance, 256)) return static_cast<int>(app.fill.upperTolerance & 0xFF) == id - kFillTolerance;
    if (In(id, kFillGradient, 12)) return app.fill.gradientStyle == 3000 + id - kFillGradient;
    if (In(id, kFillGap, PNT_GAP_SIZE_MAX + 1)) return app.fill.gapSize == id - kFillGap;
    if (id == kFillSoftEdge) return (app.fill.lineArt & PNT_FILL_SOFT_EDGE) != 0;
    if (id == kFillGrowUnderLines) return (app.fill.lineArt & PNT_FILL_GROW_UNDER_LINES) != 0;
    // Reverses GrowMenu: id 4656 - 4600 - 64 = -8. The 129 ids stand for -64 to 64.
    if (In(id, kFillGrow, 129)) return app.fill.grow == id - kFillGrow - 64;
    if (In(id, kFillFeather, 65)) return app.fill.feather == id - kFillFeather;
    if (In(id, kRegionGrow, 129)) return app.region.grow == id - kRegionGrow - 64;
    if (In(id, kTextAlign, 64)) return static_cast<int>(app.text.alignment) == id - kTextAlign;
    if (In(id, kTextAngle, 360)) return app.text.angle == id - kTextAngle;
    // The first id of the range means no outline and depends on the style alone. The others need
    // the colour style as well as the width, because the record keeps its last width while the
    // outline is off.
    if (In(id, kTextOutline, 100))
        return id == kTextOutline ? app.text.outlineStyle == PNT_TEXT_OUTLINE_NONE
                                  : app.text.outlineStyle == PNT_TEXT_OUTLINE_COLOR &&
                                        app.text.outlineWidth == id - kTextOutline;
    return false;
}

// Spreads one number over red, green and blue, so 16 becomes 0x101010. RGB keeps only a byte per
// channel, so v has to lie in 0 to 255.
DWORD Tolerance(int v) { return RGB(v, v, v); }

void ChooseFontCommand()
{
    // The dialog works on a copy. If it is cancelled, or the font cannot be created, app.font and
    // app.fontHandle still describe the font in use.
    LOGFONTW lf = app.font;
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = app.main;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    BOOL chosen = ChooseFontW(&cf);
    // Called before the result is looked at, so it runs after a cancelled dialog as well as after
    // a confirmed one. ChooseColor does the same.
    AfterDialog();
    if (!chosen) return;
    HFONT font = CreateFontIndirectW(&lf);
    // The new font has to exist before anything in app is replaced, so a failure here leaves the
    // old pair of description and handle intact.
    if (!font) return;
    HFONT old = app.fontHandle;
    app.font = lf;
    app.fontHandle = font;
    ApplyText();  // the record names the new font before the old one goes
    if (old) DeleteObject(old);
}

// ---- Tool bar: a button per tool, the colours, the text field ----------
// Sizes at 96 DPI; the layout scales them to the window's.
const int kButtonW = 74, kButtonH = 24, kSwatch = 20, kGap = 4;
// The height for one row of buttons plus the colour row, 2 * 28 + 4 = 60 before scaling. It only
// serves until LayoutToolBar has worked out the real figure.
int barHeight = 2 * (kButtonH + kGap) + kGap;
// In client coordinates of the bar, written by LayoutToolBar. Before the first layout they are all
// zero and thus empty, so nothing is painted into them and no click can hit them.
RECT foreRect, backRect, paletteRects[8];

// Paints the background and the swatches only; the buttons and the text field are child windows
// that draw themselves, and WS_CLIPCHILDREN keeps the background fill off them.
void PaintBar(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // The fill brush is created for each swatch and must be deleted again, or every repaint would
    // leak GDI objects. The black frame uses a stock brush, which needs no deleting.
    auto swatch = [&](const RECT &r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    };
    // The two colour rectangles overlap, so the second colour goes first and the first colour
    // covers its corner. BarClick tests them in the opposite order to match what is seen on top.
    swatch(backRect, app.back);
    swatch(foreRect, app.fore);
    for (int i = 0; i < 8; ++i) swatch(paletteRects[i], kPalette[i]);
    EndPaint(hwnd, &ps);
}

// On the palette the left button sets the first colour and the right button the second. On the two
// large swatches the button makes no difference: the swatch that was hit decides which colour the
// dialog edits.
void BarClick(POINT p, bool right)
{
    for (int i = 0; i < 8; ++i)
        if (PtInRect(&paletteRects[i], p)) {
            (right ? app.back : app.fore) = kPalette[i];
            // The assignment above only changes app; this call passes the colour on to the records
            // and repaints the swatches.
            ColorsChanged();
            return;
        }
    // The first colour is tested first because it lies on top where the two rectangles overlap.
    if (PtInRect(&foreRect, p)) OnCommand(kForeColor);
    else if (PtInRect(&backRect, p)) OnCommand(kBackColor);
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: PaintBar(hwnd); return 0;
    // Claims the erasing is done, since PaintBar fills the whole client area itself. Letting
    // Windows erase first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: BarClick(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}, msg == WM_RBUTTONDOWN); return 0;
    case WM_COMMAND:
        // The edit control was created without an id, so its notifications are recognised by the
        // window handle in lParam. They must be caught before the button branch, which would read
        // the low word as a command.
        if (reinterpret_cast<HWND>(lp) == app.textEdit) {
            if (HIWORD(wp) == EN_CHANGE) {
                int n = GetWindowTextLengthW(app.textEdit);
                // GetWindowTextW writes a terminating null, hence the one extra character. The
                // resize below takes it off again, so that an empty field yields an empty string
                // and not one holding a null.
                std::wstring text(static_cast<size_t>(n) + 1, L'\0');
                GetWindowTextW(app.textEdit, &text[0], n + 1);
                text.resize(static_cast<size_t>(n));
                app.textString = text;
                ApplyText();
                Report("text %ls", text.c_str());
            }
            return 0;
        }
        if (HIWORD(wp) == BN_CLICKED) {
            // A tool button's control id is the same number as its menu command, so a click takes
            // the same route as the Tools menu.
            OnCommand(LOWORD(wp));
            // A clicked button keeps the keyboard focus, so it is handed to the canvas window for
            // the keys that follow.
            SetFocus(app.canvasWnd);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void AppendClipboardItems(HMENU edit)
{
    AppendMenuW(edit, MF_STRING, kEditCut, L"Cu&t\tCtrl+X");
    AppendMenuW(edit, MF_STRING, kEditCopy, L"&Copy\tCtrl+C");
    AppendMenuW(edit, MF_STRING, kEditPaste, L"&Paste\tCtrl+V");
    AppendMenuW(edit, MF_SEPARATOR, 0, nullptr);
}

HMENU ImageMenu()
{
    HMENU image = CreatePopupMenu();
    AppendMenuW(image, MF_STRING, kCanvasSize, L"&Canvas size...\tCtrl+E");
    return image;
}

// The anchor a zoom keeps in place: the mouse when a key zooms with the
// mouse over the canvas, else the middle of the view.
POINT ZoomAnchor(bool fromKey)
{
    RECT c;
    GetClientRect(app.canvasWnd, &c);
    POINT mouse;
    // The cursor position arrives in screen coordinates and must be converted before it can be
    // compared with the client rectangle. If either call fails, the result is the middle, just as
    // when the mouse is elsewhere.
    if (fromKey && GetCursorPos(&mouse) && ScreenToClient(app.canvasWnd, &mouse) && PtInRect(&c, mouse)) return mouse;
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    return POINT{c.right / 2, c.bottom / 2};
}

// Commands that leave a floating piece floating: the view and the colours.
bool KeepsPasteFloating(int id)
{
    // kZoomIn and kZoomOut are neighbours, which lets a span of 2 cover both. Paste is listed so
    // that OnCommand calls it without placing an earlier piece first. Undo is not listed because
    // OnCommand deals with a floating piece before it asks here.
    return In(id, kZoomIn, 2) || In(id, kZoomPreset, kZoomStepCount) || id == kEditPaste || id == kSwapColors ||
           id == kForeColor || id == kBackColor || id == kFocusText;
}

} // namespace

// Builds the whole tree once, without any check marks; OnInitMenu sets those for each menu as it
// opens. Text after a tab in a label is display only: the key works only if BuildAccelerators or
// other key handling maps it. The caller owns the returned bar, and the submenus go with it.
HMENU BuildMenus()
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, kFileNew, L"&New\tCtrl+N");
    AppendMenuW(file, MF_STRING, kFileOpen, L"&Open...\tCtrl+O");
    AppendMenuW(file, MF_STRING, kFileSave, L"&Save\tCtrl+S");
    AppendMenuW(file, MF_STRING, kFileSaveAs, L"Save &as...\tCtrl+Shift+S");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, kFileExit, L"E&xit\tCtrl+Q");
    Sub(bar, file, L"&File");

    HMENU edit = CreatePopupMenu();
    AppendMenuW(edit, MF_STRING, kEditUndo, L"&Undo\tCtrl+Z");
    AppendMenuW(edit, MF_STRING, kEditRedo, L"&Redo\tCtrl+Y");
    AppendMenuW(edit, MF_SEPARATOR, 0, nullptr);
    AppendClipboardItems(edit);
    AppendMenuW(edit, MF_STRING, kSelectAll, L"Select &all\tCtrl+A");
    AppendMenuW(edit, MF_STRING, kSelectNone, L"Select &none (no clip)\tCtrl+D");
    AppendMenuW(edit, MF_STRING, kFeather4, L"&Feather selection by 4 pixels");
    AppendMenuW(edit, MF_STRING, kFeather12, L"Feather selection by &12 pixels");
    AppendMenuW(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(edit, MF_STRING, kAntialias, L"&Antialiased shapes and text");
    AppendMenuW(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(edit, MF_STRING, kForeColor, L"&First colour...\tCtrl+K");
    AppendMenuW(edit, MF_STRING, kBackColor, L"&Second colour...\tCtrl+Shift+K");
    AppendMenuW(edit, MF_STRING, kSwapColors, L"S&wap colours\tX");
    AppendMenuW(edit, MF_STRING, kFocusText, L"&Text field\tCtrl+T");
    Sub(bar, edit, L"&Edit");

    HMENU view = CreatePopupMenu();
    AppendMenuW(view, MF_STRING, kZoomIn, L"Zoom &in\tCtrl++");
    AppendMenuW(view, MF_STRING, kZoomOut, L"Zoom &out\tCtrl+-");
    AppendMenuW(view, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < kZoomStepCount; ++i) {
        wchar_t label[40];
        int z = kZoomSteps[i];
        // The key hints are chosen by the zoom value, whereas the accelerators address the same
        // steps by index. A change to kZoomSteps has to keep the two in agreement.
        if (z == 100) wsprintfW(label, L"%d %%\tCtrl+0", z);
        else if (z == 400) wsprintfW(label, L"%d %%\tCtrl+4", z);
        else if (z == 800) wsprintfW(label, L"%d %%\tCtrl+8", z);
        else wsprintfW(label, L"%d %%", z);
        // Starts a new column at every fourteenth step, so items 14 and 28 if there are that many.
        // Item 0 is excluded because 0 % 14 is also 0.
        AppendMenuW(view, MF_STRING | (i && i % 14 == 0 ? MF_MENUBREAK : 0), kZoomPreset + i, label);
    }
    Sub(bar, view, L"&View");
    Sub(bar, ImageMenu(), L"&Image");

    HMENU layer = CreatePopupMenu();
    AppendMenuW(layer, MF_STRING, kLayerAdd, L"&New layer\tCtrl+Shift+N");
    AppendMenuW(layer, MF_STRING, kLayerDelete, L"&Delete layer\tCtrl+Shift+Del");
    AppendMenuW(layer, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(layer, MF_STRING, kLayerUp, L"Move &up\tCtrl+]");
    AppendMenuW(layer, MF_STRING, kLayerDown, L"Move do&wn\tCtrl+[");
    AppendMenuW(layer, MF_STRING, kLayerAbove, L"Paint on the layer &above\tCtrl+PgUp");
    AppendMenuW(layer, MF_STRING, kLayerBelow, L"Paint on the layer &below\tCtrl+PgDn");
    AppendMenuW(layer, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(layer, MF_STRING, kLayerHide, L"&Hidden\tCtrl+H");
    HMENU opacity = CreatePopupMenu();
    // NumberMenu would not do here, as it adds the value to the base and OnCommand expects an
    // index. The 75 % item gets 340 + 1 = 341.
    for (size_t i = 0; i < sizeof kOpacities / sizeof kOpacities[0]; ++i) {
        wchar_t label[20];
        wsprintfW(label, L"%d %%", kOpacities[i]);
        AppendMenuW(opacity, MF_STRING, kLayerOpacity + static_cast<int>(i), label);
    }
    Sub(layer, opacity, L"&Opacity");
    Sub(bar, layer, L"&Layer");

    HMENU tools = CreatePopupMenu();
    AppendMenuW(tools, MF_STRING, kToolSettings, L"&Settings of this tool...\tF2");
    AppendMenuW(tools, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < static_cast<int>(Tool::Count); ++i) {
        const ToolInfo &t = InfoOf(static_cast<Tool>(i));
        wchar_t label[60];
        // The buffer takes 60 characters. With the tab, the key and the terminator that leaves 57
        // for the name of a tool.
        wsprintfW(label, L"%s\t%c", t.name, t.key);
        AppendMenuW(tools, MF_STRING, kToolBase + i, label);
    }
    Sub(bar, tools, L"&Tools");

    HMENU brush = CreatePopupMenu();
    HMENU tip = CreatePopupMenu();
    AppendMenuW(tip, MF_STRING, kBrushTipRound, L"&Round");
    AppendMenuW(tip, MF_STRING, kBrushTipBitmap, L"&Bitmap from a PNG...");
    Sub(brush, tip, L"&Tip");
    Sub(brush, NumberMenu(kBrushSize, kSizes, L" px"), L"&Size\t[ ]");
    HMENU hardness = NumberMenu(kBrushHardness, kHardness, L"");
    // Solid is a flag of its own in the record, not a hardness value. Its id 1299 lies just below
    // the range, so it cannot be mistaken for a number.
    AppendMenuW(hardness, MF_STRING, kBrushSolid, L"Solid");
    Sub(brush, hardness, L"&Hardness");
    Sub(brush, NumberMenu(kBrushSpacing, kSpacings, L" px"), L"S&pacing");
    Sub(brush, NumberMenu(kBrushTransparency, kTransparencies, L""), L"T&ransparency");
    HMENU texture = CreatePopupMenu();
    AppendMenuW(texture, MF_STRING, kBrushTextureNone, L"&None");
    AppendMenuW(texture, MF_STRING, kBrushTextureLoad, L"&From a PNG...");
    Sub(brush, texture, L"Te&xture");
    AppendMenuW(brush, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(brush, MF_STRING, kBrushPen, L"&Pen strokes (pressure, sub-pixel)");
    HMENU stabiliser = NameMenu(kBrushStabiliser, kStabiliserNames);
    AppendMenuW(stabiliser, MF_SEPARATOR, 0, nullptr);
    HMENU amounts = NumberMenu(kBrushStabiliserAmount, kStabiliserAmounts, L" px");
    Sub(stabiliser, amounts, L"&Reach");
    Sub(brush, stabiliser, L"Sta&biliser (pen strokes)");
    Sub(bar, brush, L"&Brush");

    HMENU shape = CreatePopupMenu();
    Sub(shape, NameMenu(kBorderStyle, kBorderNames), L"Border &style");
    Sub(shape, NumberMenu(kBorderWidth, kWidths, L" px"), L"Border &width");
    HMENU interior = NameMenu(kInterior, kInteriorNames);
    AppendMenuW(interior, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(interior, MF_STRING, kInteriorLoad, L"Load interior &bitmap...");
    Sub(shape, interior, L"&Interior");
    Sub(shape, NumberMenu(kShapeCorner, kCorners, L" px"), L"&Corners");
    HMENU shapeTexture = CreatePopupMenu();
    AppendMenuW(shapeTexture, MF_STRING, kShapeTextureNone, L"&None");
    AppendMenuW(shapeTexture, MF_STRING, kShapeTextureLoad, L"&From a PNG...");
    Sub(shape, shapeTexture, L"Te&xture");
    Sub(bar, shape, L"&Shape");

    HMENU select = CreatePopupMenu();
    Sub(select, NumberMenu(kRegionTolerance, kTolerances, L""), L"&Tolerance");
    Sub(select, NumberMenu(kRegionCorner, kCorners, L" px"), L"&Corners");
    Sub(select, NumberMenu(kRegionGap, kGaps, L" px"), L"Close &gaps");
    Sub(select, GrowMenu(kRegionGrow, kGrows), L"&Grow or shrink");
    Sub(bar, select, L"Se&lect");

    HMENU fill = CreatePopupMenu();
    HMENU fillStyle = NameMenu(kFillStyle, kFillNames);
    AppendMenuW(fillStyle, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(fillStyle, MF_STRING, kFillBitmapLoad, L"Load fill &bitmap...");
    Sub(fill, fillStyle, L"&Style");
    Sub(fill, NameMenu(kFillGradient, kGradientNames), L"&Gradient");
    Sub(fill, NumberMenu(kFillTolerance, kTolerances, L""), L"&Tolerance");
    Sub(fill, NumberMenu(kFillGap, kGaps, L" px"), L"Close &gaps");
    AppendMenuW(fill, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(fill, MF_STRING, kFillSoftEdge, L"Soft &edge (under antialiased lines)");
    Sub(fill, GrowMenu(kFillGrow, kGrows), L"G&row or shrink");
    AppendMenuW(fill, MF_STRING, kFillGrowUnderLines, L"Grow &under lines");
    Sub(fill, NumberMenu(kFillFeather, kFeathers, L" px"), L"&Feather");
    AppendMenuW(fill, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(fill, MF_STRING, kFillErase, L"&Erase (the area becomes transparent)");
    Sub(bar, fill, L"F&ill");

    HMENU text = CreatePopupMenu();
    AppendMenuW(text, MF_STRING, kTextFont, L"&Font...\tCtrl+F");
    HMENU align = CreatePopupMenu();
    for (const Align &a : kAligns) AppendMenuW(align, MF_STRING, kTextAlign + a.bits, a.name);
    Sub(text, align, L"&Alignment");
    Sub(text, NumberMenu(kTextAngle, kAngles, L"\xB0 (centred text)"), L"An&gle");
    HMENU outline = NumberMenu(kTextOutline, kOutlines, L" px");
    // NumberMenu has labelled the zero entry "0 px". Only the text is replaced here; the id stays
    // kTextOutline, which OnCommand takes as switching the outline off.
    ModifyMenuW(outline, kTextOutline, MF_BYCOMMAND | MF_STRING, kTextOutline, L"None");
    Sub(text, outline, L"&Outline (second colour)");
    Sub(bar, text, L"Te&xt");
    return bar;
}

// FVIRTKEY makes the entries match keys rather than characters, and the modifiers have to match as
// well, so Ctrl+N and Ctrl+Shift+N can be different commands. Keys the menus show without Ctrl,
// such as X, the brackets for size and the tool letters, have no entry here. The caller receives
// the handle.
HACCEL BuildAccelerators()
{
    // Several commands appear twice to serve a second habit, such as Ctrl+Insert for copy or the
    // keypad signs for zoom. The last three entries address kZoomSteps by position: 12, 16 and 18
    // must remain 100, 400 and 800 percent, or the keys will differ from the hints in the View
    // menu. Inserting a step before them shifts all three.
    ACCEL keys[] = {
        {FCONTROL | FVIRTKEY, 'N', kFileNew},
        {FCONTROL | FSHIFT | FVIRTKEY, 'N', kLayerAdd},
        {FCONTROL | FSHIFT | FVIRTKEY, VK_DELETE, kLayerDelete},
        {FCONTROL | FVIRTKEY, VK_OEM_6, kLayerUp},
        {FCONTROL | FVIRTKEY, VK_OEM_4, kLayerDown},
        {FCONTROL | FVIRTKEY, VK_PRIOR, kLayerAbove},
        {FCONTROL | FVIRTKEY, VK_NEXT, kLayerBelow},
        {FCONTROL | FVIRTKEY, 'H', kLayerHide},
        {FVIRTKEY, VK_F2, kToolSettings},
        {FCONTROL | FVIRTKEY, 'O', kFileOpen},
        {FCONTROL | FVIRTKEY, 'S', kFileSave},
        {FCONTROL | FSHIFT | FVIRTKEY, 'S', kFileSaveAs},
        {FCONTROL | FVIRTKEY, 'Q', kFileExit},
        {FCONTROL | FVIRTKEY, 'Z', kEditUndo},
        {FCONTROL | FVIRTKEY, 'Y', kEditRedo},
        {FCONTROL | FVIRTKEY, 'X', kEditCut},
        {FCONTROL | FVIRTKEY, 'C', kEditCopy},
        {FCONTROL | FVIRTKEY, 'V', kEditPaste},
        {FSHIFT | FVIRTKEY, VK_DELETE, kEditCut},
        {FCONTROL | FVIRTKEY, VK_INSERT, kEditCopy},
        {FSHIFT | FVIRTKEY, VK_INSERT, kEditPaste},
        {FCONTROL | FVIRTKEY, 'E', kCanvasSize},
        {FCONTROL | FSHIFT | FVIRTKEY, 'Z', kEditRedo},
        {FCONTROL | FVIRTKEY, 'A', kSelectAll},
        {FCONTROL | FVIRTKEY, 'D', kSelectNone},
        {FCONTROL | FVIRTKEY, 'K', kForeColor},
        {FCONTROL | FSHIFT | FVIRTKEY, 'K', kBackColor},
        {FCONTROL | FVIRTKEY, 'T', kFocusText},
        {FCONTROL | FVIRTKEY, 'F', kTextFont},
        {FCONTROL | FVIRTKEY, VK_OEM_PLUS, kZoomIn},
        {FCONTROL | FVIRTKEY, VK_ADD, kZoomIn},
        {FCONTROL | FVIRTKEY, VK_OEM_MINUS, kZoomOut},
        {FCONTROL | FVIRTKEY, VK_SUBTRACT, kZoomOut},
        {FCONTROL | FVIRTKEY, '0', kZoomPreset + 12},
        {FCONTROL | FVIRTKEY, '4', kZoomPreset + 16},
        {FCONTROL | FVIRTKEY, '8', kZoomPreset + 18},
    };
    return CreateAcceleratorTableW(keys, sizeof keys / sizeof keys[0]);
}

// Creates the windows at provisional places; LayoutToolBar gives them their real positions. It is
// meant to run once, since registering the same class name again fails and returns false.
// app.instance and the tool table must be ready, as the buttons take their names from it.
bool CreateToolBar(HWND parent)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = BarProc;
    wc.hInstance = app.instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = L"PaintpadBar";
    // The class has no background brush, which fits BarProc answering WM_ERASEBKGND itself.
    if (!RegisterClassW(&wc)) return false;
    app.bar = CreateWindowExW(0, L"PaintpadBar", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, parent,
                              nullptr, app.instance, nullptr);
    if (!app.bar) return false;
    HFONT gui = UiFont();
    for (int i = 0; i < static_cast<int>(Tool::Count); ++i) {
        // For a child window the menu parameter is the control id, and here it carries the tool's
        // command id. Push-like radio buttons stay pressed in, and Windows releases the others in
        // the group on a click.
        app.toolButtons[i] = CreateWindowExW(
            0, L"BUTTON", InfoOf(static_cast<Tool>(i)).name, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | BS_PUSHLIKE,
            0, 0, kButtonW, kButtonH, app.bar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolBase + i)),
            app.instance, nullptr);
        SendMessageW(app.toolButtons[i], WM_SETFONT, reinterpret_cast<WPARAM>(gui), FALSE);
    }
    app.textEdit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", app.textString.c_str(),
                                   WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 200, kButtonH, app.bar, nullptr,
                                   app.instance, nullptr);
    SendMessageW(app.textEdit, WM_SETFONT, reinterpret_cast<WPARAM>(gui), FALSE);
    // Presses the button of the tool that is already current, which no click has done yet.
    ToolChanged();
    return true;
}

// Places the buttons in as many rows as the width needs, then the colours and the text field in
// one row beneath. It moves the children but does not size the bar itself; the height needed is
// left in barHeight. With unscaled sizes and a width of 400, buttons start at 4, 80, 156, 232 and
// 308; the sixth would end at 458 and so wraps.
void LayoutToolBar(int width)
{
    const int buttonW = Scale(kButtonW), buttonH = Scale(kButtonH), swatch = Scale(kSwatch), gap = Scale(kGap);
    int x = gap, y = gap;
    for (HWND b : app.toolButtons) {
        // The second condition keeps at least one button in each row. Without it, a window
        // narrower than a button would push even the first one down and leave an empty row at the
        // top.
        if (x + buttonW > width && x > gap) {
            x = gap;
            y += buttonH + gap;
        }
        MoveWindow(b, x, y, buttonW, buttonH, TRUE);
        x += buttonW + Scale(2);
    }
    // y was still the top of the last button row; this moves it to the row of the colours.
    y += buttonH + gap;
    // Second colour behind and below the first, then the palette, then the text.
    SetRect(&foreRect, gap, y, gap + swatch + Scale(4), y + swatch);
    // Shifted by 14 and 4, so it shows to the right of and below the first colour. Unscaled, the
    // first spans 4 to 28 and this one 18 to 42, which leaves 10 pixels shared.
    SetRect(&backRect, gap + Scale(14), y + Scale(4), gap + swatch + Scale(18), y + swatch + Scale(4));
    x = gap + swatch + Scale(30);
    for (RECT &r : paletteRects) {
        SetRect(&r, x, y + Scale(2), x + swatch, y + Scale(2) + swatch);
        x += swatch + Scale(3);
    }
    x += Scale(12);
    // The field takes the remaining width but stays between 80 and 360. Unscaled it starts at 250:
    // a width of 600 gives 346, 1000 is held at 360, and 300 would leave 46 and is raised to 80,
    // which then runs past the right edge.
    MoveWindow(app.textEdit, x, y, std::max(Scale(80), std::min(Scale(360), width - x - gap)), buttonH, TRUE);
    barHeight = y + buttonH + gap;
    // The swatches are not windows and do not move by themselves, so the bar has to be painted
    // again at their new places.
    InvalidateRect(app.bar, nullptr, FALSE);
}

// Depends on how many rows the last layout needed, so call LayoutToolBar with the new width before
// asking.
int ToolBarHeight() { return barHeight; }

// Brings the buttons in line with app.tool, however the tool was changed. BM_SETCHECK sends no
// BN_CLICKED back, so this cannot start another command.
void ToolChanged()
{
    for (int i = 0; i < static_cast<int>(Tool::Count); ++i)
        SendMessageW(app.toolButtons[i], BM_SETCHECK, app.tool == static_cast<Tool>(i) ? BST_CHECKED : BST_UNCHECKED, 0);
}

// To be called after app.fore or app.back has been written; it does not compare with the old
// values.
void ColorsChanged()
{
    ApplyColors();
    // A COLORREF holds blue in the high byte and red in the low one, so the palette's RGB(230, 57,
    // 70) is reported as 4639e6.
    Report("colours %06x %06x", static_cast<unsigned>(app.fore), static_cast<unsigned>(app.back));
    InvalidateRect(app.bar, nullptr, FALSE);
}

// Returns false and leaves color untouched when the dialog is cancelled, so callers can pass
// app.fore or app.back directly and apply the change only on true.
bool ChooseColor(COLORREF &color)
{
    // Static so that the custom colours mixed in one dialog are still there in the next. They last
    // as long as the program runs.
    static COLORREF custom[16];
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = app.main;
    cc.rgbResult = color;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    BOOL chosen = ChooseColorW(&cc);
    AfterDialog();
    if (!chosen) return false;
    color = cc.rgbResult;
    return true;
}

// Handles only the items of the menu passed in. A nested menu gets its marks when it is passed
// here itself.
void OnInitMenu(HMENU menu)
{
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        UINT id = GetMenuItemID(menu, i);
        // GetMenuItemID gives -1 for an item that opens a submenu and 0 for the separators, which
        // were added with id 0. Neither stands for a command.
        if (id == static_cast<UINT>(-1) || id == 0) continue;
        // Works by position because a search by id would also descend into submenus. The mark is
        // cleared as well as set, so one from an earlier opening does not linger.
        CheckMenuItem(menu, i, MF_BYPOSITION | (IsChecked(static_cast<int>(id)) ? MF_CHECKED : MF_UNCHECKED));
        if (id == kEditUndo) EnableMenuItem(menu, i, MF_BYPOSITION | (app.undo.CanUndo() ? MF_ENABLED : MF_GRAYED));
        if (id == kEditRedo) EnableMenuItem(menu, i, MF_BYPOSITION | (app.undo.CanRedo() ? MF_ENABLED : MF_GRAYED));
    }
}

// The single entry for menus, keys and tool buttons. The order matters: a floating piece is
// settled first, then the tool and zoom ranges, then the single ids in the switch, and last the
// value ranges, where the first match wins. Option branches change the record and then call its
// Apply function; without that call only app would change. An unknown id changes no option, though
// it still places a floating piece. fromKey affects nothing but the zoom anchor.
void OnCommand(int id, bool fromKey)
{
    RECT changed;
    POINT centre{0, 0};
    // Taken before anything else runs, so it reflects the mouse at the moment of the command.
    // Without a canvas window the anchor stays at 0,0.
    if (app.canvasWnd) centre = ZoomAnchor(fromKey);
    // Undo drops a floating piece (it was never placed); other commands place it first.
    if (id == kEditUndo && app.floating.active) return DropPaste();
    // Runs before the switch, so commands such as Save, Copy or a tool change already find the
    // piece placed.
    if (!KeepsPasteFloating(id)) CommitPaste();
    if (In(id, kToolBase, static_cast<int>(Tool::Count))) return SelectTool(static_cast<Tool>(id - kToolBase));
    if (In(id, kZoomPreset, kZoomStepCount)) return SetZoom(kZoomSteps[id - kZoomPreset], centre);
    switch (id) {
    case kFileNew:
        // A false answer abandons the command with the picture as it is. Otherwise the new canvas
        // takes the size of the current one, and the file name is cleared before the title is
        // refreshed, so that the title can reflect it.
        if (!AskToKeep()) return;
        NewCanvas(CanvasWidth(), CanvasHeight());
        app.fileName.clear();
        UpdateTitle();
        return;
    case kFileOpen:
        if (AskToKeep()) CommandOpen();
        return;
    case kFileSave: return CommandSave(false);
    case kFileSaveAs: return CommandSave(true);
    // Posted rather than sent: this command returns first, and the main window then closes as it
    // would for any other WM_CLOSE.
    case kFileExit: PostMessageW(app.main, WM_CLOSE, 0, 0); return;
    case kEditUndo:
    case kEditRedo: {
        // The undo store knows layers by a number only; this resolves the number at the time of
        // the undo, so steps need not hold on to layer objects.
        auto layers = [](int layer) { return LayerById(layer); };
        bool done = id == kEditUndo ? app.undo.Undo(layers, changed) : app.undo.Redo(layers, changed);
        // changed is filled in by the undo call and has no initial value, so it may only be used
        // after a success.
        if (done) {
            InvalidateTargetRect(changed);
            app.modified = true;
        }
        SetMessage(done ? (id == kEditUndo ? L"Undone" : L"Redone") : L"Nothing to undo or redo");
        Report("%s %d undo-bytes %u", id == kEditUndo ? "undo" : "redo", done ? 1 : 0,
               static_cast<unsigned>(app.undo.Bytes()));
        return;
    }
    case kEditCut: return CutSelection();
    case kEditCopy: CopySelection(); return;
    case kEditPaste: return Paste();
    case kCanvasSize: return CommandCanvasSize();
    case kLayerAdd: return AddLayer();
    case kLayerDelete: return DeleteLayer();
    case kLayerUp: return MoveLayer(1);
    case kLayerDown: return MoveLayer(-1);
    case kLayerAbove: return SelectLayer(app.active + 1);
    case kLayerBelow: return SelectLayer(app.active - 1);
    case kLayerHide: return ToggleLayerVisible();
    case kToolSettings: return CommandToolSettings();
    case kFillErase:
        // A toggle between two values: whatever is not erase becomes erase, and erase goes back to
        // plain compositing.
        app.fill.composite = app.fill.composite == PNT_COMPOSITE_ERASE ? PNT_COMPOSITE_OVER : PNT_COMPOSITE_ERASE;
        return ApplyFill();
    case kSelectAll: return SelectAll();
    case kSelectNone: return SelectNone();
    case kFeather4: return FeatherSelection(4);
    case kFeather12: return FeatherSelection(12);
    case kAntialias: return ToggleAntialias();
    case kSwapColors: std::swap(app.fore, app.back); return ColorsChanged();
    case kForeColor: if (ChooseColor(app.fore)) ColorsChanged(); return;
    case kBackColor: if (ChooseColor(app.back)) ColorsChanged(); return;
    // Selects the whole text, so typing replaces it. Each change then comes back through EN_CHANGE
    // in BarProc.
    case kFocusText: SetFocus(app.textEdit); SendMessageW(app.textEdit, EM_SETSEL, 0, -1); return;
    case kZoomIn: return ZoomStep(1, centre);
    case kZoomOut: return ZoomStep(-1, centre);
    // The hardness number is left alone. Choosing a hardness later clears this flag.
    case kBrushSolid: app.brush.solid = 1; return ApplyBrush();
    // The pen switch lives in app and not in the brush record, so there is nothing to apply.
    case kBrushPen: app.penInput = !app.penInput; return;
    case kBrushTipRound: app.brush.tipKind = PNT_BRUSH_TIP_ROUND; return ApplyBrush();
    case kBrushTipBitmap:
        // Kind and transparent colour change only together with a loaded bitmap. If loading
        // reports failure, both keep their values and the record is merely applied again.
        if (LoadPropertyBitmap(app.brushTip)) {
            app.brush.tipKind = PNT_BRUSH_TIP_BITMAP;
            // The tip's background is its corner's colour: that does not paint.
            app.brush.tipTransparentColor = CoreGetPixelColor(&app.brushTip.record, 0, 0);
        }
        return ApplyBrush();
    case kBrushTextureNone: CoreFreeBitmap(&app.brushTexture.record); return ApplyBrush();
    case kBrushTextureLoad: LoadPropertyBitmap(app.brushTexture); return ApplyBrush();
    case kInteriorLoad:
        // The style switches to bitmap only when one was loaded, so a failed load leaves the
        // current interior style selected. The fill bitmap works the same way.
        if (LoadPropertyBitmap(app.shapeInterior)) app.shape.interiorStyle = PNT_SHAPE_INTERIOR_BITMAP;
        return ApplyShape();
    case kShapeTextureNone: CoreFreeBitmap(&app.shapeTexture.record); return ApplyShape();
    case kShapeTextureLoad: LoadPropertyBitmap(app.shapeTexture); return ApplyShape();
    case kFillBitmapLoad:
        if (LoadPropertyBitmap(app.fillBitmap)) app.fill.fillStyle = PNT_FILL_STYLE_BITMAP;
        return ApplyFill();
    case kTextFont: return ChooseFontCommand();
    // Flips one bit and leaves the other line-art options as they are, so the two items can be
    // switched independently.
    case kFillSoftEdge: app.fill.lineArt ^= PNT_FILL_SOFT_EDGE; return ApplyFill();
    case kFillGrowUnderLines: app.fill.lineArt ^= PNT_FILL_GROW_UNDER_LINES; return ApplyFill();
    default: break;
    }
    // Freeing a bitmap that a record names is safe above because the record
    // is set again at once, without the bitmap.
    if (In(id, kLayerOpacity, 5)) SetLayerOpacity((kOpacities[id - kLayerOpacity] * 255 + 50) / 100, true);
    else if (In(id, kBrushSize, 201)) app.brush.tipSize = id - kBrushSize, ApplyBrush();
    else if (In(id, kBrushHardness, 100)) app.brush.solid = 0, app.brush.hardness = id - kBrushHardness, ApplyBrush();
    else if (In(id, kBrushSpacing, 100)) app.brush.spacing = id - kBrushSpacing, ApplyBrush();
    else if (In(id, kBrushTransparency, 256)) app.brush.transparency = id - kBrushTransparency, ApplyBrush();
    else if (In(id, kBrushStabiliser, 3)) app.brush.penStabiliser = id - kBrushStabiliser, ApplyBrush();
    else if (In(id, kBrushStabiliserAmount, 200))
        app.brush.penStabiliserAmount = id - kBrushStabiliserAmount, ApplyBrush();
    else if (In(id, kBorderStyle, 11)) app.shape.borderStyle = id - kBorderStyle, ApplyShape();
    else if (In(id, kBorderWidth, 100)) app.shape.borderWidth = id - kBorderWidth, ApplyShape();
    else if (In(id, kInterior, 4)) app.shape.interiorStyle = id - kInterior, ApplyShape();
    else if (In(id, kShapeCorner, 100)) {
        // The menu offers round corners only, so both radii get the same number. IsChecked relies
        // on this and looks at the width alone.
        app.shape.cornerWidth = app.shape.cornerHeight = id - kShapeCorner;
        ApplyShape();
    } else if (In(id, kRegionTolerance, 256)) {
        // Sets both directions to the same grey value, so 32 allows 32 steps up and 32 down in
        // each channel.
        app.region.upperTolerance = app.region.lowerTolerance = Tolerance(id - kRegionTolerance);
        ApplyRegion();
    } else if (In(id, kRegionCorner, 100)) {
        app.region.cornerWidth = app.region.cornerHeight = id - kRegionCorner;
        ApplyRegion();
    } else if (In(id, kFillStyle, 3)) app.fill.fillStyle = id - kFillStyle, ApplyFill();
    else if (In(id, kFillTolerance, 256)) {
        app.fill.upperTolerance = app.fill.lowerTolerance = Tolerance(id - kFillTolerance);
        ApplyFill();
    } else if (In(id, kFillGradient, 12)) app.fill.gradientStyle = 3000 + id - kFillGradient, ApplyFill();
    else if (In(id, kFillGap, PNT_GAP_SIZE_MAX + 1)) app.fill.gapSize = id - kFillGap, ApplyFill();
    else if (In(id, kRegionGap, PNT_GAP_SIZE_MAX + 1)) app.region.gapSize = id - kRegionGap, ApplyRegion();
    else if (In(id, kFillGrow, 129)) app.fill.grow = id - kFillGrow - 64, ApplyFill();
    else if (In(id, kFillFeather, 65)) app.fill.feather = id - kFillFeather, ApplyFill();
    else if (In(id, kRegionGrow, 129)) app.region.grow = id - kRegionGrow - 64, ApplyRegion();
    else if (In(id, kTextAlign, 64)) app.text.alignment = id - kTextAlign, ApplyText();
    else if (In(id, kTextAngle, 360)) app.text.angle = id - kTextAngle, ApplyText();
    else if (In(id, kTextOutline, 100)) {
        // The offset in the id has two meanings: 0 turns the outline off, and anything above is a
        // width. Id 5503 gives a coloured outline 3 wide.
        app.text.outlineStyle = id == kTextOutline ? PNT_TEXT_OUTLINE_NONE : PNT_TEXT_OUTLINE_COLOR;
        // Switching off keeps the last width in the record instead of storing 0 as a width.
        if (id != kTextOutline) app.text.outlineWidth = id - kTextOutline;
        ApplyText();
    }
}
