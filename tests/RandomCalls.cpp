/*
 * Plays a repeatable random sequence of calls against the painting exports and folds statuses,
 * notices, regions, records and final pixels into one checksum. Run sets up a handle with its
 * bitmaps and host DC, makes 50 to 200 rounds through Call and CallOne, tears everything down and
 * compares the object counts with those from before. One stream of random numbers decides the
 * inputs, so adding, dropping or moving a single draw changes what follows it and the checksums.
 * The callback draws from the same stream, adds to the same sum, and may call back in one level
 * deep or free the handle, which Revive replaces before the next round.
 */
#include "RandomCalls.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <type_traits>
#include <vector>

#include "CoreTesting.h"
#include "RecordVersion.h"
#include "TestSupport.h"
#include "Zarcore.h"
#include "Zarpaint.h"

namespace {

// splitmix64: the same numbers on every build and compiler.
struct Random {
    // The whole generator is this one number, so equal seeds replay equal sequences.
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint32_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        // Takes the middle 32 bits, 16 to 47, of the mixed 64-bit value.
        return uint32_t((z ^ (z >> 31)) >> 16);
    }
    // A count of zero or less gives 0 and draws nothing, so the stream does not advance in that
    // case.
    int Below(int n) { return n > 0 ? int(Next() % uint32_t(n)) : 0; }
    // Both ends are included: Range(1, 4) is 1 + Below(4), so 1 to 4. If `hi` lies below `lo` the
    // result is `lo`.
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // Uses one draw whatever the percentage. In a condition, what stands to the left of a Chance
    // decides whether that number is drawn at all, so the order of the operands is part of the
    // sequence.
    bool Chance(int percent) { return Below(100) < percent; }
};

// FNV-1a over bytes.
struct Sum {
    uint32_t value = 2166136261u;
    void Bytes(const void *p, size_t n)
    {
        const BYTE *b = static_cast<const BYTE *>(p);
        for (size_t i = 0; i < n; ++i) value = (value ^ b[i]) * 16777619u;
    }
    void Int(int v) { Bytes(&v, sizeof v); }
    // A record's fields in order, the same on x86 and x64: the numbers, and
    // for pointers and handles (which differ from run to run) only whether
    // they are null.
    template <typename T> void Field(T v)
    {
        if constexpr (std::is_pointer<T>::value) Int(v ? 1 : 0);
        else Int(int(v));
    }
    // The fields of the record's own version; the size field says only
    // whether it is a size of the architecture's.
    template <typename R> void Fold(const R &r)
    {
        // Fields newer than this version are left out below, because a record of an older size
        // does not hold them.
        const int v = VersionOfSize<R>(r.size);
        Field(r.size == SizeOfVersion<R>(v));
        Field(r.mask);
        RecordTraits<R>::EachField([&](int version, auto member) {
            if (version <= v) Field(r.*member);
        });
    }
    void Record(int group, const void *record)
    {
        // The group numbers are the ones SetProperty draws: brush, shape, region, fill, and text
        // for the rest.
        switch (group) {
        case 0: return Fold(*static_cast<const PntBrushProps *>(record));
        case 1: return Fold(*static_cast<const PntShapeProps *>(record));
        case 2: return Fold(*static_cast<const PntRegionProps *>(record));
        case 3: return Fold(*static_cast<const PntFillProps *>(record));
        default: return Fold(*static_cast<const PntTextProps *>(record));
        }
    }
    void Region(HRGN r)
    {
        // A null region folds a marker of its own, so it differs from an empty region, which still
        // folds its bounding rectangle.
        if (!r) return Int(-7);
        DWORD size = GetRegionData(r, 0, nullptr);
        std::vector<BYTE> data(size);
        if (size && GetRegionData(r, size, reinterpret_cast<RGNDATA *>(data.data())) == size) {
            auto *d = reinterpret_cast<RGNDATA *>(data.data());
            // Only the rectangles and the bounds are folded, not the rest of the header. If the
            // data can't be read, nothing is added to the sum.
            Bytes(d->Buffer, d->rdh.nCount * sizeof(RECT));
            Bytes(&d->rdh.rcBound, sizeof(RECT));
        }
    }
};

const int kDepths[] = {1, 4, 8, 16, 24, 32};

// The state of one case. The handle, the bitmaps and the GDI objects belong to it, made in Setup
// or NewTarget and released in Teardown. Library calls get pointers to its bitmap records, so
// these must stay in place while the handle lives.
struct Case {
    Random random;
    Sum sum;
    FILE *log;
    RandomCaseResult result;

    PaintHandle *h = nullptr;
    BitmapRecord target = {};
    BitmapRecord tip = {};     // a property bitmap, 8 bits
    BitmapRecord texture = {}; // a property bitmap, 24 bits
    HPALETTE palette = nullptr;
    HDC host = nullptr;
    HBITMAP hostBitmap = nullptr;
    HGDIOBJ hostOld = nullptr;
    HFONT font = nullptr;
    HBITMAP pattern = nullptr;
    bool bitmapTarget = false;
    // A copy of the handle's zoom from which X and Y scale their ranges. It is refreshed after a
    // successful V_PntSetTransformation and set back to 100 for a new handle.
    int zoom = 100;
    int callbackMode = 0; // 0 listen, 1 call back in, 2 free the handle sometimes
    // Above 0 while a call made from the callback runs; notices arriving then are recorded but
    // start no further calls.
    int depth = 0;        // calls from the callback running
    int checksBeforeCall = 0, platformCheckFailures = 0;
    bool injectFailures = false;
    // Layer cases: 32-bit targets mostly, the premultiplied mode, erasing
    // records and pen strokes, and after every call colour <= alpha on a
    // premultiplied target. Only these cases draw their random numbers.
    bool layers = false;
    // The failure count last reported in the log, so that Result names a failed self-check at the
    // call after which it first shows.
    int checksSeen = CheckFailures();

    explicit Case(uint32_t n, FILE *out) : random(n), log(out) {}

    void Say(const char *format, ...)
    {
        // Without a log nothing is printed, but the caller's arguments are still evaluated.
        // Logging must draw no random numbers and add nothing to `sum`, or a logged replay would
        // part from the silent run.
        if (!log) return;
        va_list args;
        va_start(args, format);
        vfprintf(log, format, args);
        va_end(args);
    }
    void Problem(const std::string &what)
    {
        // The first problem is the one the case reports; later ones go to the log only.
        if (result.problem.empty()) result.problem = what;
        Say("  PROBLEM: %s\n", what.c_str());
    }
    // The target's and the host DC's pixels now, for a replay to show where
    // two builds first paint differently (not part of the case's sum).
    uint32_t PixelSum()
    {
        // A separate sum keeps these pixels out of the case's checksum, which must be the same
        // with and without a log.
        Sum pixels;
        int stride = 0;
        const BYTE *bits = bitmapTarget ? CoreGetBits(&target, &stride) : nullptr;
        if (bits) pixels.Bytes(bits, size_t(stride) * CoreDisplayedHeight(&target));
        // GDI may still hold drawing back in its batch; the bits of a DIB section are up to date
        // only after the flush.
        GdiFlush();
        BITMAP info = {};
        if (hostBitmap && GetObject(hostBitmap, sizeof info, &info) && info.bmBits)
            pixels.Bytes(info.bmBits, size_t(info.bmWidthBytes) * info.bmHeight);
        return pixels.value;
    }
    int Result(int r)
    {
        // The status of each call passes through here into the checksum, so a call that fails
        // where it used to succeed changes the sum even if no pixel differs. The log shows the
        // running sum, so the first line where two logs differ names the call. The status is
        // handed back for callers that need it.
        sum.Int(r);
        Say(" -> %d  [%08x]", r, sum.value);
        if (log) Say(" pixels %08x", PixelSum());
        Say("\n");
        if (CheckFailures() != checksSeen) {
            checksSeen = CheckFailures();
            Say("    self-check failed: %s\n", LastCheckFailure());
        }
        return r;
    }

    // A case without a bitmap target works in 40 x 30, the DC extents Setup gives, inside a host
    // bitmap of 48 x 36.
    int W() const { return bitmapTarget ? CoreDisplayedWidth(&target) : 40; }
    int Ht() const { return bitmapTarget ? CoreDisplayedHeight(&target) : 30; }
    // A coordinate in display pixels, mostly on the target, now and then off it.
    int X() { return random.Range(-6, W() * zoom / 100 + 6); }
    // On a picture 30 rows high at zoom 200 this draws from -6 to 30 * 200 / 100 + 6 = 66.
    int Y() { return random.Range(-6, Ht() * zoom / 100 + 6); }
    // The corners are drawn independently, so empty and inverted rectangles reach the library too.
    // Braces evaluate from left to right, which fixes the order of the four draws.
    RECT Rect() { return {X(), Y(), X(), Y()}; }
    COLORREF Color()
    {
        // Half of the colours are taken from the target itself, so that fills, borders and colour
        // regions find something to match. The chance is drawn even without a bitmap target.
        if (random.Chance(50) && bitmapTarget) {
            COLORREF c = CoreGetPixelColor(&target, random.Below(Ht()), random.Below(W()));
            if (c != CLR_INVALID) return c;
        }
        // Each channel is 0, 85, 170 or 255, so there are 64 colours and repeats are common.
        return RGB(random.Below(4) * 85, random.Below(4) * 85, random.Below(4) * 85);
    }

    static int WINAPI Notice(int phase, int kind, const RECT *r, void *user)
    {
        // The callback is a plain function, so the case travels as the user pointer given to
        // V_PntSetCallback.
        return static_cast<Case *>(user)->OnNotice(phase, kind, r);
    }
    int OnNotice(int phase, int kind, const RECT *r)
    {
        // Notices count towards the checksum: their number, order, phase and rectangle must all
        // reproduce.
        sum.Int(phase);
        sum.Int(kind);
        sum.Bytes(r, sizeof *r);
        Say("    notice %d kind %d (%ld,%ld,%ld,%ld)", phase, kind, r->left, r->top, r->right, r->bottom);
        if (log) Say(" pixels %08x", PixelSum());
        Say("\n");
        if (r->left > r->right || r->top > r->bottom) Problem("inverted callback rectangle");
        if (kind == PNT_TARGET_BITMAP &&
            (r->left < 0 || r->top < 0 || r->right > W() || r->bottom > Ht()))
            Problem("callback rectangle outside the target");
        // Mode 1 calls back in on about 20 of 100 notices. Mode 2 acts on about 3 of 100, and in
        // 30 of 100 of those it frees the handle, so roughly one notice in 110.
        if (callbackMode && depth == 0 && random.Chance(callbackMode == 2 ? 3 : 20)) {
            ++depth;
            Say("   from the callback:");
            if (callbackMode == 2 && random.Chance(30)) {
                Say(" V_PntFree");
                // This frees the handle while one of its own calls is still running. `h` keeps the
                // old value until Revive finds it invalid.
                Result(V_PntFree(h));
            } else {
                // The nested call is a full random one; CallOne leaves the target alone when
                // `depth` is not 0.
                Call();
            }
            --depth;
        }
        return 1;
    }

    void MakeBitmap(BitmapRecord *b, int w, int hgt, int bits, int perspective)
    {
        // All 256 entries are drawn whatever the depth, though only bitmaps of up to 8 bits use
        // them. The index stands in the red byte, so no two entries are equal.
        RGBQUAD table[256];
        for (int i = 0; i < 256; ++i) {
            BYTE v = BYTE(random.Next());
            table[i] = {v, BYTE(255 - v), BYTE(i), 0};
        }
        CoreCreateBitmap(b, CORE_BITMAP_RECORD_SIZE, 1, w, hgt, bits, 1, bits <= 8 ? table : nullptr, perspective, nullptr, 0);
        CoreFillBitmap(b, RGB(255, 255, 255));
        // One to five patches of 1 to 12 pixels a side give fills and regions some edges. A patch
        // may run past the right or bottom edge, so CorePutPixelColor also gets positions outside
        // the picture.
        for (int k = random.Range(1, 5); k > 0; --k) {
            COLORREF c = RGB(random.Below(3) * 120, random.Below(3) * 120, random.Below(3) * 120);
            int x0 = random.Below(CoreDisplayedWidth(b)), y0 = random.Below(CoreDisplayedHeight(b));
            int x1 = x0 + random.Range(1, 12), y1 = y0 + random.Range(1, 12);
            // The pixel functions take the row before the column.
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) CorePutPixelColor(b, y, x, c);
        }
    }

    void NewTarget()
    {
        // The old picture and, below, the old palette are freed while the handle still refers to
        // them. No call may use the handle before V_PntSetMetrics names the new ones.
        CoreFreeBitmap(&target);
        bitmapTarget = random.Chance(75);
        if (bitmapTarget) {
            int bits = kDepths[random.Below(6)];
            int w = random.Range(6, 40), hgt = random.Range(6, 30);
            int perspective = random.Chance(20) ? random.Range(5, 8) : 1;
            // `layers` is tested first, so ordinary cases draw no number here and keep their
            // sequence. In layer cases a bitmap has 32 bits with a chance of 0.7 + 0.3 / 6, or 75
            // in 100.
            if (layers && random.Chance(70)) bits = 32;
            MakeBitmap(&target, w, hgt, bits, perspective);
            if (layers && bits == 32) LayerPixels();
            Say("target %d x %d, %d bits, perspective %d\n", w, hgt, bits, perspective);
        } else {
            Say("DC-only\n");
        }
        if (palette) DeleteObject(palette);
        palette = nullptr;
        if (random.Chance(30)) {
            // LOGPALETTE declares a single entry; this struct has the same layout with room for
            // 16.
            struct {
                WORD version, count;
                PALETTEENTRY entries[16];
            } lp = {0x300, 16, {}};
            for (auto &e : lp.entries) e = {BYTE(random.Below(256)), BYTE(random.Below(256)), BYTE(random.Below(256)), 0};
            palette = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
            Say("palette of 16\n");
        }
        Say("V_PntSetMetrics");
        Result(V_PntSetMetrics(h, 0, bitmapTarget ? &target : nullptr, palette));
        if (layers) {
            // The mode is set for DC-only and shallower targets as well; the status then goes into
            // the sum like any other.
            const int mode = random.Chance(85) ? PNT_ALPHA_PREMULTIPLIED : PNT_ALPHA_IGNORED;
            Say("V_PntSetTargetAlpha %d", mode);
            Result(V_PntSetTargetAlpha(h, mode));
        }
    }

    // A layer's pixels: the colour premultiplied by an alpha of 0, 255 or
    // in between, per patch.
    void LayerPixels()
    {
        int stride = 0;
        BYTE *bits = CoreGetBits(&target, &stride);
        if (!bits) return;
        // The alpha is 0 in 30 of 100 layers, 255 in 35 and something in between in the other 35.
        const int a = random.Chance(30) ? 0 : random.Chance(50) ? 255 : random.Range(1, 254);
        for (int y = 0; y < CoreDisplayedHeight(&target); ++y)
            for (int x = 0; x < CoreDisplayedWidth(&target); ++x) {
                BYTE *p = bits + ptrdiff_t(y) * stride + 4 * x;
                // Patches are 5 pixels wide and 4 high, and every third one along a row or column
                // gets `a`, the others 255 - a. With a = 0, the patch at (0, 0) is clear and the
                // one at (5, 0) opaque.
                const int here = (x / 5 + y / 4) % 3 == 0 ? a : 255 - a;
                // Scaling keeps each colour byte at or below the alpha: 200 under alpha 100
                // becomes 200 * 100 / 255 = 78. CheckLayer relies on the picture starting out this
                // way.
                for (int c = 0; c < 3; ++c) p[c] = BYTE(p[c] * here / 255);
                p[3] = BYTE(here);
            }
    }

    // The promise of a premultiplied target: no colour byte above its alpha.
    void CheckLayer(int call)
    {
        int mode = 0;
        // The mode is asked of the handle, not remembered: Revive does not set it again on a new
        // handle, and a handle just freed by the callback has none to give.
        if (!bitmapTarget || target.bitsPerPixel != 32 || V_PntGetTargetAlpha(h, &mode) != PNT_SUCCESS ||
            mode != PNT_ALPHA_PREMULTIPLIED)
            return;
        int stride = 0;
        const BYTE *bits = CoreGetBits(&target, &stride);
        for (int y = 0; bits && y < CoreDisplayedHeight(&target); ++y)
            for (int x = 0; x < CoreDisplayedWidth(&target); ++x) {
                const BYTE *p = bits + ptrdiff_t(y) * stride + 4 * x;
                if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) {
                    Problem("colour above alpha at (" + std::to_string(x) + ", " + std::to_string(y) + ") after call " +
                            std::to_string(call));
                    // One bad pixel is enough; going on would only flood the log.
                    return;
                }
            }
    }

    // A pen stroke of a few samples.
    void PenStroke(HDC dc)
    {
        PntPenSample s[6] = {};
        const int n = random.Range(1, 6);
        for (int i = 0; i < n; ++i) {
            s[i] = {float(X()), float(Y()), float(random.Below(101)) / 100, 0, 0, 0, DWORD(16 * i), PNT_PEN_PRESSURE};
        }
        // The marks are added with OR after the loop, so a stroke of a single sample carries both
        // the first and the last one.
        s[0].flags |= PNT_PEN_FIRST;
        s[n - 1].flags |= PNT_PEN_LAST;
        Say("V_PntBrushStroke %d samples", n);
        Result(V_PntBrushStroke(h, dc, s, n));
    }

    void Setup()
    {
        BITMAPINFO info = {};
        // The negative height makes the rows run from the top down. A row of 48 pixels takes 144
        // bytes, already a multiple of 4, so the fill below covers the bitmap without padding.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 48, -36, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        host = CreateCompatibleDC(nullptr);
        hostBitmap = CreateDIBSection(host, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        hostOld = SelectObject(host, hostBitmap);
        memset(bits, 0xC0, 48 * 3 * 36);
        font = CreateFontW(-random.Range(6, 16), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                           NONANTIALIASED_QUALITY, 0, L"DejaVu Sans");
        // CreateBitmap expects each row to start on a 16-bit boundary, hence one WORD per row of 8
        // pixels. Alternating 0xAA and 0x55 gives a one-pixel checkerboard.
        WORD hatch[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        pattern = CreateBitmap(8, 8, 1, 1, hatch);
        MakeBitmap(&tip, random.Range(3, 12), random.Range(3, 12), 8, 1);
        MakeBitmap(&texture, random.Range(3, 12), random.Range(3, 12), 24, 1);
        V_PntInit(&h);
        callbackMode = random.Below(3);
        Say("callback mode %d\n", callbackMode);
        // The callback is set before the first NewTarget, so notices are recorded from the
        // handle's first target on.
        V_PntSetCallback(h, Notice, this);
        NewTarget();
        // The extents are smaller than the host bitmap of 48 x 36. The final sum takes in the
        // margin, so paint that strays beyond them shows.
        RECT e = {0, 0, 40, 30};
        V_PntSetDCExtents(h, &e);
    }

    void Teardown()
    {
        // The handle goes first, since it may still refer to the bitmaps, palette, font and
        // pattern deleted below. It may also be gone already, freed by the callback in the last
        // round.
        if (V_PntIsValid(h)) V_PntFree(h);
        CoreFreeBitmap(&target);
        CoreFreeBitmap(&tip);
        CoreFreeBitmap(&texture);
        if (palette) DeleteObject(palette);
        // GDI does not delete a bitmap that is selected into a DC, so the old one goes back in
        // first.
        SelectObject(host, hostOld);
        DeleteObject(hostBitmap);
        DeleteDC(host);
        DeleteObject(font);
        DeleteObject(pattern);
    }

    // A handle freed from the callback is replaced, as a host would.
    void Revive()
    {
        // Only the callback, the target and the palette are given to the new handle. Tool
        // properties, clip region, DC extents and alpha mode are not carried over, and `zoom`
        // returns to 100 to match.
        if (V_PntIsValid(h)) return;
        Say("new handle\n");
        V_PntInit(&h);
        V_PntSetCallback(h, Notice, this);
        V_PntSetMetrics(h, 0, bitmapTarget ? &target : nullptr, palette);
        zoom = 100;
    }

    // The target itself is among the choices, so a tool's bitmap can be the very picture being
    // painted. Without a bitmap target that choice gives null.
    BitmapRecord *SomeBitmap()
    {
        switch (random.Below(4)) {
        case 0: return &tip;
        case 1: return &texture;
        case 2: return bitmapTarget ? &target : nullptr;
        default: return nullptr;
        }
    }

    // A property record of a group: mostly valid, now and then out of range.
    int SetProperty()
    {
        int group = random.Below(5);
        bool wild = random.Chance(10);
        // One record in ten is wild, and in it each picked field has a 30 in 100 chance of being
        // any 32-bit number. In the other nine records the second chance is not drawn.
        auto pick = [&](int lo, int hi) { return wild && random.Chance(30) ? int(random.Next()) : random.Range(lo, hi); };
        // A mask of 0 comes up in 30 of 100 records; otherwise the bits are random, unknown ones
        // included.
        DWORD mask = random.Chance(30) ? 0 : random.Next();
        int r = 0;
        switch (group) {
        case 0: {
            PntBrushProps p = {};
            // The record is read back first, so fields not assigned below keep what the handle
            // reports.
            V_PntGetProperty(h, group, &p);
            p.mask = mask;
            p.tipKind = random.Chance(25) ? 1 : 0;
            p.color = Color();
            p.tipBitmap = SomeBitmap();
            p.tipTransparentColor = Color();
            p.tipSize = pick(1, 24);
            p.solid = random.Below(2);
            p.hardness = pick(0, 100);
            p.spacing = pick(1, 60);
            p.density = pick(1, 100);
            p.transparency = pick(0, 255);
            p.fadeDistance = pick(0, 60);
            p.textureBitmap = random.Chance(20) ? &texture : nullptr;
            if (layers) {
                // The size tells which version a record is; the full size makes `composite` part
                // of it.
                p.size = sizeof p;
                p.composite = random.Chance(40) ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER;
                p.reserved3 = 0;
            }
            Say("V_PntSetProperty brush mask %lx tip %d size %d", p.mask, p.tipKind, p.tipSize);
            r = V_PntSetProperty(h, group, &p);
            break;
        }
        case 1: {
            PntShapeProps p = {};
            V_PntGetProperty(h, group, &p);
            p.mask = mask;
            p.interiorStyle = pick(0, 3);
            p.interiorColor = Color();
            p.interiorBitmap = random.Chance(50) ? &texture : nullptr;
            p.borderStyle = pick(0, 10);
            p.borderWidth = pick(0, 6);
            p.borderBrushKind = pick(0, 1);
            p.borderColor = Color();
            p.borderPattern = random.Chance(50) ? pattern : nullptr;
            p.gradientStyle = random.Chance(50) ? 3000 : random.Below(8);
            p.gradientStartColor = Color();
            p.gradientEndColor = Color();
            p.gradientSteps = pick(1, 255);
            p.borderPenStyle = random.Chance(50) ? 0x100 : random.Below(0x400);
            p.cornerWidth = pick(0, 12);
            p.cornerHeight = pick(0, 12);
            p.transparency = pick(0, 255);
            p.textureBitmap = random.Chance(20) ? &texture : nullptr;
            Say("V_PntSetProperty shape mask %lx interior %d border %d width %d", p.mask, p.interiorStyle,
                p.borderStyle, p.borderWidth);
            r = V_PntSetProperty(h, group, &p);
            break;
        }
        case 2: {
            PntRegionProps p = {};
            // This record starts from zeros with a fixed size instead of being read back.
            p.size = PNT_REGION_PROPS_SIZE_V2;
            p.mask = mask;
            p.upperTolerance = RGB(random.Below(90), random.Below(90), random.Below(90));
            p.lowerTolerance = RGB(random.Below(90), random.Below(90), random.Below(90));
            p.cornerWidth = pick(0, 12);
            p.cornerHeight = pick(0, 12);
            Say("V_PntSetProperty region mask %lx", p.mask);
            r = V_PntSetProperty(h, group, &p);
            break;
        }
        case 3: {
            PntFillProps p = {};
            V_PntGetProperty(h, group, &p);
            p.mask = mask;
            p.fillStyle = pick(0, 2);
            p.fillColor = Color();
            // Mostly the texture; otherwise it may also be the tip, the target being filled, or
            // null.
            p.fillBitmap = random.Chance(70) ? &texture : SomeBitmap();
            p.gradientStyle = random.Chance(50) ? 3000 : random.Below(8);
            p.gradientStartColor = Color();
            p.gradientEndColor = Color();
            p.gradientSteps = pick(1, 255);
            p.upperTolerance = RGB(random.Below(90), random.Below(90), random.Below(90));
            p.lowerTolerance = RGB(random.Below(90), random.Below(90), random.Below(90));
            p.transparency = pick(0, 255);
            p.textureBitmap = random.Chance(20) ? &texture : nullptr;
            if (layers) {
                p.size = sizeof p;
                p.composite = random.Chance(40) ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER;
                p.alphaTolerance = DWORD(random.Below(256));
            }
            Say("V_PntSetProperty fill mask %lx style %d", p.mask, p.fillStyle);
            r = V_PntSetProperty(h, group, &p);
            break;
        }
        default: {
            // The texts include an empty one, a line break and outer blanks; one time in ten the
            // pointer is null instead.
            static const wchar_t *const texts[] = {L"A", L"Zarp", L"two\r\nlines", L"", L"  x  "};
            PntTextProps p = {};
            p.size = sizeof p;
            p.mask = mask;
            p.text = random.Chance(90) ? texts[random.Below(5)] : nullptr;
            p.font = random.Chance(90) ? font : nullptr;
            p.outlineStyle = pick(0, 1);
            p.outlineWidth = pick(0, 3);
            p.outlineColor = Color();
            p.faceStyle = pick(0, 2);
            p.faceColor = Color();
            p.faceBitmap = random.Chance(50) ? &texture : nullptr;
            // The nine values pair one of 1, 2, 4 with one of 8, 0x10, 0x20. A wild record takes
            // any bits.
            static const DWORD aligns[] = {0x9, 0xA, 0xC, 0x11, 0x12, 0x14, 0x21, 0x22, 0x24};
            p.alignment = wild ? random.Next() : aligns[random.Below(9)];
            p.transparency = pick(0, 255);
            p.textureBitmap = random.Chance(20) ? &texture : nullptr;
            p.angle = random.Chance(70) ? 0 : random.Range(-3600, 3600);
            p.widthScale = random.Chance(70) ? 100 : pick(10, 300);
            p.heightScale = random.Chance(70) ? 100 : pick(10, 300);
            Say("V_PntSetProperty text mask %lx align %lx angle %d", p.mask, p.alignment, p.angle);
            r = V_PntSetProperty(h, group, &p);
            break;
        }
        }
        return Result(r);
    }

    // A region the library hands out: folded, then moved, scaled, made the
    // clip or deleted.
    void SayRegion(HRGN region)
    {
        // Writes at most 12 rectangles and only with a log; it neither draws numbers nor touches
        // the sum.
        if (!log || !region) return;
        DWORD size = GetRegionData(region, 0, nullptr);
        std::vector<BYTE> data(size);
        if (!size || GetRegionData(region, size, reinterpret_cast<RGNDATA *>(data.data())) != size) return;
        auto *d = reinterpret_cast<RGNDATA *>(data.data());
        auto *r = reinterpret_cast<RECT *>(d->Buffer);
        Say("    region");
        for (DWORD i = 0; i < d->rdh.nCount && i < 12; ++i) Say(" (%ld,%ld,%ld,%ld)", r[i].left, r[i].top, r[i].right, r[i].bottom);
        Say(d->rdh.nCount > 12 ? " ... %lu rectangles\n" : "\n", d->rdh.nCount);
    }

    // Whether every rectangle of the region is well formed and inside box.
    // wine's CreateEllipticRgn, which a host may make its clip with, gives
    // narrow tall boxes (3 to 11 pixels wide, from 4 to 32 tall) rectangles
    // of uninitialised memory, whose values change from run to run: such a
    // clip is counted and replaced, so that the sums stay reproducible, and
    // what the checking build said of it is discounted. The library's own
    // round regions must pass.
    static bool WithinBox(HRGN region, RECT box)
    {
        // A region whose data can't be read counts as outside. An empty one passes, since it has
        // no rectangle to test.
        DWORD size = GetRegionData(region, 0, nullptr);
        std::vector<BYTE> data(size);
        if (!size || GetRegionData(region, size, reinterpret_cast<RGNDATA *>(data.data())) != size) return false;
        auto *d = reinterpret_cast<RGNDATA *>(data.data());
        auto *r = reinterpret_cast<RECT *>(d->Buffer);
        for (DWORD i = 0; i < d->rdh.nCount; ++i)
            if (r[i].left >= r[i].right || r[i].top >= r[i].bottom || r[i].left < box.left || r[i].right > box.right ||
                r[i].top < box.top || r[i].bottom > box.bottom)
                return false;
        return true;
    }
    // The box of the host's rectangle where its region lies, a pixel or
    // two wider for rounding.
    RECT RegionBoxOf(RECT r)
    {
        PntTransform t = {};
        V_PntGetTransformation(h, &t);
        bool onBitmap = bitmapTarget;
        // On a bitmap, display pixels become picture pixels: 40 at zoom 200 with offset 5 is 20 +
        // 5 = 25. On a DC the value goes to picture pixels and back, which rounds it: 40 at zoom
        // 300 becomes 13 and then 39.
        auto map = [&](int c, int offset) {
            int m = MulDiv(c, 100, t.zoom);
            return onBitmap ? m + offset : MulDiv(m, t.zoom, 100);
        };
        // The round trip on a DC can move an edge by part of a zoomed pixel, so the slack grows
        // with the zoom: 2 + 300 / 100 = 5 at zoom 300.
        int slack = onBitmap ? 1 : 2 + t.zoom / 100;
        int l = map(r.left, t.offsetX), rt = map(r.right, t.offsetX), tp = map(r.top, t.offsetY),
            b = map(r.bottom, t.offsetY);
        // The host's rectangle may be inverted, so the smaller and larger edges are sorted out
        // before widening.
        return {std::min(l, rt) - slack, std::min(tp, b) - slack, std::max(l, rt) + slack, std::max(tp, b) + slack};
    }

    // Takes over the region and deletes it at the end. `shapeBox` is given for round shapes only;
    // other regions skip the test against a box.
    void UseRegion(HRGN region, const RECT *shapeBox = nullptr)
    {
        // The library builds its round shapes itself: one beyond its box or
        // with a malformed rectangle is its fault.
        if (region && shapeBox && GetObjectType(region) == OBJ_REGION &&
            (!WithinBox(region, *shapeBox) || !CheckRegion(region))) {
            Problem("a box shape's region lies beyond its box or is malformed");
            DeleteObject(region);
            return;
        }
        sum.Region(region);
        SayRegion(region);
        if (!region) return;
        if (GetObjectType(region) != OBJ_REGION) {
            Problem("a region handed out is no region");
            return;
        }
        if (random.Chance(30)) {
            int dx = random.Range(-20, 20), dy = random.Range(-20, 20);
            Say("V_PntRegionTranslate %d %d", dx, dy);
            // The call gets the address of the handle and may change it, so later steps use
            // `region` as it comes back and test it for null again.
            Result(V_PntRegionTranslate(h, dx, dy, &region));
            sum.Region(region);
        }
        if (random.Chance(30)) {
            // Sizes from -50 to 300 include zero and negative ones. One time in five the anchor is
            // any number from 0 to 63.
            int x = random.Range(-50, 300), y = random.Range(-50, 300), anchor = random.Chance(80) ? 0x12 : random.Below(64);
            Say("V_PntRegionScale %d %d %x", x, y, anchor);
            Result(V_PntRegionScale(h, x, y, anchor, &region));
            sum.Region(region);
        }
        if (region && random.Chance(25)) {
            Say("V_PntSetClipRgn (that region)");
            // The region is still deleted below, so the clip must not depend on this handle
            // afterwards.
            Result(V_PntSetClipRgn(h, region));
        }
        if (region) DeleteObject(region);
    }

    // With a bitmap target the DC is optional and is left out half of the time. A DC-only case has
    // nowhere else to paint, so a null DC, 5 times in 100, tries the call without any target.
    HDC CallDC() { return bitmapTarget ? (random.Chance(50) ? host : nullptr) : (random.Chance(95) ? host : nullptr); }

    // One random call; with injected failures, now and then one of the
    // kernel's allocations in it fails.
    void Call()
    {
        // Without injection no number is drawn here, so such cases keep their sequence. Calls from
        // the callback arm nothing themselves, but an outer call's failure may still be pending
        // and strike in them.
        if (!injectFailures || depth || !random.Chance(20)) return CallOne();
        int k = random.Range(1, 40);
        Say("[allocation %d fails] ", k);
#ifdef ZAR_CHECKING
        CoreTestingFailAllocation(k);
#endif
        CallOne();
#ifdef ZAR_CHECKING
        // The call may make fewer than `k` allocations; clearing the count keeps the failure from
        // striking a later call or the harness itself.
        CoreTestingFailAllocation(0);
#endif
    }

    void CallOne()
    {
        HDC dc = CallDC();
        HRGN region = nullptr;
        // Each kind has a chance of 1 in 30, and two labels on one block double it. The numbers 26
        // to 29 fall to the default. Changing this count changes the sequence of all cases.
        switch (random.Below(30)) {
        case 0:
            // A call from the callback must not replace the target: the outer call may still be
            // painting into the bitmap NewTarget would free.
            if (depth) break;
            NewTarget();
            break;
        case 1: {
            // 0 and 10001 lie just outside the 1 to 10000 that the other branch draws from.
            static const int zooms[] = {25, 50, 100, 100, 100, 150, 200, 300, 0, 10001};
            PntTransform t = {random.Chance(5) ? random.Range(1, 10000) : zooms[random.Below(10)],
                              random.Range(-20, 20), random.Range(-20, 20)};
            Say("V_PntSetTransformation %d %d %d", t.zoom, t.offsetX, t.offsetY);
            if (Result(V_PntSetTransformation(h, random.Chance(5) ? nullptr : &t)) == 1) {
                // The zoom is read back only after success, so a refused transformation leaves X
                // and Y scaling as before.
                PntTransform now = {};
                V_PntGetTransformation(h, &now);
                zoom = now.zoom;
            }
            break;
        }
        case 2: {
            RECT e = {random.Range(-5, 10), random.Range(-5, 10), random.Range(10, 48), random.Range(10, 36)};
            Say("V_PntSetDCExtents (%ld,%ld,%ld,%ld)", e.left, e.top, e.right, e.bottom);
            Result(V_PntSetDCExtents(h, &e));
            break;
        }
        case 3: {
            // Kind 0 leaves this null and passes no region at all.
            HRGN clip = nullptr;
            int k = random.Below(4);
            if (k == 1) clip = CreateRectRgn(random.Range(-5, 20), random.Range(-5, 15), random.Range(5, 45), random.Range(5, 35));
            if (k == 2) {
                clip = CreateEllipticRgn(random.Range(-5, 20), random.Range(-5, 15), random.Range(5, 45), random.Range(5, 35));
                // A malformed platform ellipse (see WithinBox) is no clip to give.
                int checks = CheckFailures();
                if (!CheckRegion(clip)) {
                    // What CheckRegion reported about the platform's ellipse is counted apart, so
                    // that Run can take it off before blaming the library.
                    platformCheckFailures += CheckFailures() - checks;
                    ++result.malformedPlatformRegions;
                    DeleteObject(clip);
                    clip = CreateRectRgn(0, 0, 0, 0);
                }
            }
            if (k == 3) {
                clip = CreateRectRgn(0, 0, 0, 0);
                // The two rectangles overlap in height but not in width. Their union has three
                // bands, at rows 0 to 2, 2 to 8 and 8 to 30, with four rectangles in all.
                HRGN a = CreateRectRgn(2, 2, 10, 30), b = CreateRectRgn(15, 0, 40, 8);
                CombineRgn(clip, a, b, RGN_OR);
                DeleteObject(a);
                DeleteObject(b);
            }
            Say("V_PntSetClipRgn kind %d", k);
            Result(V_PntSetClipRgn(h, clip));
            if (clip) DeleteObject(clip);
            break;
        }
        case 4: {
            int dx = random.Range(-8, 8), dy = random.Range(-8, 8);
            Say("V_PntOffsetClipRgn %d %d", dx, dy);
            Result(V_PntOffsetClipRgn(h, dx, dy));
            break;
        }
        case 5:
        case 6:
            SetProperty();
            break;
        case 7:
        case 8: {
            int x = X(), y = Y();
            Say("V_PntBrushMoveTo %d %d", x, y);
            Result(V_PntBrushMoveTo(h, dc, x, y));
            // One to four lines follow on the same DC. If the callback frees the handle on the
            // way, the remaining lines go to the dead handle, since Revive runs only between
            // rounds.
            for (int k = random.Range(1, 4); k > 0; --k) {
                x = X();
                y = Y();
                Say("V_PntBrushLineTo %d %d", x, y);
                Result(V_PntBrushLineTo(h, dc, x, y));
            }
            break;
        }
        case 9: {
            int x1 = X(), y1 = Y(), x2 = X(), y2 = Y();
            Say("V_PntDrawShapeLine %d %d %d %d", x1, y1, x2, y2);
            Result(V_PntDrawShapeLine(h, dc, x1, y1, x2, y2));
            break;
        }
        case 10:
        case 11: {
            RECT r = Rect();
            int k = random.Below(3);
            Say("V_PntDrawShape%s (%ld,%ld,%ld,%ld)", k == 0 ? "Rectangle" : k == 1 ? "RoundRect" : "Ellipse", r.left,
                r.top, r.right, r.bottom);
            Result(k == 0 ? V_PntDrawShapeRectangle(h, dc, &r)
                          : k == 1 ? V_PntDrawShapeRoundRect(h, dc, &r) : V_PntDrawShapeEllipse(h, dc, &r));
            // The rectangle is folded after the call, so any change to the caller's copy shows in
            // the sum.
            sum.Bytes(&r, sizeof r);
            break;
        }
        case 12: {
            POINT p[10];
            // A Bezier chain needs 3n + 1 points, so 4 (one curve) and 7 (two) are favoured; the
            // free counts also try numbers that do not fit.
            int count = random.Chance(50) ? random.Range(1, 10) : (random.Chance(50) ? 4 : 7);
            for (int i = 0; i < count; ++i) p[i] = {X(), Y()};
            bool bezier = random.Chance(50);
            Say("V_PntDrawShape%s %d points", bezier ? "PolyBezier" : "Polygon", count);
            Result(bezier ? V_PntDrawShapePolyBezier(h, dc, p, count) : V_PntDrawShapePolygon(h, dc, p, count));
            break;
        }
        case 13: {
            RECT r = Rect();
            Say("V_PntApplyText (%ld,%ld,%ld,%ld)", r.left, r.top, r.right, r.bottom);
            Result(V_PntApplyText(h, dc, &r));
            sum.Bytes(&r, sizeof r);
            break;
        }
        case 14:
        case 15: {
            checksBeforeCall = CheckFailures();
            RECT r = Rect();
            int k = random.Below(3);
            Say("V_PntRegion%s (%ld,%ld,%ld,%ld)", k == 0 ? "Rect" : k == 1 ? "RoundRect" : "Ellipse", r.left, r.top,
                r.right, r.bottom);
            Result(k == 0 ? V_PntRegionRect(h, dc, &r, &region)
                          : k == 1 ? V_PntRegionRoundRect(h, dc, &r, &region) : V_PntRegionEllipse(h, dc, &r, &region));
            // The box follows from the host's rectangle and the current transformation. Plain
            // rectangles go on without it.
            RECT box = RegionBoxOf(r);
            UseRegion(region, k != 0 ? &box : nullptr);
            break;
        }
        case 16: {
            POINT p[8];
            int count = random.Range(1, 8);
            for (int i = 0; i < count; ++i) p[i] = {X(), Y()};
            Say("V_PntRegionPolygon %d points", count);
            Result(V_PntRegionPolygon(h, dc, p, count, &region));
            UseRegion(region);
            break;
        }
        case 17:
        case 18: {
            POINT seed = {X(), Y()};
            int k = random.Below(3);
            // The colour is drawn for all three kinds, also for the surface, which does not use
            // it.
            COLORREF c = Color();
            Say("V_PntRegion%s %ld %ld", k == 0 ? "Surface" : k == 1 ? "Border" : "Color", seed.x, seed.y);
            Result(k == 0 ? V_PntRegionSurface(h, dc, &seed, &region)
                          : k == 1 ? V_PntRegionBorder(h, dc, &seed, c, &region) : V_PntRegionColor(h, dc, c, &region));
            UseRegion(region);
            break;
        }
        case 19:
        case 20: {
            POINT seed = {X(), Y()};
            int k = random.Below(3);
            COLORREF c = Color();
            Say("V_PntFill%s %ld %ld", k == 0 ? "Surface" : k == 1 ? "Border" : "ColorReplace", seed.x, seed.y);
            Result(k == 0 ? V_PntFillSurface(h, dc, &seed)
                          : k == 1 ? V_PntFillBorder(h, dc, &seed, c) : V_PntFillColorReplace(h, dc, c));
            break;
        }
        case 21: {
            int x = X(), y = Y();
            // A recognisable start value is folded even when the pick fails, so the sum shows
            // whether a failing call wrote to the result.
            COLORREF c = 0x12345678;
            Say("V_PntPickColor %d %d", x, y);
            Result(V_PntPickColor(h, dc, x, y, &c));
            sum.Int(int(c));
            break;
        }
        case 22: {
            int group = random.Below(5);
            // Zeroed, and aligned for the pointers in the records. It is folded even after a
            // failure, so whatever the call left in it counts.
            alignas(8) BYTE record[128] = {};
            Say("V_PntGetProperty %d", group);
            Result(V_PntGetProperty(h, group, record));
            sum.Record(group, record);
            break;
        }
        case 23: {
            Say("V_PntGetClipRgn");
            Result(V_PntGetClipRgn(h, &region));
            // The region got here belongs to the caller and is deleted below; if none is handed
            // out, the null marker is folded.
            sum.Region(region);
            if (region) DeleteObject(region);
            break;
        }
        case 24:
            Say("V_PntUpdateVorligDC");
            Result(V_PntUpdateVorligDC(h, bitmapTarget ? &target : nullptr));
            break;
        case 25: {
            alignas(8) BYTE ansi[sizeof(PntTextProps)] = {};
            auto *p = reinterpret_cast<PntTextProps *>(ansi);
            p->size = sizeof(PntTextProps);
            p->mask = PNT_TEXT_MASK_TEXT;
            // The ANSI export reads this field as char text, so a narrow string is passed through
            // the wide pointer type. The mask names the text alone, which leaves the zeroed fields
            // unselected.
            p->text = reinterpret_cast<const wchar_t *>(random.Chance(50) ? "ansi" : "");
            Say("V_PntSetPropertyA text");
            Result(V_PntSetPropertyA(h, PntGroupText, ansi));
            break;
        }
        default: {
            // Strokes are the commonest gesture.
            int x = X(), y = Y();
            Say("V_PntBrushLineTo %d %d", x, y);
            Result(V_PntBrushLineTo(h, dc, x, y));
            break;
        }
        }
    }

    void Run()
    {
        // The counts are taken before Setup and compared after Teardown, so the case's own objects
        // must be gone by then too.
        LONG gdiBefore = LONG(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
        LONG userBefore = LONG(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
        int tracked = CoreTrackedCount(CORE_KIND_ALL), gdi = CoreTrackedCount(CORE_KIND_GDI),
            user = CoreTrackedCount(CORE_KIND_USER), errors = CoreTrackingErrors(), checks = CheckFailures();
        Setup();
        int calls = random.Range(50, 200);
        for (int i = 0; i < calls; ++i) {
            // A handle freed by the callback is replaced before the round begins, so each round
            // starts with a live one if V_PntInit succeeds.
            Revive();
            Say("%3d ", i);
            if (layers && random.Chance(8)) PenStroke(CallDC());
            else Call();
            if (layers) CheckLayer(i);
            // Counts rounds, not exports called: a stroke of several lines is one, and calls from
            // the callback are not counted.
            ++result.calls;
        }
        Say("final pixels");
        if (bitmapTarget) {
            // The pixels must be folded before Teardown frees them.
            int stride = 0;
            const BYTE *bits = CoreGetBits(&target, &stride);
            if (bits) sum.Bytes(bits, size_t(stride) * CoreDisplayedHeight(&target));
        }
        GdiFlush();
        BITMAP info = {};
        GetObject(hostBitmap, sizeof info, &info);
        if (info.bmBits) sum.Bytes(info.bmBits, size_t(info.bmWidthBytes) * info.bmHeight);
        // Folds a closing 0 and ends the log line, which then shows the final checksum.
        Result(0);
        Teardown();
        if (CoreTrackedCount(CORE_KIND_ALL) != tracked) Problem("tracked objects left behind");
        if (CoreTrackedCount(CORE_KIND_GDI) != gdi) Problem("GDI objects left behind");
        if (CoreTrackedCount(CORE_KIND_USER) != user) Problem("USER objects left behind");
        if (CoreTrackingErrors() != errors) Problem("tracking misused");
        // Failures put down to malformed platform ellipses are allowed for; one more than those is
        // a problem.
        if (CheckFailures() - checks > platformCheckFailures)
            Problem(std::string("self-check failed: ") + LastCheckFailure());
        // The process-wide counts may fall, so only a rise is reported, while the library's own
        // counts above must match exactly.
        if (LONG(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) > gdiBefore) Problem("process GDI objects rose");
        if (LONG(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)) > userBefore) Problem("process USER objects rose");
        result.checksum = sum.value;
    }
};

} // namespace

RandomCaseResult RunRandomCase(uint32_t n, FILE *log, bool injectFailures, bool layers)
{
    // The case number is the seed: the same number and flags give the same calls, with or without
    // a log.
    Case c(n, log);
    c.injectFailures = injectFailures;
    c.layers = layers;
    c.Run();
    if (log) fprintf(log, "case %u: %d calls, checksum %08x%s%s\n", n, c.result.calls, c.result.checksum,
                     c.result.problem.empty() ? "" : ", ", c.result.problem.c_str());
    return c.result;
}
