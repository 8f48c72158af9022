/*
 * Builds a paint handle with known pixels and properties, and takes snapshots of it that can be
 * compared, so that a test can tell whether a call left everything as it was. The constructor
 * paints a checker pattern, copies it to the host DC and then gives the handle its target,
 * extents, callback, clip and one record per property group. PaintState::Of, taken before and
 * after a call, yields two snapshots for Diff; RestorePixels puts back only the pixel part. Pixel
 * memory is read and written directly, so GDI's batch is flushed first.
 */
#include "PaintWorld.h"

#include <cstring>

// Indexed by the group number that V_PntGetProperty takes, 0 to 4; Of sizes its buffers from it,
// so the order must follow the groups.
static const int kRecordSize[5] = {sizeof(PntBrushProps), sizeof(PntShapeProps), sizeof(PntRegionProps),
                                   sizeof(PntFillProps), sizeof(PntTextProps)};

PaintWorld::PaintWorld(bool bitmapTarget) : bitmapTarget(bitmapTarget)
{
    bmp = MakeBitmap(kWidth, kHeight, 24, RGB(255, 255, 255));
    // Cells of 8 x 8 pixels with an odd sum of column and row are coloured: (8, 0) gives 1 + 0 and
    // is red, (24, 0) gives 3 + 0 and is green. The others stay white.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((x / 8 + y / 8) % 2) CorePutPixelColor(&bmp, y, x, x < 16 ? RGB(200, 0, 0) : RGB(0, 120, 0));
    // The host DC shows the same picture, for a DC-only context.
    if (HDC dc = CoreCreateBitmapDC(&bmp)) {
        BitBlt(host.dc, 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
        GdiFlush();
        CoreDeleteBitmapDC(dc);
    }
    font = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                       L"DejaVu Sans");
    V_PntInit(&h);
    if (bitmapTarget) V_PntSetMetrics(h, 0, &bmp, nullptr);
    RECT extents = {0, 0, kWidth, kHeight};
    V_PntSetDCExtents(h, &extents);
    V_PntSetCallback(h, RecordNotice, &notes);
    // Right and bottom are exclusive, so the clip covers x 1 to 30 and y 1 to 22 and leaves out a
    // frame one pixel wide.
    HRGN clip = CreateRectRgn(1, 1, kWidth - 1, kHeight - 1);
    V_PntSetClipRgn(h, clip);
    DeleteObject(clip);

    PntBrushProps brush = {};
    brush.size = sizeof brush;
    brush.mask = PNT_BRUSH_MASK_TIP | PNT_BRUSH_MASK_SIZE;
    brush.color = RGB(10, 20, 30);
    brush.tipSize = 5;
    V_PntSetProperty(h, PntGroupBrush, &brush);
    PntShapeProps shape = {};
    shape.size = sizeof shape;
    shape.mask = PNT_SHAPE_MASK_INTERIOR_STYLE | PNT_SHAPE_MASK_INTERIOR_COLOR |
                                             PNT_SHAPE_MASK_BORDER_WIDTH | PNT_SHAPE_MASK_BORDER_COLOR;
    shape.interiorStyle = PNT_SHAPE_INTERIOR_COLOR;
    shape.interiorColor = RGB(250, 250, 0);
    shape.borderWidth = 2;
    shape.borderColor = RGB(0, 0, 0);
    V_PntSetProperty(h, PntGroupShape, &shape);
    PntRegionProps region = {};
    region.size = sizeof region;
    region.mask = PNT_REGION_MASK_UPPER_TOLERANCE | PNT_REGION_MASK_LOWER_TOLERANCE;
    region.upperTolerance = region.lowerTolerance = 0x101010;
    V_PntSetProperty(h, PntGroupRegion, &region);
    PntFillProps fill = {};
    fill.size = sizeof fill;
    fill.mask = PNT_FILL_MASK_STYLE | PNT_FILL_MASK_COLOR;
    fill.fillStyle = PNT_FILL_STYLE_COLOR;
    fill.fillColor = RGB(0, 200, 200);
    V_PntSetProperty(h, PntGroupFill, &fill);
    PntTextProps text = {};
    text.size = sizeof text;
    text.mask = PNT_TEXT_MASK_TEXT | PNT_TEXT_MASK_FONT | PNT_TEXT_MASK_FACE_STYLE |
                                          PNT_TEXT_MASK_FACE_COLOR | PNT_TEXT_MASK_ALIGNMENT;
    text.text = L"Ab";
    text.font = font;
    text.faceStyle = PNT_TEXT_FACE_COLOR;
    text.faceColor = RGB(90, 0, 90);
    text.alignment = PNT_TEXT_ALIGN_LEFT | PNT_TEXT_ALIGN_TOP;
    V_PntSetProperty(h, PntGroupText, &text);
    // Drops whatever the set-up itself recorded, so that notes starts with the test's own calls.
    notes.clear();
}

PaintWorld::~PaintWorld()
{
    // A test may have freed the handle already. It goes before the bitmap it paints into.
    if (V_PntIsValid(h)) V_PntFree(h);
    CoreFreeBitmap(&bmp);
    DeleteObject(font);
}

void PaintState::RestorePixels(PaintWorld &world) const
{
    int stride = 0;
    BYTE *bits = CoreIsLiveBitmap(&world.bmp) ? CoreGetBits(&world.bmp, &stride) : nullptr;
    // A target that is gone, or whose byte size no longer matches the snapshot, is left alone.
    if (bits && pixels.size() == size_t(stride) * CoreDisplayedHeight(&world.bmp))
        memcpy(bits, pixels.data(), pixels.size());
    // Drawing still queued in GDI would otherwise land on top of the restored bytes.
    GdiFlush();
    memcpy(world.host.bits, host.data(), host.size());
}

std::vector<BYTE> BitmapBytes(const BitmapRecord *b)
{
    int stride = 0;
    const BYTE *bits = CoreIsLiveBitmap(b) ? CoreGetBits(b, &stride) : nullptr;
    if (!bits) return {};
    return std::vector<BYTE>(bits, bits + size_t(stride) * CoreDisplayedHeight(b));
}

PaintState PaintState::Of(PaintWorld &world)
{
    PaintState s;
    s.pixels = BitmapBytes(&world.bmp);
    GdiFlush();
    // A 24-bit DIB row is rounded up to a multiple of four bytes: 32 pixels take 96 as they are,
    // 30 would take 90 and be rounded to 92.
    s.host.assign(world.host.bits, world.host.bits + size_t((world.host.width * 3 + 3) & ~3) * world.host.height);
    for (int g = 0; g < 5; ++g) {
        // Zeroed first, so bytes that the call does not write are equal in two snapshots.
        s.records[g].assign(kRecordSize[g], 0);
        V_PntGetProperty(world.h, g, s.records[g].data());
    }
    auto *text = reinterpret_cast<PntTextProps *>(s.records[4].data());
    if (text->text) s.text = text->text;
    text->text = nullptr; // the tool's own copy: compared by content
    HRGN clip = nullptr;
    V_PntGetClipRgn(world.h, &clip);
    s.clip = RegionRects(clip);
    if (clip) DeleteObject(clip);
    V_PntGetTransformation(world.h, &s.transform);
    V_PntGetDCExtents(world.h, &s.extents);
    return s;
}

// Lists each differing part instead of stopping at the first. Records are compared byte by byte,
// so a handle or pointer counts by its value.
std::string PaintState::Diff(const PaintState &o) const
{
    std::string out;
    if (pixels != o.pixels) out += " target pixels;";
    if (host != o.host) out += " host DC pixels;";
    for (int g = 0; g < 5; ++g)
        if (records[g] != o.records[g]) out += " record of group " + std::to_string(g) + ";";
    if (text != o.text) out += " text;";
    if (clip != o.clip) out += " clip region " + clip + " -> " + o.clip + ";";
    if (memcmp(&transform, &o.transform, sizeof transform)) out += " transformation;";
    if (!(extents == o.extents)) out += " DC extents;";
    return out;
}
