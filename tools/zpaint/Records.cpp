#include "Records.h"

#include "Args.h"
#include "Host.h"
#include "Image.h"
#include "Zarpaint.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

const NamedValue kTipKinds[] = {{"round", PNT_BRUSH_TIP_ROUND}, {"bitmap", PNT_BRUSH_TIP_BITMAP}, {nullptr, 0}};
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
const NamedValue kPenStyles[] = {{"round", 0},          {"square", PS_ENDCAP_SQUARE}, {"flat", PS_ENDCAP_FLAT},
                                 {"bevel", PS_JOIN_BEVEL}, {"miter", PS_JOIN_MITER},  {nullptr, 0}};
const NamedValue kFillStyles[] = {{"color", PNT_FILL_STYLE_COLOR},
                                  {"gradient", PNT_FILL_STYLE_GRADIENT},
                                  {"bitmap", PNT_FILL_STYLE_BITMAP},
                                  {nullptr, 0}};
const NamedValue kLineArt[] = {
    {"none", 0}, {"soft", PNT_FILL_SOFT_EDGE}, {"under", PNT_FILL_GROW_UNDER_LINES}, {nullptr, 0}};
const NamedValue kOutlines[] = {{"none", PNT_TEXT_OUTLINE_NONE}, {"color", PNT_TEXT_OUTLINE_COLOR}, {nullptr, 0}};
const NamedValue kFaces[] = {
    {"none", PNT_TEXT_FACE_NONE}, {"color", PNT_TEXT_FACE_COLOR}, {"bitmap", PNT_TEXT_FACE_BITMAP}, {nullptr, 0}};
const NamedValue kAlignments[] = {{"left", PNT_TEXT_ALIGN_LEFT},       {"hcenter", PNT_TEXT_ALIGN_HCENTER},
                                  {"right", PNT_TEXT_ALIGN_RIGHT},     {"top", PNT_TEXT_ALIGN_TOP},
                                  {"vcenter", PNT_TEXT_ALIGN_VCENTER}, {"bottom", PNT_TEXT_ALIGN_BOTTOM},
                                  {nullptr, 0}};

#define FIELD(rec, name, kind, mask) {#name, offsetof(rec, name), FieldKind::kind, mask, nullptr, false}
#define NAMED(rec, name, mask, names) {#name, offsetof(rec, name), FieldKind::Int, mask, names, false}
#define FLAGS(rec, name, mask, names) {#name, offsetof(rec, name), FieldKind::Int, mask, names, true}
#define END {nullptr, 0, FieldKind::Int, 0, nullptr, false}

const FieldDef kBrush[] = {
    FIELD(PntBrushProps, reserved, Int, PNT_BRUSH_MASK_TIP),
    NAMED(PntBrushProps, tipKind, PNT_BRUSH_MASK_TIP, kTipKinds),
    FIELD(PntBrushProps, color, Color, PNT_BRUSH_MASK_TIP),
    FIELD(PntBrushProps, tipBitmap, Bitmap, PNT_BRUSH_MASK_TIP),
    FIELD(PntBrushProps, tipTransparentColor, Color, PNT_BRUSH_MASK_TIP),
    FIELD(PntBrushProps, tipSize, Int, PNT_BRUSH_MASK_SIZE),
    FIELD(PntBrushProps, solid, Int, PNT_BRUSH_MASK_HARDNESS),
    FIELD(PntBrushProps, hardness, Int, PNT_BRUSH_MASK_HARDNESS),
    FIELD(PntBrushProps, spacing, Int, PNT_BRUSH_MASK_SPACING),
    FIELD(PntBrushProps, density, Int, PNT_BRUSH_MASK_DENSITY),
    FIELD(PntBrushProps, transparency, Int, PNT_BRUSH_MASK_TRANSPARENCY),
    FIELD(PntBrushProps, fadeDistance, Int, PNT_BRUSH_MASK_FADE),
    FIELD(PntBrushProps, textureBitmap, Bitmap, PNT_BRUSH_MASK_TEXTURE),
    END,
};

const FieldDef kShape[] = {
    NAMED(PntShapeProps, interiorStyle, PNT_SHAPE_MASK_INTERIOR_STYLE, kInteriors),
    FIELD(PntShapeProps, interiorColor, Color, PNT_SHAPE_MASK_INTERIOR_COLOR),
    FIELD(PntShapeProps, interiorBitmap, Bitmap, PNT_SHAPE_MASK_INTERIOR_BITMAP),
    NAMED(PntShapeProps, borderStyle, PNT_SHAPE_MASK_BORDER_STYLE, kBorders),
    FIELD(PntShapeProps, borderWidth, Int, PNT_SHAPE_MASK_BORDER_WIDTH),
    NAMED(PntShapeProps, borderBrushKind, PNT_SHAPE_MASK_BORDER_BRUSH, kBorderBrushes),
    FIELD(PntShapeProps, borderColor, Color, PNT_SHAPE_MASK_BORDER_COLOR),
    FIELD(PntShapeProps, borderPattern, Pattern, PNT_SHAPE_MASK_BORDER_PATTERN),
    FIELD(PntShapeProps, gradientStyle, Int, PNT_SHAPE_MASK_GRADIENT_STYLE),
    FIELD(PntShapeProps, gradientStartColor, Color, PNT_SHAPE_MASK_GRADIENT_START),
    FIELD(PntShapeProps, gradientEndColor, Color, PNT_SHAPE_MASK_GRADIENT_END),
    FIELD(PntShapeProps, gradientSteps, Int, PNT_SHAPE_MASK_GRADIENT_STEPS),
    FLAGS(PntShapeProps, borderPenStyle, PNT_SHAPE_MASK_BORDER_PEN, kPenStyles),
    FIELD(PntShapeProps, cornerWidth, Int, PNT_SHAPE_MASK_CORNER_WIDTH),
    FIELD(PntShapeProps, cornerHeight, Int, PNT_SHAPE_MASK_CORNER_HEIGHT),
    FIELD(PntShapeProps, transparency, Int, PNT_SHAPE_MASK_TRANSPARENCY),
    FIELD(PntShapeProps, textureBitmap, Bitmap, PNT_SHAPE_MASK_TEXTURE),
    END,
};

const FieldDef kRegion[] = {
    FIELD(PntRegionProps, upperTolerance, Tolerance, PNT_REGION_MASK_UPPER_TOLERANCE),
    FIELD(PntRegionProps, lowerTolerance, Tolerance, PNT_REGION_MASK_LOWER_TOLERANCE),
    FIELD(PntRegionProps, cornerWidth, Int, PNT_REGION_MASK_CORNER_WIDTH),
    FIELD(PntRegionProps, cornerHeight, Int, PNT_REGION_MASK_CORNER_HEIGHT),
    FIELD(PntRegionProps, referenceBitmap, Bitmap, PNT_REGION_MASK_REFERENCE),
    FIELD(PntRegionProps, grow, Int, PNT_REGION_MASK_GROW),
    END,
};

const FieldDef kFill[] = {
    NAMED(PntFillProps, fillStyle, PNT_FILL_MASK_STYLE, kFillStyles),
    FIELD(PntFillProps, fillColor, Color, PNT_FILL_MASK_COLOR),
    FIELD(PntFillProps, fillBitmap, Bitmap, PNT_FILL_MASK_BITMAP),
    FIELD(PntFillProps, gradientStyle, Int, PNT_FILL_MASK_GRADIENT_STYLE),
    FIELD(PntFillProps, gradientStartColor, Color, PNT_FILL_MASK_GRADIENT_START),
    FIELD(PntFillProps, gradientEndColor, Color, PNT_FILL_MASK_GRADIENT_END),
    FIELD(PntFillProps, gradientSteps, Int, PNT_FILL_MASK_GRADIENT_STEPS),
    FIELD(PntFillProps, upperTolerance, Tolerance, PNT_FILL_MASK_UPPER_TOLERANCE),
    FIELD(PntFillProps, lowerTolerance, Tolerance, PNT_FILL_MASK_LOWER_TOLERANCE),
    FIELD(PntFillProps, transparency, Int, PNT_FILL_MASK_TRANSPARENCY),
    FIELD(PntFillProps, textureBitmap, Bitmap, PNT_FILL_MASK_TEXTURE),
    FIELD(PntFillProps, referenceBitmap, Bitmap, PNT_FILL_MASK_REFERENCE),
    FLAGS(PntFillProps, lineArt, PNT_FILL_MASK_LINE_ART, kLineArt),
    FIELD(PntFillProps, grow, Int, PNT_FILL_MASK_GROW),
    FIELD(PntFillProps, feather, Int, PNT_FILL_MASK_FEATHER),
    END,
};

const FieldDef kText[] = {
    FIELD(PntTextProps, text, Text, PNT_TEXT_MASK_TEXT),
    FIELD(PntTextProps, font, Font, PNT_TEXT_MASK_FONT),
    NAMED(PntTextProps, outlineStyle, PNT_TEXT_MASK_OUTLINE_STYLE, kOutlines),
    FIELD(PntTextProps, outlineWidth, Int, PNT_TEXT_MASK_OUTLINE_WIDTH),
    FIELD(PntTextProps, outlineColor, Color, PNT_TEXT_MASK_OUTLINE_COLOR),
    NAMED(PntTextProps, faceStyle, PNT_TEXT_MASK_FACE_STYLE, kFaces),
    FIELD(PntTextProps, faceColor, Color, PNT_TEXT_MASK_FACE_COLOR),
    FIELD(PntTextProps, faceBitmap, Bitmap, PNT_TEXT_MASK_FACE_BITMAP),
    FLAGS(PntTextProps, alignment, PNT_TEXT_MASK_ALIGNMENT, kAlignments),
    FIELD(PntTextProps, transparency, Int, PNT_TEXT_MASK_TRANSPARENCY),
    FIELD(PntTextProps, textureBitmap, Bitmap, PNT_TEXT_MASK_TEXTURE),
    FIELD(PntTextProps, angle, Int, PNT_TEXT_MASK_TRANSFORM),
    FIELD(PntTextProps, widthScale, Int, PNT_TEXT_MASK_TRANSFORM),
    FIELD(PntTextProps, heightScale, Int, PNT_TEXT_MASK_TRANSFORM),
    END,
};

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
    value = 0;
    size_t start = 0;
    for (;;) {
        size_t bar = field.flags ? text.find('|', start) : std::string::npos;
        std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        int v;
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

bool IsNone(const Token &value) { return value.kind == Token::Word && value.text == "none"; }

} // namespace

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
    return false;
}

void StoreFieldValue(Host &host, const FieldDef &field, const Token &value, BYTE *record)
{
    BYTE *at = record + field.offset;
    std::string error;
    int number = 0;
    switch (field.kind) {
    case FieldKind::Int:
    case FieldKind::Color:
    case FieldKind::Tolerance:
        if (value.kind == Token::Color) number = static_cast<int>(value.color);
        else if (value.kind == Token::Number) TokenInt(value, number);
        else if (!NamedIntValue(field, value.text, number, error)) Fail(error);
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
    if (std::sscanf(name.c_str(), "checker:%d:#%6x:#%6x%c", &cell, &a, &b, &end) != 3 || cell < 1 || cell > 256)
        return false;
    picture.width = picture.height = 2 * cell;
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned c = ((x / cell) + (y / cell)) % 2 ? b : a;
            uint8_t *p = picture.Pixel(x, y);
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return true;
}

} // namespace

bool LoadScriptPicture(const std::string &scriptDir, const std::string &name, Picture &picture, std::string &error)
{
    if (name.compare(0, 8, "checker:") == 0) {
        if (MakeChecker(name, picture)) return true;
        error = "bad checker '" + name + "' (checker:<cell>:#rrggbb:#rrggbb)";
        return false;
    }
    return LoadPng(ScriptFile(scriptDir, name), picture, error);
}

bool CheckFieldFile(const FieldDef &field, const Token &value, const std::string &scriptDir, std::string &error)
{
    if ((field.kind != FieldKind::Bitmap && field.kind != FieldKind::Pattern) || IsNone(value)) return true;
    Picture picture;
    if (LoadScriptPicture(scriptDir, value.text, picture, error)) return true;
    error = std::string(field.name) + ": " + error;
    return false;
}

namespace {

// What the tools refuse (Zarpaint.h); every other value is taken.
struct FieldRangeDef {
    int group;
    const char *field;
    long long minimum, maximum;
};

const FieldRangeDef kRanges[] = {
    {PntGroupBrush, "tipSize", PNT_BRUSH_TIP_SIZE_MIN, PNT_BRUSH_TIP_SIZE_MAX},
    {PntGroupBrush, "spacing", PNT_BRUSH_SPACING_MIN, PNT_BRUSH_SPACING_MAX},
    {PntGroupBrush, "density", PNT_BRUSH_DENSITY_MIN, PNT_BRUSH_DENSITY_MAX},
    {PntGroupBrush, "transparency", 0, PNT_TRANSPARENCY_MAX},
    {PntGroupBrush, "fadeDistance", 0, PNT_BRUSH_FADE_DISTANCE_MAX},
    {PntGroupShape, "transparency", 0, PNT_TRANSPARENCY_MAX},
    {PntGroupFill, "transparency", 0, PNT_TRANSPARENCY_MAX},
    {PntGroupText, "transparency", 0, PNT_TRANSPARENCY_MAX},
};

} // namespace

bool FieldRange(const RecordDef &record, const FieldDef &field, long long &minimum, long long &maximum)
{
    for (const FieldRangeDef &r : kRanges)
        if (r.group == record.id && std::strcmp(r.field, field.name) == 0) {
            minimum = r.minimum;
            maximum = r.maximum;
            return true;
        }
    return false;
}
