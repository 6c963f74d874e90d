#pragma once

#include "storage/StorageKind.h"

#include <cstdint>

namespace moravik {

// Bytes attributed to one kind; a list holds each kind at most once, so the kind is the id.
struct StorageCategory {
    StorageKind kind = StorageKind::system;
    std::int64_t size = 0; // never negative

    StorageKind id() const { return kind; }
    bool operator==(const StorageCategory &) const = default;
};

} // namespace moravik
