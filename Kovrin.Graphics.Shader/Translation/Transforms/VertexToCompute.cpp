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
// The vertex buffers are buffer textures of this set, one per attribute location.
constexpr int32_t kVertexBufferSet = 2;
constexpr int32_t kMaxVertexAttributes = 32;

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
                                        TextureFlags::IntCoords, kVertexBufferSet,
                                        location + context.ResourceManager.Reservations.VbDataBaseBinding, index,
                                        {dest}, {element});
    at.Insert(fetch);
    return fetch;
}

// dest = the low `bits` bits of `source` sign-extended, and when `normalise`, converted to float and
// scaled by 1 / 2^(bits - 1).
void CopySignExtendedNormalized(VtgInserter& at, int32_t bits, bool normalise, Operand* dest, Operand* source) {
    Operand* shifted = at.Emit(Instruction::ShiftLeft, {source, at.Const(32 - bits)});
    Operand* extended = at.Emit(Instruction::ShiftRightS32, {shifted, at.Const(32 - bits)}, normalise ? nullptr : dest);
    if (normalise) {
        Operand* asFloat = at.Emit(Instruction::ConvertS32ToFP32, {extended});
        const float scale = 1.0f / static_cast<float>(1 << (bits - 1));
        at.Emit(Instruction::Multiply | Instruction::FP32, {asFloat, OperandHelper::MakeFloatConstant(scale)}, dest);
    }
}

// Right after the fetch: dest = the fetched `source` when the attribute has component
// `component`, else 0 and, for the fourth component, 1: the float 1.0 for a float attribute, the
// integer 1 for an integer one (a scaled attribute is converted to float after the read).
void CopyMasked(const TransformContext& context, VtgInserter& at, int32_t location, int32_t component, Operand* dest,
                Operand* source) {
    Operand* present = at.VertexInfoElementLoad(kVertexStrides, location, component);
    const AttributeType type = context.Definitions.GraphicsState.AttributeTypes.at(location);
    const int32_t one = (type & ~AttributeType::AnyPacked) == AttributeType::Float ? 0x3F800000 : 1;
    Operand* absent = OperandHelper::MakeConstant(component == 3 ? one : 0);
    at.Insert(Operation::New(Instruction::ConditionalSelect, dest, {present, source, absent}));
}

// dest = component `component` of attribute `location` of this invocation's vertex (or instance).
void ReadAttributeWord(const TransformContext& context, VtgInserter& at, int32_t location, int32_t component,
                       Operand* dest) {
    const ShaderDefinitions& definitions = context.Definitions;
    if (definitions.IsAttributePacked(location)) {
        const bool signedPacked = definitions.IsAttributePackedRgb10A2Signed(location);
        Operand* target = signedPacked ? OperandHelper::MakeLocal() : dest;
        Operand* element = GenerateVertexOffset(context, at, location, 0);
        Fetch(context, at, location, 1 << component, target, element);
        if (signedPacked) {
            CopySignExtendedNormalized(at, component == 3 ? 2 : 10, !definitions.IsAttributeSint(location), dest,
                                       target);
        }
    } else {
        Operand* target = component > 0 ? OperandHelper::MakeLocal() : dest;
        Operand* element = GenerateVertexOffset(context, at, location, component);
        Fetch(context, at, location, 1, target, element);
        if (component > 0) CopyMasked(context, at, location, component, dest, target);
    }
}

// dest = the component of the attribute that `location` and `component`, known only at run time,
// name: a selection among the reads of every component of every attribute the program has a vertex
// buffer for (0 for any other). As drawn, where such a read sees the attributes as floats, a
// scaled attribute's integers are converted.
void ReadAttributeAt(const TransformContext& context, VtgInserter& at, Operand* location, Operand* component,
                     Operand* dest) {
    const ResourceReservations& reservations = context.ResourceManager.Reservations;
    const auto& textures = context.ResourceManager.Properties.Textures;
    Operand* isComponent[4];
    for (int32_t c = 0; c < 4; c++) isComponent[c] = at.Emit(Instruction::CompareEqual, {component, at.Const(c)});
    Operand* value = at.Const(0);
    for (int32_t l = 0; l < kMaxVertexAttributes; l++) {
        if (!textures.ContainsKey({kVertexBufferSet, reservations.VbDataBaseBinding + l})) continue;
        Operand* isLocation = at.Emit(Instruction::CompareEqual, {location, at.Const(l)});
        const AttributeType type = context.Definitions.GraphicsState.AttributeTypes.at(l) & ~AttributeType::AnyPacked;
        for (int32_t c = 0; c < 4; c++) {
            Operand* word = OperandHelper::MakeLocal();
            ReadAttributeWord(context, at, l, c, word);
            if (type == AttributeType::Sscaled) word = at.Emit(Instruction::ConvertS32ToFP32, {word});
            if (type == AttributeType::Uscaled) word = at.Emit(Instruction::ConvertU32ToFP32, {word});
            Operand* selected = at.Emit(Instruction::LogicalAnd, {isLocation, isComponent[c]});
            value = at.Emit(Instruction::ConditionalSelect, {selected, word, value});
        }
    }
    at.Emit(Instruction::Copy, {value}, dest);
}

INode* ReadAttribute(const TransformContext& context, INode* node, Operation* operation) {
    Operand* location = operation->GetSource(1);
    Operand* component = operation->GetSource(2);
    VtgInserter at(context, node);
    if (location->Type == IntermediateRepresentation::OperandType::Constant &&
        component->Type == IntermediateRepresentation::OperandType::Constant) {
        ReadAttributeWord(context, at, location->Value, component->Value, operation->Dest());
    } else {
        ReadAttributeAt(context, at, location, component, operation->Dest());
    }
    return VtgAsComputeSupport::Replace(node, operation, at);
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
        default: return VtgAsComputeSupport::ReadMissingInput(context, node, operation);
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
