// What the fuzz targets share: reading values off the fuzzer's bytes, plain
// memory for the cores' Buffer parameter, and the work bound a target
// checks per input. Native code (clang's libFuzzer, ASan, UBSan); see
// scripts/fuzz.
#ifndef ZAR_FUZZ_INPUT_H
#define ZAR_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Values read in order from the input; past its end every read gives 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    bool More() const { return p_ < end_; }
    size_t Left() const { return size_t(end_ - p_); }
    uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
    int32_t I32() { return int32_t(U32()); }
    // A value in [lo, hi] (hi - lo below 2^32).
    int64_t In(int64_t lo, int64_t hi) { return lo + int64_t(U32() % uint64_t(hi - lo + 1)); }

private:
    const uint8_t *p_, *end_;
};

// A fault: says what and stops the fuzzer, which keeps the input.
#define FUZZ_CHECK(cond, ...)                                                                                      \
    do {                                                                                                           \
        if (!(cond)) {                                                                                             \
            fprintf(stderr, "fuzz check failed: %s (%s:%d): ", #cond, __FILE__, __LINE__);                         \
            fprintf(stderr, __VA_ARGS__);                                                                          \
            fprintf(stderr, "\n");                                                                                 \
            abort();                                                                                               \
        }                                                                                                          \
    } while (0)

// more allocations succeed and the rest fail, as tracked memory may.
extern long fuzzAllocationsLeft; // < 0: never fail
template <typename T> class FuzzBuffer {
public:
    FuzzBuffer() = default;
    ~FuzzBuffer() { free(data_); }
    FuzzBuffer(const FuzzBuffer &) = delete;
    FuzzBuffer &operator=(const FuzzBuffer &) = delete;
    bool Reset(size_t count)
    {
        free(data_);
        data_ = count ? Allocate(count) : nullptr;
        size_ = data_ ? count : 0;
        return data_ != nullptr;
    }
    bool Grow(size_t count)
    {
        if (count <= size_) return true;
        size_t want = size_ * 2 > count ? size_ * 2 : count;
        T *bigger = Allocate(want);
        if (!bigger) return false;
        if (data_) memcpy(bigger, data_, size_ * sizeof(T));
        free(data_);
        data_ = bigger;
        size_ = want;
        return true;
    }
    T *Data() const { return data_; }
    T &operator[](size_t i) const { return data_[i]; }

private:
    // Zeroed, as the kernel's memory is.
    static T *Allocate(size_t count)
    {
        if (fuzzAllocationsLeft == 0) return nullptr;
        if (fuzzAllocationsLeft > 0) --fuzzAllocationsLeft;
        return static_cast<T *>(calloc(count, sizeof(T)));
    }
    T *data_ = nullptr;
    size_t size_ = 0;
};

#endif
