// Loads, stores and atomics: every storage kind that reaches the back end goes through one pointer
// builder, GetStoragePointer.

#include <stdexcept>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/InstructionRows.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/IoMap.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using Spv::Generator::Module;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IoDefinition;
using Translation::AggregateType;

namespace {

using AtomicEmitter = SpvInstruction* (Module::*)(SpvInstruction*, SpvInstruction*, SpvInstruction*, SpvInstruction*,
                                                  SpvInstruction*);

// Fetches a source whose value must be known while the code is generated, because it selects a
// variable, a definition or a struct field. Anything but a constant operand throws, and `ordinal`
// only words the message.
const AstOperand* ConstantSource(const AstOperation* operation, int index, const char* ordinal) {
    const AstOperand* operand = StructuredIr::As<AstOperand>(operation->GetSource(index));
    if (operand == nullptr || operand->Type != OperandType::Constant) {
        throw InvalidOperationException(std::string(ordinal) + " input of " +
                                        IntermediateRepresentation::GetName(operation->Inst) + " with " +
                                        IntermediateRepresentation::GetName(operation->StorageKind) +
                                        " storage must be a constant operand.");
    }
    return operand;
}

// Keeps only the bits under ElementTypeMask, so a vector or array type is reduced to the scalar
// type that a fully indexed access reads or writes.
AggregateType ElementOf(AggregateType type) { return type & AggregateType::ElementTypeMask; }

// The pointer to the element an access operation addresses (the variable itself when it has no
// index operand), and the element's scalar type in `elementType`.
SpvInstruction* GetStoragePointer(CodeGenContext& context, AstOperation* operation, AggregateType& elementType) {
    const StorageKind kind = operation->StorageKind;
    SpvInstruction* base = nullptr;
    // Both buffer kinds keep this class, while the other cases replace it. SPIR-V requires the
    // pointer type of an access chain to have the storage class of its base, so the two must be
    // chosen together.
    Spv::StorageClass storageClass = Spv::StorageClass::Uniform;
    // The first source that goes into the access chain. Source 0 selects the variable and is never
    // an index; inputs and outputs move this further when location or component also goes into
    // selecting the variable.
    int firstIndex = 1;
    // Set for Position, PointSize and ClipDistance when they are members of a gl_PerVertex block.
    IoVariable perVertexMember = IoVariable::Invalid;

    switch (kind) {
        case StorageKind::ConstantBuffer:
        case StorageKind::StorageBuffer: {
            const int32_t binding = ConstantSource(operation, 0, "First")->Value;
            // The field index is used twice: here it finds the field's type, and as source 1 it is
            // also the first index of the chain. A storage buffer load with sources binding,
            // field, element yields the indexes field and element.
            const int32_t fieldIndex = ConstantSource(operation, 1, "Second")->Value;
            const bool isStorage = kind == StorageKind::StorageBuffer;
            const auto& definition = isStorage ? context.Properties.StorageBuffers.At(binding)
                                               : context.Properties.ConstantBuffers.At(binding);
            elementType = ElementOf(definition.Type.Fields.at(static_cast<size_t>(fieldIndex)).Type);
            base = isStorage ? context.StorageBuffers.At(binding) : context.ConstantBuffers.At(binding);
            break;
        }
        case StorageKind::LocalMemory:
        case StorageKind::SharedMemory: {
            const int32_t id = ConstantSource(operation, 0, "First")->Value;
            const bool isLocal = kind == StorageKind::LocalMemory;
            const auto& definition =
                isLocal ? context.Properties.LocalMemories.At(id) : context.Properties.SharedMemories.At(id);
            elementType = ElementOf(definition.Type);
            base = isLocal ? context.LocalMemories.At(id) : context.SharedMemories.At(id);
            storageClass = isLocal ? Spv::StorageClass::Private : Spv::StorageClass::Workgroup;
            break;
        }
        case StorageKind::Input:
        case StorageKind::InputPerPatch:
        case StorageKind::Output:
        case StorageKind::OutputPerPatch: {
            IoVariable variable = static_cast<IoVariable>(ConstantSource(operation, 0, "First")->Value);
            const bool isOutput = kind == StorageKind::Output || kind == StorageKind::OutputPerPatch;
            const bool isPerPatch = kind == StorageKind::InputPerPatch || kind == StorageKind::OutputPerPatch;
            const auto& definitions = context.Definitions;
            int32_t location = 0;
            int32_t component = 0;
            if (definitions.HasPerLocationInputOrOutput(variable, isOutput, isPerPatch)) {
                // For a variable split by location, the location becomes part of the lookup key,
                // so it must be constant and is left out of the indexes.
                location = ConstantSource(operation, 1, "Second")->Value;
                firstIndex = 2;
                if (operation->SourcesCount() > 2) {
                    const AstOperand* third = StructuredIr::As<AstOperand>(operation->GetSource(2));
                    // A component gets a variable of its own only when transform feedback reports
                    // a component count of 1 for it. Loading sources variable, location 2,
                    // component 3 then looks up location 2, component 3, and leaves no index. In
                    // other cases component stays 0 in the key and the third source remains an
                    // ordinary index.
                    if (third != nullptr && third->Type == OperandType::Constant &&
                        variable == IoVariable::UserDefined && definitions.HasTransformFeedbackOutputs(isOutput) &&
                        definitions.GetTransformFeedbackOutputComponents(location, third->Value) == 1) {
                        component = third->Value;
                        firstIndex = 3;
                    }
                }
            }
            if (variable == IoVariable::UserDefined) {
                elementType = definitions.GetUserDefinedType(location, isOutput, isPerPatch);
            } else if (variable == IoVariable::FragmentOutputColor) {
                elementType = definitions.GetFragmentOutputColorType(location);
            } else {
                // The type is read before `variable` may be replaced by Position below; reading it
                // afterwards would give PointSize or ClipDistance the type of Position.
                elementType = IoMap::GetSpirvBuiltIn(variable).second;
                if (!isPerPatch && IoMap::IsPerVertexBlockMember(variable) &&
                    IoMap::HasPerVertexBlock(context.Stage(), isOutput)) {
                    perVertexMember = variable;
                    variable = IoVariable::Position;  // the block is registered under Position
                }
            }
            elementType = ElementOf(elementType);
            // When IndexedInputs is set, user-defined inputs that aren't per patch are addressed
            // in that one variable instead of in the Inputs map, and its class is Private rather
            // than Input.
            if (!isOutput && !isPerPatch && variable == IoVariable::UserDefined && context.IndexedInputs != nullptr) {
                base = context.IndexedInputs;
                storageClass = Spv::StorageClass::Private;
            } else {
                // The key has to equal the one the variable was registered under, including the
                // storage kind and the zeros used for a location or component that doesn't apply.
                const IoDefinition key{kind, variable, location, component};
                const IoVariableMap& map = isPerPatch ? (isOutput ? context.OutputsPerPatch : context.InputsPerPatch)
                                                      : (isOutput ? context.Outputs : context.Inputs);
                base = map.At(key);
                storageClass = isOutput ? Spv::StorageClass::Output : Spv::StorageClass::Input;
            }
            break;
        }
        default:
            throw InvalidOperationException("Invalid storage kind " + IntermediateRepresentation::GetName(kind) + ".");
    }

    int lastIndex = operation->SourcesCount() - 1;
    // Stores and atomics carry their value as the last source, which must not be taken for an
    // index. A store with sources binding, field, element, value has lastIndex 3, reduced to 2.
    const bool takesValue = InstructionExtensions::Op(operation->Inst) == Instruction::Store ||
                            InstructionExtensions::IsAtomic(operation->Inst);
    if (takesValue) {
        --lastIndex;
    }

    if (perVertexMember != IoVariable::Invalid) {
        std::vector<SpvInstruction*> elements;
        int source = firstIndex;
        const int field = IoMap::GetPerVertexStructFieldIndex(perVertexMember);
        // In an arrayed block the vertex index comes before the struct field, so it is taken from
        // the sources first. Position with vertex 2 and component 1 becomes the indexes 2, field,
        // 1; without the array it is field, then component.
        if (IoMap::IsPerVertexArrayBuiltIn(kind, context.Stage())) {
            elements.push_back(context.Get(AggregateType::S32, operation->GetSource(source++)));
        }
        // SPIR-V accepts only a constant as an index into a struct, so the field number is emitted
        // as one rather than computed.
        elements.push_back(context.ConstantS32(field));
        for (; source <= lastIndex; ++source) {
            elements.push_back(context.Get(AggregateType::S32, operation->GetSource(source)));
        }
        SpvInstruction* pointerType = context.TypePointer(storageClass, context.GetType(elementType));
        return context.AccessChain(pointerType, base, elements);
    }

    // Compare-and-swap ends in two values, comparator and new value. The first was taken off with
    // the other atomics above, and this removes the second.
    if (InstructionExtensions::Op(operation->Inst) == Instruction::AtomicCompareAndSwap) {
        --lastIndex;
    }
    std::vector<SpvInstruction*> indexes;
    for (int source = firstIndex; source <= lastIndex; ++source) {
        indexes.push_back(context.Get(AggregateType::S32, operation->GetSource(source)));
    }
    // With no index left, the variable itself is the target and its own pointer serves, so no
    // access chain is emitted.
    if (indexes.empty()) {
        return base;
    }
    SpvInstruction* pointerType = context.TypePointer(storageClass, context.GetType(elementType));
    // Up to three indexes are passed as separate arguments and longer lists as a vector; the order
    // of the indexes is the same in each case.
    switch (indexes.size()) {
        case 1: return context.AccessChain(pointerType, base, indexes[0]);
        case 2: return context.AccessChain(pointerType, base, indexes[0], indexes[1]);
        case 3: return context.AccessChain(pointerType, base, indexes[0], indexes[1], indexes[2]);
        default: return context.AccessChain(pointerType, base, indexes);
    }
}

// Shared body of load and store. Both use the scalar type found with the pointer: a store converts
// its last source to it before writing, and a load returns it as the type of the result.
OperationResult GenerateLoadOrStore(CodeGenContext& context, AstOperation* operation, bool isStore) {
    AggregateType elementType = AggregateType::Invalid;
    SpvInstruction* pointer = GetStoragePointer(context, operation, elementType);
    if (isStore) {
        SpvInstruction* value = context.Get(elementType, operation->GetSource(operation->SourcesCount() - 1));
        context.Store(pointer, value);
        return OperationResult::Invalid();
    }
    return {context.Load(context.GetType(elementType), pointer), elementType};
}

// Builds pointer and value in the same way as a store, then calls the SPIR-V instruction passed as
// a member pointer. SPIR-V atomics return the value held before the operation, so unlike a store
// this has a result, of the element's type.
OperationResult GenerateAtomicMemoryBinary(CodeGenContext& context, AstOperation* operation, AtomicEmitter emitter) {
    AggregateType elementType = AggregateType::Invalid;
    SpvInstruction* pointer = GetStoragePointer(context, operation, elementType);
    SpvInstruction* value = context.Get(elementType, operation->GetSource(operation->SourcesCount() - 1));
    // In SPIR-V, scope 1 is Device and semantics 0 is None: the operation is atomic across the
    // device but doesn't order other memory accesses. Both operands must be ids of constants, not
    // literals.
    SpvInstruction* scope = context.ConstantU32(1);
    SpvInstruction* semantics = context.ConstantU32(0);
    SpvInstruction* resultType = context.GetType(elementType);
    return {(context.*emitter)(resultType, pointer, scope, semantics, value), elementType};
}

}  // namespace

namespace Rows {

OperationResult GenerateLoad(CodeGenContext& context, AstOperation* operation) {
    return GenerateLoadOrStore(context, operation, false);
}

OperationResult GenerateStore(CodeGenContext& context, AstOperation* operation) {
    return GenerateLoadOrStore(context, operation, true);
}

// The last two sources are comparator and new value, in that order. With four sources the
// comparator is source 2 and the new value source 3, leaving source 1 as the only index.
OperationResult GenerateAtomicCompareAndSwap(CodeGenContext& context, AstOperation* operation) {
    AggregateType elementType = AggregateType::Invalid;
    SpvInstruction* pointer = GetStoragePointer(context, operation, elementType);
    const int count = operation->SourcesCount();
    SpvInstruction* comparator = context.Get(elementType, operation->GetSource(count - 2));
    SpvInstruction* value = context.Get(elementType, operation->GetSource(count - 1));
    SpvInstruction* scope = context.ConstantU32(1);
    SpvInstruction* semantics = context.ConstantU32(0);
    SpvInstruction* resultType = context.GetType(elementType);
    // SPIR-V takes the new value before the comparator, the reverse of the source order. The
    // semantics are passed twice, once for the equal and once for the unequal outcome.
    return {context.AtomicCompareExchange(resultType, pointer, scope, semantics, semantics, value, comparator),
            elementType};
}

// Defines one generator per atomic that differs only in the module method it passes on. Signedness
// lies in that method, as with AtomicSMin and AtomicUMin, since the shared body treats the
// operands alike.
#define FW_ATOMIC_ROW(Name, Emitter)                                                   \
    OperationResult Generate##Name(CodeGenContext& context, AstOperation* operation) { \
        return GenerateAtomicMemoryBinary(context, operation, &Module::Emitter);       \
    }
FW_ATOMIC_ROW(AtomicAdd, AtomicIAdd)
FW_ATOMIC_ROW(AtomicAnd, AtomicAnd)
FW_ATOMIC_ROW(AtomicMinS32, AtomicSMin)
FW_ATOMIC_ROW(AtomicMinU32, AtomicUMin)
FW_ATOMIC_ROW(AtomicMaxS32, AtomicSMax)
FW_ATOMIC_ROW(AtomicMaxU32, AtomicUMax)
FW_ATOMIC_ROW(AtomicOr, AtomicOr)
FW_ATOMIC_ROW(AtomicSwap, AtomicExchange)
FW_ATOMIC_ROW(AtomicXor, AtomicXor)
#undef FW_ATOMIC_ROW

}  // namespace Rows

// The built-in table supplies the type, and the input is looked up under location 0 and component
// 0, the same key GetStoragePointer forms for a built-in that has no location. The variable is
// loaded whole, without an access chain, which is why it must be scalar.
SpvInstruction* Instructions::GetScalarInput(CodeGenContext& context, IoVariable variable) {
    const auto [builtIn, type] = IoMap::GetSpirvBuiltIn(variable);
    SpvInstruction* valueType = context.GetType(ElementOf(type));
    SpvInstruction* input = context.Inputs.At(IoDefinition{StorageKind::Input, variable, 0, 0});
    return context.Load(valueType, input);
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
