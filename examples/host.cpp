// A painting host in C++: the same steps as host.c, with each resource in
// an owner that releases it and each failed status thrown as an exception.
#include <Zarpaint.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// Success passes through silently; anything else leaves by exception with the call's name, the
// status name and its number, so the owners already built in Run are destroyed on the way out.
void Check(int status, const char *call)
{
    if (status != PNT_SUCCESS)
        throw std::runtime_error(std::string(call) + " returned " + PntStatusName(status) + " (" +
                                 std::to_string(status) + ")");
}

// The window: a memory DC on a DIB section stands for the DC a real host
// gets from BeginPaint or GetDC.
class Window {
public:
    Window(int width, int height) : dc_(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO info = {};
        // The negative height makes the DIB top-down, so row 0 of its memory is the top row.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        void *bits;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!dc_ || !bitmap_) throw std::runtime_error("no window DC");
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Window()
    {
        // The bitmap must be selected out before it is deleted: DeleteObject fails on a bitmap
        // that a DC still holds.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // Two copies would release the same handles twice.
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// The picture the library paints into: a 24-bit kernel bitmap of one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF background)
    {
        if (!CoreCreateBitmap(&record_, sizeof record_, CORE_MEMORY_SECTION, width, height, 24,
                              CORE_ORDER_TOP_DOWN, nullptr, CORE_PERSPECTIVE_NORMAL, nullptr, 0))
            throw std::runtime_error("CoreCreateBitmap failed");
        CoreFillBitmap(&record_, background);
    }
    ~Canvas() { CoreFreeBitmap(&record_); }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;
    BitmapRecord *record() { return &record_; }

private:
    BitmapRecord record_ = {};
};

// One paint handle; freed before the canvas it paints into.
class Paint {
public:
    Paint() { Check(V_PntInit(&handle_), "V_PntInit"); }
    // The status is dropped instead of going through Check: destructors are noexcept by default,
    // so a throw here would end the program.
    ~Paint() { V_PntFree(handle_); }
    Paint(const Paint &) = delete;
    Paint &operator=(const Paint &) = delete;
    PaintHandle *get() const { return handle_; }

private:
    PaintHandle *handle_ = nullptr;
};

// A region handed out by the library belongs to the host.
struct Region {
    // The library writes it through its address; null means that nothing was handed out and
    // nothing needs deleting.
    HRGN handle = nullptr;
    ~Region() { if (handle) DeleteObject(handle); }
};

std::string Hex(COLORREF c)
{
    // Room for '#', six hex digits and the terminator: RGB(200, 30, 30) becomes #c81e1e.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// Counts finished paints only, so a before and after pair adds one. userData is the address of the
// counter in Run.
int WINAPI OnChange(int phase, int, const RECT *, void *userData)
{
    if (phase == PNT_NOTIFY_AFTER) ++*static_cast<int *>(userData);
    return 1;
}

// The order of declaration matters: locals go in reverse, so the handle is freed before the canvas
// and the canvas before the window. The result tells whether the two colours read back are those
// that were painted.
bool Run()
{
    Window window(640, 480);
    Canvas canvas(640, 480, RGB(255, 255, 255));
    Paint paint;
    int repaints = 0;
    Check(V_PntSetMetrics(paint.get(), 0, canvas.record(), nullptr), "V_PntSetMetrics");
    Check(V_PntSetCallback(paint.get(), OnChange, &repaints), "V_PntSetCallback");

    PntBrushProps brush = {sizeof brush, PNT_BRUSH_MASK_TIP | PNT_BRUSH_MASK_SIZE | PNT_BRUSH_MASK_HARDNESS};
    brush.color = RGB(200, 30, 30);
    brush.tipSize = 21;
    brush.solid = 1;
    Check(V_PntSetProperty(paint.get(), PntGroupBrush, &brush), "V_PntSetProperty");
    Check(V_PntBrushMoveTo(paint.get(), window.dc(), 40, 40), "V_PntBrushMoveTo");
    Check(V_PntBrushLineTo(paint.get(), window.dc(), 600, 440), "V_PntBrushLineTo");

    COLORREF picked;
    // (320, 240) is the midpoint of the stroke from (40, 40) to (600, 440), so the pick has to
    // find the brush's red.
    Check(V_PntPickColor(paint.get(), window.dc(), 320, 240, &picked), "V_PntPickColor");
    std::printf("picked (320, 240): %s\n", Hex(picked).c_str());

    POINT seed = {600, 40};
    {
        // The inner block deletes the region as soon as its box is printed.
        Region selection;
        Check(V_PntRegionSurface(paint.get(), window.dc(), &seed, &selection.handle), "V_PntRegionSurface");
        RECT box;
        GetRgnBox(selection.handle, &box);
        std::printf("selection box: (%ld, %ld, %ld, %ld)\n", box.left, box.top, box.right, box.bottom);
    }

    PntFillProps fill = {sizeof fill, PNT_FILL_MASK_STYLE | PNT_FILL_MASK_COLOR};
    fill.fillStyle = PNT_FILL_STYLE_COLOR;
    fill.fillColor = RGB(30, 80, 200);
    Check(V_PntSetProperty(paint.get(), PntGroupFill, &fill), "V_PntSetProperty");
    Check(V_PntFillSurface(paint.get(), window.dc(), &seed), "V_PntFillSurface");

    // Read from the window DC and not from the canvas, which shows that the fill reached the
    // host's side as well.
    COLORREF shown = GetPixel(window.dc(), 600, 40);
    std::printf("window (600, 40): %s after %d repaints\n", Hex(shown).c_str(), repaints);
    return picked == RGB(200, 30, 30) && shown == RGB(30, 80, 200);
}

} // namespace

int main()
{
    bool ok;
    try {
        ok = Run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Counted after Run has returned, when its owners have released what they held; anything left
    // makes the exit code 1 even if the colours matched.
    int left = CoreTrackedCount(CORE_KIND_ALL);
    std::printf("tracked objects left: %d\n", left);
    return ok && left == 0 ? 0 : 1;
}
