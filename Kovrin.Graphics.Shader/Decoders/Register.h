#pragma once

#include "Kovrin.Graphics.Shader/Decoders/RegisterType.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Kovrin::Graphics::Shader::Decoders {

// One guest register: the key of register operands and of the register maps.
struct Register {
    int32_t Index = 0;
    RegisterType Type = RegisterType::Flag;

    constexpr Register() = default;
    constexpr Register(int32_t index, RegisterType type) : Index(index), Type(type) {}

    constexpr bool Equals(const Register& other) const { return Index == other.Index && Type == other.Type; }

    // (Index & 0xFFFF) | ((Type & 0xFFFF) << 16): registers that differ only above bit 15 of
    // their index hash alike.
    constexpr int32_t GetHashCode() const {
        return (Index & 0xFFFF) | ((static_cast<int32_t>(Type) & 0xFFFF) << 16);
    }

    friend constexpr bool operator==(const Register& a, const Register& b) { return a.Equals(b); }
};

}  // namespace Kovrin::Graphics::Shader::Decoders

template <>
struct std::hash<Kovrin::Graphics::Shader::Decoders::Register> {
    size_t operator()(const Kovrin::Graphics::Shader::Decoders::Register& r) const noexcept {
        return static_cast<size_t>(static_cast<uint32_t>(r.GetHashCode()));
    }
};
