/*
 * Turns enum values into text by linear search of caller-supplied tables, where the first matching
 * entry wins, and falls back to the decimal value.
 */
#include "Kovrin.Graphics.Shader/EnumNames.h"

namespace Kovrin::Graphics::Shader {

namespace {

const char* Find(std::uint32_t value, std::span<const EnumName> names) {
    for (const EnumName& name : names) {
        if (name.Value == value) return name.Name;
    }
    return nullptr;
}

}  // namespace

std::string EnumValueName(std::uint32_t value, std::span<const EnumName> names) {
    const char* name = Find(value, names);
    return name ? std::string(name) : std::to_string(value);
}

std::string FlagsEnumName(std::uint32_t value, std::uint32_t baseMask, std::span<const EnumName> bases,
                          std::span<const EnumName> flags) {
    std::uint32_t base = value & baseMask;
    std::uint32_t rest = value & ~baseMask;
    const char* baseName = Find(base, bases);
    // Zero needs its own entry in bases, even though its name is dropped beside flags; otherwise a
    // flags-only value prints as a number.
    if (!baseName) return std::to_string(value);
    std::string text = (base != 0 || rest == 0) ? baseName : "";
    for (const EnumName& flag : flags) {
        if ((rest & flag.Value) == 0) continue;
        if (!text.empty()) text += ", ";
        text += flag.Name;
        // What stays in rest has no name: with baseMask 0xF, value 0x31 and only flag 0x10 listed,
        // 0x20 remains and the result is "49".
        rest &= ~flag.Value;
    }
    return rest == 0 ? text : std::to_string(value);
}

}  // namespace Kovrin::Graphics::Shader
