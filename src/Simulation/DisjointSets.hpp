#pragma once

// Indices joined into sets one pair at a time; the smallest index of a set stands for it, so a set's root is the same
// whatever order its pairs were joined in.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace Kandelor::Simulation {

template <typename Index> struct DisjointSets {
    std::vector<Index> parent;

    explicit DisjointSets(std::size_t count = 0) : parent(count) { std::iota(parent.begin(), parent.end(), Index{0}); }
    Index Find(Index k) {
        while (parent[k] != k) {
            parent[k] = parent[parent[k]];
            k = parent[k];
        }
        return k;
    }
    // The root of the joined set.
    Index Join(Index a, Index b) {
        a = Find(a);
        b = Find(b);
        if (b < a)
            std::swap(a, b);
        parent[b] = a;
        return a;
    }
};

} // namespace Kandelor::Simulation
