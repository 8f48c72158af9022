// A host that calls back into the library from its change callback, on the
// handle whose call is running: it frees the handle (and makes a new one),
// changes the target or the zoom, or draws again. The call in progress keeps
// its promises: it stops cleanly, or it refuses what it cannot honour.
#include <functional>

#include "TestSupport.h"

namespace {

// What the callback heard, and what it does on each notice.
struct Host {
    PaintHandle *h = nullptr;
    int notices = 0;
    int after = 0; // phase-1 notices
    std::function<void(Host &)> onNotice;
};

int WINAPI Listen(int phase, int, const RECT *, void *user)
{
    Host &host = *static_cast<Host *>(user);
    ++host.notices;
    if (phase == PNT_NOTIFY_AFTER) ++host.after;
    if (host.onNotice) host.onNotice(host);
    return 1;
}

// A black brush tip of 5 pixels, black fill, shape and text colours, on a
// white target.
void SetBlackTools(PaintHandle *h, HFONT font)
{
    PntBrushProps b = {};
    ASSERT_EQ(V_PntGetProperty(h, PntGroupBrush, &b), 1);
    b.mask = PNT_BRUSH_MASK_SIZE;
    b.tipSize = 5;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &b), 1);
    PntFillProps f = {};
    ASSERT_EQ(V_PntGetProperty(h, PntGroupFill, &f), 1);
    f.mask = PNT_FILL_MASK_COLOR;
    f.fillColor = 0;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupFill, &f), 1);
    PntShapeProps s = {};
    ASSERT_EQ(V_PntGetProperty(h, PntGroupShape, &s), 1);
    s.mask = PNT_SHAPE_MASK_INTERIOR_COLOR | PNT_SHAPE_MASK_BORDER_COLOR;
    s.interiorColor = s.borderColor = 0;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupShape, &s), 1);
    PntTextProps t = {};
    ASSERT_EQ(V_PntGetProperty(h, PntGroupText, &t), 1);
    t.mask = PNT_TEXT_MASK_TEXT | PNT_TEXT_MASK_FONT | PNT_TEXT_MASK_FACE_COLOR;
    t.text = L"Hi";
    t.font = font;
    t.faceColor = 0;
    ASSERT_EQ(V_PntSetProperty(h, PntGroupText, &t), 1);
}

// Pixels of the target (bitmap) or of the host DC that are no longer white.
int PaintedPixels(const BitmapRecord *bitmap, HDC dc, int size)
{
    int n = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            COLORREF c = bitmap ? CoreGetPixelColor(bitmap, y, x) : GetPixel(dc, x, y);
            n += (c & 0xFFFFFF) != 0xFFFFFF;
        }
    return n;
}

struct Operation {
    const char *name;
    int bits; // target bitmap depth; 0 paints straight into the host DC
    int (*run)(PaintHandle *h, HDC dc);
};

const POINT kSeed = {10, 10};

const Operation kOperations[] = {
    {"brush line on a bitmap", 24, [](PaintHandle *h, HDC dc) { return V_PntBrushLineTo(h, dc, 40, 30); }},
    {"brush dab on a bitmap", 24, [](PaintHandle *h, HDC dc) { return V_PntBrushMoveTo(h, dc, 20, 20); }},
    {"brush line on a DC", 0, [](PaintHandle *h, HDC dc) { return V_PntBrushLineTo(h, dc, 40, 30); }},
    {"fill into 24-bit rows", 24, [](PaintHandle *h, HDC dc) { return V_PntFillSurface(h, dc, &kSeed); }},
    {"fill through surfaces", 8, [](PaintHandle *h, HDC dc) { return V_PntFillSurface(h, dc, &kSeed); }},
    {"border fill on a DC", 0, [](PaintHandle *h, HDC dc) { return V_PntFillBorder(h, dc, &kSeed, 0); }},
    {"colour replace", 24, [](PaintHandle *h, HDC dc) { return V_PntFillColorReplace(h, dc, 0xFFFFFF); }},
    {"rectangle on a bitmap", 24,
     [](PaintHandle *h, HDC dc) {
         RECT r = {5, 5, 30, 30};
         return V_PntDrawShapeRectangle(h, dc, &r);
     }},
    {"ellipse on a DC", 0,
     [](PaintHandle *h, HDC dc) {
         RECT r = {5, 5, 30, 30};
         return V_PntDrawShapeEllipse(h, dc, &r);
     }},
    {"text on a bitmap", 24,
     [](PaintHandle *h, HDC dc) {
         RECT r = {2, 2, 60, 40};
         return V_PntApplyText(h, dc, &r);
     }},
};

// Sets up a handle on a white 64 x 64 target of the operation's kind.
struct Scene {
    static const int kSize = 64;
    HostDC host{kSize, kSize};
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                             L"Arial");
    BitmapRecord bitmap = {};
    PaintHandle *h = nullptr;
    explicit Scene(const Operation &op, Host *listener)
    {
        EXPECT_EQ(V_PntInit(&h), 1);
        SetBlackTools(h, font);
        RECT extents = {0, 0, kSize, kSize};
        V_PntSetDCExtents(h, &extents);
        if (op.bits) {
            bitmap = MakeBitmap(kSize, kSize, op.bits, 0xFFFFFF);
            EXPECT_EQ(V_PntSetMetrics(h, 0, &bitmap, nullptr), 1);
        }
        // The stroke starts at (10, 10); its dab is painted over again.
        V_PntBrushMoveTo(h, host.dc, 10, 10);
        if (op.bits) CoreFillBitmap(&bitmap, 0xFFFFFF);
        PatBlt(host.dc, 0, 0, kSize, kSize, WHITENESS);
        listener->h = h;
        EXPECT_EQ(V_PntSetCallback(h, Listen, listener), 1);
    }
    ~Scene()
    {
        CoreFreeBitmap(&bitmap);
        DeleteObject(font);
    }
    int Painted() { return PaintedPixels(bitmap.pixels ? &bitmap : nullptr, host.dc, kSize); }
};

} // namespace

// A host that closes its document from a notification: the call stops at its
// next step (no more dabs, no second notice, nothing written), gives 0, and
// the handle is dead from the moment of the free; everything it owned is
// released once the call returns (the fixture counts the objects).
TEST_F(LeakCheckedTest, FreeFromTheCallbackStopsTheCallAndReleasesTheHandleAfterIt)
{
    for (const Operation &op : kOperations) {
        SCOPED_TRACE(op.name);
        Host host;
        Scene scene(op, &host);
        int validAfterFree = -1, laterCall = -1;
        host.onNotice = [&](Host &self) {
            EXPECT_EQ(V_PntFree(self.h), 1);
            validAfterFree = V_PntIsValid(self.h);
            PntRegionProps r = {24, 0, 0, 0, 0, 0, 0, 0, nullptr};
            laterCall = V_PntSetProperty(self.h, PntGroupRegion, &r);
            CoreFillBitmap(&scene.bitmap, 0xFFFFFF); // the host's memory moves on
        };
        EXPECT_EQ(op.run(scene.h, scene.host.dc), PNT_FAILURE);
        EXPECT_EQ(host.notices, 1);
        EXPECT_EQ(host.after, 0);
        EXPECT_EQ(validAfterFree, 0);
        EXPECT_EQ(laterCall, 0);
        EXPECT_EQ(scene.Painted(), 0);
    }
}

// A new document opened from the callback of the closed one never makes the
// closed handle's value valid again: the old memory is not reused while the
// call that held it still runs.
TEST_F(LeakCheckedTest, InitFromTheCallbackNeverRevivesTheFreedHandle)
{
    Host host;
    Scene scene(kOperations[0], &host);
    PaintHandle *fresh = nullptr;
    int staleInside = -1;
    host.onNotice = [&](Host &self) {
        if (fresh) return;
        V_PntFree(self.h);
        EXPECT_EQ(V_PntInit(&fresh), 1);
        staleInside = V_PntIsValid(self.h);
    };
    EXPECT_EQ(V_PntBrushLineTo(scene.h, scene.host.dc, 40, 30), PNT_FAILURE);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, scene.h);
    EXPECT_EQ(staleInside, 0);
    EXPECT_EQ(V_PntIsValid(fresh), 1);
    EXPECT_EQ(V_PntFree(fresh), 1);
}

// While a call runs, the handle's target, DC and zoom stay as the call found
// them, and no second drawing call runs inside it: each is refused with -1
// and the running stroke paints and notifies every dab.
TEST_F(LeakCheckedTest, BusyHandleRefusesTargetZoomAndDrawingCallsFromTheCallback)
{
    Host host;
    Scene scene(kOperations[0], &host);
    BitmapRecord other = MakeBitmap(16, 16, 24, 0xFFFFFF);
    const PntTransform zoom200 = {200, 0, 0};
    RECT box = {1, 1, 5, 5};
    POINT points[3] = {{1, 1}, {5, 1}, {1, 5}};
    struct Nested {
        const char *name;
        std::function<int(PaintHandle *, HDC)> call;
    };
    const Nested nested[] = {
        {"SetMetrics", [&](PaintHandle *h, HDC) { return V_PntSetMetrics(h, 0, &other, nullptr); }},
        {"SetMetrics(null)", [&](PaintHandle *h, HDC) { return V_PntSetMetrics(h, 0, nullptr, nullptr); }},
        {"SetTransformation", [&](PaintHandle *h, HDC) { return V_PntSetTransformation(h, &zoom200); }},
        {"SetTransformation(null)", [&](PaintHandle *h, HDC) { return V_PntSetTransformation(h, nullptr); }},
        {"UpdateVorligDC", [&](PaintHandle *h, HDC) { return V_PntUpdateVorligDC(h, &scene.bitmap); }},
        {"BrushLineTo", [&](PaintHandle *h, HDC dc) { return V_PntBrushLineTo(h, dc, 5, 5); }},
        {"BrushMoveTo", [&](PaintHandle *h, HDC dc) { return V_PntBrushMoveTo(h, dc, 5, 5); }},
        {"FillSurface", [&](PaintHandle *h, HDC dc) { return V_PntFillSurface(h, dc, &kSeed); }},
        {"FillBorder", [&](PaintHandle *h, HDC dc) { return V_PntFillBorder(h, dc, &kSeed, 0); }},
        {"FillColorReplace", [&](PaintHandle *h, HDC dc) { return V_PntFillColorReplace(h, dc, 0); }},
        {"DrawShapeLine", [&](PaintHandle *h, HDC dc) { return V_PntDrawShapeLine(h, dc, 0, 0, 9, 9); }},
        {"DrawShapeRectangle", [&](PaintHandle *h, HDC dc) { return V_PntDrawShapeRectangle(h, dc, &box); }},
        {"DrawShapeRoundRect", [&](PaintHandle *h, HDC dc) { return V_PntDrawShapeRoundRect(h, dc, &box); }},
        {"DrawShapeEllipse", [&](PaintHandle *h, HDC dc) { return V_PntDrawShapeEllipse(h, dc, &box); }},
        {"DrawShapePolygon", [&](PaintHandle *h, HDC dc) { return V_PntDrawShapePolygon(h, dc, points, 3); }},
        {"DrawShapePolyBezier",
         [&](PaintHandle *h, HDC dc) { return V_PntDrawShapePolyBezier(h, dc, points, 1); }},
        {"ApplyText", [&](PaintHandle *h, HDC dc) { return V_PntApplyText(h, dc, &box); }},
    };
    const size_t count = sizeof(nested) / sizeof(nested[0]);
    int results[count];
    for (int &r : results) r = PNT_ERR_FAILED; // the first other result is kept
    bool inside = false;                       // a nested call that ran would notify again
    host.onNotice = [&](Host &self) {
        if (inside) return;
        inside = true;
        for (size_t i = 0; i < count; ++i) {
            const int r = nested[i].call(self.h, scene.host.dc);
            if (r != PNT_ERR_FAILED && results[i] == PNT_ERR_FAILED) results[i] = r;
        }
        inside = false;
    };
    // The same stroke on a second target, its host not calling back.
    Host quiet;
    Scene reference(kOperations[0], &quiet);
    EXPECT_EQ(V_PntBrushLineTo(reference.h, reference.host.dc, 40, 30), 1);
    ASSERT_GT(quiet.after, 1);

    EXPECT_EQ(V_PntBrushLineTo(scene.h, scene.host.dc, 40, 30), 1);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(results[i], PNT_ERR_FAILED) << nested[i].name;
    EXPECT_EQ(host.notices, quiet.notices);
    EXPECT_EQ(host.after, quiet.after);
    EXPECT_EQ(scene.Painted(), reference.Painted());
    V_PntFree(reference.h);
    PntTransform t = {};
    EXPECT_EQ(V_PntGetTransformation(scene.h, &t), 1);
    EXPECT_EQ(t.zoom, 100);
    // Idle again: the same calls work.
    EXPECT_EQ(V_PntSetTransformation(scene.h, &zoom200), 1);
    EXPECT_EQ(V_PntUpdateVorligDC(scene.h, &scene.bitmap), 1);
    EXPECT_EQ(V_PntFree(scene.h), 1);
    CoreFreeBitmap(&other);
}
