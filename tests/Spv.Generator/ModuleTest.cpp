// The module builder and writer: header, sections, ids and de-duplication.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Spv.Generator/InvalidOperationException.h"
#include "Spv.Generator/Module.h"
#include "SpirvWords.h"

using namespace Spv::Generator;
using SpvTest::OpcodeOf;
using SpvTest::SplitInstructions;
using SpvTest::ToWords;
using Words = std::vector<uint32_t>;
using Lit = LiteralInteger;

namespace {

// The version word packs major in bits 16 to 23 and minor in bits 8 to 15, so this is SPIR-V 1.3.
// It comes out unchanged as the second header word.
constexpr uint32_t Version13 = 0x00010300;

// Returns the instructions only; the five header words are not among them. Generate takes the
// thread's literal pool away from the module, so each test creates its objects and reads their ids
// before it calls this.
std::vector<Words> InstructionsOf(Module& module) { return SplitInstructions(ToWords(module.Generate())); }

// Ids defined by the instructions of a written module, in written order (result id is word 2
// for instructions with a result type, word 1 for types and imports).
std::vector<uint32_t> OpcodesOf(const std::vector<Words>& instructions) {
    // Collects one opcode per instruction, repeats included, so a test can compare the whole
    // written sequence or count one opcode in it.
    std::vector<uint32_t> opcodes;
    for (const Words& instruction : instructions) {
        opcodes.push_back(OpcodeOf(instruction));
    }
    return opcodes;
}

}  // namespace

// Five header words plus a three-word OpMemoryModel make 8 words, or 32 bytes. The memory model is
// written even though SetMemoryModel was not called, with both operands 0.
TEST(Module, EmptyModuleIs32Bytes) {
    Module module(Version13);
    const std::vector<uint8_t> bytes = module.Generate();
    ASSERT_EQ(bytes.size(), 32u);
    // The fourth word is the bound, one more than the highest id. Ids start at 1, so with none
    // handed out it is 1. 0x0003000E holds the word count 3 in the high half and opcode 14 in the
    // low half.
    EXPECT_EQ(ToWords(bytes), (Words{0x07230203, 0x00010300, 0, 1, 0, 0x0003000E, 0, 0}));
}

// The calls are interleaved, yet the capabilities come out together before the extensions. Within
// each group the order of the calls is kept, and a repeated Shader or SPV_A is written again
// rather than merged.
TEST(Module, CapabilitiesAndExtensionsKeepOrderAndDuplicates) {
    Module module(Version13);
    module.AddCapability(Spv::Capability::Shader);
    module.AddExtension("SPV_A");
    module.AddCapability(Spv::Capability::Float64);
    module.AddCapability(Spv::Capability::Shader);
    module.AddExtension("SPV_A");
    module.SetMemoryModel(Spv::AddressingModel::Logical, Spv::MemoryModel::GLSL450);
    const Words words = ToWords(module.Generate());
    // The bound stays 1 because neither capabilities nor extensions take an id. "SPV_A" has five
    // characters, so it needs two words, the first being 'SPV_' with 'S' in the lowest byte; with
    // the opcode word that gives 0x0003000A.
    const Words expected{0x07230203, Version13, 0, 1, 0,
                         0x00020011, 1, 0x00020011, 10, 0x00020011, 1,
                         0x0003000A, 0x5F565053, 0x00000041, 0x0003000A, 0x5F565053, 0x00000041,
                         0x0003000E, 0, 1};
    EXPECT_EQ(words, expected);
}

TEST(Module, EqualTypesShareOneDeclaration) {
    Module module(Version13);
    Instruction* a = module.TypeFloat(Lit::From(32));
    Instruction* b = module.TypeFloat(Lit::From(32));
    // The second request returns its own object that only shares the id. Code that asks whether
    // two types are the same must therefore compare Id, not the pointers.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Id, 1);
    EXPECT_EQ(b->Id, 1);
    // One id is in use, so the bound is 1 + 1 = 2; the repeated request did not use up another.
    EXPECT_EQ(module.Bound(), 2u);
    // Literal kind counts: UInt32 32 is a different operand from Int32 32.
    Instruction* c = module.TypeFloat(Lit::From(32u));
    EXPECT_EQ(c->Id, 2);
    // Three requests, two written declarations: the merged pair gives one OpTypeFloat (22) and the
    // UInt32 variant gives the other.
    const auto opcodes = OpcodesOf(InstructionsOf(module));
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), 22u), 2);
}

TEST(Module, ForcedTypeTakesANewIdAndBecomesTheOneLaterRequestsGet) {
    Module module(Version13);
    Instruction* f32 = module.TypeFloat(Lit::From(32));
    Instruction* first = module.TypeStruct(false, {f32});
    // Passing true skips the search for an equal struct, so the same member list gets id 3
    // although id 2 already describes it.
    Instruction* forced = module.TypeStruct(true, {f32});
    // An ordinary request now finds id 3, not id 2. Code that still needs the first struct has to
    // keep its pointer.
    Instruction* later = module.TypeStruct(false, {f32});
    EXPECT_EQ(first->Id, 2);
    EXPECT_EQ(forced->Id, 3);
    EXPECT_EQ(later->Id, 3);
    // A pointer to each struct is a different type: their pointee ids differ.
    EXPECT_NE(module.TypePointer(Spv::StorageClass::Output, first)->Id,
              module.TypePointer(Spv::StorageClass::Output, forced)->Id);
    const auto instructions = InstructionsOf(module);
    // Both structs must reach the output despite their equal content. Each is three words:
    // 0x0003001E, its own id, then member type id 1.
    std::vector<Words> structs;
    std::copy_if(instructions.begin(), instructions.end(), std::back_inserter(structs),
                 [](const Words& w) { return OpcodeOf(w) == 30; });
    EXPECT_EQ(structs, (std::vector<Words>{{0x0003001E, 2, 1}, {0x0003001E, 3, 1}}));
}

// Result types are matched by what they contain and not by which object was passed. The operands
// and the opcode then decide whether an existing constant can be used again.
TEST(Module, ConstantsAreEqualByResultTypeContent) {
    Module module(Version13);
    Instruction* s32 = module.TypeInt(Lit::From(32), Lit::From(1));
    Instruction* u32 = module.TypeInt(Lit::From(32), Lit::From(0));
    Instruction* u32Again = module.TypeInt(Lit::From(32), Lit::From(0));  // a second object, same id
    Instruction* f32 = module.TypeFloat(Lit::From(32));

    // s32 and u32 differ only in their signedness operand, which is enough to keep their constants
    // apart.
    Instruction* signedOne = module.Constant(s32, Lit::From(1));
    Instruction* unsignedTypeOne = module.Constant(u32, Lit::From(1));
    EXPECT_NE(signedOne->Id, unsignedTypeOne->Id);
    EXPECT_EQ(module.Constant(u32Again, Lit::From(1))->Id, unsignedTypeOne->Id);
    // Same result type, literals differing in kind only: two constants.
    EXPECT_NE(module.Constant(u32, Lit::From(1u))->Id, unsignedTypeOne->Id);
    // Literals are compared by their bits: 0.0f is 0 and -0.0f is 0x80000000. A numeric comparison
    // would merge the two and lose the sign of zero.
    EXPECT_NE(module.Constant(f32, Lit::From(0.0f))->Id, module.Constant(f32, Lit::From(-0.0f))->Id);

    Instruction* boolType = module.TypeBool();
    EXPECT_EQ(module.ConstantTrue(boolType)->Id, module.ConstantTrue(boolType)->Id);
    // True and false have the same result type and no operands, so the opcode alone separates
    // them. A search that ignored it would return one for the other.
    EXPECT_NE(module.ConstantTrue(boolType)->Id, module.ConstantFalse(boolType)->Id);
    // A null constant has no operands either; here the result type is what distinguishes the two.
    EXPECT_NE(module.ConstantNull(s32)->Id, module.ConstantNull(u32)->Id);

    Instruction* v2 = module.TypeVector(u32, Lit::From(2));
    Instruction* c1 = module.ConstantComposite(v2, {unsignedTypeOne, unsignedTypeOne});
    Instruction* c2 = module.ConstantComposite(v2, {unsignedTypeOne, unsignedTypeOne});
    EXPECT_EQ(c1->Id, c2->Id);
}

TEST(Module, MergedDeclarationsAreWrittenInIdOrder) {
    Module module(Version13);
    Instruction* u32 = module.TypeInt(Lit::From(32), Lit::From(0));                 // 1
    Instruction* length = module.Constant(u32, Lit::From(4));                       // 2
    Instruction* array = module.TypeArray(u32, length);                             // 3
    Instruction* pointer = module.TypePointer(Spv::StorageClass::Private, array);   // 4
    // Creating a variable does not give it an id. It gets one in AddGlobalVariable, so f32,
    // declared in between, takes 5 and the variable 6.
    Instruction* variable = module.Variable(pointer, Spv::StorageClass::Private);
    Instruction* f32 = module.TypeFloat(Lit::From(32));                             // 5
    module.AddGlobalVariable(variable);                                             // 6
    Instruction* half = module.Constant(f32, Lit::From(0.5f));                      // 7
    EXPECT_EQ(array->Id, 3);
    EXPECT_EQ(variable->Id, 6);
    EXPECT_EQ(half->Id, 7);

    const auto instructions = InstructionsOf(module);
    // OpMemoryModel, then the declarations: each defines the next id.
    ASSERT_EQ(instructions.size(), 8u);
    const std::vector<uint32_t> expectedOpcodes{14, 21, 43, 28, 32, 22, 59, 43};
    EXPECT_EQ(OpcodesOf(instructions), expectedOpcodes);
    // With the memory model at index 0, the declaration of id n stands at index n. The words are
    // four words of opcode 59, pointer type 4, result id 6 and storage class Private, which is
    // also 6.
    EXPECT_EQ(instructions[6], (Words{0x0004003B, 4, 6, 6}));
}

TEST(Module, ExtInstImportIsMadeOnceInFirstRequestOrder) {
    Module module(Version13);
    Instruction* glsl = module.AddExtInstImport("GLSL.std.450");
    Instruction* other = module.AddExtInstImport("Other");
    // Unlike a repeated type, a repeated import gives back the very same object, so the pointers
    // can be compared.
    EXPECT_EQ(module.AddExtInstImport("GLSL.std.450"), glsl);
    EXPECT_EQ(glsl->Id, 1);
    EXPECT_EQ(other->Id, 2);
    const auto instructions = InstructionsOf(module);
    ASSERT_EQ(instructions.size(), 3u);
    // Twelve characters fill three words exactly, so the terminating zero needs a fourth: opcode,
    // id and four string words make 6. "Other" fits in two, which makes 4.
    EXPECT_EQ(instructions[0], (Words{0x0006000B, 1, 0x4C534C47, 0x6474732E, 0x3035342E, 0}));
    EXPECT_EQ(instructions[1], (Words{0x0004000B, 2, 0x6568744F, 0x00000072}));
}

TEST(Module, UnplacedLabelFailsTheWritingAndLeavesThePools) {
    // The pools are declared outside the inner scope so that they outlive the module that borrows
    // them.
    GeneratorPool<Instruction> instructions(1, 200);
    GeneratorPool<LiteralInteger> literals(1, 200);
    {
        Module module(Version13, &instructions, &literals);
        Instruction* voidType = module.TypeVoid();
        Instruction* function =
            module.Function(voidType, Spv::FunctionControlMask::MaskNone, module.TypeFunction(voidType));
        module.AddFunction(function);
        // This label is placed and gets an id. The one in the next line is a separate object that
        // is only branched to, so its missing id is noticed when the branch is written, not when
        // it is made.
        module.AddLabel(module.Label());
        module.Branch(module.Label());  // never placed
        module.FunctionEnd();
        try {
            module.Generate();
            // Reached only if nothing was thrown; without it the test would pass when Generate
            // succeeds.
            FAIL() << "Generate wrote a branch to an unplaced label";
        } catch (const InvalidOperationException& failure) {
            EXPECT_STREQ(failure.what(), "Id wasn't bound to the module, please make sure to call AddLabel");
        }
        // A failed Generate leaves the literal pool registered. It is the end of the module's
        // lifetime that clears it, as checked after the scope.
        EXPECT_EQ(LiteralInteger::CurrentPool(), &literals);
    }
    // The abandoned module no longer names its literal pool on this thread.
    EXPECT_EQ(LiteralInteger::CurrentPool(), nullptr);
}

TEST(Module, GenerateResetsThePoolsAndClearsTheThreadsLiteralPool) {
    GeneratorPool<Instruction> instructions(1, 200);
    GeneratorPool<LiteralInteger> literals(1, 200);
    // Addresses from the two runs are only compared, never followed, because Generate has by then
    // made the objects available for reuse.
    std::vector<const void*> objects[2];
    std::vector<uint8_t> bytes[2];
    for (int run = 0; run < 2; ++run) {
        Module module(Version13, &instructions, &literals);
        EXPECT_EQ(LiteralInteger::CurrentPool(), &literals);
        // A literal made directly by the test comes from the same pool as the module's own, since
        // constructing the module registered that pool for this thread.
        LiteralInteger* width = Lit::From(32);
        Instruction* u32 = module.TypeInt(width, Lit::From(0));
        Instruction* value = module.Constant(u32, Lit::From(7));
        objects[run] = {width, u32, value};
        bytes[run] = module.Generate();
        EXPECT_EQ(LiteralInteger::CurrentPool(), nullptr);
    }
    EXPECT_EQ(objects[0], objects[1]);  // the same objects, in the same order
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST(Module, SectionsAreWrittenInLogicalOrder) {
    Module module(Version13);
    // Added out of order on purpose: the writer puts each in its section.
    Instruction* voidType = module.TypeVoid();
    Instruction* functionType = module.TypeFunction(voidType);
    // The name, execution mode and entry point below refer to main before AddFunction places it.
    Instruction* main = module.Function(voidType, Spv::FunctionControlMask::MaskNone, functionType);
    module.Decorate(functionType, Spv::Decoration::RelaxedPrecision);
    module.Name(main, "main");
    module.AddExecutionMode(main, Spv::ExecutionMode::LocalSize, {Lit::From(1), Lit::From(1), Lit::From(1)});
    module.AddEntryPoint(Spv::ExecutionModel::GLCompute, main, "main", std::vector<Instruction*>{});
    module.AddExtInstImport("GLSL.std.450");
    module.AddFunction(main);
    module.AddLabel(module.Label());
    module.Return();
    module.FunctionEnd();
    module.AddExtension("SPV_X");
    module.AddCapability(Spv::Capability::Shader);
    module.SetMemoryModel(Spv::AddressingModel::Logical, Spv::MemoryModel::GLSL450);

    // In order: capability, extension, import, memory model, entry point, execution mode, name,
    // decoration, the two types, then the function body from OpFunction (54) to OpFunctionEnd
    // (56).
    const std::vector<uint32_t> expected{17, 10, 11, 14, 15, 16, 5, 71, 19, 33, 54, 248, 253, 56};
    EXPECT_EQ(OpcodesOf(InstructionsOf(module)), expected);
}
