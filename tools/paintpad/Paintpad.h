// Paintpad: an interactive paint program on the library, in plain USER and
// GDI. One App holds everything the program owns; the files split it by idea:
//   main.cpp     start-up, the main window, the message loop
//   Canvas.cpp   the canvas window: painting at the zoom, scrolling, the
//                selection's marching ants, mouse and keys into the tools
//   Tools.cpp    the tools: property records, gestures through the exports,
//                what a refusal means
//   Menus.cpp    menu bar, tool bar, commands and their check marks
//   Undo.cpp     the undo history from the exact changed rectangles
//   FileIO.cpp   open and save PNG and BMP (the canvas, the tools' bitmaps)
//   Clipboard.cpp  copy, cut, and paste as a floating piece
//   CanvasSize.cpp the canvas size dialog
//   Dpi.cpp      the monitor's DPI and the sizes scaled by it
//   Layers.cpp   the layers: their stack, the composite shown, the panel
//   Settings.cpp a settings dialog per tool
//   DialogTemplate.cpp dialogs built in memory (paintpad has no resources)
//
// Invariants: the picture is a stack of one or more layers of one size,
// each a 32-bit premultiplied kernel bitmap; the active one is the paint
// handle's target bitmap (the handle's alpha mode is premultiplied); `selection` (target pixels) is the handle's clip region, or
// null with no clip; the property records are the ones last set, complete
// (they are always set with mask 0), and every bitmap and font they name is
// owned here and lives while the record names it.
#ifndef PAINTPAD_H
#define PAINTPAD_H

#include <windows.h>

#include "Image.h"
#include "Undo.h"
#include "Zarpaint.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum class Tool {
    Brush, Eraser, Line, Rect, RoundRect, Ellipse, Polygon, Bezier,
    Wand, BorderSelect, ColorSelect, RectSelect, EllipseSelect, RoundRectSelect, PolygonSelect,
    Fill, FillBorder, Replace, Text, Pick,
    Count
};

struct ToolInfo {
    const wchar_t *name;  // tool bar and menu label
    wchar_t key;          // keyboard shortcut (a letter), 0 for none
    const wchar_t *hint;  // status line when chosen
};
const ToolInfo &InfoOf(Tool tool);

// A bitmap a property record may name, with the file it came from.
struct OwnedBitmap {
    BitmapRecord record{};
    std::wstring file;
    bool Loaded() const { return (record.flags & CORE_BITMAP_ALLOCATED) != 0; }
};

// A pasted piece, floating over the canvas until it is placed.
struct Floating {
    bool active = false;
    bool moving = false;
    Picture picture;
    std::vector<uint8_t> mask;  // 1 where the piece has a pixel, row by row
    POINT at{};                 // its top left, target pixels
    POINT grab{};               // where the mouse holds it, from its top left
};

// A layer of the picture. Its bitmap is shared with the undo steps that
// may bring it back, and freed with the last of them.
struct Layer {
    int id = 0;  // stable: the undo history names the layer by it
    std::wstring name;
    std::shared_ptr<BitmapRecord> bitmap;  // 32 bits, premultiplied
    bool visible = true;
    int opacity = 255;  // 0..255, the whole layer's
};

struct App {
    HINSTANCE instance = nullptr;
    HWND main = nullptr, bar = nullptr, canvasWnd = nullptr, status = nullptr, textEdit = nullptr;
    HWND toolButtons[static_cast<int>(Tool::Count)] = {};

    UINT dpi = 96;  // the main window's
    PaintHandle *paint = nullptr;
    std::vector<Layer> layers;  // bottom first
    int active = 0;             // index of the layer painted on
    int nextLayerId = 1;
    HWND layerPanel = nullptr;
    // Fills and colour selections find their area in the active layer (0)
    // or in the visible picture (1), flattened into `reference`.
    int searchPicture = 0;
    BitmapRecord reference{};
    std::wstring fileName;  // where Save writes; empty: ask
    bool modified = false;

    // View: zoom percent and the scroll position in display pixels; the
    // offsets the library stores (target pixels) are read back into offX/offY.
    int zoom = 100;
    int scrollX = 0, scrollY = 0;
    int offX = 0, offY = 0;
    POINT cursor{-1, -1};  // target pixel under the mouse, -1 outside

    Tool tool = Tool::Brush;
    COLORREF fore = RGB(0, 0, 0), back = RGB(255, 255, 255);
    PntBrushProps brush{};
    PntShapeProps shape{};
    PntRegionProps region{};
    PntFillProps fill{};
    PntTextProps text{};
    std::wstring textString;
    LOGFONTW font{};
    HFONT fontHandle = nullptr;
    OwnedBitmap brushTip, brushTexture, shapeInterior, shapeTexture, fillBitmap, textTexture;

    HRGN selection = nullptr;
    // A feathered selection: the soft clip every tool paints through; the
    // selection then holds its pixels at half or more, for the ants.
    PntMask *softMask = nullptr;
    UndoHistory undo;
    Floating floating;

    // The gesture in progress (mouse held, or polygon points being placed).
    bool dragging = false;
    bool constrain = false;  // Shift held: 45-degree lines, square boxes
    POINT dragStart{}, dragEnd{};
    std::vector<POINT> points;

    // Timing of the last brush gesture: first mouse move to last repaint,
    // and the time spent inside the LineTo calls of its moves.
    LARGE_INTEGER firstMove{}, lastRepaint{};
    LONGLONG strokeBusy = 0;
    int dabs = 0, strokeMoves = 0;

    // Brush > Pen strokes: the brush sends pen samples (PenInput.cpp).
    bool penInput = false;

    std::wstring message;  // status line
    FILE *report = nullptr;  // --report: lines for the window test
};

extern App app;

// PenInput.cpp: a pen's WM_POINTER message for a pen stroke (false when
// not one, then the default handling makes mouse messages of it), and the
// mouse's samples (phase 0 down, 1 move, 2 up).
bool PenStrokeMessage(HWND hwnd, UINT msg, WPARAM wp);
void PenMouse(POINT p, int phase);

// Tools.cpp
void EndGesture();
void InitTools();
void ApplyBrush();
void ApplyShape();
void ApplyRegion();
void ApplyFill();
void ApplyText();
void ApplyColors();  // fore and back into every record that paints with them
void SelectTool(Tool tool);
void ToolMouseDown(POINT p, UINT keys);
void ToolMouseMove(POINT p, UINT keys);
void ToolMouseUp(POINT p, UINT keys);
void ToolDoubleClick(POINT p);
bool ToolKey(UINT vk);  // Enter and Escape for point-by-point tools
void DrawToolPreview(HDC dc);  // the rubber band (XOR), drawn twice to erase
void SetSelection(HRGN region, int combine);  // takes ownership; RGN_COPY/OR/DIFF
void SelectAll();
void SelectNone();
void FeatherSelection(int radius);  // the selection becomes a soft clip
void ToggleAntialias();             // shapes and text
void Report(const char *format, ...);
// Says in the status line what a status of an export means for the user.
void ShowStatus(const wchar_t *what, int status);
void SetMessage(const std::wstring &text);
void UpdateStatusBar();

// Canvas.cpp
bool RegisterCanvasClass(HINSTANCE instance);
void SetZoom(int zoom, POINT anchor);  // anchor: client point that stays put
void ZoomStep(int direction, POINT anchor);
void ScrollBy(int dx, int dy);
void ApplyView();  // zoom and scroll into the handle, scroll bars, repaint
void InvalidateTargetRect(const RECT &target);
POINT DisplayToTarget(POINT p);
RECT TargetRectToDisplay(const RECT &target);
// After a modal dialog or message box: the mouse input queued for the
// canvas meanwhile (a click that closed the dialog) goes, so it never paints.
void AfterDialog();
void SelectionChanged();
extern const int kZoomSteps[];
extern const int kZoomStepCount;

// Menus.cpp
extern const COLORREF kPalette[8];  // the tool bar's swatches, keys 1..8
HMENU BuildMenus();
HACCEL BuildAccelerators();
bool CreateToolBar(HWND parent);
void LayoutToolBar(int width);
int ToolBarHeight();
void OnCommand(int id, bool fromKey = false);
void OnInitMenu(HMENU menu);
void ToolChanged();
void ColorsChanged();
bool ChooseColor(COLORREF &color);

// Dpi.cpp
void DeclareDpiAware();  // before the first window
int Scale(int pixels);   // a size at 96 DPI, at the window's DPI
HFONT UiFont();          // the interface font at the window's DPI
void UpdateDpi();        // the window's DPI and font again, into the controls
void FreeUiFont();

// Layers.cpp
BitmapRecord &Target();  // the active layer's bitmap
int CanvasWidth();
int CanvasHeight();
BitmapRecord *LayerById(int id);  // null when no layer has the id
// A layer holding the picture premultiplied; a null bitmap without memory.
Layer MakeLayer(const Picture &picture, const std::wstring &name);
void ReplaceLayers(std::vector<Layer> layers);  // a new picture: bottom active, undo anew
void AddLayer();  // a transparent layer above the active one
void DeleteLayer();
void MoveLayer(int direction);  // +1 up, -1 down
void SelectLayer(int index);
void ToggleLayerVisible();
void SetLayerOpacity(int opacity, bool undoable);
void LayersChanged();  // target, panel and picture after any change of the stack
// The visible layers over a checkerboard, display pixels of area.
void PaintLayers(HDC dc, const RECT &area);
void ShowTargetRect(const RECT &target);  // repaint that part now
// The visible layers composited into one picture, straight alpha (none
// when every pixel is opaque).
Picture FlattenLayers();
Picture FlattenOnWhite();  // the same on white, no alpha (BMP files)
// Before a fill or a colour selection: the records name the flattened
// picture, made anew, or nothing (the active layer is searched).
void PrepareSearch();
bool CreateLayerPanel(HWND parent);
int LayerPanelWidth();
void LayoutLayerPanel(int height);

// Settings.cpp
void CommandToolSettings();  // the dialog of the current tool

// Clipboard.cpp
bool CopySelection();  // the selection's box, or the whole picture
void CutSelection();   // copy, then the second colour in the selection
void Paste();          // the clipboard's picture floats at the view's top left
void CommitPaste();    // the floating piece into the canvas: one undo step
void DropPaste();
bool PasteMouse(UINT msg, POINT p);  // true while a piece floats: it takes the mouse
bool PasteKey(UINT vk);              // Enter places, Esc drops
void DrawPaste(HDC dc, const RECT &clip);

// CanvasSize.cpp
void CommandCanvasSize();
bool ResizeCanvas(int width, int height);  // the picture kept at the top left

// FileIO.cpp
bool LoadPropertyBitmap(OwnedBitmap &bitmap);  // asks for a PNG
bool NewCanvas(int width, int height);
bool OpenPicture(const std::wstring &path);
bool SavePicture(const std::wstring &path);
void CommandOpen();
void CommandSave(bool ask);

// main.cpp
void UpdateTitle();
bool AskToKeep();  // before the picture goes: false when the user cancels
void ResetCanvasState();  // after a new canvas: target, undo, selection, view

#endif
