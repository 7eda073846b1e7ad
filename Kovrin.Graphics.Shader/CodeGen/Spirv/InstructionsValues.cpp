// Barriers, subgroup votes, ballots and shuffles, the quad swizzle-add, selection, the NaN test,
// conversions, bit scans, high multiplications, packing and vector component extraction.

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/InstructionRows.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using Spv::Generator::Module;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using Translation::AggregateType;

namespace {

using Emitter1 = SpvInstruction* (Module::*)(SpvInstruction*, SpvInstruction*);
using Emitter2 = SpvInstruction* (Module::*)(SpvInstruction*, SpvInstruction*, SpvInstruction*);
using Emitter3 = SpvInstruction* (Module::*)(SpvInstruction*, SpvInstruction*, SpvInstruction*, SpvInstruction*);

constexpr int32_t kScopeDevice = 1;
constexpr int32_t kScopeWorkgroup = 2;
constexpr int32_t kScopeSubgroup = 3;
constexpr int32_t kScopeInvocation = 4;
// AcquireRelease | WorkgroupMemory.
constexpr int32_t kControlBarrierSemantics = 0x108;
constexpr int32_t kSemanticsNone = 0;
// AcquireRelease | UniformMemory | WorkgroupMemory | AtomicCounterMemory | ImageMemory.
constexpr int32_t kMemoryBarrierSemantics = 0xD48;

// The type bits' float width, FP64 before FP32; S32 for the integer form.
AggregateType TypeByBits(const AstOperation* operation) {
    if ((operation->Inst & Instruction::FP64) != Instruction(0)) {
        return AggregateType::FP64;
    }
    if ((operation->Inst & Instruction::FP32) != Instruction(0)) {
        return AggregateType::FP32;
    }
    return AggregateType::S32;
}

// One instruction of `emitter` on source 0 read as `sourceType`, giving `resultType`.
OperationResult Convert(CodeGenContext& context, AstOperation* operation, AggregateType resultType,
                        AggregateType sourceType, Emitter1 emitter) {
    SpvInstruction* type = context.GetType(resultType);
    SpvInstruction* source = context.Get(sourceType, operation->GetSource(0));
    return {(context.*emitter)(type, source), resultType};
}

OperationResult Vote(CodeGenContext& context, AstOperation* operation, Emitter2 emitter) {
    SpvInstruction* scope = context.ConstantU32(kScopeSubgroup);
    SpvInstruction* type = context.TypeBool();
    SpvInstruction* predicate = context.Get(AggregateType::Bool, operation->GetSource(0));
    return {(context.*emitter)(type, scope, predicate), AggregateType::Bool};
}

OperationResult Shuffle(CodeGenContext& context, AstOperation* operation, Emitter3 emitter) {
    SpvInstruction* value = context.Get(AggregateType::FP32, operation->GetSource(0));
    SpvInstruction* index = context.Get(AggregateType::U32, operation->GetSource(1));
    SpvInstruction* scope = context.ConstantU32(kScopeSubgroup);
    return {(context.*emitter)(context.TypeFP32(), scope, value, index), AggregateType::FP32};
}

void DeclareShuffleRelative(CodeGenContext& context) {
    if (!context.ShuffleRelativeDeclared) {
        context.AddCapability(Spv::Capability::GroupNonUniformShuffleRelative);
        context.ShuffleRelativeDeclared = true;
    }
}

// The high word of the 64-bit product of sources 0 and 1, both read as `type`.
OperationResult MultiplyHigh(CodeGenContext& context, AstOperation* operation, AggregateType type, Emitter2 emitter) {
    SpvInstruction* wordType = context.GetType(type);
    SpvInstruction* resultType = context.TypeStruct(false, {wordType, wordType});
    SpvInstruction* a = context.Get(type, operation->GetSource(0));
    SpvInstruction* b = context.Get(type, operation->GetSource(1));
    SpvInstruction* product = (context.*emitter)(resultType, a, b);
    return {context.CompositeExtract(wordType, product, {LiteralInteger::From(1)}), type};
}

// Component `Index` of a two-component `vectorType` that `emitter` makes from source 0.
OperationResult Unpack(CodeGenContext& context, AstOperation* operation, AggregateType elementType,
                       AggregateType sourceType, Emitter1 emitter) {
    SpvInstruction* vectorType = context.GetType(elementType | AggregateType::Vector2);
    SpvInstruction* packed = context.Get(sourceType, operation->GetSource(0));
    SpvInstruction* vector = (context.*emitter)(vectorType, packed);
    return {context.CompositeExtract(context.GetType(elementType), vector, {LiteralInteger::From(operation->Index)}),
            elementType};
}

// `emitter` applied to a two-component vector of sources 0 and 1 read as `elementType`.
OperationResult Pack(CodeGenContext& context, AstOperation* operation, AggregateType resultType,
                     AggregateType elementType, Emitter1 emitter) {
    SpvInstruction* a = context.Get(elementType, operation->GetSource(0));
    SpvInstruction* b = context.Get(elementType, operation->GetSource(1));
    SpvInstruction* vector = context.CompositeConstruct(context.GetType(elementType | AggregateType::Vector2), {a, b});
    return {(context.*emitter)(context.GetType(resultType), vector), resultType};
}

SpvInstruction* FloatConstant(CodeGenContext& context, float value) {
    return context.Constant(context.TypeFP32(), LiteralInteger::From(value));
}

}  // namespace

// --- Barriers ---

// Without host support for barriers in divergent code, a barrier is kept only where every
// invocation surely reaches it: the top level of the entry function, before any return.
// Vulkan allows a workgroup control barrier in compute and tessellation-control programs only; a
// tessellation-control one waits for the patch's invocations with no memory scope of its own (its
// outputs are made visible by the barrier itself), so its memory operands are Invocation and None.
OperationResult GenerateBarrier(CodeGenContext& context, AstOperation*) {
    const ShaderStage stage = context.Stage();
    if (stage != ShaderStage::Compute && stage != ShaderStage::TessellationControl) {
        throw InvalidOperationException("A thread barrier is only valid in compute and tessellation-control programs.");
    }
    const bool uniform = context.CurrentBlock != nullptr && context.CurrentBlock->Type == AstBlockType::Main &&
                         context.IsMainFunction && !context.MayHaveReturned;
    if (context.HostCapabilities.SupportsShaderBarrierDivergence || uniform) {
        const bool patch = stage == ShaderStage::TessellationControl;
        SpvInstruction* execution = context.ConstantU32(kScopeWorkgroup);
        SpvInstruction* memory = context.ConstantU32(patch ? kScopeInvocation : kScopeWorkgroup);
        SpvInstruction* semantics = context.ConstantU32(patch ? kSemanticsNone : kControlBarrierSemantics);
        context.ControlBarrier(execution, memory, semantics);
    }
    return OperationResult::Invalid();
}

// Workgroup memory scope exists in compute programs only; elsewhere the device scope, which orders
// at least as much, stands in.
OperationResult GenerateGroupMemoryBarrier(CodeGenContext& context, AstOperation*) {
    const int32_t scope = context.Stage() == ShaderStage::Compute ? kScopeWorkgroup : kScopeDevice;
    context.MemoryBarrier(context.ConstantU32(scope), context.ConstantU32(kMemoryBarrierSemantics));
    return OperationResult::Invalid();
}

OperationResult GenerateMemoryBarrier(CodeGenContext& context, AstOperation*) {
    context.MemoryBarrier(context.ConstantU32(kScopeDevice), context.ConstantU32(kMemoryBarrierSemantics));
    return OperationResult::Invalid();
}

// --- Subgroup operations ---

OperationResult GenerateBallot(CodeGenContext& context, AstOperation* operation) {
    SpvInstruction* maskType = context.GetType(AggregateType::U32 | AggregateType::Vector4);
    SpvInstruction* scope = context.ConstantU32(kScopeSubgroup);
    SpvInstruction* predicate = context.Get(AggregateType::Bool, operation->GetSource(0));
    SpvInstruction* ballot = context.GroupNonUniformBallot(maskType, scope, predicate);
    return {context.CompositeExtract(context.TypeU32(), ballot, {LiteralInteger::From(operation->Index)}),
            AggregateType::U32};
}

OperationResult GenerateVoteAll(CodeGenContext& c, AstOperation* o) { return Vote(c, o, &Module::GroupNonUniformAll); }
OperationResult GenerateVoteAllEqual(CodeGenContext& c, AstOperation* o) {
    return Vote(c, o, &Module::GroupNonUniformAllEqual);
}
OperationResult GenerateVoteAny(CodeGenContext& c, AstOperation* o) { return Vote(c, o, &Module::GroupNonUniformAny); }

OperationResult GenerateShuffle(CodeGenContext& c, AstOperation* o) {
    return Shuffle(c, o, &Module::GroupNonUniformShuffle);
}
// Shuffles up and down need a capability of their own beyond the one the module always lists.
OperationResult GenerateShuffleDown(CodeGenContext& c, AstOperation* o) {
    DeclareShuffleRelative(c);
    return Shuffle(c, o, &Module::GroupNonUniformShuffleDown);
}
OperationResult GenerateShuffleUp(CodeGenContext& c, AstOperation* o) {
    DeclareShuffleRelative(c);
    return Shuffle(c, o, &Module::GroupNonUniformShuffleUp);
}
OperationResult GenerateShuffleXor(CodeGenContext& c, AstOperation* o) {
    return Shuffle(c, o, &Module::GroupNonUniformShuffleXor);
}

// x * xFactor + y * yFactor, the factors chosen by the lane's two-bit field of the mask (the lane's
// position within its quad): field 0 gives x + y, 1 gives y - x, 2 gives x - y, 3 gives y.
OperationResult GenerateSwizzleAdd(CodeGenContext& context, AstOperation* operation) {
    SpvInstruction* x = context.Get(AggregateType::FP32, operation->GetSource(0));
    SpvInstruction* y = context.Get(AggregateType::FP32, operation->GetSource(1));
    SpvInstruction* mask = context.Get(AggregateType::U32, operation->GetSource(2));

    SpvInstruction* float4 = context.GetType(AggregateType::FP32 | AggregateType::Vector4);
    SpvInstruction* xLut = context.ConstantComposite(
        float4, {FloatConstant(context, 1.0f), FloatConstant(context, -1.0f), FloatConstant(context, 1.0f),
                 FloatConstant(context, 0.0f)});
    SpvInstruction* yLut = context.ConstantComposite(
        float4, {FloatConstant(context, 1.0f), FloatConstant(context, 1.0f), FloatConstant(context, -1.0f),
                 FloatConstant(context, 1.0f)});
    SpvInstruction* three = context.ConstantU32(3);

    SpvInstruction* u32 = context.TypeU32();
    SpvInstruction* lane = Instructions::GetScalarInput(context, IoVariable::SubgroupLaneId);
    SpvInstruction* shift = context.BitwiseAnd(u32, lane, three);
    shift = context.ShiftLeftLogical(u32, shift, context.ConstantU32(1));
    SpvInstruction* lutIndex = context.BitwiseAnd(u32, context.ShiftRightLogical(u32, mask, shift), three);

    SpvInstruction* fp32 = context.TypeFP32();
    SpvInstruction* xFactor = context.VectorExtractDynamic(fp32, xLut, lutIndex);
    SpvInstruction* yFactor = context.VectorExtractDynamic(fp32, yLut, lutIndex);
    SpvInstruction* result = context.FAdd(fp32, context.FMul(fp32, x, xFactor), context.FMul(fp32, y, yFactor));
    return {result, AggregateType::FP32};
}

// --- Selection and tests ---

OperationResult GenerateConditionalSelect(CodeGenContext& context, AstOperation* operation) {
    SpvInstruction* condition = context.Get(AggregateType::Bool, operation->GetSource(0));
    const AggregateType type = TypeByBits(operation);
    SpvInstruction* whenTrue = context.Get(type, operation->GetSource(1));
    SpvInstruction* whenFalse = context.Get(type, operation->GetSource(2));
    return {context.Select(context.GetType(type), condition, whenTrue, whenFalse), type};
}

OperationResult GenerateIsNan(CodeGenContext& context, AstOperation* operation) {
    const AggregateType type =
        (operation->Inst & Instruction::FP64) != Instruction(0) ? AggregateType::FP64 : AggregateType::FP32;
    SpvInstruction* source = context.Get(type, operation->GetSource(0));
    return {context.IsNan(context.TypeBool(), source), AggregateType::Bool};
}

// --- Conversions ---

#define FW_CONVERT(Name, Result, Source, Emitter)                                   \
    OperationResult Generate##Name(CodeGenContext& c, AstOperation* o) {              \
        return Convert(c, o, AggregateType::Result, AggregateType::Source, Emitter); \
    }

FW_CONVERT(ConvertFP32ToFP64, FP64, FP32, &Module::FConvert)
FW_CONVERT(ConvertFP64ToFP32, FP32, FP64, &Module::FConvert)
FW_CONVERT(ConvertFP32ToS32, S32, FP32, &Module::ConvertFToS)
FW_CONVERT(ConvertFP32ToU32, U32, FP32, &Module::ConvertFToU)
FW_CONVERT(ConvertFP64ToS32, S32, FP64, &Module::ConvertFToS)
FW_CONVERT(ConvertFP64ToU32, U32, FP64, &Module::ConvertFToU)
FW_CONVERT(ConvertS32ToFP32, FP32, S32, &Module::ConvertSToF)
FW_CONVERT(ConvertS32ToFP64, FP64, S32, &Module::ConvertSToF)
FW_CONVERT(ConvertU32ToFP32, FP32, U32, &Module::ConvertUToF)
FW_CONVERT(ConvertU32ToFP64, FP64, U32, &Module::ConvertUToF)

// Bit scans give U32 whatever they read.
FW_CONVERT(FindLSB, U32, U32, &Module::GlslFindILsb)
FW_CONVERT(FindMSBS32, U32, S32, &Module::GlslFindSMsb)
FW_CONVERT(FindMSBU32, U32, U32, &Module::GlslFindUMsb)

#undef FW_CONVERT

OperationResult GenerateMultiplyHighS32(CodeGenContext& c, AstOperation* o) {
    return MultiplyHigh(c, o, AggregateType::S32, &Module::SMulExtended);
}
OperationResult GenerateMultiplyHighU32(CodeGenContext& c, AstOperation* o) {
    return MultiplyHigh(c, o, AggregateType::U32, &Module::UMulExtended);
}

// --- Packing ---

OperationResult GeneratePackDouble2x32(CodeGenContext& c, AstOperation* o) {
    return Pack(c, o, AggregateType::FP64, AggregateType::U32, &Module::GlslPackDouble2x32);
}
OperationResult GeneratePackHalf2x16(CodeGenContext& c, AstOperation* o) {
    return Pack(c, o, AggregateType::U32, AggregateType::FP32, &Module::GlslPackHalf2x16);
}
OperationResult GenerateUnpackDouble2x32(CodeGenContext& c, AstOperation* o) {
    return Unpack(c, o, AggregateType::U32, AggregateType::FP64, &Module::GlslUnpackDouble2x32);
}
OperationResult GenerateUnpackHalf2x16(CodeGenContext& c, AstOperation* o) {
    return Unpack(c, o, AggregateType::FP32, AggregateType::U32, &Module::GlslUnpackHalf2x16);
}

// --- Vectors ---

// A constant index extracts its component directly; any other is read as S32 at run time.
OperationResult GenerateVectorExtract(CodeGenContext& context, AstOperation* operation) {
    AggregateType vectorType = AggregateType::Invalid;
    SpvInstruction* vector = context.GetWithType(operation->GetSource(0), vectorType);
    const AggregateType elementType = vectorType & ~AggregateType::ElementCountMask;
    SpvInstruction* resultType = context.GetType(elementType);
    const auto* index = StructuredIr::As<AstOperand>(operation->GetSource(1));
    if (index != nullptr && index->Type == OperandType::Constant) {
        return {context.CompositeExtract(resultType, vector, {LiteralInteger::From(index->Value)}), elementType};
    }
    SpvInstruction* dynamicIndex = context.Get(AggregateType::S32, operation->GetSource(1));
    return {context.VectorExtractDynamic(resultType, vector, dynamicIndex), elementType};
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows
