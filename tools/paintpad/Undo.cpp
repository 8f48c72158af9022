#include "Undo.h"

#include <algorithm>
#include <cstring>

namespace {

const int kBytesPerPixel = 3;  // the canvas is always 24 bits

} // namespace

UndoHistory::~UndoHistory()
{
    if (covered_) DeleteObject(covered_);
}

void UndoHistory::BeginGesture()
{
    if (inGesture_) EndGesture();
    inGesture_ = true;
    current_.patches.clear();
    if (covered_) SetRectRgn(covered_, 0, 0, 0, 0);
    else covered_ = CreateRectRgn(0, 0, 0, 0);
}

void UndoHistory::EndGesture()
{
    inGesture_ = false;
    if (current_.patches.empty()) return;
    for (Step &s : redo_)
        for (Patch &p : s.patches) bytes_ -= p.pixels.size() + sizeof(Patch);
    redo_.clear();
    undo_.push_back(std::move(current_));
    current_ = Step{};
}

void UndoHistory::KeepRect(const BitmapRecord &target, const RECT &rect)
{
    int stride = 0;
    const BYTE *rows = CoreGetBits(&target, &stride);
    if (!rows) return;
    Patch patch;
    patch.rect = rect;
    int rowBytes = (rect.right - rect.left) * kBytesPerPixel;
    patch.pixels.resize(static_cast<size_t>(rowBytes) * (rect.bottom - rect.top));
    for (int y = rect.top; y < rect.bottom; ++y)
        std::memcpy(&patch.pixels[static_cast<size_t>(y - rect.top) * rowBytes],
                    rows + static_cast<ptrdiff_t>(y) * stride + rect.left * kBytesPerPixel, rowBytes);
    bytes_ += patch.pixels.size() + sizeof(Patch);
    current_.patches.push_back(std::move(patch));
}

void UndoHistory::BeforeChange(const BitmapRecord &target, const RECT &changed)
{
    RECT r;
    RECT bounds = {0, 0, CoreDisplayedWidth(&target), CoreDisplayedHeight(&target)};
    if (!IntersectRect(&r, &changed, &bounds)) return;
    bool single = !inGesture_;
    if (single) BeginGesture();
    // Only what this gesture has not kept yet: the rectangle minus the
    // covered region, as that difference's own rectangles.
    HRGN fresh = CreateRectRgnIndirect(&r);
    if (fresh && covered_) {
        CombineRgn(fresh, fresh, covered_, RGN_DIFF);
        DWORD size = GetRegionData(fresh, 0, nullptr);
        std::vector<BYTE> data(size);
        auto *region = reinterpret_cast<RGNDATA *>(data.data());
        if (size && GetRegionData(fresh, size, region) == size) {
            const RECT *rects = reinterpret_cast<const RECT *>(region->Buffer);
            for (DWORD i = 0; i < region->rdh.nCount; ++i) KeepRect(target, rects[i]);
        }
        HRGN add = CreateRectRgnIndirect(&r);
        CombineRgn(covered_, covered_, add, RGN_OR);
        DeleteObject(add);
    }
    if (fresh) DeleteObject(fresh);
    if (single) EndGesture();
}

bool UndoHistory::Swap(Step &step, BitmapRecord &target, RECT &changed)
{
    int stride = 0;
    BYTE *rows = CoreGetBits(&target, &stride);
    SetRectEmpty(&changed);
    if (!rows) return false;
    std::vector<BYTE> row;
    for (Patch &p : step.patches) {
        int rowBytes = (p.rect.right - p.rect.left) * kBytesPerPixel;
        row.resize(rowBytes);
        for (int y = p.rect.top; y < p.rect.bottom; ++y) {
            BYTE *kept = &p.pixels[static_cast<size_t>(y - p.rect.top) * rowBytes];
            BYTE *live = rows + static_cast<ptrdiff_t>(y) * stride + p.rect.left * kBytesPerPixel;
            std::memcpy(row.data(), live, rowBytes);
            std::memcpy(live, kept, rowBytes);
            std::memcpy(kept, row.data(), rowBytes);
        }
        UnionRect(&changed, &changed, &p.rect);
    }
    return true;
}

bool UndoHistory::Undo(BitmapRecord &target, RECT &changed)
{
    if (inGesture_) EndGesture();
    if (undo_.empty() || !Swap(undo_.back(), target, changed)) return false;
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return true;
}

bool UndoHistory::Redo(BitmapRecord &target, RECT &changed)
{
    if (inGesture_) EndGesture();
    if (redo_.empty() || !Swap(redo_.back(), target, changed)) return false;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return true;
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
