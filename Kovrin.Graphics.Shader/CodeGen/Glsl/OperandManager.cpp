/*
 * Names the operands of the structured tree in GLSL and works out which type a node yields. Locals
 * must be declared before use: DeclareLocal records a name for the operand object, and
 * GetExpression later looks that name up. GetNodeDestType walks the node instead, taking the type
 * from the addressed storage, the callee, the texture or the instruction, whichever determines it.
 * Arguments depend on the context's current function, so it must be set before they are named or
 * typed.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/OperandManager.h"

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenMemory.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/IoMap.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Kovrin.Graphics.Shader/StructuredIr/OperandInfo.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using StructuredIr::IAstNode;
using StructuredIr::InstructionInfo;
using Translation::AggregateType;

namespace {

// The element type of what a load or atomic addresses.
AggregateType StorageType(CodeGenContext& context, const AstOperation* operation) {
    // Shape flags are masked off in the storage cases below, so an array or vector of U32 is
    // reported as plain U32, the type of one loaded element.
    const auto& properties = context.Properties;
    switch (operation->StorageKind) {
        case StorageKind::ConstantBuffer:
        case StorageKind::StorageBuffer: {
            // A buffer access names its binding in source 0 and the field of the buffer's
            // structure in source 1. Both must be constants, because the type has to be known
            // while the text is generated.
            const int binding = Instructions::InstGenMemory::GetConstantInput(operation, 0)->Value;
            const int field = Instructions::InstGenMemory::GetConstantInput(operation, 1)->Value;
            const auto& buffers = operation->StorageKind == StorageKind::ConstantBuffer ? properties.ConstantBuffers
                                                                                        : properties.StorageBuffers;
            return buffers.At(binding).Type.Fields.at(static_cast<size_t>(field)).Type & AggregateType::ElementTypeMask;
        }
        case StorageKind::LocalMemory:
        case StorageKind::SharedMemory: {
            const int id = Instructions::InstGenMemory::GetConstantInput(operation, 0)->Value;
            const auto& memories = operation->StorageKind == StorageKind::LocalMemory ? properties.LocalMemories
                                                                                      : properties.SharedMemories;
            return memories.At(id).Type & AggregateType::ElementTypeMask;
        }
        case StorageKind::Input:
        case StorageKind::InputPerPatch:
        case StorageKind::Output:
        case StorageKind::OutputPerPatch: {
            const auto variable = static_cast<IoVariable>(Instructions::InstGenMemory::GetConstantInput(operation, 0)->Value);
            // The location is resolved with the same helper that defines where indices start, so
            // the type belongs to the variable the access really names, including a dynamically
            // indexed one with location -1.
            const Instructions::IoLocation location = Instructions::IoMap::GetLocation(context, operation, variable);
            return Instructions::IoMap::GetGlslVariable(context.Definitions, context.HostCapabilities, variable,
                                                        location.Location, location.Component, location.IsOutput,
                                                        location.IsPerPatch)
                       .second &
                   AggregateType::ElementTypeMask;
        }
        // Other storage kinds have no declaration consulted here, so the instruction's fixed
        // result type applies.
        default: return InstructionInfo::GetDestVarType(operation->Inst);
    }
}

}  // namespace

// The number is the count of locals declared so far, giving temp_0, temp_1 and so on. The key is
// the operand's address, so two separate operand objects get two names even if their contents are
// equal; declaring the same object twice raises and uses up no number.
std::string OperandManager::DeclareLocal(const AstOperand* operand) {
    std::string name = "temp_" + std::to_string(locals_.size());
    if (!locals_.emplace(operand, name).second) {
        throw ArgumentException("An item with the same key has already been added.");
    }
    return name;
}

std::string OperandManager::GetExpression(CodeGenContext& context, const AstOperand* operand) const {
    switch (operand->Type) {
        case OperandType::Argument: return GetArgumentName(*context.CurrentFunction, operand->Value);
        // The bits are printed as a signed integer whatever the constant is used for: 1.0f, with
        // bits 0x3F800000, comes out as "0x3F800000". A caller that needs a float literal has to
        // go through NumberFormatter with the type.
        case OperandType::Constant: return NumberFormatter::FormatInt(operand->Value);
        case OperandType::LocalVariable: {
            // The lookup goes by object identity, so an operand never passed to DeclareLocal
            // raises here instead of printing an undeclared name.
            auto found = locals_.find(operand);
            if (found == locals_.end()) {
                throw std::out_of_range("The given key was not present in the dictionary.");
            }
            return found->second;
        }
        // This is an ordinary identifier, not a GLSL keyword, so the generated shader has to
        // define it.
        case OperandType::Undefined: return "undef";
        default:
            throw ArgumentException("Invalid operand type \"" + IntermediateRepresentation::GetName(operand->Type) +
                                    "\".");
    }
}

std::string OperandManager::GetArgumentName(int index) { return "a" + std::to_string(index); }

// Variables that carry arguments are prefixed with the function's name, which keeps those of
// different functions apart: index 2 of a function f is "f_a2", while a true parameter is just
// "a2". The call site in InstGenCall::Call and the body through GetExpression both use this method
// and so agree on the name.
std::string OperandManager::GetArgumentName(const StructuredIr::StructuredFunction& function, int index) {
    return function.ArgumentsInVariables() ? function.Name + "_" + GetArgumentName(index) : GetArgumentName(index);
}

std::string OperandManager::GetNodeClassName(const IAstNode* node) { return StructuredIr::NodeClassName(node); }

AggregateType OperandManager::GetNodeDestType(CodeGenContext& context, const IAstNode* node) {
    if (const AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
        const Instruction inst = operation->Inst;
        // Loads and atomics have no fixed result type; it follows from the memory, buffer or
        // variable they address.
        if (inst == Instruction::Load || InstructionExtensions::IsAtomic(inst)) {
            return StorageType(context, operation);
        }
        if (inst == Instruction::Call) {
            const AstOperand* callee = StructuredIr::As<AstOperand>(operation->GetSource(0));
            if (callee == nullptr) {
                throw std::bad_cast();
            }
            return context.GetFunction(callee->Value).ReturnType;
        }
        // The result is one component of the vector, so the element count is cleared and the
        // element type kept: a four-component FP32 vector yields FP32.
        if (inst == Instruction::VectorExtract) {
            return GetNodeDestType(context, operation->GetSource(0)) & ~AggregateType::ElementCountMask;
        }
        // Image operations take their component type from the texture's format and samples from
        // the instruction, and GetVectorType then shapes it for the operation. Other texture
        // instructions, such as size queries, fall through to the fixed type below.
        if (const AstTextureOperation* texture = StructuredIr::As<AstTextureOperation>(node)) {
            if (InstructionExtensions::IsImage(inst)) {
                return texture->GetVectorType(TextureFormatExtensions::GetComponentType(texture->Format));
            }
            if (inst == Instruction::TextureSample) {
                return texture->GetVectorType(InstructionInfo::GetDestVarType(inst));
            }
        }
        return InstructionInfo::GetDestVarType(inst);
    }
    if (const AstOperand* operand = StructuredIr::As<AstOperand>(node)) {
        // An argument operand holds only its index, so its type is read from the signature of the
        // function being generated.
        if (operand->Type == OperandType::Argument) {
            return context.CurrentFunction->GetArgumentType(operand->Value);
        }
        return StructuredIr::OperandInfo::GetVarType(operand);
    }
    throw ArgumentException("Invalid node type \"" + GetNodeClassName(node) + "\".");
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
