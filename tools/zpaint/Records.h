// The five property records as a script sees them: each group's fields by
// their record names, with offset, value kind and mask bit, so that
// "set brush tipSize=9 color=#ff0000" builds the record a host would.
#ifndef ZPAINT_RECORDS_H
#define ZPAINT_RECORDS_H

#include <windows.h>

#include "Lexer.h"

#include <string>

class Host;
struct Picture;

enum class FieldKind {
    Int,       // number, or one of the field's names ("a|b" for flag fields)
    Color,    // #rrggbb, or a number taken as a raw COLORREF
    Tolerance, // #rrggbb (one byte per channel), or a raw number
    Bitmap,    // PNG file loaded into a kernel bitmap, or none
    Pattern,   // PNG file loaded into a GDI bitmap (HBITMAP), or none
    Font,      // "Face,height[,bold][,italic]", or none
    Text,      // "quoted text", or none
};

struct NamedValue {
    const char *name;
    int value;
};

struct FieldDef {
    const char *name;
    int offset;
    FieldKind kind;
    DWORD mask;
    const NamedValue *names; // null-terminated list, or null
    bool flags;              // names combine with '|'
    long long low, high;     // the documented range of a number
    bool refused;            // the library refuses values outside low..high
};

struct RecordDef {
    const char *group;
    int id;
    int size;
    const FieldDef *fields; // ends with a null name
};

const RecordDef *FindRecord(const std::string &group);
const FieldDef *FindField(const RecordDef &record, const std::string &name);
// "size, mask, ..." for messages.
std::string FieldList(const RecordDef &record);
std::string GroupList();

// Checks that the token is a value of the field; on a mismatch returns false
// and says why.
bool CheckFieldValue(const FieldDef &field, const Token &value, std::string &error);
// Stores the value into the record's bytes, loading files and making GDI
// objects through the host, which keeps them alive for the whole script.
void StoreFieldValue(Host &host, const FieldDef &field, const Token &value, BYTE *record);

// A file a script names, relative to the script's folder unless absolute.
std::string ScriptFile(const std::string &scriptDir, const std::string &path);
// The picture a bitmap field names: a PNG file, or a checkerboard made on
// the spot ("checker:<cell>:#rrggbb:#rrggbb"). false with error set.
bool LoadScriptPicture(const std::string &scriptDir, const std::string &name, Picture &picture,
                       std::string &error);
// For a field that names a PNG file: false, saying why, when the file cannot
// be read as a picture. Other fields and "none" pass.
bool CheckFieldFile(const FieldDef &field, const Token &value, const std::string &scriptDir, std::string &error);
// The values the library accepts for the field; false when it checks none.
bool FieldRange(const RecordDef &record, const FieldDef &field, long long &minimum, long long &maximum);

#endif
