/*
 * Turns one integer operation at a time into a plain copy when a constant operand, or the way its
 * inputs were computed, already decides the result. RunPass picks the rule by instruction and
 * applies it once, so a rewrite that makes another one possible is not followed up within the same
 * call. The rules share no state: they read the operands and the operations that define them, and
 * change nothing when no rule matches. The XOR swap is the one rule that also rewrites the
 * operations feeding its argument.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Simplification.h"

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using namespace IntermediateRepresentation;

namespace {

// The right-hand neutral rule of Subtract, Divide and the shifts: x op neutral gives x.
void TryEliminateBinaryOpRight(Operation* operation, int32_t neutral) {
    // The left side is not tried, because 0 - x and 1 / x are not x.
    if (Simplification::IsConstEqual(operation->GetSource(1), neutral)) {
        operation->TurnInto(Instruction::Copy, operation->GetSource(0));
    }
}

// `absorbing` on either side gives a fresh constant `absorbing`; tried after the neutral rule.
void TryAbsorb(Operation* operation, int32_t absorbing) {
    if (Simplification::IsConstEqual(operation->GetSource(0), absorbing) ||
        Simplification::IsConstEqual(operation->GetSource(1), absorbing)) {
        operation->TurnInto(Instruction::Copy, OperandHelper::MakeConstant(absorbing));
    }
}

Operation* AssignedBy(const Operand* operand, Instruction inst) {
    Operation* op = operand != nullptr ? As<Operation>(operand->DefiningNode) : nullptr;
    return op != nullptr && op->Inst == inst ? op : nullptr;
}

}  // namespace

bool Simplification::IsConstEqual(const Operand* operand, int32_t value) {
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == value;
}

void Simplification::TryEliminateBinaryOpCommutative(Operation* operation, int32_t neutral) {
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    // If both sides are neutral this branch wins, and the copied right side is the neutral value
    // too, as in 0 + 0.
    if (IsConstEqual(x, neutral)) {
        operation->TurnInto(Instruction::Copy, y);
    } else if (IsConstEqual(y, neutral)) {
        operation->TurnInto(Instruction::Copy, x);
    }
}

void Simplification::TryEliminateBitwiseAnd(Operation* operation) {
    TryEliminateBinaryOpCommutative(operation, -1);
    // Once the neutral rule has matched, Inst is Copy and the absorbing rule must not run on it.
    // For x & 0 the neutral rule finds no -1, so Inst is unchanged and this step gives 0.
    if (operation->Inst == Instruction::BitwiseAnd) {
        TryAbsorb(operation, 0);
    }
}

void Simplification::TryEliminateBitwiseOr(Operation* operation) {
    // 0 sets no bits, so x | 0 is x; -1 has every bit set, so x | -1 is -1.
    TryEliminateBinaryOpCommutative(operation, 0);
    if (operation->Inst == Instruction::BitwiseOr) {
        TryAbsorb(operation, -1);
    }
}

bool Simplification::TryEliminateXorSwap(Operation* operation) {
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    Operation* p = AssignedBy(x, Instruction::BitwiseExclusiveOr);
    Operation* q = AssignedBy(y, Instruction::BitwiseExclusiveOr);
    if (p == nullptr || q == nullptr || p == q || p->SourcesCount() < 2 || q->SourcesCount() < 2) {
        return false;
    }
    // Operands are matched by object and in this order only. x may have just its two uses, in y
    // and z, because its value changes from a ^ b to b and another reader would see that.
    if (q->GetSource(0) != x || q->GetSource(1) != p->GetSource(1) || x->Uses.Count() != 2) {
        return false;
    }
    Operand* a = p->GetSource(0);
    Operand* b = p->GetSource(1);
    // a and b were fetched first because these rewrites replace the sources they came from. With a
    // = 5 and b = 3 the XORs give x = 6, y = 5, z = 3; the copies give x = 3, y = 5, z = 3.
    p->TurnInto(Instruction::Copy, b);
    q->TurnInto(Instruction::Copy, a);
    operation->TurnInto(Instruction::Copy, x);
    return true;
}

void Simplification::TryEliminateCompareNotEqual(Operation* operation) {
    Operand* first = operation->GetSource(0);
    Operand* second = operation->GetSource(1);
    // Inequality is symmetric, so moving a constant to the right leaves one side to test for 0.
    if (first != nullptr && first->Type == OperandType::Constant) {
        std::swap(first, second);
    }
    if (!IsConstEqual(second, 0) || first == nullptr) {
        return;
    }
    // A comparison result is already a truth value, so testing it against 0 adds nothing. Other
    // values keep the test: 5 != 0 yields true, not 5.
    const Operation* assigner = As<Operation>(first->DefiningNode);
    if (assigner != nullptr && InstructionExtensions::IsComparison(assigner->Inst)) {
        operation->TurnInto(Instruction::Copy, first);
    }
}

void Simplification::TryEliminateConditionalSelect(Operation* operation) {
    const Operand* condition = operation->GetSource(0);
    if (condition == nullptr || condition->Type != OperandType::Constant) {
        return;
    }
    operation->TurnInto(Instruction::Copy, operation->GetSource(condition->Value != 0 ? 1 : 2));
}

void Simplification::RunPass(Operation* operation) {
    switch (operation->Inst) {
        case Instruction::Add: TryEliminateBinaryOpCommutative(operation, 0); break;
        case Instruction::Multiply: TryEliminateBinaryOpCommutative(operation, 1); break;
        case Instruction::BitwiseAnd: TryEliminateBitwiseAnd(operation); break;
        case Instruction::BitwiseOr: TryEliminateBitwiseOr(operation); break;
        case Instruction::BitwiseExclusiveOr:
            // The neutral rule runs only when no swap was found, since after a swap the operation
            // is already a Copy.
            if (!TryEliminateXorSwap(operation)) {
                TryEliminateBinaryOpCommutative(operation, 0);
            }
            break;
        case Instruction::Subtract:
        case Instruction::ShiftLeft:
        case Instruction::ShiftRightS32:
        case Instruction::ShiftRightU32: TryEliminateBinaryOpRight(operation, 0); break;
        case Instruction::Divide: TryEliminateBinaryOpRight(operation, 1); break;
        case Instruction::CompareNotEqual: TryEliminateCompareNotEqual(operation); break;
        case Instruction::ConditionalSelect: TryEliminateConditionalSelect(operation); break;
        default: break;
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
