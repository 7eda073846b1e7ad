#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"

#include <string>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Kovrin::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;

namespace {

using Emitter = HelperFunctionEmitter;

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
Operand* GenerateSharedAtomicCasLoop(Emitter& context, Operand* wordOffset, int32_t id, Apply operation) {
    Operand* loop = OperandHelper::MakeLabel();
    context.MarkLabel(loop);
    Operand* old = context.Load(StorageKind::SharedMemory, id, {wordOffset});
    Operand* value = operation(old);
    Operand* swapped =
        context.Atomic(Instruction::AtomicCompareAndSwap, StorageKind::SharedMemory, id, {wordOffset}, {old, value});
    Operand* changed = context.ICompareNotEqual(swapped, old);
    context.BranchIfTrue(loop, changed);
    return old;
}

// The invocation's lane within its group of 32: hosts with wider subgroups run several guest
// groups side by side.
Operand* GenerateLoadSubgroupLaneId(Emitter& context, int32_t subgroupSize) {
    Operand* lane = context.LoadInput(IoVariable::SubgroupLaneId);
    return subgroupSize <= 32 ? lane : context.BitwiseAnd(lane, C(0x1F));
}

// The host lane of guest lane `index`: within the caller's group of 32 on wider subgroups.
Operand* GenerateSubgroupShuffleIndex(Emitter& context, Operand* index, int32_t subgroupSize) {
    if (subgroupSize <= 32) return index;
    Operand* lane = context.LoadInput(IoVariable::SubgroupLaneId);
    Operand* group = context.BitwiseAnd(lane, C(0x60));
    return context.BitwiseOr(group, index);
}

// Steps shared by Shuffle, ShuffleDown and ShuffleXor: the clamp and segment fields of the mask
// (argument 2) and the invocation's lane. Gives (lane, first lane of the segment, last valid lane).
struct ShuffleBounds {
    Operand* Lane;
    Operand* Low;
    Operand* High;
    Operand* SegmentMask;
};

ShuffleBounds GenerateShuffleBounds(Emitter& context, int32_t subgroupSize) {
    Operand* clamp = context.BitwiseAnd(Arg(2), C(0x1F));
    Operand* segment = context.ShiftRightU32(Arg(2), C(8));
    Operand* segmentMask = context.BitwiseAnd(segment, C(0x1F));
    Operand* lane = GenerateLoadSubgroupLaneId(context, subgroupSize);
    Operand* low = context.BitwiseAnd(lane, segmentMask);
    Operand* notMask = context.BitwiseNot(segmentMask);
    Operand* clampOutside = context.BitwiseAnd(clamp, notMask);
    Operand* high = context.BitwiseOr(clampOutside, low);
    return {lane, low, high, segmentMask};
}

// The shared tail: the valid flag goes to the out-argument (argument 3); an invalid source lane
// gives the caller's own value.
Function* FinishShuffle(Emitter& context, Operand* source, Operand* valid, int32_t subgroupSize, const char* name) {
    context.Copy(Arg(3), valid);
    Operand* index = GenerateSubgroupShuffleIndex(context, source, subgroupSize);
    Operand* shuffled = context.Shuffle(Arg(0), index);
    Operand* result = context.ConditionalSelect(valid, shuffled, Arg(0));
    context.Return(result);
    return context.MakeFunction(name, true, 3, 1);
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

Operand* HelperFunctionManager::GetBitOffset(HelperFunctionEmitter& context, Operand* byteOffset) {
    Operand* byteInWord = context.BitwiseAnd(byteOffset, C(3));
    return context.ShiftLeft(byteInWord, C(3));
}

// Arguments: 0 the double's low word, 1 its high word. Gives the float's bits, rounded to nearest
// even: finite doubles beyond the float range give the infinity of their sign, those below half the
// smallest denormal the zero of their sign; an infinity stays an infinity and a NaN becomes a quiet
// NaN of the same sign with the high bits of its payload.
Function* HelperFunctionManager::GenerateConvertDoubleToFloatFunction() {
    Emitter context;
    // The top 30 bits of the 52-bit mantissa, with a sticky bit 0 for the 22 bits below them.
    Operand* lowMantissa = context.BitwiseAnd(Arg(0), C(0x3FFFFF));
    Operand* t1 = context.ShiftRightU32(Arg(0), C(22));
    Operand* t2 = context.BitwiseAnd(Arg(1), C(0xFFFFF));
    Operand* t3 = context.ShiftLeft(t2, C(10));
    Operand* t4 = context.BitwiseOr(t1, t3);
    Operand* t5 = context.ConditionalSelect(lowMantissa, C(1), C(0));
    Operand* mantissa = context.BitwiseOr(t4, t5);
    Operand* t6 = context.ShiftRightU32(Arg(1), C(20));
    Operand* exponent = context.BitwiseAnd(t6, C(0x7FF));
    Operand* sign = context.ShiftRightS32(Arg(1), C(31));
    Operand* signBit = context.ShiftLeft(sign, C(31));

    Operand* notZero = OperandHelper::MakeLabel();
    Operand* nonZero = context.BitwiseOr(mantissa, exponent);
    context.BranchIfTrue(notZero, nonZero);
    context.Return(signBit);
    context.MarkLabel(notZero);

    // Infinity and NaN: the exponent field is all ones.
    Operand* finiteLabel = OperandHelper::MakeLabel();
    Operand* finite = context.ICompareNotEqual(exponent, C(0x7FF));
    context.BranchIfTrue(finiteLabel, finite);
    Operand* payload = context.ShiftRightU32(mantissa, C(7));
    Operand* quietNan = context.BitwiseOr(payload, C(0x7FC00000));
    Operand* special = context.ConditionalSelect(mantissa, quietNan, C(0x7F800000));
    Operand* signedSpecial = context.BitwiseOr(special, signBit);
    context.Return(signedSpecial);
    context.MarkLabel(finiteLabel);

    // The float's biased exponent minus one: the implicit bit adds the one back when the mantissa
    // is added to the shifted exponent. Below -24 even rounding up gives no denormal bit.
    Operand* withImplicit = context.BitwiseOr(mantissa, C(0x40000000));
    Operand* floatExponent = context.ISubtract(exponent, C(0x381));
    Operand* roundsToZero = OperandHelper::MakeLabel();
    Operand* tiny = context.ICompareLess(floatExponent, C(-24));
    context.BranchIfFalse(roundsToZero, tiny);
    context.Return(signBit);
    context.MarkLabel(roundsToZero);

    // Round to nearest even at bit `shift`: 7 for a normal result, more for a denormal one.
    Operand* below = context.ISubtract(C(0), floatExponent);
    Operand* denormalShift = context.IMaximumS32(below, C(0));
    Operand* shift = context.IAdd(denormalShift, C(7));
    Operand* halfShift = context.ISubtract(shift, C(1));
    Operand* half = context.ShiftLeft(C(1), halfShift);
    Operand* unit = context.ShiftLeft(half, C(1));
    Operand* lostMask = context.ISubtract(unit, C(1));
    Operand* lost = context.BitwiseAnd(withImplicit, lostMask);
    Operand* notTie = context.BitwiseExclusiveOr(lost, half);
    Operand* t7 = context.IAdd(withImplicit, half);
    Operand* t8 = context.ShiftRightU32(t7, shift);
    Operand* keep = context.ConditionalSelect(notTie, C(0xFFFFFFFFu), C(0xFFFFFFFEu));
    Operand* rounded = context.BitwiseAnd(t8, keep);
    Operand* exponentField = context.IMaximumS32(floatExponent, C(0));
    Operand* t9 = context.ShiftLeft(exponentField, C(23));
    Operand* t10 = context.IAdd(rounded, t9);
    // Above the largest float: infinity. A carry out of the largest exponent gives it by itself.
    Operand* overflow = context.ICompareGreater(floatExponent, C(253));
    Operand* magnitude = context.ConditionalSelect(overflow, C(0x7F800000), t10);
    Operand* result = context.IAdd(magnitude, signBit);
    context.Return(result);
    return context.MakeFunction("ConvertDoubleToFloat", true, 2, 0);
}

// Argument 0: the float's bits. Writes the equal double's low word to argument 1 and its high word
// to argument 2; a NaN comes out quiet, as the host's own conversion gives it.
Function* HelperFunctionManager::GenerateConvertFloatToDoubleFunction() {
    Emitter context;
    Operand* mantissa = context.BitwiseAnd(Arg(0), C(0x7FFFFF));
    Operand* t1 = context.ShiftRightU32(Arg(0), C(23));
    Operand* exponent = context.BitwiseAnd(t1, C(0xFF));
    Operand* sign = context.ShiftRightS32(Arg(0), C(31));
    Operand* finite = context.ICompareNotEqual(exponent, C(0xFF));
    Operand* exponentNotZero = context.ICompareNotEqual(exponent, C(0));
    Operand* e1 = context.IAdd(exponent, C(0x380));

    // Zero and denormals: the denormal's highest set bit becomes the implicit bit.
    Operand* highBit = context.FindMSBU32(mantissa);
    Operand* normalize = context.ISubtract(C(23), highBit);
    Operand* shifted = context.ShiftLeft(mantissa, normalize);
    Operand* denormalMantissa = context.BitwiseAnd(shifted, C(0x7FFFFF));
    Operand* denormalExponent = context.ISubtract(C(0x381), normalize);
    Operand* zeroOrDenormalExponent = context.ConditionalSelect(mantissa, denormalExponent, C(0));
    // A signalling NaN is made quiet; an infinity keeps its zero mantissa.
    Operand* quietBit = context.ConditionalSelect(mantissa, C(0x400000), C(0));
    Operand* quieted = context.BitwiseOr(mantissa, quietBit);
    Operand* specialMantissa = context.ConditionalSelect(finite, mantissa, quieted);

    Operand* e2 = context.ConditionalSelect(finite, e1, C(0x7FF));
    Operand* e3 = context.ConditionalSelect(exponentNotZero, e2, zeroOrDenormalExponent);
    Operand* m2 = context.ConditionalSelect(exponentNotZero, specialMantissa, denormalMantissa);
    Operand* low = context.ShiftLeft(m2, C(29));
    Operand* t3 = context.ShiftRightU32(m2, C(3));
    Operand* t4 = context.ShiftLeft(e3, C(20));
    Operand* t5 = context.IAdd(t3, t4);
    Operand* t6 = context.ShiftLeft(sign, C(31));
    Operand* high = context.IAdd(t5, t6);
    context.Copy(Arg(1), low);
    context.Copy(Arg(2), high);
    context.Return();
    return context.MakeFunction("ConvertFloatToDouble", false, 1, 2);
}

// Arguments: 0 the word offset, 1 the value. Gives the word's old value.
Function* HelperFunctionManager::GenerateSharedAtomicSigned(int32_t id, bool isMax) {
    Emitter context;
    Operand* old = GenerateSharedAtomicCasLoop(context, Arg(0), id, [&](Operand* value) {
        return isMax ? context.IMaximumS32(value, Arg(1)) : context.IMinimumS32(value, Arg(1));
    });
    context.Return(old);
    return context.MakeFunction(std::string("SharedAtomic") + (isMax ? "Max" : "Min") + "_" + std::to_string(id),
                                true, 2, 0);
}

// Arguments: 0 the byte offset, 1 the value, whose low `bitSize` bits are stored.
Function* HelperFunctionManager::GenerateSharedStore(int32_t id, int32_t bitSize) {
    Emitter context;
    Operand* word = context.ShiftRightU32(Arg(0), C(2));
    Operand* bit = GetBitOffset(context, Arg(0));
    GenerateSharedAtomicCasLoop(context, word, id, [&](Operand* value) {
        return context.BitfieldInsert(value, Arg(1), bit, C(bitSize));
    });
    context.Return();
    return context.MakeFunction("SharedStore" + std::to_string(bitSize) + "_" + std::to_string(id), false, 2, 0);
}

// Arguments: 0 the value, 1 the source lane, 2 the guest's clamp and segment mask; out 3 the valid flag.
Function* HelperFunctionManager::GenerateShuffle(int32_t subgroupSize) {
    Emitter context;
    const ShuffleBounds bounds = GenerateShuffleBounds(context, subgroupSize);
    Operand* notMask = context.BitwiseNot(bounds.SegmentMask);
    Operand* inSegment = context.BitwiseAnd(Arg(1), notMask);
    Operand* source = context.BitwiseOr(inSegment, bounds.Low);
    Operand* valid = context.ICompareLessOrEqualUnsigned(source, bounds.High);
    return FinishShuffle(context, source, valid, subgroupSize, "Shuffle");
}

Function* HelperFunctionManager::GenerateShuffleDown(int32_t subgroupSize) {
    Emitter context;
    const ShuffleBounds bounds = GenerateShuffleBounds(context, subgroupSize);
    Operand* source = context.IAdd(bounds.Lane, Arg(1));
    Operand* valid = context.ICompareLessOrEqualUnsigned(source, bounds.High);
    return FinishShuffle(context, source, valid, subgroupSize, "ShuffleDown");
}

Function* HelperFunctionManager::GenerateShuffleXor(int32_t subgroupSize) {
    Emitter context;
    const ShuffleBounds bounds = GenerateShuffleBounds(context, subgroupSize);
    Operand* source = context.BitwiseExclusiveOr(bounds.Lane, Arg(1));
    Operand* valid = context.ICompareLessOrEqualUnsigned(source, bounds.High);
    return FinishShuffle(context, source, valid, subgroupSize, "ShuffleXor");
}

// The clamp field of the mask is not read: a lane below the segment's first lane is invalid.
Function* HelperFunctionManager::GenerateShuffleUp(int32_t subgroupSize) {
    Emitter context;
    Operand* segment = context.ShiftRightU32(Arg(2), C(8));
    Operand* segmentMask = context.BitwiseAnd(segment, C(0x1F));
    Operand* lane = GenerateLoadSubgroupLaneId(context, subgroupSize);
    Operand* low = context.BitwiseAnd(lane, segmentMask);
    Operand* source = context.ISubtract(lane, Arg(1));
    Operand* valid = context.ICompareGreaterOrEqual(source, low);
    return FinishShuffle(context, source, valid, subgroupSize, "ShuffleUp");
}

// Entry 0 of the render-scale array is never used; vertex shaders' entries follow the fragment ones.
Operand* HelperFunctionManager::GetScaleIndex(HelperFunctionEmitter& context, Operand* scaleIndex) const {
    if (stage_ == ShaderStage::Vertex) {
        Operand* fragmentCount = context.Load(StorageKind::ConstantBuffer, 0, {C(4)});
        Operand* index = context.IAdd(scaleIndex, fragmentCount);
        return context.IAdd(C(1), index);
    }
    return context.IAdd(C(1), scaleIndex);
}

// Arguments: 0 the integer coordinate, 1 the scale index, 2 (fragment stage only) the axis.
Function* HelperFunctionManager::GenerateTexelFetchScaleFunction() const {
    Emitter context;
    Operand* index = GetScaleIndex(context, Arg(1));
    Operand* scale = context.Load(StorageKind::ConstantBuffer, 0, {C(5), index});
    Operand* scaled = OperandHelper::MakeLabel();
    Operand* isOne = context.FPCompareEqual(scale, OperandHelper::MakeFloatConstant(1.0f));
    context.BranchIfFalse(scaled, isOne);
    context.Return(Arg(0));
    context.MarkLabel(scaled);
    const bool fragment = stage_ == ShaderStage::Fragment;
    if (fragment) {
        Operand* positive = OperandHelper::MakeLabel();
        Operand* negative = context.FPCompareLess(scale, OperandHelper::MakeFloatConstant(0.0f));
        context.BranchIfFalse(positive, negative);
        Operand* magnitude = context.FPNegate(scale);
        Operand* coordinate = context.IConvertS32ToFP32(Arg(0));
        Operand* product = context.FPMultiply(coordinate, magnitude);
        Operand* fragmentX = context.LoadInput(IoVariable::FragmentCoord, 0);
        Operand* fragmentY = context.LoadInput(IoVariable::FragmentCoord, 1);
        Operand* fragmentCoord = context.ConditionalSelect(Arg(2), fragmentY, fragmentX);
        Operand* within = context.FPModulo(fragmentCoord, magnitude);
        Operand* sum = context.FPAdd(product, within);
        context.Return(context.FP32ConvertToS32(sum));
        context.MarkLabel(positive);
    }
    Operand* coordinate = context.IConvertS32ToFP32(Arg(0));
    Operand* product = context.FPMultiply(coordinate, scale);
    context.Return(context.FP32ConvertToS32(product));
    return context.MakeFunction("TexelFetchScale", true, fragment ? 3 : 2, 0);
}

// Arguments: 0 the size, 1 the scale index.
Function* HelperFunctionManager::GenerateTextureSizeUnscaleFunction() const {
    Emitter context;
    Operand* index = GetScaleIndex(context, Arg(1));
    Operand* signedScale = context.Load(StorageKind::ConstantBuffer, 0, {C(5), index});
    Operand* scale = context.FPAbsolute(signedScale);
    Operand* scaled = OperandHelper::MakeLabel();
    Operand* isOne = context.FPCompareEqual(scale, OperandHelper::MakeFloatConstant(1.0f));
    context.BranchIfFalse(scaled, isOne);
    context.Return(Arg(0));
    context.MarkLabel(scaled);
    Operand* size = context.IConvertS32ToFP32(Arg(0));
    Operand* quotient = context.FPDivide(size, scale);
    context.Return(context.FP32ConvertToS32(quotient));
    return context.MakeFunction("TextureSizeUnscale", true, 2, 0);
}

}  // namespace Kovrin::Graphics::Shader::Translation
