#pragma once

#include <cstdint>
#include <string>

#include "Kovrin.Graphics.Shader/EnumNames.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// The kind of a block. The builder and goto elimination make only DoWhile, If, Else and Main.
enum class AstBlockType : int32_t {
    DoWhile = 0,
    If = 1,
    Else = 2,
    ElseIf = 3,
    Main = 4,
    While = 5,
};

namespace Detail {
inline constexpr EnumName kAstBlockTypeNames[] = {
    {0, "DoWhile"}, {1, "If"}, {2, "Else"}, {3, "ElseIf"}, {4, "Main"}, {5, "While"},
};
}  // namespace Detail

inline std::string GetName(AstBlockType value) {
    return EnumValueName(static_cast<uint32_t>(value), Detail::kAstBlockTypeNames);
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
