// The records and the handle are the interface: their sizes and the offsets
// of every field whose place depends on the pointer size, checked here for
// each architecture (x86 | x64) so that a change to a declaration cannot
// silently move a field under a host compiled against an older header.
#include <cstddef>

#include "PaintHandle.h"
#include "Zarpaint.h"

namespace {
// Taken from the pointer size, not a platform macro, so any target with 8-byte pointers checks
// against the x64 column.
constexpr bool kX64 = sizeof(void *) == 8;
// Must stay constexpr, since the static_asserts below need constant expressions. Offsets given
// without it have to hold on both architectures.
constexpr size_t Arch(size_t x86, size_t x64) { return kX64 ? x64 : x86; }
} // namespace

// Without this, another pointer size would be measured against the x86 column.
static_assert(sizeof(void *) == 4 || sizeof(void *) == 8, "x86 or x64");
static_assert(sizeof(PaintHandle) == Arch(12, 16) && offsetof(PaintHandle, tag) == 4 &&
                  offsetof(PaintHandle, context) == 8,
              "handle layout");
// The x64 shift grows with each pointer-sized field: colorTable moves flags by 4 (36 to 40), then
// flags would end at 44 and pixels is aligned up to 48, a shift of 8. From storageSerial on it
// stays 24, as the sizes show (168 + 24 = 192).
static_assert(sizeof(BitmapRecord) == Arch(168, 192) && offsetof(BitmapRecord, colorTable) == 32 &&
                  offsetof(BitmapRecord, flags) == Arch(36, 40) && offsetof(BitmapRecord, pixels) == Arch(40, 48) &&
                  offsetof(BitmapRecord, section) == Arch(44, 56) &&
                  offsetof(BitmapRecord, viewPerspective) == Arch(48, 64) &&
                  offsetof(BitmapRecord, region) == Arch(52, 72) &&
                  offsetof(BitmapRecord, storageSerial) == Arch(64, 88),
              "bitmap record layout");
// No pointer-sized field here, so one layout serves both architectures.
static_assert(sizeof(PntTransform) == 12 && offsetof(PntTransform, offsetY) == 8, "transform layout");
// tipBitmap would fall at 20 but needs 8-byte alignment on x64, so 4 bytes of padding precede it.
static_assert(sizeof(PntBrushProps) == Arch(60, 72) && offsetof(PntBrushProps, tipBitmap) == Arch(20, 24) &&
                  offsetof(PntBrushProps, tipTransparentColor) == Arch(24, 32) &&
                  offsetof(PntBrushProps, fadeDistance) == Arch(52, 60) &&
                  offsetof(PntBrushProps, textureBitmap) == Arch(56, 64),
              "brush record layout");
static_assert(sizeof(PntShapeProps) == Arch(76, 88) && offsetof(PntShapeProps, interiorBitmap) == 16 &&
                  offsetof(PntShapeProps, borderStyle) == Arch(20, 24) &&
                  offsetof(PntShapeProps, borderPattern) == Arch(36, 40) &&
                  offsetof(PntShapeProps, gradientStyle) == Arch(40, 48) &&
                  offsetof(PntShapeProps, transparency) == Arch(68, 76) &&
                  offsetof(PntShapeProps, textureBitmap) == Arch(72, 80),
              "shape record layout");
static_assert(sizeof(PntRegionProps) == 24 && offsetof(PntRegionProps, cornerHeight) == 20, "region record layout");
// On x64 transparency ends at 52, so textureBitmap is padded to 56 and ends the record at 64.
static_assert(sizeof(PntFillProps) == Arch(52, 64) && offsetof(PntFillProps, fillBitmap) == 16 &&
                  offsetof(PntFillProps, gradientStyle) == Arch(20, 24) &&
                  offsetof(PntFillProps, transparency) == Arch(44, 48) &&
                  offsetof(PntFillProps, textureBitmap) == Arch(48, 56),
              "fill record layout");
// On x64 heightScale ends at 84, and tail padding rounds the size up to 88, a multiple of the
// pointer alignment.
static_assert(sizeof(PntTextProps) == Arch(64, 88) && offsetof(PntTextProps, text) == 8 &&
                  offsetof(PntTextProps, font) == Arch(12, 16) && offsetof(PntTextProps, outlineStyle) == Arch(16, 24) &&
                  offsetof(PntTextProps, faceBitmap) == Arch(36, 48) &&
                  offsetof(PntTextProps, alignment) == Arch(40, 56) &&
                  offsetof(PntTextProps, textureBitmap) == Arch(48, 64) &&
                  offsetof(PntTextProps, angle) == Arch(52, 72) && offsetof(PntTextProps, heightScale) == Arch(60, 80),
              "text record layout");
