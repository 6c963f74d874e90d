#pragma once

#include "storage/StorageKind.h"

#include <cstdint>
#include <vector>

namespace moravik {

// Bytes attributed to one kind; a list holds each kind at most once, so the kind is the id.
struct StorageCategory {
    StorageKind kind = StorageKind::system;
    std::int64_t size = 0; // never negative

    StorageKind id() const { return kind; }
    bool operator==(const StorageCategory &) const = default;
};

// Every kind at zero, in the kinds' order: the list before (or without) a measurement.
inline std::vector<StorageCategory> zeroCategories() {
    std::vector<StorageCategory> out;
    for (StorageKind kind : allCases<StorageKind>)
        out.push_back({kind, 0});
    return out;
}

} // namespace moravik
