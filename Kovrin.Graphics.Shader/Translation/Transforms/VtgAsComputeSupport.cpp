#include "Kovrin.Graphics.Shader/Translation/Transforms/VtgAsComputeSupport.h"

#include <string>

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformSupport.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;

Operation* VtgInserter::Insert(Operation* operation) {
    last_ = TransformSupport::InsertBefore(node_, operation);
    return operation;
}

Operand* VtgInserter::Emit(Instruction inst, std::initializer_list<Operand*> sources, Operand* dest, StorageKind kind) {
    if (dest == nullptr) dest = OperandHelper::MakeLocal();
    Insert(Operation::New(inst, kind, dest, sources));
    return dest;
}

void VtgInserter::EmitNoDest(Instruction inst, StorageKind kind, std::initializer_list<Operand*> sources) {
    Insert(Operation::New(inst, kind, nullptr, sources));
}

Operand* VtgInserter::Const(int32_t value) const { return OperandHelper::MakeConstant(value); }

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

Operand* VtgInserter::VertexInfoElementLoad(int32_t field, int32_t element, int32_t component) {
    return Emit(Instruction::Load,
                {Const(context_.ResourceManager.Reservations.VbInfoBinding), Const(field), Const(element),
                 Const(component)},
                nullptr, StorageKind::ConstantBuffer);
}

bool VtgAsComputeSupport::TryGetOffset(const TransformContext& context, const Operation* operation,
                                       StorageKind storageKind, int32_t& offset) {
    const int count = operation->SourcesCount();
    const int lastIndex = operation->Inst == Instruction::Store ? count - 2 : count - 1;
    if (count < 1 || lastIndex < 0) return false;
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    int32_t location = 0;
    int32_t component = 0;
    if (variable == IoVariable::UserDefined) {
        if (count < 2) return false;
        location = operation->GetSource(1)->Value;
        component = operation->GetSource(lastIndex)->Value;
    } else if (ResourceReservations::IsVectorOrArrayVariable(variable)) {
        component = operation->GetSource(lastIndex)->Value;
    }
    return context.ResourceManager.Reservations.TryGetIoOffset({storageKind, variable, location, component}, offset);
}

bool VtgAsComputeSupport::IsComputeInput(IoVariable variable) {
    return variable == IoVariable::GlobalId ||
           (variable >= IoVariable::SubgroupEqMask && variable <= IoVariable::SubgroupLtMask);
}

void VtgAsComputeSupport::LogInvalid(const TransformContext& context, const char* what, const Operation* operation) {
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    context.GpuAccessor.Log(std::string("Invalid ") + what + " \"" + IntermediateRepresentation::GetName(variable) +
                            "\".");
}

INode* VtgAsComputeSupport::KeepInput(const TransformContext& context, INode* node, const Operation* operation) {
    if (!IsComputeInput(static_cast<IoVariable>(operation->GetSource(0)->Value))) {
        LogInvalid(context, "input", operation);
    }
    return node;
}

INode* VtgAsComputeSupport::Replace(INode* node, Operation* operation, const VtgInserter& at) {
    Optimizations::Utils::DeleteNode(node, operation);
    return at.Last();
}

INode* VtgAsComputeSupport::RewriteOutputAccess(const TransformContext& context, INode* node, Operation* operation) {
    int32_t offset = 0;
    const bool found = TryGetOffset(context, operation, StorageKind::Output, offset);
    if (!found) {
        LogInvalid(context, "output", operation);
        if (operation->Inst != Instruction::Store) return node;
    }
    VtgInserter at(context, node);
    if (!found) {
        // A compute program has no output to store to, and the vertex output no word for this
        // one (the clip distances the program never writes, which every vertex program starts
        // with): the value goes to a local that nothing reads.
        at.Emit(Instruction::Copy, {operation->GetSource(operation->SourcesCount() - 1)});
        return Replace(node, operation, at);
    }
    const int32_t vertexData = context.ResourceManager.VertexDataMemoryKey;
    if (operation->Inst == Instruction::Load) {
        at.Emit(Instruction::Load, {at.Const(vertexData), at.Const(offset)}, operation->Dest(), StorageKind::LocalMemory);
    } else {
        Operand* value = operation->GetSource(operation->SourcesCount() - 1);
        at.EmitNoDest(Instruction::Store, StorageKind::LocalMemory, {at.Const(vertexData), at.Const(offset), value});
    }
    return Replace(node, operation, at);
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
