// The region attached to a bitmap: BitmapRecord::region, a tracked GDI
// region owned by the record. Handles going in or out are always copies, so
// the caller and the bitmap never share one.
#include "CoreTesting.h"
#include "ViewInternal.h"

using namespace view;

int WINAPI ViewBitmapHasRegion(const BitmapRecord *bitmap)
{
    return Readable(bitmap, sizeof(BitmapRecord)) && bitmap->region ? 1 : 0;
}

int WINAPI ViewFreeBitmapRegion(BitmapRecord *bitmap)
{
    if (!Writable(bitmap, sizeof(BitmapRecord))) return 0;
    if (bitmap->region) CoreDeleteObject(bitmap->region, ZAR_HERE);
    bitmap->region = nullptr;
    return 1;
}

int WINAPI ViewGetBitmapRegionHandle(const BitmapRecord *bitmap, const int *transform, HRGN *out)
{
    if (!Writable(out, sizeof(HRGN))) return 0;
    *out = nullptr;
    if (!Readable(bitmap, sizeof(BitmapRecord)) || !bitmap->region) return 0;
    if (transform && !Readable(transform, sizeof(ViewRegionTransform))) return 0;
    HRGN copy = NewRegion();
    if (!copy) return 0;
    if (CombineRgn(copy, bitmap->region, nullptr, RGN_COPY) == ERROR) {
        CoreDeleteObject(copy, ZAR_HERE);
        return 0;
    }
    if (transform) {
        auto *t = reinterpret_cast<const ViewRegionTransform *>(transform);
        if (t->dx || t->dy) OffsetRgn(copy, t->dx, t->dy);
    }
    *out = copy;
    return 1;
}

int WINAPI ViewSetBitmapRegionHandle(BitmapRecord *bitmap, void *reserved, HRGN region, int mode)
{
    (void)reserved;
    (void)mode;
    if (!Writable(bitmap, sizeof(BitmapRecord))) return 0;
    if (!region) return ViewFreeBitmapRegion(bitmap);
    if (!HasImage(bitmap)) return 0;
    HRGN copy = NewRegion();
    if (!copy) return 0;
    if (CombineRgn(copy, region, nullptr, RGN_COPY) == ERROR) {
        CoreDeleteObject(copy, ZAR_HERE);
        return 0;
    }
    // Blends pass through this region: the checking build validates it.
    ZAR_CHECK_REGION(copy);
    if (bitmap->region) CoreDeleteObject(bitmap->region, ZAR_HERE);
    bitmap->region = copy;
    return 1;
}
