// Dialog templates built in memory (paintpad has no resource script): the
// header, then one item after another, DWORD-aligned as DLGTEMPLATE wants.
#ifndef PAINTPAD_DIALOG_TEMPLATE_H
#define PAINTPAD_DIALOG_TEMPLATE_H

#include <windows.h>

#include <vector>

class DialogTemplate {
public:
    // Size in dialog units; items counts what Add will append.
    DialogTemplate(const wchar_t *title, short cx, short cy, WORD items);
    // A control: position and size in dialog units, a predefined class by
    // its atom (kButton, kEdit, kStatic, kListBox, kComboBox).
    void Add(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const wchar_t *text);
    const DLGTEMPLATE *Get() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

    static const WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kComboBox = 0x0085;

private:
    void Text(const wchar_t *text);
    std::vector<WORD> words_;
};

#endif
