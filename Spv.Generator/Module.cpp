/*
 * Collects instructions into one list per section while a module is built, then writes them out as
 * a SPIR-V binary. Types, constants and imports are looked up in maps first, so that equal ones
 * share an id unless a new type is forced. Generate writes the header and walks the lists in the
 * order SPIR-V's layout demands. The constructor registers the thread's literal pool, so it must
 * run before any literal is made for the module. Generate resets both pools, so pointers taken
 * earlier must not be used after it.
 */
#include "Spv.Generator/Module.h"

#include <algorithm>

#include "Spv.Generator/BinaryWriter.h"

namespace Spv::Generator {

namespace {
constexpr uint32_t MagicNumber = 0x07230203u;
constexpr uint32_t GeneratorNumber = 0;
constexpr uint32_t Schema = 0;
constexpr int32_t PoolListCapacity = 1000;
constexpr int32_t PoolChunkSize = 200;
}  // namespace

Module::Module(uint32_t version, GeneratorPool<Instruction>* instructionPool,
               GeneratorPool<LiteralInteger>* literalPool)
    : _instructionPool(instructionPool), _literalPool(literalPool), _version(version) {
    if (_instructionPool == nullptr) {
        _ownedInstructionPool = std::make_unique<GeneratorPool<Instruction>>(PoolListCapacity, PoolChunkSize);
        _instructionPool = _ownedInstructionPool.get();
    }
    if (_literalPool == nullptr) {
        _ownedLiteralPool = std::make_unique<GeneratorPool<LiteralInteger>>(PoolListCapacity, PoolChunkSize);
        _literalPool = _ownedLiteralPool.get();
    }
    // Done last, once _literalPool is settled as the caller's pool or the module's own. It
    // replaces any pool registered earlier on this thread.
    LiteralInteger::RegisterPool(_literalPool);
}

Module::~Module() {
    // A module abandoned before Generate must not leave the thread pointing at a pool that may
    // be destroyed with it.
    if (!_generated && LiteralInteger::CurrentPool() == _literalPool) {
        // Skipped when a different pool has been registered since, so that another module's
        // registration survives.
        LiteralInteger::UnregisterPool();
    }
}

Instruction* Module::NewInstruction(Spv::Op opcode, int32_t id, Instruction* resultType) {
    Instruction* instruction = _instructionPool->Allocate();
    instruction->Set(opcode, id, resultType);
    return instruction;
}

// A deque keeps its elements in place when it grows at the end, so the pointers held by operands
// stay valid. A vector would move the strings.
LiteralString* Module::NewString(std::string_view text) { return &_strings.emplace_back(text); }

void Module::AddCapability(Spv::Capability capability) { _capabilities.push_back(capability); }

void Module::AddExtension(std::string_view extension) { _extensions.emplace_back(extension); }

void Module::SetMemoryModel(Spv::AddressingModel addressingModel, Spv::MemoryModel memoryModel) {
    _addressingModel = addressingModel;
    _memoryModel = memoryModel;
}

Instruction* Module::AddExtInstImport(std::string_view name) {
    DeterministicStringKey key{std::string(name)};
    if (auto found = _extInstImports.find(key); found != _extInstImports.end()) {
        return found->second;
    }
    Instruction* instruction = NewInstruction(Spv::Op::OpExtInstImport);
    instruction->AddOperand(NewString(name));
    // The id is taken just on a miss, so repeated requests for a name leave the counter alone.
    instruction->Id = GetNewId();
    _extInstImports.emplace(std::move(key), instruction);
    // The map finds an import by name; this list keeps the order of first requests, which Generate
    // follows.
    _extInstImportOrder.push_back(instruction);
    return instruction;
}

void Module::AddEntryPoint(Spv::ExecutionModel executionModel, Instruction* function, std::string_view name,
                           const OperandSequence& interfaces) {
    // Operands follow the encoding: execution model, function id, name, interface ids. The
    // instruction keeps InvalidId because it has no result, and Write then omits the id word.
    Instruction* instruction = NewInstruction(Spv::Op::OpEntryPoint);
    instruction->AddOperand(LiteralInteger::From(executionModel));
    instruction->AddOperand(function);
    instruction->AddOperand(NewString(name));
    instruction->AddOperand(interfaces);
    _entrypoints.push_back(instruction);
}

void Module::AddExecutionMode(Instruction* function, Spv::ExecutionMode mode, const OperandSequence& parameters) {
    Instruction* instruction = NewInstruction(Spv::Op::OpExecutionMode);
    instruction->AddOperand(function);
    instruction->AddOperand(LiteralInteger::From(mode));
    instruction->AddOperand(parameters);
    _executionModes.push_back(instruction);
}

namespace {

// Registers a complete declaration under its content key: unless forced, an equal declaration
// already registered gives its id to `declaration`, which is then added nowhere. Otherwise
// `declaration` takes `newId()`, becomes the map's entry for its key and joins `list`.
template <class Key, class Map, class NewId>
void DeclareOnce(Map& map, std::vector<Instruction*>& list, Instruction* declaration, bool forceIdAllocation,
                 NewId newId) {
    const Key key{declaration};
    if (!forceIdAllocation) {
        if (auto found = map.find(key); found != map.end()) {
            // If the registered type has id 5 and the counter stands at 9, the duplicate also gets
            // 5 and the counter stays at 9.
            declaration->Id = found->second->Id;
            return;
        }
    }
    declaration->Id = newId();
    // A forced declaration may find its key taken. A plain insert would keep the older entry, and
    // later requests would go on getting the older id.
    map.insert_or_assign(key, declaration);
    list.push_back(declaration);
}

}  // namespace

void Module::AddTypeDeclaration(Instruction* type, bool forceIdAllocation) {
    DeclareOnce<TypeDeclarationKey>(_typeDeclarations, _typeDeclarationsList, type, forceIdAllocation,
                                    [this] { return GetNewId(); });
}

void Module::AddConstant(Instruction* constant) {
    DeclareOnce<ConstantKey>(_constants, _constantsList, constant, false, [this] { return GetNewId(); });
}

Instruction* Module::AddLabel(Instruction* label) {
    // A branch may refer to the label before this call: operands hold the pointer, and the id is
    // read when the module is written.
    label->Id = GetNewId();
    _functionsDefinitions.push_back(label);
    return label;
}

Instruction* Module::AddLocalVariable(Instruction* variable) {
    variable->Id = GetNewId();
    // The variable lands at the current end of the function code. SPIR-V wants a function's
    // variables at the start of its first block, so place them right after that block's label.
    _functionsDefinitions.push_back(variable);
    return variable;
}

Instruction* Module::AddGlobalVariable(Instruction* variable) {
    // This id is also the sort key in Generate, so the variable's pointer type must be declared
    // before this call.
    variable->Id = GetNewId();
    _globals.push_back(variable);
    return variable;
}

Instruction* Module::AddFunction(Instruction* function) {
    _functionsDefinitions.push_back(function);
    return function;
}

void Module::WriteSection(BinaryWriter& writer, const std::vector<Instruction*>& section) const {
    for (const Instruction* instruction : section) {
        instruction->Write(writer);
    }
}

std::vector<uint8_t> Module::Generate() {
    std::vector<uint8_t> buffer;
    // A starting size, not a limit: 100 function instructions reserve 1024 + 3200 = 4224 bytes,
    // and the vector grows beyond that if needed.
    buffer.reserve(1024 + 32 * _functionsDefinitions.size());
    BinaryWriter writer(buffer);

    writer.Write(MagicNumber);
    writer.Write(_version);
    writer.Write(GeneratorNumber);
    // Already final, since nothing below takes an id. With ids 1 to 9 in use it is 10, and SPIR-V
    // requires every id to be less than the bound.
    writer.Write(_bound);
    writer.Write(Schema);

    for (Spv::Capability capability : _capabilities) {
        Instruction* instruction = NewInstruction(Spv::Op::OpCapability);
        instruction->AddOperand(LiteralInteger::From(capability));
        instruction->Write(writer);
    }
    for (const std::string& extension : _extensions) {
        Instruction* instruction = NewInstruction(Spv::Op::OpExtension);
        LiteralString name(extension);
        // The operand may point at a local because the instruction is written before name goes out
        // of scope and joins no list.
        instruction->AddOperand(&name);
        instruction->Write(writer);
    }
    WriteSection(writer, _extInstImportOrder);

    Instruction* memoryModel = NewInstruction(Spv::Op::OpMemoryModel);
    // Written even if SetMemoryModel was not called, with the defaults Logical and Simple.
    memoryModel->AddOperand(LiteralInteger::From(_addressingModel));
    memoryModel->AddOperand(LiteralInteger::From(_memoryModel));
    memoryModel->Write(writer);

    WriteSection(writer, _entrypoints);
    WriteSection(writer, _executionModes);
    WriteSection(writer, _debug);
    WriteSection(writer, _annotations);

    // Every operand is made before the instruction that uses it, so id order puts each type,
    // constant and global variable after what it refers to. Ids are unique: the order is total.
    std::vector<Instruction*> declarations;
    declarations.reserve(_typeDeclarationsList.size() + _globals.size() + _constantsList.size());
    // Duplicates resolved by DeclareOnce are absent from these lists, so no shared id appears
    // twice.
    declarations.insert(declarations.end(), _typeDeclarationsList.begin(), _typeDeclarationsList.end());
    declarations.insert(declarations.end(), _globals.begin(), _globals.end());
    declarations.insert(declarations.end(), _constantsList.begin(), _constantsList.end());
    std::sort(declarations.begin(), declarations.end(), [](const Instruction* a, const Instruction* b) {
        return static_cast<uint32_t>(a->Id) < static_cast<uint32_t>(b->Id);
    });
    WriteSection(writer, declarations);

    WriteSection(writer, _functionsDefinitions);

    // The lists point into the pools, so the resets wait until everything is written. An exception
    // above skips them and leaves _generated false, and the destructor then clears the thread's
    // registration.
    _instructionPool->Reset();
    _literalPool->Reset();
    LiteralInteger::UnregisterPool();
    // Keeps the destructor from clearing the registration of a later module that was given the
    // same literal pool.
    _generated = true;
    return buffer;
}

}  // namespace Spv::Generator
