#include "GapReference.h"

#include <climits>
#include <cstdlib>

std::vector<uint8_t> ReferenceGapFill(const std::vector<uint8_t> &open, int width, int height, int seedX,
                                      int seedY, int gap)
{
    const size_t n = size_t(width) * height;
    std::vector<int> length(n, INT_MAX);
    auto isOpen = [&](int x, int y) { return open[size_t(y) * width + x] != 0; };
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height; };
    const int reach = gap + 1;
    // Blocking pixels beside an open one: only they can end a line whose
    // other pixels are all open.
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            if (isOpen(px, py)) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (inside(px + dx, py + dy) && isOpen(px + dx, py + dy)) edge = true;
            if (!edge) continue;
            // Each pair once: the other end below, or to the right on the row.
            for (int dy = 0; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    if (dy == 0 && dx <= 0) continue;
                    const int d2 = dx * dx + dy * dy;
                    if (d2 < 2 || d2 > reach * reach) continue;
                    const int qx = px + dx, qy = py + dy;
                    if (!inside(qx, qy) || isOpen(qx, qy)) continue;
                    const int steps = std::abs(dx) > dy ? std::abs(dx) : dy;
                    bool clear = true;
                    for (int i = 1; i < steps && clear; ++i) {
                        // The pixel nearest the line at each step, halves
                        // rounded away from p.
                        const int x = px + (2 * i * dx + (dx >= 0 ? steps : -steps)) / (2 * steps);
                        const int y = py + (2 * i * dy + steps) / (2 * steps);
                        clear = isOpen(x, y);
                    }
                    if (!clear) continue;
                    for (int i = 1; i < steps; ++i) {
                        const int x = px + (2 * i * dx + (dx >= 0 ? steps : -steps)) / (2 * steps);
                        const int y = py + (2 * i * dy + steps) / (2 * steps);
                        int &l = length[size_t(y) * width + x];
                        if (d2 < l) l = d2;
                    }
                }
        }

    // A seed clicked into a corner or an opening would find every way out
    // rising: the flood starts where the seed's way uphill ends (a pixel on
    // no line, or the top of a hill), and takes the seed too.
    std::vector<uint8_t> filled(n, 0);
    std::vector<int> stack;
    int top = seedY * width + seedX;
    for (;;) {
        const int x = top % width, y = top / width;
        int best = top;
        const int around[4][2] = {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
        for (const auto &q : around)
            if (inside(q[0], q[1]) && isOpen(q[0], q[1]) && length[size_t(q[1] * width + q[0])] > length[size_t(best)])
                best = q[1] * width + q[0];
        if (best == top || length[size_t(top)] == INT_MAX) break;
        top = best;
    }
    filled[size_t(seedY * width + seedX)] = 1;
    filled[size_t(top)] = 1;
    stack.push_back(top);
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const int x = p % width, y = p / width;
        const int from[4][2] = {{x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
        for (const auto &q : from) {
            if (!inside(q[0], q[1]) || !isOpen(q[0], q[1])) continue;
            const int i = q[1] * width + q[0];
            if (filled[size_t(i)] || length[size_t(i)] > length[size_t(p)]) continue;
            filled[size_t(i)] = 1;
            stack.push_back(i);
        }
    }
    return filled;
}
