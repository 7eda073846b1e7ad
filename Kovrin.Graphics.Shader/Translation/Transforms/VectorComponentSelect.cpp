/*
 * Expands one load into a run of loads and selects placed in front of it, then turns the load
 * itself into a Copy of the final value. RunPass filters the node, looks up the field's type to
 * learn how many components to load, and emits the chain. The loads it emits end in a constant
 * index, so they would not qualify for this rewrite themselves.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"

#include <vector>

#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformSupport.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;

namespace {

// Gives 1 for whatever is not a vector, which makes the caller leave such a field alone.
int ComponentCount(AggregateType type) {
    switch (type & AggregateType::ElementCountMask) {
        case AggregateType::Vector2: return 2;
        case AggregateType::Vector3: return 3;
        case AggregateType::Vector4: return 4;
        default: return 1;
    }
}

bool IsConstant(const Operand* operand) { return operand != nullptr && operand->Type == OperandType::Constant; }

}  // namespace

bool VectorComponentSelect::IsEnabled(IGpuAccessor& accessor, ShaderStage, TargetLanguage, FeatureFlags) {
    return accessor.QueryHostNeedsVectorComponentSelect();
}

INode* VectorComponentSelect::RunPass(TransformContext context, INode* node) {
    Operation* operation = As<Operation>(node);
    // Three sources are the least that hold a binding, a field and an index; with two, the last
    // source would be the field index itself.
    if (operation->Inst != Instruction::Load || operation->StorageKind != StorageKind::ConstantBuffer ||
        operation->SourcesCount() < 3) {
        return node;
    }
    const int last = operation->SourcesCount() - 1;
    Operand* binding = operation->GetSource(0);
    Operand* fieldIndex = operation->GetSource(1);
    Operand* elementIndex = operation->GetSource(last);
    // The binding and field values are needed now to look up the type, and a constant element
    // index leaves nothing to select.
    if (!IsConstant(binding) || !IsConstant(fieldIndex) || IsConstant(elementIndex)) return node;

    // A binding the program never declared is an internal fault: At throws.
    const StructuredIr::BufferDefinition& buffer =
        context.ResourceManager.Properties.ConstantBuffers.At(binding->Value);
    const int count = ComponentCount(buffer.Type.Fields.at(static_cast<size_t>(fieldIndex->Value)).Type);
    if (count == 1) return node;

    // Everything but the element index is kept, including an index between field and component;
    // the last slot takes the component number of each round.
    std::vector<Operand*> sources(operation->Sources().begin(), operation->Sources().end() - 1);
    sources.push_back(nullptr);
    Operand* result = nullptr;
    for (int i = 0; i < count; i++) {
        Operand* component = OperandHelper::MakeLocal();
        sources.back() = OperandHelper::MakeConstant(i);
        TransformSupport::InsertBefore(
            node, Operation::New(Instruction::Load, StorageKind::ConstantBuffer, component, sources));
        // Component 0 starts the chain without a compare. For a three-component field and index 2,
        // the result goes from component 0 to component 0 (2 is not 1) to component 2.
        if (i == 0) {
            result = component;
            continue;
        }
        Operand* isComponent = OperandHelper::MakeLocal();
        Operand* selected = OperandHelper::MakeLocal();
        TransformSupport::InsertBefore(node, Operation::New(Instruction::CompareEqual, isComponent,
                                                            {elementIndex, OperandHelper::MakeConstant(i)}));
        TransformSupport::InsertBefore(
            node, Operation::New(Instruction::ConditionalSelect, selected, {isComponent, component, result}));
        result = selected;
    }
    // The change is made in place, so the node stays linked and the walk can go on from it.
    operation->TurnInto(Instruction::Copy, result);
    return node;
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
