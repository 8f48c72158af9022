// The painting host behind a zpaint script: it owns what an editor owns —
// the paint handle, the target bitmap and its palette, the window it shows
// the picture in (the view), the DIB section of the DC-only mode, the
// current selection region, and every bitmap, font and string that a
// property record names (the library copies them again on each
// re-application, so they live until the handle is freed).
//
// Each operation makes the export calls a host makes for the same gesture
// and turns a result other than PNT_SUCCESS into a script error naming the
// status code, unless an `expect` statement asked for that code.
//
// Coordinates are passed on exactly as written: gestures are display
// (zoomed) pixels, clip rectangles target pixels, as the exports take them.
#ifndef ZPAINT_HOST_H
#define ZPAINT_HOST_H

#include <windows.h>

#include "Image.h"
#include "Lexer.h"
#include "Records.h"
#include "Zarpaint.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct CanvasSetup {
    int width = 0;
    int height = 0;
    COLORREF background = RGB(255, 255, 255);
    int bits = 24;
    bool hasPalette = false;
    std::vector<COLORREF> palette;
};

enum class RegionShape { Rect, Ellipse, RoundRect };
enum class ShapeKind { Line, Rect, RoundRect, Ellipse, Polygon, Bezier };

struct PendingFile {
    std::string path;
    std::vector<uint8_t> png;
    int width, height;
};

// "PNT_ERR_INVALID_PARAMETER (-13)".
std::string StatusText(int status);
// A status by name (PNT_ERR_INVALID_PARAMETER, ERR_INVALID_PARAMETER,
// INVALID_PARAMETER) or number; false when unknown.
bool StatusFromToken(const Token &token, int &status);

class Host {
public:
    Host(bool trace, std::string inputDir);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // V_PntInit and the change callback; false with error set.
    bool Start(std::string &error);
    // V_PntFree and the release of everything the host made.
    void Stop();

    void SetLine(int line) { line_ = line; }

    // ---- Targets and view ----
    void Canvas(const CanvasSetup &setup);
    void TargetDC();
    void TargetBitmap();
    void Zoom(int percent, int offsetX, int offsetY);
    // V_PntSetTargetAlpha: how a 32-bit canvas holds alpha (PNT_ALPHA_*).
    void TargetAlpha(int mode);
    void Extents(const RECT &extents);

    // ---- Properties ----
    // Starts from the tool's current record (V_PntGetProperty), writes the
    // given fields, and sets it with the mask of those fields (or mask).
    void SetProperty(const RecordDef &record, const std::vector<Token> &fields, bool hasMask, DWORD mask);

    // ---- Brush ----
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // One V_PntBrushStroke call with the samples.
    void PenStroke(const std::vector<PntPenSample> &samples);
    // Sets one of the brush's pen curves (0 size, 1 opacity, 2 hardness,
    // 3 spacing): its input and up to eight x, y byte pairs.
    void PenCurve(int which, int input, const std::vector<int> &xy);

    // ---- Clip and pick ----
    void Clip(const RECT *rect);
    void ClipSelection();
    COLORREF Pick(int x, int y);

    // ---- Regions: the result becomes the current selection ----
    void WandSurface(int x, int y);
    void WandBorder(int x, int y, COLORREF border);
    void WandColor(COLORREF color);
    void SelectShape(RegionShape shape, const RECT &rect);
    void SelectPolygon(const std::vector<POINT> &points);
    void SelectNone();
    void SelectMove(int dx, int dy);
    void SelectScale(int xPercent, int yPercent, int anchor);
    void ShowSelection(bool on, bool solid, COLORREF color);

    // ---- The soft mask (one at a time; a new one replaces it) ----
    void MaskSelection();
    void MaskShape(int kind, const std::vector<POINT> &points);
    void MaskColor(COLORREF color, int softness);
    void MaskFeather(int radius);
    void MaskGrow(int pixels);
    void MaskClip();   // the mask becomes the soft clip
    void MaskNone();   // no mask and no soft clip

    // ---- Fills, shapes, text ----
    void Fill(int x, int y);
    void FillBorder(int x, int y, COLORREF border);
    void Replace(COLORREF color);
    void Draw(ShapeKind kind, const std::vector<int> &numbers);
    void ApplyText(const RECT &rect);

    // ---- Pictures ----
    // Encodes the target (or the view) now; the file is written by the
    // caller once the whole script has run without error.
    void Save(const std::string &path, bool view);
    const std::vector<PendingFile> &Pending() const { return pending_; }

    // ---- Expectations (the `expect` statement) ----
    void BeginExpect(int status);
    // check: fail when the statement made no export call to compare.
    void EndExpect(bool check);

    // ---- Resources named by property records ----
    BitmapRecord *LoadBitmap(const std::string &path);
    HBITMAP LoadPattern(const std::string &path);
    HFONT MakeFont(const std::string &description);
    const wchar_t *KeepText(const std::string &utf8);

    // The change callback's report, for --trace.
    void OnChange(int phase, int targetKind, const RECT *changed);

private:
    // Requires PNT_SUCCESS (or the expected status) from a gesture's export;
    // why, when given, says what was wrong with the arguments.
    void Check(const char *exportName, int status, const std::string &why = std::string());
    // Requires PNT_SUCCESS from a call the host makes on its own behalf.
    void CheckAlways(const char *exportName, int status);
    [[noreturn]] void ExportFailed(const char *exportName, int status, const char *expected,
                                   const std::string &why = std::string());
    // Why a point was refused as outside the target (or the DC extents),
    // or "" when it lies inside. mapped: the export maps it by the zoom.
    std::string OutsideTarget(const char *what, int x, int y, bool mapped) const;
    bool HasColor(COLORREF color) const;  // some pixel of the picture has it exactly
    // Which of a refused record's fields the library refuses, and why.
    std::string RefusedField(const RecordDef &record, const std::vector<Token> &fields, std::vector<BYTE> bytes);
    void RequireCanvas() const;
    // The device context passed to drawing calls: the DC-only surface, or
    // the view that shows the target bitmap.
    HDC CallDC() const { return dcMode_ ? dcSurface_.dc : view_.dc; }
    void TakeRegion(int status, HRGN region);
    void ReleaseTargets();
    void MakeView();
    void RefreshView();
    std::string ResolveInput(const std::string &path) const;
    Picture LoadPicture(const std::string &path);

    // A DIB section with a memory DC selected on it, owned by the host.
    struct Surface {
        HBITMAP bitmap = nullptr;
        HGDIOBJ old = nullptr;
        HDC dc = nullptr;
        BYTE *bits = nullptr;
        int width = 0, height = 0, bitsPerPixel = 0, stride = 0;
        std::vector<RGBQUAD> table;
        bool Create(int w, int h, int bitsPerPixel, const std::vector<RGBQUAD> &colors);
        void Release();
        Picture Snapshot() const;
    };

    bool trace_;
    std::string inputDir_;
    int line_ = 0;
    PaintHandle *handle_ = nullptr;

    CanvasSetup canvas_;
    bool hasCanvas_ = false;
    BitmapRecord target_{};
    HPALETTE palette_ = nullptr;
    bool dcMode_ = false;
    bool extentsSet_ = false;
    RECT extents_{};
    Surface dcSurface_;
    Surface view_;
    int zoom_ = 100, offsetX_ = 0, offsetY_ = 0;

    HRGN selection_ = nullptr;
    PntMask *mask_ = nullptr;
    void TakeMask(int status, PntMask *mask);
    bool showSelection_ = false, showSolid_ = false;
    COLORREF showColor_ = 0;

    bool expecting_ = false;
    int expected_ = 0;
    int expectedCalls_ = 0;

    std::map<std::string, std::unique_ptr<BitmapRecord>> bitmaps_;
    std::map<std::string, HBITMAP> patterns_;
    std::map<std::string, HFONT> fonts_;
    std::list<std::wstring> texts_;
    std::vector<PendingFile> pending_;
    int trackedAtStart_ = 0, gdiAtStart_ = 0;
};

#endif
