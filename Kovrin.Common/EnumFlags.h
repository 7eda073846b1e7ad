#pragma once

#include <type_traits>

// KOVRIN_ENUM_FLAGS(E) gives the scoped enum E the bitwise operators of a flags type (|, &, ^, ~,
// |=, &=, ^=). Use it in the namespace that declares E, so that argument-dependent lookup finds them.
#define KOVRIN_ENUM_FLAGS(E)                                                                          \
    constexpr E operator|(E a, E b) noexcept {                                                         \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) | static_cast<std::underlying_type_t<E>>(b)); \
    }                                                                                                  \
    constexpr E operator&(E a, E b) noexcept {                                                         \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) & static_cast<std::underlying_type_t<E>>(b)); \
    }                                                                                                  \
    constexpr E operator^(E a, E b) noexcept {                                                         \
        return static_cast<E>(static_cast<std::underlying_type_t<E>>(a) ^ static_cast<std::underlying_type_t<E>>(b)); \
    }                                                                                                  \
    constexpr E operator~(E a) noexcept { return static_cast<E>(~static_cast<std::underlying_type_t<E>>(a)); } \
    constexpr E& operator|=(E& a, E b) noexcept { return a = a | b; }                                  \
    constexpr E& operator&=(E& a, E b) noexcept { return a = a & b; }                                  \
    constexpr E& operator^=(E& a, E b) noexcept { return a = a ^ b; }

namespace Kovrin::Common {

// True when every bit of `flag` is set in `value` (a `flag` of zero is always set).
template <class E>
    requires std::is_enum_v<E>
constexpr bool HasFlag(E value, E flag) noexcept {
    using U = std::underlying_type_t<E>;
    return (static_cast<U>(value) & static_cast<U>(flag)) == static_cast<U>(flag);
}

// True when any bit of `flags` is set in `value`.
template <class E>
    requires std::is_enum_v<E>
constexpr bool HasAnyFlag(E value, E flags) noexcept {
    using U = std::underlying_type_t<E>;
    return (static_cast<U>(value) & static_cast<U>(flags)) != 0;
}

}  // namespace Kovrin::Common
