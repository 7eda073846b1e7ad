/*
 * Holds two separate passes that match a bindless handle against a load from a constant-buffer
 * table and turn the operation into an array access. Both follow the same path: find the load,
 * check its shape, request an array binding, compute the entry index in front of the operation and
 * put it in place of the handle in source 0. RunPass traces values through the block and accepts a
 * sampler word or-ed into the handle, while RunPassOgl matches one fixed chain of shifts and an
 * add. An operation that fails a check is skipped before anything is changed, so a later pass sees
 * it as it was.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BindlessToArray.h"

#include <cstdint>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;

namespace {

bool IsCb(const Operand* operand) { return operand != nullptr && operand->Type == OperandType::ConstantBuffer; }
bool IsConstant(const Operand* operand, int32_t value) {
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == value;
}
bool IsLocal(const Operand* operand) { return operand != nullptr && operand->Type == OperandType::LocalVariable; }

Operation* AssigningOperation(const Operand* operand) {
    if (operand == nullptr || operand->DefiningNode == nullptr || !Operation::Is(operand->DefiningNode)) {
        return nullptr;
    }
    return static_cast<Operation*>(operand->DefiningNode);
}

// Folding the opcode test into the null result lets callers follow a chain of definitions and
// check just the end of it.
Operation* AssigningOperation(const Operand* operand, Instruction inst) {
    Operation* operation = AssigningOperation(operand);
    return operation != nullptr && operation->Inst == inst ? operation : nullptr;
}

Operand* InsertBefore(INode* node, Instruction inst, std::initializer_list<Operand*> sources) {
    Operand* dest = OperandHelper::MakeLocal();
    // The new operation lands behind the position of the walk, so the loops below never visit it.
    node->List()->AddBefore(node, Operation::New(inst, dest, sources));
    return dest;
}

// The bindless texture operation `node` holds, or null.
TextureOperation* BindlessTexture(INode* node) {
    TextureOperation* texOp = IntermediateRepresentation::As<TextureOperation>(node);
    return texOp != nullptr && (texOp->Flags & TextureFlags::Bindless) != TextureFlags::None ? texOp : nullptr;
}

// A constant-buffer load (binding, 0, vector index, element index) whose binding names a slot.
bool IsTableLoad(const Operation* load, const ResourceManager& resourceManager, int& slot) {
    // The order of the tests matters: the null and opcode checks come first, and the count of four
    // guards the reads of the sources. The binding number is translated to a slot here, and `slot`
    // is meaningful only when the whole test succeeds.
    return load != nullptr && load->Inst == Instruction::Load && load->StorageKind == StorageKind::ConstantBuffer &&
           load->SourcesCount() == 4 && load->GetSource(0)->Type == OperandType::Constant &&
           resourceManager.TryGetConstantBufferSlot(load->GetSource(0)->Value, slot) &&
           IsConstant(load->GetSource(1), 0);
}

}  // namespace

void BindlessToArray::RunPass(BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor) {
    for (INode* node = block->Nodes.First(); node != nullptr; node = node->ListNext()) {
        TextureOperation* texOp = BindlessTexture(node);
        if (texOp == nullptr) {
            continue;
        }
        Operation* load = AssigningOperation(Utils::FindLastOperation(texOp->GetSource(0), block));
        if (load == nullptr) {
            continue;
        }
        // A sampler word or-ed into the handle.
        const Operand* samplerWord = nullptr;
        // The or is commutative, so the sampler word may be on either side; the other side must be
        // a computed value, which becomes the candidate load. If neither arrangement fits, `load`
        // remains the or itself and the table test below rejects it.
        if (load->Inst == Instruction::BitwiseOr) {
            Operand* x = Utils::FindLastOperation(load->GetSource(0), block);
            Operand* y = Utils::FindLastOperation(load->GetSource(1), block);
            if (IsCb(x) && AssigningOperation(y) != nullptr) {
                samplerWord = x;
                load = AssigningOperation(y);
            } else if (AssigningOperation(x) != nullptr && IsCb(y)) {
                samplerWord = y;
                load = AssigningOperation(x);
            }
        }
        int slot = 0;
        // Both the vector and the element index must be locals; a load with a constant in either
        // place is skipped.
        if (!IsTableLoad(load, resourceManager, slot) || !IsLocal(load->GetSource(2)) || !IsLocal(load->GetSource(3))) {
            continue;
        }

        // The same length sizes the array binding and limits the index below, so the two must stay
        // in step.
        const int length = slot == 3 ? 1024 : 32;
        int32_t cbufSlot = slot;
        int32_t handle = 0;
        // The texture offset bits stay 0 because the array stands for the whole table. With table
        // slot 3 and a sampler word at slot 2, offset 9, the slot becomes 3 | 3 << 16 = 0x30003
        // and the handle 9 << 14 | 1 << 28 = 0x10024000. Without a sampler word the identity is
        // just the table slot and 0.
        if (samplerWord != nullptr) {
            const uint32_t samplerSlot = static_cast<uint32_t>(samplerWord->Value) >> 27;
            const uint32_t samplerOffset = static_cast<uint32_t>(samplerWord->Value) & 0x7FFFFFF;
            cbufSlot = static_cast<int32_t>(static_cast<uint32_t>(slot) | (samplerSlot + 1) << 16);
            handle = static_cast<int32_t>(samplerOffset << 14 | 1u << 28);
        }
        const SetBindingPair binding = resourceManager.GetTextureOrImageBinding(
            texOp->Inst, texOp->Type, texOp->Format, texOp->Flags & ~TextureFlags::Bindless, cbufSlot, handle, length);
        texOp->TurnIntoArray(binding);

        // The handle's entry: two words per entry, four words per vector.
        Operand* vectorPart = InsertBefore(node, Instruction::ShiftLeft, {load->GetSource(2), OperandHelper::MakeConstant(1)});
        Operand* elementPart =
            InsertBefore(node, Instruction::ShiftRightU32, {load->GetSource(3), OperandHelper::MakeConstant(1)});
        Operand* entry = InsertBefore(node, Instruction::Add, {vectorPart, elementPart});
        // The unsigned minimum keeps the index inside the array: in a table of 32 entries, vector
        // 20, element 0 would be entry 40 and becomes 31.
        Operand* index = InsertBefore(node, Instruction::MinimumU32, {entry, OperandHelper::MakeConstant(length - 1)});
        texOp->SetSource(0, index);
    }
}

void BindlessToArray::RunPassOgl(BasicBlock* block, ResourceManager& resourceManager) {
    for (INode* node = block->Nodes.First(); node != nullptr; node = node->ListNext()) {
        TextureOperation* texOp = BindlessTexture(node);
        if (texOp == nullptr) {
            continue;
        }
        // The handle is taken directly from its defining operation, without the trace through the
        // block that RunPass uses.
        const Operation* load = AssigningOperation(texOp->GetSource(0));
        int slot = 0;
        if (!IsTableLoad(load, resourceManager, slot) || slot != 2) {
            continue;
        }
        // Followed backwards from the vector index: the outer shift, the inner shift, then the
        // add. Each step passes on null when the one before it failed, so the single test of `add`
        // covers a mismatch anywhere in the chain.
        const Operation* wordShift = AssigningOperation(load->GetSource(2), Instruction::ShiftRightU32);
        const Operation* byteShift =
            wordShift != nullptr ? AssigningOperation(wordShift->GetSource(0), Instruction::ShiftRightU32) : nullptr;
        const Operation* add = byteShift != nullptr ? AssigningOperation(byteShift->GetSource(0), Instruction::Add) : nullptr;
        // The constant is looked for only as the second operand of the add; it gives the start of
        // the table.
        if (add == nullptr || add->GetSource(1)->Type != OperandType::Constant) {
            continue;
        }
        // The byte offset is divided by 4 to identify the table by word: a constant of 32 gives
        // handle 8.
        const SetBindingPair binding =
            resourceManager.GetTextureOrImageBinding(texOp->Inst, texOp->Type, texOp->Format,
                                                     texOp->Flags & ~TextureFlags::Bindless, 2,
                                                     add->GetSource(1)->Value / 4, 4);
        texOp->TurnIntoArray(binding);
        // The table start is already part of the binding, so only the variable part of the address
        // is used. An entry takes 8 bytes, so a byte offset of 24 selects entry 3.
        Operand* index =
            InsertBefore(node, Instruction::ShiftRightU32, {add->GetSource(0), OperandHelper::MakeConstant(3)});
        texOp->SetSource(0, index);
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
