/* A painting host in C: a brush stroke, a colour pick, a selection and a
 * fill on a 640 x 480 picture, repainted into the host's window DC. */
#include <stdio.h>
#include <stdlib.h>
#include <Zarpaint.h>

/* Stops the program when a call does not succeed, naming it and its status. */
static void check(int status, const char *call)
{
    if (status != PNT_SUCCESS) {
        fprintf(stderr, "%s returned %s (%d)\n", call, PntStatusName(status), status);
        exit(1);
    }
}

/* Called before and after every painted rectangle; a real host invalidates
 * the rectangle here (once per call, not once per dab: see "Rules for hosts"). */
static int WINAPI on_change(int phase, int targetKind, const RECT *changed, void *userData)
{
    (void)targetKind; (void)changed;
    if (phase == PNT_NOTIFY_AFTER) ++*(int *)userData;
    return 1;
}

int main(void)
{
    /* The window: a memory DC on a DIB section stands for the DC a real
     * host gets from BeginPaint or GetDC. */
    BITMAPINFO info = {{sizeof(BITMAPINFOHEADER), 640, -480, 1, 32, BI_RGB}};
    void *windowBits;
    HDC windowDC = CreateCompatibleDC(NULL);
    HBITMAP windowBitmap = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &windowBits, NULL, 0);
    HGDIOBJ oldBitmap = SelectObject(windowDC, windowBitmap);

    /* The picture the library paints into: a white 24-bit kernel bitmap. */
    BitmapRecord canvas = {0};
    if (!CoreCreateBitmap(&canvas, sizeof canvas, CORE_MEMORY_SECTION, 640, 480, 24, CORE_ORDER_TOP_DOWN, NULL,
                          CORE_PERSPECTIVE_NORMAL, NULL, 0)) {
        fprintf(stderr, "CoreCreateBitmap failed\n");
        return 1;
    }
    CoreFillBitmap(&canvas, RGB(255, 255, 255));

    /* What the loaded DLL offers: a host built against a newer header uses
     * a record version or export only where the DLL has it. */
    PntVersion version = {sizeof version};
    check(V_PntGetVersion(&version), "V_PntGetVersion");
    printf("Zarpaint %lu.%lu.%lu, capabilities %#lx\n", version.major, version.minor, version.patch,
           version.capabilities);

    PaintHandle *paint;
    int repaints = 0;
    check(V_PntInit(&paint), "V_PntInit");
    check(V_PntSetMetrics(paint, 0, &canvas, NULL), "V_PntSetMetrics");  /* paint into the bitmap */
    check(V_PntSetCallback(paint, on_change, &repaints), "V_PntSetCallback");

    /* A hard red brush, 21 pixels wide. */
    PntBrushProps brush = {sizeof brush, PNT_BRUSH_MASK_TIP | PNT_BRUSH_MASK_SIZE | PNT_BRUSH_MASK_HARDNESS};
    brush.color = RGB(200, 30, 30);
    brush.tipSize = 21;
    brush.solid = 1;
    check(V_PntSetProperty(paint, PntGroupBrush, &brush), "V_PntSetProperty");

    /* A stroke across the picture; windowDC is repainted as it goes. */
    check(V_PntBrushMoveTo(paint, windowDC, 40, 40), "V_PntBrushMoveTo");
    check(V_PntBrushLineTo(paint, windowDC, 600, 440), "V_PntBrushLineTo");

    COLORREF picked;
    check(V_PntPickColor(paint, windowDC, 320, 240, &picked), "V_PntPickColor");
    printf("picked (320, 240): #%02x%02x%02x\n", GetRValue(picked), GetGValue(picked), GetBValue(picked));

    /* The white area above the stroke as a selection: the region is ours. */
    POINT seed = {600, 40};
    HRGN selection;
    RECT box;
    check(V_PntRegionSurface(paint, windowDC, &seed, &selection), "V_PntRegionSurface");
    GetRgnBox(selection, &box);
    printf("selection box: (%ld, %ld, %ld, %ld)\n", box.left, box.top, box.right, box.bottom);
    DeleteObject(selection);

    /* Fill the same area blue. */
    PntFillProps fill = {sizeof fill, PNT_FILL_MASK_STYLE | PNT_FILL_MASK_COLOR};
    fill.fillStyle = PNT_FILL_STYLE_COLOR;
    fill.fillColor = RGB(30, 80, 200);
    check(V_PntSetProperty(paint, PntGroupFill, &fill), "V_PntSetProperty");
    check(V_PntFillSurface(paint, windowDC, &seed), "V_PntFillSurface");

    /* The window shows what the picture holds. */
    COLORREF shown = GetPixel(windowDC, 600, 40);
    printf("window (600, 40): #%02x%02x%02x after %d repaints\n", GetRValue(shown), GetGValue(shown),
           GetBValue(shown), repaints);

    check(V_PntFree(paint), "V_PntFree");
    CoreFreeBitmap(&canvas);
    SelectObject(windowDC, oldBitmap);
    DeleteObject(windowBitmap);
    DeleteDC(windowDC);

    int left = CoreTrackedCount(CORE_KIND_ALL);
    printf("tracked objects left: %d\n", left);
    return picked == RGB(200, 30, 30) && shown == RGB(30, 80, 200) && left == 0 ? 0 : 1;
}
