// The property records' fields, one table per record: the only list of a
// record's fields, read by the tools' setters (which versions and mask bits
// a field belongs to, and the range a set refuses outside), by the record
// copy-out of a get, by the layout checks, by zpaint's statements and by the
// random-call tests. A new field is one row here plus its use.
//
// Records grow by versions, the Win32 way: a version appends fields after
// every field of the one before, and a record's size field says which
// version the host speaks (RecordVersions.h). Rows, in record order:
//   X(version, field, kind, maskBit, low, high, rule, names)
// version  the first record version that has the field
// kind     Int, Dword (compared unsigned), Color, Tolerance (COLORREF
//          layout), Bitmap (BitmapRecord *), Pattern (HBITMAP), Font (HFONT),
//          Text (wide text pointer)
// maskBit  the bit of mask that applies it (several fields may share one)
// low,high the documented range of a number
// rule     Refused: a set outside low..high fails at that field;
//          Kept: any value is stored as given (Zarpaint.h says what painting
//          then does with it); the range is only what makes sense
// names    the named values of the field, for zpaint (None: a plain number)
// size and mask begin every record and have no row.
//
// This header needs only Zarpaint.h, so that the tools of the kit can read
// the same table.
#ifndef ZAR_RECORD_FIELDS_H
#define ZAR_RECORD_FIELDS_H

#include <limits.h>

#include "Zarpaint.h"

// RecordIn::Applies works by mask bit, so rows that share a bit travel together:
// PNT_BRUSH_MASK_TIP applies reserved, tipKind, color, tipBitmap and tipTransparentColor at once,
// and a host that wants to change one of them must fill all five. The same goes for solid with
// hardness, the two tapers, the stabiliser with its amount, and each pen curve with its four
// points words. With mask 0, every field of the record's version applies. Row order matters: a
// version 2 row placed before textureBitmap, or a row whose offset lies before the end of the
// previous one, makes WellLaidOut false.
#define ZAR_BRUSH_TABLE(X)                                                                                  \
    X(1, reserved, Int, PNT_BRUSH_MASK_TIP, INT_MIN, INT_MAX, Kept, None)                                    \
    X(1, tipKind, Int, PNT_BRUSH_MASK_TIP, 0, 1, Kept, TipKinds)                                             \
    X(1, color, Color, PNT_BRUSH_MASK_TIP, 0, 0, Kept, None)                                                 \
    X(1, tipBitmap, Bitmap, PNT_BRUSH_MASK_TIP, 0, 0, Kept, None)                                            \
    X(1, tipTransparentColor, Color, PNT_BRUSH_MASK_TIP, 0, 0, Kept, None)                                   \
    X(1, tipSize, Int, PNT_BRUSH_MASK_SIZE, PNT_BRUSH_TIP_SIZE_MIN, PNT_BRUSH_TIP_SIZE_MAX, Refused, None)   \
    X(1, solid, Int, PNT_BRUSH_MASK_HARDNESS, 0, 1, Kept, None)                                              \
    X(1, hardness, Int, PNT_BRUSH_MASK_HARDNESS, 0, 100, Kept, None)                                         \
    X(1, spacing, Int, PNT_BRUSH_MASK_SPACING, PNT_BRUSH_SPACING_MIN, PNT_BRUSH_SPACING_MAX, Refused, None)  \
    X(1, density, Int, PNT_BRUSH_MASK_DENSITY, PNT_BRUSH_DENSITY_MIN, PNT_BRUSH_DENSITY_MAX, Refused, None)  \
    X(1, transparency, Dword, PNT_BRUSH_MASK_TRANSPARENCY, 0, PNT_TRANSPARENCY_MAX, Refused, None)           \
    X(1, fadeDistance, Dword, PNT_BRUSH_MASK_FADE, 0, PNT_BRUSH_FADE_DISTANCE_MAX, Refused, None)            \
    X(1, textureBitmap, Bitmap, PNT_BRUSH_MASK_TEXTURE, 0, 0, Kept, None)                                             \
    X(2, penSpacing, Dword, PNT_BRUSH_MASK_PEN_SPACING, 0, PNT_PEN_SPACING_MAX, Refused, None)                        \
    X(2, penTaperStart, Dword, PNT_BRUSH_MASK_PEN_TAPER, 0, PNT_PEN_TAPER_MAX, Refused, None)                         \
    X(2, penTaperEnd, Dword, PNT_BRUSH_MASK_PEN_TAPER, 0, PNT_PEN_TAPER_MAX, Refused, None)                           \
    X(2, penStabiliser, Dword, PNT_BRUSH_MASK_PEN_STABILISER, 0, PNT_PEN_STABILISER_STRING, Refused, Stabilisers)     \
    X(2, penStabiliserAmount, Dword, PNT_BRUSH_MASK_PEN_STABILISER, 0, PNT_PEN_STABILISER_AMOUNT_MAX, Refused, None)  \
    X(2, penSpeedScale, Dword, PNT_BRUSH_MASK_PEN_SPEED, 0, PNT_PEN_SPEED_SCALE_MAX, Refused, None)                   \
    X(2, penSizeCurve, Dword, PNT_BRUSH_MASK_PEN_SIZE_CURVE, 0, 0x8FF, Kept, None)                                    \
    X(2, penSizePoints01, Dword, PNT_BRUSH_MASK_PEN_SIZE_CURVE, 0, UINT_MAX, Kept, None)                              \
    X(2, penSizePoints23, Dword, PNT_BRUSH_MASK_PEN_SIZE_CURVE, 0, UINT_MAX, Kept, None)                              \
    X(2, penSizePoints45, Dword, PNT_BRUSH_MASK_PEN_SIZE_CURVE, 0, UINT_MAX, Kept, None)                              \
    X(2, penSizePoints67, Dword, PNT_BRUSH_MASK_PEN_SIZE_CURVE, 0, UINT_MAX, Kept, None)                              \
    X(2, penOpacityCurve, Dword, PNT_BRUSH_MASK_PEN_OPACITY_CURVE, 0, 0x8FF, Kept, None)                              \
    X(2, penOpacityPoints01, Dword, PNT_BRUSH_MASK_PEN_OPACITY_CURVE, 0, UINT_MAX, Kept, None)                        \
    X(2, penOpacityPoints23, Dword, PNT_BRUSH_MASK_PEN_OPACITY_CURVE, 0, UINT_MAX, Kept, None)                        \
    X(2, penOpacityPoints45, Dword, PNT_BRUSH_MASK_PEN_OPACITY_CURVE, 0, UINT_MAX, Kept, None)                        \
    X(2, penOpacityPoints67, Dword, PNT_BRUSH_MASK_PEN_OPACITY_CURVE, 0, UINT_MAX, Kept, None)                        \
    X(2, penHardnessCurve, Dword, PNT_BRUSH_MASK_PEN_HARDNESS_CURVE, 0, 0x8FF, Kept, None)                            \
    X(2, penHardnessPoints01, Dword, PNT_BRUSH_MASK_PEN_HARDNESS_CURVE, 0, UINT_MAX, Kept, None)                      \
    X(2, penHardnessPoints23, Dword, PNT_BRUSH_MASK_PEN_HARDNESS_CURVE, 0, UINT_MAX, Kept, None)                      \
    X(2, penHardnessPoints45, Dword, PNT_BRUSH_MASK_PEN_HARDNESS_CURVE, 0, UINT_MAX, Kept, None)                      \
    X(2, penHardnessPoints67, Dword, PNT_BRUSH_MASK_PEN_HARDNESS_CURVE, 0, UINT_MAX, Kept, None)                      \
    X(2, penSpacingCurve, Dword, PNT_BRUSH_MASK_PEN_SPACING_CURVE, 0, 0x8FF, Kept, None)                              \
    X(2, penSpacingPoints01, Dword, PNT_BRUSH_MASK_PEN_SPACING_CURVE, 0, UINT_MAX, Kept, None)                        \
    X(2, penSpacingPoints23, Dword, PNT_BRUSH_MASK_PEN_SPACING_CURVE, 0, UINT_MAX, Kept, None)                        \
    X(2, penSpacingPoints45, Dword, PNT_BRUSH_MASK_PEN_SPACING_CURVE, 0, UINT_MAX, Kept, None)                        \
    X(2, penSpacingPoints67, Dword, PNT_BRUSH_MASK_PEN_SPACING_CURVE, 0, UINT_MAX, Kept, None)                        \
    X(3, composite, Dword, PNT_BRUSH_MASK_COMPOSITE, 0, PNT_COMPOSITE_ERASE, Refused, Composites)                     \
    X(3, reserved3, Dword, PNT_BRUSH_MASK_COMPOSITE, 0, UINT_MAX, Kept, None)

// Each row names its own mask constant, unlike the grouped rows of the brush. The 0, 0 ranges of
// the Color, Bitmap and Pattern rows are fillers: RecordIn::Refuses looks at the range only when
// the rule is Refused, so switching such a row to Refused without a real range would reject every
// value but 0. For the same reason a borderWidth of 0 is not refused, although its range starts at
// 1. Only transparency and antialias can fail a set on range: antialias 2 is refused. A version 1
// record never applies antialias, even with mask 0, because Applies also compares versions.
#define ZAR_SHAPE_TABLE(X)                                                                                  \
    X(1, interiorStyle, Int, PNT_SHAPE_MASK_INTERIOR_STYLE, 0, 3, Kept, Interiors)                           \
    X(1, interiorColor, Color, PNT_SHAPE_MASK_INTERIOR_COLOR, 0, 0, Kept, None)                              \
    X(1, interiorBitmap, Bitmap, PNT_SHAPE_MASK_INTERIOR_BITMAP, 0, 0, Kept, None)                           \
    X(1, borderStyle, Int, PNT_SHAPE_MASK_BORDER_STYLE, 0, 10, Kept, Borders)                                \
    X(1, borderWidth, Int, PNT_SHAPE_MASK_BORDER_WIDTH, 1, INT_MAX, Kept, None)                              \
    X(1, borderBrushKind, Int, PNT_SHAPE_MASK_BORDER_BRUSH, 0, 1, Kept, BorderBrushes)                       \
    X(1, borderColor, Color, PNT_SHAPE_MASK_BORDER_COLOR, 0, 0, Kept, None)                                  \
    X(1, borderPattern, Pattern, PNT_SHAPE_MASK_BORDER_PATTERN, 0, 0, Kept, None)                            \
    X(1, gradientStyle, Dword, PNT_SHAPE_MASK_GRADIENT_STYLE, 0, UINT_MAX, Kept, None)                       \
    X(1, gradientStartColor, Color, PNT_SHAPE_MASK_GRADIENT_START, 0, 0, Kept, None)                         \
    X(1, gradientEndColor, Color, PNT_SHAPE_MASK_GRADIENT_END, 0, 0, Kept, None)                             \
    X(1, gradientSteps, Dword, PNT_SHAPE_MASK_GRADIENT_STEPS, 0, UINT_MAX, Kept, None)                       \
    X(1, borderPenStyle, Flags, PNT_SHAPE_MASK_BORDER_PEN, 0, UINT_MAX, Kept, PenStyles)                     \
    X(1, cornerWidth, Int, PNT_SHAPE_MASK_CORNER_WIDTH, INT_MIN, INT_MAX, Kept, None)                        \
    X(1, cornerHeight, Int, PNT_SHAPE_MASK_CORNER_HEIGHT, INT_MIN, INT_MAX, Kept, None)                      \
    X(1, transparency, Dword, PNT_SHAPE_MASK_TRANSPARENCY, 0, PNT_TRANSPARENCY_MAX, Refused, None)           \
    X(1, textureBitmap, Bitmap, PNT_SHAPE_MASK_TEXTURE, 0, 0, Kept, None)                                    \
    X(2, antialias, Int, PNT_SHAPE_MASK_ANTIALIAS, 0, 1, Refused, None)

// The size field decides how far down this table a record reaches. With PNT_REGION_PROPS_SIZE_V2,
// ReadRecord copies the bytes up to that size and leaves the later fields zero, and Applies turns
// alphaTolerance down, so that zero is not mistaken for a setting. With the version 3 size,
// alphaTolerance 255 is in range and 256 is refused. grow is Int because its range runs below
// zero: read as unsigned, -1 would become 4294967295. reserved3 shares the bit of alphaTolerance
// but is Kept, so whatever a host leaves there cannot fail the set, and a version 3 CopyRecordOut
// hands it back like any other field.
#define ZAR_REGION_TABLE(X)                                                                                 \
    X(1, upperTolerance, Tolerance, PNT_REGION_MASK_UPPER_TOLERANCE, 0, 0, Kept, None)                       \
    X(1, lowerTolerance, Tolerance, PNT_REGION_MASK_LOWER_TOLERANCE, 0, 0, Kept, None)                       \
    X(1, cornerWidth, Int, PNT_REGION_MASK_CORNER_WIDTH, INT_MIN, INT_MAX, Kept, None)                       \
    X(1, cornerHeight, Int, PNT_REGION_MASK_CORNER_HEIGHT, INT_MIN, INT_MAX, Kept, None)                     \
    X(2, gapSize, Int, PNT_REGION_MASK_GAP_SIZE, 0, PNT_GAP_SIZE_MAX, Refused, None)                         \
    X(2, grow, Int, PNT_REGION_MASK_GROW, -PNT_FILL_GROW_MAX, PNT_FILL_GROW_MAX, Refused, None)              \
    X(2, referenceBitmap, Bitmap, PNT_REGION_MASK_REFERENCE, 0, 0, Kept, None)                               \
    X(3, alphaTolerance, Dword, PNT_REGION_MASK_ALPHA_TOLERANCE, 0, 255, Refused, None)                      \
    X(3, reserved3, Dword, PNT_REGION_MASK_ALPHA_TOLERANCE, 0, UINT_MAX, Kept, None)

// The field names also become the constants in fill_field, built with offsetof, so a member
// renamed in PntFillProps must be renamed here too. gradientStyle and gradientSteps are Int in
// this record but Dword in the shape table, so rows cannot simply be copied between the two. The
// range of lineArt ends at its two flags ORed together, and InRange compares the value as one
// number, not bit by bit: a new, higher flag must join that OR, or a set using it is refused. With
// the version 2 size and mask 0, a set applies everything down to referenceBitmap and stops before
// composite.
#define ZAR_FILL_TABLE(X)                                                                                   \
    X(1, fillStyle, Int, PNT_FILL_MASK_STYLE, 0, 2, Kept, FillStyles)                                        \
    X(1, fillColor, Color, PNT_FILL_MASK_COLOR, 0, 0, Kept, None)                                            \
    X(1, fillBitmap, Bitmap, PNT_FILL_MASK_BITMAP, 0, 0, Kept, None)                                         \
    X(1, gradientStyle, Int, PNT_FILL_MASK_GRADIENT_STYLE, INT_MIN, INT_MAX, Kept, None)                     \
    X(1, gradientStartColor, Color, PNT_FILL_MASK_GRADIENT_START, 0, 0, Kept, None)                          \
    X(1, gradientEndColor, Color, PNT_FILL_MASK_GRADIENT_END, 0, 0, Kept, None)                              \
    X(1, gradientSteps, Int, PNT_FILL_MASK_GRADIENT_STEPS, INT_MIN, INT_MAX, Kept, None)                     \
    X(1, upperTolerance, Tolerance, PNT_FILL_MASK_UPPER_TOLERANCE, 0, 0, Kept, None)                         \
    X(1, lowerTolerance, Tolerance, PNT_FILL_MASK_LOWER_TOLERANCE, 0, 0, Kept, None)                         \
    X(1, transparency, Dword, PNT_FILL_MASK_TRANSPARENCY, 0, PNT_TRANSPARENCY_MAX, Refused, None)            \
    X(1, textureBitmap, Bitmap, PNT_FILL_MASK_TEXTURE, 0, 0, Kept, None)                                     \
    X(2, gapSize, Int, PNT_FILL_MASK_GAP_SIZE, 0, PNT_GAP_SIZE_MAX, Refused, None)                           \
    X(2, lineArt, Flags, PNT_FILL_MASK_LINE_ART, 0, PNT_FILL_SOFT_EDGE | PNT_FILL_GROW_UNDER_LINES, Refused, LineArtFlags) \
    X(2, grow, Int, PNT_FILL_MASK_GROW, -PNT_FILL_GROW_MAX, PNT_FILL_GROW_MAX, Refused, None)                 \
    X(2, feather, Int, PNT_FILL_MASK_FEATHER, 0, PNT_FILL_FEATHER_MAX, Refused, None)                        \
    X(2, referenceBitmap, Bitmap, PNT_FILL_MASK_REFERENCE, 0, 0, Kept, None)                                 \
    X(3, composite, Dword, PNT_FILL_MASK_COMPOSITE, 0, PNT_COMPOSITE_ERASE, Refused, Composites)             \
    X(3, alphaTolerance, Dword, PNT_FILL_MASK_ALPHA_TOLERANCE, 0, 255, Refused, None)

// angle, widthScale and heightScale share PNT_TEXT_MASK_TRANSFORM, so a host that sets only the
// angle must still fill both scales, or whatever its record holds there is applied as well. text
// and font are copied by CopyRecordOut as plain member values: a get hands out the pointer and the
// handle, not a copy of the characters or the font. Only transparency and antialias can fail a set
// on range; an alignment of 0x40, just above its 0x3F, is Kept and passes. reserved2 goes with the
// bit of antialias and, being Kept, never causes a refusal.
#define ZAR_TEXT_TABLE(X)                                                                                   \
    X(1, text, Text, PNT_TEXT_MASK_TEXT, 0, 0, Kept, None)                                                   \
    X(1, font, Font, PNT_TEXT_MASK_FONT, 0, 0, Kept, None)                                                   \
    X(1, outlineStyle, Int, PNT_TEXT_MASK_OUTLINE_STYLE, 0, 1, Kept, Outlines)                               \
    X(1, outlineWidth, Int, PNT_TEXT_MASK_OUTLINE_WIDTH, INT_MIN, INT_MAX, Kept, None)                       \
    X(1, outlineColor, Color, PNT_TEXT_MASK_OUTLINE_COLOR, 0, 0, Kept, None)                                 \
    X(1, faceStyle, Int, PNT_TEXT_MASK_FACE_STYLE, 0, 2, Kept, Faces)                                        \
    X(1, faceColor, Color, PNT_TEXT_MASK_FACE_COLOR, 0, 0, Kept, None)                                       \
    X(1, faceBitmap, Bitmap, PNT_TEXT_MASK_FACE_BITMAP, 0, 0, Kept, None)                                    \
    X(1, alignment, Flags, PNT_TEXT_MASK_ALIGNMENT, 0, 0x3F, Kept, Alignments)                               \
    X(1, transparency, Dword, PNT_TEXT_MASK_TRANSPARENCY, 0, PNT_TRANSPARENCY_MAX, Refused, None)            \
    X(1, textureBitmap, Bitmap, PNT_TEXT_MASK_TEXTURE, 0, 0, Kept, None)                                     \
    X(1, angle, Int, PNT_TEXT_MASK_TRANSFORM, INT_MIN, INT_MAX, Kept, None)                                  \
    X(1, widthScale, Int, PNT_TEXT_MASK_TRANSFORM, INT_MIN, INT_MAX, Kept, None)                             \
    X(1, heightScale, Int, PNT_TEXT_MASK_TRANSFORM, INT_MIN, INT_MAX, Kept, None)                            \
    X(2, antialias, Int, PNT_TEXT_MASK_ANTIALIAS, 0, 1, Refused, None)                                       \
    X(2, reserved2, Int, PNT_TEXT_MASK_ANTIALIAS, INT_MIN, INT_MAX, Kept, None)

#endif
