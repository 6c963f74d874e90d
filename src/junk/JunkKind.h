#pragma once

#include "common/EnumTable.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace moravik {

// What a junk candidate is. The raw value is the Spanish label and the identity.
enum class JunkKind : std::uint8_t { cache, log, temporary, leftover };

template <> struct EnumTable<JunkKind> {
    struct Entry {
        JunkKind value;
        std::string_view rawValue, icon;
        bool safeForBulk;
    };
    static constexpr std::array<Entry, 4> entries = {{
        {JunkKind::cache, "Cach\u00e9", "shippingbox.fill", true},
        {JunkKind::log, "Registro", "doc.text.fill", true},
        {JunkKind::temporary, "Temporal", "clock.fill", true},
        {JunkKind::leftover, "Posible resto", "puzzlepiece.extension.fill", false},
    }};
};

// Whether items of this kind may go in a bulk clean: all but possible leftovers.
constexpr bool isSafeForBulk(JunkKind k) {
    return entryOf(k).safeForBulk;
}

} // namespace moravik
