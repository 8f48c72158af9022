// Injected failures: for each operation the k-th allocation of the kernel
// (memory, bitmap storage, bitmap DC, GDI object, window) is made to fail,
// for every k the operation reaches. Each time the code is one the
// operation documents, nothing leaks, a reported failure leaves the target,
// the context and the host's regions as they were and sends no notice, and
// the handle works afterwards: the same call then succeeds.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "CoreTesting.h"
#include "PaintWorld.h"

namespace {

// One row of the table that WalkAllocations runs. The walk arms the failure switch, calls run,
// compares the result with success and codes, and then calls run again on the same world with the
// switch off. A run must therefore be repeatable and release what it makes itself. The rows are
// built by position, so a new field belongs at the end, or the rows that give the later fields
// must change with it.
struct Operation {
    const char *name;
    // An empty list means that no failure may show: the operation has to absorb it and still
    // return success.
    std::vector<int> codes; // what a failure may give, besides success
    std::function<int(PaintWorld &)> run;
    // False narrows the comparison after a failure to the pixels and the host's regions, and also
    // takes the row out of the walk on a host DC.
    bool keepsStateOnFailure = true; // false: documented partial effect
    int success = PNT_SUCCESS;
    // Brings the context back to where the call can work again, when a
    // documented failure leaves it without (a DC that could not be made).
    std::function<void(PaintWorld &)> recover = nullptr;
};

// A region operation: the host deletes what it gets; a failure hands out nothing.
int HandsOutRegion(PaintWorld &, const std::function<int(HRGN *)> &call)
{
    // Starts as null, so a non-null value after the call can only come from the call.
    HRGN region = nullptr;
    int r = call(&region);
    // Goes by the handle and not by the result: a region that arrives with a failure code is
    // reported and still deleted, so it doesn't show up a second time as a leak.
    if (region) {
        EXPECT_EQ(GetObjectType(region), DWORD(OBJ_REGION));
        EXPECT_EQ(r, PNT_SUCCESS) << "a failing region call handed out a region";
        DeleteObject(region);
    }
    return r;
}

// A host region moved or scaled: on failure the host's region is the same.
int TransformsRegion(const std::function<int(HRGN *)> &call)
{
    // An ellipse is made of many scan rectangles, so EqualRgn notices a change of shape that keeps
    // the bounding box.
    HRGN region = CreateEllipticRgn(2, 3, 20, 15);
    // CombineRgn needs an existing region as its destination; RGN_COPY replaces this empty one.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    // The call gets the address of the handle and may put another one there. The comparison and
    // the delete below use what the variable holds afterwards, not the handle made above.
    int r = call(&region);
    if (r != PNT_SUCCESS) {
        EXPECT_NE(region, nullptr);
        if (region) {
            EXPECT_TRUE(EqualRgn(region, copy)) << "a failed transform changed the host's region";
        }
    }
    if (region) DeleteObject(region);
    DeleteObject(copy);
    return r;
}

const std::vector<Operation> &Operations()
{
    // Built once, on the first call, and shared by both walks. The run functions capture nothing
    // and get their world as an argument, so no state passes from one world to the next through
    // the table.
    static const std::vector<Operation> ops = [] {
        // Short names for the code lists below. A 0 in a list is the plain result 0, which counts
        // as a failure because it differs from success.
        const int P = PNT_ERR_PAINT_FAILED, F = PNT_ERR_FAILED, C = PNT_ERR_INVALID_PARAMETER;
        std::vector<Operation> o;
        // Two calls under one count of allocations: a small k fails in the move, a larger one in
        // the line. A move that doesn't give 1 ends the run, and its code is the one judged.
        o.push_back({"brush stroke", {P, F}, [](PaintWorld &w) {
                         int r = V_PntBrushMoveTo(w.h, w.host.dc, 4, 4);
                         return r != 1 ? r : V_PntBrushLineTo(w.h, w.host.dc, 25, 18);
                     }});
        // A shape whose builder cannot make its region reports -13.
        o.push_back({"shape line", {C, P, F}, [](PaintWorld &w) { return V_PntDrawShapeLine(w.h, w.host.dc, 3, 3, 26, 19); }});
        o.push_back({"shape rectangle", {C, P, F}, [](PaintWorld &w) {
                         RECT r = {4, 4, 24, 18};
                         return V_PntDrawShapeRectangle(w.h, w.host.dc, &r);
                     }});
        o.push_back({"shape round rectangle", {C, P, F}, [](PaintWorld &w) {
                         RECT r = {4, 4, 24, 18};
                         return V_PntDrawShapeRoundRect(w.h, w.host.dc, &r);
                     }});
        o.push_back({"shape ellipse", {C, P, F}, [](PaintWorld &w) {
                         RECT r = {4, 4, 24, 18};
                         return V_PntDrawShapeEllipse(w.h, w.host.dc, &r);
                     }});
        // The last point repeats the first, so the outline is already closed; the region polygon
        // further down leaves its outline open.
        o.push_back({"shape polygon", {C, P, F}, [](PaintWorld &w) {
                         POINT p[5] = {{3, 3}, {25, 5}, {20, 20}, {8, 16}, {3, 3}};
                         return V_PntDrawShapePolygon(w.h, w.host.dc, p, 5);
                     }});
        // Four points make one cubic curve: start, two control points, end.
        o.push_back({"shape Bezier", {C, P, F}, [](PaintWorld &w) {
                         POINT p[4] = {{3, 3}, {25, 2}, {2, 22}, {28, 20}};
                         return V_PntDrawShapePolyBezier(w.h, w.host.dc, p, 4);
                     }});
        o.push_back({"text", {C, P, F}, [](PaintWorld &w) {
                         RECT r = {2, 2, 30, 22};
                         return V_PntApplyText(w.h, w.host.dc, &r);
                     }});
        // The inner lambda captures by reference, which holds because HandsOutRegion calls it
        // before this frame ends.
        o.push_back({"region rectangle", {0, F}, [](PaintWorld &w) {
                         RECT r = {4, 4, 24, 18};
                         return HandsOutRegion(w, [&](HRGN *g) { return V_PntRegionRect(w.h, w.host.dc, &r, g); });
                     }});
        o.push_back({"region round rectangle", {0, F}, [](PaintWorld &w) {
                         RECT r = {4, 4, 24, 18};
                         return HandsOutRegion(w, [&](HRGN *g) { return V_PntRegionRoundRect(w.h, w.host.dc, &r, g); });
                     }});
        o.push_back({"region ellipse", {0, F}, [](PaintWorld &w) {
                         RECT r = {4, 4, 24, 18};
                         return HandsOutRegion(w, [&](HRGN *g) { return V_PntRegionEllipse(w.h, w.host.dc, &r, g); });
                     }});
        o.push_back({"region polygon", {0, F}, [](PaintWorld &w) {
                         POINT p[5] = {{3, 3}, {25, 5}, {20, 20}, {8, 16}, {14, 2}};
                         return HandsOutRegion(w, [&](HRGN *g) { return V_PntRegionPolygon(w.h, w.host.dc, p, 5, g); });
                     }});
        o.push_back({"region surface", {0, F}, [](PaintWorld &w) {
                         POINT seed = {10, 10};
                         return HandsOutRegion(w, [&](HRGN *g) { return V_PntRegionSurface(w.h, w.host.dc, &seed, g); });
                     }});
        o.push_back({"region border", {0, F}, [](PaintWorld &w) {
                         POINT seed = {4, 4};
                         return HandsOutRegion(
                             w, [&](HRGN *g) { return V_PntRegionBorder(w.h, w.host.dc, &seed, RGB(200, 0, 0), g); });
                     }});
        o.push_back({"region colour", {0, F}, [](PaintWorld &w) {
                         return HandsOutRegion(
                             w, [&](HRGN *g) { return V_PntRegionColor(w.h, w.host.dc, RGB(255, 255, 255), g); });
                     }});
        // Unlike the calls that find a region, a transform may not answer 0: F is the only failure
        // accepted here and for the scale.
        o.push_back({"region translate", {F}, [](PaintWorld &w) {
                         return TransformsRegion([&](HRGN *g) { return V_PntRegionTranslate(w.h, 3, -2, g); });
                     }});
        o.push_back({"region scale", {F}, [](PaintWorld &w) {
                         return TransformsRegion([&](HRGN *g) { return V_PntRegionScale(w.h, 150, 70, 0x12, g); });
                     }});
        o.push_back({"fill surface", {0, P, F}, [](PaintWorld &w) {
                         POINT seed = {10, 10};
                         return V_PntFillSurface(w.h, w.host.dc, &seed);
                     }});
        o.push_back({"fill border", {0, P, F}, [](PaintWorld &w) {
                         POINT seed = {4, 4};
                         return V_PntFillBorder(w.h, w.host.dc, &seed, RGB(200, 0, 0));
                     }});
        // Gap closing allocates its own work memory; the gap is set and
        // taken back within the call, so the state compares as before.
        o.push_back({"region surface, gaps", {0, F}, [](PaintWorld &w) {
                         PntRegionProps g = {};
                         g.size = PNT_REGION_PROPS_SIZE_V2;
                         // The mask names one field, so the other, zeroed fields of g are not
                         // meant to be applied.
                         g.mask = PNT_REGION_MASK_GAP_SIZE;
                         g.gapSize = 6;
                         V_PntSetProperty(w.h, PntGroupRegion, &g);
                         POINT seed = {10, 10};
                         // The result is kept until the gap is back at 0. Returning early on a
                         // failure would leave the gap at 6, and the comparison of states in
                         // WalkAllocations would blame the region call for it.
                         int r = HandsOutRegion(w, [&](HRGN *out) { return V_PntRegionSurface(w.h, w.host.dc, &seed, out); });
                         g.gapSize = 0;
                         V_PntSetProperty(w.h, PntGroupRegion, &g);
                         return r;
                     }});
        o.push_back({"fill surface, gaps", {0, P, F}, [](PaintWorld &w) {
                         PntFillProps g = {};
                         g.size = PNT_FILL_PROPS_SIZE_V2;
                         g.mask = PNT_FILL_MASK_GAP_SIZE;
                         g.gapSize = 6;
                         V_PntSetProperty(w.h, PntGroupFill, &g);
                         POINT seed = {10, 10};
                         // Kept across the reset for the same reason as in the region row above.
                         int r = V_PntFillSurface(w.h, w.host.dc, &seed);
                         g.gapSize = 0;
                         V_PntSetProperty(w.h, PntGroupFill, &g);
                         return r;
                     }});
        o.push_back({"fill colour replace", {0, P, F},
                     [](PaintWorld &w) { return V_PntFillColorReplace(w.h, w.host.dc, RGB(255, 255, 255)); }});
        // A set applies its fields in order: a failing one leaves the earlier ones.
        o.push_back({"brush properties", {0}, [](PaintWorld &w) {
                         PntBrushProps p = {};
                         // Reads the current values first, so the fields not assigned below go
                         // back as they were.
                         V_PntGetProperty(w.h, PntGroupBrush, &p);
                         p.mask = 0;
                         p.tipKind = PNT_BRUSH_TIP_BITMAP;
                         p.tipBitmap = &w.bmp;
                         p.tipSize = 9;
                         p.textureBitmap = &w.bmp;
                         p.fadeDistance = 30;
                         return V_PntSetProperty(w.h, PntGroupBrush, &p);
                     }, false});
        o.push_back({"shape properties", {0}, [](PaintWorld &w) {
                         PntShapeProps p = {};
                         V_PntGetProperty(w.h, PntGroupShape, &p);
                         p.mask = 0;
                         p.interiorStyle = PNT_SHAPE_INTERIOR_BITMAP;
                         p.interiorBitmap = &w.bmp;
                         p.textureBitmap = &w.bmp;
                         // Static, so the many runs of this row share one pattern bitmap instead
                         // of making a new one each time.
                         static HBITMAP pattern = CreateBitmap(8, 8, 1, 1, nullptr);
                         p.borderPattern = pattern;
                         return V_PntSetProperty(w.h, PntGroupShape, &p);
                     }, false});
        o.push_back({"fill properties", {0}, [](PaintWorld &w) {
                         PntFillProps p = {};
                         V_PntGetProperty(w.h, PntGroupFill, &p);
                         p.mask = 0;
                         p.fillStyle = PNT_FILL_STYLE_BITMAP;
                         p.fillBitmap = &w.bmp;
                         p.textureBitmap = &w.bmp;
                         return V_PntSetProperty(w.h, PntGroupFill, &p);
                     }, false});
        o.push_back({"text properties", {0}, [](PaintWorld &w) {
                         PntTextProps p = {};
                         V_PntGetProperty(w.h, PntGroupText, &p);
                         p.mask = 0;
                         p.text = L"Other text";
                         p.faceStyle = PNT_TEXT_FACE_BITMAP;
                         p.faceBitmap = &w.bmp;
                         p.textureBitmap = &w.bmp;
                         return V_PntSetProperty(w.h, PntGroupText, &p);
                     }, false});
        o.push_back({"text properties, ANSI", {0, C}, [](PaintWorld &w) {
                         PntTextProps p = {};
                         p.size = sizeof p;
                         p.mask = PNT_TEXT_MASK_TEXT;
                         // The field is declared as wide text, but the A variant of the call takes
                         // narrow characters through it, hence the cast. Size and mask are set by
                         // hand because this row doesn't read the properties first.
                         p.text = reinterpret_cast<const wchar_t *>("ansi text");
                         return V_PntSetPropertyA(w.h, PntGroupText, &p);
                     }, false});
        // -602: the DC on the new target could not be made (the bitmap is kept).
        o.push_back({"V_PntSetMetrics", {PNT_ERR_DC_CREATE}, [](PaintWorld &w) {
                         // A stock object, so the row has nothing to delete.
                         HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
                         return V_PntSetMetrics(w.h, 0, &w.bmp, palette);
                     }, false});
        // No codes are listed: whichever allocation fails, the change of zoom must still return
        // success.
        o.push_back({"zoom change", {}, [](PaintWorld &w) {
                         PntTransform t = {200, 2, 2};
                         return V_PntSetTransformation(w.h, &t);
                     }, false});
        // The only row with a recover step: after a failure, V_PntSetMetrics sets the bitmap as
        // target again before the second run. PNT_SUCCESS is written out only because recover
        // comes after it by position.
        o.push_back({"V_PntUpdateVorligDC", {PNT_ERR_DC_CREATE},
                     [](PaintWorld &w) { return V_PntUpdateVorligDC(w.h, &w.bmp); }, false, PNT_SUCCESS,
                     [](PaintWorld &w) { V_PntSetMetrics(w.h, 0, &w.bmp, nullptr); }});
        // No surface to read the pixel through: -1, nothing stored.
        o.push_back({"colour pick", {F}, [](PaintWorld &w) {
                         COLORREF c = 0;
                         return V_PntPickColor(w.h, w.host.dc, 5, 5, &c);
                     }});
        // Also without codes, so the copy has to succeed at every k. The region is deleted before
        // returning, since the walk counts GDI objects.
        o.push_back({"clip region copy", {}, [](PaintWorld &w) {
                         HRGN r = nullptr;
                         int result = V_PntGetClipRgn(w.h, &r);
                         if (r) DeleteObject(r);
                         return result;
                     }});
        return o;
    }();
    return ops;
}

// Walks k over every allocation of op on a fresh world each time; returns
// the number of allocation sites the operation reached.
int WalkAllocations(const Operation &op, bool bitmapTarget)
{
    // Ends the loop even if the count never falls below k. The check after the loop turns reaching
    // this limit into a failure, so a walk cut short can't pass as complete.
    const int kMaxSites = 600;
    // The difference between the two is the number of failures the operation absorbed and still
    // returned success.
    int sites = 0, reported = 0;
    for (int k = 1; k <= kMaxSites; ++k) {
        SCOPED_TRACE(std::string(op.name) + (bitmapTarget ? " on a bitmap" : " on a DC") + ", allocation " +
                     std::to_string(k) + " fails");
        // Taken before the world exists and compared after it is gone, so what the world and its
        // handle leave behind counts too.
        LeakCounts before = LeakCounts::Now();
        int users = CoreTrackedCount(CORE_KIND_USER);
        bool past = false;
        {
            PaintWorld w(bitmapTarget);
            // The snapshot comes before the switch is armed; otherwise building the world and
            // reading its state could use up the k-th allocation.
            PaintState state = PaintState::Of(w);
            CoreTestingFailAllocation(k);
            int r = op.run(w);
            // Read right after the run, before the checks and the second run can add allocations
            // of their own.
            int reached = CoreTestingAllocations();
            // Switched off before the checks, so that the snapshot, the recover step and the
            // second run work with allocations that succeed.
            CoreTestingFailAllocation(0);
            // The failed allocation counts as reached, so a run that gives up at once still has
            // reached == k. With 3 allocations, k = 1 to 3 each hit one; at k = 4 reached is 3,
            // nothing failed, and sites stays 3. That last pass skips the result checks but still
            // goes through the leak checks.
            past = reached < k;
            if (!past) {
                sites = k;
                // Success is accepted as well, for a failure the operation could work around.
                bool documented = r == op.success || std::find(op.codes.begin(), op.codes.end(), r) != op.codes.end();
                EXPECT_TRUE(documented) << "result " << r;
                if (r != op.success) {
                    ++reported;
                    PaintState now = PaintState::Of(w);
                    if (op.keepsStateOnFailure) {
                        EXPECT_EQ(now.Diff(state), "") << "result " << r;
                    } else {
                        // The documented partial effect may change the context, but not the
                        // picture or the host's regions.
                        EXPECT_TRUE(now.pixels == state.pixels && now.host == state.host) << "result " << r;
                    }
                    EXPECT_TRUE(w.notes.empty()) << "a failed call notified (result " << r << ")";
                }
                // Matters for the runs that succeeded despite the failure: their notices must
                // carry ordered rectangles, though empty ones pass.
                for (const Notice &n : w.notes)
                    EXPECT_TRUE(n.rect.left <= n.rect.right && n.rect.top <= n.rect.bottom) << n.rect;
                EXPECT_EQ(V_PntIsValid(w.h), 1);
                // The first run may have painted, so the second one gets the same picture to start
                // from.
                state.RestorePixels(w);
                if (r != op.success && op.recover) op.recover(w);
                // Stricter than the first run: with the switch off, a documented failure code is
                // not enough.
                EXPECT_EQ(op.run(w), op.success) << "the handle does not work after the failure";
            }
        }
        LeakCounts after = LeakCounts::Now();
        // Equality, not an upper limit: an object released once too often fails here just like a
        // leaked one.
        EXPECT_EQ(after.objects, before.objects) << "tracked objects left behind:\n" << DescribeTracked();
        EXPECT_EQ(after.gdi, before.gdi) << "GDI objects left behind";
        EXPECT_EQ(after.trackingErrors, before.trackingErrors) << "tracking misused";
        EXPECT_EQ(after.checkFailures, before.checkFailures) << CoreTestingLastCheckFailure();
        EXPECT_EQ(CoreTrackedCount(CORE_KIND_USER), users) << "windows left behind";
        // Leaves only after the leak checks of this pass. HasFailure looks at the whole running
        // test, so once one operation has failed, each later one in the same test stops after its
        // first k.
        if (past || ::testing::Test::HasFailure()) break;
    }
    EXPECT_LT(sites, kMaxSites) << "more allocations than the walk covers";
    printf("  %-24s %-9s %3d allocations failed, %3d of them reported\n", op.name, bitmapTarget ? "bitmap" : "host DC",
           sites, reported);
    return sites;
}


} // namespace

TEST(InjectedFailures, EveryAllocationOfEveryOperationOnABitmapTarget)
{
    int sites = 0;
    for (const Operation &op : Operations()) sites += WalkAllocations(op, true);
    // Puts the total into the test report, where a drop in the number of allocations covered can
    // be seen.
    RecordProperty("sites", sites);
}

TEST(InjectedFailures, EveryAllocationOfEveryDrawingOperationOnAHostDC)
{
    int sites = 0;
    // Rows with a partial effect are walked on a bitmap target only.
    for (const Operation &op : Operations())
        if (op.keepsStateOnFailure) sites += WalkAllocations(op, false);
    RecordProperty("sites", sites);
}

// A handle that cannot be made leaves nothing behind and no handle.
TEST(InjectedFailures, InitFailsCleanlyAtEveryAllocation)
{
    for (int k = 1; k < 200; ++k) {
        LeakCounts before = LeakCounts::Now();
        // A marker instead of null: a failing V_PntInit that wrote null would go unnoticed if h
        // began as null. The marker must never be freed, so V_PntFree runs only after a success.
        PaintHandle *h = reinterpret_cast<PaintHandle *>(0x1234);
        CoreTestingFailAllocation(k);
        int r = V_PntInit(&h);
        int reached = CoreTestingAllocations();
        // Switched off before the handle is freed and the counts are taken.
        CoreTestingFailAllocation(0);
        if (r == PNT_SUCCESS) V_PntFree(h);
        else EXPECT_EQ(h, reinterpret_cast<PaintHandle *>(0x1234)) << "allocation " << k;
        LeakCounts after = LeakCounts::Now();
        EXPECT_EQ(after.objects, before.objects) << "allocation " << k << DescribeTracked();
        EXPECT_EQ(after.gdi, before.gdi) << "allocation " << k;
        // Fewer than k allocations were made, so this pass was an ordinary V_PntInit and a larger
        // k would reach nothing new. Leaving here, after the checks, also covers the plain init
        // and free for leaks.
        if (reached < k) break;
    }
}
