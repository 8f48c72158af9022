// A settings dialog per tool (F2, or Tools > Settings): every option of the
// tool's record on one page, numbers with their ranges, switches and
// choices, set together with OK. The menus reach the common values; the
// dialog reaches every value the library takes.
#include "Paintpad.h"

#include "DialogTemplate.h"

#include <algorithm>
#include <functional>

namespace {

// One row of a settings dialog. Both accessors speak int whatever the field's own type, so one
// dialog procedure serves every page. The kind of control follows from the data: a list when
// choices is set, a check box for a plain 0..1 range, otherwise a number box.
struct Setting {
    const wchar_t *label;
    int low, high;                   // a number's range; a switch has 0, 1
    const wchar_t *const *choices;   // a list's names, high - low + 1 of them; null otherwise
    std::function<int()> get;
    std::function<void(int)> set;
    // A two-way choice such as kSearchIn also runs 0..1, but its names make it a list, so choices
    // must be tested too.
    bool Switch() const { return !choices && low == 0 && high == 1; }
};

// Built afresh each time the dialog opens. Empty settings mean there is no dialog for the tool;
// apply runs only after OK, once the setters have filled the records.
struct Page {
    const wchar_t *title;
    std::vector<Setting> settings;
    std::function<void()> apply;
};

const wchar_t *const kOnOff[] = {L"Off", L"On"};
const wchar_t *const kStabilisers[] = {L"Off", L"Weighted (smooth)", L"String (dead zone)"};
// The position in the array is the value stored in borderStyle, so the order matters and the count
// must agree with the 0..10 range of its row.
const wchar_t *const kBorders[] = {L"Solid",        L"Dash",           L"Dot",         L"Dash dot",
                                   L"Dash dot dot", L"Dash dot dot dot", L"Sparse dash", L"Sparse dot",
                                   L"Sparse dash dot", L"Sparse dash dot dot", L"Sparse dash dot dot dot"};
const wchar_t *const kInteriors[] = {L"None", L"Second colour", L"Bitmap", L"Gradient"};
const wchar_t *const kFillStyles[] = {L"First colour", L"Gradient", L"Bitmap"};
const wchar_t *const kSearchIn[] = {L"This layer", L"The visible picture"};
// The low byte holds the input, which is the part Pressure tests, and the next byte the number of
// points.
const int kPressureCurve = PNT_PEN_INPUT_PRESSURE | 2 << 8;  // two points:
// Four bytes, lowest first: x0, y0, x1, y1, together 0xFFFF4000. The last 255 is unsigned because
// shifting it by 24 would overflow a signed int.
const DWORD kPressurePoints = 0 | 64 << 8 | 255 << 16 | 255u << 24;  // (0, 64) to (255, 255)

// A field of a record as a setting.
template <typename T>
Setting Field(const wchar_t *label, int low, int high, T &field, const wchar_t *const *choices = nullptr)
{
    // The closures keep a reference to the field and run long after this returns, so pass only
    // something that outlives the page: a member of app or a variable of this file, never a local.
    return Setting{label, low, high, choices, [&field] { return static_cast<int>(field); },
                   [&field](int v) { field = static_cast<T>(v); }};
}

// A tolerance as one value for every channel, the upper and lower alike.
Setting Tolerance(DWORD &upper, DWORD &lower)
{
    // Only the low byte of upper, its red, is displayed, while setting writes all channels of both
    // bounds: 20 becomes 0x141414 in each. OK therefore evens out bounds that differed, even when
    // the row was left alone.
    return Setting{L"Colour tolerance (0..255)", 0, 255, nullptr, [&upper] { return static_cast<int>(upper & 0xFF); },
                   [&upper, &lower](int v) { upper = lower = RGB(v, v, v); }};
}

// A flag of a record's flag field.
Setting Flag(const wchar_t *label, DWORD &field, DWORD bit)
{
    // Setting touches just this bit, so several rows can share one field, as the two lineArt rows
    // of the fill page do, in whatever order they are set.
    return Setting{label, 0, 1, nullptr, [&field, bit] { return (field & bit) ? 1 : 0; },
                   [&field, bit](int v) { field = v ? (field | bit) : (field & ~bit); }};
}

// A pen curve following pressure, or none.
Setting Pressure(const wchar_t *label, DWORD &curve, DWORD &points)
{
    // Reads as on for any curve driven by pressure, whatever its points. OK with the box checked
    // puts the standard points back; unchecked clears the curve and leaves the points.
    return Setting{label, 0, 1, nullptr, [&curve] { return (curve & 0xFF) == PNT_PEN_INPUT_PRESSURE ? 1 : 0; },
                   [&curve, &points](int v) {
                       curve = v ? kPressureCurve : 0;
                       if (v) points = kPressurePoints;
                   }};
}

// Belongs to no record. It lives at file scope because the page's closures still use it after
// PageOf has returned.
int softenNow = 0;  // the selection's feather, made on OK

// Tools that paint with the same record share a page. The rows refer straight into app, so a
// setter changes the record at once, and the page's apply then hands it on.
Page PageOf(Tool tool)
{
    PntBrushProps &b = app.brush;
    PntShapeProps &s = app.shape;
    PntRegionProps &r = app.region;
    PntFillProps &f = app.fill;
    switch (tool) {
    case Tool::Brush:
    case Tool::Eraser:
        // Both tools edit the same brush record and differ here only in the title, so a size set
        // for one holds for the other.
        return Page{tool == Tool::Brush ? L"Brush settings" : L"Eraser settings (the brush erasing)",
                    {Field(L"Size (px, 1..200)", PNT_BRUSH_TIP_SIZE_MIN, PNT_BRUSH_TIP_SIZE_MAX, b.tipSize),
                     Field(L"Hardness (0..100)", 0, 100, b.hardness),
                     Field(L"Solid (hard edge)", 0, 1, b.solid),
                     Field(L"Spacing (px)", PNT_BRUSH_SPACING_MIN, PNT_BRUSH_SPACING_MAX, b.spacing),
                     Field(L"Transparency (0..255)", 0, PNT_TRANSPARENCY_MAX, b.transparency),
                     Setting{L"Pen strokes (pressure)", 0, 1, nullptr, [] { return app.penInput ? 1 : 0; },
                             [](int v) { app.penInput = v != 0; }},
                     Pressure(L"Pen: size follows pressure", b.penSizeCurve, b.penSizePoints01),
                     Pressure(L"Pen: opacity follows pressure", b.penOpacityCurve, b.penOpacityPoints01),
                     Field(L"Pen: dab spacing (% of size)", 1, PNT_PEN_SPACING_MAX, b.penSpacing),
                     Field(L"Stabiliser", 0, 2, b.penStabiliser, kStabilisers),
                     Field(L"Stabiliser reach (px)", 0, PNT_PEN_STABILISER_AMOUNT_MAX, b.penStabiliserAmount)},
                    ApplyBrush};
    case Tool::Line: case Tool::Rect: case Tool::RoundRect: case Tool::Ellipse: case Tool::Polygon: case Tool::Bezier:
        // The corner row shows the width and sets width and height alike. The antialias row writes
        // the text record as well as the shape's, which is why this page applies both.
        return Page{L"Shape settings",
                    {Field(L"Border width (px)", 1, 200, s.borderWidth),
                     Field(L"Border style", 0, 10, s.borderStyle, kBorders),
                     Field(L"Interior", 0, 3, s.interiorStyle, kInteriors),
                     Setting{L"Corners (px)", 0, 1000, nullptr, [&s] { return s.cornerWidth; },
                             [&s](int v) { s.cornerWidth = s.cornerHeight = v; }},
                     Field(L"Transparency (0..255)", 0, PNT_TRANSPARENCY_MAX, s.transparency),
                     Setting{L"Antialiased (shapes and text)", 0, 1, nullptr, [&s] { return s.antialias; },
                             [&s](int v) { s.antialias = app.text.antialias = v; }}},
                    [] { ApplyShape(); ApplyText(); }};
    case Tool::Wand: case Tool::BorderSelect: case Tool::ColorSelect: case Tool::RectSelect:
    case Tool::EllipseSelect: case Tool::RoundRectSelect: case Tool::PolygonSelect:
        // Feathering is a one-time act, not a lasting property, so each opening starts from 0 and
        // an untouched row feathers nothing.
        softenNow = 0;
        return Page{L"Selection settings",
                    {Tolerance(r.upperTolerance, r.lowerTolerance),
                     Field(L"Alpha tolerance (0..255)", 0, 255, r.alphaTolerance),
                     Field(L"Close gaps (px, 0..64)", 0, PNT_GAP_SIZE_MAX, r.gapSize),
                     Field(L"Grow (-64..64 px)", -PNT_FILL_GROW_MAX, PNT_FILL_GROW_MAX, r.grow),
                     Setting{L"Corners (px)", 0, 1000, nullptr, [&r] { return r.cornerWidth; },
                             [&r](int v) { r.cornerWidth = r.cornerHeight = v; }},
                     Field(L"Find the area in", 0, 1, app.searchPicture, kSearchIn),
                     Field(L"Soften the selection now (px)", 0, 256, softenNow)},
                    [] {
                        ApplyRegion();
                        if (softenNow > 0) FeatherSelection(softenNow);
                    }};
    case Tool::Fill: case Tool::FillBorder: case Tool::Replace:
        return Page{L"Fill settings",
                    {Field(L"Style", 0, 2, f.fillStyle, kFillStyles),
                     Tolerance(f.upperTolerance, f.lowerTolerance),
                     Field(L"Alpha tolerance (0..255)", 0, 255, f.alphaTolerance),
                     Field(L"Close gaps (px, 0..64)", 0, PNT_GAP_SIZE_MAX, f.gapSize),
                     Flag(L"Soft edge under antialiased lines", f.lineArt, PNT_FILL_SOFT_EDGE),
                     Field(L"Grow (-64..64 px)", -PNT_FILL_GROW_MAX, PNT_FILL_GROW_MAX, f.grow),
                     Flag(L"Grow under the lines", f.lineArt, PNT_FILL_GROW_UNDER_LINES),
                     Field(L"Feather (px, 0..64)", 0, PNT_FILL_FEATHER_MAX, f.feather),
                     Field(L"Transparency (0..255)", 0, PNT_TRANSPARENCY_MAX, f.transparency),
                     Setting{L"Erase (make transparent)", 0, 1, nullptr,
                             [&f] { return f.composite == PNT_COMPOSITE_ERASE ? 1 : 0; },
                             [&f](int v) { f.composite = v ? PNT_COMPOSITE_ERASE : PNT_COMPOSITE_OVER; }},
                     Field(L"Find the area in", 0, 1, app.searchPicture, kSearchIn)},
                    ApplyFill};
    case Tool::Text:
        // The outline row folds style and width into one number. Entering 0 switches the style off
        // but keeps the old width in the record; the row still reads 0 next time because the style
        // is tested first.
        return Page{L"Text settings",
                    {Field(L"Angle (degrees, centred text)", 0, 359, app.text.angle),
                     Setting{L"Outline (px, 0: none)", 0, 50, nullptr,
                             [] { return app.text.outlineStyle == PNT_TEXT_OUTLINE_NONE ? 0 : app.text.outlineWidth; },
                             [](int v) {
                                 app.text.outlineStyle = v ? PNT_TEXT_OUTLINE_COLOR : PNT_TEXT_OUTLINE_NONE;
                                 if (v) app.text.outlineWidth = v;
                             }},
                     Field(L"Antialiased", 0, 1, app.text.antialias)},
                    ApplyText};
    default:
        // An empty page makes CommandToolSettings stop early, so the null apply is never called.
        return Page{L"", {}, nullptr};
    }
}

// Starts well above IDOK (1) and IDCANCEL (2), which share the dialog's id space.
const int kFirst = 100;       // the controls' ids: kFirst + row
// In dialog units, which follow the dialog's font, not in pixels.
const short kRow = 16, kLabelW = 130, kControlW = 90;

// The page of the open dialog, reached through this pointer since no parameter is passed to
// SettingsProc. It points at a local of CommandToolSettings and is valid only while the modal
// dialog runs.
Page *shown = nullptr;

// Gathers one value per row, in row order, without setting anything. The first bad number gets a
// warning and the focus, and false tells the caller to keep the dialog open.
bool Read(HWND dialog, std::vector<int> &values)
{
    for (size_t i = 0; i < shown->settings.size(); ++i) {
        const Setting &s = shown->settings[i];
        const int id = kFirst + static_cast<int>(i);
        int v;
        if (s.Switch()) {
            v = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        } else if (s.choices) {
            // The list holds the names from low upwards, so the index plus low is the value.
            v = s.low + static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
        } else {
            // Read as signed, because the Grow rows go down to -64. ok stays FALSE for an empty
            // box or text that is no number.
            BOOL ok = FALSE;
            v = static_cast<int>(GetDlgItemInt(dialog, id, &ok, TRUE));
            if (!ok || v < s.low || v > s.high) {
                // wsprintfW isn't told the buffer's size, so a longer label must still leave room
                // for the rest of the sentence.
                wchar_t text[200];
                wsprintfW(text, L"%s: a whole number from %d to %d.", s.label, s.low, s.high);
                MessageBoxW(dialog, text, shown->title, MB_OK | MB_ICONWARNING);
                SetFocus(GetDlgItem(dialog, id));
                return false;
            }
        }
        values.push_back(v);
    }
    return true;
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        for (size_t i = 0; i < shown->settings.size(); ++i) {
            const Setting &s = shown->settings[i];
            const int id = kFirst + static_cast<int>(i), v = s.get();
            if (s.Switch()) CheckDlgButton(dialog, id, v ? BST_CHECKED : BST_UNCHECKED);
            else if (s.choices) {
                // Added in value order to a list without CBS_SORT, so that index and value stay in
                // step for Read.
                for (int c = s.low; c <= s.high; ++c)
                    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.choices[c - s.low]));
                // A value outside the list selects the nearest end: with 0..10, 12 selects 10 and
                // -1 selects 0.
                SendDlgItemMessageW(dialog, id, CB_SETCURSEL, std::max(0, std::min(v, s.high) - s.low), 0);
            } else {
                SetDlgItemInt(dialog, id, static_cast<UINT>(v), TRUE);
            }
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            std::vector<int> values;
            if (!Read(dialog, values)) return TRUE;
            // Runs only when all rows were read, so a refused number leaves every record as it
            // was.
            for (size_t i = 0; i < values.size(); ++i) shown->settings[i].set(values[i]);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Esc and the close box arrive here too; no setter has run, so nothing needs undoing.
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

void CommandToolSettings()
{
    // Must outlive the dialog call below, since shown points at it.
    Page page = PageOf(app.tool);
    if (page.settings.empty()) return SetMessage(L"The colour pick has no settings");
    const short n = static_cast<short>(page.settings.size());
    // For the brush's 11 rows this gives 240 by 210 units: 8 above, 16 a row, and 26 for the
    // buttons.
    const short width = 8 + kLabelW + 4 + kControlW + 8, height = 8 + n * kRow + 26;
    // The count covers a label and a control per row plus the two buttons, and has to match the
    // Add calls below.
    DialogTemplate t(page.title, width, height, static_cast<WORD>(2 * n + 2));
    for (short i = 0; i < n; ++i) {
        const Setting &s = page.settings[i];
        const short y = 8 + i * kRow;
        const WORD id = static_cast<WORD>(kFirst + i);
        t.Add(SS_LEFT, 8, y + 2, kLabelW, 10, 0xFFFF, DialogTemplate::kStatic, s.label);
        // The same test order, switch, list, number, is used in Read and SettingsProc; all three
        // must agree, or messages go to the wrong kind of control.
        if (s.Switch())
            t.Add(BS_AUTOCHECKBOX | WS_TABSTOP, 8 + kLabelW + 4, y, kControlW, 12, id, DialogTemplate::kButton, L"");
        else if (s.choices)
            t.Add(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 8 + kLabelW + 4, y, kControlW, 120, id,
                  DialogTemplate::kComboBox, L"");
        else
            t.Add(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8 + kLabelW + 4, y, kControlW, 12, id, DialogTemplate::kEdit,
                  L"");
    }
    t.Add(BS_DEFPUSHBUTTON | WS_TABSTOP, width - 112, height - 20, 50, 14, IDOK, DialogTemplate::kButton, L"OK");
    t.Add(BS_PUSHBUTTON | WS_TABSTOP, width - 58, height - 20, 50, 14, IDCANCEL, DialogTemplate::kButton, L"Cancel");
    shown = &page;
    Report("ask settings %ls", InfoOf(app.tool).name);
    INT_PTR answer = DialogBoxIndirectParamW(app.instance, t.Get(), app.main, SettingsProc, 0);
    shown = nullptr;
    // Comes before the answer is looked at, because a cancelled dialog can leave queued clicks as
    // well.
    AfterDialog();
    // Covers Cancel and also a dialog that could not be created, which returns -1.
    if (answer != IDOK) return;
    // The setters ran inside the dialog; this step passes the changed records on.
    page.apply();
    Report("settings %ls size %d composite %u", InfoOf(app.tool).name, app.brush.tipSize,
           static_cast<unsigned>(app.brush.composite));
    SetMessage(std::wstring(page.title) + L": set");
}
