#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace moravik {

// What a junk candidate is. The raw value is the Spanish label and the identity.
enum class JunkKind : std::uint8_t { cache, log, temporary, leftover };

namespace junkKind {

inline constexpr std::array<JunkKind, 4> allCases = {
    JunkKind::cache,
    JunkKind::log,
    JunkKind::temporary,
    JunkKind::leftover,
};

std::string_view rawValue(JunkKind k); // UTF-8
std::string_view icon(JunkKind k);     // a symbol name

// Whether items of this kind may go in a bulk clean: all but possible leftovers.
bool isSafeForBulk(JunkKind k);

} // namespace junkKind
} // namespace moravik
