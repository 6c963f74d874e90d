#pragma once
// Enumerations whose raw value, a Spanish UTF-8 text, is both what the screens show and the
// case's identity. Each one specialises EnumTable with its entries; the lookups below are the
// same for all of them.

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace moravik {

// Specialised as `static constexpr std::array<Entry, N> entries`, one entry a case in
// declaration order (the first case 0, each next one 1 more). An entry has at least
// `value`, `rawValue` and `icon` (a symbol name); more per-case data may follow.
template <typename E> struct EnumTable;

// The entry of an enumeration that carries nothing more.
template <typename E> struct EnumEntry {
    E value;
    std::string_view rawValue;
    std::string_view icon;
};

template <typename E> constexpr bool inDeclarationOrder() {
    const auto &entries = EnumTable<E>::entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<std::size_t>(entries[i].value) != i)
            return false;
    return true;
}

template <typename E>
concept TabledEnum = std::is_enum_v<E> && requires {
    EnumTable<E>::entries[0].value;
    EnumTable<E>::entries[0].rawValue;
    EnumTable<E>::entries[0].icon;
};

// Every case, in order: every list of them follows this order.
template <TabledEnum E>
inline constexpr auto allCases = [] {
    static_assert(inDeclarationOrder<E>(), "the entries follow the enumeration's order");
    constexpr auto &entries = EnumTable<E>::entries;
    std::array<E, entries.size()> out{};
    for (std::size_t i = 0; i < entries.size(); ++i)
        out[i] = entries[i].value;
    return out;
}();

template <TabledEnum E> constexpr const auto &entryOf(E e) {
    static_assert(inDeclarationOrder<E>(), "the entries follow the enumeration's order");
    return EnumTable<E>::entries[static_cast<std::size_t>(e)];
}

// The identity and label (UTF-8), shown unchanged.
template <TabledEnum E> constexpr std::string_view rawValue(E e) {
    return entryOf(e).rawValue;
}

// The identity is the raw value itself.
template <TabledEnum E> constexpr std::string_view id(E e) {
    return entryOf(e).rawValue;
}

// A symbol name.
template <TabledEnum E> constexpr std::string_view icon(E e) {
    return entryOf(e).icon;
}

} // namespace moravik
