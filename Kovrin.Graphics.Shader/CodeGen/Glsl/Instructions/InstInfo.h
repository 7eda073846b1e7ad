#pragma once

#include <cstdint>
#include <string>

#include "Kovrin.Common/EnumFlags.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

// How an instruction prints: the low byte is its operand count; Op marks an operator, Call a
// function call (Atomic with it: an atomic memory function), Special a form of its own
// generator. 0 marks an instruction that never reaches the GLSL printer.
enum class InstType : int32_t {
    OpNullary = 512,
    OpUnary = 513,
    OpBinary = 514,
    OpBinaryCom = 770,
    OpTernary = 515,
    CallNullary = 1024,
    CallUnary = 1025,
    CallBinary = 1026,
    CallTernary = 1027,
    CallQuaternary = 1028,
    AtomicBinary = 3075,
    AtomicTernary = 3076,
    Commutative = 256,
    Op = 512,
    Call = 1024,
    Atomic = 2048,
    Special = 4096,
    ArityMask = 255,
};
KOVRIN_ENUM_FLAGS(InstType)

// The member name of a row type, or its number.
std::string InstTypeName(InstType type);

// One row of the GLSL instruction table.
struct InstInfo {
    // Operator or function text; for OpTernary the two separator characters. Empty for Special
    // rows and empty rows.
    const char* OpName = "";
    InstType Type = static_cast<InstType>(0);
    // Binding strength of an operator, smaller binding tighter; 0 for everything else.
    int32_t Precedence = 0;
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
