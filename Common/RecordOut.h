// Records handed to the host: every field copied, every byte between them
// zero. On x64 the records have padding after 4-byte fields that precede
// pointers; the stored records' padding holds whatever the host's or the
// library's own copies left there, and it must neither reach the host (it
// may be stack bytes) nor make two equal records compare unequal.
#ifndef ZAR_RECORD_OUT_H
#define ZAR_RECORD_OUT_H

#include <cstring>

#include "Zarpaint.h"

#define ZAR_BRUSH_FIELDS(X)                                                                                  \
    X(size) X(mask) X(reserved) X(tipKind) X(color) X(tipBitmap) X(tipTransparentColor) X(tipSize) X(solid) \
    X(hardness) X(spacing) X(density) X(transparency) X(fadeDistance) X(textureBitmap)
#define ZAR_SHAPE_FIELDS(X)                                                                                  \
    X(size) X(mask) X(interiorStyle) X(interiorColor) X(interiorBitmap) X(borderStyle) X(borderWidth)        \
    X(borderBrushKind) X(borderColor) X(borderPattern) X(gradientStyle) X(gradientStartColor)                \
    X(gradientEndColor) X(gradientSteps) X(borderPenStyle) X(cornerWidth) X(cornerHeight) X(transparency)    \
    X(textureBitmap)
#define ZAR_REGION_FIELDS(X) X(size) X(mask) X(upperTolerance) X(lowerTolerance) X(cornerWidth) X(cornerHeight)
#define ZAR_FILL_FIELDS(X)                                                                                   \
    X(size) X(mask) X(fillStyle) X(fillColor) X(fillBitmap) X(gradientStyle) X(gradientStartColor)           \
    X(gradientEndColor) X(gradientSteps) X(upperTolerance) X(lowerTolerance) X(transparency) X(textureBitmap)
#define ZAR_TEXT_FIELDS(X)                                                                                   \
    X(size) X(mask) X(text) X(font) X(outlineStyle) X(outlineWidth) X(outlineColor) X(faceStyle) X(faceColor) \
    X(faceBitmap) X(alignment) X(transparency) X(textureBitmap) X(angle) X(widthScale) X(heightScale)

#define ZAR_COPY_FIELD(f) out->f = in.f;
#define ZAR_RECORD_OUT(Record, FIELDS)                                                                       \
    inline void CopyRecordOut(void *record, const Record &in)                                                \
    {                                                                                                        \
        std::memset(record, 0, sizeof(Record));                                                              \
        Record *out = static_cast<Record *>(record);                                                         \
        FIELDS(ZAR_COPY_FIELD)                                                                               \
    }
ZAR_RECORD_OUT(PntBrushProps, ZAR_BRUSH_FIELDS)
ZAR_RECORD_OUT(PntShapeProps, ZAR_SHAPE_FIELDS)
ZAR_RECORD_OUT(PntRegionProps, ZAR_REGION_FIELDS)
ZAR_RECORD_OUT(PntFillProps, ZAR_FILL_FIELDS)
ZAR_RECORD_OUT(PntTextProps, ZAR_TEXT_FIELDS)
#undef ZAR_RECORD_OUT
#undef ZAR_COPY_FIELD

#endif
