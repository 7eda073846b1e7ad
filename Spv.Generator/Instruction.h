#pragma once

#include <cstdint>
#include <string>

#include "Spv.Generator/IOperand.h"
#include "Spv.Generator/InstructionOperands.h"
#include "Spv.Generator/OperandSequence.h"
#include "Spv.Generator/Specification.h"

namespace Spv::Generator {

class BinaryWriter;

// One SPIR-V instruction, which is also the operand that stands for its result id.
//
// Instructions are pool objects (the module's instruction pool): made blank (opcode 0, id 0,
// no result type, no operands) and re-initialised with Set by every user. Id -1 means unbound:
// no id yet (labels and variables until placed, types and constants until declared) or no
// result at all. An instruction may be used as an operand before it is bound, but must be bound
// by the time the module is written.
class Instruction final : public IOperand {
public:
    static constexpr int32_t InvalidId = -1;

    Spv::Op Opcode = Spv::Op(0);  // only the low 16 bits are written
    int32_t Id = 0;
    Instruction* ResultType = nullptr;
    InstructionOperands Operands;

    Instruction() = default;
    Instruction(const Instruction&) = delete;
    Instruction& operator=(const Instruction&) = delete;

    // Stores the three values and empties the operand list.
    void Set(Spv::Op opcode, int32_t id = InvalidId, Instruction* resultType = nullptr);

    void AddOperand(IOperand* operand) { Operands.Add(operand); }
    void AddOperand(const OperandSequence& operands);

    // Words of the whole encoding: the opcode word, the result type and id when present, and
    // each operand's words. Fails with an invalid-operation failure past SPIR-V's limit of 65535.
    uint16_t GetTotalWordCount() const;

    // The instruction's encoding: opcode word (count in the high half), result type id, result
    // id, operands. Fails with an invalid-operation failure when an instruction written as an
    // id (this one's result type or an operand) is unbound.
    void Write(BinaryWriter& writer) const;

    OperandType Type() const override { return OperandType::Instruction; }
    uint16_t WordCount() const override { return 1; }
    // Writes the result id; fails when unbound (the message names the call that binds it).
    void WriteOperand(BinaryWriter& writer) const override;

    // Equal: same Id, result types both absent or both present and Equal, EqualsContent. The
    // opcode is not compared (declaration keys compare it themselves).
    bool Equals(const IOperand& other) const override;
    bool Equals(const Instruction& other) const;
    // Same operand count and operand i Equals operand i for every i.
    bool EqualsContent(const Instruction& other) const;
    // The two result types (both present) have the same opcode and EqualsContent; ids are not
    // compared.
    bool EqualsResultType(const Instruction& other) const;

    // Combine(Opcode, Id, result type's hash or 0, content hash).
    uint32_t GetHashCode() const override;
    uint32_t GetHashCodeContent() const;
    uint32_t GetHashCodeResultType() const;

    // "[result type text ]OpName(operands)", with labels for the literal operands of
    // OpConstant, OpTypeInt and OpTypeFloat.
    std::string ToString() const override;
};

// The specification's name of an opcode ("OpTypeInt"), or its decimal number when it has none.
std::string OpcodeName(Spv::Op opcode);

}  // namespace Spv::Generator
