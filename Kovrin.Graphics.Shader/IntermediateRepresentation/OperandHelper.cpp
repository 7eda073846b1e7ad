/*
 * Creates operands in the current arena. Each call gives a new object, so two calls with the same
 * constant yield operands that differ by identity.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

#include <bit>

#include "Kovrin.Common/Arena.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

using Kovrin::Common::Arena;
using Decoders::RegisterType;

Operand* OperandHelper::MakeConstant(int32_t value) {
    return Arena::Current().New<Operand>(OperandType::Constant, value);
}

// Keeps the bit pattern rather than converting the number: 1.0f is stored as 0x3F800000, not 1.
Operand* OperandHelper::MakeFloatConstant(float value) {
    return MakeConstant(std::bit_cast<int32_t>(value));
}

Operand* OperandHelper::MakeArgument(int32_t index) {
    return Arena::Current().New<Operand>(OperandType::Argument, index);
}

// Slot 3, offset 5 gives 0x18000005. The offset must fit in 27 bits, or it spills into the slot.
Operand* OperandHelper::MakeConstantBuffer(int32_t slot, int32_t offset) {
    return Arena::Current().New<Operand>(OperandType::ConstantBuffer,
                                         static_cast<int32_t>(static_cast<uint32_t>(slot) << 27) |
                                             offset);
}

Operand* OperandHelper::MakeLabel() {
    return Arena::Current().New<Operand>(OperandType::Label, 0);
}

Operand* OperandHelper::MakeLocal() {
    return Arena::Current().New<Operand>(OperandType::LocalVariable, 0);
}

Operand* OperandHelper::MakeUndefined() {
    return Arena::Current().New<Operand>(OperandType::Undefined, 0);
}

// General register 255 and predicate 7 become constants, 0 and -1 (all bits set), so later code
// sees no Register operand for them.
Operand* OperandHelper::Register(Decoders::Register reg) {
    if (reg.Type == RegisterType::Gpr && reg.Index == 255) {
        return MakeConstant(0);
    }
    if (reg.Type == RegisterType::Predicate && reg.Index == 7) {
        return MakeConstant(-1);
    }
    return Arena::Current().New<Operand>(reg);
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
