// Paintpad's undo history as a host uses it: the library's before-
// notifications feed it while the exports paint a target bitmap; undo must
// give back the target byte for byte, and cost what changed.
#include "TestSupport.h"
#include "Undo.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// The history's copies come from operator new: this program's own makes
// every large request fail while a LargeAllocationsFail lives, as it does
// for a host out of memory (small ones, as from the heap's free lists, are
// still served). Exhausting the address space instead works on x86 only:
// on x64 it is too large to fill.
size_t failFrom = 0;  // requests of at least this many bytes fail; 0: none

struct LargeAllocationsFail {
    explicit LargeAllocationsFail(size_t bytes) { failFrom = bytes; }
    ~LargeAllocationsFail() { failFrom = 0; }
};

} // namespace

void *operator new(size_t bytes)
{
    if (failFrom && bytes >= failFrom) throw std::bad_alloc();
    if (void *p = HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete(void *p, size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }

namespace {

struct Host {
    UndoHistory *undo;
    BitmapRecord *target;
    int notices = 0;
};

int WINAPI KeepBefore(int phase, int, const RECT *changed, void *user)
{
    auto *host = static_cast<Host *>(user);
    if (phase == PNT_NOTIFY_BEFORE) {
        host->undo->BeforeChange(*host->target, *changed);
        ++host->notices;
    }
    return 1;
}

std::vector<BYTE> Pixels(const BitmapRecord &b)
{
    int stride = 0;
    const BYTE *rows = CoreGetBits(&b, &stride);
    return std::vector<BYTE>(rows, rows + static_cast<size_t>(stride) * b.height);
}

class PaintpadUndo : public PaintTest {
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        target = MakeBitmap(200, 120, 24, RGB(255, 255, 255));
        host = Host{&undo, &target};
        ASSERT_EQ(V_PntSetMetrics(h, 0, &target, nullptr), PNT_SUCCESS);
        ASSERT_EQ(V_PntSetCallback(h, KeepBefore, &host), PNT_SUCCESS);
        PntBrushProps brush{};
        brush.size = sizeof brush;
        brush.mask = PNT_BRUSH_MASK_TIP | PNT_BRUSH_MASK_SIZE;
        brush.color = RGB(200, 30, 30);
        brush.tipSize = 9;
        ASSERT_EQ(V_PntSetProperty(h, PntGroupBrush, &brush), PNT_SUCCESS);
    }
    void TearDown() override
    {
        undo.Clear();
        V_PntSetMetrics(h, 0, nullptr, nullptr);
        CoreFreeBitmap(&target);
        PaintTest::TearDown();
    }
    void Stroke(int x0, int y0, int x1, int y1)
    {
        undo.BeginGesture();
        V_PntBrushMoveTo(h, nullptr, x0, y0);
        V_PntBrushLineTo(h, nullptr, x1, y1);
        undo.EndGesture();
    }
    BitmapRecord target{};
    UndoHistory undo;
    Host host{};
    RECT changed{};
};

TEST_F(PaintpadUndo, AStrokeOfOverlappingDabsCostsTheirUnionAndUndoesExactly)
{
    std::vector<BYTE> before = Pixels(target);
    Stroke(20, 30, 120, 30);  // 101 dabs of 9 x 9, each overlapping the last
    ASSERT_GT(host.notices, 50);
    // The union of the dabs is the band (16, 26) .. (125, 35): 109 x 9 pixels.
    size_t pixelBytes = 109 * 9 * 3;
    EXPECT_GE(undo.Bytes(), pixelBytes);
    EXPECT_LT(undo.Bytes(), 2 * pixelBytes) << "overlapping dabs kept more than once";
    ASSERT_TRUE(undo.Undo(target, changed));
    EXPECT_TRUE(Pixels(target) == before);
    EXPECT_EQ(changed, (RECT{16, 26, 125, 35}));
}

TEST_F(PaintpadUndo, UndoAllThenRedoAllGivesEachPictureBack)
{
    std::vector<std::vector<BYTE>> pictures{Pixels(target)};
    Stroke(10, 10, 150, 90);
    pictures.push_back(Pixels(target));
    Stroke(10, 90, 150, 10);  // crosses the first stroke
    pictures.push_back(Pixels(target));
    RECT box{40, 20, 160, 100};
    undo.BeginGesture();
    ASSERT_EQ(V_PntDrawShapeEllipse(h, nullptr, &box), PNT_SUCCESS);
    undo.EndGesture();
    pictures.push_back(Pixels(target));

    for (size_t i = pictures.size() - 1; i > 0; --i) {
        ASSERT_TRUE(undo.Undo(target, changed));
        EXPECT_TRUE(Pixels(target) == pictures[i - 1]) << "after undoing step " << i;
    }
    EXPECT_FALSE(undo.Undo(target, changed));
    for (size_t i = 1; i < pictures.size(); ++i) {
        ASSERT_TRUE(undo.Redo(target, changed));
        EXPECT_TRUE(Pixels(target) == pictures[i]) << "after redoing step " << i;
    }
    EXPECT_FALSE(undo.Redo(target, changed));
}

// Layers as paintpad keeps them: two premultiplied 32-bit targets, each
// stroke a step of the layer it painted (named by an id), and a step of the
// host's own between them (as a layer hidden). Undo and redo give both
// layers and the host's state back, byte for byte, step by step.
struct LayerHost {
    UndoHistory *undo;
    BitmapRecord *target;
    int id;
};

int WINAPI KeepBeforeOnLayer(int phase, int, const RECT *changed, void *user)
{
    auto *host = static_cast<LayerHost *>(user);
    if (phase == PNT_NOTIFY_BEFORE) host->undo->BeforeChange(*host->target, *changed, host->id);
    return 1;
}

TEST_F(PaintpadUndo, StepsOnTwoLayersAndTheHostsOwnUndoAndRedoExactly)
{
    ASSERT_EQ(V_PntSetTargetAlpha(h, PNT_ALPHA_PREMULTIPLIED), PNT_SUCCESS);
    BitmapRecord layers[2] = {MakeBitmap(200, 120, 32, RGB(255, 255, 255)), MakeBitmap(200, 120, 32, 0)};
    LayerHost host{&undo, nullptr, 0};
    ASSERT_EQ(V_PntSetCallback(h, KeepBeforeOnLayer, &host), PNT_SUCCESS);
    auto paintOn = [&](int i) {
        host.target = &layers[i];
        host.id = 10 + i;
        ASSERT_EQ(V_PntSetMetrics(h, 0, &layers[i], nullptr), PNT_SUCCESS);
    };
    auto byId = [&](int id) { return id == 10 || id == 11 ? &layers[id - 10] : nullptr; };
    int hidden = 0;
    struct State {
        std::vector<BYTE> bottom, top;
        int hidden;
    };
    std::vector<State> states;
    auto keep = [&] { states.push_back(State{Pixels(layers[0]), Pixels(layers[1]), hidden}); };
    keep();
    paintOn(1);
    Stroke(10, 10, 150, 90);
    keep();
    paintOn(0);
    Stroke(10, 90, 150, 10);
    keep();
    hidden = 1;
    undo.Record([&hidden] { hidden ^= 1; }, 0);
    keep();
    paintOn(1);
    Stroke(20, 60, 180, 60);
    keep();

    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(undo.Undo(byId, changed));
        EXPECT_TRUE(Pixels(layers[0]) == states[i - 1].bottom) << "bottom layer after undoing step " << i;
        EXPECT_TRUE(Pixels(layers[1]) == states[i - 1].top) << "top layer after undoing step " << i;
        EXPECT_EQ(hidden, states[i - 1].hidden) << "after undoing step " << i;
    }
    EXPECT_FALSE(undo.Undo(byId, changed));
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(undo.Redo(byId, changed));
        EXPECT_TRUE(Pixels(layers[0]) == states[i].bottom) << "bottom layer after redoing step " << i;
        EXPECT_TRUE(Pixels(layers[1]) == states[i].top) << "top layer after redoing step " << i;
        EXPECT_EQ(hidden, states[i].hidden) << "after redoing step " << i;
    }
    undo.Clear();
    V_PntSetMetrics(h, 0, nullptr, nullptr);
    for (BitmapRecord &b : layers) CoreFreeBitmap(&b);
}

TEST_F(PaintpadUndo, ANewGestureAfterAnUndoDropsTheRedoStepsAndTheirMemory)
{
    Stroke(10, 10, 150, 10);
    Stroke(10, 60, 150, 60);
    size_t both = undo.Bytes();
    ASSERT_TRUE(undo.Undo(target, changed));
    EXPECT_EQ(undo.Bytes(), both);  // the undone step is now the redo step
    Stroke(10, 100, 20, 100);
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_LT(undo.Bytes(), both);
}

TEST_F(PaintpadUndo, RectanglesOutsideTheTargetAreClampedAndChangesOutsideAGestureAreOneStepEach)
{
    undo.BeforeChange(target, RECT{-50, -50, 10, 10});
    EXPECT_TRUE(undo.CanUndo());
    EXPECT_LT(undo.Bytes(), 10 * 10 * 3 + 200u);
    undo.BeforeChange(target, RECT{500, 500, 600, 600});  // wholly outside: nothing kept
    ASSERT_TRUE(undo.Undo(target, changed));
    EXPECT_EQ(changed, (RECT{0, 0, 10, 10}));
    EXPECT_FALSE(undo.CanUndo());
}

TEST_F(PaintpadUndo, AGestureWhoseCopyDoesNotFitDropsTheHistoryInsteadOfRaising)
{
    BitmapRecord big = MakeBitmap(1500, 1500, 24, RGB(255, 255, 255));
    Stroke(10, 10, 40, 10);
    ASSERT_TRUE(undo.CanUndo());
    {
        LargeAllocationsFail outOfMemory(1 << 20);
        undo.BeginGesture();
        undo.BeforeChange(big, RECT{0, 0, 1500, 1500});  // 6.75 MB in one piece
        undo.EndGesture();
    }
    EXPECT_FALSE(undo.CanUndo()) << "a step that could not be kept whole leaves an undo that restores wrongly";
    EXPECT_EQ(undo.Bytes(), 0u);
    CoreFreeBitmap(&big);
}

} // namespace
