/*
 * Carries out a script's statements by calling the paint library's exports and turning a wrong
 * status into a script error. The picture lives either in a kernel bitmap, mirrored in a zoomed
 * view, or in a DIB section behind a DC, and dcMode_ tells which one is painted. Start must
 * succeed before statements run, and painting needs a canvas first. Statuses go through Check,
 * which demands success or, between BeginExpect and EndExpect, the announced status. Regions,
 * masks and loaded resources belong to the host until they are replaced or Stop releases them.
 */
#include "Host.h"

#include "Args.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Every status an export returns; their names are PntStatusName's.
const int kStatuses[] = {PNT_SUCCESS,           PNT_FAILURE,          PNT_ERR_FAILED,   PNT_ERR_BAD_BITMAP,
                         PNT_ERR_INVALID_PARAMETER, PNT_ERR_PAINT_FAILED, PNT_ERR_DC_CREATE};

// The largest view the host keeps for a zoomed target; a bigger window
// would only cost memory, the library paints what lies inside it.
const int kMaxViewSide = 4096;

// Pictures above this many pixels are encoded with the fast PNG settings:
// the full search takes seconds there and saves only a little.
const long long kFastSavePixels = 4LL * 1024 * 1024;

// The library knows only a plain function, so userData carries the Host pointer that Start
// registered with it.
int WINAPI ChangeCallback(int phase, int targetKind, const RECT *changed, void *userData)
{
    static_cast<Host *>(userData)->OnChange(phase, targetKind, changed);
    return 1;
}

// Four 32-bit numbers take at most 11 characters each, 53 bytes with the punctuation and the
// terminator, so the buffer is large enough.
std::string RectText(const RECT &r)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%ld, %ld, %ld, %ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

std::wstring Widen(const std::string &utf8)
{
    // The first call measures, the second converts. The length is passed explicitly, so no
    // terminator is counted. Empty input gives n = 0 and an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

} // namespace

std::string StatusText(int status) { return std::string(PntStatusName(status)) + " (" + std::to_string(status) + ")"; }

// A number is taken as it stands, even if it is no known status. A word may leave out the prefix:
// BAD_BITMAP and ERR_BAD_BITMAP both match a status named PNT_ERR_BAD_BITMAP. Other token kinds
// are refused.
bool StatusFromToken(const Token &token, int &status)
{
    if (token.kind == Token::Number) return TokenInt(token, status);
    if (token.kind != Token::Word) return false;
    for (int s : kStatuses) {
        std::string name = PntStatusName(s);
        if (token.text == name || "PNT_" + token.text == name || "PNT_ERR_" + token.text == name) {
            status = s;
            return true;
        }
    }
    return false;
}

// ---- Surfaces ------------------------------------------------------------

bool Host::Surface::Create(int w, int h, int bpp, const std::vector<RGBQUAD> &colors)
{
    // A surface can be created again over an old one, whose DC and bitmap are given back first.
    Release();
    // The header is followed by room for 256 colours, the largest table an 8-bit surface needs;
    // deeper surfaces leave that part unused.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto *header = reinterpret_cast<BITMAPINFOHEADER *>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = w;
    header->biHeight = -h; // top-down, as the kernel keeps its rows
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bpp);
    header->biCompression = BI_RGB;
    table.clear();
    if (bpp <= 8) {
        // The table has 2 to the power of bpp entries. A shorter palette leaves the remaining
        // entries black, and surplus colours are ignored.
        table.assign(static_cast<size_t>(1) << bpp, RGBQUAD{0, 0, 0, 0});
        for (size_t i = 0; i < table.size(); ++i) {
            if (i < colors.size()) table[i] = colors[i];
            else if (colors.empty()) {
                // Without a palette an indexed surface is a grey ramp.
                BYTE v = static_cast<BYTE>(i * 255 / (table.size() - 1));
                // At 4 bits the table has 16 entries, so the step is 255 / 15 = 17: entry 1 is 17
                // and entry 15 is 255.
                table[i] = RGBQUAD{v, v, v, 0};
            }
        }
        header->biClrUsed = static_cast<DWORD>(table.size());
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), table.data(), table.size() * sizeof(RGBQUAD));
    }
    void *pixels = nullptr;
    bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(info.data()), DIB_RGB_COLORS, &pixels,
                              nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    // One of the two objects may exist when the other failed; Release handles either case.
    if (!bitmap || !dc || !pixels) {
        Release();
        return false;
    }
    // The DC's original bitmap is remembered because Release has to select it back before the DIB
    // section can be deleted.
    old = SelectObject(dc, bitmap);
    bits = static_cast<BYTE *>(pixels);
    width = w;
    height = h;
    bitsPerPixel = bpp;
    // DIB rows are padded to whole 32-bit words. A row of 5 pixels at 24 bits is 120 bits, which
    // rounds up to 4 words, or 16 bytes.
    stride = ((w * bpp + 31) / 32) * 4;
    return true;
}

void Host::Surface::Release()
{
    // The order matters: GDI does not delete a bitmap that is still selected into a DC. Resetting
    // the members afterwards makes a second call do nothing.
    if (dc) {
        if (old) SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
    *this = Surface{};
}

Picture Host::Surface::Snapshot() const
{
    // GDI may still hold batched drawing calls; they must reach the bitmap before its bits are
    // read directly.
    GdiFlush();
    return PictureFromRows(bits, stride, width, height, bitsPerPixel, table.empty() ? nullptr : table.data(),
                           static_cast<int>(table.size()));
}

// ---- Life ----------------------------------------------------------------

Host::Host(bool trace, std::string inputDir) : trace_(trace), inputDir_(std::move(inputDir)) {}

Host::~Host() { Stop(); }

bool Host::Start(std::string &error)
{
    // Both counts are taken before the library starts, so the trace in Stop reports only what was
    // added since.
    trackedAtStart_ = CoreTrackedCount(CORE_KIND_ALL);
    gdiAtStart_ = CoreTrackedCount(CORE_KIND_GDI);
    int status = V_PntInit(&handle_);
    if (status != PNT_SUCCESS) {
        error = "V_PntInit returned " + StatusText(status);
        // With a null handle, Stop skips V_PntFree. When registering the callback fails instead,
        // the handle stays set and Stop frees it.
        handle_ = nullptr;
        return false;
    }
    status = V_PntSetCallback(handle_, ChangeCallback, this);
    if (status != PNT_SUCCESS) {
        error = "V_PntSetCallback returned " + StatusText(status);
        return false;
    }
    return true;
}

void Host::Stop()
{
    // The library handle goes first, before the bitmaps, patterns and fonts that were loaded for
    // it. handle_ is then null, so ReleaseTargets skips its calls to detach the mask and the
    // target.
    if (handle_) {
        V_PntFree(handle_);
        handle_ = nullptr;
    }
    ReleaseTargets();
    for (auto &b : bitmaps_) CoreFreeBitmap(b.second.get());
    bitmaps_.clear();
    for (auto &p : patterns_) DeleteObject(p.second);
    patterns_.clear();
    for (auto &f : fonts_) DeleteObject(f.second);
    fonts_.clear();
    texts_.clear();
    if (trace_) {
        std::printf("trace: tracked objects left: %d (GDI %d)\n", CoreTrackedCount(CORE_KIND_ALL) - trackedAtStart_,
                    CoreTrackedCount(CORE_KIND_GDI) - gdiAtStart_);
        // The destructor calls Stop again after an explicit Stop; clearing the flag keeps the
        // trace line from being printed twice.
        trace_ = false;
    }
}

// Detaches things from the library before freeing them: the clip mask before the mask, the metrics
// before the bitmap and palette. Zoom, offsets and extents are left alone, so they carry over to
// the next canvas.
void Host::ReleaseTargets()
{
    if (selection_) DeleteObject(selection_);
    selection_ = nullptr;
    if (handle_) V_PntSetClipMask(handle_, nullptr);
    V_PntMaskFree(mask_);
    mask_ = nullptr;
    if (handle_ && hasCanvas_) V_PntSetMetrics(handle_, 0, nullptr, nullptr);
    if (target_.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&target_);
    // Clears the flags as well, so a second call does not free the bitmap again.
    ZeroMemory(&target_, sizeof target_);
    if (palette_) DeleteObject(palette_);
    palette_ = nullptr;
    dcSurface_.Release();
    view_.Release();
    hasCanvas_ = false;
    dcMode_ = false;
}

// ---- Status checks -------------------------------------------------------

void Host::ExportFailed(const char *exportName, int status, const char *expected, const std::string &why)
{
    // Builds "export returned status, expected status at line n". If a reason is known it comes
    // first and this text follows in parentheses. Fail throws, so callers do not continue past it.
    std::string message = std::string(exportName) + " returned " + StatusText(status);
    if (expected) message += std::string(", expected ") + expected;
    message += " at line " + std::to_string(line_);
    Fail(why.empty() ? message : why + " (" + message + ")");
}

// While a status is expected, success counts as a failure too unless success is what was
// announced. The call is counted before the comparison so that EndExpect can tell that an export
// was reached. When the expected failure occurs Check returns normally, so callers must look at
// the status themselves before using results.
void Host::Check(const char *exportName, int status, const std::string &why)
{
    if (expecting_) {
        ++expectedCalls_;
        if (status != expected_) ExportFailed(exportName, status, StatusText(expected_).c_str(), why);
        return;
    }
    if (status != PNT_SUCCESS) ExportFailed(exportName, status, nullptr, why);
}

// Returns an empty string when the point lies inside, so the caller's message then gives only the
// status. It explains a refusal that has already happened and does not itself refuse anything.
std::string Host::OutsideTarget(const char *what, int x, int y, bool mapped) const
{
    std::string point = std::string(what) + " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    if (!dcMode_) {
        // Point and offset are each converted to target pixels and then added. At zoom 200, x = 50
        // with offset 20 gives 25 + 10 = 35.
        int tx = MulDiv(x, 100, zoom_) + MulDiv(offsetX_, 100, zoom_);
        int ty = MulDiv(y, 100, zoom_) + MulDiv(offsetY_, 100, zoom_);
        if (tx >= 0 && ty >= 0 && tx < canvas_.width && ty < canvas_.height) return "";
        if (tx != x || ty != y) point += " (target pixel (" + std::to_string(tx) + ", " + std::to_string(ty) + "))";
        return point + " lies outside the " + std::to_string(canvas_.width) + " x " +
               std::to_string(canvas_.height) + " target";
    }
    // On a DC the point is snapped to the zoom grid, then taken as DC pixels.
    POINT p{mapped ? MulDiv(MulDiv(x, 100, zoom_), zoom_, 100) : x, mapped ? MulDiv(MulDiv(y, 100, zoom_), zoom_, 100) : y};
    // With mapped set, 51 at zoom 200 becomes target pixel 26 (25.5 rounded up) and then DC pixel
    // 52. PtInRect counts the left and top edges as inside, but not the right and bottom ones.
    if (PtInRect(&extents_, p)) return "";
    return point + " lies outside the DC extents " + RectText(extents_);
}

// For setup calls that a statement needs but does not test: they must succeed even while a failure
// is expected, and they do not count as the expected call.
void Host::CheckAlways(const char *exportName, int status)
{
    if (status != PNT_SUCCESS) ExportFailed(exportName, status, nullptr);
}

void Host::BeginExpect(int status)
{
    expecting_ = true;
    expected_ = status;
    expectedCalls_ = 0;
}

// With check false this only leaves the expecting mode. The mode is switched off before Fail can
// throw, so it does not leak into later statements.
void Host::EndExpect(bool check)
{
    bool called = expectedCalls_ > 0;
    expecting_ = false;
    if (check && !called) Fail("expect: the statement made no export call to check");
}

void Host::RequireCanvas() const
{
    if (!hasCanvas_) Fail("no canvas yet: a canvas statement must come first");
}

void Host::OnChange(int phase, int targetKind, const RECT *changed)
{
    if (!trace_) return;
    const char *phaseName = phase == PNT_NOTIFY_BEFORE ? "before" : phase == PNT_NOTIFY_AFTER ? "after" : "phase?";
    const char *kindName = targetKind == PNT_TARGET_BITMAP ? "bitmap" : targetKind == PNT_TARGET_DC ? "dc" : "kind?";
    std::printf("trace: line %d: %s %s %s\n", line_, phaseName, kindName,
                changed ? RectText(*changed).c_str() : "(no rectangle)");
}

// ---- Targets and view ----------------------------------------------------

void Host::Canvas(const CanvasSetup &setup)
{
    // The old target is detached and freed before canvas_ is overwritten, and dcMode_ falls back
    // to false, so a new canvas starts out as a bitmap.
    ReleaseTargets();
    canvas_ = setup;
    std::vector<RGBQUAD> table;
    for (COLORREF c : setup.palette) table.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
    // A short palette is filled up with black to the full table: 3 colours at 4 bits become 16
    // entries.
    if (setup.bits <= 8 && !table.empty()) table.resize(static_cast<size_t>(1) << setup.bits, RGBQUAD{0, 0, 0, 0});
    if (!CoreCreateBitmap(&target_, CORE_BITMAP_RECORD_SIZE, 1, setup.width, setup.height, setup.bits, 1,
                          table.empty() ? nullptr : table.data(), 1, nullptr, 0))
        Fail("canvas: the kernel could not create a " + std::to_string(setup.width) + " x " +
             std::to_string(setup.height) + " bitmap of " + std::to_string(setup.bits) + " bits");
    CoreFillBitmap(&target_, setup.background);
    // The logical palette holds just the script's colours, without the black padding of the
    // bitmap's table.
    if (setup.hasPalette) {
        // LOGPALETTE already contains one entry, so the buffer is one entry larger than needed and
        // even an empty palette has valid storage.
        std::vector<BYTE> buffer(sizeof(LOGPALETTE) + setup.palette.size() * sizeof(PALETTEENTRY));
        auto *log = reinterpret_cast<LOGPALETTE *>(buffer.data());
        log->palVersion = 0x300;
        log->palNumEntries = static_cast<WORD>(setup.palette.size());
        for (size_t i = 0; i < setup.palette.size(); ++i) {
            COLORREF c = setup.palette[i];
            log->palPalEntry[i] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
        }
        palette_ = CreatePalette(log);
    }
    // Set before the metrics call, so that ReleaseTargets detaches the target even if a later step
    // here throws.
    hasCanvas_ = true;
    CheckAlways("V_PntSetMetrics", V_PntSetMetrics(handle_, 0, &target_, palette_));
    MakeView();
}

void Host::TargetDC()
{
    RequireCanvas();
    if (dcMode_) return;
    // A selection is kept in the coordinates of the current target, so it does not survive the
    // change from bitmap to DC.
    if (selection_) DeleteObject(selection_);
    selection_ = nullptr;
    std::vector<RGBQUAD> table;
    for (COLORREF c : canvas_.palette) table.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
    if (!dcSurface_.Create(canvas_.width, canvas_.height, canvas_.bits, table))
        Fail("target dc: could not create the host's DIB section");
    // The DC starts as a blank sheet in the canvas's background colour; what was painted on the
    // bitmap is not copied over.
    HBRUSH brush = CreateSolidBrush(canvas_.background);
    RECT all{0, 0, canvas_.width, canvas_.height};
    FillRect(dcSurface_.dc, &all, brush);
    DeleteObject(brush);
    dcMode_ = true;
    // Metrics without a bitmap record switch the library to painting on the DC passed with each
    // call.
    Check("V_PntSetMetrics", V_PntSetMetrics(handle_, 0, nullptr, palette_));
    // Without extents from the script the whole surface is used. extentsSet_ stays false, so a
    // later canvas of another size gets its own default.
    if (!extentsSet_) {
        CheckAlways("V_PntSetDCExtents", V_PntSetDCExtents(handle_, &all));
        extents_ = all;
    }
}

void Host::TargetBitmap()
{
    RequireCanvas();
    if (!dcMode_) return;
    if (selection_) DeleteObject(selection_);
    selection_ = nullptr;
    // What was painted on the DC is lost here. The bitmap was kept all the while and reappears
    // with its earlier pixels.
    dcSurface_.Release();
    dcMode_ = false;
    Check("V_PntSetMetrics", V_PntSetMetrics(handle_, 0, &target_, palette_));
    // Must come after dcMode_ is cleared, because RefreshView does nothing in DC mode.
    RefreshView();
}

void Host::TargetAlpha(int mode) { Check("V_PntSetTargetAlpha", V_PntSetTargetAlpha(handle_, mode)); }

void Host::Zoom(int percent, int offsetX, int offsetY)
{
    PntTransform t{percent, offsetX, offsetY};
    int status = V_PntSetTransformation(handle_, &t);
    bool outside = percent < PNT_ZOOM_MIN || percent > PNT_ZOOM_MAX;
    Check("V_PntSetTransformation", status,
          outside ? "zoom " + std::to_string(percent) + " is outside " + std::to_string(PNT_ZOOM_MIN) + ".." +
                        std::to_string(PNT_ZOOM_MAX)
                  : std::string());
    // Reached with a failure only when the script expected it. The stored zoom and offsets then
    // keep describing what the library still uses.
    if (status != PNT_SUCCESS) return;
    zoom_ = percent;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    if (hasCanvas_) MakeView();
}

void Host::Extents(const RECT &extents)
{
    int status = V_PntSetDCExtents(handle_, &extents);
    Check("V_PntSetDCExtents", status);
    // The copy is updated only on success, since OutsideTarget explains refused points with it.
    if (status == PNT_SUCCESS) {
        extentsSet_ = true;
        extents_ = extents;
    }
}

// The window of an editor showing the target at the current zoom.
void Host::MakeView()
{
    view_.Release();
    // A picture that scales down to 0 pixels still gets a view of 1, while 5000 pixels at zoom 100
    // are cut to 4096.
    int w = std::clamp(MulDiv(canvas_.width, zoom_, 100), 1, kMaxViewSide);
    int h = std::clamp(MulDiv(canvas_.height, zoom_, 100), 1, kMaxViewSide);
    if (!view_.Create(w, h, 24, {})) Fail("could not create the view's DIB section");
    RefreshView();
}

// Paints the whole target into the view, as a host does on WM_PAINT; the
// library then repaints the changed parts itself.
void Host::RefreshView()
{
    if (!view_.dc || dcMode_) return;
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    RECT all{0, 0, view_.width, view_.height};
    FillRect(view_.dc, &all, grey);
    DeleteObject(grey);
    HDC source = CoreCreateBitmapDC(&target_);
    if (!source) return;
    // The destination the library repaints into: the bitmap's rectangle
    // moved by the stored offsets (target pixels), scaled by the zoom.
    int sx = MulDiv(offsetX_, 100, zoom_), sy = MulDiv(offsetY_, 100, zoom_);
    // The offset passes through whole target pixels. At zoom 200, offset 21 becomes 11 target
    // pixels and left is -22; a canvas 100 wide then ends at (100 - 11) * 2 = 178, which keeps its
    // width at 200.
    int left = MulDiv(-sx, zoom_, 100), top = MulDiv(-sy, zoom_, 100);
    int right = MulDiv(canvas_.width - sx, zoom_, 100), bottom = MulDiv(canvas_.height - sy, zoom_, 100);
    // Dropped pixels are simply left out when shrinking, so the view shows only colours that the
    // picture holds.
    SetStretchBltMode(view_.dc, COLORONCOLOR);
    StretchBlt(view_.dc, left, top, right - left, bottom - top, source, 0, 0, canvas_.width, canvas_.height, SRCCOPY);
    CoreDeleteBitmapDC(source);
}

// ---- Properties ----------------------------------------------------------

void Host::SetProperty(const RecordDef &record, const std::vector<Token> &fields, bool hasMask, DWORD mask)
{
    std::vector<BYTE> bytes(static_cast<size_t>(record.size), 0);
    // The newest version: the size field names it.
    const DWORD size = static_cast<DWORD>(record.size);
    // The size has to be in place before the record is read. Reading it first lets the fields that
    // the script does not name keep their current values.
    std::memcpy(bytes.data(), &size, sizeof size);
    CheckAlways("V_PntGetProperty", V_PntGetProperty(handle_, record.id, bytes.data()));
    DWORD fieldMask = 0;
    for (const Token &t : fields) {
        // The keys must already have been checked against the record, because the result is used
        // directly.
        const FieldDef *field = FindField(record, t.key);
        try {
            StoreFieldValue(*this, *field, t, bytes.data());
        } catch (const ScriptError &e) {
            Fail(std::string(field->name) + ": " + e.message);
        }
        fieldMask |= field->mask;
    }
    // A record begins with its size and its mask. A mask given by the script replaces the
    // collected one, so a script can store a field without announcing it, or announce one it did
    // not store.
    DWORD header[2] = {static_cast<DWORD>(record.size), hasMask ? mask : fieldMask};
    std::memcpy(bytes.data(), header, sizeof header);
    int status = V_PntSetProperty(handle_, record.id, bytes.data());
    // The search for the refused field sets properties again, so it runs only when the script is
    // about to stop, not when a failure is expected.
    Check("V_PntSetProperty", status,
          status == PNT_FAILURE && !expecting_ ? RefusedField(record, fields, bytes) : std::string());
}

// The library refuses a record at its first bad field, leaving the fields
// before it applied; setting the fields' mask bits one at a time finds the
// one refused. The script stops here, so the trial sets do no harm.
std::string Host::RefusedField(const RecordDef &record, const std::vector<Token> &fields, std::vector<BYTE> bytes)
{
    // Works on its own copy of the record, in which only the header changes from one trial to the
    // next. An accepted field is skipped; the first refused mask bit decides the message.
    for (const Token &t : fields) {
        DWORD header[2] = {static_cast<DWORD>(record.size), FindField(record, t.key)->mask};
        std::memcpy(bytes.data(), header, sizeof header);
        if (V_PntSetProperty(handle_, record.id, bytes.data()) == PNT_SUCCESS) continue;
        // One mask bit may cover several fields: name the one out of range,
        // else the file, else the first.
        std::string file;
        for (const Token &u : fields) {
            const FieldDef *f = FindField(record, u.key);
            if (f->mask != header[1]) continue;
            long long minimum, maximum;
            if (FieldRange(record, *f, minimum, maximum)) {
                // A field whose minimum is not negative is read as unsigned, so values above
                // 2147483647 are compared and not mistaken for negative ones.
                long long value = f->kind == FieldKind::Int && minimum >= 0
                                      ? static_cast<long long>(*reinterpret_cast<const DWORD *>(&bytes[f->offset]))
                                      : *reinterpret_cast<const int *>(&bytes[f->offset]);
                if (value < minimum || value > maximum)
                    return std::string(f->name) + " " + u.text + " is outside " + std::to_string(minimum) +
                           ".." + std::to_string(maximum);
            }
            if (file.empty() && (f->kind == FieldKind::Bitmap || f->kind == FieldKind::Pattern))
                file = std::string(f->name) + " '" + u.text + "' was refused (the library could not copy it)";
        }
        return file.empty() ? t.key + "=" + t.text + " was refused" : file;
    }
    // No field was refused on its own, so the message carries only the status.
    return std::string();
}

// ---- Brush, clip, pick ---------------------------------------------------

void Host::MoveTo(int x, int y)
{
    RequireCanvas();
    Check("V_PntBrushMoveTo", V_PntBrushMoveTo(handle_, CallDC(), x, y));
}

void Host::LineTo(int x, int y)
{
    RequireCanvas();
    Check("V_PntBrushLineTo", V_PntBrushLineTo(handle_, CallDC(), x, y));
}

void Host::PenStroke(const std::vector<PntPenSample> &samples)
{
    RequireCanvas();
    Check("V_PntBrushStroke", V_PntBrushStroke(handle_, CallDC(), samples.data(), int(samples.size())));
}

// which selects the curve: 0 size, 1 opacity, 2 hardness, 3 spacing. xy holds x and y in turn, for
// at most 8 points, since two points share each of the four words. Neither limit is checked here.
void Host::PenCurve(int which, int input, const std::vector<int> &xy)
{
    PntBrushProps p = {};
    p.size = sizeof p;
    CheckAlways("V_PntGetProperty", V_PntGetProperty(handle_, PntGroupBrush, &p));
    // The first word holds the input in its low byte and the number of points above it: input 1
    // with 3 points gives 0x301.
    DWORD words[5] = {DWORD(input) | DWORD(xy.size() / 2) << 8, 0, 0, 0, 0};
    // Each point takes 16 bits, x in the low byte and y in the high one; even points go into the
    // lower half of a word. Points (0, 0) and (128, 64) make the word 0x40800000.
    for (size_t i = 0; i < xy.size() / 2; ++i)
        words[1 + i / 2] |= (DWORD(xy[2 * i] & 0xFF) | DWORD(xy[2 * i + 1] & 0xFF) << 8) << (16 * (i % 2));
    DWORD *curves[4] = {&p.penSizeCurve, &p.penOpacityCurve, &p.penHardnessCurve, &p.penSpacingCurve};
    const DWORD masks[4] = {PNT_BRUSH_MASK_PEN_SIZE_CURVE, PNT_BRUSH_MASK_PEN_OPACITY_CURVE,
                            PNT_BRUSH_MASK_PEN_HARDNESS_CURVE, PNT_BRUSH_MASK_PEN_SPACING_CURVE};
    // The head and its four words of points lie one after another.
    for (int k = 0; k < 5; ++k) curves[which][k] = words[k];
    p.size = sizeof p;
    p.mask = masks[which];
    Check("V_PntSetProperty", V_PntSetProperty(handle_, PntGroupBrush, &p));
}

void Host::Clip(const RECT *rect)
{
    if (!rect) {
        Check("V_PntSetClipRgn", V_PntSetClipRgn(handle_, nullptr));
        return;
    }
    HRGN region = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
    int status = V_PntSetClipRgn(handle_, region);
    DeleteObject(region); // the library keeps its own copy
    // Checked only after the region is deleted, because Check throws on a wrong status and the
    // region would then leak.
    Check("V_PntSetClipRgn", status);
}

void Host::ClipSelection()
{
    // Without a selection this is an error even while a failure is expected, as there is no region
    // to hand to the export.
    if (!selection_) Fail("clip selection: there is no selection");
    Check("V_PntSetClipRgn", V_PntSetClipRgn(handle_, selection_));
}

COLORREF Host::Pick(int x, int y)
{
    RequireCanvas();
    // This value is what the caller gets when the pick fails as expected; nothing is printed then.
    COLORREF color = CLR_INVALID;
    int status = V_PntPickColor(handle_, CallDC(), x, y, &color);
    Check("V_PntPickColor", status, status == PNT_ERR_INVALID_PARAMETER ? OutsideTarget("point", x, y, false) : "");
    if (status == PNT_SUCCESS) std::printf("pick %d %d: %s\n", x, y, ColorText(color).c_str());
    return color;
}

// ---- Regions -------------------------------------------------------------

// A region export hands its region to the host, which then owns it.
void Host::TakeRegion(int status, HRGN region)
{
    // A refusal that the script expected leaves the earlier selection in place. The comparison
    // guards against deleting the very region that is being stored.
    if (status != PNT_SUCCESS) return;
    if (selection_ && selection_ != region) DeleteObject(selection_);
    selection_ = region;
}

void Host::WandSurface(int x, int y)
{
    RequireCanvas();
    POINT seed{x, y};
    HRGN region = nullptr;
    // The region arrives through the last argument. Check comes before TakeRegion, so an
    // unexpected status throws before the selection is touched.
    int status = V_PntRegionSurface(handle_, CallDC(), &seed, &region);
    Check("V_PntRegionSurface", status, status == PNT_ERR_INVALID_PARAMETER ? OutsideTarget("seed", x, y, true) : "");
    TakeRegion(status, region);
}

void Host::WandBorder(int x, int y, COLORREF border)
{
    RequireCanvas();
    POINT seed{x, y};
    HRGN region = nullptr;
    int status = V_PntRegionBorder(handle_, CallDC(), &seed, border, &region);
    Check("V_PntRegionBorder", status, status == PNT_ERR_INVALID_PARAMETER ? OutsideTarget("seed", x, y, true) : "");
    TakeRegion(status, region);
}

void Host::WandColor(COLORREF color)
{
    RequireCanvas();
    HRGN region = nullptr;
    int status = V_PntRegionColor(handle_, CallDC(), color, &region);
    Check("V_PntRegionColor", status);
    TakeRegion(status, region);
}

void Host::SelectShape(RegionShape shape, const RECT &rect)
{
    RequireCanvas();
    HRGN region = nullptr;
    int status;
    const char *name;
    switch (shape) {
    case RegionShape::Rect:
        name = "V_PntRegionRect";
        status = V_PntRegionRect(handle_, CallDC(), &rect, &region);
        break;
    case RegionShape::Ellipse:
        name = "V_PntRegionEllipse";
        status = V_PntRegionEllipse(handle_, CallDC(), &rect, &region);
        break;
    // Any shape other than Rect and Ellipse is treated as a rounded rectangle.
    default:
        name = "V_PntRegionRoundRect";
        status = V_PntRegionRoundRect(handle_, CallDC(), &rect, &region);
        break;
    }
    Check(name, status);
    TakeRegion(status, region);
}

void Host::SelectPolygon(const std::vector<POINT> &points)
{
    RequireCanvas();
    HRGN region = nullptr;
    int status = V_PntRegionPolygon(handle_, CallDC(), points.data(), static_cast<int>(points.size()), &region);
    Check("V_PntRegionPolygon", status);
    TakeRegion(status, region);
}

// ---- The soft mask ---------------------------------------------------------

void Host::TakeMask(int status, PntMask *mask)
{
    // The previous mask is freed only once a new one exists, so a failed call leaves the old mask
    // usable.
    if (status != PNT_SUCCESS || !mask) return;
    V_PntMaskFree(mask_);
    mask_ = mask;
}

void Host::MaskSelection()
{
    if (!selection_) Fail("mask selection: there is no selection");
    PntMask *m = nullptr;
    // Built from the selection alone, so unlike the shape and colour masks this needs neither the
    // library handle nor a canvas check.
    const int status = V_PntMaskFromRegion(selection_, &m);
    Check("V_PntMaskFromRegion", status);
    TakeMask(status, m);
}

void Host::MaskShape(int kind, const std::vector<POINT> &points)
{
    RequireCanvas();
    PntMask *m = nullptr;
    const int status = V_PntMaskFromShape(handle_, kind, points.data(), static_cast<int>(points.size()), &m);
    Check("V_PntMaskFromShape", status);
    TakeMask(status, m);
}

void Host::MaskColor(COLORREF color, int softness)
{
    RequireCanvas();
    PntMask *m = nullptr;
    const int status = V_PntMaskFromColor(handle_, CallDC(), color, softness, &m);
    Check("V_PntMaskFromColor", status);
    TakeMask(status, m);
}

void Host::MaskFeather(int radius)
{
    if (!mask_) Fail("mask feather: there is no mask");
    // Feathering and growing change the stored mask in place, so repeated statements add up.
    Check("V_PntMaskFeather", V_PntMaskFeather(mask_, radius));
}

void Host::MaskGrow(int pixels)
{
    if (!mask_) Fail("mask grow: there is no mask");
    Check("V_PntMaskGrow", V_PntMaskGrow(mask_, pixels));
}

void Host::MaskClip()
{
    if (!mask_) Fail("mask clip: there is no mask");
    Check("V_PntSetClipMask", V_PntSetClipMask(handle_, mask_));
}

void Host::MaskNone()
{
    // The library lets go of the mask before it is freed. If Check throws, the mask stays with the
    // host until ReleaseTargets.
    Check("V_PntSetClipMask", V_PntSetClipMask(handle_, nullptr));
    V_PntMaskFree(mask_);
    mask_ = nullptr;
}

void Host::SelectNone()
{
    if (selection_) DeleteObject(selection_);
    selection_ = nullptr;
}

void Host::SelectMove(int dx, int dy)
{
    // While a status is expected the null selection is passed on, so that a script can test how
    // the export answers it.
    if (!selection_ && !expecting_) Fail("select move: there is no selection");
    // The export replaces the handle it is given (the old region is deleted).
    Check("V_PntRegionTranslate", V_PntRegionTranslate(handle_, dx, dy, &selection_));
}

void Host::SelectScale(int xPercent, int yPercent, int anchor)
{
    if (!selection_ && !expecting_) Fail("select scale: there is no selection");
    Check("V_PntRegionScale", V_PntRegionScale(handle_, xPercent, yPercent, anchor, &selection_));
}

void Host::ShowSelection(bool on, bool solid, COLORREF color)
{
    // Only remembers the settings; the outline is drawn into the picture when Save runs.
    showSelection_ = on;
    showSolid_ = solid;
    showColor_ = color;
}

// ---- Fills, shapes, text -------------------------------------------------

void Host::Fill(int x, int y)
{
    RequireCanvas();
    POINT seed{x, y};
    int status = V_PntFillSurface(handle_, CallDC(), &seed);
    Check("V_PntFillSurface", status, status == PNT_ERR_INVALID_PARAMETER ? OutsideTarget("seed", x, y, true) : "");
}

void Host::FillBorder(int x, int y, COLORREF border)
{
    RequireCanvas();
    POINT seed{x, y};
    int status = V_PntFillBorder(handle_, CallDC(), &seed, border);
    Check("V_PntFillBorder", status, status == PNT_ERR_INVALID_PARAMETER ? OutsideTarget("seed", x, y, true) : "");
}

void Host::Replace(COLORREF color)
{
    RequireCanvas();
    int status = V_PntFillColorReplace(handle_, CallDC(), color);
    std::string why;
    // The picture is searched only after the export has failed, since HasColor takes a snapshot
    // and may visit each pixel.
    if (status == PNT_ERR_PAINT_FAILED && !HasColor(color))
        why = "replace: no pixel of the picture has the colour " + ColorText(color) +
              ": replace a colour the picture holds ('pick <x> <y>' prints a pixel's colour)";
    Check("V_PntFillColorReplace", status, why);
}

bool Host::HasColor(COLORREF color) const
{
    // Reads whichever target is being painted. Colours are compared exactly, as they come out in
    // the 24-bit snapshot.
    Picture picture = dcMode_ ? dcSurface_.Snapshot() : PictureFromBitmap(target_);
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        if (RGB(picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]) == color) return true;
    return false;
}

void Host::Draw(ShapeKind kind, const std::vector<int> &n)
{
    RequireCanvas();
    HDC dc = CallDC();
    RECT rect{};
    // The same numbers are read in two ways: the first four as a rectangle, and all of them as
    // pairs of points. An odd number at the end is dropped.
    if (n.size() >= 4) rect = RECT{n[0], n[1], n[2], n[3]};
    std::vector<POINT> points;
    for (size_t i = 0; i + 1 < n.size(); i += 2) points.push_back(POINT{n[i], n[i + 1]});
    int count = static_cast<int>(points.size());
    switch (kind) {
    // Reads four numbers without a check, so the caller must supply at least that many.
    case ShapeKind::Line:
        Check("V_PntDrawShapeLine", V_PntDrawShapeLine(handle_, dc, n[0], n[1], n[2], n[3]),
              n[0] == n[2] && n[1] == n[3] ? "draw line: both ends are (" + std::to_string(n[0]) + ", " +
                                                 std::to_string(n[1]) + "): give the line two different ends"
                                           : std::string());
        break;
    case ShapeKind::Rect:
        Check("V_PntDrawShapeRectangle", V_PntDrawShapeRectangle(handle_, dc, &rect));
        break;
    case ShapeKind::RoundRect:
        Check("V_PntDrawShapeRoundRect", V_PntDrawShapeRoundRect(handle_, dc, &rect));
        break;
    case ShapeKind::Ellipse:
        Check("V_PntDrawShapeEllipse", V_PntDrawShapeEllipse(handle_, dc, &rect));
        break;
    case ShapeKind::Polygon:
        Check("V_PntDrawShapePolygon", V_PntDrawShapePolygon(handle_, dc, points.data(), count),
              count < 4 ? "draw polygon: " + std::to_string(count) +
                              " points are too few: a polygon takes at least 4 (repeat the first point to close a "
                              "triangle)"
                        : std::string());
        break;
    case ShapeKind::Bezier:
        Check("V_PntDrawShapePolyBezier", V_PntDrawShapePolyBezier(handle_, dc, points.data(), count));
        break;
    }
}

void Host::ApplyText(const RECT &rect)
{
    RequireCanvas();
    // The export takes a pointer it may write through, so it gets a copy and the caller's
    // rectangle stays as it was.
    RECT r = rect;
    int status = V_PntApplyText(handle_, CallDC(), &r);
    std::string why;
    if (status != PNT_SUCCESS) {
        PntTextProps props{};
        props.size = sizeof props;
        // The cause is found by reading the text properties back. The font is checked before the
        // text, so if both are missing the message names the font.
        if (V_PntGetProperty(handle_, PntGroupText, &props) == PNT_SUCCESS) {
            if (!props.font) why = "text: no font is set: set one first, e.g. set text font=\"DejaVu Sans,24\"";
            else if (!props.text || !props.text[0]) why = "text: no text is set: set one first, e.g. set text text=\"Hello\"";
        }
    }
    Check("V_PntApplyText", status, why);
}

// ---- Pictures ------------------------------------------------------------

void Host::Save(const std::string &path, bool view)
{
    // The picture is encoded at once and queued in pending_, so later painting does not alter it;
    // no file is written here. In DC mode the surface is saved even if the view was asked for.
    RequireCanvas();
    Picture picture;
    if (dcMode_) picture = dcSurface_.Snapshot();
    else if (view) picture = view_.Snapshot();
    else picture = PictureFromBitmap(target_);
    if (picture.width <= 0) Fail("save: the target has no pixels to read");
    // The selection is in target coordinates (DC coordinates in DC mode),
    // so it is drawn over the target's picture, not over the zoomed view.
    if (showSelection_ && selection_ && (dcMode_ || !view)) DrawOutline(picture, selection_, showSolid_, showColor_);
    PendingFile file{path, {}, picture.width, picture.height};
    // The limit itself still gets the full search: 2048 x 2048 is exactly 4194304 pixels and not
    // fast, one more row is. The cast keeps the product from overflowing.
    bool fast = static_cast<long long>(picture.width) * picture.height > kFastSavePixels;
    if (fast) {
        std::printf("zpaint: encoding %s (%d x %d) with fast PNG compression\n", path.c_str(), picture.width,
                    picture.height);
        std::fflush(stdout);
    }
    if (!EncodePng(picture, file.png, fast)) Fail("save: could not encode '" + path + "'");
    pending_.push_back(std::move(file));
}

// ---- Resources -----------------------------------------------------------

std::string Host::ResolveInput(const std::string &path) const { return ScriptFile(inputDir_, path); }

Picture Host::LoadPicture(const std::string &path)
{
    Picture picture;
    std::string error;
    if (!LoadScriptPicture(inputDir_, path, picture, error)) Fail(error);
    return picture;
}

BitmapRecord *Host::LoadBitmap(const std::string &path)
{
    // Bitmaps are cached under the path as the script wrote it, so a file named again is not read
    // again. The map holds pointers, so the returned address stays valid while other bitmaps are
    // added, until Stop empties the map.
    auto found = bitmaps_.find(path);
    if (found != bitmaps_.end()) return found->second.get();
    Picture picture = LoadPicture(path);
    auto bitmap = std::make_unique<BitmapRecord>();
    // Nothing is stored on failure, so the cache holds only complete bitmaps.
    if (!BitmapFromPicture(picture, *bitmap)) Fail("the kernel could not make a bitmap of '" + path + "'");
    BitmapRecord *result = bitmap.get();
    bitmaps_[path] = std::move(bitmap);
    return result;
}

HBITMAP Host::LoadPattern(const std::string &path)
{
    // Cached by path like the bitmaps. The handle remains the host's, so callers must not delete
    // it; Stop does.
    auto found = patterns_.find(path);
    if (found != patterns_.end()) return found->second;
    HBITMAP pattern = DibFromPicture(LoadPicture(path));
    if (!pattern) Fail("could not make a GDI bitmap of '" + path + "'");
    patterns_[path] = pattern;
    return pattern;
}

// "Face,height[,bold][,italic]"; height in pixels (character height).
HFONT Host::MakeFont(const std::string &description)
{
    // The whole description is the key, so "Arial,24" and "Arial,24,bold" are two fonts.
    auto found = fonts_.find(description);
    if (found != fonts_.end()) return found->second;
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at each comma and keeps empty parts, so a doubled or trailing comma is reported below
    // as an error instead of being skipped.
    for (;;) {
        size_t comma = description.find(',', start);
        parts.push_back(description.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    LOGFONTW font{};
    // These defaults hold for whatever the description leaves out: 16 pixels high, normal weight,
    // upright.
    font.lfHeight = -16;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    std::wstring face = Widen(parts[0]);
    // The name must leave room for its terminator in the fixed array, so the length is tested
    // before the copy.
    if (face.empty() || face.size() >= LF_FACESIZE) Fail("font: bad face name '" + parts[0] + "'");
    wcscpy(font.lfFaceName, face.c_str());
    // The parts after the face may come in any order, and the last height wins. Heights have at
    // most four digits, so stoi cannot overflow. The sign is turned because GDI reads a negative
    // height as character height and a positive one as cell height.
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string &p = parts[i];
        if (p == "bold") font.lfWeight = FW_BOLD;
        else if (p == "italic") font.lfItalic = TRUE;
        else if (!p.empty() && p.find_first_not_of("0123456789") == std::string::npos && p.size() < 5)
            font.lfHeight = -std::stoi(p);
        else Fail("font: '" + p + "' is not a height, bold or italic");
    }
    HFONT handle = CreateFontIndirectW(&font);
    if (!handle) Fail("font: could not create '" + description + "'");
    fonts_[description] = handle;
    return handle;
}

const wchar_t *Host::KeepText(const std::string &utf8)
{
    // Callers receive only a pointer, so the text itself has to live on in texts_. Stop clears
    // that after the library handle is freed.
    texts_.push_back(Widen(utf8));
    return texts_.back().c_str();
}
