/*
 * Collects the pixels a gesture is about to overwrite in current_, moves the finished step onto
 * undo_, and trades pixels with the picture when a step is undone or redone. BeforeChange opens a
 * gesture if none is running, and Keep and KeepRect copy only the parts that covered_ lacks.
 * EndGesture hands the step to Push, which drops the redo steps. bytes_ follows the cost of the
 * steps on both stacks and of current_, so code that adds or discards a step must adjust it too.
 */
#include "Undo.h"

#include <algorithm>
#include <cstring>
#include <new>

UndoHistory::~UndoHistory()
{
    if (covered_) DeleteObject(covered_);
}

// Rows are packed without padding: a rectangle 10 wide and 3 high at 3 bytes a pixel costs 90
// bytes. The cast comes first so that the whole product is computed as size_t.
size_t UndoHistory::PixelBytes(const RECT &r, int bytesPerPixel)
{
    return static_cast<size_t>(r.right - r.left) * bytesPerPixel * (r.bottom - r.top);
}

void UndoHistory::Forget(const Step &step)
{
    for (const Patch &p : step.patches) bytes_ -= Cost(p, step.bytesPerPixel);
    bytes_ -= step.swapBytes;
}

void UndoHistory::Push(Step step)
{
    // The redo steps hold pixels of a future that the new step replaces. Their cost must leave
    // bytes_ before the steps themselves are cleared.
    for (const Step &s : redo_) Forget(s);
    redo_.clear();
    undo_.push_back(std::move(step));
}

void UndoHistory::Record(std::function<void()> swap, size_t bytes)
{
    // The running gesture goes onto the stack first, so undo reverses the swap before the pixel
    // changes that preceded it.
    if (inGesture_) EndGesture();
    Step step;
    step.swap = std::move(swap);
    step.swapBytes = bytes;
    bytes_ += bytes;
    Push(std::move(step));
}

void UndoHistory::BeginGesture()
{
    if (inGesture_) EndGesture();
    inGesture_ = true;
    broken_ = false;
    current_.patches.clear();
    // The region is emptied and reused from one gesture to the next; the destructor deletes it.
    if (covered_) SetRectRgn(covered_, 0, 0, 0, 0);
    else covered_ = CreateRectRgn(0, 0, 0, 0);
}

void UndoHistory::EndGesture()
{
    inGesture_ = false;
    if (broken_) {
        broken_ = false;
        // Patches gathered after the failure are still counted in bytes_, so their cost is taken
        // off before the step is thrown away.
        Forget(current_);
        current_ = Step{};
        return;
    }
    if (current_.patches.empty()) return;
    Push(std::move(current_));
    current_ = Step{};
}

void UndoHistory::KeepRect(const BitmapRecord &target, const RECT &rect)
{
    int stride = 0;
    const BYTE *rows = CoreGetBits(&target, &stride);
    if (!rows) return;
    const int bytesPerPixel = current_.bytesPerPixel;
    Patch patch;
    patch.rect = rect;
    // Both this allocation and the push_back below can throw. Until the push succeeds neither
    // current_ nor bytes_ has changed, so BeforeChange can free a step and try again.
    patch.pixels.reset(new BYTE[PixelBytes(rect, bytesPerPixel)]);
    int rowBytes = (rect.right - rect.left) * bytesPerPixel;
    for (int y = rect.top; y < rect.bottom; ++y)
        std::memcpy(&patch.pixels[static_cast<size_t>(y - rect.top) * rowBytes],
                    rows + static_cast<ptrdiff_t>(y) * stride + rect.left * bytesPerPixel, rowBytes);
    current_.patches.push_back(std::move(patch));
    bytes_ += Cost(current_.patches.back(), bytesPerPixel);
}

void UndoHistory::BeforeChange(const BitmapRecord &target, const RECT &changed, int targetId)
{
    RECT r;
    RECT bounds = {0, 0, CoreDisplayedWidth(&target), CoreDisplayedHeight(&target)};
    if (!IntersectRect(&r, &changed, &bounds)) return;
    // A change outside a gesture gets one of its own, closed again at the end of this call.
    bool single = !inGesture_;
    if (single) BeginGesture();
    else if (!current_.patches.empty() && current_.target != targetId) {
        EndGesture();
        BeginGesture();
    }
    if (current_.patches.empty()) {
        current_.target = targetId;
        current_.bytesPerPixel = target.bitsPerPixel == 32 ? 4 : 3;
    }
    // The limit is memory: when a copy does not fit, the oldest steps go
    // first. A gesture that cannot be kept whole breaks the chain of steps,
    // so then the whole history goes.
    for (;;) {
        try {
            Keep(target, r);
            break;
        } catch (const std::bad_alloc &) {
            if (!DropOldest()) {
                Clear();
                // Clear has reset inGesture_, so a caller's gesture is marked as running again.
                // For a single change it stays false, and the EndGesture below discards the broken
                // step.
                inGesture_ = !single;
                broken_ = true;
                break;
            }
        }
    }
    if (single) EndGesture();
}

bool UndoHistory::DropOldest()
{
    // current_ is on neither stack, so the gesture being recorded is not dropped here. False means
    // nothing is left to free.
    std::vector<Step> &from = !redo_.empty() ? redo_ : undo_;
    if (from.empty()) return false;
    // Redo steps first, the one furthest from the picture shown (the
    // front), then the oldest undo step.
    Forget(from.front());
    from.erase(from.begin());
    return true;
}

void UndoHistory::Keep(const BitmapRecord &target, const RECT &r)
{
    // Only what this gesture has not kept yet: the rectangle minus the
    // covered region, as that difference's own rectangles. Each one is
    // covered as soon as it is kept, so a retry after a failed copy keeps
    // nothing twice.
    struct Region {
        HRGN h;
        ~Region() { if (h) DeleteObject(h); }
    } fresh{CreateRectRgnIndirect(&r)};
    if (!fresh.h || !covered_) return;
    CombineRgn(fresh.h, fresh.h, covered_, RGN_DIFF);
    DWORD size = GetRegionData(fresh.h, 0, nullptr);
    std::vector<BYTE> data(size);
    auto *region = reinterpret_cast<RGNDATA *>(data.data());
    if (!size || GetRegionData(fresh.h, size, region) != size) return;
    const RECT *rects = reinterpret_cast<const RECT *>(region->Buffer);
    // For example, a rectangle covering x 0 to 10 when x 0 to 9 is already covered leaves one
    // strip a single pixel wide. An empty difference has no rectangles and the loop does not run.
    for (DWORD i = 0; i < region->rdh.nCount; ++i) {
        KeepRect(target, rects[i]);
        Region kept{CreateRectRgnIndirect(&rects[i])};
        if (kept.h) CombineRgn(covered_, covered_, kept.h, RGN_OR);
    }
}

bool UndoHistory::Swap(Step &step, const Targets &targets, RECT &changed)
{
    SetRectEmpty(&changed);
    if (step.swap) {
        step.swap();
        return true;
    }
    BitmapRecord *target = targets(step.target);
    int stride = 0;
    BYTE *rows = target ? CoreGetBits(target, &stride) : nullptr;
    if (!rows) return false;
    const int bytesPerPixel = step.bytesPerPixel;
    std::vector<BYTE> row;
    for (Patch &p : step.patches) {
        int rowBytes = (p.rect.right - p.rect.left) * bytesPerPixel;
        row.resize(rowBytes);
        for (int y = p.rect.top; y < p.rect.bottom; ++y) {
            BYTE *kept = &p.pixels[static_cast<size_t>(y - p.rect.top) * rowBytes];
            BYTE *live = rows + static_cast<ptrdiff_t>(y) * stride + p.rect.left * bytesPerPixel;
            // The three copies exchange one row through a buffer, so the patch ends up with the
            // pixels that were live and the same step serves the opposite direction.
            std::memcpy(row.data(), live, rowBytes);
            std::memcpy(live, kept, rowBytes);
            std::memcpy(kept, row.data(), rowBytes);
        }
        UnionRect(&changed, &changed, &p.rect);
    }
    return true;
}

bool UndoHistory::Undo(const Targets &targets, RECT &changed)
{
    if (inGesture_) EndGesture();
    // A failed Swap leaves the step on its stack, so the call can be repeated once the target is
    // available.
    if (undo_.empty() || !Swap(undo_.back(), targets, changed)) return false;
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return true;
}

bool UndoHistory::Redo(const Targets &targets, RECT &changed)
{
    if (inGesture_) EndGesture();
    if (redo_.empty() || !Swap(redo_.back(), targets, changed)) return false;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return true;
}

bool UndoHistory::Undo(BitmapRecord &target, RECT &changed)
{
    return Undo([&target](int) { return &target; }, changed);
}

bool UndoHistory::Redo(BitmapRecord &target, RECT &changed)
{
    return Redo([&target](int) { return &target; }, changed);
}

void UndoHistory::Clear()
{
    undo_.clear();
    redo_.clear();
    current_ = Step{};
    inGesture_ = false;
    bytes_ = 0;
}

size_t UndoHistory::Bytes() const { return bytes_; }
