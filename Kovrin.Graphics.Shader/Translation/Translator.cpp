/*
 * Turns guest machine code into lists of IR operations in two steps. DecodeShader gathers the
 * stage's definitions, decodes the code and wraps both in a TranslatorContext, whose Translate
 * later calls EmitShader. EmitShader numbers the functions and gives each a fresh EmitterContext,
 * to which the initial output stores (function 0 only) and then EmitOps, block by block, append
 * their operations. Two facts about the whole program, whether a callee may exit and whether
 * stored attributes need recording, are settled before any emission and reach it as memory keys in
 * the context, -1 meaning none.
 */
#include "Kovrin.Graphics.Shader/Translation/Translator.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Graphics.Shader/Decoders/Decoder.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/AttributeMap.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitterTable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/FunctionMatch.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderHeader.h"

namespace Kovrin::Graphics::Shader::Translation {

using Decoders::Block;
using Decoders::DecodedFunction;
using Decoders::DecodedProgram;
using Decoders::FunctionKind;
using Decoders::InstOp;
using Decoders::InstProps;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::CommentNode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Kovrin::Common::HasFlag;
using E = EmitterContextInsts;

namespace {

std::string Hex(uint64_t value, int digits) {
    // The buffer holds the 16 digits of the largest value. `digits` is a minimum width, padded
    // with zeros: Hex(0x1A8, 6) gives "0001A8", and a longer value keeps all its digits.
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// "0xADDRESS: 0xWORD NAME": the debug comment before an op's IR.
std::string OpComment(const InstOp& op, bool hasEmitter) {
    return "0x" + Hex(op.Address, 6) + ": 0x" + Hex(op.RawWord, 16) + " " +
           (hasEmitter ? Decoders::GetName(op.Name) : std::string("???"));
}

// Whether the driver leaves the guard predicate to the op's own emitter.
bool EmitterTestsPredicate(const InstOp& op, const Block& block) {
    // Ops without a guard predicate count as handled here, so that EmitOps puts no branch in front
    // of them.
    if (HasFlag(op.Props, InstProps::NoPred)) return true;
    switch (op.Name) {
        case Decoders::InstName::Bra: return true;
        case Decoders::InstName::Brk:
        case Decoders::InstName::Cont:
        // With fewer than two targets the op's emitter takes the predicate into its own branch.
        // With two or more, EmitOps guards the op as a whole, so whatever the emitter produces is
        // skipped together.
        case Decoders::InstName::Sync: return block.SyncTargets.Count() < 2;
        default: return false;
    }
}

// One output component's initial value: 1.0 for w, else 0.0. It is stored through the attribute
// map, so that it takes the same variable and index order as the program's own stores.
void InitializeOutputComponent(EmitterContext& context, int location, int c, bool perPatch) {
    constexpr int UserAttributeBase = 0x080;
    constexpr int PerPatchUserAttributeBase = 0x018;
    // An attribute takes 16 bytes and a component 4: location 2, component 3 of a per-vertex
    // attribute is 0x080 + 32 + 12 = 0x0AC.
    const int offset = (perPatch ? PerPatchUserAttributeBase : UserAttributeBase) + location * 16 + c * 4;
    Instructions::AttributeMap::GenerateAttributeStore(context, offset, perPatch,
                                                       OperandHelper::MakeFloatConstant(c == 3 ? 1.0f : 0.0f));
}

// Marks every numbered function other than the entry that holds an EXIT, then, through the callers'
// links, every one that calls a marked one; linear in the program's ops and calls. True when any
// function is marked.
bool MarkFunctionsThatMayExit(DecodedProgram& program) {
    std::vector<DecodedFunction*> marked;
    for (size_t id = 1; id < program.FunctionsWithId.size(); id++) {
        DecodedFunction* function = program.FunctionsWithId[id];
        const bool exits = std::any_of(function->Blocks().begin(), function->Blocks().end(), [](const Block* block) {
            return std::any_of(block->Ops.begin(), block->Ops.end(),
                               [](const InstOp& op) { return op.Name == Decoders::InstName::Exit; });
        });
        if (exits) {
            function->MayExit = true;
            marked.push_back(function);
        }
    }
    // The list doubles as the work queue and grows while it is walked, hence an index, which stays
    // valid when push_back moves the storage. A function is marked before it is queued, so it
    // enters once and the loop ends even when functions call each other in a cycle.
    for (size_t next = 0; next < marked.size(); next++) {
        for (DecodedFunction* caller : marked[next]->Callers) {
            if (caller->MayExit || caller->Id <= 0) continue;  // marked already, the entry, or not emitted
            caller->MayExit = true;
            marked.push_back(caller);
        }
    }
    return !marked.empty();
}

}  // namespace

std::unique_ptr<TranslatorContext> Translator::DecodeShader(uint64_t address, IGpuAccessor& gpuAccessor,
                                                            const TranslationOptions& options) {
    // Left empty at first because the two branches below construct it with different arguments;
    // exactly one of them fills it before it is read.
    std::optional<ShaderDefinitions> definitions;
    int localMemorySize = 0;
    uint64_t codeStart = address;
    const bool isCompute = HasFlag(options.Flags, TranslationFlags::Compute);
    if (isCompute) {
        definitions.emplace(ShaderStage::Compute, gpuAccessor.Local(0), gpuAccessor.Local(1), gpuAccessor.Local(2));
        // This path reads no header that could state a size, so a fixed one is used.
        localMemorySize = 4096;
    } else {
        ShaderHeader header(gpuAccessor, address);
        // A tessellation control program has one invocation per output vertex: a patch of no
        // vertices has no host form.
        if (header.Stage == ShaderStage::TessellationControl && header.ThreadsPerInputPrimitive == 0) {
            throw ArgumentOutOfRangeException(
                "The program header of a tessellation control program gives it no output vertices.");
        }
        definitions.emplace(header.Stage, gpuAccessor.QueryGraphicsState(),
                            header.Stage == ShaderStage::Geometry && header.GpPassthrough,
                            header.ThreadsPerInputPrimitive, header.OutputTopology, header.MaxOutputVertexCount,
                            header.ImapTypes, header.OmapTargets, header.OmapSampleMask, header.OmapDepth, true, 0,
                            std::span<const TransformFeedbackOutput>{});
        localMemorySize = header.LocalMemorySize();
        // Decoding starts behind the header, while `address` keeps pointing at the header and is
        // what the context receives.
        codeStart = address + ShaderHeader::SizeInBytes;
    }

    DecodedProgram program = Decoders::Decoder::Decode(*definitions, gpuAccessor, codeStart);

    // Functions and blocks need not come in address order, so the end of the code is the maximum
    // over all blocks, not the end of the last one.
    uint64_t highest = 0;
    for (DecodedFunction* function : program) {
        for (Block* block : function->Blocks()) highest = std::max(highest, block->EndAddress);
    }
    // The header lies before the decoded code, so a graphics program's size includes it: a highest
    // end of 0x200 gives 0x200 for compute and 0x200 plus SizeInBytes otherwise.
    const int32_t codeSize = static_cast<int32_t>(highest + (isCompute ? 0 : ShaderHeader::SizeInBytes));

    return std::make_unique<TranslatorContext>(std::move(*definitions), gpuAccessor, address, localMemorySize,
                                               codeSize, std::move(program), options);
}

std::vector<std::vector<Operation*>> Translator::EmitShader(TranslatorContext& translatorContext,
                                                            ResourceManager& resourceManager,
                                                            DecodedProgram& program, bool vertexAsCompute,
                                                            bool initializeOutputs) {
    FunctionMatch::RunPass(program);

    std::vector<DecodedFunction*> ordinary;
    for (DecodedFunction* function : program) {
        // Functions of other kinds are given no Id here and so get no operation list of their own.
        if (function->Kind == FunctionKind::Ordinary) ordinary.push_back(function);
    }
    std::stable_sort(ordinary.begin(), ordinary.end(),
                     [](const DecodedFunction* a, const DecodedFunction* b) { return a->Address < b->Address; });
    for (DecodedFunction* function : ordinary) {
        // Taken before the push, so that the Id equals the function's index in FunctionsWithId.
        // The emission loop below and the caller's handling of the returned lists both go by that
        // index.
        function->Id = static_cast<int32_t>(program.FunctionsWithId.size());
        program.FunctionsWithId.push_back(function);
    }

    // Needs the numbering above, since marking walks FunctionsWithId and passes over callers
    // without a positive Id. The word is defined before the first function is emitted because
    // every function's context receives the same key.
    const int exitFlag = MarkFunctionsThatMayExit(program)
                             ? resourceManager.AddMemoryDefinition("local_exit_flag", AggregateType::U32, 1)
                             : -1;
    // A passthrough geometry program storing through a register address records the attributes it
    // writes at run time, so that its epilogue hands on only the others.
    const ShaderDefinitions& definitions = translatorContext.Definitions;
    // All three conditions must hold, as otherwise the attributes to hand on are known during
    // translation. EmitOutputsInitialization tests this key for >= 0 to decide whether preserved
    // attributes need initial values too.
    const int storedAttributes =
        definitions.GpPassthrough && definitions.DynamicOutputIndexing &&
                program.AttributeUsage.PreservedOutputAttributes != 0
            ? resourceManager.AddMemoryDefinition("local_stored_attributes", AggregateType::U32, 1)
            : -1;

    std::vector<std::vector<Operation*>> code;
    code.reserve(program.FunctionsWithId.size());
    for (size_t id = 0; id < program.FunctionsWithId.size(); id++) {
        DecodedFunction* function = program.FunctionsWithId.at(id);
        // One context per function keeps the operation lists apart; the last argument is false for
        // function 0 alone.
        EmitterContext context(translatorContext, resourceManager, program, vertexAsCompute, id != 0);
        // Both keys are set before EmitStart, so that they are in place for everything emitted
        // into this context.
        context.ExitFlagMemoryKey = exitFlag;
        context.StoredAttributesMemoryKey = storedAttributes;
        context.EmitStart();
        // The initial stores go ahead of every guest op, so that the program's own stores override
        // them and only what it leaves unwritten keeps the initial value.
        if (id == 0 && initializeOutputs) {
            EmitOutputsInitialization(context, program.AttributeUsage, translatorContext.GpuAccessor,
                                      translatorContext.Definitions.Stage);
        }
        for (Block* block : function->Blocks()) {
            context.CurrentBlock = block;
            context.EnterBlock(block->Address);
            EmitOps(context, *block);
        }
        context.EmitSharedEpilogue();
        code.push_back(std::move(context.Operations));
    }
    return code;
}

void Translator::EmitOps(EmitterContext& context, Block& block) {
    const TranslatorContext& translator = *context.TranslatorContext;
    const bool debugMode = HasFlag(translator.Options.Flags, TranslationFlags::DebugMode);

    for (size_t opIndex = 0; opIndex < block.Ops.size(); opIndex++) {
        const InstOp& op = block.Ops[opIndex];
        const Decoders::InstEmitter emitter = Instructions::GetInstEmitter(op.Emitter);
        const bool known = op.Emitter != Decoders::InstEmitterId::None;
        if (debugMode) {
            // Appended before the guard is worked out, so an op that never runs still shows up in
            // the debug output.
            context.Append(CommentNode::New(OpComment(op, known)));
        }
        if (!known) {
            translator.GpuAccessor.Log("Invalid instruction at 0x" + Hex(op.Address, 6) + " (0x" +
                                       Hex(op.RawWord, 16) + ").");
        }

        // Bits 16 to 18 name the predicate register and bit 19 inverts it; register 7 is
        // constantly true. A field of 0xA means "run when predicate 2 is false", 0x7 means
        // unconditional and 0xF means never.
        const int predicate = static_cast<int>((op.RawWord >> 16) & 7);
        const bool inverted = ((op.RawWord >> 19) & 1) != 0;
        const bool noPred = HasFlag(op.Props, InstProps::NoPred);
        if (!noPred && predicate == 7 && inverted) continue;  // never runs

        Operand* skipLabel = nullptr;
        bool markSkipLabel = false;
        if (predicate != 7 && !EmitterTestsPredicate(op, block)) {
            // When the guarded op ends the block, skipping it is the same as going on to the first
            // successor, so that block's label serves as the target and none has to be marked
            // here.
            if (opIndex + 1 == block.Ops.size() && block.HasNext()) {
                skipLabel = context.EnsureBlockLabel(block.Successors.at(0)->Address).Label;
            } else {
                skipLabel = OperandHelper::MakeLabel();
                // The label has no place yet; it is marked after the op's emitter has run.
                markSkipLabel = true;
            }
            Operand* guard = OperandHelper::Register(Register(predicate, RegisterType::Predicate));
            // The branch jumps over the op, so its sense is opposite to the guard: an inverted
            // guard runs the op on false and therefore skips it on true.
            if (inverted) {
                E::BranchIfTrue(context, skipLabel, guard);
            } else {
                E::BranchIfFalse(context, skipLabel, guard);
            }
        }

        // The emitter is handed nothing but the context, so the op has to be stored there before
        // the call.
        context.CurrentOp = op;
        if (emitter != nullptr) emitter(context);

        // Has to follow the emitter, so that the skip passes over all the operations it appended.
        if (markSkipLabel) context.MarkLabel(skipLabel);
    }
}

void Translator::EmitOutputsInitialization(EmitterContext& context, const AttributeUsage& attributeUsage,
                                           IGpuAccessor& gpuAccessor, ShaderStage stage) {
    if (stage == ShaderStage::Compute) return;
    if (stage == ShaderStage::Fragment) {
        // Colour index 1 is the second blend source, which blending reads even if the program
        // never writes it. All four components start at 0.0, w included, unlike those of user
        // attributes.
        if (gpuAccessor.QueryGraphicsState().DualSourceBlendEnable) {
            for (int c = 0; c < 4; c++) {
                E::Store(context, StorageKind::Output, IoVariable::FragmentOutputColor, OperandHelper::MakeConstant(1),
                         OperandHelper::MakeConstant(c), OperandHelper::MakeFloatConstant(0.0f));
            }
        }
        return;
    }
    if (stage == ShaderStage::Vertex) {
        for (int c = 0; c < 4; c++) {
            E::Store(context, StorageKind::Output, IoVariable::Position, OperandHelper::MakeConstant(c),
                     OperandHelper::MakeFloatConstant(c == 3 ? 1.0f : 0.0f));
        }
        // One written distance is enough to initialize all eight, so those the program leaves
        // alone hold 0.0 instead of an undefined value.
        if (context.Program->ClipDistancesWritten != 0) {
            for (int i = 0; i < 8; i++) {
                E::Store(context, StorageKind::Output, IoVariable::ClipDistance, OperandHelper::MakeConstant(i),
                         OperandHelper::MakeFloatConstant(0.0f));
            }
        }
    }
    // A store through a register address may reach every user attribute: run as compute, every one
    // of the vertex data (TranslatorContext::GetOutputUsage); in a graphics program, every one of
    // the array of outputs, whose length is known once the program is folded. The initial stores
    // past location 15 wait for it (IndexedAttributes::Settle drops those past the array).
    const bool indexed = context.Definitions().DynamicOutputIndexing;
    // With register addressing all 32 bits are set, whatever the decoder recorded as used.
    const uint32_t used = indexed ? ~0u : attributeUsage.UsedOutputAttributes;
    // An attribute the epilogue hands on is written whole there, unless a store through a register
    // address wrote some of it: then the rest of it holds what every output starts with.
    const uint32_t outputs = context.StoredAttributesMemoryKey >= 0 ? used | attributeUsage.PreservedOutputAttributes
                                                                    : used & ~attributeUsage.PreservedOutputAttributes;
    for (int location = 0; location < 32; location++) {
        // Example without a stored-attributes word: used 0b0111 and preserved 0b0100 leave 0b0011,
        // so only locations 0 and 1 are initialized. With the word, indexing is dynamic and all 32
        // locations pass.
        if ((outputs >> location & 1) == 0) continue;
        for (int c = 0; c < 4; c++) {
            InitializeOutputComponent(context, location, c, false);
            if (indexed && !context.VertexAsCompute && location >= 16) {
                // Relies on the component's store being the last operation appended by the call
                // above. Locations 16 to 31 with four components each record 64 stores, each
                // paired with its location so that it can be judged later.
                context.TranslatorContext->OpenAttributeBounds.InitialStores.emplace_back(context.Operations.back(),
                                                                                        location);
            }
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::Translation
