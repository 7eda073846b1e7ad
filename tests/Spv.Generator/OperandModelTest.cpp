// Instructions, operands and literals: encoding, operand storage, equality and hashing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/InvalidOperationException.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/LiteralString.h"
#include "SpirvWords.h"

using namespace Spv::Generator;
using SpvTest::BytesOf;
using SpvTest::WordsOf;
using Words = std::vector<uint32_t>;

// Gives each test a fresh literal pool and instruction pool, since the framework builds a new
// fixture object per test. Instructions are assembled by hand with chosen ids and no Module, so
// encoding, equality and hashing are checked apart from id assignment and merging.
class OperandModel : public ::testing::Test {
protected:
    // LiteralInteger::From takes its objects from the pool registered for the thread and throws
    // when there is none, so this has to exist before a test makes a literal.
    SpvTest::ScopedLiteralPool literals;
    GeneratorPool<Instruction> instructions{1, 200};

    // The pool owns the result, so callers don't delete it. Without an id the instruction counts
    // as unbound: its own words then have no id word, and using it as an operand fails on writing.
    Instruction* Make(Spv::Op opcode, int32_t id = Instruction::InvalidId, Instruction* resultType = nullptr) {
        Instruction* instruction = instructions.Allocate();
        instruction->Set(opcode, id, resultType);
        return instruction;
    }
};

TEST_F(OperandModel, CapabilityShaderIsTwoWords) {
    Instruction* capability = Make(Spv::Op::OpCapability);
    capability->AddOperand(LiteralInteger::From(Spv::Capability::Shader));
    EXPECT_EQ(capability->GetTotalWordCount(), 2);
    // The high half of the first word is the count 2, the low half opcode 17. No id or result type
    // was given, so the operand follows at once.
    EXPECT_EQ(WordsOf(*capability), (Words{0x00020011, 0x00000001}));
}

TEST_F(OperandModel, ExtInstImportWords) {
    Instruction* import = Make(Spv::Op::OpExtInstImport, 1);
    // Operands are held by pointer, so a string on the stack has to stay alive until the words
    // have been written.
    LiteralString name("GLSL.std.450");
    import->AddOperand(&name);
    // 'GLSL' '.std' '.450' then a whole word of zeros.
    EXPECT_EQ(WordsOf(*import), (Words{0x0006000B, 1, 0x4C534C47, 0x6474732E, 0x3035342E, 0}));
}

TEST_F(OperandModel, StringPaddingIsOneToFourZeroBytes) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // Padding is 4 minus the length modulo 4. "main" has length 4 and so gets four zeros, 8 bytes
    // in all, while "mains" gets three and also ends at 8. The empty string still takes a word.
    const Case cases[] = {
        {"", {0, 0, 0, 0}},
        {"a", {'a', 0, 0, 0}},
        {"ab", {'a', 'b', 0, 0}},
        {"abc", {'a', 'b', 'c', 0}},
        {"main", {0x6D, 0x61, 0x69, 0x6E, 0, 0, 0, 0}},
        {"mains", {'m', 'a', 'i', 'n', 's', 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LiteralString literal(c.text);
        EXPECT_EQ(BytesOf(literal), c.bytes) << '"' << c.text << '"';
        // WordCount goes into the instruction's header, so it has to agree with the bytes actually
        // written.
        EXPECT_EQ(literal.WordCount() * 4u, c.bytes.size()) << '"' << c.text << '"';
    }
}

TEST_F(OperandModel, LiteralConversions) {
    struct Case {
        LiteralInteger* literal;
        IntegerType type;
        uint64_t payload;
        Words words;
    };
    // The payload is 64 bits wide for every kind, while the kind decides how many words are
    // written. -1 is sign-extended to all ones, but as an Int32 it writes only the low word,
    // 0xFFFFFFFF. Booleans and enumerations become Int32.
    const Case cases[] = {
        {LiteralInteger::From(-1), IntegerType::Int32, 0xFFFFFFFFFFFFFFFFull, {0xFFFFFFFF}},
        {LiteralInteger::From(7u), IntegerType::UInt32, 7, {7}},
        {LiteralInteger::From(1.0f), IntegerType::Float32, 0x3F800000, {0x3F800000}},
        {LiteralInteger::From(-0.0f), IntegerType::Float32, 0x80000000, {0x80000000}},
        // 64-bit literals: low word first.
        {LiteralInteger::From(1.0), IntegerType::Float64, 0x3FF0000000000000ull, {0x00000000, 0x3FF00000}},
        {LiteralInteger::From(true), IntegerType::Int32, 1, {1}},
        {LiteralInteger::From(false), IntegerType::Int32, 0, {0}},
        {LiteralInteger::From(Spv::StorageClass::StorageBuffer), IntegerType::Int32, 12, {12}},
        // An enumeration value with the top bit set is sign-extended like any 32-bit signed value.
        {LiteralInteger::From(static_cast<Spv::ImageOperandsMask>(0x80000000u)), IntegerType::Int32,
         0xFFFFFFFF80000000ull, {0x80000000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.literal->GetIntegerType(), c.type) << c.literal->ToString();
        EXPECT_EQ(c.literal->Data(), c.payload) << c.literal->ToString();
        EXPECT_EQ(c.literal->WordCount(), c.words.size()) << c.literal->ToString();
        EXPECT_EQ(WordsOf(*c.literal), c.words) << c.literal->ToString();
    }
    EXPECT_EQ(LiteralInteger::From(5u)->ToString(), "UInt32 5");
}

TEST_F(OperandModel, LiteralEqualityCountsTheKind) {
    EXPECT_TRUE(LiteralInteger::From(1)->Equals(*LiteralInteger::From(1)));
    // Both hold the value 1, but Int32 and UInt32 differ. The module relies on this when it keeps
    // such constants apart.
    EXPECT_FALSE(LiteralInteger::From(1)->Equals(*LiteralInteger::From(1u)));
    EXPECT_FALSE(LiteralInteger::From(0.0f)->Equals(*LiteralInteger::From(-0.0f)));
    EXPECT_FALSE(LiteralInteger::From(1.0f)->Equals(*LiteralInteger::From(1.0)));
    // A boolean is stored as Int32 1, so nothing tells it from the integer afterwards.
    EXPECT_TRUE(LiteralInteger::From(true)->Equals(*LiteralInteger::From(1)));
    LiteralString text("1");
    // Checked in both directions, since literal and string each have to reject the other class of
    // operand.
    EXPECT_FALSE(LiteralInteger::From(1)->Equals(text));
    EXPECT_FALSE(text.Equals(*LiteralInteger::From(1)));
    EXPECT_TRUE(text.Equals(LiteralString("1")));
    // Two separate objects with equal content must hash alike, or a search by hash would miss the
    // equal one.
    EXPECT_EQ(LiteralInteger::From(3)->GetHashCode(), LiteralInteger::From(3)->GetHashCode());
}

TEST_F(OperandModel, LiteralsComeFromTheThreadsPoolInOrder) {
    GeneratorPool<LiteralInteger> pool(1, 200);
    // Replaces the fixture's pool as the thread's current one, so the order of allocation can be
    // followed from an empty pool.
    LiteralInteger::RegisterPool(&pool);
    LiteralInteger* first = LiteralInteger::From(1);
    LiteralInteger* second = LiteralInteger::From(2);
    // Reset starts handing out from the beginning again without replacing the objects. Pointers
    // taken earlier stay usable but will soon hold other values.
    pool.Reset();
    EXPECT_EQ(LiteralInteger::From(3.0), first);  // reused and fully overwritten
    // The object held a one-word Int32 before; two words show that the kind was replaced along
    // with the value.
    EXPECT_EQ(first->WordCount(), 2);
    EXPECT_EQ(LiteralInteger::From(4u), second);
    LiteralInteger::UnregisterPool();
    // With no pool registered, From throws instead of allocating in some other way.
    EXPECT_THROW(LiteralInteger::From(1), InvalidOperationException);
    // Puts the fixture's pool back as the current one before the local pool goes out of scope.
    LiteralInteger::RegisterPool(&literals.Pool);
}

TEST_F(OperandModel, OperandsInlineThenOverflow) {
    Instruction* instruction = Make(Spv::Op::OpCompositeConstruct, 2);
    std::vector<LiteralInteger*> added;
    // Checks the list after each append, because a move to larger storage could lose or reorder
    // earlier operands. An ASSERT inside the lambda leaves only the lambda.
    auto expectInOrder = [&] {
        const auto span = instruction->Operands.AsSpan();
        ASSERT_EQ(span.size(), added.size());
        for (size_t i = 0; i < added.size(); ++i) {
            EXPECT_EQ(span[i], added[i]) << "operand " << i;
        }
        // The count is the operands plus the opcode word and the id word. With one operand this is
        // 3 << 16 | 80, or 0x00030050.
        Words expected{(static_cast<uint32_t>(added.size()) + 2) << 16 | 80, 2};
        for (LiteralInteger* literal : added) {
            expected.push_back(static_cast<uint32_t>(literal->Data()));
        }
        EXPECT_EQ(WordsOf(*instruction), expected);
    };
    // Five operands fit inline, where the capacity reads 0. The sixth moves the whole list to
    // storage for 10, and the eleventh doubles that to 20. AsSpan can give one continuous range
    // because the inline operands move too.
    const int32_t expectedCapacity[] = {0, 0, 0, 0, 0, 10, 10, 10, 10, 10, 20, 20};
    for (int32_t i = 0; i < 12; ++i) {
        added.push_back(LiteralInteger::From(100 + i));
        instruction->AddOperand(added.back());
        EXPECT_EQ(instruction->Operands.OverflowCapacity(), expectedCapacity[i]) << "after operand " << i + 1;
        expectInOrder();
    }

    // Reuse: Set empties the list; new operands start inline again.
    instruction->Set(Spv::Op::OpCompositeConstruct, 2);
    EXPECT_EQ(instruction->Operands.Count(), 0);
    EXPECT_EQ(instruction->Operands.OverflowCapacity(), 0);
    added.clear();
    added.push_back(LiteralInteger::From(9));
    instruction->AddOperand(added.back());
    expectInOrder();
}

TEST_F(OperandModel, SequenceFormsAppendInOrder) {
    Instruction* a = Make(Spv::Op::OpTypeBool, 1);
    Instruction* b = Make(Spv::Op::OpTypeVoid, 2);
    Instruction* instruction = Make(Spv::Op::OpTypeStruct, 3);
    // An instruction used as an operand contributes its id alone, so a and b add the words 1 and
    // 2.
    instruction->AddOperand(std::vector<Instruction*>{a, b});
    // An empty sequence adds no words, not even a length.
    instruction->AddOperand(std::vector<Instruction*>{});
    instruction->AddOperand({LiteralInteger::From(4), LiteralInteger::From(5)});
    // The cast makes this a list of IOperand pointers, as an instruction and a literal have no
    // common pointer type that the compiler would pick.
    instruction->AddOperand({static_cast<IOperand*>(b), LiteralInteger::From(6)});
    // Opcode, id and six operand words make 8. The second 2 is b again: repeated operands are
    // kept.
    EXPECT_EQ(WordsOf(*instruction), (Words{0x0008001E, 3, 1, 2, 4, 5, 2, 6}));
}

TEST_F(OperandModel, ResultTypeIsWrittenBeforeTheId) {
    Instruction* type = Make(Spv::Op::OpTypeInt, 5);
    Instruction* value = Make(Spv::Op::OpIAdd, 9, type);
    Instruction* left = Make(Spv::Op::OpLoad, 7, type);
    value->AddOperand({left, left});
    // Five words: opcode 128, type id 5, result id 9, then 7 twice. The operand's own result type
    // is not written with it.
    EXPECT_EQ(WordsOf(*value), (Words{0x00050080, 5, 9, 7, 7}));
}

TEST_F(OperandModel, UnboundOperandFailsWithTheCallToMake) {
    struct Case {
        Spv::Op opcode;
        const char* message;
    };
    // The message depends on the opcode of the unbound operand, not on the instruction being
    // written. Labels and variables name the call that would give them an id; a type falls back to
    // the general text.
    const Case cases[] = {
        {Spv::Op::OpLabel, "Id wasn't bound to the module, please make sure to call AddLabel"},
        {Spv::Op::OpVariable,
         "Id wasn't bound to the module, please make sure to call AddLocalVariable or AddGlobalVariable"},
        {Spv::Op::OpTypeFloat, "Internal error"},
    };
    for (const Case& c : cases) {
        Instruction* unbound = Make(c.opcode);
        Instruction* branch = Make(Spv::Op::OpBranch);
        // Adding an unbound operand is allowed, which is what makes forward branches possible. The
        // id is looked up only on writing.
        branch->AddOperand(unbound);
        try {
            (void)WordsOf(*branch);
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const InvalidOperationException& failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
        // The same as a result type.
        Instruction* load = Make(Spv::Op::OpLoad, 3, unbound);
        EXPECT_THROW((void)WordsOf(*load), InvalidOperationException);
    }
}

TEST_F(OperandModel, HashVectors) {
    EXPECT_EQ(DeterministicHashCode::GetHashCode("abc"), 0x7C9E7C38u);
    // These fixed results pin the algorithm down, so a change to the mixing shows here even if
    // equal inputs still hash alike. In the 64-bit case below, 1 xor 3 is 2, which gives the same
    // hash as Combine(1, 2).
    EXPECT_EQ(DeterministicHashCode::Combine(1u, 2u), 0xF9A454C8u);
    // A 64-bit value enters as low xor high.
    EXPECT_EQ(DeterministicHashCode::Combine(1u, uint64_t{0x0000000300000001ull}), DeterministicHashCode::Combine(1u, 2u));
    // A UInt32 literal combines a leading 1 with its value, a string a leading 2 with the hash of
    // its text.
    EXPECT_EQ(LiteralInteger::From(2u)->GetHashCode(), DeterministicHashCode::Combine(1u, 2u));
    EXPECT_EQ(LiteralString("abc").GetHashCode(), DeterministicHashCode::Combine(2u, 0x7C9E7C38u));
}

TEST_F(OperandModel, InstructionEqualityAndHash) {
    Instruction* int32 = Make(Spv::Op::OpTypeInt, 1);
    int32->AddOperand({LiteralInteger::From(32), LiteralInteger::From(1)});
    Instruction* int32Copy = Make(Spv::Op::OpTypeInt, 1);
    int32Copy->AddOperand({LiteralInteger::From(32), LiteralInteger::From(1)});
    Instruction* uint32 = Make(Spv::Op::OpTypeInt, 2);
    uint32->AddOperand({LiteralInteger::From(32), LiteralInteger::From(0)});

    EXPECT_TRUE(int32->Equals(*int32Copy));
    EXPECT_EQ(int32->GetHashCode(), int32Copy->GetHashCode());
    EXPECT_FALSE(int32->Equals(*uint32));

    // The opcode is not part of Equals, but is part of the hash.
    Instruction* other = Make(Spv::Op::OpTypeFloat, 1);
    other->AddOperand({LiteralInteger::From(32), LiteralInteger::From(1)});
    // Equal ids and operands are enough here although one is an integer type and the other a float
    // type. A caller that mixes opcodes has to compare them itself.
    EXPECT_TRUE(int32->Equals(*other));

    // Result types: compared by opcode and content, not by id.
    Instruction* c1 = Make(Spv::Op::OpConstant, 10, int32);
    Instruction* c2 = Make(Spv::Op::OpConstant, 11, uint32);
    Instruction* uint32Again = Make(Spv::Op::OpTypeInt, 12);
    uint32Again->AddOperand({LiteralInteger::From(32), LiteralInteger::From(0)});
    Instruction* c3 = Make(Spv::Op::OpConstant, 13, uint32Again);
    EXPECT_FALSE(c1->EqualsResultType(*c2));
    // uint32 and uint32Again have ids 2 and 12 but the same opcode and operands. This is the
    // comparison that lets constants merge across separately made type objects.
    EXPECT_TRUE(c2->EqualsResultType(*c3));
    EXPECT_EQ(c2->GetHashCodeResultType(), c3->GetHashCodeResultType());
    EXPECT_FALSE(c2->Equals(*c3));  // full equality also compares the result types' ids
    // The full hash takes in opcode, id, result type (null here) and content. It changes when an
    // id is assigned, so it can't be used to look up an instruction that has none yet;
    // GetHashCodeContent covers the operands.
    EXPECT_EQ(int32->GetHashCode(),
              DeterministicHashCode::Combine(21u, 1u, nullptr, int32->GetHashCodeContent()));
}

TEST_F(OperandModel, TextForm) {
    Instruction* int32 = Make(Spv::Op::OpTypeInt, 1);
    int32->AddOperand({LiteralInteger::From(32), LiteralInteger::From(1)});
    Instruction* constant = Make(Spv::Op::OpConstant, 2, int32);
    constant->AddOperand(LiteralInteger::From(5u));
    // The result type is printed in full before the instruction itself, and each operand carries
    // its name.
    EXPECT_EQ(constant->ToString(), "OpTypeInt(Width: Int32 32, Signed: Int32 1) OpConstant(Value: UInt32 5)");
    EXPECT_EQ(OpcodeName(Spv::Op::OpIAdd), "OpIAdd");
    // A number without a known opcode is printed in decimal rather than failing.
    EXPECT_EQ(OpcodeName(static_cast<Spv::Op>(65000)), "65000");
}

// SPIR-V's word count is 16 bits: an instruction that would need more fails instead of writing
// a wrapped count.
TEST_F(OperandModel, InstructionPastTheWordLimitFails) {
    Instruction* name = Make(Spv::Op::OpName);
    Instruction* target = Make(Spv::Op::OpTypeVoid, 1);
    name->AddOperand(target);
    // 4 * 65532 characters fill 65532 words, and the terminator needs one more.
    LiteralString fits(std::string(4 * 65532, 'x'));  // 65533 words + opcode + target = 65535
    name->AddOperand(&fits);
    EXPECT_EQ(name->GetTotalWordCount(), 65535);

    name->Set(Spv::Op::OpName);
    name->AddOperand(target);
    // One more word of text brings the total to 65536, which would wrap to 0 in 16 bits.
    LiteralString tooLong(std::string(4 * 65533, 'x'));
    name->AddOperand(&tooLong);
    // Counting alone already fails, so the limit is noticed even before anything is written.
    EXPECT_THROW(name->GetTotalWordCount(), InvalidOperationException);
    EXPECT_THROW((void)WordsOf(*name), InvalidOperationException);
}
