// Seeded random call sequences through the exports. The test runs a fixed
// run of cases against the sum recorded when they last changed, so a change
// of behaviour anywhere shows here (a deliberate one records the new sum).
//
// The program has modes of its own besides the tests:
//   test_random_calls --case N [--verbose] [--from F]
//                                            replay case N call by call
//                                            (after cases F .. N - 1, silent)
//   test_random_calls --soak FIRST COUNT     run COUNT cases, cases per second
//   test_random_calls --sums FIRST COUNT     print "n checksum" per case
// --failing after any of them makes one call in five fail one of its
// allocations (the sums then differ from the plain run's). ZAR_ABOVE_4GIB=1
// in the environment first takes every address below 4 GiB (x64).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "GoldenSums.h"
#include "RandomCalls.h"
#include "TestSupport.h"

namespace {

const uint32_t kCases = 30;
// The sum of cases 0 .. kCases - 1; see the file's head. One for both
// architectures: the x86 sum used to differ (0xe89dd7bc, first in case 19,
// call 53, a dotted border one pixel apart) because 32-bit GDI widens paths
// on the x87 unit at the calling thread's precision, 64 bits on this
// program's main thread; every export now computes at 53 bits, as x64 does.
// Round rectangles and ellipses come as banded regions, like every other
// region handed out, where GDI's own kept one rectangle a row (and empty
// ones); the pixels are GDI's, and the cases that held a region of wine's
// with uninitialised rectangles (left out before) now use a sound one. The
// sum before that was 0x04c26142.
const uint32_t kRecordedSum = 0xfe1aa5a7u;

} // namespace

TEST(RandomCalls, RecordedSumOfTheFixedCasesHoldsAndEveryCaseKeepsItsPromises)
{
    uint32_t sum = 0;
    int calls = 0;
    for (uint32_t n = 0; n < kCases; ++n) {
        RandomCaseResult r = RunRandomCase(n);
        EXPECT_EQ(r.problem, "") << "case " << n << " (replay: test_random_calls --case " << n << " --verbose)";
        // Each case on its own, the same sum on x86 and x64 but for the
        // named exceptions (tests/golden-sums.txt).
        EXPECT_EQ(GoldenSumProblem("random", std::to_string(n), r.checksum), "");
        sum = FoldSum(sum, r.checksum);
        calls += r.calls;
    }
    EXPECT_EQ(sum, kRecordedSum) << std::hex << "sum of cases 0.." << std::dec << kCases - 1 << " is 0x" << std::hex
                                 << sum << "; find the first case that differs with scripts/first-differing-case";
    RecordProperty("calls", calls);
}

#ifdef ZAR_CHECKING // the kernel's failure switch is the checking build's
// The same cases with one call in five failing one of its allocations:
// whatever fails, nothing leaks and every notice stays inside the target.
TEST(RandomCalls, WithInjectedFailuresEveryCaseKeepsItsPromises)
{
    for (uint32_t n = 0; n < kCases / 2; ++n) {
        RandomCaseResult r = RunRandomCase(n, nullptr, true);
        EXPECT_EQ(r.problem, "") << "case " << n << " (replay: test_random_calls --case " << n << " --verbose --failing)";
    }
}
#endif

int main(int argc, char **argv)
{
    // ZAR_ABOVE_4GIB=1 (x64): every address below 4 GiB is taken first, so
    // that the library's objects, bitmaps, surfaces and regions all live
    // where only a whole pointer reaches (wine places a 64-bit program's
    // memory low, where a pointer cut to 32 bits still works). The recorded
    // sum must hold all the same.
    std::unique_ptr<LowAddressesTaken> taken;
    if (const char *high = getenv("ZAR_ABOVE_4GIB")) {
        if (*high == '1' && sizeof(void *) == 8) {
            taken.reset(new LowAddressesTaken);
            if (!taken->Holds()) {
                printf("memory still comes from below 4 GiB\n");
                return 1;
            }
        }
    }
    if (argc >= 3 && !strcmp(argv[1], "--case")) {
        uint32_t n = uint32_t(strtoul(argv[2], nullptr, 10));
        bool verbose = false, failing = false;
        for (int i = 3; i < argc; ++i) {
            if (!strcmp(argv[i], "--verbose")) verbose = true;
            if (!strcmp(argv[i], "--failing")) failing = true;
            if (!strcmp(argv[i], "--from") && i + 1 < argc)
                for (uint32_t k = uint32_t(strtoul(argv[i + 1], nullptr, 10)); k < n; ++k) RunRandomCase(k);
        }
        RandomCaseResult r = RunRandomCase(n, verbose ? stdout : nullptr, failing);
        printf("%08x %d calls%s%s\n", r.checksum, r.calls, r.problem.empty() ? "" : " PROBLEM: ", r.problem.c_str());
        return r.problem.empty() ? 0 : 1;
    }
    if (argc >= 4 && (!strcmp(argv[1], "--soak") || !strcmp(argv[1], "--sums"))) {
        bool soak = !strcmp(argv[1], "--soak");
        uint32_t first = uint32_t(strtoul(argv[2], nullptr, 10)), count = uint32_t(strtoul(argv[3], nullptr, 10));
        bool failing = argc >= 5 && !strcmp(argv[4], "--failing");
        uint32_t sum = 0;
        long long calls = 0;
        int problems = 0, malformed = 0;
        auto start = std::chrono::steady_clock::now();
        for (uint32_t n = first; n < first + count; ++n) {
            RandomCaseResult r = RunRandomCase(n, nullptr, failing);
            sum = FoldSum(sum, r.checksum);
            calls += r.calls;
            malformed += r.malformedPlatformRegions;
            if (!soak) printf("%u %08x\n", n, r.checksum);
            if (!r.problem.empty()) {
                ++problems;
                printf("case %u: %s\n", n, r.problem.c_str());
            }
            fflush(stdout);
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (soak)
            printf("%u cases, %lld calls in %.1f s: %.1f cases/s, %.0f calls/s; %d with problems; %d malformed "
                   "platform ellipse clips replaced; sum %08x\n",
                   count, calls, seconds, count / seconds, calls / seconds, problems, malformed, sum);
        return problems ? 1 : 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
