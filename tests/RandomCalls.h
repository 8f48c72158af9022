// Seeded random call sequences: case n makes 50 to 200 random calls on a
// small target of its own (every depth, with and without a palette, or a
// host DC only) and folds every result, region, callback rectangle and the
// final pixels into one checksum, so that any change of behaviour shows.
#ifndef ZAR_RANDOM_CALLS_H
#define ZAR_RANDOM_CALLS_H

#include <cstdint>
#include <cstdio>
#include <string>

struct RandomCaseResult {
    uint32_t checksum = 0;
    int calls = 0;
    int malformedPlatformRegions = 0; // the host's own malformed clips, replaced (RandomCalls.cpp)
    // Empty when the case kept every promise: no leak of tracked, GDI or
    // USER objects, no inverted rectangle, none outside the target.
    std::string problem;
};

// Runs case n; with log, writes every call and its result there. With
// injectFailures, one call in five has one of its kernel allocations fail
// (CoreTesting.h): the sums differ, the promises stay. With layers, the
// case paints premultiplied targets and erases (RandomCalls.cpp, Case::layers).
RandomCaseResult RunRandomCase(uint32_t n, FILE *log = nullptr, bool injectFailures = false, bool layers = false);

// Folds a case's checksum into a running sum of many cases.
inline uint32_t FoldSum(uint32_t sum, uint32_t checksum) { return (sum ^ checksum) * 16777619u + 0x9E3779B9u; }

#endif
