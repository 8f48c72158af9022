// The root of a union-find forest, with path halving: every node on the
// way points to its grandparent afterwards, so later finds are short. The
// row-run labelling and the gap closing keep their own join rules on top.
#ifndef ZAR_UNION_FIND_H
#define ZAR_UNION_FIND_H

template <typename Index> inline Index FindRoot(Index *parent, Index x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

#endif
