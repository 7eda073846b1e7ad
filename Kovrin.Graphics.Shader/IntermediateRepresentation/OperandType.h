#pragma once

#include <cstdint>
#include <string>

#include "Kovrin.Graphics.Shader/EnumNames.h"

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
inline constexpr EnumName kOperandTypeNames[] = {
    {0, "Argument"},
    {1, "Constant"},
    {2, "ConstantBuffer"},
    {3, "Label"},
    {4, "LocalVariable"},
    {5, "Register"},
    {6, "Undefined"},
};
}  // namespace Detail

// The member name of `value`, or its decimal number when no member has that value.
inline std::string GetName(OperandType value) {
    return EnumValueName(static_cast<uint32_t>(value), Detail::kOperandTypeNames);
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
