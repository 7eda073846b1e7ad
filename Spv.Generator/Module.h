#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Spv.Generator/DeclarationKeys.h"
#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/LiteralString.h"
#include "Spv.Generator/ModuleOperationLists.h"
#include "Spv.Generator/OperandSequence.h"
#include "Spv.Generator/Specification.h"

namespace Spv::Generator {

// A SPIR-V module under construction and its writer.
//
// The operations make Instruction objects from the instruction pool and collect them into the
// sections of SPIR-V's logical layout; Generate writes the module. Ids come from one counter
// starting at 1, in the order they are taken:
//  - value instructions, OpFunction, OpFunctionParameter and OpExtInst take theirs when made
//    (a GLSL.std.450 operation first requests the import, which takes one when new);
//  - type declarations and constants when declared, unless an equal one exists, whose id is then
//    copied into the new instruction (which is added nowhere but writes that id where used);
//    a forced type declaration always takes a new id and becomes the one later requests get;
//  - labels and variables when placed (AddLabel, AddLocalVariable, AddGlobalVariable);
//  - instructions without a result take none.
// The written bytes are a pure function of the calls made: no byte depends on a hash value or
// on a hash map's order.
//
// Constructing a module makes its literal pool the current thread's literal pool, so literal
// integers can be made (LiteralInteger::From) while it is built; one module per thread at a
// time. Instructions and literals stay valid until Generate, which resets both pools.
class Module {
public:
    // Pools not given are made by the module (1000, 200) and owned by it; given pools stay the
    // caller's and must outlive the module.
    explicit Module(uint32_t version, GeneratorPool<Instruction>* instructionPool = nullptr,
                    GeneratorPool<LiteralInteger>* literalPool = nullptr);
    virtual ~Module();

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // --- Module-level registrations ---

    void AddCapability(Spv::Capability capability);    // duplicates kept, in order
    void AddExtension(std::string_view extension);     // duplicates kept, in order
    void SetMemoryModel(Spv::AddressingModel addressingModel, Spv::MemoryModel memoryModel);
    // The set's OpExtInstImport; made (with a new id) on the first request for the name.
    Instruction* AddExtInstImport(std::string_view name);
    void AddEntryPoint(Spv::ExecutionModel executionModel, Instruction* function, std::string_view name,
                       const OperandSequence& interfaces);
    void AddExecutionMode(Instruction* function, Spv::ExecutionMode mode, const OperandSequence& parameters = {});

    // Registers a complete type declaration or constant (see the id rules above).
    void AddTypeDeclaration(Instruction* type, bool forceIdAllocation);
    void AddConstant(Instruction* constant);

    // Place an instruction made earlier: labels and local variables take the next id and join
    // the function definitions, global variables take the next id and join the declarations;
    // a function (which has its id) starts its definition. Each gives back its argument.
    Instruction* AddLabel(Instruction* label);
    Instruction* AddLocalVariable(Instruction* variable);
    Instruction* AddGlobalVariable(Instruction* variable);
    Instruction* AddFunction(Instruction* function);

    // Writes the module: header (magic, version, generator 0, bound, schema 0), capabilities,
    // extensions, imports, memory model, entry points, execution modes, debug names,
    // annotations, then types, constants and global variables merged in id order, then the
    // function definitions. Resets both pools and clears the thread's literal pool. Called once;
    // the module is not used afterwards. An unbound instruction written as an id fails with an
    // InvalidOperationException and leaves the pools as they are.
    std::vector<uint8_t> Generate();

    // The next id to be taken, which is also the header's bound.
    uint32_t Bound() const { return _bound; }

    // --- Debug names and annotations (no result) ---

    Instruction* Name(Instruction* target, std::string_view name);
    Instruction* MemberName(Instruction* type, LiteralInteger* member, std::string_view name);
    Instruction* Decorate(Instruction* target, Spv::Decoration decoration);
    Instruction* Decorate(Instruction* target, Spv::Decoration decoration, IOperand* parameter);
    Instruction* MemberDecorate(Instruction* structureType, LiteralInteger* member, Spv::Decoration decoration);
    Instruction* MemberDecorate(Instruction* structureType, LiteralInteger* member, Spv::Decoration decoration,
                                IOperand* parameter);

    // --- Type declarations; `forceIdAllocation` declares a new type even when an equal one exists ---

    Instruction* TypeVoid(bool forceIdAllocation = false);
    Instruction* TypeBool(bool forceIdAllocation = false);
    Instruction* TypeSampler(bool forceIdAllocation = false);
    Instruction* TypeInt(LiteralInteger* width, LiteralInteger* signedness, bool forceIdAllocation = false);
    Instruction* TypeFloat(LiteralInteger* width, bool forceIdAllocation = false);
    Instruction* TypeVector(Instruction* componentType, LiteralInteger* componentCount, bool forceIdAllocation = false);
    Instruction* TypeImage(Instruction* sampledType, Spv::Dim dim, LiteralInteger* depth, LiteralInteger* arrayed,
                           LiteralInteger* multisampled, LiteralInteger* sampled, Spv::ImageFormat imageFormat,
                           bool forceIdAllocation = false);
    Instruction* TypeSampledImage(Instruction* imageType, bool forceIdAllocation = false);
    Instruction* TypeArray(Instruction* elementType, Instruction* length, bool forceIdAllocation = false);
    Instruction* TypeRuntimeArray(Instruction* elementType, bool forceIdAllocation = false);
    Instruction* TypeStruct(bool forceIdAllocation, const OperandSequence& memberTypes);
    Instruction* TypePointer(Spv::StorageClass storageClass, Instruction* type, bool forceIdAllocation = false);
    Instruction* TypeFunction(Instruction* returnType, const OperandSequence& parameterTypes = {},
                              bool forceIdAllocation = false);

    // --- Constants; equal constants of result types equal by content share one declaration ---

    Instruction* ConstantTrue(Instruction* resultType);
    Instruction* ConstantFalse(Instruction* resultType);
    Instruction* ConstantNull(Instruction* resultType);
    Instruction* Constant(Instruction* resultType, LiteralInteger* value);
    Instruction* ConstantComposite(Instruction* resultType, const OperandSequence& constituents);

    // --- Functions, labels and variables ---

    // Made with its id; placed by AddFunction.
    Instruction* Function(Instruction* resultType, Spv::FunctionControlMask functionControl, Instruction* functionType);
    Instruction* FunctionParameter(Instruction* resultType);
    Instruction* FunctionCall(Instruction* resultType, Instruction* function, const OperandSequence& arguments);
    // Unplaced (id -1) until AddLabel.
    Instruction* Label();
    // Unplaced (id -1) until AddLocalVariable or AddGlobalVariable; the result type is the pointer type.
    Instruction* Variable(Instruction* resultType, Spv::StorageClass storageClass);

    // --- Memory and composites ---

    Instruction* Store(Instruction* pointer, Instruction* value);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, Instruction* index);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, Instruction* index1, Instruction* index2);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, Instruction* index1, Instruction* index2,
                             Instruction* index3);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, const OperandSequence& indexes);
    Instruction* VectorShuffle(Instruction* resultType, Instruction* vector1, Instruction* vector2,
                               const OperandSequence& components);
    Instruction* CompositeConstruct(Instruction* resultType, const OperandSequence& constituents);
    Instruction* CompositeExtract(Instruction* resultType, Instruction* composite, const OperandSequence& indexes);

    // --- Images. A mask of 0x7FFFFFFF means no image operands: the implicit-lod samples, fetch
    // and gathers then write neither mask nor operands; the explicit-lod samples always write
    // the mask and leave the operands out. ---

    Instruction* ImageSampleImplicitLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                        Spv::ImageOperandsMask imageOperands, const OperandSequence& imageOperandIds = {});
    Instruction* ImageSampleExplicitLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                        Spv::ImageOperandsMask imageOperands, const OperandSequence& imageOperandIds = {});
    Instruction* ImageSampleDrefImplicitLod(Instruction* resultType, Instruction* sampledImage,
                                            Instruction* coordinate, Instruction* depthReference,
                                            Spv::ImageOperandsMask imageOperands,
                                            const OperandSequence& imageOperandIds = {});
    Instruction* ImageSampleDrefExplicitLod(Instruction* resultType, Instruction* sampledImage,
                                            Instruction* coordinate, Instruction* depthReference,
                                            Spv::ImageOperandsMask imageOperands,
                                            const OperandSequence& imageOperandIds = {});
    Instruction* ImageFetch(Instruction* resultType, Instruction* image, Instruction* coordinate,
                            Spv::ImageOperandsMask imageOperands, const OperandSequence& imageOperandIds = {});
    Instruction* ImageGather(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                             Instruction* component, Spv::ImageOperandsMask imageOperands,
                             const OperandSequence& imageOperandIds = {});
    Instruction* ImageDrefGather(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                 Instruction* depthReference, Spv::ImageOperandsMask imageOperands,
                                 const OperandSequence& imageOperandIds = {});
    // Both write an image operands mask of 0 and no image operands.
    Instruction* ImageRead(Instruction* resultType, Instruction* image, Instruction* coordinate);
    Instruction* ImageWrite(Instruction* image, Instruction* coordinate, Instruction* texel);

    // --- Barriers, atomics, control flow ---

    Instruction* ControlBarrier(Instruction* executionScope, Instruction* memoryScope, Instruction* semantics);
    Instruction* MemoryBarrier(Instruction* memoryScope, Instruction* semantics);
    Instruction* AtomicCompareExchange(Instruction* resultType, Instruction* pointer, Instruction* memoryScope,
                                       Instruction* equal, Instruction* unequal, Instruction* value,
                                       Instruction* comparator);
    Instruction* LoopMerge(Instruction* mergeBlock, Instruction* continueTarget, Spv::LoopControlMask loopControl);
    Instruction* SelectionMerge(Instruction* mergeBlock, Spv::SelectionControlMask selectionControl);
    Instruction* Branch(Instruction* targetLabel);
    Instruction* BranchConditional(Instruction* condition, Instruction* trueLabel, Instruction* falseLabel,
                                   const OperandSequence& branchWeights = {});
    Instruction* ReturnValue(Instruction* value);

    // --- Extended instructions ---

    Instruction* ExtInst(Instruction* resultType, Instruction* set, LiteralInteger* instruction,
                         const OperandSequence& parameters);

    // --- The operations of one shape each (ModuleOperationLists.h) ---

#define SPV_GENERATOR_DECLARE_UNARY(name) Instruction* name(Instruction* resultType, Instruction* operand);
#define SPV_GENERATOR_DECLARE_BINARY(name) \
    Instruction* name(Instruction* resultType, Instruction* operand1, Instruction* operand2);
#define SPV_GENERATOR_DECLARE_TERNARY(name) \
    Instruction* name(Instruction* resultType, Instruction* operand1, Instruction* operand2, Instruction* operand3);
#define SPV_GENERATOR_DECLARE_QUATERNARY(name)                                                              \
    Instruction* name(Instruction* resultType, Instruction* operand1, Instruction* operand2, Instruction* operand3, \
                      Instruction* operand4);
#define SPV_GENERATOR_DECLARE_NULLARY(name) Instruction* name();
#define SPV_GENERATOR_DECLARE_GLSL_UNARY(name) Instruction* Glsl##name(Instruction* resultType, Instruction* value);
#define SPV_GENERATOR_DECLARE_GLSL_BINARY(name) \
    Instruction* Glsl##name(Instruction* resultType, Instruction* x, Instruction* y);
#define SPV_GENERATOR_DECLARE_GLSL_TERNARY(name) \
    Instruction* Glsl##name(Instruction* resultType, Instruction* operand1, Instruction* operand2, Instruction* operand3);

    SPV_GENERATOR_UNARY_OPERATIONS(SPV_GENERATOR_DECLARE_UNARY)
    SPV_GENERATOR_BINARY_OPERATIONS(SPV_GENERATOR_DECLARE_BINARY)
    SPV_GENERATOR_TERNARY_OPERATIONS(SPV_GENERATOR_DECLARE_TERNARY)
    SPV_GENERATOR_QUATERNARY_OPERATIONS(SPV_GENERATOR_DECLARE_QUATERNARY)
    SPV_GENERATOR_NULLARY_STATEMENTS(SPV_GENERATOR_DECLARE_NULLARY)
    SPV_GENERATOR_GLSL_UNARY_OPERATIONS(SPV_GENERATOR_DECLARE_GLSL_UNARY)
    SPV_GENERATOR_GLSL_BINARY_OPERATIONS(SPV_GENERATOR_DECLARE_GLSL_BINARY)
    SPV_GENERATOR_GLSL_TERNARY_OPERATIONS(SPV_GENERATOR_DECLARE_GLSL_TERNARY)

#undef SPV_GENERATOR_DECLARE_UNARY
#undef SPV_GENERATOR_DECLARE_BINARY
#undef SPV_GENERATOR_DECLARE_TERNARY
#undef SPV_GENERATOR_DECLARE_QUATERNARY
#undef SPV_GENERATOR_DECLARE_NULLARY
#undef SPV_GENERATOR_DECLARE_GLSL_UNARY
#undef SPV_GENERATOR_DECLARE_GLSL_BINARY
#undef SPV_GENERATOR_DECLARE_GLSL_TERNARY

protected:
    int32_t GetNewId() { return static_cast<int32_t>(_bound++); }

    // A pool instruction re-initialised with the opcode, id and result type.
    Instruction* NewInstruction(Spv::Op opcode, int32_t id = Instruction::InvalidId, Instruction* resultType = nullptr);

    // A string literal that lives as long as the module.
    LiteralString* NewString(std::string_view text);

private:
    // The shapes every operation is made of.
    Instruction* DeclareType(Spv::Op opcode, const OperandSequence& operands, bool forceIdAllocation);
    Instruction* DeclareConstant(Spv::Op opcode, Instruction* resultType, const OperandSequence& operands);
    Instruction* AppendValue(Spv::Op opcode, Instruction* resultType, const OperandSequence& operands);
    Instruction* AppendStatement(std::vector<Instruction*>& section, Spv::Op opcode, const OperandSequence& operands);
    Instruction* AppendImageOperation(Spv::Op opcode, Instruction* resultType, const OperandSequence& operands,
                                      Spv::ImageOperandsMask mask, const OperandSequence& imageOperandIds,
                                      bool alwaysWriteMask);
    Instruction* GlslOperation(GLSLstd450 instruction, Instruction* resultType, const OperandSequence& operands);

    void WriteSection(BinaryWriter& writer, const std::vector<Instruction*>& section) const;

    std::unique_ptr<GeneratorPool<Instruction>> _ownedInstructionPool;
    std::unique_ptr<GeneratorPool<LiteralInteger>> _ownedLiteralPool;
    GeneratorPool<Instruction>* _instructionPool;
    GeneratorPool<LiteralInteger>* _literalPool;

    uint32_t _version;
    uint32_t _bound = 1;
    bool _generated = false;

    std::vector<Spv::Capability> _capabilities;
    std::vector<std::string> _extensions;
    std::unordered_map<DeterministicStringKey, Instruction*, DeterministicStringKey::Hash> _extInstImports;
    std::vector<Instruction*> _extInstImportOrder;
    std::vector<Instruction*> _entrypoints;
    std::vector<Instruction*> _executionModes;
    std::vector<Instruction*> _debug;
    std::vector<Instruction*> _annotations;
    std::unordered_map<TypeDeclarationKey, Instruction*, TypeDeclarationKey::Hash> _typeDeclarations;
    std::vector<Instruction*> _typeDeclarationsList;
    std::vector<Instruction*> _globals;
    std::unordered_map<ConstantKey, Instruction*, ConstantKey::Hash> _constants;
    std::vector<Instruction*> _constantsList;
    std::vector<Instruction*> _functionsDefinitions;
    std::deque<LiteralString> _strings;

    Spv::AddressingModel _addressingModel = Spv::AddressingModel::Logical;
    Spv::MemoryModel _memoryModel = Spv::MemoryModel::Simple;
};

}  // namespace Spv::Generator
