/*
 * Zarcore — the toolkit's imaging kernel.
 *
 * Bitmaps are kept in a BitmapRecord (168 bytes on x86, 192 on x64) that the
 * host allocates (or zeroes) and the kernel fills. Pixels live in a paging-file section shared by
 * every device context made on the bitmap, so a host DC and the kernel's own
 * pixel access all see the same bytes at once.
 *
 * Storage invariant: rows are kept top-down in the orientation in which the
 * bitmap is displayed. For ViewPerspective 5..8 the record's width and height
 * fields swap roles: the displayed (and stored) width is the height field.
 * Pixels are addressed (row, column), row 0 at the top as displayed.
 * Formats: 1, 4, 8 bits (colour table), 16 (5-5-5), 24 (B,G,R), 32 (B,G,R,x).
 *
 * Every object the kernel allocates, and every GDI or USER object made
 * through the Core* wrappers, is tracked; CoreTrackedCount tells how many are
 * alive, so a host or a test can prove that nothing leaked.
 *
 * All functions use WINAPI and never raise; a bad argument gives 0 / NULL.
 */
#ifndef ZARCORE_H
#define ZARCORE_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef ZARCORE_BUILD
#define ZARCORE_API __declspec(dllexport)
#else
#define ZARCORE_API __declspec(dllimport)
#endif

/* Source position passed to the tracked calls: line and wide file name. */
#define ZAR_WIDEN2(x) L##x
#define ZAR_WIDEN(x) ZAR_WIDEN2(x)
#define ZAR_HERE __LINE__, ZAR_WIDEN(__FILE__)

/* The record's size: its natural layout on each architecture (offsets in
 * the field comments as x86 | x64). */
#if defined(_WIN64)
#define CORE_BITMAP_RECORD_SIZE 192
#else
#define CORE_BITMAP_RECORD_SIZE 168
#endif
#define CORE_BITMAP_ALLOCATED 0x1u

/* CoreCreateBitmap's memoryKind, order and viewPerspective as hosts and the
 * library pass them: pixels in a paging-file section, rows kept top-down,
 * displayed as stored. The kernel records memoryKind and order in the
 * record; 1 is the only value the toolkit uses for either. */
#define CORE_MEMORY_SECTION 1
#define CORE_ORDER_TOP_DOWN 1
#define CORE_PERSPECTIVE_NORMAL 1

/* The kernel's bitmap record. The width, height, bitsPerPixel, flags and
 * viewPerspective fields (offsets 12, 16, 20, 36 and 48 on x86; 12, 16, 20,
 * 40 and 64 on x64) are the public interface; the rest is the kernel's own
 * bookkeeping. A zeroed record is an empty bitmap. */
typedef struct BitmapRecord {
    DWORD recordSize;              /*   0 |   0  168 | 192 once created */
    DWORD memoryKind;              /*   4 |   4  as given to CoreCreateBitmap */
    DWORD order;                   /*   8 |   8  as given to CoreCreateBitmap */
    LONG width;                    /*  12 |  12  width field (see the swap rule above) */
    LONG height;                   /*  16 |  16  height field */
    LONG bitsPerPixel;             /*  20 |  20  1, 4, 8, 16, 24 or 32 */
    LONG stride;                   /*  24 |  24  bytes per stored row, a multiple of 4 */
    LONG colorCount;               /*  28 |  28  entries of colorTable (0 above 8 bits) */
    RGBQUAD *colorTable;           /*  32 |  32  owned, tracked; null above 8 bits */
    DWORD flags;                   /*  36 |  40  bit 0: image allocated */
    BYTE *pixels;                  /*  40 |  48  row 0 of the stored image (a view of section) */
    HANDLE section;                /*  44 |  56  paging-file mapping holding the pixels */
    LONG viewPerspective;          /*  48 |  64  1..8 */
    HRGN region;                   /*  52 |  72  region attached by the display library, owned */
    LONG storedWidth;              /*  56 |  80  displayed width = stored width */
    LONG storedHeight;             /*  60 |  84  displayed height = stored height */
    DWORD storageSerial;           /*  64 |  88  which mapping of the view holds the pixels */
    BYTE reserved[100];            /*  68 |  92 */
} BitmapRecord;

/* ViewPerspective 5..8 display the bitmap with its axes swapped: the
 * displayed width is the height field and the displayed height the width
 * field. Every width and height "as displayed" in the toolkit and the
 * library is these two. */
#define CORE_SWAPS_AXES(perspective) ((perspective) >= 5 && (perspective) <= 8)
static __inline LONG CoreDisplayedWidth(const BitmapRecord *b)
{
    return CORE_SWAPS_AXES(b->viewPerspective) ? b->height : b->width;
}
static __inline LONG CoreDisplayedHeight(const BitmapRecord *b)
{
    return CORE_SWAPS_AXES(b->viewPerspective) ? b->width : b->height;
}

/* Tracking kinds. 3, 4 and 5 are the library's; GDI and USER objects made
 * through the wrappers are counted under their own kinds. */
enum {
    CORE_KIND_ALL = 0,      /* CoreTrackedCount: every tracked object (3..7) */
    CORE_KIND_REGION = 3,   /* region from the display library */
    CORE_KIND_OBJECT = 4,   /* single object */
    CORE_KIND_ARRAY = 5,    /* array, memory block, string */
    CORE_KIND_GDI = 16,     /* GDI object made by a Core wrapper */
    CORE_KIND_USER = 17     /* window or window DC made by a Core wrapper */
};

/* ---- Bitmaps ---------------------------------------------------------- */

/* Creates an image in record (whose previous image, if any, is freed).
 * recordSize must be CORE_BITMAP_RECORD_SIZE; width, height > 0; bits 1, 4,
 * 8, 16, 24, 32. colorTable (1 << bits RGBQUAD entries) is copied for 1..8 bits; null gives
 * a grey ramp. viewPerspective 1..8 (0 is taken as 1). pixels, when non-null,
 * holds the initial stored rows top-down at the record's stride; otherwise
 * the image starts zeroed. flags: reserved, 0. Returns 1, or 0. */
ZARCORE_API int WINAPI CoreCreateBitmap(BitmapRecord *record, int recordSize, int memoryKind,
                                        int width, int height, int bits, int order,
                                        const RGBQUAD *colorTable, int viewPerspective,
                                        const void *pixels, int flags);
/* Deep, independent copy of src (image, colour table, attached region) into
 * dst, whose previous image is freed first. Returns 1, or 0 when src holds no
 * image or recordSize is not CORE_BITMAP_RECORD_SIZE. */
ZARCORE_API int WINAPI CoreCopyBitmap(BitmapRecord *dst, const BitmapRecord *src, int recordSize);
/* Releases the image, colour table and attached region; zeroes the record.
 * Device contexts still open on it keep their own reference to the pixels. */
ZARCORE_API int WINAPI CoreFreeBitmap(BitmapRecord *record);
/* Sets every pixel to colour — only those inside the attached region, when
 * the display library attached one. Returns 1, or 0 with no image, no
 * memory for its scratch row or when the attached region cannot be read
 * (the bitmap is then unchanged). */
ZARCORE_API int WINAPI CoreFillBitmap(BitmapRecord *record, COLORREF color);
/* Colour of the displayed pixel (row, column); CLR_INVALID outside. */
ZARCORE_API COLORREF WINAPI CoreGetPixelColor(const BitmapRecord *record, int row, int column);
/* Writes colour (the nearest table entry for 1..8 bits); ignored outside.
 * Returns 1, or 0 outside the image. */
ZARCORE_API int WINAPI CorePutPixelColor(BitmapRecord *record, int row, int column, COLORREF color);
/* Resamples to new width and height fields (nearest pixel: every output
 * pixel takes the colour of the source pixel under its centre). An attached
 * region scales with the image. Device contexts on the bitmap must be made
 * anew afterwards. flags: reserved, 0. Returns 1, or 0 (no image, a size
 * of 0 or less, or no memory; the bitmap is then as it was). */
ZARCORE_API int WINAPI CoreSizeBitmap(BitmapRecord *record, int width, int height, int flags);
/* Rotates in place about the centre, keeping width and height. angle is in
 * hundredths of a degree; positive turns the displayed image clockwise.
 * Pixels that no source pixel covers take fillColour. flags: reserved, 0. */
ZARCORE_API int WINAPI CoreRotateBitmap(BitmapRecord *record, int angle, int flags, COLORREF fillColor);

/* 1 when record describes a live image the kernel made: readable, allocated,
 * its pixels one of the views the kernel mapped for a bitmap and has not
 * released (with the section, size and colour table made with it); 0 for a
 * stale copy of a freed bitmap's record, a record whose fields were changed
 * or forged, or anything unreadable. Every kernel call that reads a
 * record's pixels (row access, copy, fill, resize, rotate, device context,
 * pixel access) refuses a record this refuses. */
ZARCORE_API int WINAPI CoreIsLiveBitmap(const BitmapRecord *record);

/* A memory DC whose drawing lands in the record's own pixels (a DIB section
 * over the bitmap's section). Several may be open on one bitmap at once.
 * Null when it cannot be made. While it lives the kernel keeps one tracked
 * block for it (kind 5), freed by CoreDeleteBitmapDC. */
ZARCORE_API HDC WINAPI CoreCreateBitmapDC(const BitmapRecord *record);
ZARCORE_API int WINAPI CoreDeleteBitmapDC(HDC dc);

/* Row access: pointer to displayed row 0 and the byte stride between rows,
 * valid while the image lives. Pending GDI drawing is flushed first. */
ZARCORE_API BYTE *WINAPI CoreGetBits(const BitmapRecord *record, int *stride);

/* ---- Memory and strings ----------------------------------------------- */

/* count × size bytes, zeroed, tracked (kind 5); null on overflow or failure. */
ZARCORE_API void *WINAPI CoreAllocMemory(DWORD count, DWORD size, int line, const wchar_t *file);
ZARCORE_API int WINAPI CoreFreeMemory(void *block, int line, const wchar_t *file);
ZARCORE_API void WINAPI CoreCopyMemory(void *dst, const void *src, DWORD bytes);
ZARCORE_API void WINAPI CoreFillMemory(void *dst, int byteValue, DWORD bytes);
/* New tracked copies in the system ANSI code page; null in, null out.
 * Release them with CoreFreeString. */
ZARCORE_API wchar_t *WINAPI CoreAnsiToWide(const char *text);
ZARCORE_API char *WINAPI CoreWideToAnsi(const wchar_t *text);
ZARCORE_API int WINAPI CoreFreeString(void *text);

/* ---- Object tracking -------------------------------------------------- */

/* Registers / unregisters an object. Tracking a live pointer twice, or
 * untracking one that is not tracked under that kind, returns 0 and counts a
 * tracking error; success returns 1. */
ZARCORE_API int WINAPI CoreTrackObject(int kind, const void *object, int line, const wchar_t *file);
ZARCORE_API int WINAPI CoreUntrackObject(int kind, const void *object, int line, const wchar_t *file);
/* Live objects of a kind (CORE_KIND_*). */
ZARCORE_API int WINAPI CoreTrackedCount(int kind);
/* The kernel keeps the storage of recently freed bitmaps (paging-file
 * sections with their views, and the DIB sections on them) to reuse for the
 * next bitmap of about the same size: up to 32 MiB and 16 of each, none of
 * it tracked. This gives all of it back, so that the process then holds no
 * GDI object or section of the kernel's own; the paint library calls it
 * when its last paint handle is freed. Safe on any thread at any time. */
ZARCORE_API void WINAPI CoreReleaseCaches(void);
/* Misuses of the tracking seen so far (double track, unknown untrack, a
 * wrapper deleting an object it does not know). */
ZARCORE_API int WINAPI CoreTrackingErrors(void);
/* Calls visit for every live tracked object (diagnostics); returns the count. */
typedef void (WINAPI *CoreTrackVisitor)(int kind, const void *object, int line, const wchar_t *file,
                                        void *user);
ZARCORE_API int WINAPI CoreEnumTracked(CoreTrackVisitor visit, void *user);

/* ---- Tracked GDI and USER wrappers ------------------------------------ */
/* The Win32 arguments, then line and file; results as the Win32 call's.
 * CoreDeleteObject also ends a CoreTrackObject registration made for the
 * same handle (regions of kind 3). */
ZARCORE_API HRGN WINAPI CoreCreateEllipticRgn(int l, int t, int r, int b, int line, const wchar_t *file);
ZARCORE_API HFONT WINAPI CoreCreateFontIndirect(const LOGFONTW *font, int line, const wchar_t *file);
ZARCORE_API HPALETTE WINAPI CoreCreatePalette(const LOGPALETTE *palette, int line, const wchar_t *file);
ZARCORE_API HBRUSH WINAPI CoreCreatePatternBrush(HBITMAP bitmap, int line, const wchar_t *file);
ZARCORE_API HPEN WINAPI CoreCreatePen(int style, int width, COLORREF color, int line, const wchar_t *file);
ZARCORE_API HRGN WINAPI CoreCreatePolygonRgn(const POINT *points, int count, int fillMode, int line,
                                             const wchar_t *file);
ZARCORE_API HRGN WINAPI CoreCreateRectRgn(int l, int t, int r, int b, int line, const wchar_t *file);
ZARCORE_API HRGN WINAPI CoreCreateRoundRectRgn(int l, int t, int r, int b, int w, int h, int line,
                                               const wchar_t *file);
ZARCORE_API HBRUSH WINAPI CoreCreateSolidBrush(COLORREF color, int line, const wchar_t *file);
ZARCORE_API HWND WINAPI CoreCreateWindowEx(DWORD exStyle, const wchar_t *className, const wchar_t *windowName,
                                           DWORD style, int x, int y, int width, int height, HWND parent,
                                           HMENU menu, HINSTANCE instance, void *param, int line,
                                           const wchar_t *file);
ZARCORE_API BOOL WINAPI CoreDeleteObject(HGDIOBJ object, int line, const wchar_t *file);
ZARCORE_API BOOL WINAPI CoreDestroyWindow(HWND window, int line, const wchar_t *file);
ZARCORE_API HPEN WINAPI CoreExtCreatePen(DWORD style, DWORD width, const LOGBRUSH *brush, DWORD count,
                                         const DWORD *styles, int line, const wchar_t *file);
ZARCORE_API HRGN WINAPI CoreExtCreateRegion(const XFORM *xform, DWORD count, const RGNDATA *data, int line,
                                            const wchar_t *file);
ZARCORE_API HDC WINAPI CoreGetDC(HWND window, int line, const wchar_t *file);
ZARCORE_API HRGN WINAPI CorePathToRegion(HDC dc, int line, const wchar_t *file);
ZARCORE_API int WINAPI CoreReleaseDC(HWND window, HDC dc, int line, const wchar_t *file);

/* Handles that cross the boundary with a host. CoreDisownObject ends the
 * tracking of a GDI object handed to a host, who deletes it with
 * DeleteObject; CoreAdoptObject starts tracking a host's object that the
 * caller will delete through CoreDeleteObject. CoreDisownObject returns 0
 * for a handle that is not tracked (a host's own), CoreAdoptObject 0 (and
 * counts a tracking error) for one that is no GDI object or already tracked. */
ZARCORE_API int WINAPI CoreDisownObject(HGDIOBJ object, int line, const wchar_t *file);
ZARCORE_API int WINAPI CoreAdoptObject(HGDIOBJ object, int line, const wchar_t *file);

#ifdef __cplusplus
}
#endif

#endif
