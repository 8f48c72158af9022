// Property routing: records reach their tool by group, reads copy the
// tool's stored record, and a new target or zoom replays every record.
#include "Probe.h"
#include "RecordVersion.h"
#include "VBrush.h"
#include "VFill.h"
#include "VPaint.h"
#include "VRegion.h"
#include "VShape.h"
#include "VText.h"

// Reads the host's record in the version its size names and hands it to
// the tool, whose refusals (any code but 1) fold to 0; -13 when the bytes
// of that version cannot be read.
template <typename Tool> static int SetFrom(VPaint *ctx, Tool *tool, const void *record)
{
    RecordIn<decltype(tool->props)> in;
    if (!ReadRecord(record, in)) return PNT_ERR_INVALID_PARAMETER;
    return tool->SetProps(ctx, in) == PNT_SUCCESS ? PNT_SUCCESS : PNT_FAILURE;
}

int VPaint::SetProperty(int group, const void *record)
{
    switch (UINT(group)) {
    case PntGroupBrush: return SetFrom(this, brush, record);
    case PntGroupShape: return SetFrom(this, shape, record);
    case PntGroupRegion: return SetFrom(this, region, record);
    case PntGroupFill: return SetFrom(this, fill, record);
    case PntGroupText: return SetFrom(this, text, record);
    default: return PNT_FAILURE;
    }
}

// Writes the tool's stored record in the version the buffer's size field
// names; -13 when the buffer cannot take that version's bytes.
template <typename R> static int GetInto(void *record, const R &stored)
{
    const int version = VersionOfBuffer<R>(record);
    if (!IsWritable(record, SizeOfVersion<R>(version))) return PNT_ERR_INVALID_PARAMETER;
    CopyRecordOut(record, stored, version);
    return PNT_SUCCESS;
}

int VPaint::GetProperty(int group, void *record)
{
    switch (UINT(group)) {
    case PntGroupBrush: return GetInto(record, brush->props);
    case PntGroupShape: return GetInto(record, shape->props);
    case PntGroupRegion: return GetInto(record, region->props);
    case PntGroupFill: return GetInto(record, fill->props);
    case PntGroupText: {
        int result = GetInto(record, text->props);
        // The text stays the tool's own; the host gets a pointer to it.
        if (result == PNT_SUCCESS) static_cast<PntTextProps *>(record)->text = text->text;
        return result;
    }
    default: return PNT_FAILURE;
    }
}

void VPaint::ApplyAllProperties()
{
    brush->SetProps(this, ReplayOf(brush->props));
    shape->SetProps(this, ReplayOf(shape->props));
    region->SetProps(this, ReplayOf(region->props));
    fill->SetProps(this, ReplayOf(fill->props));
    // The text tool then finds its own text and keeps it.
    auto t = ReplayOf(text->props);
    t.r.text = text->text;
    text->SetProps(this, t);
}
