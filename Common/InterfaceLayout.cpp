// The records and the handle are the interface: their sizes and the offsets
// of every field whose place depends on the pointer size, checked here for
// each architecture (x86 | x64) so that a change to a declaration cannot
// silently move a field under a host compiled against an older header.
#include <cstddef>

#include "PaintHandle.h"
#include "Zarpaint.h"

namespace {
// Known at compile time, so the expected offsets below can sit inside static_assert and cost
// nothing at run time.
constexpr bool kX64 = sizeof(void *) == 8;
// Picks the expected number for the architecture being built: Arch(36, 40) is 36 with 4-byte
// pointers and 40 with 8-byte ones. An offset written without it must be the same on both.
constexpr size_t Arch(size_t x86, size_t x64) { return kX64 ? x64 : x86; }
} // namespace

// Arch takes whatever is not 8 bytes for x86, so a third pointer size has to be stopped here.
static_assert(sizeof(void *) == 4 || sizeof(void *) == 8, "x86 or x64");
// The last member starts at 8 on both, already a multiple of 8, so no padding comes before it; the
// handle grows by 4 bytes on x64.
static_assert(sizeof(PaintHandle) == Arch(12, 16) && offsetof(PaintHandle, tag) == 4 &&
                  offsetof(PaintHandle, context) == 8,
              "handle layout");
// The x64 offsets run ahead by 4 at flags, 8 at pixels and 24 at storageSerial. From there to the
// end both layouts take 104 bytes (168 - 64 and 192 - 88), so nothing in that tail may depend on
// the pointer size.
static_assert(sizeof(BitmapRecord) == Arch(168, 192) && offsetof(BitmapRecord, colorTable) == 32 &&
                  offsetof(BitmapRecord, flags) == Arch(36, 40) && offsetof(BitmapRecord, pixels) == Arch(40, 48) &&
                  offsetof(BitmapRecord, section) == Arch(44, 56) &&
                  offsetof(BitmapRecord, viewPerspective) == Arch(48, 64) &&
                  offsetof(BitmapRecord, region) == Arch(52, 72) &&
                  offsetof(BitmapRecord, storageSerial) == Arch(64, 88),
              "bitmap record layout");
// Plain numbers: this record and the next must come out the same on x86 and x64.
static_assert(sizeof(PntTransform) == 12 && offsetof(PntTransform, offsetY) == 8, "transform layout");
static_assert(sizeof(PntPenSample) == 32 && offsetof(PntPenSample, time) == 24 && offsetof(PntPenSample, flags) == 28,
              "pen sample layout");
// On x64 tipBitmap moves from 20 to 24 because a pointer-sized field must start at a multiple of
// 8. From penSpacing on, the two layouts stay 12 bytes apart, up to the sizes 172 and 184.
static_assert(sizeof(PntBrushProps) == Arch(172, 184) && offsetof(PntBrushProps, tipBitmap) == Arch(20, 24) &&
                  offsetof(PntBrushProps, tipTransparentColor) == Arch(24, 32) &&
                  offsetof(PntBrushProps, fadeDistance) == Arch(52, 60) &&
                  offsetof(PntBrushProps, textureBitmap) == Arch(56, 64) &&
                  offsetof(PntBrushProps, penSpacing) == Arch(60, 72) &&
                  offsetof(PntBrushProps, penSizeCurve) == Arch(84, 96) &&
                  offsetof(PntBrushProps, penSpacingPoints67) == Arch(160, 172) &&
                  offsetof(PntBrushProps, composite) == Arch(164, 176),
              "brush record layout");
// The x64 size includes tail padding: antialias at 88 ends at 92, and the record is rounded up to
// 96, a multiple of its 8-byte alignment.
static_assert(sizeof(PntShapeProps) == Arch(80, 96) && offsetof(PntShapeProps, antialias) == Arch(76, 88) && offsetof(PntShapeProps, interiorBitmap) == 16 &&
                  offsetof(PntShapeProps, borderStyle) == Arch(20, 24) &&
                  offsetof(PntShapeProps, borderPattern) == Arch(36, 40) &&
                  offsetof(PntShapeProps, gradientStyle) == Arch(40, 48) &&
                  offsetof(PntShapeProps, transparency) == Arch(68, 76) &&
                  offsetof(PntShapeProps, textureBitmap) == Arch(72, 80),
              "shape record layout");
// The fields up to referenceBitmap lie alike on both; its own width alone moves alphaTolerance
// from 36 to 40.
static_assert(sizeof(PntRegionProps) == Arch(44, 48) && offsetof(PntRegionProps, cornerHeight) == 20 &&
                  offsetof(PntRegionProps, gapSize) == 24 && offsetof(PntRegionProps, grow) == 28 &&
                  offsetof(PntRegionProps, referenceBitmap) == 32 &&
                  offsetof(PntRegionProps, alphaTolerance) == Arch(36, 40),
              "region record layout");
// On x64 transparency ends at 52, so 4 bytes of padding bring textureBitmap to 56. Inserting or
// widening a field can fill or open such a hole, which shifts the two architectures differently;
// work out both numbers.
static_assert(sizeof(PntFillProps) == Arch(80, 96) && offsetof(PntFillProps, fillBitmap) == 16 &&
                  offsetof(PntFillProps, gradientStyle) == Arch(20, 24) &&
                  offsetof(PntFillProps, transparency) == Arch(44, 48) &&
                  offsetof(PntFillProps, textureBitmap) == Arch(48, 56) &&
                  offsetof(PntFillProps, gapSize) == Arch(52, 64) && offsetof(PntFillProps, lineArt) == Arch(56, 68) &&
                  offsetof(PntFillProps, grow) == Arch(60, 72) && offsetof(PntFillProps, feather) == Arch(64, 76) &&
                  offsetof(PntFillProps, referenceBitmap) == Arch(68, 80) &&
                  offsetof(PntFillProps, composite) == Arch(72, 88) &&
                  offsetof(PntFillProps, alphaTolerance) == Arch(76, 92),
              "fill record layout");
// On x86 the 8 bytes from antialias on end the record at 72; on x64 they end at 92 and padding
// takes it to 96.
static_assert(sizeof(PntTextProps) == Arch(72, 96) && offsetof(PntTextProps, antialias) == Arch(64, 84) && offsetof(PntTextProps, text) == 8 &&
                  offsetof(PntTextProps, font) == Arch(12, 16) && offsetof(PntTextProps, outlineStyle) == Arch(16, 24) &&
                  offsetof(PntTextProps, faceBitmap) == Arch(36, 48) &&
                  offsetof(PntTextProps, alignment) == Arch(40, 56) &&
                  offsetof(PntTextProps, textureBitmap) == Arch(48, 64) &&
                  offsetof(PntTextProps, angle) == Arch(52, 72) && offsetof(PntTextProps, heightScale) == Arch(60, 80),
              "text record layout");

// Every record's table against its declaration: fields in order, each
// inside its version, versions growing (RecordVersion.h).
#include "RecordVersion.h"
// Turns one table row into one array element: the field's name is looked up in the record's own
// namespace, the other columns are dropped, and the trailing comma separates the elements.
#define ZAR_BRUSH_ROW(version, f, ...) brush_field::f,
#define ZAR_SHAPE_ROW(version, f, ...) shape_field::f,
#define ZAR_REGION_ROW(version, f, ...) region_field::f,
#define ZAR_FILL_ROW(version, f, ...) fill_field::f,
#define ZAR_TEXT_ROW(version, f, ...) text_field::f,
namespace {
// The array takes its length and order from the table, so a row added there is checked below
// without an edit here.
constexpr FieldMeta kBrushRows[] = {ZAR_BRUSH_TABLE(ZAR_BRUSH_ROW)};
constexpr FieldMeta kShapeRows[] = {ZAR_SHAPE_TABLE(ZAR_SHAPE_ROW)};
constexpr FieldMeta kRegionRows[] = {ZAR_REGION_TABLE(ZAR_REGION_ROW)};
constexpr FieldMeta kFillRows[] = {ZAR_FILL_TABLE(ZAR_FILL_ROW)};
constexpr FieldMeta kTextRows[] = {ZAR_TEXT_TABLE(ZAR_TEXT_ROW)};
} // namespace
// The record type is named by hand because all five arrays hold plain FieldMeta and do not tell
// which record they describe; keep each array with its own type.
static_assert(WellLaidOut<PntBrushProps>(kBrushRows), "brush table");
static_assert(WellLaidOut<PntShapeProps>(kShapeRows), "shape table");
static_assert(WellLaidOut<PntRegionProps>(kRegionRows), "region table");
static_assert(WellLaidOut<PntFillProps>(kFillRows), "fill table");
static_assert(WellLaidOut<PntTextProps>(kTextRows), "text table");
// One size for both architectures, with no field offsets pinned.
static_assert(sizeof(PntVersion) == 40, "version record layout");

// The gradient codes the records name are the effects library's own.
#include "Zarglow.h"
// Two headers define these codes separately; renumbering one of the three compared here on one
// side alone stops the build.
static_assert(PNT_GRADIENT_HORIZONTAL == GLOW_GRADIENT_HORIZONTAL &&
                  PNT_GRADIENT_RECTANGULAR_REVERSED == GLOW_GRADIENT_RECTANGULAR_REVERSED &&
                  PNT_GRADIENT_RADIAL == GLOW_GRADIENT_RADIAL,
              "gradient codes");
