/*
 * Pairs a descriptor set index with a binding, comparable and hashable so it can key unordered
 * containers.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Kovrin::Graphics::Shader {

struct SetBindingPair {
    std::int32_t SetIndex = 0;
    std::int32_t Binding = 0;

    friend bool operator==(const SetBindingPair&, const SetBindingPair&) = default;

    // "SetBindingPair { SetIndex = S, Binding = B }".
    std::string ToString() const {
        return "SetBindingPair { SetIndex = " + std::to_string(SetIndex) + ", Binding = " + std::to_string(Binding) + " }";
    }
};

}  // namespace Kovrin::Graphics::Shader

template <>
struct std::hash<Kovrin::Graphics::Shader::SetBindingPair> {
    std::size_t operator()(const Kovrin::Graphics::Shader::SetBindingPair& pair) const noexcept {
        // Packs the set into the high half and the binding into the low half. Going through
        // uint32_t stops a negative binding from sign-extending over the set: {1, -1} packs to
        // 0x1FFFFFFFF.
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(static_cast<std::uint32_t>(pair.SetIndex)) << 32 |
                                          static_cast<std::uint32_t>(pair.Binding));
    }
};
