#pragma once

#include <cstdint>
#include <vector>

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/Decoders/Block.h"
#include "Kovrin.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Kovrin.Graphics.Shader/Decoders/InstOp.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation {

class TranslatorContext;
class ResourceManager;
class ShaderDefinitions;

// The IR builder of one guest function. The driver makes one per function, runs EmitStart, then
// for each guest block sets CurrentBlock, calls EnterBlock and runs the emitter of every op with
// CurrentOp set; the function's flat IR is then `Operations`. Emitters append through the builders
// of EmitterContextInsts, which all end in `Operations`.
//
// Besides that state the context emits the code the guest program does not hold: the prologue
// (EmitStart) and the epilogue at every guest exit (PrepareForReturn).
class EmitterContext {
public:
    // The IR label of one guest block address. When `Selector` is set, entering the block tests it
    // against `CaseValue` and goes on at `MismatchTarget` when they differ (the chained targets of
    // an indirect branch).
    struct BlockLabel {
        IntermediateRepresentation::Operand* Label = nullptr;
        IntermediateRepresentation::Operand* Selector = nullptr;
        uint64_t MismatchTarget = 0;
        int32_t CaseValue = 0;
    };

    // Empty operations and labels; the other fields are filled by whoever makes the context.
    EmitterContext() = default;
    EmitterContext(Translation::TranslatorContext& translatorContext, Translation::ResourceManager& resourceManager,
                   Decoders::DecodedProgram& program, bool vertexAsCompute, bool isNonMainFunction);

    EmitterContext(const EmitterContext&) = delete;
    EmitterContext& operator=(const EmitterContext&) = delete;

    Translation::TranslatorContext* TranslatorContext = nullptr;
    Translation::ResourceManager* ResourceManager = nullptr;
    Decoders::Block* CurrentBlock = nullptr;
    std::vector<IntermediateRepresentation::Operation*> Operations;
    // By guest block address; the labels live in the current arena.
    Kovrin::Common::OrderedMap<uint64_t, BlockLabel*> BlockLabels;
    bool VertexAsCompute = false;
    bool IsNonMainFunction = false;
    // The local memory word (a key of the resource manager) in which a subroutine's EXIT tells its
    // callers that the invocation ends; -1 when no subroutine may exit. The entry clears it first.
    int ExitFlagMemoryKey = -1;
    // The local memory word whose bit n a store through a register address sets when it writes user
    // attribute n, in a passthrough geometry program that hands attributes on; the epilogue hands on
    // only the attributes whose bit is clear. -1 elsewhere. The entry clears it first.
    int StoredAttributesMemoryKey = -1;
    // The decoded program of the translation (shared, not copied: nothing here changes it).
    Decoders::DecodedProgram* Program = nullptr;
    Decoders::InstOp CurrentOp;

    // The current op's word read as instruction record T.
    template <typename T>
    T GetOp() const {
        return T{CurrentOp.RawWord};
    }

    // The translation's definitions (through the translator context).
    const ShaderDefinitions& Definitions() const;

    // Appends `operation` and gives it back.
    IntermediateRepresentation::Operation* Append(IntermediateRepresentation::Operation* operation);

    // Appends an operation with `inst`, Index 0, the two dests in order and `sources`; gives back
    // the dests.
    std::pair<IntermediateRepresentation::Operand*, IntermediateRepresentation::Operand*> Add(
        IntermediateRepresentation::Instruction inst,
        std::pair<IntermediateRepresentation::Operand*, IntermediateRepresentation::Operand*> dests,
        IntermediateRepresentation::OperandSpan sources);

    // Appends an operation of `inst` with no dest and no source (Discard, Return, EmitVertex,
    // EndPrimitive, barriers).
    void AppendBare(IntermediateRepresentation::Instruction inst);
    // Appends a MarkLabel of `label`, or an unconditional Branch to it.
    void MarkLabel(IntermediateRepresentation::Operand* label);
    void Branch(IntermediateRepresentation::Operand* label);

    // The label record of a guest block address, made with a fresh Label on first use.
    BlockLabel& EnsureBlockLabel(uint64_t address);

    // Marks the block's label; for a chained indirect-branch target also appends the selector test
    // that leaves for the mismatch target.
    void EnterBlock(uint64_t address);

    // The prologue of the entry function (the exit flag; the point size of a vertex stage; the
    // thread checks and inputs of a stage run as compute); other functions have none.
    void EmitStart();

    // The epilogue at a guest exit of the entry function. False when it already ended the invocation
    // with Discard (the caller then appends no Return), else true.
    bool PrepareForReturn();

    // Ends the invocation at a guest exit of the entry function: the epilogue and Return there, or,
    // in a passthrough geometry program, whose epilogue emits every input vertex whole, a branch to
    // the one epilogue that EmitSharedEpilogue places after the function's last block.
    void EndEntryFunction();
    // Places the epilogue the entry function's exits branch to, when any does: where the one exit
    // is the function's last operation, in its place.
    void EmitSharedEpilogue();

    // The viewport fix-up of a vertex-pipeline stage: window coordinates to normalised ones, when
    // the host disables the viewport transform.
    void PrepareForVertexReturn();
    // The same after saving the position's x and y (each null when nothing is fixed up; `oldZ` is
    // always null), so that a geometry emit can undo the fix-up after the vertex.
    void PrepareForVertexReturn(IntermediateRepresentation::Operand*& oldXLocal,
                                IntermediateRepresentation::Operand*& oldYLocal,
                                IntermediateRepresentation::Operand*& oldZLocal);

    // Alpha-to-coverage emulated by a 2x2 dithered discard, when the host asks for it.
    void GenerateAlphaToCoverageDitherDiscard();

private:
    void EmitVertexAsComputePrologue();
    // Each input vertex of the topology (adjacent ones left out): its position, then every user
    // attribute of `PreservedOutputAttributes` that no store through a register address wrote,
    // emitted; then the primitive ends.
    void EmitGeometryPassthrough();
    // False when the alpha test always fails (then Discard was appended).
    bool EmitFragmentOutputs();
    void EmitVertexAsComputeEpilogue();

    // The label of the epilogue that EndEntryFunction branches to; null until an exit needs it.
    IntermediateRepresentation::Operand* sharedEpilogue_ = nullptr;
    // The exits that branch there, and the last branch.
    int sharedEpilogueExits_ = 0;
    IntermediateRepresentation::Operation* lastEpilogueBranch_ = nullptr;
};

}  // namespace Kovrin::Graphics::Shader::Translation
