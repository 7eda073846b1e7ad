#include "Kovrin.Graphics.Shader/Translation/Transforms/VertexToCompute.h"

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformSupport.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/VtgAsComputeSupport.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;

namespace {

// Fields of the vertex-info buffer.
constexpr int32_t kVertexCounts = 0;
constexpr int32_t kVertexStrides = 2;
constexpr int32_t kVertexOffsets = 3;

// The buffer element attribute `location` (component `component`) reads for this invocation.
Operand* GenerateVertexOffset(const TransformContext& context, VtgInserter& at, int32_t location, int32_t component) {
    Operand* vertexRate = at.LocalLoad(context.ResourceManager.VertexIndexVrMemoryKey);
    Operand* instanceRate = at.LocalLoad(context.ResourceManager.VertexIndexIrMemoryKey);
    Operand* first = at.VertexInfoElementLoad(kVertexOffsets, location, 0);
    Operand* perInstance = at.VertexInfoElementLoad(kVertexOffsets, location, 1);
    Operand* index = at.Emit(Instruction::ConditionalSelect, {perInstance, instanceRate, vertexRate});
    Operand* stride = at.VertexInfoElementLoad(kVertexStrides, location, 0);
    Operand* scaled = at.Emit(Instruction::Multiply, {index, stride});
    Operand* element = at.Emit(Instruction::Add, {first, scaled});
    return component == 0 ? element : at.Emit(Instruction::Add, {element, at.Const(component)});
}

// Inserts the fetch of buffer element `element` of attribute `location`'s vertex buffer into
// `dest`; `index` names the component of the texel.
TextureOperation* Fetch(const TransformContext& context, VtgInserter& at, int32_t location, int32_t index,
                        Operand* dest, Operand* element) {
    auto* fetch = TextureOperation::New(Instruction::TextureSample, SamplerType::TextureBuffer, TextureFormat::Unknown,
                                        TextureFlags::IntCoords, 2,
                                        location + context.ResourceManager.Reservations.VbDataBaseBinding, index,
                                        {dest}, {element});
    at.Insert(fetch);
    return fetch;
}

// After `after`: dest = the low `bits` bits of `source` sign-extended, and when `normalise`,
// converted to float and scaled by 1 / 2^(bits - 1). Gives back the last operation.
Operation* CopySignExtendedNormalized(Operation* after, int32_t bits, bool normalise, Operand* dest, Operand* source) {
    auto append = [&after](Operation* operation) {
        after->List()->AddAfter(after, operation);
        after = operation;
    };
    Operand* shifted = OperandHelper::MakeLocal();
    append(Operation::New(Instruction::ShiftLeft, shifted, {source, OperandHelper::MakeConstant(32 - bits)}));
    Operand* extended = normalise ? OperandHelper::MakeLocal() : dest;
    append(Operation::New(Instruction::ShiftRightS32, extended, {shifted, OperandHelper::MakeConstant(32 - bits)}));
    if (normalise) {
        Operand* asFloat = OperandHelper::MakeLocal();
        append(Operation::New(Instruction::ConvertS32ToFP32, asFloat, {extended}));
        const float scale = 1.0f / static_cast<float>(1 << (bits - 1));
        append(Operation::New(Instruction::Multiply | Instruction::FP32, dest,
                              {asFloat, OperandHelper::MakeFloatConstant(scale)}));
    }
    return after;
}

// Right after the fetch (the last operation `at` inserted): dest = the fetched `source` when the
// attribute has component `component`, else 0 and, for the fourth component, 1: the float 1.0 for
// a float attribute, the integer 1 for an integer one (a scaled attribute is converted to float
// after the read). Gives back the selection.
Operation* CopyMasked(const TransformContext& context, VtgInserter& at, int32_t location, int32_t component,
                      Operand* dest, Operand* source) {
    Operand* present = at.VertexInfoElementLoad(kVertexStrides, location, component);
    const AttributeType type = context.Definitions.GraphicsState.AttributeTypes.at(location);
    const int32_t one = (type & ~AttributeType::AnyPacked) == AttributeType::Float ? 0x3F800000 : 1;
    Operand* absent = OperandHelper::MakeConstant(component == 3 ? one : 0);
    return at.Insert(Operation::New(Instruction::ConditionalSelect, dest, {present, source, absent}));
}

INode* ReadAttribute(const TransformContext& context, INode* node, Operation* operation) {
    const int32_t location = operation->GetSource(1)->Value;
    const int32_t component = operation->GetSource(2)->Value;
    Operand* dest = operation->Dest();
    const ShaderDefinitions& definitions = context.Definitions;
    VtgInserter at(context, node);
    INode* next = nullptr;
    if (definitions.IsAttributePacked(location)) {
        const bool signedPacked = definitions.IsAttributePackedRgb10A2Signed(location);
        Operand* target = signedPacked ? OperandHelper::MakeLocal() : dest;
        Operand* element = GenerateVertexOffset(context, at, location, 0);
        TextureOperation* fetch = Fetch(context, at, location, 1 << component, target, element);
        next = fetch;
        if (signedPacked) {
            // Inserted after the load being replaced: once it is deleted they follow the fetch.
            CopySignExtendedNormalized(operation, component == 3 ? 2 : 10, !definitions.IsAttributeSint(location),
                                       dest, target);
        }
    } else {
        Operand* target = component > 0 ? OperandHelper::MakeLocal() : dest;
        Operand* element = GenerateVertexOffset(context, at, location, component);
        TextureOperation* fetch = Fetch(context, at, location, 1, target, element);
        next = component > 0 ? static_cast<INode*>(CopyMasked(context, at, location, component, dest, target)) : fetch;
    }
    Optimizations::Utils::DeleteNode(node, operation);
    return next;
}

INode* ReadInput(const TransformContext& context, INode* node, Operation* operation) {
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    Operand* dest = operation->Dest();
    VtgInserter at(context, node);
    switch (variable) {
        case IoVariable::BaseInstance: at.VertexInfoLoad(kVertexCounts, 3, dest); break;
        case IoVariable::BaseVertex: at.VertexInfoLoad(kVertexCounts, 2, dest); break;
        case IoVariable::InstanceId: at.GlobalIdLoad(1, dest); break;
        case IoVariable::InstanceIndex: {
            Operand* base = at.VertexInfoLoad(kVertexCounts, 3);
            at.Emit(Instruction::Add, {base, at.GlobalIdLoad(1)}, dest);
            break;
        }
        case IoVariable::VertexId:
        case IoVariable::VertexIndex:
            // The prologue's vertex-rate index already holds the base vertex.
            at.LocalLoad(context.ResourceManager.VertexIndexVrMemoryKey, dest);
            break;
        case IoVariable::UserDefined: return ReadAttribute(context, node, operation);
        default: return VtgAsComputeSupport::KeepInput(context, node, operation);
    }
    return VtgAsComputeSupport::Replace(node, operation, at);
}

}  // namespace

bool VertexToCompute::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags usedFeatures) {
    return Kovrin::Common::HasFlag(usedFeatures, FeatureFlags::VtgAsCompute);
}

INode* VertexToCompute::RunPass(TransformContext context, INode* node) {
    if (context.Definitions.Stage != ShaderStage::Vertex) return node;
    Operation* operation = As<Operation>(node);
    if (operation->Inst == Instruction::Load && operation->StorageKind == StorageKind::Input) {
        return ReadInput(context, node, operation);
    }
    if ((operation->Inst == Instruction::Load || operation->Inst == Instruction::Store) &&
        operation->StorageKind == StorageKind::Output) {
        return VtgAsComputeSupport::RewriteOutputAccess(context, node, operation);
    }
    return node;
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
