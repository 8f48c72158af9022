// Record versions: which version of a property record a host speaks, read
// from its size field; the record read in, and the record written out.
//
// A known version's exact size selects that version. Any other size — 0,
// garbage, or a version this library does not know — is read as version 1,
// as the library always read every record: a host that never filled size
// keeps today's behaviour. A get writes the version its buffer's size field
// names in the same way, and never more bytes than that version's size.
// Fields of a later version than the record's are neither read nor written;
// the tool keeps their values.
#ifndef ZAR_RECORD_VERSION_H
#define ZAR_RECORD_VERSION_H

#include <cstddef>
#include <cstring>

#include "Probe.h"
#include "RecordFields.h"

enum class FieldKind { Int, Dword, Color, Tolerance, Bitmap, Pattern, Font, Text, Flags };
enum class RangeRule { Refused, Kept };

// One row of a record's table, with the field's place in the record.
struct FieldMeta {
    int version;
    DWORD bit;
    long long low, high;
    RangeRule rule;
    size_t offset, end;
};

// Per record: the sizes of its versions, and its fields visited in order
// as (version, member pointer).
template <typename R> struct RecordTraits;
#define ZAR_VISIT_FIELD(version, f, ...) visit(version, &Record::f);
#define ZAR_RECORD_TRAITS(R, TABLE, ...)                                                                    \
    template <> struct RecordTraits<R> {                                                                    \
        using Record = R;                                                                                   \
        static constexpr DWORD kSizes[] = {__VA_ARGS__};                                                    \
        template <typename V> static void EachField(V &&visit) { TABLE(ZAR_VISIT_FIELD) }                   \
    };
ZAR_RECORD_TRAITS(PntBrushProps, ZAR_BRUSH_TABLE, PNT_BRUSH_PROPS_SIZE_V1, PNT_BRUSH_PROPS_SIZE_V2,
                  PNT_BRUSH_PROPS_SIZE_V3)
ZAR_RECORD_TRAITS(PntShapeProps, ZAR_SHAPE_TABLE, PNT_SHAPE_PROPS_SIZE_V1, PNT_SHAPE_PROPS_SIZE_V2)
ZAR_RECORD_TRAITS(PntRegionProps, ZAR_REGION_TABLE, PNT_REGION_PROPS_SIZE_V1, PNT_REGION_PROPS_SIZE_V2,
                  PNT_REGION_PROPS_SIZE_V3)
ZAR_RECORD_TRAITS(PntFillProps, ZAR_FILL_TABLE, PNT_FILL_PROPS_SIZE_V1, PNT_FILL_PROPS_SIZE_V2,
                  PNT_FILL_PROPS_SIZE_V3)
ZAR_RECORD_TRAITS(PntTextProps, ZAR_TEXT_TABLE, PNT_TEXT_PROPS_SIZE_V1, PNT_TEXT_PROPS_SIZE_V2)
#undef ZAR_RECORD_TRAITS

template <typename R> constexpr int kLatestVersion = int(sizeof(RecordTraits<R>::kSizes) / sizeof(DWORD));

template <typename R> constexpr DWORD SizeOfVersion(int version) { return RecordTraits<R>::kSizes[version - 1]; }

template <typename R> constexpr int VersionOfSize(DWORD size)
{
    for (int v = kLatestVersion<R>; v > 1; --v)
        if (size == SizeOfVersion<R>(v)) return v;
    return 1;
}

// The rows as values: brush_field::tipSize, fill_field::fillStyle, ...
#define ZAR_META(R, version, f, kind, bit, low, high, rule, names)                                           \
    constexpr FieldMeta f = {version, DWORD(bit), (long long)(low), (long long)(high), RangeRule::rule,     \
                             offsetof(R, f), offsetof(R, f) + sizeof(R::f)};
#define ZAR_BRUSH_META(...) ZAR_META(PntBrushProps, __VA_ARGS__)
#define ZAR_SHAPE_META(...) ZAR_META(PntShapeProps, __VA_ARGS__)
#define ZAR_REGION_META(...) ZAR_META(PntRegionProps, __VA_ARGS__)
#define ZAR_FILL_META(...) ZAR_META(PntFillProps, __VA_ARGS__)
#define ZAR_TEXT_META(...) ZAR_META(PntTextProps, __VA_ARGS__)
namespace brush_field { ZAR_BRUSH_TABLE(ZAR_BRUSH_META) }
namespace shape_field { ZAR_SHAPE_TABLE(ZAR_SHAPE_META) }
namespace region_field { ZAR_REGION_TABLE(ZAR_REGION_META) }
namespace fill_field { ZAR_FILL_TABLE(ZAR_FILL_META) }
namespace text_field { ZAR_TEXT_TABLE(ZAR_TEXT_META) }
#undef ZAR_BRUSH_META
#undef ZAR_SHAPE_META
#undef ZAR_REGION_META
#undef ZAR_FILL_META
#undef ZAR_TEXT_META
#undef ZAR_META

// Whether value lies in the field's range (numbers compared as the field's
// kind: Dword unsigned, everything else signed).
inline bool InRange(const FieldMeta &f, long long value) { return value >= f.low && value <= f.high; }

// A host's record as a set reads it: the fields of its version copied, the
// later ones zero (and never applied), with its version and mask.
template <typename R> struct RecordIn {
    R r = {};
    int version = 1;
    DWORD mask = 0;

    // Whether the set applies this field: the record has it, and mask is 0
    // or holds its bit.
    bool Applies(const FieldMeta &f) const { return version >= f.version && (mask == 0 || (mask & f.bit) != 0); }
    // Whether a refusing field's value is out of its range (the set fails).
    bool Refuses(const FieldMeta &f, long long value) const { return f.rule == RangeRule::Refused && !InRange(f, value); }
};

// Reads the host's record: its size names the version. False when the
// bytes that version covers cannot be read.
template <typename R> bool ReadRecord(const void *record, RecordIn<R> &in)
{
    if (!IsReadable(record, SizeOfVersion<R>(1))) return false;
    in.version = VersionOfSize<R>(static_cast<const R *>(record)->size);
    const DWORD bytes = SizeOfVersion<R>(in.version);
    if (!IsReadable(record, bytes)) return false;
    std::memset(&in.r, 0, sizeof(R));
    std::memcpy(&in.r, record, bytes);
    in.mask = in.r.mask;
    return true;
}

// A record the library builds itself, read as a host's would be.
template <typename R> RecordIn<R> RecordOf(const R &record)
{
    RecordIn<R> in;
    ReadRecord(&record, in);
    return in;
}

// A tool's whole stored record as a re-apply replays it: every field, mask 0.
template <typename R> RecordIn<R> ReplayOf(const R &stored)
{
    RecordIn<R> in;
    in.r = stored;
    in.r.size = SizeOfVersion<R>(kLatestVersion<R>);
    in.r.mask = 0;
    in.version = kLatestVersion<R>;
    return in;
}

// The version a get writes into the host's buffer: the one its size field
// names, when the buffer can be read; else 1.
template <typename R> int VersionOfBuffer(const void *record)
{
    if (!IsReadable(record, sizeof(DWORD))) return 1;
    return VersionOfSize<R>(*static_cast<const DWORD *>(record));
}

// Records handed to the host: the fields of the version, every byte between
// them zero (on x64 the records have padding, which must neither carry the
// library's stack bytes nor make equal records compare unequal), and no
// byte past the version's size.
template <typename R> void CopyRecordOut(void *record, const R &in, int v)
{
    R out;
    std::memset(&out, 0, sizeof out);
    out.size = SizeOfVersion<R>(v);
    out.mask = in.mask;
    RecordTraits<R>::EachField([&](int version, auto member) {
        if (version <= v) out.*member = in.*member;
    });
    std::memcpy(record, &out, SizeOfVersion<R>(v));
}

// The layout rules of a record's table, checked at compile time
// (InterfaceLayout.cpp): rows in record order, after size and mask; versions
// never decrease; every field inside its version's size; sizes grow with
// the versions, the latest being the record's own.
template <typename R, size_t N> constexpr bool WellLaidOut(const FieldMeta (&rows)[N])
{
    size_t end = 2 * sizeof(DWORD);
    int version = 1;
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].offset < end || rows[i].version < version || rows[i].version > kLatestVersion<R>) return false;
        if (rows[i].end > SizeOfVersion<R>(rows[i].version)) return false;
        end = rows[i].end;
        version = rows[i].version;
    }
    for (int v = 2; v <= kLatestVersion<R>; ++v)
        if (SizeOfVersion<R>(v) <= SizeOfVersion<R>(v - 1)) return false;
    return SizeOfVersion<R>(kLatestVersion<R>) == sizeof(R);
}

#endif
