/*
 * Recognises a 32-bit product that was assembled from 16-bit partial products and puts a single
 * Multiply in its place. RunPass walks a block and offers each operation to two matchers, which
 * start at the final Add and follow defining operations backwards. The low partial product is
 * matched first, since it fixes the factors a and b that the remaining parts are checked against.
 * The results come back through reference parameters, which have a meaning only when a matcher
 * returns true.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using namespace IntermediateRepresentation;

namespace {

bool IsConstant(const Operand* operand, int32_t value) {
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == value;
}

// The operation assigning `operand` when it is a two-source `inst`; null otherwise.
const Operation* AssignedBy(const Operand* operand, Instruction inst) {
    const Operation* op = operand != nullptr ? As<Operation>(operand->DefiningNode) : nullptr;
    // Requiring two sources here lets callers read sources 0 and 1 without a check of their own.
    return op != nullptr && op->Inst == inst && op->SourcesCount() == 2 ? op : nullptr;
}

}  // namespace

Operand* XmadOptimizer::GetMasked16Source(const Operand* operand) {
    const Operation* op = AssignedBy(operand, Instruction::BitwiseAnd);
    // The mask is accepted only as source 1, so an And with 0xFFFF on the left does not match.
    return op != nullptr && IsConstant(op->GetSource(1), 0xFFFF) ? op->GetSource(0) : nullptr;
}

Operand* XmadOptimizer::GetShifted16Source(const Operand* operand, Instruction shift) {
    const Operation* op = AssignedBy(operand, shift);
    // `shift` decides the meaning: ShiftRightU32 by 16 finds the v of hi(v), ShiftLeft by 16 the v
    // of shl16(v).
    return op != nullptr && IsConstant(op->GetSource(1), 16) ? op->GetSource(0) : nullptr;
}

bool XmadOptimizer::IsCopy(const Operation* operation) {
    return (operation->Inst == Instruction::Copy && operation->SourcesCount() == 1) ||
           (operation->Inst == Instruction::Add && operation->SourcesCount() == 2 &&
            IsConstant(operation->GetSource(1), 0));
}

Operand* XmadOptimizer::GetCopySource(Operand* operand) {
    // SSA has no cycle of copies among reachable code; the bound keeps unreachable code from
    // looping.
    for (int steps = 0; steps < 256 && operand != nullptr; steps++) {
        const Operation* op = As<Operation>(operand->DefiningNode);
        if (op == nullptr || !IsCopy(op)) {
            break;
        }
        operand = op->GetSource(0);
    }
    return operand;
}

bool XmadOptimizer::TryMatchLowTimesLow(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend) {
    const Operation* product = operation;
    // Cleared first so that a product without an Add reports no addend, even if an earlier attempt
    // left a value here.
    addend = nullptr;
    if (operation->Inst == Instruction::Add) {
        if (operation->SourcesCount() != 2) {
            return false;
        }
        // The product has to be source 0 of the Add; whatever is source 1 becomes the addend
        // unchecked.
        product = As<Operation>(operation->GetSource(0)->DefiningNode);
        addend = operation->GetSource(1);
    }
    if (product == nullptr || product->Inst != Instruction::Multiply || product->SourcesCount() != 2) {
        return false;
    }
    a = GetMasked16Source(product->GetSource(0));
    b = GetMasked16Source(product->GetSource(1));
    return a != nullptr && b != nullptr;
}

namespace {

// The operation at the end of `operand`'s copy chain matches lo(a) * lo(b) (+ c).
bool LowProductThroughCopies(Operand* operand, Operand*& a, Operand*& b, Operand*& addend) {
    Operand* end = XmadOptimizer::GetCopySource(operand);
    const Operation* op = end != nullptr ? As<Operation>(end->DefiningNode) : nullptr;
    return op != nullptr && XmadOptimizer::TryMatchLowTimesLow(op, a, b, addend);
}

// `operand` is shl16(hi(a) * <second>), the product's two sources given back.
const Operation* HighProductShifted(const Operand* operand, const Operand* a) {
    Operand* shifted = XmadOptimizer::GetShifted16Source(operand, Instruction::ShiftLeft);
    const Operation* product = AssignedBy(shifted, Instruction::Multiply);
    // Only the first factor is checked here. The second differs between the two patterns, so each
    // caller tests it on the returned product.
    if (product == nullptr || XmadOptimizer::GetShifted16Source(product->GetSource(0), Instruction::ShiftRightU32) != a) {
        return nullptr;
    }
    return product;
}

}  // namespace

// Modulo 2^32, a * b is lo(a) * lo(b) + shl16(lo(a) * hi(b) + hi(a) * lo(b)). With a = 0x20003 and
// b = 0x40005 the parts are 15, 12 and 10, giving 15 + (22 << 16) = 0x16000F, which is also the
// low word of the full product.
bool XmadOptimizer::TryMatchXmad32x32Pattern(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend) {
    if (operation->Inst != Instruction::Add || operation->SourcesCount() != 2) {
        return false;
    }
    Operand* x = operation->GetSource(0);
    const Operation* sum = AssignedBy(operation->GetSource(1), Instruction::Add);
    if (sum == nullptr || !LowProductThroughCopies(sum->GetSource(0), a, b, addend)) {
        return false;
    }
    Operand* mergedShifted = GetShifted16Source(sum->GetSource(1), Instruction::ShiftLeft);
    if (mergedShifted == nullptr) {
        return false;
    }
    // Copies are skipped here and again for the high product, so that both uses of the merge end
    // at the same operand and can be compared by object.
    Operand* merged = GetCopySource(mergedShifted);
    const Operation* merge = AssignedBy(merged, Instruction::BitwiseOr);
    // The upper half of the merge holds lo(b). Shifting the merge left by 16 drops it and keeps
    // the middle product; shifting it right by 16 yields it for the high product.
    if (merge == nullptr || GetShifted16Source(merge->GetSource(1), Instruction::ShiftLeft) != b) {
        return false;
    }
    Operand* middle = GetMasked16Source(merge->GetSource(0));
    const Operation* middleProduct = AssignedBy(middle != nullptr ? GetCopySource(middle) : nullptr, Instruction::Multiply);
    if (middleProduct == nullptr || GetMasked16Source(middleProduct->GetSource(0)) != a ||
        GetShifted16Source(middleProduct->GetSource(1), Instruction::ShiftRightU32) != b) {
        return false;
    }
    const Operation* high = HighProductShifted(x, a);
    if (high == nullptr) {
        return false;
    }
    Operand* n = GetShifted16Source(high->GetSource(1), Instruction::ShiftRightU32);
    // The high product must read lo(b) from this same merge; a different one could hold another
    // value.
    return n != nullptr && GetCopySource(n) == merged;
}

bool XmadOptimizer::TryMatchXmad32x16Pattern(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend) {
    if (operation->Inst != Instruction::Add || operation->SourcesCount() != 2) {
        return false;
    }
    if (!LowProductThroughCopies(operation->GetSource(1), a, b, addend)) {
        return false;
    }
    // With hi(b) zero the middle product vanishes. For a = 0x20003 and b = 5 the parts are 15 and
    // 10 << 16, together 0xA000F, which is a * b.
    const Operation* high = HighProductShifted(operation->GetSource(0), a);
    if (high == nullptr) {
        return false;
    }
    Operand* d = GetMasked16Source(high->GetSource(1));
    // b is compared by type and value, not by object, because each use of a constant may have its
    // own operand.
    if (d == nullptr || d->Type != b->Type || d->Value != b->Value) {
        return false;
    }
    // Bits of b above the low 16 would need the lo(a) * hi(b) term, which this shape does not
    // have. For b = 0x10005 and lo(a) = 3 the result would be short by 3 << 16.
    return b->Type == OperandType::Constant && b->Value >= 0 && b->Value <= 0xFFFF;
}

void XmadOptimizer::RunPass(BasicBlock* block) {
    INode* node = block->Nodes.First();
    while (node != nullptr) {
        Operation* op = As<Operation>(node);
        Operand* a = nullptr;
        Operand* b = nullptr;
        Operand* addend = nullptr;
        if (op == nullptr ||
            !(TryMatchXmad32x32Pattern(op, a, b, addend) || TryMatchXmad32x16Pattern(op, a, b, addend))) {
            node = node->ListNext();
            continue;
        }
        INode* last;
        if (addend != nullptr) {
            // The product needs a local of its own, because the original destination now belongs
            // to the Add that follows. Without an addend the Multiply writes that destination
            // directly.
            Operand* product = OperandHelper::MakeLocal();
            Operation* multiply = Operation::New(Instruction::Multiply, product, {a, b});
            Operation* add = Operation::New(Instruction::Add, op->Dest(), {product, addend});
            block->Nodes.AddAfter(node, multiply);
            block->Nodes.AddAfter(multiply, add);
            last = add;
        } else {
            Operation* multiply = Operation::New(Instruction::Multiply, op->Dest(), {a, b});
            block->Nodes.AddAfter(node, multiply);
            last = multiply;
        }
        Optimizer::RemoveNode(block, node);
        // The walk goes on behind the inserted operations, so they are not offered to the matchers
        // again.
        node = last->ListNext();
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
