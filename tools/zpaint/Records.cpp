/*
 * Turns the field names and values of a script into bytes of the library's property records.
 * Tables built by macro from the library's field lists give each field its name, byte offset,
 * kind, value names and limits. FindRecord and FindField pick an entry, CheckFieldValue and
 * CheckFieldFile test a token against it and report through an error string, and StoreFieldValue
 * writes the value at the field's offset. StoreFieldValue expects a token that CheckFieldValue has
 * accepted, because it repeats few of those tests. The tables are constant, so the pointers handed
 * out stay valid for the whole run.
 */
#include "Records.h"

#include "Args.h"
#include "Host.h"
#include "Image.h"
#include "RecordFields.h"
#include "Zarpaint.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Each list ends with a null name, which is what stops LookUpName and NameList. The order of
// entries is the order in which error messages show the names.
const NamedValue kTipKinds[] = {{"round", PNT_BRUSH_TIP_ROUND}, {"bitmap", PNT_BRUSH_TIP_BITMAP}, {nullptr, 0}};
const NamedValue kStabilisers[] = {{"off", PNT_PEN_STABILISER_OFF},
                                   {"weighted", PNT_PEN_STABILISER_WEIGHTED},
                                   {"string", PNT_PEN_STABILISER_STRING},
                                   {nullptr, 0}};
const NamedValue kInteriors[] = {{"none", PNT_SHAPE_INTERIOR_NONE},
                                 {"color", PNT_SHAPE_INTERIOR_COLOR},
                                 {"bitmap", PNT_SHAPE_INTERIOR_BITMAP},
                                 {"gradient", PNT_SHAPE_INTERIOR_GRADIENT},
                                 {nullptr, 0}};
const NamedValue kBorders[] = {{"solid", PNT_SHAPE_BORDER_SOLID},
                               {"dash", PNT_SHAPE_BORDER_DASH},
                               {"dot", PNT_SHAPE_BORDER_DOT},
                               {"dashdot", PNT_SHAPE_BORDER_DASHDOT},
                               {"dashdotdot", PNT_SHAPE_BORDER_DASHDOTDOT},
                               {"dashdotdotdot", PNT_SHAPE_BORDER_DASHDOTDOTDOT},
                               {"sparsedash", PNT_SHAPE_BORDER_SPARSE_DASH},
                               {"sparsedot", PNT_SHAPE_BORDER_SPARSE_DOT},
                               {"sparsedashdot", PNT_SHAPE_BORDER_SPARSE_DASHDOT},
                               {"sparsedashdotdot", PNT_SHAPE_BORDER_SPARSE_DASHDOTDOT},
                               {"sparsedashdotdotdot", PNT_SHAPE_BORDER_SPARSE_DASHDOTDOTDOT},
                               {nullptr, 0}};
const NamedValue kBorderBrushes[] = {
    {"color", PNT_SHAPE_BORDERBRUSH_COLOR}, {"pattern", PNT_SHAPE_BORDERBRUSH_PATTERN}, {nullptr, 0}};
// Round caps and round joins are both zero in GDI, so "round" adds nothing when ORed with another
// name. Cap and join styles use separate bits.
const NamedValue kPenStyles[] = {{"round", 0},          {"square", PS_ENDCAP_SQUARE}, {"flat", PS_ENDCAP_FLAT},
                                 {"bevel", PS_JOIN_BEVEL}, {"miter", PS_JOIN_MITER},  {nullptr, 0}};
const NamedValue kFillStyles[] = {{"color", PNT_FILL_STYLE_COLOR},
                                  {"gradient", PNT_FILL_STYLE_GRADIENT},
                                  {"bitmap", PNT_FILL_STYLE_BITMAP},
                                  {nullptr, 0}};
const NamedValue kLineArtFlags[] = {
    {"none", 0}, {"soft", PNT_FILL_SOFT_EDGE}, {"under", PNT_FILL_GROW_UNDER_LINES}, {nullptr, 0}};
const NamedValue kComposites[] = {
    {"over", PNT_COMPOSITE_OVER}, {"erase", PNT_COMPOSITE_ERASE}, {nullptr, 0}};
const NamedValue kOutlines[] = {{"none", PNT_TEXT_OUTLINE_NONE}, {"color", PNT_TEXT_OUTLINE_COLOR}, {nullptr, 0}};
const NamedValue kFaces[] = {
    {"none", PNT_TEXT_FACE_NONE}, {"color", PNT_TEXT_FACE_COLOR}, {"bitmap", PNT_TEXT_FACE_BITMAP}, {nullptr, 0}};
const NamedValue kAlignments[] = {{"left", PNT_TEXT_ALIGN_LEFT},       {"hcenter", PNT_TEXT_ALIGN_HCENTER},
                                  {"right", PNT_TEXT_ALIGN_RIGHT},     {"top", PNT_TEXT_ALIGN_TOP},
                                  {"vcenter", PNT_TEXT_ALIGN_VCENTER}, {"bottom", PNT_TEXT_ALIGN_BOTTOM},
                                  {nullptr, 0}};

// A field without value names pastes to this null list, which LookUpName and NameList treat as
// empty.
const NamedValue *const kNone = nullptr;

// The fields come from the library's own table (RecordFields.h): a field the
// library adds is a field scripts can set, with the range it refuses outside.
#define ZP_KIND_Int FieldKind::Int
// Dword and Flags fields share the Int kind because all three are stored as four bytes. What sets
// Flags apart is kept in ZP_IS_FLAGS_, so a new kind needs a definition in both groups or the
// tables don't compile.
#define ZP_KIND_Dword FieldKind::Int
#define ZP_KIND_Flags FieldKind::Int
#define ZP_KIND_Color FieldKind::Color
#define ZP_KIND_Tolerance FieldKind::Tolerance
#define ZP_KIND_Bitmap FieldKind::Bitmap
#define ZP_KIND_Pattern FieldKind::Pattern
#define ZP_KIND_Font FieldKind::Font
#define ZP_KIND_Text FieldKind::Text
#define ZP_IS_FLAGS_Flags true
#define ZP_IS_FLAGS_Int false
#define ZP_IS_FLAGS_Dword false
#define ZP_IS_FLAGS_Color false
#define ZP_IS_FLAGS_Tolerance false
#define ZP_IS_FLAGS_Bitmap false
#define ZP_IS_FLAGS_Pattern false
#define ZP_IS_FLAGS_Font false
#define ZP_IS_FLAGS_Text false
#define ZP_REFUSED_Refused true
#define ZP_REFUSED_Kept false
// One table row: the field's name comes from stringizing f, its place from offsetof, and the kind,
// names and rule arguments are pasted onto the prefixes above. The version argument is not used.
// The trailing comma lets rows follow each other and END close the list.
#define ZP_FIELD(R, version, f, kind, bit, low, high, rule, names)                                           \
    {#f, int(offsetof(R, f)), ZP_KIND_##kind, DWORD(bit), k##names, ZP_IS_FLAGS_##kind, low, high, ZP_REFUSED_##rule},
#define ZP_BRUSH(...) ZP_FIELD(PntBrushProps, __VA_ARGS__)
#define ZP_SHAPE(...) ZP_FIELD(PntShapeProps, __VA_ARGS__)
#define ZP_REGION(...) ZP_FIELD(PntRegionProps, __VA_ARGS__)
#define ZP_FILL(...) ZP_FIELD(PntFillProps, __VA_ARGS__)
#define ZP_TEXT(...) ZP_FIELD(PntTextProps, __VA_ARGS__)
// The null name is the end mark that the loops in FindField and FieldList rely on; a table without
// it would be read past its end.
#define END {nullptr, 0, FieldKind::Int, 0, nullptr, false, 0, 0, false}

const FieldDef kBrush[] = {ZAR_BRUSH_TABLE(ZP_BRUSH) END};
const FieldDef kShape[] = {ZAR_SHAPE_TABLE(ZP_SHAPE) END};
const FieldDef kRegion[] = {ZAR_REGION_TABLE(ZP_REGION) END};
const FieldDef kFill[] = {ZAR_FILL_TABLE(ZP_FILL) END};
const FieldDef kText[] = {ZAR_TEXT_TABLE(ZP_TEXT) END};

const RecordDef kRecords[] = {
    {"brush", PntGroupBrush, sizeof(PntBrushProps), kBrush},
    {"shape", PntGroupShape, sizeof(PntShapeProps), kShape},
    {"region", PntGroupRegion, sizeof(PntRegionProps), kRegion},
    {"fill", PntGroupFill, sizeof(PntFillProps), kFill},
    {"text", PntGroupText, sizeof(PntTextProps), kText},
};

// The record sizes are checked where they are declared (Zarpaint.h).

bool LookUpName(const NamedValue *names, const std::string &word, int &value)
{
    // The match is exact, including case. When nothing matches, value is left as it was.
    for (; names && names->name; ++names)
        if (word == names->name) {
            value = names->value;
            return true;
        }
    return false;
}

std::string NameList(const NamedValue *names)
{
    std::string list;
    for (; names && names->name; ++names) list += (list.empty() ? "" : ", ") + std::string(names->name);
    return list;
}

// A field value given by name: "bitmap", or "hcenter|vcenter" for flags.
bool NamedIntValue(const FieldDef &field, const std::string &text, int &value, std::string &error)
{
    // Starts at zero because each part is ORed in. After a failure it may hold the parts read so
    // far, so callers must go by the return value.
    value = 0;
    size_t start = 0;
    for (;;) {
        // Only flag fields are split at bars. "hcenter|vcenter" finds the bar at 7, looks up
        // "hcenter", then restarts at 8 for "vcenter". Elsewhere the whole text is one name, so a
        // bar in it fails the lookup.
        size_t bar = field.flags ? text.find('|', start) : std::string::npos;
        std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        int v;
        // An empty part, as in "left|", matches no name and is refused like any unknown word.
        if (!LookUpName(field.names, part, v)) {
            error = "'" + part + "' is not a value of " + field.name;
            if (field.names) error += " (names: " + NameList(field.names) + ", or a number)";
            return false;
        }
        value |= v;
        if (bar == std::string::npos) return true;
        start = bar + 1;
    }
}

// Only the bare word counts: a quoted "none" is a String token and stands for a file, font or text
// of that name.
bool IsNone(const Token &value) { return value.kind == Token::Word && value.text == "none"; }

} // namespace

// Returns null for an unknown group.
const RecordDef *FindRecord(const std::string &group)
{
    for (const RecordDef &r : kRecords)
        if (group == r.group) return &r;
    return nullptr;
}

const FieldDef *FindField(const RecordDef &record, const std::string &name)
{
    for (const FieldDef *f = record.fields; f->name; ++f)
        if (name == f->name) return f;
    return nullptr;
}

std::string FieldList(const RecordDef &record)
{
    // "mask" is put ahead of the table's names by hand; FindField searches the table alone.
    std::string list = "mask";
    for (const FieldDef *f = record.fields; f->name; ++f) list += std::string(", ") + f->name;
    return list;
}

std::string GroupList()
{
    std::string list;
    for (const RecordDef &r : kRecords) list += (list.empty() ? "" : ", ") + std::string(r.group);
    return list;
}

// Tests the token's form without storing anything or opening a file. The limits low and high are
// not applied here; FieldRange hands them out.
bool CheckFieldValue(const FieldDef &field, const Token &value, std::string &error)
{
    int unused;
    switch (field.kind) {
    case FieldKind::Int:
        if (value.kind == Token::Number) {
            if (TokenInt(value, unused)) return true;
            error = std::string(field.name) + " value '" + value.text + "' is out of range";
            return false;
        }
        // A quoted string is not looked up as a name, and a word for a field without names gets
        // the "takes a number" message.
        if (value.kind == Token::Word && field.names) return NamedIntValue(field, value.text, unused, error);
        error = std::string(field.name) + " takes a number";
        if (field.names) error += " or one of: " + NameList(field.names);
        break;
    case FieldKind::Color:
    case FieldKind::Tolerance:
        if (value.kind == Token::Color) return true;
        if (value.kind == Token::Number && TokenInt(value, unused)) return true;
        error = std::string(field.name) + " takes a colour #rrggbb or a number";
        break;
    case FieldKind::Bitmap:
    case FieldKind::Pattern:
        if (value.kind == Token::Word || value.kind == Token::String) return true;
        error = std::string(field.name) + " takes a PNG file name or none";
        break;
    case FieldKind::Font:
        if (value.kind == Token::Word || value.kind == Token::String) return true;
        error = std::string(field.name) + " takes \"Face,height[,bold][,italic]\" or none";
        break;
    case FieldKind::Text:
        if (value.kind == Token::Word || value.kind == Token::String) return true;
        error = std::string(field.name) + " takes \"quoted text\" or none";
        break;
    }
    // Reached only through the breaks above, each of which has set error first.
    return false;
}

// Writes just the field's own bytes and leaves the record's mask alone. Bitmaps, patterns, fonts
// and texts come from the host, and the record receives only the pointer or handle, so these must
// outlive its use.
void StoreFieldValue(Host &host, const FieldDef &field, const Token &value, BYTE *record)
{
    BYTE *at = record + field.offset;
    std::string error;
    int number = 0;
    switch (field.kind) {
    case FieldKind::Int:
    case FieldKind::Color:
    case FieldKind::Tolerance:
        // A COLORREF has red in its low byte, so #ff8000 is stored as 0x000080FF, or 33023.
        if (value.kind == Token::Color) number = static_cast<int>(value.color);
        else if (value.kind == Token::Number) TokenInt(value, number);
        else if (!NamedIntValue(field, value.text, number, error)) Fail(error);
        // Copied bytewise because the record is a plain byte buffer here; the same four bytes
        // serve int, DWORD and COLORREF fields.
        std::memcpy(at, &number, sizeof number);
        return;
    case FieldKind::Bitmap: {
        BitmapRecord *bitmap = IsNone(value) ? nullptr : host.LoadBitmap(value.text);
        std::memcpy(at, &bitmap, sizeof bitmap);
        return;
    }
    case FieldKind::Pattern: {
        HBITMAP pattern = IsNone(value) ? nullptr : host.LoadPattern(value.text);
        std::memcpy(at, &pattern, sizeof pattern);
        return;
    }
    case FieldKind::Font: {
        HFONT font = IsNone(value) ? nullptr : host.MakeFont(value.text);
        std::memcpy(at, &font, sizeof font);
        return;
    }
    case FieldKind::Text: {
        const wchar_t *text = (IsNone(value) && value.kind == Token::Word) ? nullptr : host.KeepText(value.text);
        std::memcpy(at, &text, sizeof text);
        return;
    }
    }
}

std::string ScriptFile(const std::string &scriptDir, const std::string &path)
{
    // A leading slash or backslash, or a colon as second character, marks a path that is used
    // unchanged. With scriptDir "demo", "a.png" becomes "demo/a.png" while "C:\a.png" stays as it
    // is. The size tests keep an empty path from being indexed.
    bool absolute = (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
    if (absolute || scriptDir.empty()) return path;
    return scriptDir + "/" + path;
}

namespace {

// A checkerboard tile made on the spot, for scripts that carry no files
// (the built-in demo): "checker:<cell>:#rrggbb:#rrggbb", 2 x 2 cells.
bool MakeChecker(const std::string &name, Picture &picture)
{
    int cell = 0;
    unsigned a = 0, b = 0;
    char end = 0;
    // The final %c catches trailing text: "checker:8:#ffffff:#000000" converts exactly three
    // items, while one more character makes four and is refused. The limit of 256 keeps the tile
    // at 512 x 512 pixels or less.
    if (std::sscanf(name.c_str(), "checker:%d:#%6x:#%6x%c", &cell, &a, &b, &end) != 3 || cell < 1 || cell > 256)
        return false;
    // Alpha is not touched, so a fresh Picture comes out opaque.
    picture.width = picture.height = 2 * cell;
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Cells whose column and row add up to an even number take the first colour. With cell
            // 8, pixel (3,3) gives 0 and colour a, (8,3) gives 1 and colour b, (8,8) gives 2 and
            // colour a again.
            const unsigned c = ((x / cell) + (y / cell)) % 2 ? b : a;
            uint8_t *p = picture.Pixel(x, y);
            // The parsed number is 0xrrggbb, so red is in the high byte, the reverse of a
            // COLORREF.
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return true;
}

} // namespace

bool LoadScriptPicture(const std::string &scriptDir, const std::string &name, Picture &picture, std::string &error)
{
    // The prefix settles the matter: a malformed checker is an error and is never tried as a file
    // name. A name shorter than eight characters simply compares unequal.
    if (name.compare(0, 8, "checker:") == 0) {
        if (MakeChecker(name, picture)) return true;
        error = "bad checker '" + name + "' (checker:<cell>:#rrggbb:#rrggbb)";
        return false;
    }
    return LoadPicture(ScriptFile(scriptDir, name), picture, error);
}

// Decodes the whole picture and discards it, so an unreadable file is reported before anything is
// stored. Other kinds of field, and none, pass without a test.
bool CheckFieldFile(const FieldDef &field, const Token &value, const std::string &scriptDir, std::string &error)
{
    if ((field.kind != FieldKind::Bitmap && field.kind != FieldKind::Pattern) || IsNone(value)) return true;
    Picture picture;
    if (LoadScriptPicture(scriptDir, value.text, picture, error)) return true;
    error = std::string(field.name) + ": " + error;
    return false;
}

// Returns false for a field whose rule is not Refused, leaving minimum and maximum unset, so
// callers must test the result before reading them.
bool FieldRange(const RecordDef &, const FieldDef &field, long long &minimum, long long &maximum)
{
    if (!field.refused) return false;
    minimum = field.low;
    maximum = field.high;
    return true;
}
