// The module operations: one per SPIR-V instruction the code generator emits, each built from
// one of the shapes below (type declaration, constant, value instruction, statement, image
// operation with optional image operands, GLSL.std.450 extended instruction).

#include "Spv.Generator/Module.h"

namespace Spv::Generator {

namespace {
// The mask value that stands for "no image operands".
constexpr auto NoImageOperands = static_cast<Spv::ImageOperandsMask>(0x7FFFFFFF);
// GlslOperation passes this name to AddExtInstImport. The spelling has to stay exact, because
// SPIR-V consumers recognise an extended instruction set by its name, and the GLSLstd450 numbers
// have a meaning only inside this set.
constexpr std::string_view GlslSetName = "GLSL.std.450";
}  // namespace

// --- Shapes ---

Instruction* Module::DeclareType(Spv::Op opcode, const OperandSequence& operands, bool forceIdAllocation) {
    // The operands go in before AddTypeDeclaration, so the registration gets a type that is
    // already complete. A type whose operands come from two sources, such as TypeFunction, has to
    // keep the same order and cannot add operands to the result of this method.
    Instruction* instruction = NewInstruction(opcode);
    instruction->AddOperand(operands);
    AddTypeDeclaration(instruction, forceIdAllocation);
    return instruction;
}

// InvalidId fills the id position so that the result type can be passed after it; no id is drawn
// here, in contrast to AppendValue. AddConstant runs last because type and operands together make
// up the constant.
Instruction* Module::DeclareConstant(Spv::Op opcode, Instruction* resultType, const OperandSequence& operands) {
    Instruction* instruction = NewInstruction(opcode, Instruction::InvalidId, resultType);
    instruction->AddOperand(operands);
    AddConstant(instruction);
    return instruction;
}

// Draws a fresh id for the result and puts the instruction at the end of _functionsDefinitions.
// The order in which callers use the value operations is therefore the order of the instructions
// in the function body.
Instruction* Module::AppendValue(Spv::Op opcode, Instruction* resultType, const OperandSequence& operands) {
    const int32_t id = GetNewId();
    Instruction* instruction = NewInstruction(opcode, id, resultType);
    instruction->AddOperand(operands);
    // The list keeps the pointer, not a copy, so a caller may still add operands to the returned
    // instruction. FunctionCall, VectorShuffle, ExtInst and AppendImageOperation depend on this
    // for their trailing operands.
    _functionsDefinitions.push_back(instruction);
    return instruction;
}

// For instructions that have no result: neither an id nor a result type is passed. The caller
// picks the section, which is _debug for names, _annotations for decorations and
// _functionsDefinitions for code. Names and decorations can thus be requested in the middle of a
// function body without landing between its instructions.
Instruction* Module::AppendStatement(std::vector<Instruction*>& section, Spv::Op opcode,
                                     const OperandSequence& operands) {
    Instruction* instruction = NewInstruction(opcode);
    instruction->AddOperand(operands);
    section.push_back(instruction);
    return instruction;
}

// The fixed operands come first, then the mask, then the ids the mask calls for. A mask of zero is
// not the same as NoImageOperands: zero is written as an operand, while NoImageOperands with
// alwaysWriteMask false ends the instruction after its fixed operands. For example, a sampled
// image, a coordinate and the Bias mask (1) with one id give four operands: image, coordinate, 1,
// bias.
Instruction* Module::AppendImageOperation(Spv::Op opcode, Instruction* resultType, const OperandSequence& operands,
                                          Spv::ImageOperandsMask mask, const OperandSequence& imageOperandIds,
                                          bool alwaysWriteMask) {
    Instruction* instruction = AppendValue(opcode, resultType, operands);
    // The ids are appended as given, so the caller must supply them in the order SPIR-V expects,
    // from the lowest mask bit to the highest. With Lod (2) and ConstOffset (8) the mask is 10 and
    // the Lod id precedes the offset id. When the mask is NoImageOperands, imageOperandIds is not
    // read.
    if (mask != NoImageOperands) {
        instruction->AddOperand(LiteralInteger::From(mask));
        instruction->AddOperand(imageOperandIds);
    } else if (alwaysWriteMask) {
        instruction->AddOperand(LiteralInteger::From(mask));
    }
    return instruction;
}

// Wraps the operation in an OpExtInst whose first two operands are the imported set and the
// instruction's number as a literal. GlslFClamp, for instance, yields the set, 43, and then the
// value, minimum and maximum. The import is requested on each use, so a module without GLSL
// operations does not request it through this method.
Instruction* Module::GlslOperation(GLSLstd450 instruction, Instruction* resultType, const OperandSequence& operands) {
    Instruction* set = AddExtInstImport(GlslSetName);
    return ExtInst(resultType, set, LiteralInteger::From(static_cast<int32_t>(instruction)), operands);
}

// --- Debug names and annotations ---

Instruction* Module::Name(Instruction* target, std::string_view name) {
    // The target is referred to as an operand, so naming something leaves the named instruction
    // itself unchanged.
    return AppendStatement(_debug, Spv::Op::OpName, {target, NewString(name)});
}

// The member is a literal index counted from zero in the order given to TypeStruct, and the type
// must be that structure, not a pointer to it.
Instruction* Module::MemberName(Instruction* type, LiteralInteger* member, std::string_view name) {
    return AppendStatement(_debug, Spv::Op::OpMemberName, {type, member, NewString(name)});
}

// For decorations that stand alone, such as Block or NonWritable. One that needs a value has to
// use the overload with a parameter, since nothing here adds the missing operand.
Instruction* Module::Decorate(Instruction* target, Spv::Decoration decoration) {
    return AppendStatement(_annotations, Spv::Op::OpDecorate, {target, LiteralInteger::From(decoration)});
}

// The parameter follows the decoration it belongs to: Location 3 on a variable becomes the
// variable, 30 for Location, and 3. It is a general operand and not an Instruction because values
// like this are literals.
Instruction* Module::Decorate(Instruction* target, Spv::Decoration decoration, IOperand* parameter) {
    return AppendStatement(_annotations, Spv::Op::OpDecorate, {target, LiteralInteger::From(decoration), parameter});
}

Instruction* Module::MemberDecorate(Instruction* structureType, LiteralInteger* member, Spv::Decoration decoration) {
    return AppendStatement(_annotations, Spv::Op::OpMemberDecorate,
                           {structureType, member, LiteralInteger::From(decoration)});
}

// As with Decorate, the parameter comes last, but the member index stands between structure and
// decoration. Placing member 1 at byte 16 gives the structure, 1, 35 for Offset, and 16.
Instruction* Module::MemberDecorate(Instruction* structureType, LiteralInteger* member, Spv::Decoration decoration,
                                    IOperand* parameter) {
    return AppendStatement(_annotations, Spv::Op::OpMemberDecorate,
                           {structureType, member, LiteralInteger::From(decoration), parameter});
}

// --- Types ---

Instruction* Module::TypeVoid(bool forceIdAllocation) { return DeclareType(Spv::Op::OpTypeVoid, {}, forceIdAllocation); }

Instruction* Module::TypeBool(bool forceIdAllocation) { return DeclareType(Spv::Op::OpTypeBool, {}, forceIdAllocation); }

Instruction* Module::TypeSampler(bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypeSampler, {}, forceIdAllocation);
}

// Both operands are literals: the width in bits, and 1 for signed or 0 for unsigned. A 32-bit
// unsigned integer is {32, 0}, which is a different type from {32, 1}, so values need a Bitcast to
// pass from one to the other.
Instruction* Module::TypeInt(LiteralInteger* width, LiteralInteger* signedness, bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypeInt, {width, signedness}, forceIdAllocation);
}

Instruction* Module::TypeFloat(LiteralInteger* width, bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypeFloat, {width}, forceIdAllocation);
}

// The count is a literal in the instruction itself, whereas TypeArray takes its length as another
// instruction.
Instruction* Module::TypeVector(Instruction* componentType, LiteralInteger* componentCount, bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypeVector, {componentType, componentCount},
                       forceIdAllocation);
}

// The operand order is fixed by SPIR-V, and since four neighbouring parameters share one type,
// swapped arguments still compile. A plain 2D texture read through a sampler has depth, arrayed
// and multisampled 0 and sampled 1; a storage image has sampled 2. The dimension and format are
// enumerators and are turned into literals here.
Instruction* Module::TypeImage(Instruction* sampledType, Spv::Dim dim, LiteralInteger* depth, LiteralInteger* arrayed,
                               LiteralInteger* multisampled, LiteralInteger* sampled, Spv::ImageFormat imageFormat,
                               bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypeImage,
                       {sampledType, LiteralInteger::From(dim), depth, arrayed, multisampled, sampled,
                        LiteralInteger::From(imageFormat)},
                       forceIdAllocation);
}

Instruction* Module::TypeSampledImage(Instruction* imageType, bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypeSampledImage, {imageType}, forceIdAllocation);
}

// The length is the id of a constant instruction, not a literal, so that constant has to exist
// before the array type is declared.
Instruction* Module::TypeArray(Instruction* elementType, Instruction* length, bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypeArray, {elementType, length}, forceIdAllocation);
}

// Without a length operand the size is known only at run time. SPIR-V for shaders allows such an
// array just as the last member of a structure.
Instruction* Module::TypeRuntimeArray(Instruction* elementType, bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypeRuntimeArray, {elementType}, forceIdAllocation);
}

// The flag comes before the members here, unlike in the other type methods. The order of
// memberTypes sets the indexes that MemberName, MemberDecorate and AccessChain use later; an empty
// sequence gives a structure without members.
Instruction* Module::TypeStruct(bool forceIdAllocation, const OperandSequence& memberTypes) {
    return DeclareType(Spv::Op::OpTypeStruct, memberTypes, forceIdAllocation);
}

// The storage class is part of the type, so pointers to the same type in Uniform and in Function
// storage are two distinct types and cannot stand in for one another.
Instruction* Module::TypePointer(Spv::StorageClass storageClass, Instruction* type, bool forceIdAllocation) {
    return DeclareType(Spv::Op::OpTypePointer, {LiteralInteger::From(storageClass), type}, forceIdAllocation);
}

Instruction* Module::TypeFunction(Instruction* returnType, const OperandSequence& parameterTypes,
                                  bool forceIdAllocation) {
    // The steps of DeclareType are written out because the return type must precede a parameter
    // sequence of any length. Registration has to wait until both have been added; otherwise
    // AddTypeDeclaration would receive a function type without its parameters.
    Instruction* instruction = NewInstruction(Spv::Op::OpTypeFunction);
    instruction->AddOperand(returnType);
    instruction->AddOperand(parameterTypes);
    AddTypeDeclaration(instruction, forceIdAllocation);
    return instruction;
}

// --- Constants ---

Instruction* Module::ConstantTrue(Instruction* resultType) {
    return DeclareConstant(Spv::Op::OpConstantTrue, resultType, {});
}

Instruction* Module::ConstantFalse(Instruction* resultType) {
    return DeclareConstant(Spv::Op::OpConstantFalse, resultType, {});
}

Instruction* Module::ConstantNull(Instruction* resultType) {
    return DeclareConstant(Spv::Op::OpConstantNull, resultType, {});
}

// The literal must fit the width of resultType, since no conversion takes place here.
Instruction* Module::Constant(Instruction* resultType, LiteralInteger* value) {
    return DeclareConstant(Spv::Op::OpConstant, resultType, {value});
}

// The constituents must be constants themselves and stand in member or component order, one for
// each member of resultType.
Instruction* Module::ConstantComposite(Instruction* resultType, const OperandSequence& constituents) {
    return DeclareConstant(Spv::Op::OpConstantComposite, resultType, constituents);
}

// --- Functions, labels and variables ---

Instruction* Module::Function(Instruction* resultType, Spv::FunctionControlMask functionControl,
                              Instruction* functionType) {
    // The function gets its id at once but is not added to _functionsDefinitions here, so creating
    // it and starting its body are separate steps. The result type must equal the return type
    // inside functionType.
    Instruction* instruction = NewInstruction(Spv::Op::OpFunction, GetNewId(), resultType);
    instruction->AddOperand(LiteralInteger::From(functionControl));
    instruction->AddOperand(functionType);
    return instruction;
}

// The parameter is appended on the spot. These calls therefore belong after the function has been
// placed and before its first label, in the order and with the types given to TypeFunction.
Instruction* Module::FunctionParameter(Instruction* resultType) {
    return AppendValue(Spv::Op::OpFunctionParameter, resultType, {});
}

// The callee is the first operand and the arguments follow it, in the callee's parameter order. A
// call to a function returning void still has a result id and takes the void type as resultType.
Instruction* Module::FunctionCall(Instruction* resultType, Instruction* function, const OperandSequence& arguments) {
    Instruction* instruction = AppendValue(Spv::Op::OpFunctionCall, resultType, {function});
    instruction->AddOperand(arguments);
    return instruction;
}

// The label is neither given an id nor placed here. That lets a merge or branch instruction name a
// block as its target before the code of that block is generated.
Instruction* Module::Label() { return NewInstruction(Spv::Op::OpLabel); }

// The variable is not placed in a section, because its position depends on the storage class:
// Function variables belong in a function's first block, others outside functions. resultType is a
// pointer type, and its storage class must equal storageClass.
Instruction* Module::Variable(Instruction* resultType, Spv::StorageClass storageClass) {
    Instruction* instruction = NewInstruction(Spv::Op::OpVariable, Instruction::InvalidId, resultType);
    instruction->AddOperand(LiteralInteger::From(storageClass));
    return instruction;
}

// --- Memory and composites ---

Instruction* Module::Store(Instruction* pointer, Instruction* value) {
    return AppendStatement(_functionsDefinitions, Spv::Op::OpStore, {pointer, value});
}

// resultType is a pointer to the element reached, in the storage class of base, not the type of
// the element. The result is an address, so reading the value takes a Load and writing it a Store.
Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, Instruction* index) {
    return AppendValue(Spv::Op::OpAccessChain, resultType, {base, index});
}

Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, Instruction* index1,
                                 Instruction* index2) {
    return AppendValue(Spv::Op::OpAccessChain, resultType, {base, index1, index2});
}

Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, Instruction* index1, Instruction* index2,
                                 Instruction* index3) {
    return AppendValue(Spv::Op::OpAccessChain, resultType, {base, index1, index2, index3});
}

// Meant for a depth known only at run time. The base is written first and the indexes are
// appended, so the sequence {a, b} gives the same operands as the overload with two indexes.
Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, const OperandSequence& indexes) {
    Instruction* instruction = AppendValue(Spv::Op::OpAccessChain, resultType, {base});
    instruction->AddOperand(indexes);
    return instruction;
}

// Components are literals that count through both vectors as if joined. With two four-component
// vectors, 0 to 3 select from vector1 and 4 to 7 from vector2, so {0, 1, 4, 5} takes the first two
// components of each. Their number must equal the component count of resultType.
Instruction* Module::VectorShuffle(Instruction* resultType, Instruction* vector1, Instruction* vector2,
                                   const OperandSequence& components) {
    Instruction* instruction = AppendValue(Spv::Op::OpVectorShuffle, resultType, {vector1, vector2});
    instruction->AddOperand(components);
    return instruction;
}

Instruction* Module::CompositeConstruct(Instruction* resultType, const OperandSequence& constituents) {
    return AppendValue(Spv::Op::OpCompositeConstruct, resultType, constituents);
}

// Works on a value, not on a pointer, and its indexes are literals, unlike those of AccessChain.
// The indexes descend level by level: {1, 2} selects element 2 of member 1. An index computed by
// the shader needs VectorExtractDynamic or an access chain.
Instruction* Module::CompositeExtract(Instruction* resultType, Instruction* composite,
                                      const OperandSequence& indexes) {
    Instruction* instruction = AppendValue(Spv::Op::OpCompositeExtract, resultType, {composite});
    instruction->AddOperand(indexes);
    return instruction;
}

// --- Images ---

Instruction* Module::ImageSampleImplicitLod(Instruction* resultType, Instruction* sampledImage,
                                            Instruction* coordinate, Spv::ImageOperandsMask imageOperands,
                                            const OperandSequence& imageOperandIds) {
    // The mask is optional for this instruction, hence the false: NoImageOperands leaves just the
    // image and the coordinate.
    return AppendImageOperation(Spv::Op::OpImageSampleImplicitLod, resultType, {sampledImage, coordinate},
                                imageOperands, imageOperandIds, false);
}

Instruction* Module::ImageSampleExplicitLod(Instruction* resultType, Instruction* sampledImage,
                                            Instruction* coordinate, Spv::ImageOperandsMask imageOperands,
                                            const OperandSequence& imageOperandIds) {
    // SPIR-V requires a level or gradients here, so the mask is a fixed part of the instruction.
    // Sampling at an explicit level passes Lod (2) with one id and gives image, coordinate, 2,
    // level.
    return AppendImageOperation(Spv::Op::OpImageSampleExplicitLod, resultType, {sampledImage, coordinate},
                                imageOperands, imageOperandIds, true);
}

Instruction* Module::ImageSampleDrefImplicitLod(Instruction* resultType, Instruction* sampledImage,
                                                Instruction* coordinate, Instruction* depthReference,
                                                Spv::ImageOperandsMask imageOperands,
                                                const OperandSequence& imageOperandIds) {
    // The depth reference is a fixed operand and so must stay ahead of the mask; behind it, it
    // would be read as an image operand.
    return AppendImageOperation(Spv::Op::OpImageSampleDrefImplicitLod, resultType,
                                {sampledImage, coordinate, depthReference}, imageOperands, imageOperandIds, false);
}

Instruction* Module::ImageSampleDrefExplicitLod(Instruction* resultType, Instruction* sampledImage,
                                                Instruction* coordinate, Instruction* depthReference,
                                                Spv::ImageOperandsMask imageOperands,
                                                const OperandSequence& imageOperandIds) {
    return AppendImageOperation(Spv::Op::OpImageSampleDrefExplicitLod, resultType,
                                {sampledImage, coordinate, depthReference}, imageOperands, imageOperandIds, true);
}

Instruction* Module::ImageFetch(Instruction* resultType, Instruction* image, Instruction* coordinate,
                                Spv::ImageOperandsMask imageOperands, const OperandSequence& imageOperandIds) {
    // Takes an image, not a sampled image, and integer texel coordinates. If only a sampled image
    // is at hand, Image extracts the image from it first.
    return AppendImageOperation(Spv::Op::OpImageFetch, resultType, {image, coordinate}, imageOperands,
                                imageOperandIds, false);
}

Instruction* Module::ImageGather(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                 Instruction* component, Spv::ImageOperandsMask imageOperands,
                                 const OperandSequence& imageOperandIds) {
    // The component is an id, not a literal, and selects by a value from 0 to 3 which channel is
    // collected from the four texels.
    return AppendImageOperation(Spv::Op::OpImageGather, resultType, {sampledImage, coordinate, component},
                                imageOperands, imageOperandIds, false);
}

Instruction* Module::ImageDrefGather(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                     Instruction* depthReference, Spv::ImageOperandsMask imageOperands,
                                     const OperandSequence& imageOperandIds) {
    // The depth reference takes the place that the component has in ImageGather, as a depth
    // comparison leaves no channel to choose.
    return AppendImageOperation(Spv::Op::OpImageDrefGather, resultType, {sampledImage, coordinate, depthReference},
                                imageOperands, imageOperandIds, false);
}

Instruction* Module::ImageRead(Instruction* resultType, Instruction* image, Instruction* coordinate) {
    // MaskNone is zero and differs from NoImageOperands, so the mask is written as a literal 0
    // with no ids behind it.
    return AppendImageOperation(Spv::Op::OpImageRead, resultType, {image, coordinate},
                                Spv::ImageOperandsMask::MaskNone, {}, true);
}

Instruction* Module::ImageWrite(Instruction* image, Instruction* coordinate, Instruction* texel) {
    // A write has no result, so it cannot go through AppendImageOperation, which draws an id. The
    // zero mask is added directly and matches the one ImageRead writes.
    return AppendStatement(_functionsDefinitions, Spv::Op::OpImageWrite,
                           {image, coordinate, texel, LiteralInteger::From(Spv::ImageOperandsMask::MaskNone)});
}

// --- Barriers, atomics, control flow ---

Instruction* Module::ControlBarrier(Instruction* executionScope, Instruction* memoryScope, Instruction* semantics) {
    // Scopes and semantics are ids of integer constants, not literals, so those constants must be
    // declared first.
    return AppendStatement(_functionsDefinitions, Spv::Op::OpControlBarrier, {executionScope, memoryScope, semantics});
}

Instruction* Module::MemoryBarrier(Instruction* memoryScope, Instruction* semantics) {
    return AppendStatement(_functionsDefinitions, Spv::Op::OpMemoryBarrier, {memoryScope, semantics});
}

// The new value comes before the one compared against. To replace 5 by 7, value is 7 and
// comparator is 5. The result is what memory held before, so the exchange took place if the result
// equals comparator. The two semantics apply to the equal and the unequal outcome.
Instruction* Module::AtomicCompareExchange(Instruction* resultType, Instruction* pointer, Instruction* memoryScope,
                                           Instruction* equal, Instruction* unequal, Instruction* value,
                                           Instruction* comparator) {
    return AppendValue(Spv::Op::OpAtomicCompareExchange, resultType,
                       {pointer, memoryScope, equal, unequal, value, comparator});
}

// Must be the second-last instruction of the loop's header block, directly followed by its branch.
// Anything appended in between makes the block invalid.
Instruction* Module::LoopMerge(Instruction* mergeBlock, Instruction* continueTarget,
                               Spv::LoopControlMask loopControl) {
    return AppendStatement(_functionsDefinitions, Spv::Op::OpLoopMerge,
                           {mergeBlock, continueTarget, LiteralInteger::From(loopControl)});
}

// Goes immediately before the conditional branch or switch that opens the selection, and names the
// block where its paths meet again.
Instruction* Module::SelectionMerge(Instruction* mergeBlock, Spv::SelectionControlMask selectionControl) {
    return AppendStatement(_functionsDefinitions, Spv::Op::OpSelectionMerge,
                           {mergeBlock, LiteralInteger::From(selectionControl)});
}

// Ends the current block, so the next instruction in the function body has to be a label or the
// end of the function.
Instruction* Module::Branch(Instruction* targetLabel) {
    return AppendStatement(_functionsDefinitions, Spv::Op::OpBranch, {targetLabel});
}

// The weights are literals and optional: either none, where the empty sequence adds nothing, or
// exactly two, for the true and the false label in that order.
Instruction* Module::BranchConditional(Instruction* condition, Instruction* trueLabel, Instruction* falseLabel,
                                       const OperandSequence& branchWeights) {
    Instruction* instruction =
        AppendStatement(_functionsDefinitions, Spv::Op::OpBranchConditional, {condition, trueLabel, falseLabel});
    instruction->AddOperand(branchWeights);
    return instruction;
}

// Ends the block like a branch does. A function returning void uses Return from the statement list
// instead.
Instruction* Module::ReturnValue(Instruction* value) {
    return AppendStatement(_functionsDefinitions, Spv::Op::OpReturnValue, {value});
}

// --- Extended instructions ---

Instruction* Module::ExtInst(Instruction* resultType, Instruction* set, LiteralInteger* instruction,
                             const OperandSequence& parameters) {
    // The number is meaningful only together with the set before it. The parameters follow both,
    // in the order the extended instruction defines.
    Instruction* extInst = AppendValue(Spv::Op::OpExtInst, resultType, {set, instruction});
    extInst->AddOperand(parameters);
    return extInst;
}

// --- The operations of one shape each ---

#define SPV_GENERATOR_DEFINE_UNARY(name)                                                 \
    Instruction* Module::name(Instruction* resultType, Instruction* operand) {          \
        return AppendValue(Spv::Op::Op##name, resultType, {operand});                   \
    }
// The entry is pasted into both the method name and the opcode: IAdd defines Module::IAdd and uses
// Spv::Op::OpIAdd. An entry must therefore match the SPIR-V name letter for letter, or the
// enumerator is not found.
#define SPV_GENERATOR_DEFINE_BINARY(name)                                                                     \
    Instruction* Module::name(Instruction* resultType, Instruction* operand1, Instruction* operand2) {        \
        return AppendValue(Spv::Op::Op##name, resultType, {operand1, operand2});                              \
    }
#define SPV_GENERATOR_DEFINE_TERNARY(name)                                                                    \
    Instruction* Module::name(Instruction* resultType, Instruction* operand1, Instruction* operand2,           \
                              Instruction* operand3) {                                                        \
        return AppendValue(Spv::Op::Op##name, resultType, {operand1, operand2, operand3});                    \
    }
#define SPV_GENERATOR_DEFINE_QUATERNARY(name)                                                                 \
    Instruction* Module::name(Instruction* resultType, Instruction* operand1, Instruction* operand2,           \
                              Instruction* operand3, Instruction* operand4) {                                 \
        return AppendValue(Spv::Op::Op##name, resultType, {operand1, operand2, operand3, operand4});          \
    }
// With no result to refer to, these go through AppendStatement. Several of them, such as Return
// and Kill, end the current block.
#define SPV_GENERATOR_DEFINE_NULLARY(name) \
    Instruction* Module::name() { return AppendStatement(_functionsDefinitions, Spv::Op::Op##name, {}); }
// Here the entry is joined to two prefixes: FAbs defines Module::GlslFAbs and passes
// GLSLstd450FAbs. The Glsl prefix also keeps these names apart from the methods of core
// instructions.
#define SPV_GENERATOR_DEFINE_GLSL_UNARY(name)                                                \
    Instruction* Module::Glsl##name(Instruction* resultType, Instruction* value) {          \
        return GlslOperation(GLSLstd450##name, resultType, {value});                        \
    }
#define SPV_GENERATOR_DEFINE_GLSL_BINARY(name)                                                     \
    Instruction* Module::Glsl##name(Instruction* resultType, Instruction* x, Instruction* y) {    \
        return GlslOperation(GLSLstd450##name, resultType, {x, y});                               \
    }
#define SPV_GENERATOR_DEFINE_GLSL_TERNARY(name)                                                               \
    Instruction* Module::Glsl##name(Instruction* resultType, Instruction* operand1, Instruction* operand2,   \
                                    Instruction* operand3) {                                                  \
        return GlslOperation(GLSLstd450##name, resultType, {operand1, operand2, operand3});                  \
    }

// Each list applies the macro it is given to its entries, which turns one line into a definition
// per operation. A new operation belongs in the list with its operand count; in the wrong one it
// would still compile but produce an instruction with too many or too few operands.
SPV_GENERATOR_UNARY_OPERATIONS(SPV_GENERATOR_DEFINE_UNARY)
SPV_GENERATOR_BINARY_OPERATIONS(SPV_GENERATOR_DEFINE_BINARY)
SPV_GENERATOR_TERNARY_OPERATIONS(SPV_GENERATOR_DEFINE_TERNARY)
SPV_GENERATOR_QUATERNARY_OPERATIONS(SPV_GENERATOR_DEFINE_QUATERNARY)
SPV_GENERATOR_NULLARY_STATEMENTS(SPV_GENERATOR_DEFINE_NULLARY)
SPV_GENERATOR_GLSL_UNARY_OPERATIONS(SPV_GENERATOR_DEFINE_GLSL_UNARY)
SPV_GENERATOR_GLSL_BINARY_OPERATIONS(SPV_GENERATOR_DEFINE_GLSL_BINARY)
SPV_GENERATOR_GLSL_TERNARY_OPERATIONS(SPV_GENERATOR_DEFINE_GLSL_TERNARY)

}  // namespace Spv::Generator
