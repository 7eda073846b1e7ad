/*
 * Turns nodes of the structured tree into SPIR-V values of a requested type and keeps the labels
 * that open SPIR-V blocks. A request through Get either generates an operation or reads a
 * constant, local, argument or undefined operand; values whose type differs from the wanted one
 * pass through BitcastIfNeeded. StartFunction empties the tables of locals and arguments, which
 * must be filled again before a body reads them. Block states outlive that reset because they are
 * keyed by the block itself.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"

#include <cstring>

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Kovrin.Graphics.Shader/EnumNames.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstComment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::OperandType;
using StructuredIr::AstBlock;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;
using Translation::AggregateType;

namespace {

constexpr EnumName kElementTypeNames[] = {
    {0, "Invalid"}, {1, "Void"}, {2, "Bool"}, {3, "FP32"}, {4, "FP64"}, {5, "S32"}, {6, "U32"},
};
// The keys are the vector bits in their place within the type value, not shifted down, so they
// match a lookup masked with 0x300.
constexpr EnumName kVectorNames[] = {{0, ""}, {0x100, "Vector2"}, {0x200, "Vector3"}, {0x300, "Vector4"}};

[[noreturn]] void ThrowInvalidOperandType(OperandType type) {
    throw ArgumentException("Invalid operand type \"" + IntermediateRepresentation::GetName(type) + "\".");
}

}  // namespace

std::string AggregateTypeName(AggregateType type) {
    const auto bits = static_cast<uint32_t>(type);
    // Values with unknown high bits or an element number above 6 have no name and are printed as a
    // decimal number.
    if ((bits & ~0x7FFu) != 0 || (bits & 0xFFu) > 6) {
        return std::to_string(bits);
    }
    std::string name;
    auto append = [&name](const std::string& part) {
        if (!part.empty()) {
            name += name.empty() ? part : ", " + part;
        }
    };
    if ((bits & 0x400u) != 0) {
        append("Array");
    }
    append(EnumValueName(bits & 0x300u, kVectorNames));
    // The element part is left out when it is zero and another part was named. So 0x503 gives
    // "Array, Vector2, FP32", 0x100 gives "Vector2", and 0 gives "Invalid".
    if ((bits & 0xFFu) != 0 || name.empty()) {
        append(EnumValueName(bits & 0xFFu, kElementTypeNames));
    }
    return name;
}

SpvInstruction* CodeGenContext::BlockState::GetLabel(CodeGenContext& context, int index) {
    // Fills every gap up to the index: asking an empty state for label 2 makes labels 0, 1 and 2.
    // A branch can thus name a label before the block reaches that entry, and the later entry
    // places the same instruction.
    while (static_cast<int>(Labels.size()) <= index) {
        Labels.push_back(context.NewLabel());
    }
    return Labels[static_cast<size_t>(index)];
}

// The program info is held by reference and not copied, so it must outlive this context.
CodeGenContext::CodeGenContext(StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters,
                               Spv::Generator::GeneratorPool<SpvInstruction>* instructionPool,
                               Spv::Generator::GeneratorPool<LiteralInteger>* literalPool)
    : Module(0x00010300, instructionPool, literalPool),
      Info(info),
      AttributeUsage(parameters.AttributeUsage),
      Definitions(parameters.Definitions),
      Properties(parameters.Properties),
      HostCapabilities(parameters.HostCapabilities),
      Logger(parameters.Logger),
      HostApi(parameters.HostApi) {}

void CodeGenContext::StartFunction(bool isMainFunction) {
    IsMainFunction = isMainFunction;
    MayHaveReturned = false;
    // Arguments are keyed by index alone, so an entry left from the previous function would be
    // taken for this function's argument of the same number.
    Locals.clear();
    Arguments.clear();
}

CodeGenContext::BlockState& CodeGenContext::GetBlockStateLazy(const AstBlock* block) {
    // The first request creates an empty state. The returned reference stays valid when other
    // blocks are added later, as unordered_map does not move its elements.
    return BlockStates[block];
}

void CodeGenContext::PlaceLabel(SpvInstruction* label) {
    AddLabel(label);
    _terminated = false;
}

void CodeGenContext::EnterBlock(AstBlock* block) {
    CurrentBlock = block;
    BlockState& state = GetBlockStateLazy(block);
    // The count is read before it is raised: the first entry places label 0, a return to the block
    // after nested code places label 1. No branch is emitted here, so the preceding SPIR-V block
    // must already have its terminator.
    const int index = state.EntryCount++;
    PlaceLabel(state.GetLabel(*this, index));
}

SpvInstruction* CodeGenContext::NewBlock() {
    SpvInstruction* label = NewLabel();
    // The branch must come before the label, because SPIR-V requires a block to end with a
    // terminator before the next one opens.
    Branch(label);
    PlaceLabel(label);
    return label;
}

std::vector<SpvInstruction*> CodeGenContext::GetMainInterface() const {
    std::vector<SpvInstruction*> interface;
    for (const IoVariableMap* map : {&Inputs, &Outputs, &InputsPerPatch, &OutputsPerPatch}) {
        for (const auto& entry : *map) {
            interface.push_back(entry.Value);
        }
    }
    // Only the variable goes into the interface; the location paired with it is not needed there.
    for (const auto& [variable, location] : IndexedInputLocations) {
        interface.push_back(variable);
    }
    return interface;
}

SpvInstruction* CodeGenContext::Get(AggregateType type, IAstNode* node) {
    if (AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
        // Nothing is cached: asking twice for the same operation node generates its instructions
        // twice.
        const OperationResult result = Instructions::Generate(*this, operation);
        if (result.Value == nullptr) {
            // A statement (a store, a call of a function without a value) read as a value.
            throw InvalidOperationException("Operation " + IntermediateRepresentation::GetName(operation->Inst) +
                                            " has no value.");
        }
        return BitcastIfNeeded(type, result.Type, result.Value);
    }
    if (const AstOperand* operand = StructuredIr::As<AstOperand>(node)) {
        switch (operand->Type) {
            case OperandType::Argument: return GetArgument(type, operand);
            // A constant is built directly in the wanted type, so it needs no conversion
            // instruction.
            case OperandType::Constant: return GetConstant(type, operand);
            case OperandType::LocalVariable: return GetLocal(type, operand);
            case OperandType::Undefined: return GetUndefined(type);
            default: ThrowInvalidOperandType(operand->Type);
        }
    }
    throw NotImplementedException(StructuredIr::NodeClassName(node));
}

SpvInstruction* CodeGenContext::GetWithType(IAstNode* node, AggregateType& type) {
    if (AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
        const OperationResult result = Instructions::Generate(*this, operation);
        type = result.Type;
        return result.Value;
    }
    if (const AstOperand* operand = StructuredIr::As<AstOperand>(node)) {
        // Only locals are accepted among operands; constants, arguments and undefined values raise
        // ArgumentException.
        if (operand->Type != OperandType::LocalVariable) {
            ThrowInvalidOperandType(operand->Type);
        }
        // Passing the variable's own type on to GetLocal makes its conversion step return the
        // loaded value as it is.
        type = operand->VarType;
        return GetLocal(type, operand);
    }
    throw NotImplementedException(StructuredIr::NodeClassName(node));
}

SpvInstruction* CodeGenContext::GetUndefined(AggregateType type) {
    switch (type) {
        // Undefined values become zero or false, which keeps the result predictable. Booleans need
        // their own instruction because OpConstant covers numeric types only, and the FP64 literal
        // is a double so that its width matches the type.
        case AggregateType::Bool: return ConstantFalse(TypeBool());
        case AggregateType::FP32: return Constant(TypeFP32(), LiteralInteger::From(0.0f));
        case AggregateType::FP64: return Constant(TypeFP64(), LiteralInteger::From(0.0));
        default: break;
    }
    // A vector or array cannot be an OpConstant: its undefined value is the null constant.
    if ((type & (AggregateType::ElementCountMask | AggregateType::Array)) != AggregateType::Invalid) {
        return ConstantNull(GetType(type));
    }
    return Constant(GetType(type), LiteralInteger::From(0));
}

SpvInstruction* CodeGenContext::GetConstant(AggregateType type, const AstOperand* operand) {
    const int32_t value = operand->Value;
    switch (type) {
        case AggregateType::Bool: {
            SpvInstruction* boolType = TypeBool();
            return value != 0 ? ConstantTrue(boolType) : ConstantFalse(boolType);
        }
        case AggregateType::FP32: {
            SpvInstruction* floatType = TypeFP32();
            float bits;
            // The operand holds raw bits, so they are copied rather than converted: 0x3F800000
            // becomes 1.0f, where a cast would give 1065353216.0f.
            std::memcpy(&bits, &value, sizeof(bits));
            return Constant(floatType, LiteralInteger::From(bits));
        }
        case AggregateType::FP64: {
            SpvInstruction* doubleType = TypeFP64();
            float bits;
            std::memcpy(&bits, &value, sizeof(bits));
            // The 32 bits are read as a float and then widened by value, so 0x3F800000 gives 1.0
            // as a double.
            return Constant(doubleType, LiteralInteger::From(static_cast<double>(bits)));
        }
        case AggregateType::S32: {
            SpvInstruction* intType = TypeS32();
            return Constant(intType, LiteralInteger::From(value));
        }
        case AggregateType::U32: {
            SpvInstruction* uintType = TypeU32();
            return Constant(uintType, LiteralInteger::From(static_cast<uint32_t>(value)));
        }
        default: throw ArgumentException("Invalid type \"" + AggregateTypeName(type) + "\".");
    }
}

SpvInstruction* CodeGenContext::GetLocal(AggregateType type, const AstOperand* operand) {
    const AggregateType ownType = operand->VarType;
    // A local without a declared variable raises std::out_of_range. The load uses the variable's
    // own type, since OpLoad must match the type pointed to, and the conversion follows.
    SpvInstruction* variable = Locals.at(operand);
    SpvInstruction* value = Load(GetType(ownType), variable);
    return BitcastIfNeeded(type, ownType, value);
}

SpvInstruction* CodeGenContext::GetArgument(AggregateType type, const AstOperand* operand) {
    const AggregateType ownType = operand->VarType;
    // For an argument the operand's value is its index. The entry is a pointer that is loaded
    // from, not the value itself.
    SpvInstruction* parameter = Arguments.at(operand->Value);
    SpvInstruction* value = Load(GetType(ownType), parameter);
    return BitcastIfNeeded(type, ownType, value);
}

SpvInstruction* CodeGenContext::GetType(AggregateType type, int length) {
    if ((type & AggregateType::Array) != AggregateType::Invalid) {
        // The array flag is removed before the recursion, so the length applies to the array
        // alone: an array of Vector4 FP32 with length 8 is eight four-component vectors.
        SpvInstruction* element = GetType(type & ~AggregateType::Array, 1);
        if (length <= 0) {
            return TypeRuntimeArray(element);
        }
        return TypeArray(element, Constant(TypeU32(), LiteralInteger::From(length)));
    }
    if ((type & AggregateType::ElementCountMask) != AggregateType::Invalid) {
        // The vector bits hold the component count less one: 0x100 gives 1 + 1 = 2 and 0x300 gives
        // 3 + 1 = 4.
        const int count = static_cast<int>((static_cast<uint32_t>(type & AggregateType::ElementCountMask) >> 8) + 1);
        return TypeVector(GetType(type & ~AggregateType::ElementCountMask, 1), LiteralInteger::From(count));
    }
    switch (type & AggregateType::ElementTypeMask) {
        case AggregateType::Void: return TypeVoid();
        case AggregateType::Bool: return TypeBool();
        case AggregateType::FP32: return TypeFP32();
        case AggregateType::FP64: return TypeFP64();
        case AggregateType::S32: return TypeS32();
        case AggregateType::U32: return TypeU32();
        default: throw ArgumentException("Invalid attribute type \"" + AggregateTypeName(type) + "\".");
    }
}

SpvInstruction* CodeGenContext::BitcastIfNeeded(AggregateType wantedType, AggregateType ownType, SpvInstruction* value) {
    if (wantedType == ownType) {
        return value;
    }
    if (wantedType == AggregateType::Bool) {
        SpvInstruction* boolType = TypeBool();
        // Going through S32 turns this into a test for any set bit, so a float -0.0 becomes true.
        // An S32 value comes back from the inner call unchanged.
        SpvInstruction* asInteger = BitcastIfNeeded(AggregateType::S32, ownType, value);
        return INotEqual(boolType, asInteger, ConstantS32(0));
    }
    if (ownType == AggregateType::Bool) {
        // OpBitcast does not accept booleans, so a selection makes the integer first. Creating
        // both constants in separate statements also fixes their order, which C++ leaves open for
        // call arguments.
        SpvInstruction* allOnes = ConstantS32(-1);
        SpvInstruction* zero = ConstantS32(0);
        SpvInstruction* asInteger = Select(TypeS32(), value, allOnes, zero);
        return wantedType == AggregateType::S32 ? asInteger : Bitcast(GetType(wantedType), asInteger);
    }
    // OpBitcast needs the same total number of bits on both sides, so callers must pair types of
    // equal width, such as FP32 with U32.
    return Bitcast(GetType(wantedType), value);
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
