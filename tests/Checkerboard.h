// A checkerboard region, the region of many rectangles that the region tests
// and the region benchmark both build. Header only.
#ifndef ZAR_CHECKERBOARD_H
#define ZAR_CHECKERBOARD_H

#include <windows.h>

#include <vector>

// columns x rows cells of cell pixels from (0, 0), the first one set: bands
// of `columns` one-cell rectangles, made as GDI makes them (two sets of
// stripes, XORed). The caller deletes it with DeleteObject.
inline HRGN Checkerboard(int columns, int rows, int cell)
{
    std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + sizeof(RECT) * (columns > rows ? columns : rows));
    auto *data = reinterpret_cast<RGNDATA *>(buffer.data());
    auto *rects = reinterpret_cast<RECT *>(data->Buffer);
    auto make = [&](int n, bool vertical) {
        data->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(n), 0, {}};
        for (int i = 0; i < n; ++i)
            rects[i] = vertical ? RECT{2 * i * cell, 0, (2 * i + 1) * cell, 2 * rows * cell}
                                : RECT{0, 2 * i * cell, 2 * columns * cell, (2 * i + 1) * cell};
        return ExtCreateRegion(nullptr, DWORD(buffer.size()), data);
    };
    HRGN v = make(columns, true), bands = make(rows, false);
    CombineRgn(v, v, bands, RGN_XOR);
    DeleteObject(bands);
    return v;
}

#endif
