// Reads tests/golden-sums.txt (see GoldenSums.h). Lines:
//   <kind> <name> <sum>                               both architectures
//   <kind> <name> x86 <sum> x64 <sum> <reason...>     an exception
// sums in hexadecimal; # starts a comment line.
#include "GoldenSums.h"

#include "TestSupport.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <sstream>

namespace {

const char *Arch() { return sizeof(void *) == 8 ? "x64" : "x86"; }

std::string FilePath() { return WindowsPath(ZAR_GOLDEN_SUMS); }

struct Table {
    std::map<std::string, GoldenSum> entries;
    bool read = false;
};

const Table &Sums()
{
    // The table lives for the whole run and is filled on the first call. `read` is set before the
    // file is opened, so a file that can't be opened is tried once and leaves an empty table.
    static Table table;
    if (table.read) return table;
    table.read = true;
    FILE *f = fopen(FilePath().c_str(), "r");
    if (!f) return table;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        std::istringstream in(line);
        std::string kind, name, a, b, c, d;
        // Skips blank lines, comments and lines of fewer than three words.
        if (!(in >> kind) || kind[0] == '#' || !(in >> name >> a)) continue;
        GoldenSum s;
        s.found = true;
        if (a == "x86" || a == "x64") {
            in >> b >> c >> d;
            // The words run tag, sum, tag, sum: if the first tag is this architecture, `b` is its
            // sum, otherwise `d`. Either order of the two tags therefore works.
            s.sum = uint32_t(strtoul((a == Arch() ? b : d).c_str(), nullptr, 16));
            // The reason keeps its leading space, which is why GoldenSumProblem puts none after
            // "exception:".
            std::getline(in, s.exception);
            if (s.exception.empty()) s.exception = "(no reason given)";
        } else {
            s.sum = uint32_t(strtoul(a.c_str(), nullptr, 16));
        }
        // A later line with the same kind and name replaces the earlier one.
        table.entries[kind + " " + name] = s;
    }
    fclose(f);
    return table;
}

} // namespace

uint32_t GoldenHash(const void *data, size_t size, uint32_t sum)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    // XOR comes before the multiplication, which wraps at 32 bits. Passing one call's result as
    // the next call's `sum` hashes two pieces as if they were joined.
    for (size_t i = 0; i < size; ++i) sum = (sum ^ p[i]) * 16777619u;
    return sum;
}

GoldenSum RecordedGoldenSum(const std::string &kind, const std::string &name)
{
    auto it = Sums().entries.find(kind + " " + name);
    return it == Sums().entries.end() ? GoldenSum{} : it->second;
}

std::string GoldenSumProblem(const std::string &kind, const std::string &name, uint32_t sum)
{
    const GoldenSum recorded = RecordedGoldenSum(kind, name);
    char hex[16];
    snprintf(hex, sizeof hex, "%08x", sum);
    if (!recorded.found)
        return "no sum recorded in " + FilePath() + "; record: " + kind + " " + name + " " + hex;
    if (recorded.sum == sum) return "";
    char was[16];
    snprintf(was, sizeof was, "%08x", recorded.sum);
    return kind + " " + name + " gives " + hex + " on " + Arch() + ", recorded " + was +
           (recorded.exception.empty() ? " for both architectures" : " (exception:" + recorded.exception + ")") +
           "; a deliberate change records the new sum in " + FilePath();
}
