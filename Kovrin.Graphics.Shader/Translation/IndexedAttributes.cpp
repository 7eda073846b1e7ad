#include "Kovrin.Graphics.Shader/Translation/IndexedAttributes.h"

#include <cstdint>
#include <unordered_map>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Optimizer.h"

namespace Kovrin::Graphics::Shader::Translation {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;

namespace {

// Gives `bound` (an open CompareLessU32 or MinimumU32 of Settle's accesses) the bound `value`.
// False when the operation no longer has its open bound.
bool CloseBound(Operation* bound, Instruction inst, int32_t value) {
    if (bound->Inst != inst || bound->SourcesCount() != 2) return false;
    const Operand* open = bound->GetSource(1);
    if (open->Type != OperandType::Constant || open->Value != IndexedAttributes::kOpenBound) return false;
    bound->SetSource(1, OperandHelper::MakeConstant(value));
    return true;
}

// The components a built-in takes in a stage's interface; the per-vertex block's members are
// counted with the block (kPerVertexBlockComponents), the user attributes and colours apart.
int BuiltInComponents(IoVariable variable) {
    switch (variable) {
        case IoVariable::Position:
        case IoVariable::PointSize:
        case IoVariable::ClipDistance:
        case IoVariable::UserDefined:
        case IoVariable::FragmentOutputColor: return 0;
        case IoVariable::TessellationCoord: return 3;
        case IoVariable::TessellationLevelInner:
        case IoVariable::PointCoord: return 2;
        case IoVariable::BaseInstance:
        case IoVariable::BaseVertex:
        case IoVariable::DrawIndex:
        case IoVariable::FragmentOutputDepth:
        case IoVariable::FrontFacing:
        case IoVariable::InstanceId:
        case IoVariable::InstanceIndex:
        case IoVariable::InvocationId:
        case IoVariable::Layer:
        case IoVariable::PatchVertices:
        case IoVariable::PrimitiveId:
        case IoVariable::SubgroupLaneId:
        case IoVariable::ThreadKill:
        case IoVariable::VertexId:
        case IoVariable::VertexIndex:
        case IoVariable::ViewportIndex:
        case IoVariable::ViewportMask: return 1;
        default: return 4;
    }
}

// gl_PerVertex: the position's 4, the point size's 1, the 8 clip and 1 cull distances.
constexpr int kPerVertexBlockComponents = 14;

// Counts into `usage` the built-in components of each side of the program in `functions`: the
// per-vertex block of a side that has one (a vertex, tessellation or geometry program's outputs,
// the inputs of those but the vertex program), and each built-in it loads or stores once.
void CountBuiltIns(std::span<const std::vector<BasicBlock*>> functions, ShaderStage stage, AttributeUsage& usage) {
    const bool preFragment = stage == ShaderStage::Vertex || stage == ShaderStage::TessellationControl ||
                             stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry;
    int inputs = preFragment && stage != ShaderStage::Vertex ? kPerVertexBlockComponents : 0;
    int outputs = preFragment ? kPerVertexBlockComponents : 0;
    uint64_t seenInputs = 0, seenOutputs = 0;
    for (const std::vector<BasicBlock*>& blocks : functions) {
        for (const BasicBlock* block : blocks) {
            for (const INode* node : block->Nodes) {
                const Operation* operation = IntermediateRepresentation::As<Operation>(node);
                if (operation == nullptr || (operation->Inst != Instruction::Load && operation->Inst != Instruction::Store) ||
                    operation->SourcesCount() == 0) {
                    continue;
                }
                const StorageKind kind = operation->StorageKind;
                const bool input = kind == StorageKind::Input || kind == StorageKind::InputPerPatch;
                const bool output = kind == StorageKind::Output || kind == StorageKind::OutputPerPatch;
                if (!input && !output) continue;
                const int variable = operation->GetSource(0)->Value;
                uint64_t& seen = input ? seenInputs : seenOutputs;
                if (variable < 0 || variable >= 64 || (seen >> variable & 1) != 0) continue;
                seen |= uint64_t{1} << variable;
                (input ? inputs : outputs) += BuiltInComponents(static_cast<IoVariable>(variable));
            }
        }
    }
    usage.InputBuiltInComponents = inputs;
    usage.OutputBuiltInComponents = outputs;
}

}  // namespace

void IndexedAttributes::Settle(std::span<const std::vector<BasicBlock*>> functions, AttributeUsage& usage,
                               const ShaderDefinitions& definitions) {
    if (Accesses.empty() && InitialStores.empty()) return;

    // The block of every operation still in the program.
    std::unordered_map<const INode*, BasicBlock*> blockOf;
    for (const std::vector<BasicBlock*>& blocks : functions) {
        for (BasicBlock* block : blocks) {
            for (INode* node : block->Nodes) blockOf.emplace(node, block);
        }
    }

    std::vector<const Access*> runTime;
    for (const Access& access : Accesses) {
        const auto found = blockOf.find(access.Target);
        const Operand* location = access.Target->GetSource(access.LocationSource);
        if (found == blockOf.end() || location->Type != OperandType::Constant) {
            runTime.push_back(&access);
            continue;
        }
        const int at = location->Value;
        if (at >= kOpenBound) {
            // Past the user attributes: a store writes nothing, and the load's value is not read (the
            // access's select folded to what an attribute never written reads).
            if (access.Target->Inst == Instruction::Store) {
                Optimizations::Optimizer::RemoveNode(found->second, access.Target);
            } else {
                access.Target->TurnInto(Instruction::Copy, OperandHelper::MakeConstant(0));
            }
            continue;
        }
        if (access.IsOutput) {
            usage.UsedOutputAttributes |= 1u << at;
            usage.ConstantOutputAttributes |= 1u << at;
            continue;
        }
        const Operand* component = access.Target->GetSource(access.LocationSource + 1);
        for (int c = 0; c < 4; c++) {
            if (component->Type != OperandType::Constant || component->Value == c) usage.SetInputUserAttribute(at, c);
        }
    }

    CountBuiltIns(functions, definitions.Stage, usage);
    const int outputs = usage.IndexedUserAttributeCount(definitions.Stage, true);
    const int inputs = usage.IndexedUserAttributeCount(definitions.Stage, false);
    for (const Access* access : runTime) {
        const int count = access->IsOutput ? outputs : inputs;
        const bool closed = CloseBound(access->InRange, Instruction::CompareLessU32, count) &&
                            CloseBound(access->Last, Instruction::MinimumU32, count - 1);
        // An access no longer in the program (its value was never read) may have lost its bound
        // operations before they folded; one still there reads or writes through them.
        if (!closed && blockOf.contains(access->Target)) {
            throw InvalidOperationException("A register-addressed attribute access lost its bound.");
        }
    }
    for (const auto& [store, location] : InitialStores) {
        if (location < outputs) continue;
        const auto found = blockOf.find(store);
        if (found != blockOf.end()) Optimizations::Optimizer::RemoveNode(found->second, store);
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation
