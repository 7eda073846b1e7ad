#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/Decoders/Register.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandType.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// An IR value. Operands are compared by identity only: two operands are the same value when they
// are the same object. Every operand lives in the translation's arena (make them with
// OperandHelper).
//
// `Value` by `Type`: Argument the argument index; Constant the 32 bits of the constant (integer
// or FP32 pattern); ConstantBuffer the slot in bits 27-31 and the word offset in bits 0-26;
// Register the RegisterType << 24 | index; Label, LocalVariable and Undefined 0.
//
// `DefiningNode` is the node that writes the operand and `Uses` the nodes that read it. Only
// LocalVariable operands get use entries; the Operation and PhiNode members keep them exact,
// and a node is held once however many of its sources read the operand. `Uses` enumerates in
// slot order.
class Operand {
public:
    Operand() = default;
    Operand(OperandType type, int32_t value) : Type(type), Value(value) {}
    explicit Operand(Decoders::Register reg)
        : Type(OperandType::Register),
          Value((static_cast<int32_t>(reg.Type) << 24) | reg.Index) {}

    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    OperandType Type = OperandType::Argument;
    int32_t Value = 0;
    INode* DefiningNode = nullptr;
    Kovrin::Common::OrderedSet<INode*> Uses;

    // The register of a Register operand: index the low 24 bits, type the value >> 24.
    Decoders::Register GetRegister() const {
        return Decoders::Register(Value & 0xFFFFFF, static_cast<Decoders::RegisterType>(Value >> 24));
    }
};

// A borrowed sequence of operands: the argument type of every member that takes an operand
// array. Accepts a braced list, a std::vector or a std::span. Callees copy what they keep.
class OperandSpan : public std::span<Operand* const> {
public:
    using std::span<Operand* const>::span;
    OperandSpan(std::span<Operand* const> s) : std::span<Operand* const>(s) {}
    OperandSpan(std::span<Operand*> s) : std::span<Operand* const>(s.data(), s.size()) {}
    OperandSpan(std::initializer_list<Operand*> list)
        : std::span<Operand* const>(list.begin(), list.size()) {}
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
