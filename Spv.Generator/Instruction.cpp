/*
 * Encodes one SPIR-V instruction into words, and lets instructions be compared, hashed and
 * printed. Write emits the instruction itself and passes the writer on to each operand; an operand
 * that is itself an instruction emits just its id, so the encoding does not recurse. The word
 * count goes out ahead of the operands, so GetTotalWordCount has to agree with what Write emits
 * after it. The content variants of equality and hashing leave out the instruction's own id, which
 * lets declarations be matched before they have one.
 */
#include "Spv.Generator/Instruction.h"

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/InvalidOperationException.h"
#include "Spv.Generator/LiteralString.h"

namespace Spv::Generator {

// A pooled object may still hold operands from its previous use, so the list is emptied here.
// Operands therefore have to be added after Set.
void Instruction::Set(Spv::Op opcode, int32_t id, Instruction* resultType) {
    Opcode = opcode;
    Id = id;
    ResultType = resultType;
    Operands.Clear();
}

void Instruction::AddOperand(const OperandSequence& operands) {
    for (size_t i = 0; i < operands.size(); ++i) {
        Operands.Add(operands[i]);
    }
}

uint16_t Instruction::GetTotalWordCount() const {
    // Summed in 64 bits so that the limit check below sees the true total. An OpTypeInt with an id
    // and two one-word literals gives 1 + 1 + 2 = 4.
    uint64_t count = 1;
    if (Id != InvalidId) {
        ++count;
    }
    if (ResultType != nullptr) {
        ++count;
    }
    for (const IOperand* operand : Operands.AsSpan()) {
        // A string's own 16-bit count would wrap first: count its words in full.
        count += operand->Type() == OperandType::String
                     ? static_cast<const LiteralString*>(operand)->Value().size() / 4 + 1
                     : operand->WordCount();
    }
    if (count > 0xFFFF) {
        throw InvalidOperationException("Instruction " + OpcodeName(Opcode) + " needs " + std::to_string(count) +
                                        " words, more than one instruction can hold");
    }
    return static_cast<uint16_t>(count);
}

void Instruction::Write(BinaryWriter& writer) const {
    writer.Write(static_cast<uint16_t>(static_cast<uint32_t>(Opcode) & 0xFFFF));
    writer.Write(GetTotalWordCount());
    // SPIR-V puts the result type id before the result id, so these two steps cannot be swapped.
    if (ResultType != nullptr) {
        ResultType->WriteOperand(writer);
    }
    if (Id != InvalidId) {
        writer.Write(static_cast<uint32_t>(Id));
    }
    for (const IOperand* operand : Operands.AsSpan()) {
        operand->WriteOperand(writer);
    }
}

void Instruction::WriteOperand(BinaryWriter& writer) const {
    if (Id != InvalidId) {
        writer.Write(static_cast<uint32_t>(Id));
        return;
    }
    std::string message = "Id wasn't bound to the module, please make sure to call ";
    if (Opcode == Spv::Op::OpVariable) {
        message += "AddLocalVariable or AddGlobalVariable";
    } else if (Opcode == Spv::Op::OpLabel) {
        message += "AddLabel";
    } else {
        // Replaces the prefix instead of extending it, since there is no placing call to name for
        // other opcodes.
        message = "Internal error";
    }
    throw InvalidOperationException(message);
}

bool Instruction::Equals(const IOperand& other) const {
    return other.Type() == OperandType::Instruction && Equals(static_cast<const Instruction&>(other));
}

bool Instruction::Equals(const Instruction& other) const {
    // Two unbound instructions both hold -1 and pass this test, so their result types and operands
    // decide.
    if (Id != other.Id) {
        return false;
    }
    if ((ResultType == nullptr) != (other.ResultType == nullptr)) {
        return false;
    }
    if (ResultType != nullptr && !ResultType->Equals(*other.ResultType)) {
        return false;
    }
    return EqualsContent(other);
}

bool Instruction::EqualsContent(const Instruction& other) const {
    const auto mine = Operands.AsSpan();
    const auto theirs = other.Operands.AsSpan();
    if (mine.size() != theirs.size()) {
        return false;
    }
    for (size_t i = 0; i < mine.size(); ++i) {
        // Instruction operands are compared with the full Equals, ids included. Just the outermost
        // id is ignored by a content comparison.
        if (!mine[i]->Equals(*theirs[i])) {
            return false;
        }
    }
    return true;
}

// Both result types are dereferenced unchecked, so neither may be null. With their ids left out, a
// type declared twice by force still matches its first declaration.
bool Instruction::EqualsResultType(const Instruction& other) const {
    return ResultType->Opcode == other.ResultType->Opcode && ResultType->EqualsContent(*other.ResultType);
}

uint32_t Instruction::GetHashCode() const {
    return DeterministicHashCode::Combine(static_cast<uint32_t>(Opcode), static_cast<uint32_t>(Id), ResultType,
                                          GetHashCodeContent());
}

uint32_t Instruction::GetHashCodeContent() const {
    return DeterministicHashCode::Combine(OperandSequence(Operands.AsSpan()));
}

// Covers what EqualsResultType compares, the result type's opcode and operands, and leaves out its
// id.
uint32_t Instruction::GetHashCodeResultType() const {
    return DeterministicHashCode::Combine(static_cast<uint32_t>(ResultType->Opcode), ResultType->GetHashCodeContent());
}

// A constant 7 of a signed 32-bit type, built from int32_t literals, prints as "OpTypeInt(Width:
// Int32 32, Signed: Int32 1) OpConstant(Value: Int32 7)".
std::string Instruction::ToString() const {
    std::string text;
    if (ResultType != nullptr) {
        text = ResultType->ToString() + " ";
    }
    text += OpcodeName(Opcode);
    text += "(";
    const auto operands = Operands.AsSpan();
    for (size_t i = 0; i < operands.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        const char* label = nullptr;
        if (Opcode == Spv::Op::OpConstant && i == 0) {
            label = "Value";
        } else if (Opcode == Spv::Op::OpTypeInt && i < 2) {
            label = i == 0 ? "Width" : "Signed";
        } else if (Opcode == Spv::Op::OpTypeFloat && i == 0) {
            label = "Width";
        }
        if (label != nullptr) {
            text += label;
            text += ": ";
        }
        text += operands[i]->ToString();
    }
    text += ")";
    return text;
}

}  // namespace Spv::Generator
