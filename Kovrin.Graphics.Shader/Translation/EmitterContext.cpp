/*
 * Builds the flat operation list of one shader function and adds what surrounds the program's own
 * code: block labels, start-up stores and stage-dependent work at each exit. Every helper ends in
 * Append, so the order of calls is the order of execution, and MarkLabel and branches give the
 * list the shape that ControlFlowGraph::Create cuts into blocks. EmitStart must come before the
 * program's code, since it sets starting values. Exits go through EndEntryFunction, which either
 * emits the epilogue in place or, for a passthrough geometry program, branches to one copy that
 * EmitSharedEpilogue appends after the last exit.
 */
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"

#include <array>
#include <bit>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Graphics.Shader/InputTopology.h"
#include "Kovrin.Graphics.Shader/Instructions/AttributeMap.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Translation {

using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandSpan;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Kovrin::Common::HasFlag;
using E = EmitterContextInsts;

namespace {

Operand* Const(int value) { return OperandHelper::MakeConstant(value); }

Operand* Gpr(int index) { return OperandHelper::Register(Register(index, RegisterType::Gpr)); }

// The passing comparison of an alpha test value 2-7.
Instruction AlphaTestInstruction(AlphaTestOp op) {
    // The default case takes the greater-or-equal test. It would also take Never and Always, so
    // EmitFragmentOutputs deals with those two before it calls this.
    switch (op) {
        case AlphaTestOp::Less: return Instruction::CompareLess;
        case AlphaTestOp::Equal: return Instruction::CompareEqual;
        case AlphaTestOp::LessOrEqual: return Instruction::CompareLessOrEqual;
        case AlphaTestOp::Greater: return Instruction::CompareGreater;
        case AlphaTestOp::NotEqual: return Instruction::CompareNotEqual;
        default: return Instruction::CompareGreaterOrEqual;
    }
}

}  // namespace

// The context keeps the addresses of these three references and owns none of them, so they must
// outlive it.
EmitterContext::EmitterContext(Translation::TranslatorContext& translatorContext,
                               Translation::ResourceManager& resourceManager, Decoders::DecodedProgram& program,
                               bool vertexAsCompute, bool isNonMainFunction)
    : TranslatorContext(&translatorContext),
      ResourceManager(&resourceManager),
      VertexAsCompute(vertexAsCompute),
      IsNonMainFunction(isNonMainFunction),
      Program(&program) {}

const ShaderDefinitions& EmitterContext::Definitions() const { return TranslatorContext->Definitions; }

Operation* EmitterContext::Append(Operation* operation) {
    Operations.push_back(operation);
    return operation;
}

// For instructions with two results. The pair is handed back unchanged, so a caller can create the
// destinations in the call and go on using them.
std::pair<Operand*, Operand*> EmitterContext::Add(Instruction inst, std::pair<Operand*, Operand*> dests,
                                                  OperandSpan sources) {
    Append(Operation::New(inst, 0, {dests.first, dests.second}, sources));
    return dests;
}

void EmitterContext::AppendBare(Instruction inst) { Append(Operation::New(inst, nullptr, {})); }

void EmitterContext::MarkLabel(Operand* label) { Append(Operation::New(Instruction::MarkLabel, label, {})); }

void EmitterContext::Branch(Operand* label) { Append(Operation::New(Instruction::Branch, label, {})); }

// Creates the label at the first mention of an address, whether that is a branch to it or the
// block itself, so forward branches and the later MarkLabel share one operand. The returned
// reference points into the arena and not into the map, so it survives later insertions into
// BlockLabels.
EmitterContext::BlockLabel& EmitterContext::EnsureBlockLabel(uint64_t address) {
    BlockLabel*& entry = BlockLabels.GetOrAdd(address);
    if (entry == nullptr) {
        entry = Kovrin::Common::Arena::Current().New<BlockLabel>();
        entry->Label = OperandHelper::MakeLabel();
    }
    return *entry;
}

// Marks the block's label and, when the block has a selector, guards its body with a comparison.
// With CaseValue 2, a selector of 2 falls through into the body and a selector of 3 jumps to the
// label of MismatchTarget. That label may not be marked yet, but it must be by the end of the
// list, or ControlFlowGraph::Create throws.
void EmitterContext::EnterBlock(uint64_t address) {
    BlockLabel& label = EnsureBlockLabel(address);
    MarkLabel(label.Label);
    if (label.Selector != nullptr) {
        Operand* mismatch = EnsureBlockLabel(label.MismatchTarget).Label;
        Operand* matches = E::ICompareEqual(*this, label.Selector, Const(label.CaseValue));
        E::BranchIfFalse(*this, mismatch, matches);
    }
}

void EmitterContext::EmitStart() {
    // The prologue's stores set up the invocation once: in a subroutine they would undo what the
    // program did before the call (a point size written, vertices counted).
    if (IsNonMainFunction) return;
    // A negative key means that the function has no such variable. Where there is one it must
    // start at zero, because code that runs before any store to it may read it.
    if (ExitFlagMemoryKey >= 0) E::Store(*this, StorageKind::LocalMemory, ExitFlagMemoryKey, Const(0));
    if (StoredAttributesMemoryKey >= 0) E::Store(*this, StorageKind::LocalMemory, StoredAttributesMemoryKey, Const(0));
    if (HasFlag(TranslatorContext->Options.Flags, TranslationFlags::VertexA)) return;
    if (Definitions().Stage == ShaderStage::Vertex) {
        // The point size gets its default from constant buffer 0 before the program runs, so a
        // store by the program itself comes later and wins.
        Operand* pointSize = E::Load(*this, StorageKind::ConstantBuffer, 0, Const(8));
        E::Store(*this, StorageKind::Output, IoVariable::PointSize, pointSize);
    }
    if (VertexAsCompute) EmitVertexAsComputePrologue();
}

// Emits the work due before the entry function returns. The result tells the caller whether to
// append a Return: false means that the code already ended in an unconditional Discard. In other
// functions it emits nothing, because the stage's outputs are finished by the entry function
// alone.
bool EmitterContext::PrepareForReturn() {
    if (IsNonMainFunction) return true;
    const ShaderDefinitions& definitions = Definitions();
    const ShaderStage stage = definitions.Stage;
    if ((stage == ShaderStage::Vertex || stage == ShaderStage::TessellationEvaluation) &&
        !HasFlag(TranslatorContext->Options.Flags, TranslationFlags::VertexA)) {
        PrepareForVertexReturn();
    } else if (stage == ShaderStage::Geometry && definitions.GpPassthrough) {
        EmitGeometryPassthrough();
    } else if (stage == ShaderStage::Fragment) {
        if (!EmitFragmentOutputs()) return false;
    }
    // Comes after the stage's own steps because the geometry epilogue fills the index entries left
    // over, and a passthrough program emits its vertices in the step above.
    if (VertexAsCompute) EmitVertexAsComputeEpilogue();
    return true;
}

void EmitterContext::EndEntryFunction() {
    // Emitted at each exit, the epilogue of every input vertex (all its user attributes, and run as
    // compute each whole vertex copied out) would grow the module, and the time a driver takes to
    // compile it, with every EXIT of the program.
    if (Definitions().Stage == ShaderStage::Geometry && Definitions().GpPassthrough) {
        // The first exit creates the label. The count and the last branch are kept so that
        // EmitSharedEpilogue can tell whether a lone exit already stands at the end of the list.
        if (sharedEpilogue_ == nullptr) sharedEpilogue_ = OperandHelper::MakeLabel();
        Branch(sharedEpilogue_);
        sharedEpilogueExits_++;
        lastEpilogueBranch_ = Operations.back();
        return;
    }
    if (PrepareForReturn()) AppendBare(Instruction::Return);
}

// Call once, after the last operation of the function, since the epilogue goes at the end of the
// list. Without a shared exit it does nothing.
void EmitterContext::EmitSharedEpilogue() {
    if (sharedEpilogue_ == nullptr) return;
    // A single exit whose branch is the last operation needs no jump: the branch is removed and
    // control falls into the epilogue. The label then stays unmarked, which is fine because
    // nothing targets it any more. With two exits, or code after the only one, the branches remain
    // and the label must be marked.
    if (sharedEpilogueExits_ == 1 && Operations.back() == lastEpilogueBranch_) {
        Operations.pop_back();
    } else {
        MarkLabel(sharedEpilogue_);
    }
    if (PrepareForReturn()) AppendBare(Instruction::Return);
}

// Copies the input primitive to the output: for each vertex the position and the preserved
// attributes, then EmitVertex, and one EndPrimitive at the end. Attributes outside the preserved
// mask are not touched here.
void EmitterContext::EmitGeometryPassthrough() {
    const ShaderDefinitions& definitions = Definitions();
    std::vector<int> vertices;
    switch (definitions.InputTopology()) {
        // Adjacency primitives carry neighbouring vertices that are not part of the primitive
        // itself. A line has its own ends at 1 and 2 of four, a triangle its corners at 0, 2 and 4
        // of six.
        case InputTopology::LinesAdjacency: vertices = {1, 2}; break;
        case InputTopology::TrianglesAdjacency: vertices = {0, 2, 4}; break;
        default:
            for (int v = 0; v < InputTopologyExtensions::get_InputVertexCountNoAdjacency(definitions.InputTopology());
                 v++) {
                vertices.push_back(v);
            }
            break;
    }
    const uint32_t preserved = Program->AttributeUsage.PreservedOutputAttributes;
    // An attribute that a store through a register address wrote keeps, in every vertex, the words
    // it holds now (read before the first vertex is emitted, after which a graphics program's outputs
    // are undefined): a selection per word, not a branch, so that the copy stays one block whatever
    // the number of attributes, vertices and EXITs.
    std::array<std::array<Operand*, 4>, 32> own{};
    // Entries stay null for attributes that are not preserved, and all of them do when there is no
    // stored-attributes variable. The vertex loop takes null to mean a plain copy of the input.
    std::array<Operand*, 32> isStored{};
    if (StoredAttributesMemoryKey >= 0) {
        Operand* stored = E::Load(*this, StorageKind::LocalMemory, StoredAttributesMemoryKey);
        for (int a = 0; a < 32; a++) {
            if ((preserved >> a & 1) == 0) continue;
            // Bit a of the run-time mask stands for user attribute a, so attribute 5 is tested
            // with 0x20. The shift is unsigned so that attribute 31 is well defined before the
            // cast.
            Operand* bit = E::BitwiseAnd(*this, stored, Const(static_cast<int32_t>(1u << a)));
            isStored[a] = E::ICompareNotEqual(*this, bit, Const(0));
            for (int c = 0; c < 4; c++) {
                // Attribute 5, component 2 lies at 0x80 + 80 + 8 = 0xD8.
                own[a][c] = Instructions::AttributeMap::GenerateAttributeLoad(*this, nullptr, 0x80 + 16 * a + 4 * c,
                                                                              true, false);
            }
        }
    }
    for (int v : vertices) {
        Operand* position[4];
        for (int c = 0; c < 4; c++) {
            position[c] = E::Load(*this, StorageKind::Input, IoVariable::Position, Const(v), Const(c));
        }
        for (int c = 0; c < 4; c++) E::Store(*this, StorageKind::Output, IoVariable::Position, Const(c), position[c]);
        // Through the attribute map, so that the indices take the form the attributes are
        // declared in (one array per vertex when they are indexed through a register).
        for (int a = 0; a < 32; a++) {
            if ((preserved >> a & 1) == 0) continue;
            const int offset = 0x80 + 16 * a;  // user attribute a
            Operand* value[4];
            for (int c = 0; c < 4; c++) {
                value[c] = Instructions::AttributeMap::GenerateAttributeLoad(*this, Const(v), offset + 4 * c, false, false);
                // The input word is loaded in either case; the selection takes the program's own
                // word when the attribute's bit was set at run time.
                if (isStored[a] != nullptr) value[c] = E::ConditionalSelect(*this, isStored[a], own[a][c], value[c]);
            }
            for (int c = 0; c < 4; c++) {
                Instructions::AttributeMap::GenerateAttributeStore(*this, offset + 4 * c, false, value[c]);
            }
        }
        // Must follow all stores of this vertex. The outputs are undefined afterwards, which is
        // why each pass stores the position and every preserved attribute again, including the
        // words in own.
        AppendBare(Instruction::EmitVertex);
    }
    AppendBare(Instruction::EndPrimitive);
}

// Emits the tests that can discard the fragment and the stores from registers to outputs. Returns
// false when the alpha test never passes: the code then ends in Discard, and neither colour stores
// nor a Return may follow.
bool EmitterContext::EmitFragmentOutputs() {
    const ShaderDefinitions& definitions = Definitions();
    GenerateAlphaToCoverageDitherDiscard();

    if (definitions.OmapDepth) {
        E::Store(*this, StorageKind::Output, IoVariable::FragmentOutputDepth,
                 Gpr(TranslatorContext->GetDepthRegister()));
    }

    const AlphaTestOp alphaTest = definitions.GraphicsState.AlphaTestCompare;
    if (alphaTest == AlphaTestOp::Never) {
        AppendBare(Instruction::Discard);
        return false;
    }
    // Bit 3 of OmapTargets is component 3 of target 0, the alpha, which the colour loop below
    // takes from register 3. A program that does not write it has no alpha to compare, so the test
    // is left out.
    if (alphaTest != AlphaTestOp::Always && (definitions.OmapTargets & 8) != 0) {
        const Instruction compare = static_cast<Instruction>(static_cast<int32_t>(AlphaTestInstruction(alphaTest)) |
                                                             static_cast<int32_t>(Instruction::FP32));
        Operand* passes = OperandHelper::MakeLocal();
        // The constant operand holds raw bits, so the reference is reinterpreted and not
        // converted: 0.5 goes in as 0x3F000000.
        Operand* reference = Const(std::bit_cast<int32_t>(definitions.GraphicsState.AlphaTestReference));
        Append(Operation::New(compare, passes, {Gpr(3), reference}));
        Operand* keep = OperandHelper::MakeLabel();
        E::BranchIfTrue(*this, keep, passes);
        AppendBare(Instruction::Discard);
        MarkLabel(keep);
    }

    // Colours are packed in registers by target. A target with any component enabled takes four
    // registers, even for components it leaves out, and a target with none takes no registers.
    // With OmapTargets 0xF07, target 0 reads registers 0-2, target 1 is skipped and target 2 reads
    // registers 4-7.
    int regIndex = 0;
    for (int target = 0; target < 8; target++) {
        bool any = false;
        for (int c = 0; c < 4; c++) {
            if ((definitions.OmapTargets >> (target * 4 + c) & 1) == 0) continue;
            any = true;
            E::Store(*this, StorageKind::Output, IoVariable::FragmentOutputColor, Const(target), Const(c),
                     Gpr(regIndex + c));
        }
        if (any) regIndex += 4;
    }
    return true;
}

// With the viewport transform disabled, the program writes x and y in window units, and this maps
// them to clip space as x * scale - 1. An x of 640 with a scale of 1/640 becomes 0. It reads the
// output back and overwrites it, so running it twice for one vertex would scale the position
// twice.
void EmitterContext::PrepareForVertexReturn() {
    if (!Definitions().GraphicsState.ViewportTransformDisable) return;
    Operand* x = E::Load(*this, StorageKind::Output, IoVariable::Position, Const(0));
    Operand* y = E::Load(*this, StorageKind::Output, IoVariable::Position, Const(1));
    Operand* xScale = E::Load(*this, StorageKind::ConstantBuffer, 0, Const(2), Const(0));
    Operand* yScale = E::Load(*this, StorageKind::ConstantBuffer, 0, Const(2), Const(1));
    Operand* minusOne = OperandHelper::MakeFloatConstant(-1.0f);
    E::Store(*this, StorageKind::Output, IoVariable::Position, Const(0),
             E::FPFusedMultiplyAdd(*this, x, xScale, minusOne, Instruction::FP32));
    E::Store(*this, StorageKind::Output, IoVariable::Position, Const(1),
             E::FPFusedMultiplyAdd(*this, y, yScale, minusOne, Instruction::FP32));
}

// Also hands back x and y as they were before the mapping, which is why they are copied before the
// other overload overwrites them. Null means that the coordinate was not changed; z never is, so
// its local is always null.
void EmitterContext::PrepareForVertexReturn(Operand*& oldXLocal, Operand*& oldYLocal, Operand*& oldZLocal) {
    if (Definitions().GraphicsState.ViewportTransformDisable) {
        oldXLocal = E::Copy(*this, E::Load(*this, StorageKind::Output, IoVariable::Position, Const(0)));
        oldYLocal = E::Copy(*this, E::Load(*this, StorageKind::Output, IoVariable::Position, Const(1)));
    } else {
        oldXLocal = nullptr;
        oldYLocal = nullptr;
    }
    oldZLocal = nullptr;
    PrepareForVertexReturn();
}

// Approximates alpha coverage by discarding pixels in a 2x2 pattern that depends on alpha. It
// emits nothing unless both state flags are set and the program writes the alpha of target 0.
void EmitterContext::GenerateAlphaToCoverageDitherDiscard() {
    const ShaderDefinitions& definitions = Definitions();
    const GpuGraphicsState& state = definitions.GraphicsState;
    if (!state.AlphaToCoverageEnable || !state.AlphaToCoverageDitherEnable || (definitions.OmapTargets & 8) == 0) {
        return;
    }
    Operand* fx = E::Load(*this, StorageKind::Input, IoVariable::FragmentCoord, Const(0));
    Operand* fy = E::Load(*this, StorageKind::Input, IoVariable::FragmentCoord, Const(1));
    Operand* qx = E::BitwiseAnd(*this, E::FP32ConvertToU32(*this, fx), Const(1));
    Operand* qy = E::BitwiseAnd(*this, E::FP32ConvertToU32(*this, fy), Const(1));
    // Numbers the pixel within its 2x2 quad from the low bits of its coordinates: an odd x adds 1,
    // an odd y adds 2.
    Operand* quad = E::BitwiseOr(*this, qx, E::ShiftLeft(*this, qy, Const(1)));
    Operand* alpha = E::FPSaturate(*this, Gpr(3), Instruction::FP32);
    Operand* scaled = E::FPMultiply(*this, alpha, OperandHelper::MakeFloatConstant(8.0f), Instruction::FP32);
    // Alpha is split into eight levels. An alpha of 1.0 scales to 8, so the minimum brings it back
    // to 7 and keeps the shift below within 31.
    Operand* level = E::IMinimumU32(*this, E::FP32ConvertToU32(*this, scaled), Const(7));
    // The level picks a group of four bits in the constant and the quad number a bit within it.
    // Alpha 0.7 gives level 5, and with quad number 2 the shift is 5 * 4 + 2 = 22. A set bit keeps
    // the fragment.
    Operand* shift = E::BitwiseOr(*this, E::ShiftLeft(*this, level, Const(2)), quad);
    Operand* bit = E::BitwiseAnd(*this, E::ShiftRightU32(*this, Const(static_cast<int32_t>(0xFBB99110u)), shift),
                                 Const(1));
    Operand* keep = OperandHelper::MakeLabel();
    E::BranchIfTrue(*this, keep, bit);
    AppendBare(Instruction::Discard);
    MarkLabel(keep);
}

// Starts a vertex or geometry program that runs as a compute shader: it ends invocations outside
// the draw, then works out from the global id which vertex or primitive this invocation handles
// and leaves the result in local memory.
void EmitterContext::EmitVertexAsComputePrologue() {
    const ShaderDefinitions& definitions = Definitions();
    const int vbInfo = ResourceManager->Reservations.VbInfoBinding;
    auto globalId = [&](int axis) { return E::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(axis)); };
    auto vbInfoWord = [&](int field, int component) {
        return E::Load(*this, StorageKind::ConstantBuffer, vbInfo, Const(field), Const(component));
    };
    // Ends the invocation when the condition holds and goes on at the label otherwise. The Return
    // is bare, so an invocation outside the draw skips the epilogue and writes nothing to the
    // output buffers.
    auto returnUnless = [&](Operand* outside) {
        Operand* inside = OperandHelper::MakeLabel();
        E::BranchIfFalse(*this, inside, outside);
        AppendBare(Instruction::Return);
        MarkLabel(inside);
    };

    Operand* x = globalId(0);
    Operand* limit = vbInfoWord(definitions.Stage == ShaderStage::Vertex ? 0 : 1, 0);
    // The limit itself is already outside: with a limit of 3, ids 0 to 2 go on.
    returnUnless(E::ICompareGreaterOrEqualUnsigned(*this, x, limit));

    Operand* y = globalId(1);
    Operand* vertexCountY = vbInfoWord(0, 1);
    Operand* vertexCountZ = vbInfoWord(0, 2);
    Operand* vertexCountW = vbInfoWord(0, 3);
    Operand* geometryCountW = vbInfoWord(1, 3);
    returnUnless(E::ICompareGreaterOrEqualUnsigned(*this, y, vertexCountY));

    if (definitions.Stage == ShaderStage::Vertex) {
        Operand* index = OperandHelper::MakeLocal();
        // The vertex index comes from a buffer texture, at the offset in geometryCountW plus x.
        // With an offset of 6, x = 2 reads texel 8; if that holds 5 and vertexCountZ is 100, the
        // stored index is 105. The y id needs no lookup and is only offset by vertexCountW.
        E::TextureSample(*this, SamplerType::TextureBuffer, IntermediateRepresentation::TextureFlags::IntCoords,
                         SetBindingPair{2, ResourceManager->Reservations.IbDataBinding}, 1, {index},
                         {E::IAdd(*this, geometryCountW, x)});
        E::Store(*this, StorageKind::LocalMemory, ResourceManager->VertexIndexVrMemoryKey,
                 E::IAdd(*this, vertexCountZ, index));
        E::Store(*this, StorageKind::LocalMemory, ResourceManager->VertexIndexIrMemoryKey,
                 E::IAdd(*this, vertexCountW, y));
    } else if (definitions.Stage == ShaderStage::Geometry) {
        // This count includes adjacent vertices, unlike the one in EmitGeometryPassthrough,
        // because the program may read them. Primitive x owns count consecutive texels: with 3
        // vertices, x = 4 reads texels 12-14 into slots 0-2.
        const int count = InputTopologyExtensions::get_InputVertexCount(definitions.InputTopology());
        Operand* base = E::IMultiply(*this, x, Const(count));
        for (int i = 0; i < count; i++) {
            Operand* vertex = OperandHelper::MakeLocal();
            E::TextureSample(*this, SamplerType::TextureBuffer, IntermediateRepresentation::TextureFlags::IntCoords,
                             SetBindingPair{2, ResourceManager->Reservations.TrbDataBinding}, 1, {vertex},
                             {E::IAdd(*this, base, Const(i))});
            E::Store(*this, StorageKind::LocalMemory, ResourceManager->TopologyRemapMemoryKey, Const(i), vertex);
        }
        // Both counters must be zero before the program emits anything; the epilogue reads the
        // index counter to find where the unused entries begin.
        E::Store(*this, StorageKind::LocalMemory, ResourceManager->GeometryOutputVertexMemoryKey, Const(0));
        E::Store(*this, StorageKind::LocalMemory, ResourceManager->GeometryOutputIndexMemoryKey, Const(0));
    }
}

void EmitterContext::EmitVertexAsComputeEpilogue() {
    const ShaderDefinitions& definitions = Definitions();
    const ResourceReservations& reservations = ResourceManager->Reservations;
    auto globalId = [&](int axis) { return E::Load(*this, StorageKind::Input, IoVariable::GlobalId, Const(axis)); };

    if (definitions.Stage == ShaderStage::Vertex) {
        Operand* vertexCountX =
            E::Load(*this, StorageKind::ConstantBuffer, reservations.VbInfoBinding, Const(0), Const(0));
        Operand* x = globalId(0);
        Operand* y = globalId(1);
        Operand* vertex = E::IAdd(*this, E::IMultiply(*this, y, vertexCountX), x);
        // Each vertex has a fixed block of words in the output buffer, so invocations never
        // overlap. With a vertexCountX of 100, y = 2 and x = 5 give vertex 205, and at 8 words
        // each its block starts at word 1640.
        Operand* base = E::IMultiply(*this, vertex, Const(reservations.OutputWordsPerVertex));
        for (int i = 0; i < reservations.OutputWordsPerVertex; i++) {
            Operand* offset = E::IAdd(*this, base, Const(i));
            Operand* value = E::Load(*this, StorageKind::LocalMemory, ResourceManager->VertexDataMemoryKey, Const(i));
            E::Store(*this, StorageKind::StorageBuffer, reservations.VertexOutputBinding, Const(0), offset, value);
        }
    } else if (definitions.Stage == ShaderStage::Geometry) {
        Operand* top = OperandHelper::MakeLabel();
        Operand* end = OperandHelper::MakeLabel();
        // A loop in the emitted code, since the number of indices written is known only at run
        // time. It sets the rest of this invocation's index range to -1, so that no stale index is
        // left there. A full range leaves the loop at the first test.
        MarkLabel(top);
        Operand* written = E::Load(*this, StorageKind::LocalMemory, ResourceManager->GeometryOutputIndexMemoryKey);
        const int stride = definitions.GetGeometryOutputIndexBufferStridePerInstance();
        E::BranchIfTrue(*this, end, E::ICompareGreaterOrEqualUnsigned(*this, written, Const(stride)));
        Operand* x = globalId(0);
        Operand* y = globalId(1);
        Operand* z = globalId(2);
        Operand* vertexCountX =
            E::Load(*this, StorageKind::ConstantBuffer, reservations.VbInfoBinding, Const(0), Const(0));
        Operand* primitive = E::IAdd(*this, E::IMultiply(*this, y, vertexCountX), x);
        // The range is found by primitive, then by invocation z within it, then by entry. With a
        // stride of 4 and 2 threads per primitive, primitive 3, z = 1 and entry 2 give 3 * 8 + 4 +
        // 2 = 30.
        Operand* primitiveBase = E::IMultiply(*this, primitive, Const(stride * definitions.ThreadsPerInputPrimitive));
        Operand* instanceBase = E::IMultiply(*this, z, Const(stride));
        Operand* index = E::IAdd(*this, E::IAdd(*this, primitiveBase, instanceBase), written);
        E::Store(*this, StorageKind::StorageBuffer, reservations.GeometryIbOutputBinding, Const(0), index, Const(-1));
        // The counter must go back to memory because the head of the loop loads it again; without
        // this store the loop would not end.
        E::Store(*this, StorageKind::LocalMemory, ResourceManager->GeometryOutputIndexMemoryKey,
                 E::IAdd(*this, written, Const(1)));
        Branch(top);
        MarkLabel(end);
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation
