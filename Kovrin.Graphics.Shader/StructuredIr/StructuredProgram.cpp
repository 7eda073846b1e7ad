/*
 * Turns the IR functions of a shader into trees of blocks, assignments and operations, and
 * collects what the program uses on the way. For each function, phis are removed, blocks are
 * walked in order, branches become ifs, loops or gotos in the context, and other operations become
 * nodes through AddOperation. Goto elimination, optimisation and the bounding of condition depth
 * then rework the finished tree before the function is left. The StructuredProgramContext holds
 * all shared state: the current function, its gotos, the memo of inferred types and the resulting
 * Info. Separate checks limit nesting depth and goto count by throwing.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgram.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <functional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstComment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOptimizer.h"
#include "Kovrin.Graphics.Shader/StructuredIr/ConditionDepth.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/GotoElimination.h"
#include "Kovrin.Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Kovrin.Graphics.Shader/StructuredIr/OperandInfo.h"
#include "Kovrin.Graphics.Shader/StructuredIr/PhiFunctions.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::CommentNode;
using IntermediateRepresentation::Function;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureOperation;
using Translation::AggregateType;
using Translation::TargetLanguage;

namespace {

// AddFunction sends these three to LookForIfStatements; they never reach AddOperation.
bool IsBranch(Instruction inst) {
    return inst == Instruction::Branch || inst == Instruction::BranchIfFalse || inst == Instruction::BranchIfTrue;
}

// A count of 1 keeps the scalar type; FP32 with 3 components becomes FP32 | Vector3.
AggregateType Widen(AggregateType type, int components) {
    switch (components) {
        case 2: return type | AggregateType::Vector2;
        case 3: return type | AggregateType::Vector3;
        case 4: return type | AggregateType::Vector4;
        default: return type;
    }
}

// Takes `inst` separately from operation->Inst, since AddOperation may have changed the
// instruction before it builds the node.
AstTextureOperation* GetAstTextureOperation(const TextureOperation* operation, Instruction inst,
                                            std::span<IAstNode* const> sources) {
    return AstTextureOperation::New(inst, operation->Type, operation->Format, operation->Flags, operation->Set,
                                    operation->Binding, operation->SamplerSet, operation->SamplerBinding,
                                    operation->Index, sources);
}

// inputsCount separates the real inputs at the front of `sources` from the extra destinations that
// GetSources appended behind them.
AstOperation* NewOperation(const Operation* operation, Instruction inst, std::span<IAstNode* const> sources,
                           int inputsCount) {
    AstOperation* node = AstOperation::New(inst, operation->StorageKind, operation->ForcePrecise, sources, inputsCount);
    node->Index = operation->Index;
    return node;
}

// A user attribute of a side indexed through a register is an element of one array, addressed
// [vertex,] location, component; the vertex comes first on the inputs of the tessellation and
// geometry stages and on the outputs of the control stage. Records a constant location.
void RecordIndexedLocation(StructuredProgramContext& context, const Operation* operation, bool isOutput) {
    const ShaderStage stage = context.Definitions.Stage;
    const bool perVertex = stage == ShaderStage::TessellationControl ||
                           (!isOutput && (stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry));
    // Source 0 is the variable, so the location is source 1, or source 2 when a vertex index
    // stands between them.
    const int at = perVertex ? 2 : 1;
    if (operation->SourcesCount() <= at) return;
    const Operand* location = operation->GetSource(at);
    // The location becomes a bit of a 32-bit mask, hence the limit: location 5 sets 0x20, and 32
    // or more would be an undefined shift. A location known only at run time has no single bit to
    // set and is passed over.
    if (location->Type != OperandType::Constant || location->Value < 0 || location->Value >= 32) return;
    (isOutput ? context.Info.IndexedOutputLocations : context.Info.IndexedInputLocations) |= 1u << location->Value;
}

// Requires source 0 to be a constant holding the IoVariable. Location and component stay 0 where
// the variable is not addressed by them, so all accesses to such a variable yield the same
// definition.
void AddIoDefinition(StructuredProgramContext& context, const Operation* operation) {
    StorageKind storageKind = operation->StorageKind;
    bool isOutput = storageKind == StorageKind::Output || storageKind == StorageKind::OutputPerPatch;
    const bool isPerPatch = storageKind == StorageKind::InputPerPatch || storageKind == StorageKind::OutputPerPatch;
    auto ioVariable = static_cast<IoVariable>(operation->GetSource(0)->Value);
    int location = 0;
    int component = 0;
    // User attributes without a location of their own belong to an indexed side. Their constant
    // locations go into the bit masks here, and the definition added at the end has location 0.
    if (ioVariable == IoVariable::UserDefined && (storageKind == StorageKind::Input || storageKind == StorageKind::Output) &&
        !context.Definitions.HasPerLocationInputOrOutput(ioVariable, isOutput)) {
        RecordIndexedLocation(context, operation, isOutput);
    }
    if (context.Definitions.HasPerLocationInputOrOutput(ioVariable, isOutput, isPerPatch)) {
        location = operation->GetSource(1)->Value;
        if (operation->SourcesCount() > 2 && operation->GetSource(2)->Type == OperandType::Constant &&
            ioVariable == IoVariable::UserDefined && context.Definitions.HasTransformFeedbackOutputs(isOutput)) {
            int c = operation->GetSource(2)->Value;
            // A component gets its own definition only if transform feedback captures it as a
            // single scalar. With any other component count the access is recorded under component
            // 0, together with the rest of the vector.
            if (context.Definitions.GetTransformFeedbackOutputComponents(location, c) == 1) {
                component = c;
            }
        }
    }
    context.Info.IoDefinitions.Add({storageKind, ioVariable, location, component});
}

void RecordResources(StructuredProgramContext& context, const Operation* operation) {
    if (operation->Inst != Instruction::Load && operation->Inst != Instruction::Store) {
        return;
    }
    switch (operation->StorageKind) {
        case StorageKind::Input:
        case StorageKind::InputPerPatch:
        case StorageKind::Output:
        case StorageKind::OutputPerPatch: AddIoDefinition(context, operation); break;
        case StorageKind::ConstantBuffer:
            // A slot that is computed at run time names no particular buffer, so nothing is marked
            // for it here.
            if (operation->GetSource(0)->Type == OperandType::Constant) {
                context.ResourceManager.MarkConstantBufferUsed(operation->GetSource(0)->Value);
            }
            break;
        default: break;
    }
}

// Called with the instruction as the IR has it. The bits accumulate over all functions of the
// program, as Info is shared by them.
void RecordHelpers(StructuredProgramContext& context, Instruction inst) {
    switch (inst) {
        case Instruction::FSIBegin:
        case Instruction::FSIEnd: context.Info.HelperFunctionsMask |= ProgramHelperMask::FSI; break;
        case Instruction::MultiplyHighS32: context.Info.HelperFunctionsMask |= ProgramHelperMask::MultiplyHighS32; break;
        case Instruction::MultiplyHighU32: context.Info.HelperFunctionsMask |= ProgramHelperMask::MultiplyHighU32; break;
        case Instruction::SwizzleAdd: context.Info.HelperFunctionsMask |= ProgramHelperMask::SwizzleAdd; break;
        default: break;
    }
}

// The source nodes of `operation`: its inputs (SPIR-V call arguments through S32 temporaries)
// followed by the extra destinations it writes.
std::vector<IAstNode*> GetSources(StructuredProgramContext& context, const Operation* operation, int extra,
                                  TargetLanguage targetLanguage, std::span<Function* const> functions) {
    int count = operation->SourcesCount();
    // Sized for both parts from the start: indices 0 to count - 1 are inputs, and the `extra`
    // slots after them are destinations.
    std::vector<IAstNode*> sources(count + extra);
    if (operation->Inst == Instruction::Call && targetLanguage == TargetLanguage::Spirv) {
        int callee = operation->GetSource(0)->Value;
        sources[0] = AstOperand::NewConstant(callee);
        // The callee constant is an index into `functions`, so the span must hold the functions in
        // the order the calls were numbered by.
        int inArguments = functions[callee]->InArgCount;
        for (int i = 1; i < count; i++) {
            IAstNode* argument = context.GetOperandOrCbLoad(operation->GetSource(i));
            // Source 0 is the callee, so argument i - 1 sits at source i. With an InArgCount of 2,
            // sources 1 and 2 go through temporaries and any later source is passed as it is.
            if (i - 1 < inArguments) {
                AstOperand* temp = context.NewTemp(AggregateType::S32);
                // Added now, while the sources are being gathered, so the assignment stands before
                // the call that reads the temporary.
                context.AddNode(AstAssignment::New(temp, argument));
                argument = temp;
            }
            sources[i] = argument;
        }
    } else {
        for (int i = 0; i < count; i++) {
            sources[i] = context.GetOperandOrCbLoad(operation->GetSource(i));
        }
    }
    for (int i = 0; i < extra; i++) {
        // Destination 0 is the operation's own result and is handled by AddOperation, so the
        // extras begin at destination 1.
        AstOperand* output = context.GetOperand(operation->GetDest(i + 1));
        // The index lies past the inputs. Call accepts that and gives S32; an instruction typed
        // from its row would raise std::out_of_range here.
        output->VarType = InstructionInfo::GetSrcVarType(operation->Inst, count + i);
        sources[count + i] = output;
    }
    return sources;
}

}  // namespace

StructuredProgramInfo StructuredProgram::MakeStructuredProgram(std::span<Function* const> functions,
                                                               const Translation::AttributeUsage& attributeUsage,
                                                               const Translation::ShaderDefinitions& definitions,
                                                               Translation::ResourceManager& resourceManager,
                                                               TargetLanguage targetLanguage, bool debugMode,
                                                               bool refuseTooDeep) {
    // One context serves all functions, so Info and the type memo build up across the loop; Info
    // is moved out at the end and the context must not be used afterwards.
    StructuredProgramContext context(attributeUsage, definitions, resourceManager, debugMode);
    context.RefuseTooDeep = refuseTooDeep;
    context.Info.IndexedInputReach = attributeUsage.IndexedUserAttributeCount(definitions.Stage, false);
    context.Info.IndexedOutputReach = attributeUsage.IndexedUserAttributeCount(definitions.Stage, true);
    // Stays empty when deep nesting is to be tolerated, and Eliminate is then handed an empty
    // std::function.
    std::function<void(int)> deeper;
    if (refuseTooDeep) {
        // The reported depth is lowered by one before the check, which itself allows one level
        // above the maximum, so the first depth that throws is MaxNestingDepth + 3.
        deeper = [&context](int depth) { CheckNestingBound(context.CurrentFunction->Name, depth - 1); };
    }
    for (Function* function : functions) {
        // The order matters: gotos are known only once all blocks have been added, and the
        // optimiser and the depth bound work on the tree that goto elimination leaves.
        // LeaveFunction comes last because the steps before it use the current function.
        AddFunction(context, function, targetLanguage, functions);
        GotoElimination::Eliminate(context.Gotos, context.CurrentFunction->Name, deeper);
        AstOptimizer::Optimize(context);
        ConditionDepth::Bound(context);
        context.LeaveFunction();
    }
    return std::move(context.Info);
}

// Counts with the visitor's events: entering raises the depth, leaving lowers it, and the highest
// value is kept. The sequence enter, enter, leave, enter runs through 1, 2, 1, 2 and gives 2.
int StructuredProgram::NestingDepth(AstBlock* mainBlock) {
    int depth = 0, deepest = 0;
    AstBlockVisitor visitor(mainBlock);
    visitor.BlockEntered.push_back([&](AstBlockVisitor&, const BlockVisitationEventArgs&) {
        deepest = std::max(deepest, ++depth);
    });
    visitor.BlockLeft.push_back([&](AstBlockVisitor&, const BlockVisitationEventArgs&) { --depth; });
    // The empty loop is what drives the walk and so raises the events; the nodes themselves are of
    // no interest.
    for ([[maybe_unused]] IAstNode* node : visitor.Visit()) {
    }
    return deepest;
}

namespace {

// Takes the depth as text so that callers can pass either an exact number or "at least N".
[[noreturn]] void ThrowNestedTooDeep(const std::string& name, const std::string& depth) {
    throw InvalidOperationException("The control flow of " + name + " is nested " + depth + " levels deep; at most " +
                                    std::to_string(StructuredProgram::MaxNestingDepth) + " are allowed.");
}

}  // namespace

// Measures the finished trees exactly and throws at the first function above MaxNestingDepth; a
// depth equal to the maximum passes.
void StructuredProgram::CheckNestingDepth(const StructuredProgramInfo& info) {
    for (const StructuredFunction* function : info.Functions) {
        if (const int depth = NestingDepth(function->MainBlock); depth > MaxNestingDepth) {
            ThrowNestedTooDeep(function->Name, std::to_string(depth));
        }
    }
}

void StructuredProgram::CheckNestingBound(const std::string& name, int lowerBound) {
    // More lenient than CheckNestingDepth by one level: a bound of MaxNestingDepth + 1 still
    // passes here.
    if (lowerBound > MaxNestingDepth + 1) {
        ThrowNestedTooDeep(name, "at least " + std::to_string(lowerBound));
    }
}

void StructuredProgram::CheckGotoCount(const std::string& name, int64_t gotos) {
    // Exactly MaxGotos gotos are accepted.
    if (gotos > MaxGotos) {
        throw InvalidOperationException("The control flow of " + name + " needs more than " + std::to_string(MaxGotos) +
                                        " gotos to turn into structured blocks.");
    }
}

// Fills the context's current function from the IR. Every argument, and the return value if there
// is one, is typed S32 whatever the function does with it.
void StructuredProgram::AddFunction(StructuredProgramContext& context, Function* function,
                                    TargetLanguage targetLanguage, std::span<Function* const> functions) {
    context.EnterFunction(static_cast<int>(function->Blocks.size()), function->Name,
                          function->HasReturnValue ? AggregateType::S32 : AggregateType::Void,
                          std::vector<AggregateType>(function->InArgCount, AggregateType::S32),
                          std::vector<AggregateType>(function->OutArgCount, AggregateType::S32));
    // Must finish before any operation is added. The copies it creates have to be translated too,
    // and they count as uses when GetVarTypeFromUses infers types, whose answers are memoised and
    // not renewed.
    PhiFunctions::Remove(function->Blocks);
    for (auto* block : function->Blocks) {
        context.EnterBlock(block);
        for (INode* node = block->Nodes.First(); node != nullptr; node = node->ListNext()) {
            Operation* operation = As<Operation>(node);
            // With the phis gone, a node that is not an Operation cannot be translated, so it
            // stops the build instead of being dropped.
            if (operation == nullptr) {
                throw std::bad_cast();
            }
            if (IsBranch(operation->Inst)) {
                context.LookForIfStatements(block, operation);
            } else {
                AddOperation(context, operation, targetLanguage, functions);
            }
        }
    }
}

// Emits the nodes for one operation that is not a branch. The order is to record resources, build
// the sources, then choose a form: several vector components, a single destination, a comment, or
// a bare operation. Adding the sources first keeps the helper assignments of a SPIR-V call ahead
// of the call itself.
void StructuredProgram::AddOperation(StructuredProgramContext& context, Operation* operation,
                                     TargetLanguage targetLanguage, std::span<Function* const> functions) {
    Instruction inst = operation->Inst;
    int count = operation->SourcesCount();
    RecordResources(context, operation);

    bool vector = IsVectorDestInst(inst);
    // For vector instructions the destinations are the components of one result, so none is extra.
    // Otherwise those after the first are written through the source list: an operation with 3
    // destinations has 2 extras.
    int extra = operation->DestsCount() == 0 || vector ? 0 : operation->DestsCount() - 1;
    std::vector<IAstNode*> sources = GetSources(context, operation, extra, targetLanguage, functions);
    const TextureOperation* texture = As<TextureOperation>(operation);

    // Index is a component mask here. A mask with a single bit gives a scalar, which the ordinary
    // destination branch below handles without a temporary.
    if (vector && std::popcount(static_cast<uint32_t>(operation->Index)) > 1) {
        AggregateType componentType = InstructionInfo::GetDestVarType(inst);
        if (texture != nullptr && texture->Inst == Instruction::ImageLoad) {
            componentType = TextureFormatExtensions::GetComponentType(texture->Format);
        }
        IAstNode* value = texture != nullptr ? static_cast<IAstNode*>(GetAstTextureOperation(texture, inst, sources))
                                             : NewOperation(operation, inst, sources, count);
        // The whole vector is fetched once and then taken apart. Mask 0b1011 has three bits, so an
        // FP32 result goes into an FP32 Vector3 temporary.
        AstOperand* temp = context.NewTemp(
            Widen(componentType, std::popcount(static_cast<uint32_t>(operation->Index))));
        context.AddNode(AstAssignment::New(temp, value));
        for (int i = 0; i < operation->DestsCount(); i++) {
            // A component written to the zero register is dropped.
            const Operand* written = operation->GetDest(i);
            if (written == nullptr || written->Type == OperandType::Constant) {
                continue;
            }
            AstOperand* dest = context.GetOperand(written);
            dest->VarType = componentType;
            // The extract index is the position among the destinations and not the bit in the
            // mask: with mask 0b1011 the third destination reads element 2, although its bit is 3.
            IAstNode* extractSources[] = {temp, AstOperand::NewConstant(i)};
            context.AddNode(AstAssignment::New(dest, AstOperation::New(Instruction::VectorExtract, extractSources)));
        }
    } else if (operation->DestsCount() > 0 && operation->GetDest(0) != nullptr) {
        // A guest call has an empty first destination (it gives back no value) before the
        // registers it writes; it falls through to a bare operation below.
        AstOperand* dest = context.GetOperand(operation->GetDest(0));
        // The switch to the logical form has to come before the destination is typed: two Bool
        // sources turn BitwiseAnd into LogicalAnd, and its row then makes the destination Bool
        // instead of S32.
        if ((inst == Instruction::BitwiseAnd || inst == Instruction::BitwiseExclusiveOr ||
             inst == Instruction::BitwiseNot || inst == Instruction::BitwiseOr) &&
            AreAllSourceTypesEqual(sources, AggregateType::Bool)) {
            inst = GetLogicalFromBitwiseInst(inst);
        }
        if (inst == Instruction::ConditionalSelect || inst == Instruction::Copy) {
            // Neither instruction tells its own type, so the destination takes the type its
            // readers expect.
            AggregateType type = GetVarTypeFromUses(operation->GetDest(0), &context.VarTypes);
            if (inst == Instruction::ConditionalSelect && type == AggregateType::FP32) {
                // Sets the type bit on the select, so that InstructionInfo resolves its two value
                // sources to FP32 as well.
                inst |= Instruction::FP32;
            }
            dest->VarType = type;
        } else {
            dest->VarType = InstructionInfo::GetDestVarType(inst);
        }
        IAstNode* source;
        if (texture != nullptr) {
            // An image's component type comes from its format, which replaces the fixed FP32 of
            // the ImageLoad row set just above.
            if (texture->Inst == Instruction::ImageLoad) {
                dest->VarType = TextureFormatExtensions::GetComponentType(texture->Format);
            }
            source = GetAstTextureOperation(texture, inst, sources);
        } else if (inst == Instruction::Copy) {
            // A copy gets no operation node; its source becomes the right-hand side of the
            // assignment directly.
            source = sources[0];
        } else {
            source = NewOperation(operation, inst, sources, count);
        }
        context.AddNode(AstAssignment::New(dest, source));
    } else if (inst == Instruction::Comment) {
        const CommentNode* comment = As<CommentNode>(operation);
        if (comment == nullptr) {
            throw std::bad_cast();
        }
        context.AddNode(AstComment::New(comment->Comment));
    } else if (texture != nullptr && texture->Inst == Instruction::TextureSample) {
        // A sample none of whose components is written has no effect (and no GLSL form).
    } else if (texture != nullptr) {
        context.AddNode(GetAstTextureOperation(texture, inst, sources));
    } else {
        // Operations kept for their effect alone end here, such as Store, Discard, barriers and
        // guest calls. A call's written registers are already among its sources, after the first
        // `count` entries.
        context.AddNode(NewOperation(operation, inst, sources, count));
    }

    RecordHelpers(context, operation->Inst);
}

// Infers a type for an operand from the first use that settles it, following copies into other
// locals. If a is copied to b and b is a source of an FP32 Add, both come out as FP32. An operand
// whose chain ends without such a use gives S32. A null memo turns the caching off.
AggregateType StructuredProgram::GetVarTypeFromUses(const Operand* operand, VarTypeMemo* memo) {
    if (memo != nullptr) {
        // The memo is consulted for the starting operand only, not for those met along the chain.
        auto known = memo->Known.find(operand);
        if (known != memo->Known.end()) {
            return known->second;
        }
    }
    // The walk follows one chain: from each operand it moves to the first copy destination not
    // yet visited and stops looking at that operand's other uses, so the queue never holds more
    // than one entry and `path` is the queue in order. skippedMin[m] is the lowest path position
    // of a visited copy destination that step m passed over.
    std::vector<const Operand*> path{operand};
    // Maps each visited operand to its index in `path`; this both detects cycles of copies and
    // supplies the positions that skippedMin needs.
    std::unordered_map<const Operand*, int> position{{operand, 0}};
    std::vector<int> skippedMin;
    AggregateType answer = AggregateType::S32;
    for (size_t head = 0; head < path.size(); head++) {
        const Operand* current = path[head];
        int skipped = INT_MAX;
        bool answered = false;
        for (INode* use : current->Uses) {
            const Operation* user = As<Operation>(use);
            // Phis removed from their blocks can still be listed as uses; they say nothing about
            // the type.
            if (user == nullptr) {
                continue;
            }
            if (user->Inst == Instruction::Copy) {
                const Operand* dest = user->Dest();
                if (dest == nullptr) {
                    continue;
                }
                if (dest->Type != OperandType::LocalVariable) {
                    // A copy into something other than a local settles the type by the kind of the
                    // destination, for example S32 for an argument.
                    answer = OperandInfo::GetVarType(dest->Type);
                    answered = true;
                    break;
                }
                auto [it, added] = position.try_emplace(dest, static_cast<int>(path.size()));
                if (added) {
                    path.push_back(dest);
                    // Commits the walk to this copy. Later uses of the current operand are not
                    // looked at, even if the chain ends further on without an answer.
                    break;
                }
                // INT_MAX stays in place if the step passed over no visited copy, so it never
                // blocks the memo below.
                skipped = std::min(skipped, it->second);
                continue;
            }
            for (int i = 0; i < user->SourcesCount() && !answered; i++) {
                // If the operand appears in several sources, the lowest index decides. For
                // ConditionalSelect, index 0 gives Bool and the others the type of the values.
                if (user->GetSource(i) == current) {
                    answer = InstructionInfo::GetSrcVarType(user->Inst, i);
                    answered = true;
                }
            }
            if (answered) {
                break;
            }
        }
        skippedMin.push_back(skipped);
        if (answered) {
            break;
        }
    }
    if (memo != nullptr) {
        // A walk started at path[i] sees the same uses and makes the same moves, unless some step
        // from i on passed over a copy into an operand before i (which that walk has not
        // visited): then it is not remembered.
        int suffixMin = INT_MAX;
        // Goes backwards so that suffixMin covers steps i to the end. If a is copied to b and b
        // back to a, step 1 skipped position 0: at i = 1 the minimum 0 is below 1 and b is not
        // stored, while at i = 0 it is not below 0 and a is.
        for (size_t i = skippedMin.size(); i-- > 0;) {
            suffixMin = std::min(suffixMin, skippedMin[i]);
            if (suffixMin >= static_cast<int>(i)) {
                memo->Known.try_emplace(path[i], answer);
            }
        }
    }
    return answer;
}

// A source that is an operation and not an operand, such as a constant buffer load, makes this
// false whatever its type. An empty list gives true.
bool StructuredProgram::AreAllSourceTypesEqual(std::span<IAstNode* const> sources, AggregateType type) {
    return std::all_of(sources.begin(), sources.end(), [type](const IAstNode* source) {
        const AstOperand* operand = As<AstOperand>(source);
        return operand != nullptr && operand->VarType == type;
    });
}

// Compares the instruction whole, so a type bit on it would make the answer false.
bool StructuredProgram::IsVectorDestInst(Instruction inst) {
    return inst == Instruction::ImageLoad || inst == Instruction::TextureSample;
}

// Valid only for the four instructions that AddOperation tests before the call; anything else
// raises.
Instruction StructuredProgram::GetLogicalFromBitwiseInst(Instruction inst) {
    switch (inst) {
        case Instruction::BitwiseAnd: return Instruction::LogicalAnd;
        case Instruction::BitwiseExclusiveOr: return Instruction::LogicalExclusiveOr;
        case Instruction::BitwiseNot: return Instruction::LogicalNot;
        case Instruction::BitwiseOr: return Instruction::LogicalOr;
        default:
            throw ArgumentException("Unexpected instruction \"" + IntermediateRepresentation::GetName(inst) + "\".");
    }
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
