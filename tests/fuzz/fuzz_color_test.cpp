// The colour test of the colour searches (ColorTest.h): the fast word tests
// (32 pixels of a 24- or 32-bit row, SSE2, exact and ranged) against
// Matcher, and Matcher against the rule worked out here from the
// tolerances: per channel lo = max(ref - lower, 0), hi = min(ref + upper,
// 255), a pixel matching when every channel lies in [lo, hi], the border
// search's test its negation. The row's bytes come from the input (often
// near the reference, so that bounds are hit). The premultiplied test
// (PremultipliedTest) against the rule on straight colours worked out here:
// alpha within the alpha tolerance of the reference's, and the straight
// colour (c * 255 / A, nearest, halves up, held to 255) within the colour
// tolerances unless either alpha is 0.
#include "ColorTest.h"
#include "FuzzInput.h"

long fuzzAllocationsLeft = -1;

namespace {

bool Rule(uint32_t pixel, uint32_t ref, uint32_t upper, uint32_t lower, bool negate)
{
    bool in = true;
    for (int c = 0; c < 3; ++c) {
        const int v = (pixel >> (8 * c)) & 0xFF, r = (ref >> (8 * c)) & 0xFF;
        const int lo = r - int((lower >> (8 * c)) & 0xFF), hi = r + int((upper >> (8 * c)) & 0xFF);
        in = in && v >= (lo < 0 ? 0 : lo) && v <= (hi > 255 ? 255 : hi);
    }
    return in != negate;
}

// c * 255 / a to the nearest integer, halves up: floor((510 c + a) / 2a).
int Straight(int c, int a)
{
    if (!a) return 0;
    const int s = (510 * c + a) / (2 * a);
    return s > 255 ? 255 : s;
}

bool PremultipliedRule(const uint8_t *p, uint32_t ref, int refAlpha, uint32_t upper, uint32_t lower, int alphaTolerance,
                       bool negate)
{
    const int a = p[3], d = a > refAlpha ? a - refAlpha : refAlpha - a;
    bool in = d <= alphaTolerance;
    if (in && a && refAlpha) {
        const uint32_t straight = uint32_t(Straight(p[2], a)) | uint32_t(Straight(p[1], a)) << 8 |
                                  uint32_t(Straight(p[0], a)) << 16;
        in = Rule(straight, ref, upper, lower, false);
    }
    return in != negate;
}

// The premultiplied test over 32 pixels of the input: alphas often the
// reference's, 0 or 255, colour bytes often at their alpha or near the
// reference's premultiplied value (where the bounds lie), sometimes garbage
// above the alpha.
void CheckPremultiplied(FuzzInput &in, uint32_t ref, uint32_t upper, uint32_t lower, bool negate)
{
    const int refAlpha = in.U8(), tolerance = in.U8() & (in.U8() & 1 ? 0xFF : 0x07);
    PremultipliedTest t;
    t.Set(ref, refAlpha, upper, lower, tolerance, negate);
    uint8_t row[128];
    for (int k = 0; k < 32; ++k) {
        const uint8_t how = in.U8();
        const int a = how < 64 ? refAlpha : how < 96 ? 0 : how < 128 ? 255 : in.U8();
        for (int c = 0; c < 3; ++c) {
            const int refByte = int((ref >> (8 * (2 - c))) & 0xFF), b = in.U8();
            int v = b < 128 ? (refByte * a + 127) / 255 + (b & 7) - 4 : b < 160 ? a : b;
            if (b < 192 && v > a) v = a;
            row[4 * k + c] = uint8_t(v < 0 ? 0 : v);
        }
        row[4 * k + 3] = uint8_t(a);
    }
    const uint32_t word = t.Word(row);
    for (int k = 0; k < 32; ++k) {
        const uint8_t *p = row + 4 * k;
        const bool want = PremultipliedRule(p, ref, refAlpha, upper, lower, tolerance, negate);
        FUZZ_CHECK(t.Test(p) == want, "premultiplied pixel %d", k);
        FUZZ_CHECK(t.TestStraight(p[3], StraightColorAt(p)) == want, "premultiplied straight %d", k);
        FUZZ_CHECK(((word >> k) & 1) == want, "premultiplied word, pixel %d", k);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint32_t ref = in.U32(), mode = in.U8();
    // Exact tests (tolerances 0) take their own path.
    const uint32_t upper = mode & 1 ? 0 : in.U32(), lower = mode & 1 ? 0 : in.U32();
    const bool negate = mode & 2;
    Matcher m;
    m.Set(ref, upper, lower, negate);
    WordTest w;
    w.Set(m);
    // 32 pixels of 4 bytes (the 24-bit row reads the first 96 bytes), each
    // byte the reference's channel moved by a little, or any byte.
    uint8_t row[128 + 96];
    for (int i = 0; i < 128; ++i) {
        const uint8_t b = in.U8();
        const int channel24 = 2 - i % 3, channel32 = 2 - i % 4; // B, G, R in memory
        const int c = i < 96 ? channel24 : channel32;
        row[i] = c >= 0 && (b & 0x80) ? uint8_t(((ref >> (8 * c)) & 0xFF) + int(b & 7) - 4) : b;
    }
    for (int i = 0; i < 96; ++i) row[128 + i] = row[i];
    uint32_t bits24 = w.Word24(row), bits32 = w.Word32(row);
    uint32_t rowBits[2] = {0, 0};
    w.Row24(row + 128, 1, rowBits, 1);
    for (int k = 0; k < 32; ++k) {
        const uint8_t *p24 = row + 3 * k, *p32 = row + 4 * k;
        const bool want24 = Rule(uint32_t(p24[2]) | p24[1] << 8 | p24[0] << 16, ref, upper, lower, negate);
        const bool want32 = Rule(uint32_t(p32[2]) | p32[1] << 8 | p32[0] << 16, ref, upper, lower, negate);
        FUZZ_CHECK(m.Channels(p24[2], p24[1], p24[0]) == want24, "Matcher, pixel %d", k);
        FUZZ_CHECK(((bits24 >> k) & 1) == want24, "24-bit word, pixel %d", k);
        FUZZ_CHECK(((rowBits[0] >> k) & 1) == want24, "24-bit row, pixel %d", k);
        FUZZ_CHECK(((bits32 >> k) & 1) == want32, "32-bit word, pixel %d", k);
    }
    CheckPremultiplied(in, ref & 0xFFFFFF, upper, lower, negate);
    return 0;
}
