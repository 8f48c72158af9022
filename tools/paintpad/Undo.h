// Undo and redo without a limit but memory. Before the library changes the
// target it tells the host the exact rectangle it is about to write; the
// history keeps a copy of the target's pixels there, once per pixel and
// gesture: each new rectangle is reduced by what the gesture already holds,
// so a gesture's patches are disjoint and cost what the gesture changed.
//
// Invariant: every step's patches are disjoint rectangles of the target;
// an undo step holds the pixels from before its gesture, a redo step those
// from after it. Undoing swaps the patches' pixels with the target's, which
// turns the step into its redo step (and back).
#ifndef PAINTPAD_UNDO_H
#define PAINTPAD_UNDO_H

#include <windows.h>

#include "Zarcore.h"

#include <cstddef>
#include <memory>
#include <vector>

class UndoHistory {
public:
    UndoHistory() = default;
    ~UndoHistory();
    UndoHistory(const UndoHistory &) = delete;
    UndoHistory &operator=(const UndoHistory &) = delete;

    // A gesture's changes become one step. Changes outside a gesture make a
    // step of their own.
    void BeginGesture();
    void EndGesture();
    // The before-notification: keep the target's pixels under changed
    // (target pixels, clamped to the target) that the gesture has not kept.
    void BeforeChange(const BitmapRecord &target, const RECT &changed);

    // Swap the last step back into the target; false when there is none.
    // changed receives the box of the restored pixels.
    bool Undo(BitmapRecord &target, RECT &changed);
    bool Redo(BitmapRecord &target, RECT &changed);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    void Clear();
    // Bytes held by both histories (pixels and bookkeeping).
    size_t Bytes() const;

private:
    // A dab along a stroke adds a strip one pixel wide, so a patch is often
    // smaller than its bookkeeping: it keeps only the rectangle (which gives
    // the pixels' size) and one pointer.
    struct Patch {
        RECT rect;
        std::unique_ptr<BYTE[]> pixels;  // rows of rect, 3 bytes a pixel
    };
    struct Step {
        std::vector<Patch> patches;
    };
    static size_t PixelBytes(const RECT &r);
    static size_t Cost(const Patch &p) { return PixelBytes(p.rect) + sizeof(Patch); }
    void Forget(const Step &step);  // its patches' cost leaves bytes_
    static bool Swap(Step &step, BitmapRecord &target, RECT &changed);
    void Keep(const BitmapRecord &target, const RECT &r);  // throws std::bad_alloc
    void KeepRect(const BitmapRecord &target, const RECT &rect);
    bool DropOldest();

    std::vector<Step> undo_, redo_;
    Step current_;
    HRGN covered_ = nullptr;  // what current_ already holds
    bool inGesture_ = false;
    bool broken_ = false;  // a copy of this gesture did not fit: it is not kept
    size_t bytes_ = 0;
};

#endif
