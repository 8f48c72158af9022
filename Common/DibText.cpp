// Dib::RenderText — the text of a property record laid out by a hidden
// multi-line edit control the size of the surface, drawn character by
// character white on black into the surface, and turned into two regions:
// the glyph faces (optionally rotated about the surface centre) and an
// outline ring around them. The surface ends up holding the painted faces and
// outline on black; the result is the region the caller blends through.
//
// The caller may hand in the last layout it was given (TextLayoutMemo: the
// same text, font, size and alignment again need no control) and the
// control it keeps (TextLayoutControl); without them a layout makes and
// destroys a window of its own. Plain faces and outlines on a 24-bit surface
// are painted and their region built through pixel masks (MaskResult);
// GDI's regions and brushes (Regions) are the reference and the path for
// everything else.
//
// Every window, DC state, font, brush, region and bitmap made here lives in
// one TextJob and is released by its destructor, whichever step ends the job.
//
// Positions: EM_POSFROMCHAR answers x in the low and y in the high 16 bits.
// The control lays lines out top to bottom and, within a line, left to right,
// so the true y never decreases with the index; an observed y below the one
// before means the true y passed 65535, and from there on every character is
// out of reach of the answer: those characters are skipped (drawn nowhere,
// rather than at a wrapped place), the text height counts the last character
// placed. An answer of -1 (no such character) is skipped alone. x can pass
// 65535 only in a control wider than that: there an x below the one before on
// the same line marks the rest of that line as out of reach.
//
// Long texts are laid out in pieces. The control's layout costs about the
// length of a paragraph times its number of lines (measured: one paragraph
// of 20,000 characters in a 200-pixel control takes 3.3 s, 100,000 about a
// minute), while a line's breaks and positions depend only on the text from
// the line's start. So a text longer than kPiece characters is handed over
// from one line start at a time: of each piece's lines all but the last (the
// one the cut may shorten) are read, y moved down by where the piece begins,
// and the next piece starts at the last line's first character. The answers
// are those of one control holding the whole text, read as their true
// values; reading stops where the true y passes 65535, as above. A piece
// costs about its length times its lines, so after the first (kFirstPiece
// characters) each piece is sized to hold about kPieceLines lines.
//
// Only what can show is laid out and read character by character. The
// layout is read in two passes: the first finds the lines (the first
// character and the y of each, two answers a line) down to the first line
// that starts more than Draw's reach below the surface (for a text centred
// or set at the bottom, whose place needs its height, up to kHeightLines
// lines further), and from them the text height; the second, once the vertical offset is known, reads the
// characters of the lines that can reach the surface, the piece that laid
// them out given to the control again where needed. A text that fits is
// laid out whole and placed as ever; one that runs on below that line is
// placed by the height of what was laid out (top aligned, exactly as the
// whole text; centred or bottom aligned, its first lines show). Within a line, reading stops at the first
// character more than that reach beyond the right edge: only a line wider
// than the control has one (a control narrower than a character does not
// wrap), and such a line only runs on to the right, or wraps its answers
// past 65535. A long text in a small rectangle so costs what shows of it.
#include "Dib.h"

#include <math.h>
#include <wchar.h>

#include "Lock.h"
#include "SmoothShape.h"
#include "TextLayoutControl.h"
#include "TextLayoutMemo.h"
#include "Zartone.h"
#include "Zarview.h"

namespace {

const int kAnswerLimit = 0xFFFF;                  // largest coordinate EM_POSFROMCHAR can carry
const int kPiece = 1024;                          // characters handed to the control at once
const int kFirstPiece = 64;                       // the first piece of a text longer than kPiece
const int kPieceLines = 32;                       // lines a later piece is sized for
const int kHeightLines = 128;                     // lines below the surface found for a text's height
const int kRun = 256;                             // characters drawn by one ExtTextOutW at most

// Characters that draw within a string exactly as alone (see Draw).
bool Batchable(wchar_t c) { return c >= 0x20 && c < 0x2B0 && c != 0x7F; }

// Edit-control alignment style of the horizontal alignment bits, or -1.
int EditAlignment(DWORD alignment)
{
    switch (alignment & 7) {
    case PNT_TEXT_ALIGN_LEFT: return ES_LEFT;
    case PNT_TEXT_ALIGN_HCENTER: return ES_CENTER;
    case PNT_TEXT_ALIGN_RIGHT: return ES_RIGHT;
    }
    return -1;
}

bool VerticalUsable(DWORD alignment)
{
    DWORD v = alignment & 0x38;
    return v == PNT_TEXT_ALIGN_TOP || v == PNT_TEXT_ALIGN_VCENTER || v == PNT_TEXT_ALIGN_BOTTOM;
}

// A region read back from a bitmap, registered with the tracking (kind 3).
HRGN TakeRegion(const BitmapRecord *bitmap)
{
    HRGN region = nullptr;
    ViewGetBitmapRegionHandle(bitmap, nullptr, &region);
    if (region) CoreTrackObject(CORE_KIND_REGION, region, ZAR_HERE);
    return region;
}

void DeleteRegion(HRGN &region)
{
    if (region) CoreDeleteObject(region, ZAR_HERE);
    region = nullptr;
}

// Paints the surface with colour inside region (a solid brush, clipped).
void PaintRegion(Dib *s, HRGN region, COLORREF color, int w, int h)
{
    HBRUSH brush = CoreCreateSolidBrush(color, ZAR_HERE);
    if (!brush) return;
    int saved = SaveDC(s->dc);
    SelectObject(s->dc, brush);
    SelectClipRgn(s->dc, region);
    PatBlt(s->dc, 0, 0, w, h, PATCOPY);
    if (saved) RestoreDC(s->dc, saved);
    CoreDeleteObject(brush, ZAR_HERE);
}

// Copies the faces bitmap, tiled from the surface origin, onto the surface
// inside region.
void PaintTiledFaces(Dib *s, HRGN region, const BitmapRecord *tile, int w, int h)
{
    Dib t = {};
    Dib::Create(&t, s->owner, w, h, s->palette, nullptr);
    if (tile) Dib::TileBitmap(&t, tile, 0, 0);
    if (s->dc && t.dc && w > 0 && h > 0) {
        int saved = SaveDC(s->dc);
        SelectClipRgn(s->dc, region);
        Dib::RealizePalette(s);
        int mode = SetStretchBltMode(t.dc, COLORONCOLOR);
        StretchBlt(s->dc, 0, 0, w, h, t.dc, 0, 0, w, h, SRCCOPY);
        SetStretchBltMode(t.dc, mode);
        if (saved) RestoreDC(s->dc, saved);
    }
    Dib::Free(&t);
}

// out = in grown by r: each pixel the greatest of in within distance r (a
// disk). Row by row: for each row offset dy the disk's half width there, and
// the greatest over that width by the blocks method (the greatest from each
// block's start and to each block's end), so a pixel costs 2r + 1 steps
// whatever the width. False without memory.
bool GrowCoverage(const BYTE *in, BYTE *out, int w, int h, int r)
{
    if (r <= 0) {
        CoreCopyMemory(out, in, DWORD(w) * DWORD(h));
        return true;
    }
    const int m = w + 2 * r;
    BYTE *work = static_cast<BYTE *>(CoreAllocMemory(DWORD(m), 3, ZAR_HERE));
    if (!work) return false;
    BYTE *padded = work, *fromStart = work + m, *toEnd = work + 2 * m;
    for (int y = 0; y < h; ++y) {
        BYTE *row = out + size_t(y) * w;
        CoreFillMemory(row, 0, DWORD(w));
        for (int dy = -r; dy <= r; ++dy) {
            if (y + dy < 0 || y + dy >= h) continue;
            const int half = int(sqrt(double(r) * r - double(dy) * dy));
            const int k = 2 * half + 1, n = w + 2 * half;
            CoreFillMemory(padded, 0, DWORD(n));
            CoreCopyMemory(padded + half, in + size_t(y + dy) * w, DWORD(w));
            for (int i = 0; i < n; ++i) fromStart[i] = i % k == 0 || padded[i] > fromStart[i - 1] ? padded[i] : fromStart[i - 1];
            for (int i = n - 1; i >= 0; --i)
                toEnd[i] = i == n - 1 || (i + 1) % k == 0 || padded[i] > toEnd[i + 1] ? padded[i] : toEnd[i + 1];
            for (int x = 0; x < w; ++x) {
                const BYTE v = toEnd[x] > fromStart[x + 2 * half] ? toEnd[x] : fromStart[x + 2 * half];
                if (v > row[x]) row[x] = v;
            }
        }
    }
    CoreFreeMemory(work, ZAR_HERE);
    return true;
}

class TextJob {
public:
    TextJob(Dib *surface, const PntTextProps &props, BYTE **coverage, TextLayoutMemo *memo,
            TextLayoutControl *control)
        : s_(surface), p_(props), w_(Dib::Width(surface)), h_(Dib::Height(surface)), coverage_(coverage),
          memo_(memo), control_(control)
    {
        if (coverage_) *coverage_ = nullptr;
    }
    ~TextJob()
    {
        if (positions_) CoreFreeMemory(positions_, ZAR_HERE);
        if (piece_) CoreFreeMemory(piece_, ZAR_HERE);
        if (lines_) CoreFreeMemory(lines_, ZAR_HERE);
        if (pieces_) CoreFreeMemory(pieces_, ZAR_HERE);
        if (saved_) RestoreDC(s_->dc, saved_);
        if (font_) CoreDeleteObject(font_, ZAR_HERE);
        if (local_.flags & CORE_BITMAP_ALLOCATED) CoreFreeBitmap(&local_);
        if (regionOnSurface_) ViewFreeBitmapRegion(&s_->bitmap);
        DeleteRegion(faces_);
        DeleteRegion(outline_);
    }
    TextJob(const TextJob &) = delete;
    TextJob &operator=(const TextJob &) = delete;

    HRGN Run();
    // After Run gave no region: whether that is the record's choice (an
    // unusable alignment or outline style, both styles none), not a failure.
    bool NothingToDraw() const { return nothingToDraw_; }

private:
    bool Layout(int editAlignment, int *yo);
    bool MakeFont();
    void Remember(int yo);
    bool SetPiece(int start, int end);
    int CutAfter(int start, int take) const;
    void FindLines();
    void AddLine(int first, int end, long long y);
    int Reach() const;
    void Place(int yo);
    void ReadLine(int line);
    void Draw(int yo);
    bool PaintsByMask() const;
    HRGN MaskResult(bool centred);
    BitmapRecord *Drawing(bool centred);
    bool Regions(bool centred);
    HRGN Result() const;
    HRGN SmoothResult(bool centred);

    Dib *s_;
    const PntTextProps &p_;
    const int w_, h_;
    int n_ = 0;
    POINT *positions_ = nullptr; // charPositions; x = LONG_MIN for a character not placed
    int saved_ = 0;
    HWND window_ = nullptr;
    wchar_t *piece_ = nullptr;   // the piece of a long text the control holds
    int pieceRoom_ = 0;
    // The layout's lines (FindLines) and the pieces that laid them out.
    struct LaidLine {
        int first, end;  // its characters
        long long y;     // true y
        int piece;
    };
    struct LaidPiece {
        int start, end;  // its characters
        long long y;     // true y of its first line, less the control's top
    };
    LaidLine *lines_ = nullptr;
    int lineCount_ = 0, lineRoom_ = 0;
    LaidPiece *pieces_ = nullptr;
    int pieceCount_ = 0, pieceSlots_ = 0;
    int loaded_ = -1;            // the piece the control holds
    bool full_ = false;          // an array of the layout could not grow: a failure
    HFONT font_ = nullptr;
    COLORREF bg_ = 0, fg_ = 0;
    int lastY_ = -1;             // y of the last placed character, -1 with none
    BitmapRecord local_ = {};     // L, the rotated copy (unrotated: the surface itself)
    bool regionOnSurface_ = false;
    HRGN faces_ = nullptr, outline_ = nullptr;
    bool nothingToDraw_ = false;
    BYTE **coverage_; // antialiased: where the coverage goes; null: two-level regions
    TextLayoutMemo *memo_; // the caller's last layout, or null
    TextLayoutControl *control_; // the caller's kept control, or null
    TextLayoutFont lf_ = {}; // font_'s, as the surface's DC maps it
};

HRGN TextJob::Run()
{
    if (!s_->IsAllocated() || !s_->dc) return nullptr;
    const wchar_t *text = p_.text ? p_.text : L"";
    size_t length = wcslen(text);
    if (length > 0x7FFFFFF) return nullptr;
    n_ = int(length);
    if (n_ && !(positions_ = static_cast<POINT *>(CoreAllocMemory(DWORD(n_), sizeof(POINT), ZAR_HERE))))
        return nullptr;

    Dib::RealizePalette(s_);
    saved_ = SaveDC(s_->dc);
    const int editAlignment = EditAlignment(p_.alignment);
    // Alignments and outline styles that end in no result end it before any
    // work is done; the surface is the caller's to discard either way. They
    // are the only ways to no result that are not failures.
    nothingToDraw_ = editAlignment < 0 || !VerticalUsable(p_.alignment) ||
                     (p_.outlineStyle != PNT_TEXT_OUTLINE_NONE && p_.outlineStyle != PNT_TEXT_OUTLINE_COLOR) ||
                     (p_.outlineStyle == PNT_TEXT_OUTLINE_NONE && p_.faceStyle == PNT_TEXT_FACE_NONE);
    if (nothingToDraw_) return nullptr;
    if (!MakeFont()) return nullptr;
    SelectObject(s_->dc, font_);
    SetBkMode(s_->dc, TRANSPARENT);
    GetTextMetricsW(s_->dc, &lf_.metrics);
    GetTextFaceW(s_->dc, LF_FACESIZE, lf_.face);
    int yo = 0;
    if (memo_ && memo_->Matches(p_.text, n_, lf_, w_, h_, p_.alignment)) {
        CoreCopyMemory(positions_, memo_->positions, DWORD(n_) * sizeof(POINT));
        yo = memo_->yo;
    } else {
        if (!Layout(editAlignment, &yo)) return nullptr;
        Remember(yo);
    }
    bg_ = s_->MapColor(RGB(0, 0, 0));
    fg_ = s_->MapColor(RGB(255, 255, 255));
    Draw(yo);

    const bool centred =
        (p_.alignment & 7) == PNT_TEXT_ALIGN_HCENTER && (p_.alignment & 0x38) == PNT_TEXT_ALIGN_VCENTER;
    if (coverage_) return SmoothResult(centred);
    if (PaintsByMask()) return MaskResult(centred);
    if (!Regions(centred)) return nullptr;

    switch (p_.faceStyle) {
    case PNT_TEXT_FACE_COLOR: PaintRegion(s_, faces_, p_.faceColor, w_, h_); break;
    case PNT_TEXT_FACE_BITMAP: PaintTiledFaces(s_, faces_, p_.faceBitmap, w_, h_); break;
    default: break; // the faces keep the background, yet count for the region
    }
    if (p_.outlineStyle == PNT_TEXT_OUTLINE_COLOR) PaintRegion(s_, outline_, p_.outlineColor, w_, h_);
    RestoreDC(s_->dc, saved_);
    saved_ = 0;
    return Result();
}

// The layout by the control (the caller's kept one, else one of the call's
// own): charPositions of what can show and the vertical offset *yo.
bool TextJob::Layout(int editAlignment, int *yo)
{
    Lock::Held layout(TextLayoutControl::Guard());
    TextLayoutControl own;
    TextLayoutControl *control = control_ ? control_ : &own;
    window_ = control->Take(DWORD(editAlignment), w_, h_);
    bool laidOut = window_ != nullptr;
    if (laidOut) {
        SendMessageW(window_, WM_SETFONT, WPARAM(font_), FALSE);
        FindLines();
        laidOut = !full_; // the layout's lines found no memory
    }
    if (laidOut) {
        SIZE g = {0, 0};
        GetTextExtentPoint32W(s_->dc, L"g", 1, &g);
        const int th = lastY_ + g.cy;
        switch (p_.alignment & 0x38) {
        case PNT_TEXT_ALIGN_VCENTER: *yo = (h_ - th) / 2; break;
        case PNT_TEXT_ALIGN_BOTTOM: *yo = h_ - th; break;
        }
        Place(*yo);
    }
    control->Done(window_);
    window_ = nullptr;
    return laidOut;
}

// The layout kept for the caller's next text. Without the memory for it the
// call goes on as well: the next layout is made by the control again.
void TextJob::Remember(int yo)
{
    if (!memo_ || !n_) return;
    memo_->Clear();
    POINT *copy = static_cast<POINT *>(CoreAllocMemory(DWORD(n_), sizeof(POINT), ZAR_HERE));
    if (!copy) return;
    CoreCopyMemory(copy, positions_, DWORD(n_) * sizeof(POINT));
    memo_->Keep(p_.text, n_, lf_, w_, h_, p_.alignment, copy, yo);
}

// The drawing font: the font's LOGFONT with its width set to the average
// character width times widthScale % and its height times heightScale % (0
// would mean "default", so 0 becomes 1 and -1).
bool TextJob::MakeFont()
{
    LOGFONTW lf = {};
    if (!p_.font || GetObjectW(p_.font, sizeof lf, &lf) != sizeof lf) return false;
    HDC screen = CoreGetDC(nullptr, ZAR_HERE);
    if (!screen) return false;
    int saved = SaveDC(screen);
    HFONT measured = CoreCreateFontIndirect(&lf, ZAR_HERE);
    TEXTMETRICW tm = {};
    BOOL haveMetrics = FALSE;
    if (measured) {
        SelectObject(screen, measured);
        haveMetrics = GetTextMetricsW(screen, &tm);
    }
    if (saved) RestoreDC(screen, saved);
    CoreReleaseDC(nullptr, screen, ZAR_HERE);
    if (measured) CoreDeleteObject(measured, ZAR_HERE);
    if (!haveMetrics) return false;
    lf.lfWidth = MulDiv(tm.tmAveCharWidth, p_.widthScale, 100);
    lf.lfHeight = MulDiv(lf.lfHeight, p_.heightScale, 100);
    if (lf.lfWidth == 0) lf.lfWidth = 1;
    if (lf.lfHeight == 0) lf.lfHeight = -1;
    if (coverage_) lf.lfQuality = ANTIALIASED_QUALITY; // grey levels: the glyphs' coverage
    CoreFillMemory(&lf_, 0, sizeof lf_); // padding too: the memo compares bytes
    lf_.logical = lf;
    font_ = CoreCreateFontIndirect(&lf, ZAR_HERE);
    return font_ != nullptr;
}

// Hands text[start, end) to the control (the whole text needs no copy).
bool TextJob::SetPiece(int start, int end)
{
    if (start == 0 && end == n_) return SetWindowTextW(window_, p_.text) != 0;
    const int count = end - start;
    if (count + 1 > pieceRoom_) {
        if (piece_) CoreFreeMemory(piece_, ZAR_HERE);
        pieceRoom_ = count + 1;
        piece_ = static_cast<wchar_t *>(CoreAllocMemory(DWORD(pieceRoom_), sizeof(wchar_t), ZAR_HERE));
        if (!piece_) {
            pieceRoom_ = 0;
            return false;
        }
    }
    CoreCopyMemory(piece_, p_.text + start, DWORD(count) * sizeof(wchar_t));
    piece_[count] = 0;
    return SetWindowTextW(window_, piece_) != 0;
}

// A cut never separates a carriage return from what follows it, nor the two
// halves of a surrogate pair.
int TextJob::CutAfter(int start, int take) const
{
    int end = start + take;
    while (end < n_ && (p_.text[end - 1] == 13 || IS_HIGH_SURROGATE(p_.text[end - 1]))) ++end;
    return end;
}

namespace {

// array grows to hold one more T; false when it cannot.
template <typename T> bool Room(T *&array, int count, int &room)
{
    if (count < room) return true;
    const int grown = room ? 2 * room : 256;
    T *bigger = static_cast<T *>(CoreAllocMemory(DWORD(grown), sizeof(T), ZAR_HERE));
    if (!bigger) return false;
    if (array) {
        CoreCopyMemory(bigger, array, DWORD(count) * sizeof(T));
        CoreFreeMemory(array, ZAR_HERE);
    }
    array = bigger;
    room = grown;
    return true;
}

} // namespace

void TextJob::AddLine(int first, int end, long long y)
{
    if (!Room(lines_, lineCount_, lineRoom_)) {
        full_ = true;
        return;
    }
    lines_[lineCount_++] = {first, end, y, pieceCount_ - 1};
    lastY_ = int(y);
}

// Pass 1: the lines of the layout, piece by piece, down to the surface's
// reach (see the file's head for the pieces and what is skipped), and
// lastY_, the y of the last character laid out.
void TextJob::FindLines()
{
    for (int i = 0; i < n_; ++i) positions_[i].x = LONG_MIN;
    long long pieceY = 0; // true y of the piece's first line, less the control's top
    int take = n_ > kPiece ? kFirstPiece : kPiece;
    const long long below = (long long)h_ + Reach();
    int linesBelow = 0;
    for (int start = 0; start < n_ && !full_;) {
        const int end = n_ - start <= take ? n_ : CutAfter(start, take);
        const bool whole = end == n_;
        if (!SetPiece(start, end)) return;
        const int lines = int(SendMessageW(window_, EM_GETLINECOUNT, 0, 0));
        int usable = whole ? lines : lines - 1;
        int next = whole || usable < 1 ? n_ : start + int(SendMessageW(window_, EM_LINEINDEX, WPARAM(usable), 0));
        // A cut just after a line break leaves an empty last line, which has
        // no answer to read the next piece's y from: the line before starts
        // the next piece instead.
        if (!whole && usable >= 1 && next >= end) {
            --usable;
            next = start + int(SendMessageW(window_, EM_LINEINDEX, WPARAM(usable), 0));
        }
        if (usable < 1) {
            take = take < 0x3FFFFFFF ? take * 2 : 0x7FFFFFFF; // one line longer than the piece
            continue;
        }
        if (!Room(pieces_, pieceCount_, pieceSlots_)) {
            full_ = true;
            return;
        }
        pieces_[pieceCount_++] = {start, end, pieceY};
        loaded_ = pieceCount_ - 1;
        int localPrev = -1;
        int first = start + int(SendMessageW(window_, EM_LINEINDEX, 0, 0));
        for (int j = 0; j < usable; ++j) {
            const int after = j + 1 < usable ? start + int(SendMessageW(window_, EM_LINEINDEX, WPARAM(j + 1), 0)) : next;
            // The line's y: its first character that has an answer.
            for (int i = first; i < after; ++i) {
                LRESULT answer = SendMessageW(window_, EM_POSFROMCHAR, WPARAM(i - start), 0);
                if (answer == -1) continue;
                const int local = int(HIWORD(answer));
                const long long y = pieceY + local;
                if (local < localPrev || y > kAnswerLimit) return; // beyond 16 bits from here on
                // The rest lies below the surface; a text centred or set at
                // the bottom still needs its height, so its lines are found
                // (two answers a line) though never read, up to a bound.
                if (y >= below && ((p_.alignment & 0x38) == PNT_TEXT_ALIGN_TOP || ++linesBelow > kHeightLines))
                    return;
                localPrev = local;
                AddLine(i, after, y);
                break;
            }
            first = after;
        }
        if (whole) {
            // The last character's own answer, as the text height counts it.
            LRESULT answer = n_ > start ? SendMessageW(window_, EM_POSFROMCHAR, WPARAM(n_ - 1 - start), 0) : -1;
            if (answer != -1 && int(HIWORD(answer)) >= localPrev && pieceY + int(HIWORD(answer)) <= kAnswerLimit)
                lastY_ = int(pieceY + int(HIWORD(answer)));
            return;
        }
        if (next <= start) return;
        // The next piece's first line is this piece's line `usable`.
        LRESULT firstAnswer = SendMessageW(window_, EM_POSFROMCHAR, WPARAM(next - start), 0);
        LRESULT top = SendMessageW(window_, EM_POSFROMCHAR, 0, 0);
        if (firstAnswer == -1 || top == -1) return;
        pieceY += int(HIWORD(firstAnswer)) - int(HIWORD(top));
        const long long sized = (long long)(next - start) * kPieceLines / usable;
        take = sized < kFirstPiece ? kFirstPiece : sized > kPiece ? kPiece : int(sized);
        start = next;
    }
}

// How far beyond the surface a character cell can still paint it: two cell
// heights (Draw skips what lies further).
int TextJob::Reach() const
{
    TEXTMETRICW tm = {};
    GetTextMetricsW(s_->dc, &tm);
    return tm.tmHeight > 0 ? 2 * tm.tmHeight : 0;
}

// Pass 2: charPositions of the lines that can reach the surface at the
// vertical offset yo.
void TextJob::Place(int yo)
{
    const long long reach = Reach();
    for (int k = 0; k < lineCount_; ++k) {
        const long long y = lines_[k].y + yo;
        if (y + reach <= 0 || y >= h_ + reach) continue;
        const LaidPiece &piece = pieces_[lines_[k].piece];
        if (loaded_ != lines_[k].piece) {
            if (!SetPiece(piece.start, piece.end)) return;
            loaded_ = lines_[k].piece;
        }
        ReadLine(k);
    }
}

void TextJob::ReadLine(int line)
{
    const LaidLine &l = lines_[line];
    const LaidPiece &piece = pieces_[l.piece];
    const bool wideControl = w_ > kAnswerLimit;
    const int right = w_ + Reach();
    int prevX = -1;
    for (int i = l.first; i < l.end; ++i) {
        LRESULT answer = SendMessageW(window_, EM_POSFROMCHAR, WPARAM(i - piece.start), 0);
        if (answer == -1) continue;
        const int x = int(LOWORD(answer));
        const long long y = piece.y + int(HIWORD(answer));
        if (y > kAnswerLimit) continue;
        // Past 65535 in a control wider than that, the rest of the line is
        // out of reach of the answer.
        if (wideControl && x < prevX) return;
        if (!wideControl && x > right) return; // a line wider than the control
        prevX = x;
        positions_[i] = {x, LONG(y)};
    }
}

// Fills the surface with the background and draws every placed character
// that is neither a line feed nor a carriage return at its position.
// Characters whose cell lies more than a cell height beyond the top or the
// bottom of the surface cannot reach it and are not drawn.
//
// The reference is one TextOutW per character. Runs of plain characters
// (below U+02B0: no combining marks, no scripts that shape) on one line go
// to one ExtTextOutW whose advances are the differences of the positions:
// each glyph lands at its own position, drawn in the same order, so the
// pixels are the reference's (a test compares both), at a fifth of its cost.
void TextJob::Draw(int yo)
{
    CoreFillBitmap(&s_->bitmap, bg_);
    SetTextColor(s_->dc, fg_);
    TEXTMETRICW tm = {};
    GetTextMetricsW(s_->dc, &tm);
    const long long reach = tm.tmHeight > 0 ? 2LL * tm.tmHeight : 0;
    INT dx[kRun];
    for (int i = 0; i < n_;) {
        const wchar_t c = p_.text[i];
        const POINT at = positions_[i];
        const long long y = (long long)at.y + yo;
        if (c == 10 || c == 13 || at.x == LONG_MIN || y + reach <= 0) {
            ++i;
            continue;
        }
        if (y >= h_ + reach) break; // lines only go down from here
        int count = 1;
        while (!Dib::textOneByOne && count < kRun && i + count < n_ && Batchable(p_.text[i + count - 1]) &&
               Batchable(p_.text[i + count]) && positions_[i + count].x != LONG_MIN &&
               positions_[i + count].y == at.y) {
            dx[count - 1] = positions_[i + count].x - positions_[i + count - 1].x;
            ++count;
        }
        dx[count - 1] = 0;
        if (count == 1) TextOutW(s_->dc, at.x, int(y), &c, 1);
        else ExtTextOutW(s_->dc, at.x, int(y), 0, nullptr, p_.text + i, UINT(count), dx);
        i += count;
    }
    GdiFlush();
}

// Faces: the pixels of the drawing that differ from the background, on a
// copy of the surface that is rotated first when the text is centred both
// ways. Outline: that region changed by the region adjustment (only when an
// outline is drawn). The surface is back to the background afterwards.
// Unrotated, the copy would equal the surface, so the regions are built on
// the surface itself and removed from it again (the copy and its release
// cost more than everything else of this step).
bool TextJob::Regions(bool centred)
{
    BitmapRecord *l = Drawing(centred);
    if (!l) return false;
    regionOnSurface_ = l != &local_;
    ViewSetBitmapRegionColor(l, bg_, VIEW_REGION_NOT_COLOR);
    faces_ = TakeRegion(l);
    if (!faces_) return false;
    if (p_.outlineStyle == PNT_TEXT_OUTLINE_COLOR) {
        ToneAdjustRegion(l, p_.outlineWidth, 1, 1);
        outline_ = TakeRegion(l);
        if (!outline_) return false;
    }
    if (l == &local_) CoreFreeBitmap(&local_);
    else ViewFreeBitmapRegion(l);
    regionOnSurface_ = false;
    CoreFillBitmap(&s_->bitmap, bg_);
    return true;
}

// The drawing as the regions see it: turned about the surface centre into
// local_ when the text is centred both ways, else the surface itself. Null
// when the copy cannot be made.
BitmapRecord *TextJob::Drawing(bool centred)
{
    if (p_.angle == 0 || !centred) return &s_->bitmap;
    if (CoreCopyBitmap(&local_, &s_->bitmap, CORE_BITMAP_RECORD_SIZE) != 1) return nullptr;
    CoreRotateBitmap(&local_, -100 * p_.angle, 0, bg_);
    return &local_;
}

// Whether MaskResult gives what Regions and the paints give: a 24-bit
// surface, faces and outline plain colours or none (a solid brush on 24 bits
// writes its colour exactly), an outline no wider than kMaskOutline, and
// masks ((width + 2) bytes a pixel) within kMaskBytes.
const int kMaskOutline = 16;
const double kMaskBytes = 64.0 * 1024 * 1024;

int MaskOutlineWidth(const PntTextProps &p)
{
    return p.outlineStyle == PNT_TEXT_OUTLINE_COLOR && p.outlineWidth > 0 ? p.outlineWidth : 0;
}

bool TextJob::PaintsByMask() const
{
    const BitmapRecord &b = s_->bitmap;
    const bool faces = p_.faceStyle == PNT_TEXT_FACE_NONE || (p_.faceStyle == PNT_TEXT_FACE_COLOR && !(p_.faceColor >> 24));
    const bool outline = p_.outlineStyle == PNT_TEXT_OUTLINE_NONE ||
                         (p_.outlineWidth <= kMaskOutline && !(p_.outlineColor >> 24));
    const double bytes = double(w_) * h_ * (MaskOutlineWidth(p_) + 2);
    return !Dib::textRegionsByGdi && faces && outline && b.bitsPerPixel == 24 && b.viewPerspective == 1 &&
           w_ > 0 && h_ > 0 && bytes <= kMaskBytes;
}

// Regions, the paints and Result without GDI's region operations, on pixel
// masks: F the pixels of the drawing (rotated as in Regions) that differ
// from the background, G = F grown by the region adjustment's disk (the
// offsets dx² + dy² <= r² + r, cut to the surface; G = F for an outline
// width of 0 or less, whose ring is empty), the outline G - F. The surface
// becomes the background with the faces' colour on F and the outline's on
// G - F; the result is the region of G, of F, or of G - F, as Result would
// give. Only the result region is built (the region builder), where Regions
// builds two and combines three: the same pixels at half the cost or less.
HRGN TextJob::MaskResult(bool centred)
{
    BitmapRecord *l = Drawing(centred);
    if (!l) return nullptr;
    // Locals throughout: the loops' stores could alias members otherwise,
    // which the compiler would reload after every byte.
    const int w = w_, h = h_;
    int drawnStride = 0, stride = 0;
    const BYTE *drawn = CoreGetBits(l, &drawnStride);
    BYTE *bits = CoreGetBits(&s_->bitmap, &stride);
    const int r = MaskOutlineWidth(p_);
    // Rows go through a ring of the 2r + 1 rows around the one painted: for
    // each, F widened by k pixels each way along the row, k = 0..r (k = 0
    // is F); then one row of G and one of the result.
    const int ring = 2 * r + 1;
    const size_t level = size_t(ring) * w;
    // The ring's r + 1 levels, then G's row and the result's.
    const size_t bytes = level * (r + 1) + 2 * size_t(w);
    BYTE *wide = drawn && bits && bytes <= 0xFFFFFFFFu
                     ? static_cast<BYTE *>(CoreAllocMemory(DWORD(bytes), 1, ZAR_HERE))
                     : nullptr;
    ViewRegionBuilder *builder = wide ? ViewBeginRegion() : nullptr;
    if (!builder) {
        if (wide) CoreFreeMemory(wide, ZAR_HERE);
        if (l == &local_) CoreFreeBitmap(&local_);
        return nullptr;
    }
    BYTE *grown = wide + level * (r + 1), *held = grown + w;
    const BYTE bb = GetBValue(bg_), bgreen = GetGValue(bg_), br = GetRValue(bg_);
    // Each pixel's class: 0 background, 1 F, 2 G - F. Its colour and whether
    // the result holds it, by class.
    const bool outlined = p_.outlineStyle == PNT_TEXT_OUTLINE_COLOR;
    const bool facesNone = p_.faceStyle == PNT_TEXT_FACE_NONE;
    const COLORREF color[3] = {bg_, facesNone ? bg_ : p_.faceColor, outlined ? p_.outlineColor : bg_};
    BYTE rgb[3][3];
    for (int c = 0; c < 3; ++c) rgb[c][0] = GetBValue(color[c]), rgb[c][1] = GetGValue(color[c]), rgb[c][2] = GetRValue(color[c]);
    const BYTE holds[3] = {0, BYTE(!(facesNone && outlined)), BYTE(outlined)};
    // Row s of the drawing into the ring, read before any row at or above s
    // - r is painted (unturned, the drawing is the surface itself).
    auto take = [&](int s) {
        const BYTE *p = drawn + ptrdiff_t(s) * drawnStride;
        BYTE *f = wide + size_t(s % ring) * w;
        for (int x = 0; x < w; ++x, p += 3) f[x] = BYTE((p[0] != bb) | (p[1] != bgreen) | (p[2] != br));
        for (int k = 1; k <= r; ++k) {
            const BYTE *from = wide + level * (k - 1) + size_t(s % ring) * w;
            BYTE *to = wide + level * k + size_t(s % ring) * w;
            to[0] = BYTE(from[0] | (w > 1 ? from[1] : 0));
            for (int x = 1; x + 1 < w; ++x) to[x] = BYTE(from[x - 1] | from[x] | from[x + 1]);
            if (w > 1) to[w - 1] = BYTE(from[w - 2] | from[w - 1]);
        }
    };
    for (int s = 0; s < r && s < h; ++s) take(s);
    for (int y = 0; y < h; ++y) {
        if (y + r < h) take(y + r);
        const BYTE *f = wide + size_t(y % ring) * w;
        CoreFillMemory(grown, 0, DWORD(w));
        for (int dy = -r; dy <= r; ++dy) {
            if (y + dy < 0 || y + dy >= h) continue;
            const int half = int(floor(sqrt(double(r) * r + r - double(dy) * dy)));
            const BYTE *from = wide + level * half + size_t((y + dy) % ring) * w;
            for (int x = 0; x < w; ++x) grown[x] |= from[x];
        }
        BYTE *p = bits + ptrdiff_t(y) * stride;
        for (int x = 0; x < w; ++x, p += 3) {
            const int c = f[x] + 2 * (grown[x] & (f[x] ^ 1));
            p[0] = rgb[c][0];
            p[1] = rgb[c][1];
            p[2] = rgb[c][2];
            held[x] = holds[c];
        }
        AddCoverageRow(builder, held, w, 1, y, 0);
    }
    CoreFreeMemory(wide, ZAR_HERE);
    if (l == &local_) CoreFreeBitmap(&local_);
    RestoreDC(s_->dc, saved_);
    saved_ = 0;
    return ViewFinishRegion(builder);
}

// The painted region: outline alone without faces, faces alone without an
// outline, else their union. A new region, the caller's.
HRGN TextJob::Result() const
{
    HRGN result = CoreCreateRectRgn(0, 0, 1, 1, ZAR_HERE);
    if (!result) return nullptr;
    if (p_.faceStyle == PNT_TEXT_FACE_NONE) CombineRgn(result, outline_, nullptr, RGN_COPY);
    else if (p_.outlineStyle == PNT_TEXT_OUTLINE_NONE) CombineRgn(result, faces_, nullptr, RGN_COPY);
    else CombineRgn(result, faces_, outline_, RGN_OR);
    return result;
}

// Antialiased: the drawing's grey levels are the glyphs' coverage F (on the
// rotated copy when the text turns); the outline's coverage is F grown by
// outlineWidth, each pixel the greatest F within that distance (a disk);
// the text covers the greater of the two, faces over the outline in the
// share F of it. The surface gets the faces' style everywhere and the
// outline colour blended in; *coverage_ the text's coverage (tracked, the
// caller's); the result is its non-zero pixels.
HRGN TextJob::SmoothResult(bool centred)
{
    BitmapRecord *l = Drawing(centred);
    if (!l) return nullptr;
    const size_t n = size_t(w_) * h_;
    BYTE *faces = static_cast<BYTE *>(CoreAllocMemory(DWORD(n) + 1, 2, ZAR_HERE));
    if (!faces) return nullptr;
    BYTE *all = faces + n + 1;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) faces[size_t(y) * w_ + x] = GetRValue(CoreGetPixelColor(l, y, x));
    const bool outlined = p_.outlineStyle == PNT_TEXT_OUTLINE_COLOR;
    const int r = outlined && p_.outlineWidth > 0 ? (p_.outlineWidth < w_ + h_ ? p_.outlineWidth : w_ + h_) : 0;
    if (!outlined && p_.faceStyle == PNT_TEXT_FACE_NONE) CoreFillMemory(all, 0, DWORD(n));
    else if (!GrowCoverage(faces, all, w_, h_, r)) {
        CoreFreeMemory(faces, ZAR_HERE);
        return nullptr;
    }
    if (p_.faceStyle == PNT_TEXT_FACE_NONE && outlined) // the outline alone, faces cut out of it
        for (size_t i = 0; i < n; ++i) all[i] = BYTE(all[i] - (faces[i] < all[i] ? faces[i] : all[i]));
    CoreFillBitmap(&s_->bitmap, bg_);
    HRGN whole = CoreCreateRectRgn(0, 0, w_, h_, ZAR_HERE);
    if (whole) {
        if (p_.faceStyle == PNT_TEXT_FACE_COLOR) PaintRegion(s_, whole, p_.faceColor, w_, h_);
        else if (p_.faceStyle == PNT_TEXT_FACE_BITMAP) PaintTiledFaces(s_, whole, p_.faceBitmap, w_, h_);
        CoreDeleteObject(whole, ZAR_HERE);
    }
    const COLORREF line = s_->MapColor(p_.outlineColor);
    for (int y = 0; outlined && y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            const size_t i = size_t(y) * w_ + x;
            const int u = all[i], f = p_.faceStyle == PNT_TEXT_FACE_NONE ? 0 : faces[i];
            if (u == 0 || f >= u) continue;
            const int a = ((u - f) * 255 + u / 2) / u; // the outline's share
            COLORREF d = 0, mixed;
            Dib::GetPixel(s_, y, x, &d);
            if (BlendColor(d, line, a, &mixed)) Dib::SetPixel(s_, y, x, mixed);
        }
    if (l == &local_) CoreFreeBitmap(&local_);
    RestoreDC(s_->dc, saved_);
    saved_ = 0;
    HRGN region = RegionOfCoverage(all, w_, h_, 1, 0, 0);
    BYTE *kept = region ? static_cast<BYTE *>(CoreAllocMemory(DWORD(n) + 1, 1, ZAR_HERE)) : nullptr;
    if (kept) CoreCopyMemory(kept, all, DWORD(n));
    CoreFreeMemory(faces, ZAR_HERE);
    if (!kept) {
        if (region) CoreDeleteObject(region, ZAR_HERE);
        return nullptr;
    }
    *coverage_ = kept;
    return region;
}

} // namespace

bool Dib::textOneByOne = false;
bool Dib::textRegionsByGdi = false;

// The text of props rendered on the surface (see the file's head): the
// painted region in surface coordinates, a tracked region the caller
// deletes, or null: nothing to draw (unusable alignment or outline style,
// both styles none) or, with *failed set, no image, or a window, font,
// region, bitmap or memory block that could not be made. The surface's DC
// state is restored.
HRGN Dib::RenderText(Dib *surface, const PntTextProps *props, bool *failed, BYTE **coverage, TextLayoutMemo *memo,
                     TextLayoutControl *control)
{
    bool failure = true;
    HRGN result = nullptr;
    if (surface && props) {
        TextJob job(surface, *props, coverage, memo, control);
        result = job.Run();
        failure = !result && !job.NothingToDraw();
    }
    if (failed) *failed = failure;
    return result;
}
