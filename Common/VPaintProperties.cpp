// Property routing: records reach their tool by group, reads copy the
// tool's stored record, and a new target or zoom replays every record.
#include "Probe.h"
#include "RecordOut.h"
#include "VBrush.h"
#include "VFill.h"
#include "VPaint.h"
#include "VRegion.h"
#include "VShape.h"
#include "VText.h"

static const UINT kGroupSize[5] = {sizeof(PntBrushProps), sizeof(PntShapeProps), sizeof(PntRegionProps),
                                   sizeof(PntFillProps), sizeof(PntTextProps)};

int VPaint::SetProperty(int group, const void *record)
{
    UINT g = UINT(group);
    if (g > 4) return PNT_FAILURE;
    // The tools read the whole record.
    if (!IsReadable(record, kGroupSize[g])) return PNT_ERR_INVALID_PARAMETER;
    int result = PNT_FAILURE;
    switch (g) {
    case PntGroupBrush: result = brush->SetProps(this, static_cast<const PntBrushProps *>(record)); break;
    case PntGroupShape: result = shape->SetProps(this, static_cast<const PntShapeProps *>(record)); break;
    case PntGroupRegion: result = region->SetProps(this, static_cast<const PntRegionProps *>(record)); break;
    case PntGroupFill: result = fill->SetProps(this, static_cast<const PntFillProps *>(record)); break;
    case PntGroupText: result = text->SetProps(this, static_cast<const PntTextProps *>(record)); break;
    }
    return result == PNT_SUCCESS ? PNT_SUCCESS : PNT_FAILURE;
}

int VPaint::GetProperty(int group, void *record)
{
    UINT g = UINT(group);
    if (g > 4) return PNT_FAILURE;
    if (!IsWritable(record, kGroupSize[g])) return PNT_ERR_INVALID_PARAMETER;
    switch (g) {
    case PntGroupBrush: CopyRecordOut(record, brush->props); break;
    case PntGroupShape: CopyRecordOut(record, shape->props); break;
    case PntGroupRegion: CopyRecordOut(record, region->props); break;
    case PntGroupFill: CopyRecordOut(record, fill->props); break;
    case PntGroupText:
        CopyRecordOut(record, text->props);
        // The text stays the tool's own; the host gets a pointer to it.
        static_cast<PntTextProps *>(record)->text = text->text;
        break;
    }
    return PNT_SUCCESS;
}

// A tool's stored record, replayed whole: size of its group, mask 0.
template <typename Tool> static auto ReplayRecord(const Tool *tool)
{
    auto record = tool->props;
    record.size = sizeof(record);
    record.mask = 0;
    return record;
}

void VPaint::ApplyAllProperties()
{
    auto b = ReplayRecord(brush);
    brush->SetProps(this, &b);
    auto s = ReplayRecord(shape);
    shape->SetProps(this, &s);
    auto r = ReplayRecord(region);
    region->SetProps(this, &r);
    auto f = ReplayRecord(fill);
    fill->SetProps(this, &f);
    // The text tool then finds its own text and keeps it.
    auto t = ReplayRecord(text);
    t.text = text->text;
    text->SetProps(this, &t);
}
