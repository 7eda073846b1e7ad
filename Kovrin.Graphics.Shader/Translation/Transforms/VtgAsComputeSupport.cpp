/*
 * Maps the inputs and outputs of a stage that runs as a compute program onto operations such a
 * program can perform. VtgInserter puts new operations before one node and remembers the newest.
 * RewriteOutputAccess asks TryGetWord for an address in the local vertex data; that tries the
 * constant lookup of TryGetOffset first and emits address arithmetic only for user attributes
 * indexed at run time. Operations run in the order they are emitted, so operands come before their
 * users, and Replace comes last because it deletes the access whose sources the other steps read.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/VtgAsComputeSupport.h"

#include <string>

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformSupport.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;

// Each operation goes directly before the same node, so successive calls line up in call order.
Operation* VtgInserter::Insert(Operation* operation) {
    last_ = TransformSupport::InsertBefore(node_, operation);
    return operation;
}

// A null `dest` gets a fresh local, which lets calls be nested as operands of one another. Passing
// the original operation's destination makes the final operation of a sequence write it directly.
Operand* VtgInserter::Emit(Instruction inst, std::initializer_list<Operand*> sources, Operand* dest, StorageKind kind) {
    if (dest == nullptr) dest = OperandHelper::MakeLocal();
    Insert(Operation::New(inst, kind, dest, sources));
    return dest;
}

// Serves stores, whose value is a source and which therefore must not be given a fresh local.
void VtgInserter::EmitNoDest(Instruction inst, StorageKind kind, std::initializer_list<Operand*> sources) {
    Insert(Operation::New(inst, kind, nullptr, sources));
}

Operand* VtgInserter::Const(int32_t value) const { return OperandHelper::MakeConstant(value); }

// The result is itself an Input load, of a variable that IsComputeInput accepts.
Operand* VtgInserter::GlobalIdLoad(int32_t component, Operand* dest) {
    return Emit(Instruction::Load, {Const(static_cast<int32_t>(IoVariable::GlobalId)), Const(component)}, dest,
                StorageKind::Input);
}

Operand* VtgInserter::LocalLoad(int32_t memoryId, Operand* dest) {
    return Emit(Instruction::Load, {Const(memoryId)}, dest, StorageKind::LocalMemory);
}

Operand* VtgInserter::VertexInfoLoad(int32_t field, int32_t component, Operand* dest) {
    return Emit(Instruction::Load,
                {Const(context_.ResourceManager.Reservations.VbInfoBinding), Const(field), Const(component)}, dest,
                StorageKind::ConstantBuffer);
}

// Differs from VertexInfoLoad by one more index, for fields that are arrays of vectors.
Operand* VtgInserter::VertexInfoElementLoad(int32_t field, int32_t element, int32_t component) {
    return Emit(Instruction::Load,
                {Const(context_.ResourceManager.Reservations.VbInfoBinding), Const(field), Const(element),
                 Const(component)},
                nullptr, StorageKind::ConstantBuffer);
}

// Source 0 is the variable, so the indices start at 1. A geometry input has a vertex index besides
// location and component: with DynamicInputIndexing the order is vertex, location, component,
// otherwise location, vertex, component. Other accesses have no vertex index and give null for it.
VtgAsComputeSupport::UserAttributeIndices VtgAsComputeSupport::GetUserAttributeIndices(const TransformContext& context,
                                                                                       const Operation* operation) {
    const bool isInput = operation->StorageKind == StorageKind::Input;
    if (isInput && context.Definitions.Stage == ShaderStage::Geometry) {
        if (context.Definitions.DynamicInputIndexing) {
            return {operation->GetSource(1), operation->GetSource(2), operation->GetSource(3)};
        }
        return {operation->GetSource(2), operation->GetSource(1), operation->GetSource(3)};
    }
    return {nullptr, operation->GetSource(1), operation->GetSource(2)};
}

namespace {

bool IsConstant(const Operand* operand) { return operand->Type == IntermediateRepresentation::OperandType::Constant; }

// The least number of sources a load (or, with its value, a store) of `variable` has.
int IndexCount(const TransformContext& context, const Operation* operation, IoVariable variable) {
    if (variable == IoVariable::UserDefined) {
        const bool vertex =
            operation->StorageKind == StorageKind::Input && context.Definitions.Stage == ShaderStage::Geometry;
        return vertex ? 3 : 2;
    }
    return ResourceReservations::IsVectorOrArrayVariable(variable) ? 1 : 0;
}

}  // namespace

// Resolves the access while translating, without emitting anything. False can mean too few
// sources, an index known only at run time, or an address the map lacks; TryGetWord goes on to
// tell these apart.
bool VtgAsComputeSupport::TryGetOffset(const TransformContext& context, const Operation* operation,
                                       StorageKind storageKind, int32_t& offset) {
    const int count = operation->SourcesCount();
    if (count < 1) return false;
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    const int values = operation->Inst == Instruction::Store ? 1 : 0;
    // A store carries its value as one more source: a user output store needs 1 + 2 + 1 = 4
    // sources, the matching load 3.
    if (count < 1 + IndexCount(context, operation, variable) + values) return false;
    int32_t location = 0;
    int32_t component = 0;
    if (variable == IoVariable::UserDefined) {
        const UserAttributeIndices indices = GetUserAttributeIndices(context, operation);
        if (!IsConstant(indices.Location) || !IsConstant(indices.Component)) return false;
        location = indices.Location->Value;
        component = indices.Component->Value;
    } else if (ResourceReservations::IsVectorOrArrayVariable(variable)) {
        // The index is the last source before any stored value: source 1 both for a load with two
        // sources (2 - 1 - 0) and for a store with three (3 - 1 - 1).
        const Operand* last = operation->GetSource(count - 1 - values);
        if (!IsConstant(last)) return false;
        component = last->Value;
    }
    return context.ResourceManager.Reservations.TryGetIoOffset({storageKind, variable, location, component}, offset);
}

// False means the access cannot be addressed as a user attribute and has no constant offset. True
// with a null Word means that no word exists for it. With a Word, a null Present says the word is
// certain, while a non-null Present is a run-time condition the caller must apply to the value it
// loads or stores.
bool VtgAsComputeSupport::TryGetWord(const TransformContext& context, VtgInserter& at, const Operation* operation,
                                     StorageKind storageKind, VertexWord& word) {
    int32_t offset = 0;
    if (TryGetOffset(context, operation, storageKind, offset)) {
        word = {at.Const(offset), nullptr};
        return true;
    }
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    const int values = operation->Inst == Instruction::Store ? 1 : 0;
    if (variable != IoVariable::UserDefined ||
        operation->SourcesCount() < 1 + IndexCount(context, operation, variable) + values) {
        return false;
    }
    const UserAttributeIndices indices = GetUserAttributeIndices(context, operation);
    if (IsConstant(indices.Location) && IsConstant(indices.Component)) {
        word = {nullptr, nullptr};  // a constant address without a word
        return true;
    }

    // The map gives each user attribute of its mask four words in a row, in ascending order of
    // location from the first one's: attribute l's words start 4 × (the attributes of the mask
    // below l) on.
    const ResourceReservations& reservations = context.ResourceManager.Reservations;
    // Counting down leaves `first` holding the offset of the lowest location in the mask, the base
    // for the ranks computed below.
    uint32_t mask = 0;
    int32_t first = -1;
    for (int32_t location = 31; location >= 0; location--) {
        int32_t at0 = 0;
        if (reservations.TryGetIoOffset({storageKind, IoVariable::UserDefined, location, 0}, at0)) {
            mask |= 1u << location;
            first = at0;
        }
    }
    // With no user attribute in the map no location can match, so no address arithmetic is
    // emitted.
    if (mask == 0) {
        word = {nullptr, nullptr};
        return true;
    }

    Operand* location = indices.Location;
    // The compare is unsigned, so a negative location fails it too.
    Operand* inRange = at.Emit(Instruction::CompareLessU32, {location, at.Const(32)});
    // Keeps the shift counts within 0 to 31 even for a bad location: 33 becomes 1, and `inRange`
    // still rejects it.
    Operand* bit = at.Emit(Instruction::BitwiseAnd, {location, at.Const(31)});
    Operand* shifted = at.Emit(Instruction::ShiftRightU32, {at.Const(static_cast<int32_t>(mask)), bit});
    Operand* has = at.Emit(Instruction::BitwiseAnd, {shifted, at.Const(1)});
    Operand* present =
        at.Emit(Instruction::LogicalAnd, {inRange, at.Emit(Instruction::CompareNotEqual, {has, at.Const(0)})});
    // Ones in every bit under the location's own, so the bit count gives the number of present
    // attributes before it. With locations 1 and 3 in the mask (binary 1010) and location 3,
    // `below` is 0111, the masked value 0010 and the rank 1; component 2 then lies at first + 1 ×
    // 4 + 2 = first + 6.
    Operand* below = at.Emit(Instruction::Subtract, {at.Emit(Instruction::ShiftLeft, {at.Const(1), bit}), at.Const(1)});
    Operand* rank = at.Emit(Instruction::BitCount,
                            {at.Emit(Instruction::BitwiseAnd, {at.Const(static_cast<int32_t>(mask)), below})});
    // Masking keeps the address inside the attribute's own four words: component 5 addresses
    // component 1.
    Operand* component = at.Emit(Instruction::BitwiseAnd, {indices.Component, at.Const(3)});
    Operand* inAttribute = at.Emit(Instruction::Add, {at.Emit(Instruction::ShiftLeft, {rank, at.Const(2)}), component});
    Operand* found = at.Emit(Instruction::Add, {at.Const(first), inAttribute});
    // An absent attribute is given address 0, so the access can be emitted without a branch; what
    // is loaded from there means nothing unless `present` holds.
    word = {at.Emit(Instruction::ConditionalSelect, {present, found, at.Const(0)}), present};
    return true;
}

// Unwritten user attributes read as (0, 0, 0, 1) and everything else as 0. The number of sources
// is checked again because this also serves operations that TryGetWord turned down. Float bits are
// passed as an integer constant, since Const takes an int32_t.
Operand* VtgAsComputeSupport::UnwrittenValue(VtgInserter& at, const TransformContext& context,
                                             const Operation* operation) {
    constexpr int32_t kOne = 0x3F800000;  // 1.0f
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    const int values = operation->Inst == Instruction::Store ? 1 : 0;
    if (variable != IoVariable::UserDefined ||
        operation->SourcesCount() < 1 + IndexCount(context, operation, variable) + values) {
        return at.Const(0);
    }
    Operand* component = GetUserAttributeIndices(context, operation).Component;
    if (IsConstant(component)) return at.Const(component->Value == 3 ? kOne : 0);
    Operand* fourth = at.Emit(Instruction::CompareEqual, {component, at.Const(3)});
    return at.Emit(Instruction::ConditionalSelect, {fourth, at.Const(kOne), at.Const(0)});
}

// UnwrittenValue may emit operations of its own; as an argument it is evaluated before Emit
// inserts the select, so they land ahead of it.
void VtgAsComputeSupport::SelectPresent(VtgInserter& at, const TransformContext& context, const Operation* operation,
                                        Operand* present, Operand* value, Operand* dest) {
    at.Emit(Instruction::ConditionalSelect, {present, value, UnwrittenValue(at, context, operation)}, dest);
}

// The range test relies on the subgroup masks being consecutive in IoVariable, from SubgroupEqMask
// to SubgroupLtMask.
bool VtgAsComputeSupport::IsComputeInput(IoVariable variable) {
    return variable == IoVariable::GlobalId ||
           (variable >= IoVariable::SubgroupEqMask && variable <= IoVariable::SubgroupLtMask);
}

void VtgAsComputeSupport::LogInvalid(const TransformContext& context, const char* what, const Operation* operation) {
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    context.GpuAccessor.Log(std::string("Invalid ") + what + " \"" + IntermediateRepresentation::GetName(variable) +
                            "\".");
}

// Inputs that a compute program has as well stay untouched and `node` comes back; any other is
// logged and its destination gets the unwritten value.
INode* VtgAsComputeSupport::ReadMissingInput(const TransformContext& context, INode* node, Operation* operation) {
    if (IsComputeInput(static_cast<IoVariable>(operation->GetSource(0)->Value))) return node;
    LogInvalid(context, "input", operation);
    VtgInserter at(context, node);
    at.Emit(Instruction::Copy, {UnwrittenValue(at, context, operation)}, operation->Dest());
    return Replace(node, operation, at);
}

// `at` must have inserted at least one operation, because the walk steps on from Last() once
// `node` is gone. Neither `node` nor `operation` may be used after this.
INode* VtgAsComputeSupport::Replace(INode* node, Operation* operation, const VtgInserter& at) {
    Optimizations::Utils::DeleteNode(node, operation);
    return at.Last();
}

// The original access is deleted on every path, and each path inserts at least one operation
// first, as Replace needs.
INode* VtgAsComputeSupport::RewriteOutputAccess(const TransformContext& context, INode* node, Operation* operation) {
    VtgInserter at(context, node);
    VertexWord word{};
    if (!TryGetWord(context, at, operation, StorageKind::Output, word) || word.Word == nullptr) {
        // A compute program has no output to access, and the vertex data no word for this one (a
        // user attribute no store reaches, or the clip distances the program never writes, which
        // every vertex program starts with): a load reads what was never written, a store's value
        // goes to a local that nothing reads.
        LogInvalid(context, "output", operation);
        // The value is the last source of a store, whatever number of indices stands before it.
        if (operation->Inst == Instruction::Store) {
            at.Emit(Instruction::Copy, {operation->GetSource(operation->SourcesCount() - 1)});
        } else {
            at.Emit(Instruction::Copy, {UnwrittenValue(at, context, operation)}, operation->Dest());
        }
        return Replace(node, operation, at);
    }
    // Local memory accesses name the memory first and the word within it second.
    Operand* vertexData = at.Const(context.ResourceManager.VertexDataMemoryKey);
    if (operation->Inst == Instruction::Load) {
        // A certain word can be loaded straight into the original destination; otherwise the
        // loaded value goes to a local first and the select writes the destination.
        if (word.Present == nullptr) {
            at.Emit(Instruction::Load, {vertexData, word.Word}, operation->Dest(), StorageKind::LocalMemory);
        } else {
            Operand* value = at.Emit(Instruction::Load, {vertexData, word.Word}, nullptr, StorageKind::LocalMemory);
            SelectPresent(at, context, operation, word.Present, value, operation->Dest());
        }
    } else {
        Operand* value = operation->GetSource(operation->SourcesCount() - 1);
        if (word.Present != nullptr) {
            // Without a word the store writes word 0 back as it is.
            Operand* kept = at.Emit(Instruction::Load, {vertexData, word.Word}, nullptr, StorageKind::LocalMemory);
            // Choosing the value instead of skipping the store avoids a branch, so the rewrite
            // stays within the node's basic block.
            value = at.Emit(Instruction::ConditionalSelect, {word.Present, value, kept});
        }
        at.EmitNoDest(Instruction::Store, StorageKind::LocalMemory, {vertexData, word.Word, value});
    }
    // The walk resumes after the new load, select or store, so this transform does not visit the
    // operations just inserted.
    return Replace(node, operation, at);
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
