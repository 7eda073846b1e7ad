#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Kovrin::Graphics::Shader {

// One member of an enum as text, for messages and reports.
struct EnumName {
    std::uint32_t Value;
    const char* Name;
};

// The name of `value` in `names`, else `value` in decimal.
std::string EnumValueName(std::uint32_t value, std::span<const EnumName> names);

// The name of a value made of a base member (the bits of `baseMask`) and flag bits: the base
// member's name followed by the names of the set flags, lowest first, joined by ", "; a zero base is
// left out when a flag is set. A value whose base or flag bits are not all named gives the decimal.
std::string FlagsEnumName(std::uint32_t value, std::uint32_t baseMask, std::span<const EnumName> bases,
                          std::span<const EnumName> flags);

}  // namespace Kovrin::Graphics::Shader
