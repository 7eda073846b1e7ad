#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"

#include <string>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;
using E = EmitterContextInsts;

namespace {


Operand* C(int32_t value) { return OperandHelper::MakeConstant(value); }
Operand* C(uint32_t value) { return OperandHelper::MakeConstant(static_cast<int32_t>(value)); }
Operand* Arg(int32_t index) { return OperandHelper::MakeArgument(index); }

[[noreturn]] void InvalidName(HelperFunctionName name) {
    throw ArgumentException("Invalid function name " + GetName(name));
}

// The compare-and-swap loop of the shared-memory helpers: reads the word at `wordOffset` of shared
// memory `id`, applies `operation` to it and swaps the result in, again until no other invocation
// changed the word in between. Gives the value the word held before the successful swap.
template <typename Apply>
Operand* GenerateSharedAtomicCasLoop(EmitterContext& context, Operand* wordOffset, int32_t id, Apply operation) {
    Operand* loop = OperandHelper::MakeLabel();
    context.MarkLabel(loop);
    Operand* old = E::Load(context, StorageKind::SharedMemory, id, wordOffset);
    Operand* value = operation(old);
    Operand* swapped =
        E::AtomicCompareAndSwap(context, StorageKind::SharedMemory, id, wordOffset, old, value);
    Operand* changed = E::ICompareNotEqual(context, swapped, old);
    E::BranchIfTrue(context, loop, changed);
    return old;
}

// The invocation's lane within its group of 32: hosts with wider subgroups run several guest
// groups side by side.
Operand* GenerateLoadSubgroupLaneId(EmitterContext& context, int32_t subgroupSize) {
    Operand* lane = E::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    return subgroupSize <= 32 ? lane : E::BitwiseAnd(context, lane, C(0x1F));
}

// The host lane of guest lane `index`: within the caller's group of 32 on wider subgroups.
Operand* GenerateSubgroupShuffleIndex(EmitterContext& context, Operand* index, int32_t subgroupSize) {
    if (subgroupSize <= 32) return index;
    Operand* lane = E::Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    Operand* group = E::BitwiseAnd(context, lane, C(0x60));
    return E::BitwiseOr(context, group, index);
}

// Argument 1 (the index, delta or lane mask): the guest reads only its low five bits, so a register
// index past 31 wraps within the warp.
Operand* GenerateShuffleOperand(EmitterContext& context) { return E::BitwiseAnd(context, Arg(1), C(0x1F)); }

// Steps shared by Shuffle, ShuffleDown and ShuffleXor: the clamp and segment fields of the mask
// (argument 2) and the invocation's lane. Gives (lane, first lane of the segment, last valid lane).
struct ShuffleBounds {
    Operand* Lane;
    Operand* Low;
    Operand* High;
    Operand* SegmentMask;
};

ShuffleBounds GenerateShuffleBounds(EmitterContext& context, int32_t subgroupSize) {
    Operand* clamp = E::BitwiseAnd(context, Arg(2), C(0x1F));
    Operand* segment = E::ShiftRightU32(context, Arg(2), C(8));
    Operand* segmentMask = E::BitwiseAnd(context, segment, C(0x1F));
    Operand* lane = GenerateLoadSubgroupLaneId(context, subgroupSize);
    Operand* low = E::BitwiseAnd(context, lane, segmentMask);
    Operand* notMask = E::BitwiseNot(context, segmentMask);
    Operand* clampOutside = E::BitwiseAnd(context, clamp, notMask);
    Operand* high = E::BitwiseOr(context, clampOutside, low);
    return {lane, low, high, segmentMask};
}

// The shared tail: the valid flag goes to the out-argument (argument 3); an invalid source lane
// gives the caller's own value.
Function* FinishShuffle(EmitterContext& context, Operand* source, Operand* valid, int32_t subgroupSize, const char* name) {
    E::Copy(context, Arg(3), valid);
    Operand* index = GenerateSubgroupShuffleIndex(context, source, subgroupSize);
    Operand* shuffled = E::Shuffle(context, Arg(0), index);
    Operand* result = E::ConditionalSelect(context, valid, shuffled, Arg(0));
    E::Return(context, result);
    return HelperFunctionManager::MakeFunction(context, name, true, 3, 1);
}

}  // namespace

template <typename Generate>
int32_t HelperFunctionManager::GetOrCreate(uint32_t key, Generate generate) {
    const auto found = functionIds_.find(key);
    if (found != functionIds_.end()) return found->second;
    const int32_t index = AddFunction(generate());
    functionIds_.emplace(key, index);
    return index;
}

Function* HelperFunctionManager::MakeFunction(const EmitterContext& context, std::string name, bool returnsValue,
                                              int32_t inArgCount, int32_t outArgCount) {
    ControlFlowGraph graph = ControlFlowGraph::Create(context.Operations);
    return Function::New(std::move(graph.Blocks), std::move(name), returnsValue, inArgCount, outArgCount);
}

int32_t HelperFunctionManager::AddFunction(Function* function) {
    // Back ends print functions by name: a name already in the module gets the first free "_N".
    auto taken = [&](const std::string& name) {
        for (const Function* other : functions_) {
            if (other != nullptr && other->Name == name) return true;
        }
        return false;
    };
    if (taken(function->Name)) {
        int suffix = 1;
        while (taken(function->Name + "_" + std::to_string(suffix))) suffix++;
        function->Name += "_" + std::to_string(suffix);
    }
    const auto index = static_cast<int32_t>(functions_.size());
    functions_.push_back(function);
    return index;
}

int32_t HelperFunctionManager::GetOrCreateFunctionId(HelperFunctionName name) {
    switch (name) {
        case HelperFunctionName::ConvertDoubleToFloat:
        case HelperFunctionName::ConvertFloatToDouble:
        case HelperFunctionName::TexelFetchScale:
        case HelperFunctionName::TextureSizeUnscale:
            return GetOrCreate(static_cast<uint32_t>(name), [&] { return GenerateFunction(name); });
        default:
            InvalidName(name);
    }
}

int32_t HelperFunctionManager::GetOrCreateFunctionId(HelperFunctionName name, int32_t id) {
    switch (name) {
        case HelperFunctionName::SharedAtomicMaxS32:
        case HelperFunctionName::SharedAtomicMinS32:
        case HelperFunctionName::SharedStore8:
        case HelperFunctionName::SharedStore16:
            return GetOrCreate(static_cast<uint32_t>(name) | static_cast<uint32_t>(id) << 16,
                               [&] { return GenerateFunction(name, id); });
        default:
            InvalidName(name);
    }
}

int32_t HelperFunctionManager::GetOrCreateShuffleFunctionId(HelperFunctionName name, int32_t subgroupSize) {
    switch (name) {
        case HelperFunctionName::Shuffle:
        case HelperFunctionName::ShuffleDown:
        case HelperFunctionName::ShuffleUp:
        case HelperFunctionName::ShuffleXor:
            return GetOrCreate(static_cast<uint32_t>(name),
                               [&] { return GenerateShuffleFunction(name, subgroupSize); });
        default:
            InvalidName(name);
    }
}

Function* HelperFunctionManager::GenerateFunction(HelperFunctionName name) const {
    switch (name) {
        case HelperFunctionName::ConvertDoubleToFloat: return GenerateConvertDoubleToFloatFunction();
        case HelperFunctionName::ConvertFloatToDouble: return GenerateConvertFloatToDoubleFunction();
        case HelperFunctionName::TexelFetchScale: return GenerateTexelFetchScaleFunction();
        case HelperFunctionName::TextureSizeUnscale: return GenerateTextureSizeUnscaleFunction();
        default: InvalidName(name);
    }
}

Function* HelperFunctionManager::GenerateFunction(HelperFunctionName name, int32_t id) {
    switch (name) {
        case HelperFunctionName::SharedAtomicMaxS32: return GenerateSharedAtomicSigned(id, true);
        case HelperFunctionName::SharedAtomicMinS32: return GenerateSharedAtomicSigned(id, false);
        case HelperFunctionName::SharedStore8: return GenerateSharedStore(id, 8);
        case HelperFunctionName::SharedStore16: return GenerateSharedStore(id, 16);
        default: InvalidName(name);
    }
}

Function* HelperFunctionManager::GenerateShuffleFunction(HelperFunctionName name, int32_t subgroupSize) {
    switch (name) {
        case HelperFunctionName::Shuffle: return GenerateShuffle(subgroupSize);
        case HelperFunctionName::ShuffleDown: return GenerateShuffleDown(subgroupSize);
        case HelperFunctionName::ShuffleUp: return GenerateShuffleUp(subgroupSize);
        case HelperFunctionName::ShuffleXor: return GenerateShuffleXor(subgroupSize);
        default: InvalidName(name);
    }
}

Operand* HelperFunctionManager::GetBitOffset(EmitterContext& context, Operand* byteOffset) {
    Operand* byteInWord = E::BitwiseAnd(context, byteOffset, C(3));
    return E::ShiftLeft(context, byteInWord, C(3));
}

// Arguments: 0 the double's low word, 1 its high word. Gives the float's bits, rounded to nearest
// even: finite doubles beyond the float range give the infinity of their sign, those below half the
// smallest denormal the zero of their sign; an infinity stays an infinity and a NaN becomes a quiet
// NaN of the same sign with the high bits of its payload.
Function* HelperFunctionManager::GenerateConvertDoubleToFloatFunction() {
    EmitterContext context;
    // The top 30 bits of the 52-bit mantissa, with a sticky bit 0 for the 22 bits below them.
    Operand* lowMantissa = E::BitwiseAnd(context, Arg(0), C(0x3FFFFF));
    Operand* t1 = E::ShiftRightU32(context, Arg(0), C(22));
    Operand* t2 = E::BitwiseAnd(context, Arg(1), C(0xFFFFF));
    Operand* t3 = E::ShiftLeft(context, t2, C(10));
    Operand* t4 = E::BitwiseOr(context, t1, t3);
    Operand* t5 = E::ConditionalSelect(context, lowMantissa, C(1), C(0));
    Operand* mantissa = E::BitwiseOr(context, t4, t5);
    Operand* t6 = E::ShiftRightU32(context, Arg(1), C(20));
    Operand* exponent = E::BitwiseAnd(context, t6, C(0x7FF));
    Operand* sign = E::ShiftRightS32(context, Arg(1), C(31));
    Operand* signBit = E::ShiftLeft(context, sign, C(31));

    Operand* notZero = OperandHelper::MakeLabel();
    Operand* nonZero = E::BitwiseOr(context, mantissa, exponent);
    E::BranchIfTrue(context, notZero, nonZero);
    E::Return(context, signBit);
    context.MarkLabel(notZero);

    // Infinity and NaN: the exponent field is all ones.
    Operand* finiteLabel = OperandHelper::MakeLabel();
    Operand* finite = E::ICompareNotEqual(context, exponent, C(0x7FF));
    E::BranchIfTrue(context, finiteLabel, finite);
    Operand* payload = E::ShiftRightU32(context, mantissa, C(7));
    Operand* quietNan = E::BitwiseOr(context, payload, C(0x7FC00000));
    Operand* special = E::ConditionalSelect(context, mantissa, quietNan, C(0x7F800000));
    Operand* signedSpecial = E::BitwiseOr(context, special, signBit);
    E::Return(context, signedSpecial);
    context.MarkLabel(finiteLabel);

    // The float's biased exponent minus one: the implicit bit adds the one back when the mantissa
    // is added to the shifted exponent. Below -24 even rounding up gives no denormal bit.
    Operand* withImplicit = E::BitwiseOr(context, mantissa, C(0x40000000));
    Operand* floatExponent = E::ISubtract(context, exponent, C(0x381));
    Operand* roundsToZero = OperandHelper::MakeLabel();
    Operand* tiny = E::ICompareLess(context, floatExponent, C(-24));
    E::BranchIfFalse(context, roundsToZero, tiny);
    E::Return(context, signBit);
    context.MarkLabel(roundsToZero);

    // Round to nearest even at bit `shift`: 7 for a normal result, more for a denormal one.
    Operand* below = E::ISubtract(context, C(0), floatExponent);
    Operand* denormalShift = E::IMaximumS32(context, below, C(0));
    Operand* shift = E::IAdd(context, denormalShift, C(7));
    Operand* halfShift = E::ISubtract(context, shift, C(1));
    Operand* half = E::ShiftLeft(context, C(1), halfShift);
    Operand* unit = E::ShiftLeft(context, half, C(1));
    Operand* lostMask = E::ISubtract(context, unit, C(1));
    Operand* lost = E::BitwiseAnd(context, withImplicit, lostMask);
    Operand* notTie = E::BitwiseExclusiveOr(context, lost, half);
    Operand* t7 = E::IAdd(context, withImplicit, half);
    Operand* t8 = E::ShiftRightU32(context, t7, shift);
    Operand* keep = E::ConditionalSelect(context, notTie, C(0xFFFFFFFFu), C(0xFFFFFFFEu));
    Operand* rounded = E::BitwiseAnd(context, t8, keep);
    Operand* exponentField = E::IMaximumS32(context, floatExponent, C(0));
    Operand* t9 = E::ShiftLeft(context, exponentField, C(23));
    Operand* t10 = E::IAdd(context, rounded, t9);
    // Above the largest float: infinity. A carry out of the largest exponent gives it by itself.
    Operand* overflow = E::ICompareGreater(context, floatExponent, C(253));
    Operand* magnitude = E::ConditionalSelect(context, overflow, C(0x7F800000), t10);
    Operand* result = E::IAdd(context, magnitude, signBit);
    E::Return(context, result);
    return MakeFunction(context, "ConvertDoubleToFloat", true, 2, 0);
}

// Argument 0: the float's bits. Writes the equal double's low word to argument 1 and its high word
// to argument 2; a NaN comes out quiet, as the host's own conversion gives it.
Function* HelperFunctionManager::GenerateConvertFloatToDoubleFunction() {
    EmitterContext context;
    Operand* mantissa = E::BitwiseAnd(context, Arg(0), C(0x7FFFFF));
    Operand* t1 = E::ShiftRightU32(context, Arg(0), C(23));
    Operand* exponent = E::BitwiseAnd(context, t1, C(0xFF));
    Operand* sign = E::ShiftRightS32(context, Arg(0), C(31));
    Operand* finite = E::ICompareNotEqual(context, exponent, C(0xFF));
    Operand* exponentNotZero = E::ICompareNotEqual(context, exponent, C(0));
    Operand* e1 = E::IAdd(context, exponent, C(0x380));

    // Zero and denormals: the denormal's highest set bit becomes the implicit bit.
    Operand* highBit = E::FindMSBU32(context, mantissa);
    Operand* normalize = E::ISubtract(context, C(23), highBit);
    Operand* shifted = E::ShiftLeft(context, mantissa, normalize);
    Operand* denormalMantissa = E::BitwiseAnd(context, shifted, C(0x7FFFFF));
    Operand* denormalExponent = E::ISubtract(context, C(0x381), normalize);
    Operand* zeroOrDenormalExponent = E::ConditionalSelect(context, mantissa, denormalExponent, C(0));
    // A signalling NaN is made quiet; an infinity keeps its zero mantissa.
    Operand* quietBit = E::ConditionalSelect(context, mantissa, C(0x400000), C(0));
    Operand* quieted = E::BitwiseOr(context, mantissa, quietBit);
    Operand* specialMantissa = E::ConditionalSelect(context, finite, mantissa, quieted);

    Operand* e2 = E::ConditionalSelect(context, finite, e1, C(0x7FF));
    Operand* e3 = E::ConditionalSelect(context, exponentNotZero, e2, zeroOrDenormalExponent);
    Operand* m2 = E::ConditionalSelect(context, exponentNotZero, specialMantissa, denormalMantissa);
    Operand* low = E::ShiftLeft(context, m2, C(29));
    Operand* t3 = E::ShiftRightU32(context, m2, C(3));
    Operand* t4 = E::ShiftLeft(context, e3, C(20));
    Operand* t5 = E::IAdd(context, t3, t4);
    Operand* t6 = E::ShiftLeft(context, sign, C(31));
    Operand* high = E::IAdd(context, t5, t6);
    E::Copy(context, Arg(1), low);
    E::Copy(context, Arg(2), high);
    context.AppendBare(Instruction::Return);
    return MakeFunction(context, "ConvertFloatToDouble", false, 1, 2);
}

// Arguments: 0 the word offset, 1 the value. Gives the word's old value.
Function* HelperFunctionManager::GenerateSharedAtomicSigned(int32_t id, bool isMax) {
    EmitterContext context;
    Operand* old = GenerateSharedAtomicCasLoop(context, Arg(0), id, [&](Operand* value) {
        return isMax ? E::IMaximumS32(context, value, Arg(1)) : E::IMinimumS32(context, value, Arg(1));
    });
    E::Return(context, old);
    return MakeFunction(context, std::string("SharedAtomic") + (isMax ? "Max" : "Min") + "_" + std::to_string(id),
                                true, 2, 0);
}

// Arguments: 0 the byte offset, 1 the value, whose low `bitSize` bits are stored.
Function* HelperFunctionManager::GenerateSharedStore(int32_t id, int32_t bitSize) {
    EmitterContext context;
    Operand* word = E::ShiftRightU32(context, Arg(0), C(2));
    Operand* bit = GetBitOffset(context, Arg(0));
    GenerateSharedAtomicCasLoop(context, word, id, [&](Operand* value) {
        return E::BitfieldInsert(context, value, Arg(1), bit, C(bitSize));
    });
    context.AppendBare(Instruction::Return);
    return MakeFunction(context, "SharedStore" + std::to_string(bitSize) + "_" + std::to_string(id), false, 2, 0);
}

// Arguments: 0 the value, 1 the source lane, 2 the guest's clamp and segment mask; out 3 the valid flag.
Function* HelperFunctionManager::GenerateShuffle(int32_t subgroupSize) {
    EmitterContext context;
    const ShuffleBounds bounds = GenerateShuffleBounds(context, subgroupSize);
    Operand* notMask = E::BitwiseNot(context, bounds.SegmentMask);
    Operand* inSegment = E::BitwiseAnd(context, GenerateShuffleOperand(context), notMask);
    Operand* source = E::BitwiseOr(context, inSegment, bounds.Low);
    Operand* valid = E::ICompareLessOrEqualUnsigned(context, source, bounds.High);
    return FinishShuffle(context, source, valid, subgroupSize, "Shuffle");
}

Function* HelperFunctionManager::GenerateShuffleDown(int32_t subgroupSize) {
    EmitterContext context;
    const ShuffleBounds bounds = GenerateShuffleBounds(context, subgroupSize);
    Operand* source = E::IAdd(context, bounds.Lane, GenerateShuffleOperand(context));
    Operand* valid = E::ICompareLessOrEqualUnsigned(context, source, bounds.High);
    return FinishShuffle(context, source, valid, subgroupSize, "ShuffleDown");
}

Function* HelperFunctionManager::GenerateShuffleXor(int32_t subgroupSize) {
    EmitterContext context;
    const ShuffleBounds bounds = GenerateShuffleBounds(context, subgroupSize);
    Operand* source = E::BitwiseExclusiveOr(context, bounds.Lane, GenerateShuffleOperand(context));
    Operand* valid = E::ICompareLessOrEqualUnsigned(context, source, bounds.High);
    return FinishShuffle(context, source, valid, subgroupSize, "ShuffleXor");
}

// The clamp field of the mask is not read: a lane below the segment's first lane is invalid.
Function* HelperFunctionManager::GenerateShuffleUp(int32_t subgroupSize) {
    EmitterContext context;
    Operand* segment = E::ShiftRightU32(context, Arg(2), C(8));
    Operand* segmentMask = E::BitwiseAnd(context, segment, C(0x1F));
    Operand* lane = GenerateLoadSubgroupLaneId(context, subgroupSize);
    Operand* low = E::BitwiseAnd(context, lane, segmentMask);
    Operand* source = E::ISubtract(context, lane, GenerateShuffleOperand(context));
    Operand* valid = E::ICompareGreaterOrEqual(context, source, low);
    return FinishShuffle(context, source, valid, subgroupSize, "ShuffleUp");
}

// Entry 0 of the render-scale array is never used; vertex shaders' entries follow the fragment ones.
Operand* HelperFunctionManager::GetScaleIndex(EmitterContext& context, Operand* scaleIndex) const {
    if (stage_ == ShaderStage::Vertex) {
        Operand* fragmentCount = E::Load(context, StorageKind::ConstantBuffer, 0, C(4));
        Operand* index = E::IAdd(context, scaleIndex, fragmentCount);
        return E::IAdd(context, C(1), index);
    }
    return E::IAdd(context, C(1), scaleIndex);
}

// Arguments: 0 the integer coordinate, 1 the scale index, 2 (fragment stage only) the axis.
Function* HelperFunctionManager::GenerateTexelFetchScaleFunction() const {
    EmitterContext context;
    Operand* index = GetScaleIndex(context, Arg(1));
    Operand* scale = E::Load(context, StorageKind::ConstantBuffer, 0, C(5), index);
    Operand* scaled = OperandHelper::MakeLabel();
    Operand* isOne = E::FPCompareEqual(context, scale, OperandHelper::MakeFloatConstant(1.0f), Instruction::FP32);
    E::BranchIfFalse(context, scaled, isOne);
    E::Return(context, Arg(0));
    context.MarkLabel(scaled);
    const bool fragment = stage_ == ShaderStage::Fragment;
    if (fragment) {
        Operand* positive = OperandHelper::MakeLabel();
        Operand* negative = E::FPCompareLess(context, scale, OperandHelper::MakeFloatConstant(0.0f), Instruction::FP32);
        E::BranchIfFalse(context, positive, negative);
        Operand* magnitude = E::FPNegate(context, scale, Instruction::FP32);
        Operand* coordinate = E::IConvertS32ToFP32(context, Arg(0));
        Operand* product = E::FPMultiply(context, coordinate, magnitude, Instruction::FP32);
        Operand* fragmentX = E::Load(context, StorageKind::Input, IoVariable::FragmentCoord, C(0));
        Operand* fragmentY = E::Load(context, StorageKind::Input, IoVariable::FragmentCoord, C(1));
        Operand* fragmentCoord = E::ConditionalSelect(context, Arg(2), fragmentY, fragmentX);
        Operand* within = E::FPModulo(context, fragmentCoord, magnitude, Instruction::FP32);
        Operand* sum = E::FPAdd(context, product, within, Instruction::FP32);
        E::Return(context, E::FP32ConvertToS32(context, sum));
        context.MarkLabel(positive);
    }
    Operand* coordinate = E::IConvertS32ToFP32(context, Arg(0));
    Operand* product = E::FPMultiply(context, coordinate, scale, Instruction::FP32);
    E::Return(context, E::FP32ConvertToS32(context, product));
    return MakeFunction(context, "TexelFetchScale", true, fragment ? 3 : 2, 0);
}

// Arguments: 0 the size, 1 the scale index.
Function* HelperFunctionManager::GenerateTextureSizeUnscaleFunction() const {
    EmitterContext context;
    Operand* index = GetScaleIndex(context, Arg(1));
    Operand* signedScale = E::Load(context, StorageKind::ConstantBuffer, 0, C(5), index);
    Operand* scale = E::FPAbsolute(context, signedScale, Instruction::FP32);
    Operand* scaled = OperandHelper::MakeLabel();
    Operand* isOne = E::FPCompareEqual(context, scale, OperandHelper::MakeFloatConstant(1.0f), Instruction::FP32);
    E::BranchIfFalse(context, scaled, isOne);
    E::Return(context, Arg(0));
    context.MarkLabel(scaled);
    Operand* size = E::IConvertS32ToFP32(context, Arg(0));
    Operand* quotient = E::FPDivide(context, size, scale, Instruction::FP32);
    E::Return(context, E::FP32ConvertToS32(context, quotient));
    return MakeFunction(context, "TextureSizeUnscale", true, 2, 0);
}

}  // namespace Kovrin::Graphics::Shader::Translation
