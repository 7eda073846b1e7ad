// The module operations: ids by shape, optional image operands, the GLSL.std.450 family.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Spv.Generator/Module.h"
#include "SpirvWords.h"

using namespace Spv::Generator;
using SpvTest::OpcodeOf;
using SpvTest::SplitInstructions;
using SpvTest::ToWords;
using SpvTest::WordsOf;
using Words = std::vector<uint32_t>;
using Lit = LiteralInteger;

namespace {

// Stands for no image operands, in place of the mask 0. Implicit sampling and the gathers leave
// out mask and operands when they get it, while the explicit forms write it as the word
// 0x7FFFFFFF.
constexpr auto NoImageOperands = static_cast<Spv::ImageOperandsMask>(0x7FFFFFFF);

// Members are initialised in the order they are declared, so module must come first and the three
// instructions take ids 1 to 3. The tests spell these ids out; adding or moving an instruction
// here shifts the numbers they expect.
class ModuleOperations : public ::testing::Test {
protected:
    Module module{0x00010300};
    Instruction* f32 = module.TypeFloat(Lit::From(32));                 // id 1
    Instruction* v4 = module.TypeVector(f32, Lit::From(4));             // id 2
    Instruction* one = module.Constant(f32, Lit::From(1.0f));           // id 3
};

}  // namespace

// Two equal FAdds are two results with ids 4 and 5, whereas asking again for an equal type returns
// id 6. The bound is the highest id plus one, so 7 also shows that the repeated request used up no
// id.
TEST_F(ModuleOperations, ValueInstructionsAreNeverSharedButTypesAre) {
    Instruction* first = module.FAdd(f32, one, one);
    Instruction* second = module.FAdd(f32, one, one);
    EXPECT_EQ(first->Id, 4);
    EXPECT_EQ(second->Id, 5);
    EXPECT_EQ(module.TypeInt(Lit::From(32), Lit::From(1))->Id, 6);
    EXPECT_EQ(module.TypeInt(Lit::From(32), Lit::From(1))->Id, 6);
    EXPECT_EQ(module.Bound(), 7u);
}

TEST_F(ModuleOperations, OptionalImageOperands) {
    Instruction* si = module.Load(f32, one);       // stand-ins: only the words are checked
    Instruction* coord = module.Load(f32, one);
    Instruction* lod = module.Load(f32, one);
    const uint32_t s = si->Id, c = coord->Id, l = lod->Id;
    struct Case {
        const char* what;
        std::function<Instruction*()> make;
        Words tail;  // the words after the result id
    };
    // Several entries hand over {lod} although the mask says there are no operands; it must then
    // be dropped. In the dref and gather entries the separate lod argument is an operand of its
    // own and stays. Lod is bit 1 of the mask, hence the word 2.
    const Case cases[] = {
        {"implicit, no operands: mask and operands left out",
         [&] { return module.ImageSampleImplicitLod(v4, si, coord, NoImageOperands, {lod}); }, {s, c}},
        {"implicit with Lod",
         [&] { return module.ImageSampleImplicitLod(v4, si, coord, Spv::ImageOperandsMask::Lod, {lod}); },
         {s, c, 2, l}},
        {"explicit always writes the mask",
         [&] { return module.ImageSampleExplicitLod(v4, si, coord, NoImageOperands, {lod}); }, {s, c, 0x7FFFFFFF}},
        {"explicit with Lod",
         [&] { return module.ImageSampleExplicitLod(v4, si, coord, Spv::ImageOperandsMask::Lod, {lod}); },
         {s, c, 2, l}},
        {"dref explicit, no operands",
         [&] { return module.ImageSampleDrefExplicitLod(f32, si, coord, lod, NoImageOperands); },
         {s, c, l, 0x7FFFFFFF}},
        {"dref implicit, no operands",
         [&] { return module.ImageSampleDrefImplicitLod(f32, si, coord, lod, NoImageOperands); }, {s, c, l}},
        {"fetch with Lod", [&] { return module.ImageFetch(v4, si, coord, Spv::ImageOperandsMask::Lod, {lod}); },
         {s, c, 2, l}},
        {"gather, no operands", [&] { return module.ImageGather(v4, si, coord, lod, NoImageOperands, {lod}); },
         {s, c, l}},
        {"dref gather, no operands", [&] { return module.ImageDrefGather(v4, si, coord, lod, NoImageOperands); },
         {s, c, l}},
        {"read always ends with mask 0", [&] { return module.ImageRead(v4, si, coord); }, {s, c, 0}},
    };
    for (const Case& test : cases) {
        // The first word holds the word count in its upper half and the opcode in its lower: a
        // tail of two words makes 5 in all, 0x0005 above the opcode.
        Instruction* made = test.make();
        // Opcode word, result type, result id, then the tail.
        Words expected{static_cast<uint32_t>(3 + test.tail.size()) << 16 | static_cast<uint32_t>(made->Opcode),
                       static_cast<uint32_t>(made->ResultType->Id), static_cast<uint32_t>(made->Id)};
        expected.insert(expected.end(), test.tail.begin(), test.tail.end());
        EXPECT_EQ(WordsOf(*made), expected) << test.what;
    }
    // A write has no result, so its operands follow the first word directly. Its mask is a plain
    // 0, not NoImageOperands.
    EXPECT_EQ(WordsOf(*module.ImageWrite(si, coord, lod)), (Words{0x00050063, s, c, l, 0}));
}

TEST_F(ModuleOperations, FirstGlslInstructionAlsoTakesTheImportsId) {
    Instruction* first = module.GlslFMin(f32, one, one);
    EXPECT_EQ(first->Id, 5);  // the import took 4
    Instruction* second = module.GlslFAbs(f32, one);
    EXPECT_EQ(second->Id, 6);
    // After the first word come type, result, the import's id 4, the number of the GLSL operation
    // and its operands. In the FAbs line below the two 4s differ: the first is the import, the
    // second is FAbs itself.
    EXPECT_EQ(WordsOf(*first), (Words{0x0007000C, 1, 5, 4, 37, 3, 3}));
    EXPECT_EQ(WordsOf(*second), (Words{0x0006000C, 1, 6, 4, 4, 3}));
    EXPECT_EQ(WordsOf(*module.GlslFClamp(f32, first, second, one)), (Words{0x0008000C, 1, 7, 4, 43, 5, 6, 3}));

    const auto instructions = SplitInstructions(ToWords(module.Generate()));
    int imports = 0;
    for (const Words& instruction : instructions) {
        // 11 is OpExtInstImport. Three GLSL instructions were made, but they share one import.
        imports += OpcodeOf(instruction) == 11;
    }
    EXPECT_EQ(imports, 1);
}

TEST_F(ModuleOperations, VariablesArePlacedWhereTheirPlacingPutsThem) {
    Instruction* pointer = module.TypePointer(Spv::StorageClass::Function, f32);          // 4
    Instruction* voidType = module.TypeVoid();                                            // 5
    Instruction* functionType = module.TypeFunction(voidType);                            // 6
    // Making a variable gives it no id yet; adding it does. That is why global, made before the
    // function, ends up as 11, after local's 10.
    Instruction* global = module.Variable(module.TypePointer(Spv::StorageClass::Private, f32),
                                          Spv::StorageClass::Private);                    // pointer 7
    Instruction* function = module.Function(voidType, Spv::FunctionControlMask::MaskNone, functionType);  // 8
    module.AddFunction(function);
    module.AddLabel(module.Label());                                                      // 9
    Instruction* local = module.AddLocalVariable(module.Variable(pointer, Spv::StorageClass::Function));  // 10
    module.AddGlobalVariable(global);                                                     // 11
    module.Store(local, one);
    module.Return();
    module.FunctionEnd();
    EXPECT_EQ(local->Id, 10);
    EXPECT_EQ(global->Id, 11);

    std::vector<uint32_t> definedIds;
    for (const Words& instruction : SplitInstructions(ToWords(module.Generate()))) {
        const uint32_t opcode = OpcodeOf(instruction);
        // 59 is OpVariable, 54 OpFunction and 248 OpLabel. A label has no result type, so its id
        // is word 1, where the other two have it in word 2.
        if (opcode == 59 || opcode == 54 || opcode == 248) {
            definedIds.push_back(opcode == 248 ? instruction[1] : instruction[2]);
        }
    }
    // The global variable sits among the declarations, before the function; the local one in it.
    EXPECT_EQ(definedIds, (std::vector<uint32_t>{11, 8, 9, 10}));
}

// Branch and merge statements have no result and take no id, so the shuffle after them is 8.
// Generate is not called here, so operands need no fitting types: one serves as vector, pointer
// and scope alike.
TEST_F(ModuleOperations, StatementsAndSequences) {
    Instruction* label = module.AddLabel(module.Label());  // 4
    Instruction* other = module.AddLabel(module.Label());  // 5
    Instruction* boolType = module.TypeBool();             // 6
    Instruction* yes = module.ConstantTrue(boolType);      // 7
    EXPECT_EQ(WordsOf(*module.BranchConditional(yes, label, other)), (Words{0x000400FA, 7, 4, 5}));
    EXPECT_EQ(WordsOf(*module.LoopMerge(label, other, Spv::LoopControlMask::MaskNone)), (Words{0x000400F6, 4, 5, 0}));
    EXPECT_EQ(WordsOf(*module.SelectionMerge(other, Spv::SelectionControlMask::MaskNone)), (Words{0x000300F7, 5, 0}));
    EXPECT_EQ(WordsOf(*module.VectorShuffle(v4, one, one, {Lit::From(0), Lit::From(3)})),
              (Words{0x0007004F, 2, 8, 3, 3, 0, 3}));
    EXPECT_EQ(WordsOf(*module.CompositeExtract(f32, one, {Lit::From(1)})), (Words{0x00050051, 1, 9, 3, 1}));
    // Indices here are ids, unlike the literals of the shuffle and extract above. The list form
    // and the fixed-argument form lay out their words alike: four indices make 8 words, two make
    // 6.
    EXPECT_EQ(WordsOf(*module.AccessChain(f32, one, {one, one, one, one})), (Words{0x00080041, 1, 10, 3, 3, 3, 3, 3}));
    EXPECT_EQ(WordsOf(*module.AccessChain(f32, one, one, yes)), (Words{0x00060041, 1, 11, 3, 3, 7}));
    EXPECT_EQ(WordsOf(*module.Decorate(one, Spv::Decoration::Location, Lit::From(2))), (Words{0x00040047, 3, 30, 2}));
    EXPECT_EQ(WordsOf(*module.MemberDecorate(v4, Lit::From(0), Spv::Decoration::Offset, Lit::From(16))),
              (Words{0x00050048, 2, 0, 35, 16}));
    // A string is padded with zero bytes to whole words, first character lowest, so "y" and its
    // terminator fit in the single word 'y'.
    EXPECT_EQ(WordsOf(*module.MemberName(v4, Lit::From(1), "y")), (Words{0x00040006, 2, 1, 'y'}));
    EXPECT_EQ(WordsOf(*module.ControlBarrier(one, one, one)), (Words{0x000400E0, 3, 3, 3}));
}
