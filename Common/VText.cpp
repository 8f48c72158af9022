// VText properties. props is the caller's record as last applied (raw
// colours, the caller's pointers; size 64, mask 0). The tool's own text copy
// is what a get hands out in place of the caller's pointer, and what a
// re-apply passes back in, which SetText then recognises and keeps.
#include "VText.h"

#include <wchar.h>

#include "ToolProps.h"

VText::VText(VPaint *context) : owner(context)
{
    props = EffectiveProps();
    props.mask = 0;
}

VText::~VText()
{
    if (text) CoreFreeMemory(text, ZAR_HERE);
    text = nullptr;
    ReleaseBitmapCopy(faceBitmap);
    ReleaseBitmapCopy(textureBitmap);
}

// Takes a private copy of newText. Null clears the text; the tool's own
// copy keeps it. A string that cannot be read to its end fails and keeps
// the old text; a failed allocation fails and leaves no text.
int VText::SetText(const wchar_t *newText)
{
    if (newText == text) return PNT_SUCCESS;
    if (!newText) {
        CoreFreeMemory(text, ZAR_HERE);
        text = nullptr;
        return PNT_SUCCESS;
    }
    if (IsBadStringPtrW(newText, ~UINT_PTR(0))) return PNT_FAILURE;
    size_t length = wcslen(newText);
    // The new copy is made before the old one goes, so that a string
    // pointing into the old copy is still readable while it is copied.
    wchar_t *copy = length < 0x7FFFFFFFu
                        ? static_cast<wchar_t *>(CoreAllocMemory(DWORD(length + 1), sizeof(wchar_t), ZAR_HERE))
                        : nullptr;
    if (copy) CoreCopyMemory(copy, newText, DWORD((length + 1) * sizeof(wchar_t)));
    if (text) CoreFreeMemory(text, ZAR_HERE);
    text = copy;
    if (!copy) {
        props.text = nullptr;
        return PNT_FAILURE;
    }
    return PNT_SUCCESS;
}

// Fields in a fixed order; a failing field ends the set with the earlier
// ones kept. Mask bits above the transform bit select nothing.
int VText::SetProps(VPaint *context, const RecordIn<PntTextProps> &record)
{
    owner = context;
    const PntTextProps &r = record.r;
    props.size = sizeof(PntTextProps);
    props.mask = 0;

    if (record.Applies(text_field::text)) {
        if (SetText(r.text) != PNT_SUCCESS) return PNT_FAILURE;
        props.text = r.text;
    }
    if (record.Applies(text_field::font)) props.font = font = r.font;
    if (record.Applies(text_field::outlineStyle)) props.outlineStyle = outlineStyle = r.outlineStyle;
    if (record.Applies(text_field::outlineWidth)) props.outlineWidth = outlineWidth = r.outlineWidth;
    if (record.Applies(text_field::outlineColor))
        ApplyColor(owner, outlineColor, props.outlineColor, r.outlineColor);
    if (record.Applies(text_field::faceStyle)) props.faceStyle = faceStyle = r.faceStyle;
    if (record.Applies(text_field::faceColor)) ApplyColor(owner, faceColor, props.faceColor, r.faceColor);
    if (record.Applies(text_field::faceBitmap) &&
        !ApplyBitmap(faceBitmap, props.faceBitmap, r.faceBitmap))
        return PNT_FAILURE;
    if (record.Applies(text_field::alignment)) props.alignment = alignment = r.alignment;
    if (record.Applies(text_field::transparency) &&
        !ApplyTransparency(opacity, props.transparency, r.transparency))
        return PNT_FAILURE;
    if (record.Applies(text_field::textureBitmap) &&
        !ApplyBitmap(textureBitmap, props.textureBitmap, r.textureBitmap))
        return PNT_FAILURE;
    if (record.Applies(text_field::angle)) {
        props.angle = angle = r.angle;
        props.widthScale = widthScale = r.widthScale;
        props.heightScale = heightScale = r.heightScale;
    }
    if (record.Applies(text_field::antialias)) {
        if (record.Refuses(text_field::antialias, r.antialias)) return PNT_FAILURE;
        props.antialias = antialias = r.antialias;
        props.reserved2 = r.reserved2;
    }
    return PNT_SUCCESS;
}

PntTextProps VText::EffectiveProps() const
{
    PntTextProps p = {};
    p.size = sizeof(PntTextProps);
    p.text = text;
    p.font = font;
    p.outlineStyle = outlineStyle;
    p.outlineWidth = outlineWidth;
    p.outlineColor = outlineColor;
    p.faceStyle = faceStyle;
    p.faceColor = faceColor;
    p.faceBitmap = BitmapCopyOrNull(faceBitmap);
    p.alignment = alignment;
    p.transparency = 255 - opacity;
    p.textureBitmap = BitmapCopyOrNull(textureBitmap);
    p.angle = angle;
    p.widthScale = widthScale;
    p.heightScale = heightScale;
    p.antialias = antialias;
    return p;
}
