// Undo and redo without a limit but memory. Before the library changes the
// target it tells the host the exact rectangle it is about to write; the
// history keeps a copy of the target's pixels there, once per pixel and
// gesture: each new rectangle is reduced by what the gesture already holds,
// so a gesture's patches are disjoint and cost what the gesture changed.
//
// Pixels are kept per target (a layer, named by an id the host chooses):
// a gesture's step holds the patches of one target. A change the history
// cannot copy as pixels (a layer added, deleted or moved) is a step of its
// own that the host gives as a swap: calling it undoes the change, calling
// it again redoes it.
//
// Invariant: every step's patches are disjoint rectangles of its target;
// an undo step holds the pixels from before its gesture, a redo step those
// from after it. Undoing swaps the patches' pixels with the target's, which
// turns the step into its redo step (and back).
#ifndef PAINTPAD_UNDO_H
#define PAINTPAD_UNDO_H

#include <windows.h>

#include "Zarcore.h"

#include <cstddef>
#include <functional>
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
    // targetId names the target to Undo and Redo; a change to another
    // target than the gesture's so far ends the step and starts a new one.
    void BeforeChange(const BitmapRecord &target, const RECT &changed, int targetId = 0);
    // A step of its own (ending the gesture in progress); bytes: what the
    // swap holds, for Bytes().
    void Record(std::function<void()> swap, size_t bytes);

    // The target a step's id names now (null: the step cannot be undone).
    using Targets = std::function<BitmapRecord *(int targetId)>;
    // Swap the last step back into its target; false when there is none.
    // changed receives the box of the restored pixels (empty for a swap).
    bool Undo(const Targets &targets, RECT &changed);
    bool Redo(const Targets &targets, RECT &changed);
    // The same with one target for every id.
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
        std::unique_ptr<BYTE[]> pixels;  // rows of rect, the target's bytes a pixel
    };
    struct Step {
        std::vector<Patch> patches;
        int target = 0;
        int bytesPerPixel = 3;
        std::function<void()> swap;  // a step of the host's (no patches)
        size_t swapBytes = 0;
    };
    static size_t PixelBytes(const RECT &r, int bytesPerPixel);
    static size_t Cost(const Patch &p, int bytesPerPixel) { return PixelBytes(p.rect, bytesPerPixel) + sizeof(Patch); }
    void Forget(const Step &step);  // its cost leaves bytes_
    static bool Swap(Step &step, const Targets &targets, RECT &changed);
    void Keep(const BitmapRecord &target, const RECT &r);  // throws std::bad_alloc
    void KeepRect(const BitmapRecord &target, const RECT &rect);
    void Push(Step step);  // a finished step: the redo steps go
    bool DropOldest();

    std::vector<Step> undo_, redo_;
    Step current_;
    HRGN covered_ = nullptr;  // what current_ already holds
    bool inGesture_ = false;
    bool broken_ = false;  // a copy of this gesture did not fit: it is not kept
    size_t bytes_ = 0;
};

#endif
