#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/Decoders/Register.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// Makers of operands. Each call makes one fresh operand in the current arena
// (Kovrin::Common::Arena::Current) with no defining node and no uses.
struct OperandHelper {
    static Operand* MakeConstant(int32_t value);
    // A Constant holding the FP32 bit pattern of `value`.
    static Operand* MakeFloatConstant(float value);
    static Operand* MakeArgument(int32_t index);
    static Operand* MakeConstantBuffer(int32_t slot, int32_t offset);
    static Operand* MakeLabel();
    static Operand* MakeLocal();
    static Operand* MakeUndefined();

    // A guest register read or written: RZ (general register 255) gives a Constant 0, PT
    // (predicate 7) a Constant -1, every other register a fresh Register operand.
    static Operand* Register(Decoders::Register reg);
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
