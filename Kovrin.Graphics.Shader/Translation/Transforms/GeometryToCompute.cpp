/*
 * Rewrites a geometry-stage function node by node so that it works on storage buffers and local
 * memory. RunPass sends input loads to ReadInput, output accesses to the shared support code, and
 * vertex emits and primitive ends to the append helpers. The generated code keeps two running
 * counts in local memory, one of vertices and one of indices, and adds them to a base derived from
 * the global id, which gives each invocation its own range of slots. Both counts have to be zero
 * before the first emit for the slots to start at that base.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"

#include "Kovrin.Graphics.Shader/InputTopology.h"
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

namespace {

constexpr int32_t kRestartIndex = -1;  // 0xFFFFFFFF

// x of the vertex-info buffer's vertex counts: the vertices per instance the vertex stage wrote.
Operand* VertexCount(VtgInserter& at) { return at.VertexInfoLoad(0, 0); }

// dest = instance × vertex count + the global id's x: the primitive's number among those of every
// instance, which places its slots in the output buffers.
void GeneratePrimitiveNumber(VtgInserter& at, Operand* dest) {
    // The multiplier is the vertex count, not the primitive count, so numbers can have gaps, but
    // instances don't overlap while x stays below the count. With 6 vertices, instance 2 and
    // primitive 1 give 2 * 6 + 1 = 13.
    Operand* count = VertexCount(at);
    Operand* x = at.GlobalIdLoad(0);
    Operand* y = at.GlobalIdLoad(1);
    Operand* instanceBase = at.Emit(Instruction::Multiply, {y, count});
    at.Emit(Instruction::Add, {instanceBase, x}, dest);
}

void GenerateInvocationId(VtgInserter& at, Operand* dest) { at.GlobalIdLoad(2, dest); }

// The word of `vertex`'s input at word `offset` of a vertex in the vertex stage's output buffer. A
// vertex number known only at run time that reaches past the primitive's vertices (whose value the
// load's emitter then discards) reads the first vertex's remap word, within the remap memory.
Operand* GenerateVertexOffset(const TransformContext& context, VtgInserter& at, Operand* offset, Operand* vertex) {
    // The comparison is unsigned, so a negative vertex number also selects 0. With 3 vertices per
    // primitive, 2 stays 2, while 5 and -1 become 0. A constant number skips the test and is used
    // as it is.
    if (vertex->Type != IntermediateRepresentation::OperandType::Constant) {
        const int32_t vertices = InputTopologyExtensions::get_InputVertexCount(context.Definitions.InputTopology());
        Operand* inPrimitive = at.Emit(Instruction::CompareLessU32, {vertex, at.Const(vertices)});
        vertex = at.Emit(Instruction::ConditionalSelect, {inPrimitive, vertex, at.Const(0)});
    }
    Operand* count = VertexCount(at);
    // The remap memory turns a vertex number within the primitive into one within the instance,
    // which is why the instance base can be added to it directly.
    Operand* remapped = at.Emit(Instruction::Load, {at.Const(context.ResourceManager.TopologyRemapMemoryKey), vertex},
                                nullptr, StorageKind::LocalMemory);
    Operand* instance = at.GlobalIdLoad(1);
    Operand* instanceBase = at.Emit(Instruction::Multiply, {instance, count});
    Operand* number = at.Emit(Instruction::Add, {instanceBase, remapped});
    // Vertex numbers become word numbers here. With 6 vertices per instance, instance 2, remapped
    // vertex 4, 8 words per vertex and offset 3, the result is (2 * 6 + 4) * 8 + 3 = 131.
    Operand* word = at.Emit(Instruction::Multiply,
                            {number, at.Const(context.ResourceManager.Reservations.InputWordsPerVertex)});
    // A constant offset of zero needs no addition; an offset computed at run time is always added.
    const bool first = offset->Type == IntermediateRepresentation::OperandType::Constant && offset->Value == 0;
    return first ? word : at.Emit(Instruction::Add, {word, offset});
}

// Adds one to the word of local memory `memoryId`; gives back the value before.
Operand* IncrementLocalMemory(VtgInserter& at, int32_t memoryId) {
    // The load and the store are separate operations, not an atomic add, so the word must not be
    // shared by invocations running at the same time.
    Operand* old = at.LocalLoad(memoryId);
    Operand* incremented = at.Emit(Instruction::Add, {old, at.Const(1)});
    at.EmitNoDest(Instruction::Store, StorageKind::LocalMemory, {at.Const(memoryId), incremented});
    return old;
}

// The first of this invocation's slots in a buffer that gives each input primitive `stride`
// slots and each of its `threads` invocations stride / threads of them.
Operand* GenerateBaseOffset(VtgInserter& at, int32_t stride, int32_t threads) {
    // With a stride of 12 and 3 threads, primitive 2 and invocation 1 start at 2 * 12 + 1 * 4 =
    // 28. Callers pass a stride that is a multiple of the thread count, so the division leaves no
    // remainder and the invocations' shares fill the primitive's range exactly.
    Operand* primitive = OperandHelper::MakeLocal();
    GeneratePrimitiveNumber(at, primitive);
    Operand* primitiveBase = at.Emit(Instruction::Multiply, {primitive, at.Const(stride)});
    Operand* invocation = OperandHelper::MakeLocal();
    GenerateInvocationId(at, invocation);
    Operand* invocationBase = at.Emit(Instruction::Multiply, {invocation, at.Const(stride / threads)});
    return at.Emit(Instruction::Add, {primitiveBase, invocationBase});
}

// Stores `value` in the next index slot of this invocation.
void AppendIndex(const TransformContext& context, VtgInserter& at, Operand* value) {
    const ShaderDefinitions& definitions = context.Definitions;
    const int32_t threads = definitions.ThreadsPerInputPrimitive;
    // Indices have their own count because a restart index takes an index slot without adding a
    // vertex.
    Operand* count = IncrementLocalMemory(at, context.ResourceManager.GeometryOutputIndexMemoryKey);
    Operand* base = GenerateBaseOffset(at, definitions.GetGeometryOutputIndexBufferStridePerInstance() * threads, threads);
    Operand* slot = at.Emit(Instruction::Add, {base, count});
    at.EmitNoDest(Instruction::Store, StorageKind::StorageBuffer,
                  {at.Const(context.ResourceManager.Reservations.GeometryIbOutputBinding), at.Const(0), slot, value});
}

// Claims the next vertex slot, appends its index, then copies the current vertex from local memory
// to the output vertex buffer.
void GenerateEmitVertex(const TransformContext& context, VtgInserter& at) {
    const ShaderDefinitions& definitions = context.Definitions;
    const ResourceReservations& reservations = context.ResourceManager.Reservations;
    const int32_t threads = definitions.ThreadsPerInputPrimitive;
    Operand* count = IncrementLocalMemory(at, context.ResourceManager.GeometryOutputVertexMemoryKey);
    Operand* base = GenerateBaseOffset(at, definitions.MaxOutputVertices * threads, threads);
    Operand* vertex = at.Emit(Instruction::Add, {base, count});
    // The index stored is the vertex's number in the whole output buffer, not one relative to this
    // invocation, so it already includes the base.
    AppendIndex(context, at, vertex);
    const int32_t size = reservations.OutputWordsPerVertex;
    Operand* first = at.Emit(Instruction::Multiply, {vertex, at.Const(size)});
    // Every word of the vertex is copied, whether or not the program wrote it since the previous
    // emit, and the local words are not cleared afterwards. Vertex 5 with 8 words fills words 40
    // to 47.
    for (int32_t i = 0; i < size; i++) {
        Operand* slot = i == 0 ? first : at.Emit(Instruction::Add, {first, at.Const(i)});
        Operand* value = at.Emit(Instruction::Load, {at.Const(context.ResourceManager.VertexDataMemoryKey), at.Const(i)},
                                 nullptr, StorageKind::LocalMemory);
        at.EmitNoDest(Instruction::Store, StorageKind::StorageBuffer,
                      {at.Const(reservations.GeometryVbOutputBinding), at.Const(0), slot, value});
    }
}

// Looks first for the input's word in the vertex stage's output, and tries the invocation and
// primitive ids only when there is none. Results go to the original destination, so later uses of
// it need no change.
INode* ReadInput(const TransformContext& context, INode* node, Operation* operation) {
    const auto variable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    Operand* dest = operation->Dest();
    VtgInserter at(context, node);
    VtgAsComputeSupport::VertexWord offset{};
    if (VtgAsComputeSupport::TryGetWord(context, at, operation, StorageKind::Input, offset)) {
        if (offset.Word == nullptr) {
            // No vertex program run as compute writes this user attribute.
            at.Emit(Instruction::Copy, {VtgAsComputeSupport::UnwrittenValue(at, context, operation)}, dest);
            return VtgAsComputeSupport::Replace(node, operation, at);
        }
        // User attributes carry their vertex number among their indices, which the support code
        // separates; for other variables it is source 1.
        Operand* vertex = variable == IoVariable::UserDefined
                              ? VtgAsComputeSupport::GetUserAttributeIndices(context, operation).Vertex
                              : operation->GetSource(1);
        Operand* word = GenerateVertexOffset(context, at, offset.Word, vertex);
        Operand* buffer = at.Const(context.ResourceManager.Reservations.VertexOutputBinding);
        if (offset.Present == nullptr) {
            at.Emit(Instruction::Load, {buffer, at.Const(0), word}, dest, StorageKind::StorageBuffer);
        } else {
            // Whether the value is present is known only at run time here, so the load goes to a
            // temporary and the select then writes the destination.
            Operand* value =
                at.Emit(Instruction::Load, {buffer, at.Const(0), word}, nullptr, StorageKind::StorageBuffer);
            VtgAsComputeSupport::SelectPresent(at, context, operation, offset.Present, value, dest);
        }
    } else if (variable == IoVariable::InvocationId) {
        GenerateInvocationId(at, dest);
    } else if (variable == IoVariable::PrimitiveId) {
        // Counted within the instance, as the host counts the primitives of each instance.
        at.GlobalIdLoad(0, dest);
    } else {
        return VtgAsComputeSupport::ReadMissingInput(context, node, operation);
    }
    return VtgAsComputeSupport::Replace(node, operation, at);
}

}  // namespace

// Only the feature flag decides here; the stage is checked in RunPass.
bool GeometryToCompute::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags usedFeatures) {
    return Kovrin::Common::HasFlag(usedFeatures, FeatureFlags::VtgAsCompute);
}

INode* GeometryToCompute::RunPass(TransformContext context, INode* node) {
    if (context.Definitions.Stage != ShaderStage::Geometry) return node;
    Operation* operation = As<Operation>(node);
    switch (operation->Inst) {
        case Instruction::EmitVertex:
        case Instruction::EndPrimitive: {
            VtgInserter at(context, node);
            if (operation->Inst == Instruction::EmitVertex) {
                GenerateEmitVertex(context, at);
            } else {
                // Ending a primitive advances the index count alone. After three emits and an end,
                // the restart index sits at index slot 3, and the next emit uses index slot 4 but
                // vertex slot 3, each counted from its base.
                AppendIndex(context, at, at.Const(kRestartIndex));
            }
            return VtgAsComputeSupport::Replace(node, operation, at);
        }
        case Instruction::Load:
        case Instruction::Store:
            if (operation->StorageKind == StorageKind::Input && operation->Inst == Instruction::Load) {
                return ReadInput(context, node, operation);
            }
            // Both loads and stores of outputs are redirected, since a program may read back what
            // it wrote.
            if (operation->StorageKind == StorageKind::Output) {
                return VtgAsComputeSupport::RewriteOutputAccess(context, node, operation);
            }
            return node;
        default: return node;
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
