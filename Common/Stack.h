// Stack — the colour flood's work stack of pending spans.
//
// A span is a run of pixels of one row, [x0, x1), that the flood has just
// selected and whose rows above and below it still has to search. Spans live
// in fixed-size chunks linked from the top; the stack keeps one spare chunk so
// that a flood moving back and forth across a chunk boundary does not allocate
// on every push. Memory is in proportion to the spans pending, never to the
// pixels.
//
// Why spans and not pixels: the flood used to keep one separately allocated
// node per pixel of its current path. On a 4096 x 4096 image that path can
// hold every pixel of the area — tens of millions of 12-byte allocations and a
// tracking entry for each. A span stands for a whole run of a row, so a
// uniform image needs one span per row, and even a maze needs only a few per
// corridor crossing.
#ifndef ZAR_STACK_H
#define ZAR_STACK_H

#include "Zarcore.h"

struct Span {
    int y;
    int x0; // first pixel of the run
    int x1; // one past the last pixel
};

class Stack {
public:
    Stack() = default;
    ~Stack()
    {
        Clear();
        if (spare_) CoreFreeMemory(spare_, ZAR_HERE);
    }
    Stack(const Stack &) = delete;
    Stack &operator=(const Stack &) = delete;

    bool Empty() const { return top_ == nullptr; }

    // False (stack unchanged) when a new chunk cannot be allocated.
    bool Push(const Span &span)
    {
        if (!top_ || top_->count == kChunkSpans) {
            Chunk *chunk = spare_;
            spare_ = nullptr;
            if (!chunk) chunk = static_cast<Chunk *>(CoreAllocMemory(1, sizeof(Chunk), ZAR_HERE));
            if (!chunk) return false;
            chunk->below = top_;
            chunk->count = 0;
            top_ = chunk;
        }
        top_->spans[top_->count++] = span;
        return true;
    }

    // False when the stack is empty.
    bool Pop(Span *span)
    {
        if (!top_) return false;
        *span = top_->spans[--top_->count];
        if (top_->count == 0) Release(top_);
        return true;
    }

    void Clear()
    {
        while (top_) Release(top_);
    }

private:
    enum { kChunkSpans = 1024 };
    struct Chunk {
        Chunk *below;
        int count;
        Span spans[kChunkSpans];
    };

    // Unlinks the top chunk; it becomes the spare, or is freed when one is kept.
    void Release(Chunk *chunk)
    {
        top_ = chunk->below;
        if (!spare_)
            spare_ = chunk;
        else
            CoreFreeMemory(chunk, ZAR_HERE);
    }

    Chunk *top_ = nullptr;
    Chunk *spare_ = nullptr;
};

#endif
