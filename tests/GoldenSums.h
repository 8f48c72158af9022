// The checksums that every build must reproduce exactly, x86 and x64 alike
// (tests/golden-sums.txt): the pixels of every rendered reference picture
// and every fixed random-call case. One value serves both architectures,
// so a run on either checks the other's answer too; where the platform
// itself answers differently on the two (wine's WidenPath), the file names
// the exception, gives both values and says why. A reference picture's
// tolerance absorbs a rounding change between builds; its checksum does not.
#ifndef ZAR_GOLDEN_SUMS_H
#define ZAR_GOLDEN_SUMS_H

#include <stddef.h>
#include <stdint.h>

#include <string>

// FNV-1a over bytes, continuing from sum.
uint32_t GoldenHash(const void *data, size_t size, uint32_t sum = 2166136261u);

// What the file records for <kind> <name> on this build's architecture.
struct GoldenSum {
    bool found = false;
    uint32_t sum = 0;
    std::string exception; // the reason, when the architectures differ
};
GoldenSum RecordedGoldenSum(const std::string &kind, const std::string &name);

// "" when sum is what the file records for <kind> <name>, else what to fix:
// the recorded and the actual value and the line to record.
std::string GoldenSumProblem(const std::string &kind, const std::string &name, uint32_t sum);

#endif
