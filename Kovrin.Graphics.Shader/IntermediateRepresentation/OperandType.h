#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// The kind of an Operand; it decides what Operand::Value means.
enum class OperandType : int32_t {
    Argument = 0,
    Constant = 1,
    ConstantBuffer = 2,
    Label = 3,
    LocalVariable = 4,
    Register = 5,
    Undefined = 6,
};

namespace Detail {
inline constexpr std::string_view kOperandTypeNames[] = {
        "Argument", "Constant", "ConstantBuffer", "Label", "LocalVariable", "Register",
        "Undefined"};
}  // namespace Detail

// The member name of `value`, or its decimal number when no member has that value.
inline std::string GetName(OperandType value) {
    auto v = static_cast<int32_t>(value);
    if (v >= 0 && v < static_cast<int32_t>(std::size(Detail::kOperandTypeNames)) &&
        !Detail::kOperandTypeNames[v].empty()) {
        return std::string(Detail::kOperandTypeNames[v]);
    }
    return std::to_string(v);
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
