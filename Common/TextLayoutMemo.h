// TextLayoutMemo — the last text layout a text tool made, kept so that the
// same text laid out again needs no edit control. The control's layout of a
// paragraph costs several times GDI's whole DrawTextW of it, and a host
// stamping one text at several places asks for the same layout each time.
//
// A layout is a function of the text, the font the renderer made (its whole
// LOGFONT, scales and quality included, and what the font mapper made of it:
// the face and metrics it chose, which fonts installed meanwhile can change),
// the surface's width and height and the alignment bits: the memo holds
// those and what the layout gave (each
// character's position, LONG_MIN x where none, and the vertical offset), and
// answers only for an exact match of all of them. DibText.cpp fills and reads
// it; the tool that owns it frees it.
#ifndef ZAR_TEXT_LAYOUT_MEMO_H
#define ZAR_TEXT_LAYOUT_MEMO_H

#include <windows.h>

#include "Zarcore.h"

// The font a layout used, compared byte for byte (zeroed before it is filled).
struct TextLayoutFont {
    LOGFONTW logical;
    TEXTMETRICW metrics;
    wchar_t face[LF_FACESIZE];
};

struct TextLayoutMemo {
    wchar_t *text = nullptr; // own copy, count characters
    int count = 0;
    TextLayoutFont font = {};
    int width = 0, height = 0;
    DWORD alignment = 0; // the alignment bits the layout read (0x3F)
    POINT *positions = nullptr; // count entries, own
    int yo = 0;

    TextLayoutMemo() = default;
    TextLayoutMemo(const TextLayoutMemo &) = delete;
    TextLayoutMemo &operator=(const TextLayoutMemo &) = delete;
    ~TextLayoutMemo() { Clear(); }

    void Clear()
    {
        if (text) CoreFreeMemory(text, ZAR_HERE);
        if (positions) CoreFreeMemory(positions, ZAR_HERE);
        text = nullptr;
        positions = nullptr;
        count = 0;
    }

    bool Matches(const wchar_t *t, int n, const TextLayoutFont &lf, int w, int h, DWORD align) const
    {
        return positions && n == count && w == width && h == height && (align & 0x3F) == alignment &&
               memcmp(&lf, &font, sizeof lf) == 0 && memcmp(t, text, size_t(n) * sizeof(wchar_t)) == 0;
    }

    // Takes positions (count n, CoreAllocMemory) over; frees them instead
    // when the text cannot be copied, leaving the memo empty.
    void Keep(const wchar_t *t, int n, const TextLayoutFont &lf, int w, int h, DWORD align, POINT *at, int offset)
    {
        Clear();
        wchar_t *copy = static_cast<wchar_t *>(CoreAllocMemory(DWORD(n) + 1, sizeof(wchar_t), ZAR_HERE));
        if (!copy) {
            CoreFreeMemory(at, ZAR_HERE);
            return;
        }
        CoreCopyMemory(copy, t, DWORD(n) * sizeof(wchar_t));
        text = copy;
        positions = at;
        count = n;
        font = lf;
        width = w;
        height = h;
        alignment = align & 0x3F;
        yo = offset;
    }
};

#endif
