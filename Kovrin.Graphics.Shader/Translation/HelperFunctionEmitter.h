#pragma once

// The builder that generated helper functions are emitted through: a flat list of operations, each
// appended by one builder call that gives back the operation's new local result. The builder names
// and their operand orders are those of the IR builder of guest code, so that a generated body
// reads like emitted guest code; it carries no translation state.

#include <string>
#include <utility>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation {

class HelperFunctionEmitter {
public:
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;
    using Instruction = IntermediateRepresentation::Instruction;
    using StorageKind = IntermediateRepresentation::StorageKind;
    using OperandSpan = IntermediateRepresentation::OperandSpan;

    // The operations appended so far, in order.
    const std::vector<Operation*>& Operations() const { return operations_; }

    // Appends `inst` with `kind`, a new local destination and `sources`; gives the destination.
    Operand* Emit(Instruction inst, StorageKind kind, OperandSpan sources);
    Operand* Emit(Instruction inst, OperandSpan sources) { return Emit(inst, StorageKind::None, sources); }
    // Appends `inst` with `kind`, the given destination (none for null) and `sources`.
    Operation* Append(Instruction inst, StorageKind kind, Operand* dest, OperandSpan sources);

    static Operand* Const(int32_t value);

    Operand* IAdd(Operand* a, Operand* b) { return Emit(Instruction::Add, {a, b}); }
    Operand* ISubtract(Operand* a, Operand* b) { return Emit(Instruction::Subtract, {a, b}); }
    Operand* IMaximumS32(Operand* a, Operand* b) { return Emit(Instruction::Maximum, {a, b}); }
    Operand* IMinimumS32(Operand* a, Operand* b) { return Emit(Instruction::Minimum, {a, b}); }
    Operand* IConvertS32ToFP32(Operand* a) { return Emit(Instruction::ConvertS32ToFP32, {a}); }
    Operand* ICompareEqual(Operand* a, Operand* b) { return Emit(Instruction::CompareEqual, {a, b}); }
    Operand* ICompareNotEqual(Operand* a, Operand* b) { return Emit(Instruction::CompareNotEqual, {a, b}); }
    Operand* ICompareGreater(Operand* a, Operand* b) { return Emit(Instruction::CompareGreater, {a, b}); }
    Operand* ICompareGreaterOrEqual(Operand* a, Operand* b) {
        return Emit(Instruction::CompareGreaterOrEqual, {a, b});
    }
    Operand* ICompareLess(Operand* a, Operand* b) { return Emit(Instruction::CompareLess, {a, b}); }
    Operand* ICompareLessUnsigned(Operand* a, Operand* b) { return Emit(Instruction::CompareLessU32, {a, b}); }
    Operand* ICompareLessOrEqualUnsigned(Operand* a, Operand* b) {
        return Emit(Instruction::CompareLessOrEqualU32, {a, b});
    }
    Operand* BitwiseAnd(Operand* a, Operand* b) { return Emit(Instruction::BitwiseAnd, {a, b}); }
    Operand* BitwiseOr(Operand* a, Operand* b) { return Emit(Instruction::BitwiseOr, {a, b}); }
    Operand* BitwiseExclusiveOr(Operand* a, Operand* b) { return Emit(Instruction::BitwiseExclusiveOr, {a, b}); }
    Operand* BitwiseNot(Operand* a) { return Emit(Instruction::BitwiseNot, {a}); }
    Operand* ShiftLeft(Operand* a, Operand* b) { return Emit(Instruction::ShiftLeft, {a, b}); }
    Operand* ShiftRightS32(Operand* a, Operand* b) { return Emit(Instruction::ShiftRightS32, {a, b}); }
    Operand* ShiftRightU32(Operand* a, Operand* b) { return Emit(Instruction::ShiftRightU32, {a, b}); }
    Operand* BitfieldExtractS32(Operand* a, Operand* offset, Operand* bits) {
        return Emit(Instruction::BitfieldExtractS32, {a, offset, bits});
    }
    Operand* BitfieldInsert(Operand* a, Operand* b, Operand* offset, Operand* bits) {
        return Emit(Instruction::BitfieldInsert, {a, b, offset, bits});
    }
    Operand* FindMSBU32(Operand* a) { return Emit(Instruction::FindMSBU32, {a}); }
    Operand* ConditionalSelect(Operand* c, Operand* a, Operand* b) {
        return Emit(Instruction::ConditionalSelect, {c, a, b});
    }
    void Copy(Operand* dest, Operand* source) { Append(Instruction::Copy, StorageKind::None, dest, {source}); }

    Operand* FPAbsolute(Operand* a) { return Emit(Fp32(Instruction::Absolute), {a}); }
    Operand* FPAdd(Operand* a, Operand* b) { return Emit(Fp32(Instruction::Add), {a, b}); }
    Operand* FPMultiply(Operand* a, Operand* b) { return Emit(Fp32(Instruction::Multiply), {a, b}); }
    Operand* FPDivide(Operand* a, Operand* b) { return Emit(Fp32(Instruction::Divide), {a, b}); }
    Operand* FPModulo(Operand* a, Operand* b) { return Emit(Fp32(Instruction::Modulo), {a, b}); }
    Operand* FPNegate(Operand* a) { return Emit(Fp32(Instruction::Negate), {a}); }
    Operand* FPCompareEqual(Operand* a, Operand* b) { return Emit(Fp32(Instruction::CompareEqual), {a, b}); }
    Operand* FPCompareLess(Operand* a, Operand* b) { return Emit(Fp32(Instruction::CompareLess), {a, b}); }
    Operand* FP32ConvertToS32(Operand* a) { return Emit(Instruction::ConvertFP32ToS32, {a}); }

    // The host's two-source shuffle: the value of `value` in lane `index`.
    Operand* Shuffle(Operand* value, Operand* index) { return Emit(Instruction::Shuffle, {value, index}); }

    // Sources: the constant binding or memory id, then `elements` (and `value` for stores).
    Operand* Load(StorageKind kind, int32_t binding, OperandSpan elements);
    void Store(StorageKind kind, int32_t binding, OperandSpan elements, Operand* value);
    // An atomic on (binding, elements..., value); compare-and-swap takes the compare value first.
    Operand* Atomic(Instruction inst, StorageKind kind, int32_t binding, OperandSpan elements, OperandSpan values);
    // One component of an input variable.
    Operand* LoadInput(IntermediateRepresentation::IoVariable variable, int32_t component = -1);

    void BranchIfTrue(Operand* label, Operand* condition) {
        Append(Instruction::BranchIfTrue, StorageKind::None, label, {condition});
    }
    void BranchIfFalse(Operand* label, Operand* condition) {
        Append(Instruction::BranchIfFalse, StorageKind::None, label, {condition});
    }
    void MarkLabel(Operand* label) { Append(Instruction::MarkLabel, StorageKind::None, label, {}); }
    void Return() { Append(Instruction::Return, StorageKind::None, nullptr, {}); }
    void Return(Operand* value) { Append(Instruction::Return, StorageKind::None, nullptr, {value}); }

    // The function made of the operations appended so far, cut into blocks.
    IntermediateRepresentation::Function* MakeFunction(std::string name, bool returnsValue, int32_t inArgCount,
                                                       int32_t outArgCount) const;

private:
    static Instruction Fp32(Instruction inst) {
        return static_cast<Instruction>(static_cast<int32_t>(inst) | static_cast<int32_t>(Instruction::FP32));
    }

    std::vector<Operation*> operations_;
};

}  // namespace Kovrin::Graphics::Shader::Translation
