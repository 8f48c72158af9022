/*
 * Builds a dialog template in memory as a run of WORDs: the constructor writes the header, title
 * and font, then each Add appends one control. The header's item count is fixed at construction,
 * so the caller must add exactly that many.
 */
#include "DialogTemplate.h"

void DialogTemplate::Text(const wchar_t *text)
{
    for (const wchar_t *c = text; *c; ++c) words_.push_back(static_cast<WORD>(*c));
    words_.push_back(0);
}

DialogTemplate::DialogTemplate(const wchar_t *title, short cx, short cy, WORD items)
{
    DLGTEMPLATE dialog{};
    dialog.style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.cdit = items;
    dialog.cx = cx;
    dialog.cy = cy;
    const WORD *words = reinterpret_cast<const WORD *>(&dialog);
    words_.insert(words_.end(), words, words + sizeof dialog / sizeof(WORD));
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the default class
    Text(title);
    words_.push_back(8);  // point size, then the face
    Text(L"MS Shell Dlg");
}

void DialogTemplate::Add(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const wchar_t *text)
{
    while (words_.size() % 2) words_.push_back(0);  // DWORD alignment
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    const WORD *words = reinterpret_cast<const WORD *>(&item);
    words_.insert(words_.end(), words, words + sizeof item / sizeof(WORD));
    // 0xFFFF says that the window class follows as a predefined atom, not as a string.
    words_.push_back(0xFFFF);
    words_.push_back(atom);
    Text(text);
    // This count is part of every item, even when no data follows.
    words_.push_back(0);  // no creation data
}
