// VText — the text tool: the string (its own copy), the font, face and
// outline styles, alignment, transform, transparency and texture.
#ifndef ZAR_VTEXT_H
#define ZAR_VTEXT_H

#include "RecordVersion.h"
#include "TextLayoutControl.h"
#include "TextLayoutMemo.h"
#include "VPaint.h"

struct VText {
    wchar_t *text = nullptr; // own copy, CoreAllocMemory
    HFONT font = nullptr;    // host's, not owned
    int outlineStyle = PNT_TEXT_OUTLINE_COLOR;
    int outlineWidth = 1;
    COLORREF outlineColor = 0;
    int faceStyle = PNT_TEXT_FACE_COLOR;
    COLORREF faceColor = 0xFFFFFF;
    BitmapRecord faceBitmap = {};
    DWORD alignment = 0x12;
    int opacity = 255;
    BitmapRecord textureBitmap = {};
    int angle = 0;
    int widthScale = 100;
    int heightScale = 100;
    int antialias = PNT_ANTIALIAS_OFF;
    VPaint *owner = nullptr;
    PntTextProps props = {};
    TextLayoutMemo layout; // the last text laid out, for the next call
    TextLayoutControl layoutControl; // the edit control that lays texts out

    explicit VText(VPaint *context);
    ~VText();
    int SetProps(VPaint *context, const RecordIn<PntTextProps> &record);
    int SetText(const wchar_t *newText);
    PntTextProps EffectiveProps() const;

    // Export V_PntApplyText (VTextRender.cpp).
    static int ApplyText(VPaint *ctx, HDC hdc, RECT *rect);
    // The text drawn into rect (target coordinates) of the call's target.
    int Apply(const PaintTarget &target, RECT rect);
};

#endif
