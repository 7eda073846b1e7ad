/*
 * Turns a structured program into the bytes of a SPIR-V module. The public Generate borrows two
 * pools, lets a context built on them collect capabilities and declarations, creates an OpFunction
 * for each function, fills in the bodies and then serialises the result. Within a body, an AST
 * visitor drives a walker that turns entering and leaving blocks into labels, merges and branches,
 * while the statements in between become stores and instructions. The context carries the shared
 * state, so the order matters: declarations come before functions, and function objects before
 * bodies. Function 0 becomes the entry point and receives the execution modes.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"

#include <memory>
#include <mutex>

#include "Kovrin.Common/ObjectPool.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/IoMap.h"
#include "Kovrin.Graphics.Shader/EnumNames.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using Spv::Generator::GeneratorPool;
using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstHelper;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using StructuredIr::IoDefinition;
using StructuredIr::ProgramHelperMask;
using StructuredIr::StructuredFunction;
using StructuredIr::StructuredProgramInfo;
using Translation::AggregateType;

namespace {

using InstructionPool = GeneratorPool<SpvInstruction>;
using LiteralPool = GeneratorPool<LiteralInteger>;

// Guards the borrowing and the giving back of pools, never the building of a module.
std::mutex& PoolLock() {
    // A function-local static is initialised exactly once even when several threads get here
    // first, so the lock needs no set-up of its own.
    static std::mutex lock;
    return lock;
}

// One object shared by the whole process. Callers hold PoolLock around Allocate and Release, and
// the static itself is built under that lock on first use.
Kovrin::Common::ObjectPool<InstructionPool>& InstructionPools() {
    static Kovrin::Common::ObjectPool<InstructionPool> pools([] { return std::make_unique<InstructionPool>(1000, 200); },
                                                             1);
    return pools;
}

Kovrin::Common::ObjectPool<LiteralPool>& LiteralPools() {
    static Kovrin::Common::ObjectPool<LiteralPool> pools([] { return std::make_unique<LiteralPool>(1000, 200); }, 1);
    return pools;
}

// The lookup key has 0 in its last two fields, the same form in which Generate adds
// SubgroupLaneId, so it suits built-in variables and not definitions told apart by those fields.
bool Uses(const StructuredProgramInfo& info, StorageKind kind, IoVariable variable) {
    return info.IoDefinitions.Contains(IoDefinition{kind, variable, 0, 0});
}

// Capabilities and extensions beyond Shader, in the order the module lists them.
void AddCapabilitiesAndExtensions(CodeGenContext& context, const StructuredProgramInfo& info) {
    using C = Spv::Capability;
    const auto& definitions = context.Definitions;
    const auto& host = context.HostCapabilities;
    const ShaderStage stage = context.Stage();

    // These are declared for every module, whether or not the program uses them; the ones further
    // down depend on the host, the stage or the program's inputs and outputs.
    for (C capability : {C::GroupNonUniformBallot, C::GroupNonUniformShuffle, C::GroupNonUniformVote, C::ImageBuffer,
                         C::ImageGatherExtended, C::ImageQuery, C::SampledBuffer}) {
        context.AddCapability(capability);
    }
    if (host.SupportsShaderFloat64) {
        context.AddCapability(C::Float64);
    }
    // Keep this condition the same as the one for the Xfb execution mode in AddExecutionModes:
    // SPIR-V allows that mode only in a module that declares this capability.
    if (definitions.TransformFeedbackEnabled && definitions.PreFragmentStage) {
        context.AddCapability(C::TransformFeedback);
    }

    switch (stage) {
        case ShaderStage::Vertex: context.AddCapability(C::DrawParameters); break;
        case ShaderStage::TessellationControl:
        case ShaderStage::TessellationEvaluation: context.AddCapability(C::Tessellation); break;
        case ShaderStage::Geometry:
            context.AddCapability(C::Geometry);
            // Both sides must agree: the program has to be a passthrough shader and the host has
            // to support the extension. Otherwise the module declares an ordinary geometry shader.
            if (definitions.GpPassthrough && host.SupportsGeometryShaderPassthrough) {
                context.AddExtension("SPV_NV_geometry_shader_passthrough");
                context.AddCapability(C::GeometryShaderPassthroughNV);
            }
            break;
        case ShaderStage::Fragment:
            // SPIR-V ties the Layer and PrimitiveId built-ins to the Geometry capability, so a
            // fragment shader that merely reads one of them needs it too.
            if (Uses(info, StorageKind::Input, IoVariable::Layer) ||
                Uses(info, StorageKind::Input, IoVariable::PrimitiveId)) {
                context.AddCapability(C::Geometry);
            }
            // Depends on the host alone. The matching execution mode is stricter:
            // AddExecutionModes sets it only when the program also uses the FSI helper.
            if (host.SupportsFragmentShaderInterlock) {
                context.AddCapability(C::FragmentShaderPixelInterlockEXT);
                context.AddExtension("SPV_EXT_fragment_shader_interlock");
            }
            break;
        default: break;
    }

    // Geometry shaders are left out because their own capability already covers writing Layer, and
    // the MultiViewport case below covers their ViewportIndex.
    if ((stage == ShaderStage::Vertex || stage == ShaderStage::TessellationControl ||
         stage == ShaderStage::TessellationEvaluation) &&
        (Uses(info, StorageKind::Output, IoVariable::Layer) ||
         Uses(info, StorageKind::Output, IoVariable::ViewportIndex))) {
        context.AddExtension("SPV_EXT_shader_viewport_index_layer");
        context.AddCapability(C::ShaderViewportIndexLayerEXT);
    }
    if (Uses(info, StorageKind::Output, IoVariable::ViewportMask)) {
        context.AddExtension("SPV_NV_viewport_array2");
        context.AddCapability(C::ShaderViewportMaskNV);
    }
    // The ViewportIndex built-in of a geometry shader's output and of a fragment shader's input
    // needs multiple viewports.
    if ((stage == ShaderStage::Geometry && Uses(info, StorageKind::Output, IoVariable::ViewportIndex)) ||
        (stage == ShaderStage::Fragment && Uses(info, StorageKind::Input, IoVariable::ViewportIndex))) {
        context.AddCapability(C::MultiViewport);
    }
}

// Supplies the text for the exception that AddExecutionModes throws on a topology it has no case
// for.
std::string InputTopologyName(InputTopology topology) {
    static constexpr EnumName kNames[] = {
        {0, "Points"}, {1, "Lines"}, {2, "LinesAdjacency"}, {3, "Triangles"}, {4, "TrianglesAdjacency"},
    };
    return EnumValueName(static_cast<uint32_t>(topology), kNames);
}

// The values have gaps (1, 6, 7), so each name is paired with its number instead of being found by
// position.
std::string OutputTopologyName(OutputTopology topology) {
    static constexpr EnumName kNames[] = {{1, "PointList"}, {6, "LineStrip"}, {7, "TriangleStrip"}};
    return EnumValueName(static_cast<uint32_t>(topology), kNames);
}

// Attaches the modes to `function`, which must be the entry point: in SPIR-V an OpExecutionMode
// may only refer to a function named by an OpEntryPoint. The single caller runs this right after
// AddEntryPoint.
void AddExecutionModes(CodeGenContext& context, const StructuredProgramInfo& info, SpvInstruction* function) {
    using M = Spv::ExecutionMode;
    const auto& definitions = context.Definitions;
    const auto& state = definitions.GraphicsState;
    auto literal = [](int32_t value) { return LiteralInteger::From(value); };
    switch (context.Stage()) {
        case ShaderStage::Compute:
            context.AddExecutionMode(function, M::LocalSize,
                                     {literal(definitions.ComputeLocalSizeX), literal(definitions.ComputeLocalSizeY),
                                      literal(definitions.ComputeLocalSizeZ)});
            break;
        case ShaderStage::TessellationControl:
            // For this stage OutputVertices is the size of the output patch, taken from the thread
            // count because each invocation writes one vertex. The geometry case uses the same
            // field for Invocations instead.
            context.AddExecutionMode(function, M::OutputVertices, {literal(definitions.ThreadsPerInputPrimitive)});
            break;
        case ShaderStage::TessellationEvaluation: {
            // A patch type or spacing without a case adds no mode and raises no error, unlike the
            // topologies of the geometry stage, which throw.
            switch (state.TessellationPatchType) {
                case TessPatchType::Isolines: context.AddExecutionMode(function, M::Isolines); break;
                case TessPatchType::Triangles: context.AddExecutionMode(function, M::Triangles); break;
                case TessPatchType::Quads: context.AddExecutionMode(function, M::Quads); break;
                default: break;
            }
            switch (state.TessellationSpacing) {
                case TessSpacing::EqualSpacing: context.AddExecutionMode(function, M::SpacingEqual); break;
                case TessSpacing::FractionalEvenSpacing:
                    context.AddExecutionMode(function, M::SpacingFractionalEven);
                    break;
                case TessSpacing::FractionalOddSpacing: context.AddExecutionMode(function, M::SpacingFractionalOdd); break;
                default: break;
            }
            // The inequality of two bools works as an exclusive or, so HostApi 1 reverses the
            // winding. With TessellationClockwise true and HostApi 1, true != true is false and
            // the mode is VertexOrderCcw; with HostApi 0 it is VertexOrderCw.
            const bool clockwise = state.TessellationClockwise != (context.HostApi == 1);
            context.AddExecutionMode(function, clockwise ? M::VertexOrderCw : M::VertexOrderCcw);
            break;
        }
        case ShaderStage::Geometry: {
            M input;
            // A geometry entry point must declare one input and one output primitive, so an
            // unknown value throws. The plain Triangles mode is shared with tessellation
            // evaluation; SPIR-V has no separate input form of it.
            switch (definitions.InputTopology()) {
                case InputTopology::Points: input = M::InputPoints; break;
                case InputTopology::Lines: input = M::InputLines; break;
                case InputTopology::LinesAdjacency: input = M::InputLinesAdjacency; break;
                case InputTopology::Triangles: input = M::Triangles; break;
                case InputTopology::TrianglesAdjacency: input = M::InputTrianglesAdjacency; break;
                default:
                    throw InvalidOperationException("Invalid input topology \"" +
                                                    InputTopologyName(definitions.InputTopology()) + "\".");
            }
            context.AddExecutionMode(function, input);
            context.AddExecutionMode(function, M::Invocations, {literal(definitions.ThreadsPerInputPrimitive)});
            M output;
            switch (definitions.OutputTopology) {
                case OutputTopology::PointList: output = M::OutputPoints; break;
                case OutputTopology::LineStrip: output = M::OutputLineStrip; break;
                case OutputTopology::TriangleStrip: output = M::OutputTriangleStrip; break;
                default:
                    throw InvalidOperationException("Invalid output topology \"" +
                                                    OutputTopologyName(definitions.OutputTopology) + "\".");
            }
            context.AddExecutionMode(function, output);
            // Here the literal is an upper limit on the vertices one invocation may emit, not a
            // fixed patch size as in tessellation control.
            context.AddExecutionMode(function, M::OutputVertices, {literal(definitions.MaxOutputVertices)});
            break;
        }
        case ShaderStage::Fragment:
            context.AddExecutionMode(function, state.OriginUpperLeft ? M::OriginUpperLeft : M::OriginLowerLeft);
            // A shader that writes its own depth must declare DepthReplacing, so the mode follows
            // from the output being defined.
            if (Uses(info, StorageKind::Output, IoVariable::FragmentOutputDepth)) {
                context.AddExecutionMode(function, M::DepthReplacing);
            }
            if (state.ForceEarlyFragmentTests) {
                context.AddExecutionMode(function, M::EarlyFragmentTests);
            }
            if ((info.HelperFunctionsMask & ProgramHelperMask::FSI) != ProgramHelperMask::None &&
                context.HostCapabilities.SupportsFragmentShaderInterlock) {
                context.AddExecutionMode(function, M::PixelInterlockOrderedEXT);
            }
            break;
        default: break;
    }
    if (definitions.TransformFeedbackEnabled && definitions.PreFragmentStage) {
        context.AddExecutionMode(function, M::Xfb);
    }
}

// The label that block `block` places on its next entering.
SpvInstruction* NextLabel(CodeGenContext& context, const AstBlock* block) {
    // The label can be requested before it is placed, which makes forward branches possible. Until
    // the block is entered again, EntryCount stays put and repeated calls name the same label;
    // both arms of an if rely on this to meet at one merge point.
    CodeGenContext::BlockState& state = context.GetBlockStateLazy(block);
    return state.GetLabel(context, state.EntryCount);
}

// The walk's handlers. While the current SPIR-V block is terminated (a return, discard or loop
// exit was emitted), everything up to the next placed label is unreachable: statements are
// dropped and nested constructs skipped whole (`_skipDepth` counts the skipped blocks open). The
// else part of an emitted if is never skipped: its label is the if's false target.
class BlockWalker {
public:
    explicit BlockWalker(CodeGenContext& context) : _context(context) {}

    bool Skipping() const { return _skipDepth > 0 || _context.IsTerminated(); }

    void Entered(AstBlock* block) {
        // An else part is reached through its if's conditional branch, however the if part ended.
        const bool reachedElse = _elsePending;
        // The flag is good for one entry only. Left set, it would make a block nested in the else
        // part look reachable after a return.
        _elsePending = false;
        // Once skipping has begun, each nested entry adds one so that Left can pair it off. If an
        // if is skipped, Left never sets _elsePending for it, so its else part is skipped as well.
        if (_skipDepth > 0 || (_context.IsTerminated() && !reachedElse)) {
            ++_skipDepth;
            return;
        }
        AstBlock* parent = block->Parent();
        if (block->Type == AstBlockType::If) {
            // Without an else part, a false condition goes straight to the parent's next label,
            // which is also the merge label.
            const AstBlock* falseTarget = parent;
            if (const AstBlock* next = StructuredIr::As<AstBlock>(AstHelper::Next(block));
                next != nullptr && next->Type == AstBlockType::Else) {
                falseTarget = next;
            }
            // The condition is computed before the merge instruction because SPIR-V requires
            // OpSelectionMerge to stand directly before the branch that ends the block.
            SpvInstruction* condition = _context.Get(AggregateType::Bool, block->Condition());
            _context.SelectionMerge(NextLabel(_context, parent), Spv::SelectionControlMask::MaskNone);
            _context.BranchConditional(condition, NextLabel(_context, block), NextLabel(_context, falseTarget));
        } else if (block->Type == AstBlockType::DoWhile) {
            // The header block holds just the loop merge and a branch into the body. It is a block
            // of its own because the back edge emitted by Left must target the block that contains
            // OpLoopMerge. The continue label is only created here; Left places it.
            SpvInstruction* continueLabel = _context.NewLabel();
            SpvInstruction* header = _context.NewBlock();
            _context.LoopTargets[block] = {header, continueLabel};
            _context.LoopMerge(NextLabel(_context, parent), continueLabel, Spv::LoopControlMask::MaskNone);
            // Label 0 is the one the body places on its first entering, which happens in the
            // EnterBlock call below.
            CodeGenContext::BlockState& state = _context.GetBlockStateLazy(block);
            _context.Branch(state.GetLabel(_context, 0));
        }
        _context.EnterBlock(block);
    }

    void Left(AstBlock* block) {
        // Pairs with the increment in Entered. At depth 0 the current block is still terminated,
        // so later siblings stay skipped until a label is placed.
        if (_skipDepth > 0) {
            --_skipDepth;
            return;
        }
        AstBlock* parent = block->Parent();
        // The outermost block has no parent to continue in; the function-level Generate emits its
        // closing return.
        if (parent == nullptr) {
            return;
        }
        if (block->Type != AstBlockType::DoWhile) {
            // A SPIR-V block has exactly one terminator, so an arm that already ended in a return,
            // discard or loop exit gets no further branch.
            if (!_context.IsTerminated()) {
                _context.Branch(NextLabel(_context, parent));
            }
        } else {
            const auto [header, continueLabel] = _context.LoopTargets.at(block);
            if (!_context.IsTerminated()) {
                _context.Branch(continueLabel);
            }
            // Placed even when the body ended early, because OpLoopMerge has already named this
            // label. The condition is evaluated after it, in the block that carries the back edge:
            // true returns to the header, false leaves for the merge label.
            _context.PlaceLabel(continueLabel);
            SpvInstruction* condition = _context.Get(AggregateType::Bool, block->Condition());
            _context.BranchConditional(condition, header, NextLabel(_context, parent));
        }
        const AstBlock* next = StructuredIr::As<AstBlock>(AstHelper::Next(block));
        // The parent is not entered yet. Doing so would place the merge label ahead of the else
        // part, whose own end must still branch to it.
        if (next != nullptr && (next->Type == AstBlockType::Else || next->Type == AstBlockType::ElseIf)) {
            _elsePending = true;
            return;
        }
        // Places the merge label that the finished if or loop announced, which ends the
        // unreachable stretch: statements that follow in the parent are generated again, even if
        // both arms returned.
        _context.EnterBlock(parent);
    }

private:
    CodeGenContext& _context;
    // Number of open blocks being skipped; 0 means that code is generated unless the current block
    // is terminated.
    int _skipDepth = 0;
    // Set by Left when an else part follows, and taken by the next Entered.
    bool _elsePending = false;
};

// Stores into a variable that must already be declared: locals are looked up by operand, arguments
// by their number. Other destinations throw NotImplementedException.
void GenerateAssignment(CodeGenContext& context, AstAssignment* assignment) {
    const AstOperand* destination = StructuredIr::As<AstOperand>(assignment->Destination);
    if (destination == nullptr) {
        throw NotImplementedException("AstAssignment");
    }
    SpvInstruction* target;
    if (destination->Type == OperandType::LocalVariable) {
        target = context.Locals.at(destination);
    } else if (destination->Type == OperandType::Argument) {
        target = context.Arguments.at(destination->Value);
    } else {
        throw NotImplementedException(IntermediateRepresentation::GetName(destination->Type));
    }
    // The source is requested in the destination's type because OpStore needs the value to match
    // the type its pointer refers to.
    SpvInstruction* value = context.Get(destination->VarType, assignment->Source());
    context.Store(target, value);
}

}  // namespace

std::vector<uint8_t> SpirvGenerator::Generate(StructuredProgramInfo& info, const CodeGenParameters& parameters) {
    // Owned here for the length of the call. If generation throws, unwinding destroys both pools
    // and the Release calls are never reached, so a half-used pool does not go back.
    std::unique_ptr<InstructionPool> instructionPool;
    std::unique_ptr<LiteralPool> literalPool;
    {
        std::lock_guard lock(PoolLock());
        instructionPool = InstructionPools().Allocate();
        literalPool = LiteralPools().Allocate();
    }

    std::vector<uint8_t> bytes;
    {
        // The context keeps raw pointers to both pools. The enclosing scope destroys it before
        // they are released, since another thread may borrow them straight afterwards.
        CodeGenContext context(info, parameters, instructionPool.get(), literalPool.get());
        context.AddCapability(Spv::Capability::Shader);
        context.SetMemoryModel(Spv::AddressingModel::Logical, Spv::MemoryModel::GLSL450);
        AddCapabilitiesAndExtensions(context, info);

        // Must come before DeclareAll, which declares the inputs listed in IoDefinitions; added
        // later, the lane input would have no variable for the swizzle helper to read.
        if ((info.HelperFunctionsMask & ProgramHelperMask::SwizzleAdd) != ProgramHelperMask::None) {
            info.IoDefinitions.Add(IoDefinition{StorageKind::Input, IoVariable::SubgroupLaneId, 0, 0});
        }

        Declarations::DeclareAll(context, info);

        // All function objects are created before the first body, so a body can call a function
        // with a higher index. They join the module later, through AddFunction.
        for (size_t index = 0; index < info.Functions.size(); ++index) {
            StructuredFunction* function = info.Functions[index];
            SpvInstruction* returnType = context.GetType(function->ReturnType);
            std::vector<SpvInstruction*> parameterTypes;
            // With arguments in variables, parameterTypes stays empty and the SPIR-V function
            // takes no parameters. Otherwise each argument becomes a Function-storage pointer,
            // with one index running over both lists: 2 in and 1 out give indices 0 to 2 and three
            // parameters.
            if (function->ArgumentsInVariables()) {
                Declarations::DeclareArgumentVariables(context, *function);
            } else {
                const int count = static_cast<int>(function->InArguments.size() + function->OutArguments.size());
                for (int argument = 0; argument < count; ++argument) {
                    SpvInstruction* type = context.GetType(function->GetArgumentType(argument));
                    parameterTypes.push_back(context.TypePointer(Spv::StorageClass::Function, type));
                }
            }
            SpvInstruction* functionType = context.TypeFunction(returnType, parameterTypes);
            SpvInstruction* spvFunction =
                context.Function(returnType, Spv::FunctionControlMask::MaskNone, functionType);
            context.Functions[static_cast<int32_t>(index)] = {function, spvFunction};
        }

        for (size_t index = 0; index < info.Functions.size(); ++index) {
            Generate(context, info, static_cast<int>(index));
        }

        // Serialised while the context and its pools are still alive; the bytes are an independent
        // copy that outlasts them.
        bytes = context.Generate();
    }

    {
        std::lock_guard lock(PoolLock());
        InstructionPools().Release(std::move(instructionPool));
        LiteralPools().Release(std::move(literalPool));
    }
    return bytes;
}

void SpirvGenerator::Generate(CodeGenContext& context, StructuredProgramInfo& info, int functionIndex) {
    const auto [function, spvFunction] = context.Functions.at(functionIndex);
    context.CurrentFunction = function;
    context.AddFunction(spvFunction);
    context.StartFunction(functionIndex == 0);
    // The order up to the body follows SPIR-V's layout: parameters come before the first label,
    // which EnterBlock places, and Function-storage variables open the first block. Filling the
    // indexed inputs therefore waits until the locals are declared.
    Declarations::DeclareParameters(context, *function);
    context.EnterBlock(function->MainBlock);
    Declarations::DeclareLocals(context, *function);
    if (functionIndex == 0) {
        Declarations::FillIndexedFragmentInputs(context);
    }

    Generate(context, function->MainBlock);

    // The end of the body is reached only when the last block did not end in a return, a discard
    // or a loop exit.
    if (!context.IsTerminated()) {
        if (function->ReturnType == AggregateType::Void) {
            context.Return();
        } else {
            // SPIR-V demands a value of the return type here, so an undefined one is returned.
            // This also closes a function whose if and else parts both return, because the merge
            // label placed after them opens a new block.
            context.ReturnValue(context.GetUndefined(function->ReturnType));
        }
    }
    context.FunctionEnd();

    // The interface list is read at this point, before the bodies of the other functions are
    // generated, so the variables it must name have to be declared by then.
    if (functionIndex == 0) {
        const std::vector<SpvInstruction*> interface = context.GetMainInterface();
        context.AddEntryPoint(EnumConversion::Convert(context.Stage()), spvFunction, "main", interface);
        AddExecutionModes(context, info, spvFunction);
    }
}

void SpirvGenerator::Generate(CodeGenContext& context, AstBlock* block) {
    // Loop targets are keyed by blocks of a single function, so those of the previous body are
    // dropped.
    context.LoopTargets.clear();
    BlockWalker walker(context);
    StructuredIr::AstBlockVisitor visitor(block);
    visitor.BlockEntered.push_back(
        [&walker](StructuredIr::AstBlockVisitor&, const StructuredIr::BlockVisitationEventArgs& e) {
            walker.Entered(e.Block);
        });
    visitor.BlockLeft.push_back(
        [&walker](StructuredIr::AstBlockVisitor&, const StructuredIr::BlockVisitationEventArgs& e) {
            walker.Left(e.Block);
        });
    // Relies on Visit raising the entered and left events between the nodes it yields, so that
    // each statement lands in the block whose label was placed last.
    for (IAstNode* node : visitor.Visit()) {
        // Only the statement is dropped. The walk goes on, which keeps the Entered and Left calls
        // paired and lets a later label resume generation.
        if (walker.Skipping()) {
            continue;
        }
        // Nodes that are neither assignments nor operations emit nothing here; nested blocks are
        // dealt with by the walker's handlers.
        if (AstAssignment* assignment = StructuredIr::As<AstAssignment>(node)) {
            GenerateAssignment(context, assignment);
        } else if (AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
            Instructions::Generate(context, operation);
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
