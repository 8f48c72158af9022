/*
 * Turns one tokenised script line into calls on a Host. RunStatement hands the tokens to RunFrom,
 * which finds the verb in kStatements, wraps the tokens after it in Args and calls the matching
 * handler. A handler reads its arguments strictly left to right, since reading consumes them, and
 * touches the host only when the context holds one, so checking and painting share one parser.
 * Mistakes leave as ScriptError, and RunFrom adds the verb and, in the check pass, the usage text.
 * Expect goes back into RunFrom with the rest of its own line, so a statement can run inside
 * another.
 */
#include "Statements.h"

#include "Args.h"
#include "Host.h"
#include "Records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Handler = void (*)(RunContext &, Args &);

// One row of the language: run parses and executes the statement, while usage is shown only in
// errors raised by the check pass.
struct StatementDef {
    const char *verb;
    const char *usage;
    Handler run;
};

// Reads "x y" pairs up to the end of the line.
std::vector<int> Numbers(Args &a, const char *what)
{
    // Reads until no token is left, so nothing can follow such a list and callers need no End of
    // their own. An empty list is returned as it is; the callers decide whether that is allowed.
    std::vector<int> numbers;
    while (a.More()) numbers.push_back(a.Int(what));
    return numbers;
}

// The minimum counts points, not numbers: "0 0 10 5" is four numbers and two points. The even
// count is tested first, because the loop below reads n[i + 1] without a bounds check.
std::vector<POINT> Points(Args &a, size_t minimum)
{
    std::vector<int> n = Numbers(a, "a coordinate");
    if (n.size() % 2) a.Error("coordinates come in x y pairs");
    if (n.size() / 2 < minimum) a.Error("needs at least " + std::to_string(minimum) + " points");
    std::vector<POINT> points;
    for (size_t i = 0; i < n.size(); i += 2) points.push_back(POINT{n[i], n[i + 1]});
    return points;
}

// Reads each edge in its own statement so that tokens are consumed in the order left, top, right,
// bottom. The edges are not sorted, and End is left to the caller.
RECT Rect(Args &a)
{
    RECT r;
    r.left = a.Int("<left>");
    r.top = a.Int("<top>");
    r.right = a.Int("<right>");
    r.bottom = a.Int("<bottom>");
    return r;
}

// ---- Targets -------------------------------------------------------------

void Canvas(RunContext &c, Args &a)
{
    CanvasSetup setup;
    setup.width = a.Int("<width>");
    setup.height = a.Int("<height>");
    // These checks, like the others here, rely on Error not returning: the code after them uses
    // the values without testing again.
    if (setup.width < 1 || setup.height < 1 || setup.width > 16384 || setup.height > 16384)
        a.Error("width and height must be 1 to 16384");
    // Options may come in any order and may repeat; the last value given for one wins.
    while (a.More()) {
        if (a.TakeWord("background")) {
            setup.background = a.Color("the background colour");
        } else if (a.TakeWord("bits")) {
            setup.bits = a.Int("the bits per pixel");
            if (setup.bits != 1 && setup.bits != 4 && setup.bits != 8 && setup.bits != 16 && setup.bits != 24 &&
                setup.bits != 32)
                a.Error("bits must be 1, 4, 8, 16, 24 or 32");
        } else if (a.TakeWord("palette")) {
            setup.hasPalette = true;
            // A second palette option replaces the first instead of adding to it.
            setup.palette.clear();
            if (a.NextIsColor()) {
                while (a.NextIsColor()) setup.palette.push_back(a.Color("a palette colour"));
            } else {
                std::string name = a.Word("a palette (grayN or colours)");
                int n = 0;
                // Only "gray" followed by one to three digits gets through, so stoi can neither
                // fail nor overflow. Anything else leaves n at 0 and is refused by the range check
                // below, as is "gray999".
                if (name.compare(0, 4, "gray") == 0 && name.size() > 4 && name.size() <= 7 &&
                    name.find_first_not_of("0123456789", 4) == std::string::npos)
                    n = std::stoi(name.substr(4));
                if (n < 2 || n > 256) a.Error("unknown palette '" + name + "' (gray2 to gray256, or #rrggbb colours)");
                for (int i = 0; i < n; ++i) {
                    // Spreads n greys evenly from 0 to 255, both ends included: gray4 gives 0, 85,
                    // 170 and 255. The divisor is never zero because n is at least 2 here.
                    int v = i * 255 / (n - 1);
                    setup.palette.push_back(RGB(v, v, v));
                }
            }
            // Matters for a list of #rrggbb colours, which is read without a limit; grayN has
            // already been held to 256.
            if (setup.palette.size() > 256) a.Error("a palette holds at most 256 colours");
        } else {
            a.Error("unknown option '" + TokenText(a.Peek()) + "' (background, bits, palette)");
        }
    }
    // Has to wait until all options are read, since palette may come before bits. At 4 bits the
    // limit is 1 << 4 = 16, so gray16 fits and gray17 is an error. Deeper canvases skip this test.
    if (setup.bits <= 8 && setup.palette.size() > (static_cast<size_t>(1) << setup.bits))
        a.Error("a " + std::to_string(setup.bits) + "-bit canvas holds at most " +
                std::to_string(1 << setup.bits) + " colours, the palette has " + std::to_string(setup.palette.size()));
    if (c.host) c.host->Canvas(setup);
}

void Target(RunContext &c, Args &a)
{
    bool dc = a.TakeWord("dc");
    if (!dc && !a.TakeWord("bitmap")) a.Error("expected dc or bitmap");
    // End comes before the host is used, here and in the other handlers, so a complaint from it is
    // raised before the statement has any effect.
    a.End();
    if (!c.host) return;
    if (dc) c.host->TargetDC();
    else c.host->TargetBitmap();
}

void Zoom(RunContext &c, Args &a)
{
    int percent = a.Int("<percent>");
    // Without the offset option the host receives 0, 0.
    int x = 0, y = 0;
    if (a.TakeWord("offset")) {
        x = a.Int("<x offset>");
        y = a.Int("<y offset>");
    }
    a.End();
    if (c.host) c.host->Zoom(percent, x, y);
}

// A 32-bit canvas as a layer: premultiplied alpha, or its fourth byte ignored.
void Alpha(RunContext &c, Args &a)
{
    const bool premultiplied = a.TakeWord("premultiplied");
    if (!premultiplied && !a.TakeWord("ignored")) a.Error("expected premultiplied or ignored");
    a.End();
    if (c.host) c.host->TargetAlpha(premultiplied ? PNT_ALPHA_PREMULTIPLIED : PNT_ALPHA_IGNORED);
}

void Extents(RunContext &c, Args &a)
{
    RECT r = Rect(a);
    a.End();
    if (c.host) c.host->Extents(r);
}

// ---- Properties ----------------------------------------------------------

void Set(RunContext &c, Args &a)
{
    std::string group = a.Word("a group");
    const RecordDef *record = FindRecord(group);
    if (!record) a.Error("unknown group '" + group + "' (" + GroupList() + ")");
    // Kept apart from the mask value so that an explicit mask=0 differs from no mask at all.
    bool hasMask = false;
    DWORD mask = 0;
    std::vector<Token> fields;
    if (!a.More()) a.Error("no fields to set");
    while (a.More()) {
        const Token &t = a.Any("a field");
        if (t.key.empty()) a.Error("expected field=value, got '" + TokenText(t) + "'");
        // mask is tested before the field lookup and is never added to fields. A line holding only
        // mask=... is therefore valid and reaches the host with an empty field list.
        if (t.key == "mask") {
            int value;
            if (!TokenInt(t, value)) a.Error("mask takes a number");
            hasMask = true;
            // The cast keeps the bit pattern, so a value of -1 becomes 0xFFFFFFFF, every bit set.
            mask = static_cast<DWORD>(value);
            continue;
        }
        const FieldDef *field = FindField(*record, t.key);
        if (!field) a.Error("'" + t.key + "' is not a field of " + group + " (" + FieldList(*record) + ")");
        std::string error;
        if (!CheckFieldValue(*field, t, error)) a.Error(error);
        // A file that cannot be read stops the script before it paints.
        if (!c.host && !CheckFieldFile(*field, t, c.scriptDir, error)) a.Error(error);
        // Fields are collected in script order, repeats included, and handed over in one call, so
        // an error in a later field stops the line before the host has seen any of them.
        fields.push_back(t);
    }
    if (c.host) c.host->SetProperty(*record, fields, hasMask, mask);
}

// ---- Brush ---------------------------------------------------------------

void MoveTo(RunContext &c, Args &a)
{
    int x = a.Int("<x>"), y = a.Int("<y>");
    a.End();
    if (c.host) c.host->MoveTo(x, y);
}

void LineTo(RunContext &c, Args &a)
{
    int x = a.Int("<x>"), y = a.Int("<y>");
    a.End();
    if (c.host) c.host->LineTo(x, y);
}

void Stroke(RunContext &c, Args &a)
{
    // A minimum of one point makes points[0] valid. With exactly one point the loop does not run
    // and the stroke is a MoveTo alone.
    std::vector<POINT> points = Points(a, 1);
    if (!c.host) return;
    c.host->MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) c.host->LineTo(points[i].x, points[i].y);
}

// pen [mouse] [every <px>] [ms <per sample>] [jitter <px>] [tilt <x> <y>]
//     <x> <y> <pressure> ...: one pen stroke through the points, a sample
// every `every` pixels along each segment (sub-pixel positions), pressure
// (0..1024, as POINTER_PEN_INFO) interpolated, `ms` milliseconds apart;
// jitter moves each sample by up to that many pixels (a fixed sequence,
// so the picture is always the same); mouse sends no pressure.
void Pen(RunContext &c, Args &a)
{
    bool mouse = false, tilted = false;
    int every = 2, ms = 1, jitter = 0, tiltX = 0, tiltY = 0;
    // Takes options in any order until the next token is none of them; everything from there on
    // must be numbers. An option placed after the first coordinate is thus not recognised as one.
    for (;;) {
        if (a.TakeWord("mouse")) mouse = true;
        else if (a.TakeWord("every")) every = a.Int("<pixels>");
        else if (a.TakeWord("ms")) ms = a.Int("<milliseconds>");
        else if (a.TakeWord("jitter")) jitter = a.Int("<pixels>");
        else if (a.TakeWord("tilt")) tilted = true, tiltX = a.Int("<x degrees>"), tiltY = a.Int("<y degrees>");
        else break;
    }
    const std::vector<int> n = Numbers(a, "x y pressure");
    // At least one full triple is required, which the reads of n[0] to n[2] and the later front()
    // and back() depend on.
    if (n.empty() || n.size() % 3) a.Error("points come as x y pressure (0..1024) triples");
    // every is a divisor in the step count below, so it must not be zero.
    if (every < 1 || ms < 0 || jitter < 0) a.Error("every needs 1 pixel or more, ms and jitter 0 or more");
    if (!c.host) return;
    std::vector<PntPenSample> samples;
    // A constant start, local to the call, makes each pen statement replay the same wobble
    // sequence whatever ran before it.
    unsigned seed = 12345;
    auto wobble = [&] {
        // Unsigned arithmetic, so the overflow wraps in a defined way.
        seed = seed * 1103515245u + 12345u;
        // Takes 16 bits of the seed, 0 to 65535, and maps them to -1 to 1 before scaling by
        // jitter: 0 gives -jitter and 65535 gives +jitter.
        return jitter * (double((seed >> 8) & 0xFFFF) / 32767.5 - 1);
    };
    auto add = [&](double x, double y, double pressure) {
        PntPenSample s = {};
        // x draws from the sequence before y, so swapping these two lines would change every
        // jittered picture. Without jitter the generator is not called at all.
        s.x = float(x + (jitter ? wobble() : 0));
        s.y = float(y + (jitter ? wobble() : 0));
        // Scales the script's pressure to a fraction: 512 becomes 0.5 and 1024 becomes 1.
        s.pressure = float(pressure / 1024);
        s.tiltX = float(tiltX), s.tiltY = float(tiltY);
        // Uses the number of samples already stored, so the first sample is at 0; with ms 5 the
        // third is at 10. It must be computed before the push_back.
        s.time = DWORD(samples.size() * ms);
        // In mouse mode the pressure field is still filled in, but the flag that marks it as
        // present is left out.
        s.flags = (mouse ? 0 : PNT_PEN_PRESSURE) | (tilted ? PNT_PEN_TILT : 0);
        samples.push_back(s);
    };
    // The first point is added once here. Each segment below then adds only the samples after its
    // start, so a point shared by two segments is not doubled.
    add(n[0], n[1], n[2]);
    for (size_t i = 3; i < n.size(); i += 3) {
        const double x0 = n[i - 3], y0 = n[i - 2], p0 = n[i - 1], dx = n[i] - x0, dy = n[i + 1] - y0;
        // Rounds up so that the spacing never exceeds every: a 10 pixel segment with every 4 gets
        // ceil(2.5) = 3 steps, about 3.33 pixels apart. The minimum of 1 keeps a segment of zero
        // length, which still yields one sample with its new pressure.
        const int steps = std::max(1, int(std::ceil(std::sqrt(dx * dx + dy * dy) / every)));
        for (int k = 1; k <= steps; ++k) {
            // At k == steps the fraction is exactly 1, so each segment ends on the point the
            // script gave, before jitter.
            const double f = double(k) / steps;
            add(x0 + dx * f, y0 + dy * f, p0 + (n[i + 2] - p0) * f);
        }
    }
    // Set after all samples exist, and with |= to keep the flags from add. For a single point
    // front and back are the same sample, which then carries both marks.
    samples.front().flags |= PNT_PEN_FIRST;
    samples.back().flags |= PNT_PEN_LAST;
    c.host->PenStroke(samples);
}

// curve <size|opacity|hardness|spacing> <none|pressure|speed|tilt> <x> <y> ...:
// one of the brush's pen curves, up to eight points of bytes 0..255.
void Curve(RunContext &c, Args &a)
{
    // The position of a name in these two tables is the number passed to the host, so their order
    // must not change. Both have four entries, which lets one loop search them together.
    static const char *const kOutputs[] = {"size", "opacity", "hardness", "spacing"};
    static const char *const kInputs[] = {"none", "pressure", "speed", "tilt"};
    const std::string output = a.Word("<size|opacity|hardness|spacing>");
    const std::string input = a.Word("<none|pressure|speed|tilt>");
    int which = -1, from = -1;
    for (int i = 0; i < 4; ++i) {
        if (output == kOutputs[i]) which = i;
        if (input == kInputs[i]) from = i;
    }
    if (which < 0) a.Error("'" + output + "' is not a curve (size, opacity, hardness, spacing)");
    if (from < 0) a.Error("'" + input + "' is not an input (none, pressure, speed, tilt)");
    const std::vector<int> xy = Numbers(a, "x y");
    // Sixteen numbers make eight points. An empty list passes too, so a curve can be given with no
    // points.
    if (xy.size() % 2 || xy.size() > 16) a.Error("up to eight x y pairs");
    for (int v : xy)
        if (v < 0 || v > 255) a.Error("curve points are bytes, 0..255");
    if (c.host) c.host->PenCurve(which, from, xy);
}

// ---- Clip, pick, save ----------------------------------------------------

void Clip(RunContext &c, Args &a)
{
    if (a.TakeWord("none")) {
        a.End();
        if (c.host) c.host->Clip(nullptr);
        return;
    }
    if (a.TakeWord("selection")) {
        a.End();
        if (c.host) c.host->ClipSelection();
        return;
    }
    RECT r = Rect(a);
    a.End();
    // Passes the address of a local, valid only during the call. The "none" form above passes null
    // instead.
    if (c.host) c.host->Clip(&r);
}

void Pick(RunContext &c, Args &a)
{
    int x = a.Int("<x>"), y = a.Int("<y>");
    a.End();
    if (c.host) c.host->Pick(x, y);
}

void Save(RunContext &c, Args &a)
{
    std::string path = c.defaultPicture;
    bool view = false;
    // A bare "view" in first place is the option, not a file name: "save view" keeps the default
    // picture, while "save a.png view" names one and sets the flag.
    if (a.More() && !(a.Peek().kind == Token::Word && a.Peek().text == "view" && a.Peek().key.empty()))
        path = a.Text("a file name");
    if (a.TakeWord("view")) view = true;
    a.End();
    if (!c.host) {
        // The pictures are written after the last line: a folder that is
        // not there is found now, before anything is painted.
        size_t slash = path.find_last_of("/\\");
        // "out/a.png" gives the folder "out". A name without a separator gives an empty folder,
        // which the next line treats as existing because the file goes to the current folder.
        std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        DWORD attributes = folder.empty() ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributesW(WidePath(folder).c_str());
        // The failure value has all bits set, the directory bit among them, so it must be compared
        // separately or a folder that is not there would pass.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            a.Error("cannot write '" + path + "': there is no folder '" + folder + "'");
    }
    if (c.host) c.host->Save(path, view);
}

// ---- Regions -------------------------------------------------------------

void Wand(RunContext &c, Args &a)
{
    if (a.TakeWord("surface")) {
        int x = a.Int("<x>"), y = a.Int("<y>");
        a.End();
        if (c.host) c.host->WandSurface(x, y);
    } else if (a.TakeWord("border")) {
        int x = a.Int("<x>"), y = a.Int("<y>");
        COLORREF border = a.Color("the border colour");
        a.End();
        if (c.host) c.host->WandBorder(x, y, border);
    } else if (a.TakeWord("color")) {
        COLORREF color = a.Color("the colour");
        a.End();
        if (c.host) c.host->WandColor(color);
    } else {
        a.Error("expected surface, border or color");
    }
}

// The null name ends the table; Anchor's search has no other stop.
const NamedValue kAnchors[] = {{"left", PNT_SCALE_ANCHOR_LEFT},     {"hcenter", PNT_SCALE_ANCHOR_HCENTER},
                               {"right", PNT_SCALE_ANCHOR_RIGHT},   {"top", PNT_SCALE_ANCHOR_TOP},
                               {"vcenter", PNT_SCALE_ANCHOR_VCENTER}, {"bottom", PNT_SCALE_ANCHOR_BOTTOM},
                               {nullptr, 0}};

// "left|top", or a number, as the anchor flags of V_PntRegionScale.
int Anchor(Args &a)
{
    // A number is returned as it is, without being checked against the named flags.
    if (a.NextIsNumber()) return a.Int("the anchor");
    std::string text = a.Word("the anchor");
    int anchor = 0;
    size_t start = 0;
    for (;;) {
        size_t bar = text.find('|', start);
        // For "left|top" the first pass cuts "left" and moves start to 5, and the second finds no
        // bar, takes "top" and returns both flags combined. An empty part, as in "left|", matches
        // no name and is an error.
        std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const NamedValue *v = kAnchors;
        while (v->name && part != v->name) ++v;
        if (!v->name) a.Error("unknown anchor '" + part + "' (left, hcenter, right, top, vcenter, bottom)");
        anchor |= v->value;
        if (bar == std::string::npos) return anchor;
        start = bar + 1;
    }
}

void Select(RunContext &c, Args &a)
{
    // Set only by the first three branches. Every other one returns or raises an error, so the
    // shared rectangle code at the end always has a shape.
    RegionShape shape;
    if (a.TakeWord("rect")) shape = RegionShape::Rect;
    else if (a.TakeWord("ellipse")) shape = RegionShape::Ellipse;
    else if (a.TakeWord("roundrect")) shape = RegionShape::RoundRect;
    else if (a.TakeWord("polygon")) {
        std::vector<POINT> points = Points(a, 1);
        if (c.host) c.host->SelectPolygon(points);
        return;
    } else if (a.TakeWord("none")) {
        a.End();
        if (c.host) c.host->SelectNone();
        return;
    } else if (a.TakeWord("move")) {
        int dx = a.Int("<dx>"), dy = a.Int("<dy>");
        a.End();
        if (c.host) c.host->SelectMove(dx, dy);
        return;
    } else if (a.TakeWord("scale")) {
        int xp = a.Int("<x percent>"), yp = a.Int("<y percent>");
        // Without an anchor the scaling is centred in both directions.
        int anchor = a.More() ? Anchor(a) : PNT_SCALE_ANCHOR_HCENTER | PNT_SCALE_ANCHOR_VCENTER;
        a.End();
        if (c.host) c.host->SelectScale(xp, yp, anchor);
        return;
    } else {
        a.Error("expected rect, ellipse, roundrect, polygon, none, move or scale");
    }
    RECT r = Rect(a);
    a.End();
    if (c.host) c.host->SelectShape(shape, r);
}

void Show(RunContext &c, Args &a)
{
    if (a.TakeWord("none")) {
        a.End();
        if (c.host) c.host->ShowSelection(false, false, 0);
        return;
    }
    if (!a.TakeWord("selection")) a.Error("expected selection or none");
    // Whatever token follows is read as the colour. The flag tells the host whether one was given,
    // so black, which is also 0, stays distinct from no colour.
    bool solid = a.More();
    COLORREF color = solid ? a.Color("the outline colour") : 0;
    a.End();
    if (c.host) c.host->ShowSelection(true, solid, color);
}

// The soft mask: made from the selection, an antialiased shape of the shape
// properties, or colours with a soft ramp; feathered, grown or shrunk; made
// the soft clip every tool paints through.
void Mask(RunContext &c, Args &a)
{
    if (a.TakeWord("selection")) {
        a.End();
        if (c.host) c.host->MaskSelection();
        return;
    }
    if (a.TakeWord("none")) {
        a.End();
        if (c.host) c.host->MaskNone();
        return;
    }
    if (a.TakeWord("clip")) {
        a.End();
        if (c.host) c.host->MaskClip();
        return;
    }
    // feather and grow share this branch: the flag selects the wording of the error, the allowed
    // range and the host call. If feather does not match, grow is tried on the same token.
    const bool feather = a.TakeWord("feather");
    if (feather || a.TakeWord("grow")) {
        const int n = a.Int(feather ? "<radius>" : "<pixels>");
        a.End();
        // The ranges differ because only grow works in both directions; it also accepts 0, which
        // feather refuses.
        if (feather && (n < 1 || n > 4096)) a.Error("the radius must be 1 to 4096");
        if (!feather && (n < -4096 || n > 4096)) a.Error("grow takes -4096 to 4096 pixels");
        if (c.host) feather ? c.host->MaskFeather(n) : c.host->MaskGrow(n);
        return;
    }
    if (a.TakeWord("color")) {
        const COLORREF color = a.Color("the colour");
        const int softness = a.Int("<softness>");
        a.End();
        if (softness < 0 || softness > 255) a.Error("the softness must be 0 to 255");
        if (c.host) c.host->MaskColor(color, softness);
        return;
    }
    int kind;
    if (a.TakeWord("line")) kind = PNT_MASK_SHAPE_LINE;
    else if (a.TakeWord("rect")) kind = PNT_MASK_SHAPE_RECTANGLE;
    else if (a.TakeWord("roundrect")) kind = PNT_MASK_SHAPE_ROUNDRECT;
    else if (a.TakeWord("ellipse")) kind = PNT_MASK_SHAPE_ELLIPSE;
    else if (a.TakeWord("polygon")) kind = PNT_MASK_SHAPE_POLYGON;
    else if (a.TakeWord("bezier")) kind = PNT_MASK_SHAPE_BEZIER;
    else a.Error("expected selection, line, rect, roundrect, ellipse, polygon, bezier, color, feather, grow, clip or none");
    // Requires at least three points for a polygon, four for a bezier and two for the other
    // shapes. This is a lower limit only, so further pairs are passed on.
    const std::vector<POINT> points = Points(a, kind == PNT_MASK_SHAPE_POLYGON ? 3 : kind == PNT_MASK_SHAPE_BEZIER ? 4 : 2);
    if (c.host) c.host->MaskShape(kind, points);
}

// ---- Fills ---------------------------------------------------------------

void Fill(RunContext &c, Args &a)
{
    int x = a.Int("<x>"), y = a.Int("<y>");
    a.End();
    if (c.host) c.host->Fill(x, y);
}

void FillBorder(RunContext &c, Args &a)
{
    int x = a.Int("<x>"), y = a.Int("<y>");
    COLORREF border = a.Color("the border colour");
    a.End();
    if (c.host) c.host->FillBorder(x, y, border);
}

void Replace(RunContext &c, Args &a)
{
    COLORREF color = a.Color("the colour to replace");
    a.End();
    if (c.host) c.host->Replace(color);
}

// ---- Shapes and text -----------------------------------------------------

void Draw(RunContext &c, Args &a)
{
    ShapeKind kind;
    // A count of 4 stands for a fixed set of coordinates; 0 marks the shapes that take points to
    // the end of the line.
    size_t count = 4;
    if (a.TakeWord("line")) kind = ShapeKind::Line;
    else if (a.TakeWord("rect")) kind = ShapeKind::Rect;
    else if (a.TakeWord("roundrect")) kind = ShapeKind::RoundRect;
    else if (a.TakeWord("ellipse")) kind = ShapeKind::Ellipse;
    else if (a.TakeWord("polygon")) kind = ShapeKind::Polygon, count = 0;
    else if (a.TakeWord("bezier")) kind = ShapeKind::Bezier, count = 0;
    else a.Error("expected line, rect, roundrect, ellipse, polygon or bezier");
    std::vector<int> numbers;
    if (count) {
        for (size_t i = 0; i < count; ++i) numbers.push_back(a.Int("a coordinate"));
        a.End();
    } else {
        // Going through Points checks that the numbers pair up; they are then flattened again in
        // the same x, y order, so the host gets one list format for all kinds.
        for (const POINT &p : Points(a, 1)) {
            numbers.push_back(p.x);
            numbers.push_back(p.y);
        }
    }
    if (c.host) c.host->Draw(kind, numbers);
}

void Text(RunContext &c, Args &a)
{
    RECT r = Rect(a);
    a.End();
    if (c.host) c.host->ApplyText(r);
}

// Declared early because the table below needs its address, while its body calls RunFrom, which
// searches that table.
void Expect(RunContext &c, Args &a);

// Verbs are matched exactly and must be unique, since the first match wins. The order here is also
// the order in which an unknown statement's error lists them.
const StatementDef kStatements[] = {
    {"canvas", "canvas <w> <h> [background #rrggbb] [bits N] [palette grayN | palette #rrggbb ...]", Canvas},
    {"target", "target dc | target bitmap", Target},
    {"zoom", "zoom <percent> [offset <x> <y>]", Zoom},
    {"alpha", "alpha premultiplied | alpha ignored", Alpha},
    {"extents", "extents <left> <top> <right> <bottom>", Extents},
    {"set", "set <brush|shape|region|fill|text> field=value ...", Set},
    {"moveto", "moveto <x> <y>", MoveTo},
    {"lineto", "lineto <x> <y>", LineTo},
    {"stroke", "stroke <x1> <y1> <x2> <y2> ...", Stroke},
    {"pen", "pen [mouse] [every <px>] [ms <n>] [jitter <px>] [tilt <x> <y>] <x> <y> <pressure 0..1024> ...", Pen},
    {"curve", "curve <size|opacity|hardness|spacing> <none|pressure|speed|tilt> <x> <y> ... (bytes)", Curve},
    {"clip", "clip <left> <top> <right> <bottom> | clip selection | clip none", Clip},
    {"pick", "pick <x> <y>", Pick},
    {"save", "save [file.png] [view]", Save},
    {"wand", "wand surface <x> <y> | wand border <x> <y> #rrggbb | wand color #rrggbb", Wand},
    {"select", "select rect|ellipse|roundrect <l> <t> <r> <b> | select polygon <x> <y> ... | select none | "
               "select move <dx> <dy> | select scale <x%> <y%> [anchor]",
     Select},
    {"show", "show selection [#rrggbb] | show none", Show},
    {"mask", "mask selection | mask line|rect|roundrect|ellipse <x1> <y1> <x2> <y2> | mask polygon|bezier <x> <y> ... | "
             "mask color #rrggbb <softness> | mask feather <radius> | mask grow <pixels> | mask clip | mask none",
     Mask},
    {"fill", "fill <x> <y>", Fill},
    {"fillborder", "fillborder <x> <y> #rrggbb", FillBorder},
    {"replace", "replace #rrggbb", Replace},
    {"draw", "draw line <x1> <y1> <x2> <y2> | draw rect|roundrect|ellipse <l> <t> <r> <b> | "
             "draw polygon|bezier <x> <y> ...",
     Draw},
    {"text", "text <left> <top> <right> <bottom>", Text},
    {"expect", "expect <status> <statement ...>", Expect},
};

const StatementDef *FindStatement(const Token &verb)
{
    // A token with a key, such as fill=3, is never a verb. The pointer returned below refers to
    // the static table and stays valid.
    if (verb.kind != Token::Word || !verb.key.empty()) return nullptr;
    for (const StatementDef &s : kStatements)
        if (verb.text == s.verb) return &s;
    return nullptr;
}

void RunFrom(RunContext &c, const std::vector<Token> &tokens, size_t first)
{
    // first is the index of the verb: 0 for a plain line, further in for a statement held by
    // expect. The caller must make sure that token exists.
    const StatementDef *def = FindStatement(tokens[first]);
    if (!def) {
        std::string verbs;
        for (const StatementDef &s : kStatements) verbs += (verbs.empty() ? "" : ", ") + std::string(s.verb);
        Fail("unknown statement '" + TokenText(tokens[first]) + "' (statements: " + verbs + ")");
    }
    Args args(tokens, first + 1, def->verb);
    try {
        def->run(c, args);
    } catch (const ScriptError &e) {
        // Argument mistakes name the statement's usage; the host's own
        // errors already say what failed.
        std::string prefix = std::string(def->verb) + ":";
        // A message that already begins with this verb is not prefixed twice. An error in a
        // statement under expect passes here once for each: "fill: ..." becomes "expect: fill:
        // ...". The search for the usage text then keeps the inner statement's usage and leaves
        // out that of expect.
        std::string message = e.message.compare(0, prefix.size(), prefix) == 0 ? e.message : prefix + " " + e.message;
        if (!c.host && message.find("\n  usage:") == std::string::npos) message += "\n  usage: " + std::string(def->usage);
        Fail(message);
    }
}

void Expect(RunContext &c, Args &a)
{
    const Token &code = a.Any("the expected status");
    int status;
    if (!code.key.empty() || !StatusFromToken(code, status))
        a.Error("'" + TokenText(code) + "' is not a status (for example PNT_ERR_INVALID_PARAMETER or -13)");
    if (!a.More()) a.Error("no statement to run");
    // Only looks at the verb without consuming it, so that Position still points at it when
    // RunFrom starts there.
    const Token &verb = a.Peek();
    if (verb.kind == Token::Word && verb.text == "expect") a.Error("expect cannot hold another expect");
    // Opened just before the inner statement and closed on both ways out: false when it threw,
    // true when it finished. In the check pass there is no host, so the inner statement is only
    // parsed.
    if (c.host) c.host->BeginExpect(status);
    try {
        RunFrom(c, a.Tokens(), a.Position());
    } catch (...) {
        if (c.host) c.host->EndExpect(false);
        // Rethrows the same exception, so the inner message reaches the outer RunFrom unchanged.
        throw;
    }
    // Stands outside the try block so that an error thrown by this call does not close the
    // expectation a second time.
    if (c.host) c.host->EndExpect(true);
}

} // namespace

// Needs at least one token, because RunFrom reads the first one without testing the size.
void RunStatement(RunContext &context, const std::vector<Token> &tokens) { RunFrom(context, tokens, 0); }

// Judges by words alone and does not parse, so it can be asked about any line. The size test comes
// first, which makes empty and short lines return false.
bool IsSaveStatement(const std::vector<Token> &tokens)
{
    auto isWord = [&](size_t i, const char *w) {
        return i < tokens.size() && tokens[i].kind == Token::Word && tokens[i].key.empty() && tokens[i].text == w;
    };
    // expect <status> save ... saves too.
    return isWord(0, "save") || (isWord(0, "expect") && isWord(2, "save"));
}
