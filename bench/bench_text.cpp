// Text figures: V_PntApplyText of a 500-character paragraph in 16-pixel
// DejaVu Sans into a 400 x 300 rectangle of a 24-bit target bitmap, default
// styles (white faces, black outline of width 1, opaque), with a display DC
// that the library repaints — and, as the peer in the same process, what a
// host does with GDI alone for the same paragraph: DrawTextW with
// DT_WORDBREAK into a copy of the rectangle, AlphaBlend of it back into the
// target, and a blit of the rectangle to the display. Pairs run back to back
// (ours, peer, ...). The same paragraph every call, as a host stamping one
// text does: the library lays it out once and takes the layout from its memo
// afterwards. text-paragraph-new: two paragraphs in turn (the second the
// first with its first word moved to the end), so every call is laid out
// anew by the edit control the handle keeps; ours includes setting the text.
//
// Where the time goes: the renderer (Dib::RenderText) timed alone, the
// export's time beyond it (surfaces, blend, write-back and the two repaints
// of the display), and the renderer's steps repeated on their own with the
// same calls and sizes — an edit window made and destroyed (what a layout
// costs more on a thread other than the one that keeps the control), the layout
// (text handed over, 500 positions read), the glyphs (one ExtTextOutW per
// run of a line), the regions by GDI (faces from colour, outline by the
// region adjustment, both read back: the reference of the masks the
// renderer paints plain styles through). The rest of the renderer is the
// font made twice, the surface filled twice, the masks and the region of
// the result.
#include "BenchSupport.h"

#include <string>

#include "Dib.h"
#include "TextLayoutControl.h"
#include "TextLayoutMemo.h"
#include "Zarcore.h"
#include "Zarpaint.h"
#include "Zartone.h"
#include "Zarview.h"

namespace {

const int kW = 400, kH = 300;
const RECT kRect = {40, 30, 40 + kW, 30 + kH};

using bench::Fail;

std::wstring Paragraph()
{
    const wchar_t *words[] = {L"the",    L"quick", L"brown",   L"fox",   L"jumps", L"over",   L"a",
                              L"lazy",   L"dog",   L"while",   L"seven", L"wide",  L"zebras", L"paint",
                              L"golden", L"text",  L"blocks,", L"and",   L"then",  L"rest."};
    std::wstring text;
    unsigned rng = 7;
    while (text.size() < 500) {
        rng = rng * 1664525u + 1013904223u;
        if (!text.empty()) text += L' ';
        text += words[(rng >> 16) % (sizeof words / sizeof *words)];
    }
    text.resize(500);
    return text;
}

struct Canvas {
    BitmapRecord target = {}, display = {};
    HDC targetDC = nullptr, displayDC = nullptr;
    bool Make()
    {
        const int w = kRect.right + 40, h = kRect.bottom + 30;
        if (CoreCreateBitmap(&target, CORE_BITMAP_RECORD_SIZE, 1, w, h, 24, 1, nullptr, 1, nullptr, 0) != 1) return false;
        if (CoreCreateBitmap(&display, CORE_BITMAP_RECORD_SIZE, 1, w, h, 24, 1, nullptr, 1, nullptr, 0) != 1) return false;
        CoreFillBitmap(&target, RGB(90, 120, 160));
        targetDC = CoreCreateBitmapDC(&target);
        displayDC = CoreCreateBitmapDC(&display);
        return targetDC && displayDC;
    }
    ~Canvas()
    {
        if (targetDC) CoreDeleteBitmapDC(targetDC);
        if (displayDC) CoreDeleteBitmapDC(displayDC);
        CoreFreeBitmap(&target);
        CoreFreeBitmap(&display);
    }
};

// The peer: GDI's own word-wrapped text over a copy of the rectangle,
// blended back and shown.
struct Peer {
    HDC copyDC = nullptr;
    HBITMAP copy = nullptr, old = nullptr;
    bool Make(HDC like)
    {
        copyDC = CreateCompatibleDC(like);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kW;
        bi.bmiHeader.biHeight = -kH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        copy = CreateDIBSection(copyDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!copyDC || !copy) return false;
        old = static_cast<HBITMAP>(SelectObject(copyDC, copy));
        SetBkMode(copyDC, TRANSPARENT);
        SetTextColor(copyDC, RGB(255, 255, 255));
        return true;
    }
    void Run(const Canvas &c, HFONT font, const std::wstring &text)
    {
        BitBlt(copyDC, 0, 0, kW, kH, c.targetDC, kRect.left, kRect.top, SRCCOPY);
        HGDIOBJ was = SelectObject(copyDC, font);
        RECT r = {0, 0, kW, kH};
        DrawTextW(copyDC, text.c_str(), int(text.size()), &r, DT_WORDBREAK | DT_CENTER);
        SelectObject(copyDC, was);
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, 0};
        AlphaBlend(c.targetDC, kRect.left, kRect.top, kW, kH, copyDC, 0, 0, kW, kH, blend);
        BitBlt(c.displayDC, kRect.left, kRect.top, kW, kH, c.targetDC, kRect.left, kRect.top, SRCCOPY);
        GdiFlush();
    }
    ~Peer()
    {
        if (copyDC && old) SelectObject(copyDC, old);
        if (copy) DeleteObject(copy);
        if (copyDC) DeleteDC(copyDC);
    }
};

// ---- The renderer's steps on their own ------------------------------------

void WindowStep(HFONT font)
{
    HWND w = CoreCreateWindowEx(WS_EX_TRANSPARENT, L"edit", nullptr, WS_POPUP | ES_MULTILINE | ES_CENTER, 0, 0, kW,
                                kH, nullptr, nullptr, nullptr, nullptr, ZAR_HERE);
    SendMessageW(w, WM_SETFONT, WPARAM(font), FALSE);
    CoreDestroyWindow(w, ZAR_HERE);
}

struct Steps {
    HWND window = nullptr;
    Dib surface = {};
    std::vector<POINT> at;
    bool Make(HFONT font, const std::wstring &text)
    {
        window = CoreCreateWindowEx(WS_EX_TRANSPARENT, L"edit", nullptr, WS_POPUP | ES_MULTILINE | ES_CENTER, 0, 0,
                                    kW, kH, nullptr, nullptr, nullptr, nullptr, ZAR_HERE);
        if (!window || !Dib::Create(&surface, nullptr, kW, kH, nullptr, nullptr)) return false;
        SendMessageW(window, WM_SETFONT, WPARAM(font), FALSE);
        SelectObject(surface.dc, font);
        SetBkMode(surface.dc, TRANSPARENT);
        SetTextColor(surface.dc, RGB(255, 255, 255));
        at.resize(text.size());
        return true;
    }
    void Layout(const std::wstring &text)
    {
        SetWindowTextW(window, text.c_str());
        for (size_t i = 0; i < text.size(); ++i) {
            LRESULT a = SendMessageW(window, EM_POSFROMCHAR, WPARAM(i), 0);
            at[i] = {LOWORD(a), HIWORD(a)};
        }
    }
    // As the renderer draws them: one ExtTextOutW per run of a line, the
    // advances taken from the positions.
    void Glyphs(const std::wstring &text)
    {
        CoreFillBitmap(&surface.bitmap, 0);
        std::vector<INT> dx(text.size());
        for (size_t i = 0; i < text.size();) {
            size_t j = i + 1;
            while (j < text.size() && at[j].y == at[i].y) {
                dx[j - 1 - i] = at[j].x - at[j - 1].x;
                ++j;
            }
            dx[j - 1 - i] = 0;
            ExtTextOutW(surface.dc, at[i].x, at[i].y + 55, 0, nullptr, &text[i], UINT(j - i), dx.data());
            i = j;
        }
        GdiFlush();
    }
    void Regions()
    {
        BitmapRecord local = {};
        CoreCopyBitmap(&local, &surface.bitmap, CORE_BITMAP_RECORD_SIZE);
        ViewSetBitmapRegionColor(&local, 0, VIEW_REGION_NOT_COLOR);
        HRGN faces = nullptr, outline = nullptr;
        ViewGetBitmapRegionHandle(&local, nullptr, &faces);
        ToneAdjustRegion(&local, 1, 1, 1);
        ViewGetBitmapRegionHandle(&local, nullptr, &outline);
        CoreFreeBitmap(&local);
        if (faces) CoreDeleteObject(faces, ZAR_HERE);
        if (outline) CoreDeleteObject(outline, ZAR_HERE);
    }
    ~Steps()
    {
        if (window) CoreDestroyWindow(window, ZAR_HERE);
        Dib::Free(&surface);
    }
};

} // namespace

int main()
{
    const std::wstring text = Paragraph();
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                             L"DejaVu Sans");
    if (!font) return Fail("no font");
    Canvas canvas;
    if (!canvas.Make()) return Fail("cannot make the bitmaps");
    PaintHandle *h = nullptr;
    if (V_PntInit(&h) != PNT_SUCCESS || V_PntSetMetrics(h, 0, &canvas.target, nullptr) != PNT_SUCCESS)
        return Fail("cannot make the paint handle");
    PntTextProps props = {};
    props.size = sizeof props;
    V_PntGetProperty(h, PntGroupText, &props);
    props.mask = PNT_TEXT_MASK_TEXT | PNT_TEXT_MASK_FONT;
    props.text = text.c_str();
    props.font = font;
    if (V_PntSetProperty(h, PntGroupText, &props) != PNT_SUCCESS) return Fail("cannot set the text");
    Peer peer;
    if (!peer.Make(canvas.targetDC)) return Fail("cannot make the peer's copy");

    int status = PNT_SUCCESS;
    auto ours = [&] {
        RECT r = kRect;
        status = V_PntApplyText(h, canvas.displayDC, &r);
    };
    auto theirs = [&] { peer.Run(canvas, font, text); };
    const bench::PairRatios ratio = bench::Interleaved(ours, theirs, 11, 1);
    if (status != PNT_SUCCESS) return Fail("V_PntApplyText failed");
    bench::Figure("text-paragraph", ratio.oursMs, "ms");
    bench::Figure("text-paragraph DrawTextW peer", ratio.peerMs, "ms");
    bench::PairRatio("text-paragraph", "DrawTextW", ratio);

    const std::wstring other = text.substr(text.find(L' ') + 1) + L' ' + text.substr(0, text.find(L' '));
    const std::wstring *texts[2] = {&text, &other};
    int turn = 0, peerTurn = 0;
    auto oursNew = [&] {
        PntTextProps p = props;
        p.mask = PNT_TEXT_MASK_TEXT;
        p.text = texts[turn++ & 1]->c_str();
        RECT r = kRect;
        if (V_PntSetProperty(h, PntGroupText, &p) != PNT_SUCCESS) status = PNT_FAILURE;
        else status = V_PntApplyText(h, canvas.displayDC, &r);
    };
    auto theirsNew = [&] { peer.Run(canvas, font, *texts[peerTurn++ & 1]); };
    const bench::PairRatios fresh = bench::Interleaved(oursNew, theirsNew, 11, 1);
    if (status != PNT_SUCCESS) return Fail("V_PntApplyText of a new text failed");
    bench::Figure("text-paragraph-new", fresh.oursMs, "ms");
    bench::Figure("text-paragraph-new DrawTextW peer", fresh.peerMs, "ms");
    bench::PairRatio("text-paragraph-new", "DrawTextW", fresh);
    props.text = text.c_str();
    V_PntSetProperty(h, PntGroupText, &props);

    // The renderer alone, on a surface of the rectangle's size.
    Dib surface = {};
    if (!Dib::Create(&surface, nullptr, kW, kH, nullptr, nullptr)) return Fail("cannot make a surface");
    PntTextProps all = props;
    V_PntGetProperty(h, PntGroupText, &all);
    TextLayoutMemo memo;
    TextLayoutControl control;
    const double render = bench::MedianMs([&] {
        HRGN r = Dib::RenderText(&surface, &all, nullptr, nullptr, &memo, &control);
        if (r) CoreDeleteObject(r, ZAR_HERE);
    });
    const double renderNew = bench::MedianMs([&] {
        HRGN r = Dib::RenderText(&surface, &all, nullptr, nullptr, nullptr, &control);
        if (r) CoreDeleteObject(r, ZAR_HERE);
    });
    control.Release();
    Dib::Free(&surface);
    bench::Figure("text-paragraph render (Dib::RenderText, layout remembered)", render, "ms");
    bench::Figure("text-paragraph-new render (Dib::RenderText, laid out anew by a kept control)", renderNew, "ms");
    bench::Figure("text-paragraph beyond render (surfaces, blend, write-back, repaints)", ratio.oursMs - render,
                  "ms");

    Steps steps;
    if (!steps.Make(font, text)) return Fail("cannot make the steps' window");
    bench::Figure("text-paragraph step window", bench::MedianMs([&] { WindowStep(font); }), "ms");
    bench::Figure("text-paragraph step layout", bench::MedianMs([&] { steps.Layout(text); }), "ms");
    bench::Figure("text-paragraph step glyphs", bench::MedianMs([&] { steps.Glyphs(text); }), "ms");
    bench::Figure("text-paragraph step regions by GDI", bench::MedianMs([&] { steps.Regions(); }), "ms");

    V_PntFree(h);
    DeleteObject(font);
    return 0;
}
