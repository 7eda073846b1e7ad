#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/SetBindingPair.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"
#include "Spv.Generator/Module.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

using SpvInstruction = Spv::Generator::Instruction;
using Spv::Generator::LiteralInteger;

// A declared texture or separate sampler.
struct SamplerDeclaration {
    SpvInstruction* ImageType = nullptr;         // OpTypeImage, or OpTypeSampler for a separate sampler
    SpvInstruction* SampledImageType = nullptr;  // OpTypeSampledImage, or OpTypeSampler
    // UniformConstant pointer to what the variable holds per element (for chains into arrays).
    SpvInstruction* SampledImagePointerType = nullptr;
    SpvInstruction* Image = nullptr;  // the OpVariable
    Translation::AggregateType ComponentType = Translation::AggregateType::FP32;
    bool IsIndexed = false;
};

// A declared storage image.
struct ImageDeclaration {
    SpvInstruction* ImageType = nullptr;
    SpvInstruction* ImagePointerType = nullptr;
    SpvInstruction* Image = nullptr;
    bool IsIndexed = false;
};

using IoVariableMap = Kovrin::Common::OrderedMap<StructuredIr::IoDefinition, SpvInstruction*,
                                                 StructuredIr::IoDefinition::Hash>;

// The state of one SPIR-V generation: the module under construction, the structured program and
// the parameters, the variables declared for resources, inputs, outputs, locals and arguments,
// and the label bookkeeping of the structured blocks.
//
// Block termination: every appended terminator (a return, a discard, a loop exit) is recorded with
// MarkTerminated; the next placed label clears the record. The driver emits nothing into a
// terminated block, so statements that follow a terminator in the tree are dropped as the
// unreachable code they are.
class CodeGenContext : public Spv::Generator::Module {
public:
    // The label bookkeeping of one block of the tree: label k is placed on the block's entry k.
    struct BlockState {
        int EntryCount = 0;
        std::vector<SpvInstruction*> Labels;

        // Label `index`, made unplaced when first asked for.
        SpvInstruction* GetLabel(CodeGenContext& context, int index);
    };

    CodeGenContext(StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters,
                   Spv::Generator::GeneratorPool<SpvInstruction>* instructionPool,
                   Spv::Generator::GeneratorPool<LiteralInteger>* literalPool);

    StructuredIr::StructuredProgramInfo& Info;
    const Translation::AttributeUsage& AttributeUsage;
    const Translation::ShaderDefinitions& Definitions;
    const StructuredIr::ShaderProperties& Properties;
    const Translation::HostCapabilities& HostCapabilities;
    IGpuAccessor* Logger;

    Kovrin::Common::OrderedMap<int32_t, SpvInstruction*> ConstantBuffers;
    Kovrin::Common::OrderedMap<int32_t, SpvInstruction*> StorageBuffers;
    Kovrin::Common::OrderedMap<int32_t, SpvInstruction*> LocalMemories;
    Kovrin::Common::OrderedMap<int32_t, SpvInstruction*> SharedMemories;
    Kovrin::Common::OrderedMap<SetBindingPair, SamplerType> SamplersTypes;
    Kovrin::Common::OrderedMap<SetBindingPair, SamplerDeclaration> Samplers;
    Kovrin::Common::OrderedMap<SetBindingPair, ImageDeclaration> Images;
    IoVariableMap Inputs;
    IoVariableMap Outputs;
    IoVariableMap InputsPerPatch;
    IoVariableMap OutputsPerPatch;
    SpvInstruction* IndexedInputs = nullptr;
    std::vector<std::pair<SpvInstruction*, int32_t>> IndexedInputLocations;

    StructuredIr::StructuredFunction* CurrentFunction = nullptr;
    std::unordered_map<const StructuredIr::AstOperand*, SpvInstruction*> Locals;
    std::unordered_map<int32_t, SpvInstruction*> Arguments;
    // The Private variables of each function that passes its arguments in variables, in argument
    // order; made with the function types, before any body.
    std::unordered_map<const StructuredIr::StructuredFunction*, std::vector<SpvInstruction*>> ArgumentVariables;
    std::unordered_map<int32_t, std::pair<StructuredIr::StructuredFunction*, SpvInstruction*>> Functions;
    std::unordered_map<const StructuredIr::AstBlock*, BlockState> BlockStates;
    // Do-while block to (loop-header label, continue label); replaced for every function.
    std::unordered_map<const StructuredIr::AstBlock*, std::pair<SpvInstruction*, SpvInstruction*>> LoopTargets;
    StructuredIr::AstBlock* CurrentBlock = nullptr;

    int32_t HostApi;
    bool IsMainFunction = false;
    bool MayHaveReturned = false;
    bool NonUniformDeclared = false;
    // The capability of relative shuffles (up and down), declared by the first such shuffle.
    bool ShuffleRelativeDeclared = false;

    ShaderStage Stage() const { return Definitions.Stage; }

    void StartFunction(bool isMainFunction);

    // Makes `block` current and places its next label.
    void EnterBlock(StructuredIr::AstBlock* block);
    BlockState& GetBlockStateLazy(const StructuredIr::AstBlock* block);
    // A branch to a new label, which is placed and given back.
    SpvInstruction* NewBlock();
    // Places `label` (an unplaced OpLabel): a new SPIR-V block starts.
    void PlaceLabel(SpvInstruction* label);

    // Records that the current SPIR-V block has ended.
    void MarkTerminated() { _terminated = true; }
    bool IsTerminated() const { return _terminated; }

    // Every input and output variable, in declaration order, then the indexed input variables.
    std::vector<SpvInstruction*> GetMainInterface() const;

    // The value of `node` as `type`, generating nested operations and converting as needed.
    SpvInstruction* Get(Translation::AggregateType type, StructuredIr::IAstNode* node);
    // The value of `node` in its own type, given back in `type`.
    SpvInstruction* GetWithType(StructuredIr::IAstNode* node, Translation::AggregateType& type);

    SpvInstruction* GetUndefined(Translation::AggregateType type);
    SpvInstruction* GetConstant(Translation::AggregateType type, const StructuredIr::AstOperand* operand);
    SpvInstruction* GetLocal(Translation::AggregateType type, const StructuredIr::AstOperand* operand);
    SpvInstruction* GetArgument(Translation::AggregateType type, const StructuredIr::AstOperand* operand);

    // The SPIR-V type of `type`; `length` is the element count of an array type (0 or less: a
    // runtime array).
    SpvInstruction* GetType(Translation::AggregateType type, int length = 1);

    // `value` of type `ownType` reinterpreted as `wantedType`: booleans become -1 or 0 and back,
    // every other pair is a bitcast.
    SpvInstruction* BitcastIfNeeded(Translation::AggregateType wantedType, Translation::AggregateType ownType,
                                    SpvInstruction* value);

    SpvInstruction* TypeS32() { return TypeInt(LiteralInteger::From(32), LiteralInteger::From(1)); }
    SpvInstruction* TypeU32() { return TypeInt(LiteralInteger::From(32), LiteralInteger::From(0)); }
    SpvInstruction* TypeFP32() { return TypeFloat(LiteralInteger::From(32)); }
    SpvInstruction* TypeFP64() { return TypeFloat(LiteralInteger::From(64)); }

    SpvInstruction* ConstantS32(int32_t value) { return Constant(TypeS32(), LiteralInteger::From(value)); }
    SpvInstruction* ConstantU32(int32_t value) { return Constant(TypeU32(), LiteralInteger::From(value)); }

    // A label made from the instruction pool, unplaced.
    SpvInstruction* NewLabel() { return Label(); }

private:
    bool _terminated = false;
};

// "Invalid type "NAME"." style names of aggregate types: the member name of a single member, or
// the names of the parts joined by ", ".
std::string AggregateTypeName(Translation::AggregateType type);

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
