// What a host may do with threads, as the header promises it: separate
// handles on separate threads paint exactly what they paint alone (text
// included, whose layout control the platform does not make safe for two
// threads); one handle entered from a second thread while a call runs
// answers PNT_ERR_FAILED and stays usable; and the pixels do not depend on
// the calling thread's floating-point mode. The threads report to the main
// thread, which alone checks (GoogleTest is built without thread support).
#include <float.h>
#include <string>
#include <vector>

#include "PaintWorld.h"
#include "TestSupport.h"

namespace {

template <typename F> struct Start {
    F *fn;
    int i;
    HANDLE go;
};

template <typename F> DWORD WINAPI RunStart(void *p)
{
    Start<F> &s = *static_cast<Start<F> *>(p);
    WaitForSingleObject(s.go, INFINITE);
    (*s.fn)(s.i);
    return 0;
}

// Runs fn(i) on n threads of their own, started together; waits for all.
template <typename F> void OnThreads(int n, F fn)
{
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<Start<F>> starts(n);
    std::vector<HANDLE> threads;
    for (int i = 0; i < n; ++i) {
        starts[i] = {&fn, i, go};
        threads.push_back(CreateThread(nullptr, 0, RunStart<F>, &starts[i], 0, nullptr));
    }
    SetEvent(go);
    WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(go);
}

// Everything a host sees of one scripted session: codes, notices, regions
// and the final picture (the target's, or the host DC's without one).
struct Session {
    std::vector<int> codes;
    size_t notices = 0;
    std::vector<std::string> regions;
    std::vector<BYTE> picture;
    bool operator==(const Session &o) const
    {
        return codes == o.codes && notices == o.notices && regions == o.regions && picture == o.picture;
    }
};

// Strokes, shapes, fills, regions and text, moved by variant, on a world of
// its own; odd variants paint into the host DC.
Session Script(int variant)
{
    PaintWorld world(variant % 2 == 0);
    Session s;
    PntTextProps text = {};
    text.size = sizeof text;
    text.mask = PNT_TEXT_MASK_TEXT;
    text.text = L"Two threads, two handles, one picture each";
    s.codes.push_back(V_PntSetProperty(world.h, PntGroupText, &text));
    const int v = variant % 5;
    HDC dc = world.host.dc;
    s.codes.push_back(V_PntBrushMoveTo(world.h, dc, 2 + v, 3));
    s.codes.push_back(V_PntBrushLineTo(world.h, dc, 28, 20 - v));
    RECT box = {3, 2, 20 + v, 15};
    s.codes.push_back(V_PntDrawShapeEllipse(world.h, dc, &box));
    const POINT curve[] = {{1, 22}, {10 + v, 0}, {20, 30}, {31, 2}};
    s.codes.push_back(V_PntDrawShapePolyBezier(world.h, dc, curve, 4));
    const POINT seed = {5 + v, 20};
    s.codes.push_back(V_PntFillSurface(world.h, dc, &seed));
    auto keep = [&](HRGN r) {
        s.regions.push_back(RegionRects(r));
        if (r) DeleteObject(r);
    };
    HRGN r = nullptr;
    RECT oval = {1, 1, 25, 17 - v};
    s.codes.push_back(V_PntRegionEllipse(world.h, dc, &oval, &r));
    keep(r), r = nullptr;
    const POINT star[] = {{16, 0}, {22, 23}, {2, 8}, {30, 8}, {10, 23}};
    s.codes.push_back(V_PntRegionPolygon(world.h, dc, star, 5, &r));
    keep(r), r = nullptr;
    s.codes.push_back(V_PntRegionSurface(world.h, dc, &seed, &r));
    keep(r), r = nullptr;
    RECT all = {0, 0, PaintWorld::kWidth, PaintWorld::kHeight};
    s.codes.push_back(V_PntApplyText(world.h, dc, &all));
    s.notices = world.notes.size();
    if (world.bitmapTarget) {
        s.picture = BitmapBytes(&world.bmp);
    } else {
        GdiFlush();
        s.picture.assign(world.host.bits, world.host.bits + size_t((world.host.width * 3 + 3) & ~3) * world.host.height);
    }
    return s;
}

using ThreadTest = LeakCheckedTest;

// Six handles on six threads, three rounds each: every session is the one
// the same script gives on one thread. Text on two threads at once used to
// crash the platform's edit control within a second.
TEST_F(ThreadTest, SeparateHandlesOnSeparateThreadsPaintWhatTheyPaintAlone)
{
    const int kThreads = 6, kRounds = 3;
    std::vector<Session> alone;
    for (int i = 0; i < kThreads; ++i) alone.push_back(Script(i));
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_EQ(alone[i].codes, std::vector<int>(alone[i].codes.size(), PNT_SUCCESS)) << "variant " << i;
        ASSERT_GT(alone[i].notices, 10u);
    }
    std::vector<std::vector<Session>> together(kThreads);
    OnThreads(kThreads, [&](int i) {
        for (int round = 0; round < kRounds; ++round) together[i].push_back(Script(i));
    });
    for (int i = 0; i < kThreads; ++i)
        for (int round = 0; round < kRounds; ++round)
            EXPECT_TRUE(together[i][round] == alone[i]) << "thread " << i << " round " << round;
}

// Fills large enough to lend their work to the process's worker pool, on
// three handles at once: the pool takes one call at a time and the others
// run on their own threads, and each picture is the one painted alone.
Session LargeFill(int variant)
{
    const int kW = 1600, kH = 1024; // past the fill's threshold for workers
    Session s;
    BitmapRecord b = MakeBitmap(kW, kH, 24, RGB(255, 255, 255));
    if (HDC dc = CoreCreateBitmapDC(&b)) {
        HBRUSH ink = CreateSolidBrush(RGB(0, 0, 0));
        for (int x = 40 + variant * 7; x < kW; x += 97) {
            RECT wall = {x, variant * 30, x + 3, kH - 50};
            FillRect(dc, &wall, ink);
        }
        DeleteObject(ink);
        GdiFlush();
        CoreDeleteBitmapDC(dc);
    }
    PaintHandle *h = nullptr;
    s.codes.push_back(V_PntInit(&h));
    s.codes.push_back(V_PntSetMetrics(h, 0, &b, nullptr));
    PntFillProps fill = {};
    fill.size = sizeof fill;
    fill.mask = PNT_FILL_MASK_STYLE | PNT_FILL_MASK_COLOR;
    fill.fillStyle = PNT_FILL_STYLE_COLOR;
    fill.fillColor = RGB(0, 90 + variant, 200);
    s.codes.push_back(V_PntSetProperty(h, PntGroupFill, &fill));
    const POINT seed = {5, kH - 5};
    s.codes.push_back(V_PntFillSurface(h, nullptr, &seed));
    const POINT other = {kW - 5, 5};
    s.codes.push_back(V_PntFillBorder(h, nullptr, &other, RGB(0, 0, 0)));
    HRGN r = nullptr;
    s.codes.push_back(V_PntRegionColor(h, nullptr, RGB(0, 0, 0), &r));
    s.regions.push_back(RegionRects(r));
    if (r) DeleteObject(r);
    s.codes.push_back(V_PntFree(h));
    s.picture = BitmapBytes(&b);
    CoreFreeBitmap(&b);
    return s;
}

TEST_F(ThreadTest, LargeFillsOnThreeThreadsPaintWhatTheyPaintAlone)
{
    const int kThreads = 3;
    std::vector<Session> alone, together(kThreads);
    for (int i = 0; i < kThreads; ++i) alone.push_back(LargeFill(i));
    for (const Session &a : alone) ASSERT_EQ(a.codes, std::vector<int>(a.codes.size(), PNT_SUCCESS));
    OnThreads(kThreads, [&](int i) { together[i] = LargeFill(i); });
    for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(together[i] == alone[i]) << "thread " << i;
}

// Text alone, many times on four threads: the layout is the step the
// platform does not make safe for threads.
TEST_F(ThreadTest, TextOnFourThreadsAtOnce)
{
    const int kThreads = 4, kTimes = 40;
    std::vector<int> failures(kThreads, 0);
    OnThreads(kThreads, [&](int i) {
        PaintWorld world(i % 2 == 0);
        RECT all = {0, 0, PaintWorld::kWidth, PaintWorld::kHeight};
        for (int k = 0; k < kTimes; ++k) failures[i] += V_PntApplyText(world.h, world.host.dc, &all) != PNT_SUCCESS;
    });
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

// ---- One handle, two threads -------------------------------------------

BOOL CALLBACK CountEdit(HWND w, LPARAM count)
{
    wchar_t name[16] = {};
    if (GetClassNameW(w, name, 16) && lstrcmpiW(name, L"Edit") == 0) ++*reinterpret_cast<int *>(count);
    return TRUE;
}

// Edit controls of a thread.
int EditWindowsOf(DWORD thread)
{
    int n = 0;
    EnumThreadWindows(thread, CountEdit, LPARAM(&n));
    return n;
}

// A thread that lays the world's text out, then waits, then runs its
// message loop dry.
struct TextThread {
    PaintWorld *world;
    HANDLE drawn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE pump = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int code = 0;
    int editsBefore = -1, editsAfter = -1; // its edit controls after drawing, after its loop
    std::vector<BYTE> picture;
    ~TextThread()
    {
        CloseHandle(drawn);
        CloseHandle(pump);
    }
};

DWORD WINAPI DrawTextThenPump(void *p)
{
    TextThread &t = *static_cast<TextThread *>(p);
    RECT all = {0, 0, PaintWorld::kWidth, PaintWorld::kHeight};
    t.code = V_PntApplyText(t.world->h, t.world->host.dc, &all);
    t.picture = BitmapBytes(&t.world->bmp);
    t.editsBefore = EditWindowsOf(GetCurrentThreadId());
    SetEvent(t.drawn);
    WaitForSingleObject(t.pump, INFINITE);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    t.editsAfter = EditWindowsOf(GetCurrentThreadId());
    return 0;
}

// A handle keeps its text's layout control for the thread that made it. A
// handle made on the main thread lays its text out on a second thread,
// which keeps the control; the main thread, meanwhile, lays out with a
// window of its own and paints the same; freed on the main thread while the
// second lives, the handle leaves nothing tracked, and the second thread's
// control closes in that thread's message loop. A control whose thread has
// ended is not used again.
TEST_F(ThreadTest, TextLaidOutOnSeveralThreadsOfOneHandle)
{
    const int users = CoreTrackedCount(CORE_KIND_USER);
    RECT all = {0, 0, PaintWorld::kWidth, PaintWorld::kHeight};
    std::vector<BYTE> alone;
    {
        PaintWorld world;
        ASSERT_EQ(V_PntApplyText(world.h, world.host.dc, &all), PNT_SUCCESS);
        alone = BitmapBytes(&world.bmp);
    }
    {
        auto *world = new PaintWorld;
        TextThread t;
        t.world = world;
        HANDLE thread = CreateThread(nullptr, 0, DrawTextThenPump, &t, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        WaitForSingleObject(t.drawn, INFINITE);
        EXPECT_EQ(t.code, PNT_SUCCESS);
        EXPECT_EQ(t.picture, alone);
        EXPECT_EQ(t.editsBefore, 1) << "the control is kept on its thread";
        // A new text, so that the main thread's call lays it out again.
        PntTextProps p = {};
        p.size = sizeof p;
        p.mask = PNT_TEXT_MASK_TEXT;
        p.text = L"Other";
        ASSERT_EQ(V_PntSetProperty(world->h, PntGroupText, &p), PNT_SUCCESS);
        CoreFillBitmap(&world->bmp, RGB(0, 0, 0));
        EXPECT_EQ(V_PntApplyText(world->h, world->host.dc, &all), PNT_SUCCESS);
        const std::vector<BYTE> mainThread = BitmapBytes(&world->bmp);
        EXPECT_EQ(EditWindowsOf(GetCurrentThreadId()), 0) << "the main thread's window outlived its call";
        delete world;
        EXPECT_EQ(CoreTrackedCount(CORE_KIND_USER), users);
        SetEvent(t.pump);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        EXPECT_EQ(t.editsAfter, 0) << "the freed handle's control did not close";
        // The same text on a fresh handle on this thread paints the same.
        PaintWorld fresh;
        ASSERT_EQ(V_PntSetProperty(fresh.h, PntGroupText, &p), PNT_SUCCESS);
        CoreFillBitmap(&fresh.bmp, RGB(0, 0, 0));
        EXPECT_EQ(V_PntApplyText(fresh.h, fresh.host.dc, &all), PNT_SUCCESS);
        EXPECT_EQ(BitmapBytes(&fresh.bmp), mainThread);
    }
    {
        PaintWorld world;
        OnThreads(1, [&](int) { V_PntApplyText(world.h, world.host.dc, &all); });
        PntTextProps p = {};
        p.size = sizeof p;
        p.mask = PNT_TEXT_MASK_TEXT;
        p.text = L"Other";
        ASSERT_EQ(V_PntSetProperty(world.h, PntGroupText, &p), PNT_SUCCESS);
        EXPECT_EQ(V_PntApplyText(world.h, world.host.dc, &all), PNT_SUCCESS) << "after the control's thread ended";
        EXPECT_EQ(EditWindowsOf(GetCurrentThreadId()), 1) << "this thread keeps a control now";
    }
    EXPECT_EQ(CoreTrackedCount(CORE_KIND_USER), users);
    EXPECT_EQ(EditWindowsOf(GetCurrentThreadId()), 0);
}

// A host whose callback, on the first notice, lets the main thread probe
// the handle and waits until it has; meanwhile it calls in from the
// callback on its own thread, as a host may.
struct Holder {
    PaintHandle *h = nullptr;
    HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<int> nested; // codes of the calls from inside the callback
    int result = 0;
    ~Holder()
    {
        CloseHandle(holding);
        CloseHandle(release);
    }
};

int WINAPI HoldOnFirstNotice(int, int, const RECT *, void *user)
{
    Holder &holder = *static_cast<Holder *>(user);
    if (WaitForSingleObject(holder.holding, 0) == WAIT_OBJECT_0) return 1;
    PntShapeProps shape = {};
    shape.size = sizeof shape;
    holder.nested.push_back(V_PntGetProperty(holder.h, PntGroupShape, &shape));
    RECT r = {1, 1, 5, 5};
    holder.nested.push_back(V_PntDrawShapeRectangle(holder.h, nullptr, &r));
    SetEvent(holder.holding);
    WaitForSingleObject(holder.release, INFINITE);
    return 1;
}

DWORD WINAPI DrawHeld(void *p)
{
    Holder &holder = *static_cast<Holder *>(p);
    RECT r = {4, 4, 20, 18};
    holder.result = V_PntDrawShapeRectangle(holder.h, nullptr, &r);
    return 0;
}

// While a call on one thread holds the handle, every export from another
// thread is refused with -1 and changes nothing (V_PntFree too); the calls
// from the callback on the holding thread keep their codes (records 1,
// drawing -1); and when the call is done the handle serves the other
// thread as before.
TEST_F(ThreadTest, OneHandleEnteredFromASecondThreadIsRefusedAndStaysUsable)
{
    PaintWorld world;
    Holder holder;
    holder.h = world.h;
    ASSERT_EQ(V_PntSetCallback(world.h, HoldOnFirstNotice, &holder), PNT_SUCCESS);
    const std::vector<BYTE> before = BitmapBytes(&world.bmp);
    HANDLE drawer = CreateThread(nullptr, 0, DrawHeld, &holder, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(holder.holding, 10000), WAIT_OBJECT_0);

    PntShapeProps shape = {};
    shape.size = sizeof shape;
    PntTransform zoom = {200, 0, 0};
    RECT r = {0, 0, 8, 8};
    POINT seed = {3, 3};
    HRGN region = nullptr;
    COLORREF color = 0;
    HRGN clip = CreateRectRgn(0, 0, 4, 4);
    struct Probe {
        const char *name;
        int code;
    } probes[] = {
        {"GetProperty", V_PntGetProperty(world.h, PntGroupShape, &shape)},
        {"SetProperty", V_PntSetProperty(world.h, PntGroupShape, &shape)},
        {"SetTransformation", V_PntSetTransformation(world.h, &zoom)},
        {"SetClipRgn", V_PntSetClipRgn(world.h, clip)},
        {"GetClipRgn", V_PntGetClipRgn(world.h, &region)},
        {"SetCallback", V_PntSetCallback(world.h, RecordNotice, &world.notes)},
        {"BrushMoveTo", V_PntBrushMoveTo(world.h, nullptr, 3, 3)},
        {"DrawShapeEllipse", V_PntDrawShapeEllipse(world.h, nullptr, &r)},
        {"RegionRect", V_PntRegionRect(world.h, nullptr, &r, &region)},
        {"FillSurface", V_PntFillSurface(world.h, nullptr, &seed)},
        {"PickColor", V_PntPickColor(world.h, nullptr, 3, 3, &color)},
        {"ApplyText", V_PntApplyText(world.h, nullptr, &r)},
        {"Free", V_PntFree(world.h)},
    };
    const int valid = V_PntIsValid(world.h);
    const std::vector<BYTE> during = BitmapBytes(&world.bmp);
    SetEvent(holder.release);
    WaitForSingleObject(drawer, INFINITE);
    CloseHandle(drawer);
    DeleteObject(clip);

    for (const Probe &p : probes) EXPECT_EQ(p.code, PNT_ERR_FAILED) << p.name;
    EXPECT_EQ(region, nullptr);
    EXPECT_EQ(valid, PNT_SUCCESS);
    EXPECT_EQ(during, before); // the holder had not written yet
    EXPECT_EQ(holder.nested, (std::vector<int>{PNT_SUCCESS, PNT_ERR_FAILED}));
    EXPECT_EQ(holder.result, PNT_SUCCESS);
    EXPECT_NE(BitmapBytes(&world.bmp), before);

    // The refused calls changed nothing: the zoom is 100, the clip the world's.
    PntTransform t = {};
    EXPECT_EQ(V_PntGetTransformation(world.h, &t), PNT_SUCCESS);
    EXPECT_EQ(t.zoom, 100);
    ASSERT_EQ(V_PntGetClipRgn(world.h, &region), PNT_SUCCESS);
    EXPECT_EQ(RegionRects(region), "(1,1,31,23)");
    DeleteObject(region);
    ASSERT_EQ(V_PntSetCallback(world.h, RecordNotice, &world.notes), PNT_SUCCESS);
    EXPECT_EQ(V_PntBrushMoveTo(world.h, nullptr, 10, 10), PNT_SUCCESS);
    EXPECT_EQ(V_PntFree(world.h), PNT_SUCCESS);
}

int WINAPI Quiet(int, int, const RECT *, void *) { return 1; }

// Two threads racing on one handle with strokes, record reads and region
// calls: each call is carried out (1) or refused (-1), nothing crashes or
// leaks, and the handle works afterwards. The frame used to let both in:
// an access violation on x86, a handle dead for good on x64.
TEST_F(ThreadTest, TwoThreadsRacingOnOneHandleEachGetOneOrMinusOne)
{
    PaintWorld world;
    ASSERT_EQ(V_PntSetCallback(world.h, Quiet, nullptr), PNT_SUCCESS);
    const int kCalls = 1500;
    std::vector<std::vector<int>> codes(2);
    OnThreads(2, [&](int i) {
        PntBrushProps brush = {};
        brush.size = sizeof brush;
        for (int k = 0; k < kCalls; ++k) {
            const int x = (k * 7 + i * 13) % PaintWorld::kWidth, y = (k * 5) % PaintWorld::kHeight;
            switch (k % 4) {
            case 0: codes[i].push_back(V_PntBrushMoveTo(world.h, nullptr, x, y)); break;
            case 1: codes[i].push_back(V_PntBrushLineTo(world.h, nullptr, y, x)); break;
            case 2: codes[i].push_back(V_PntGetProperty(world.h, PntGroupBrush, &brush)); break;
            case 3: {
                RECT r = {x, y, x + 5, y + 4};
                HRGN region = nullptr;
                const int code = V_PntRegionEllipse(world.h, nullptr, &r, &region);
                if (region) DeleteObject(region);
                codes[i].push_back(code);
                break;
            }
            }
        }
    });
    int refused = 0;
    for (const std::vector<int> &c : codes) {
        ASSERT_EQ(c.size(), size_t(kCalls));
        for (int code : c) {
            EXPECT_TRUE(code == PNT_SUCCESS || code == PNT_ERR_FAILED) << code;
            refused += code == PNT_ERR_FAILED;
        }
    }
    RecordProperty("refused", refused);
    EXPECT_EQ(V_PntBrushMoveTo(world.h, nullptr, 16, 12), PNT_SUCCESS);
    EXPECT_EQ(V_PntFree(world.h), PNT_SUCCESS);
}

// ---- Floating-point mode -------------------------------------------------

// The parts of the control word a host may set that bear on results: x87
// precision (x86 only) and rounding.
#if defined(__i386__)
const unsigned kModeMask = _MCW_PC | _MCW_RC;
#else
const unsigned kModeMask = _MCW_RC;
#endif

struct ControlSeen {
    std::vector<unsigned> words; // the caller's control word in the callback
};

int WINAPI NoteControlWord(int, int, const RECT *, void *user)
{
    static_cast<ControlSeen *>(user)->words.push_back(_controlfp(0, 0) & kModeMask);
    return 1;
}

// The dashed Bezier of 7 points, border style 3 and width 3, on 96 x 64,
// drawn in the calling thread's mode; the picture and what the callback
// saw of the mode.
struct Dashed {
    std::vector<BYTE> picture;
    ControlSeen seen;
    int code = 0;
};

Dashed DrawDashedBezier()
{
    Dashed d;
    PaintHandle *h = nullptr;
    V_PntInit(&h);
    BitmapRecord b = MakeBitmap(96, 64, 24, RGB(0, 128, 0));
    V_PntSetMetrics(h, 0, &b, nullptr);
    V_PntSetCallback(h, NoteControlWord, &d.seen);
    PntShapeProps p = {};
    p.size = sizeof p;
    p.mask = PNT_SHAPE_MASK_BORDER_STYLE | PNT_SHAPE_MASK_BORDER_WIDTH;
    p.borderStyle = 3;
    p.borderWidth = 3;
    V_PntSetProperty(h, PntGroupShape, &p);
    const POINT curve[] = {{73, 41}, {15, 6}, {62, 53}, {30, 37}, {12, 9}, {57, 55}, {40, 9}};
    d.code = V_PntDrawShapePolyBezier(h, nullptr, curve, 7);
    d.picture = BitmapBytes(&b);
    CoreFreeBitmap(&b);
    V_PntFree(h);
    return d;
}

DWORD WINAPI DrawDashedOnThread(void *p)
{
    *static_cast<Dashed *>(p) = DrawDashedBezier();
    return 0;
}

// The same picture whatever mode the host computes in (x87 precision on
// x86, rounding on both): it used to differ between a mingw host's main
// thread (64-bit precision) and any other thread (53). The callback runs
// in the host's own mode, and the host has it back after the call.
TEST_F(ThreadTest, PicturesDoNotDependOnTheHostsFloatingPointMode)
{
    const unsigned original = _controlfp(0, 0);
    Dashed onThread;
    HANDLE t = CreateThread(nullptr, 0, DrawDashedOnThread, &onThread, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    ASSERT_EQ(onThread.code, PNT_SUCCESS);

    struct Mode {
        const char *name;
        unsigned word, mask;
    } modes[] = {
#if defined(__i386__)
        {"53-bit precision", _PC_53, _MCW_PC},
        {"64-bit precision", _PC_64, _MCW_PC},
        {"24-bit precision", _PC_24, _MCW_PC},
#endif
        {"rounding toward zero", _RC_CHOP, _MCW_RC},
        {"rounding down", _RC_DOWN, _MCW_RC},
    };
    for (const Mode &m : modes) {
        _controlfp(original, kModeMask);
        _controlfp(m.word, m.mask);
        const unsigned host = _controlfp(0, 0) & kModeMask;
        Dashed d = DrawDashedBezier();
        const unsigned after = _controlfp(0, 0) & kModeMask;
        _controlfp(original, kModeMask);
        EXPECT_EQ(d.code, PNT_SUCCESS) << m.name;
        EXPECT_TRUE(d.picture == onThread.picture) << m.name;
        EXPECT_EQ(after, host) << m.name;
        ASSERT_FALSE(d.seen.words.empty());
        for (unsigned w : d.seen.words) EXPECT_EQ(w, host) << m.name;
    }
}

} // namespace
