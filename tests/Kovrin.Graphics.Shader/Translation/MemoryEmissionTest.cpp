// The guest's memory instructions as the IR they emit (compute programs written as words).

#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

namespace {

// The offset is encoded in words, so 0x10 becomes 4 and the low two bits of a byte offset are
// lost. It has the 14 bits from 20 up to the slot at 34.
uint64_t MovC(int dest, int slot, uint32_t byteOffset) {
    return Word(InstEmitterId::MovC, At(0, dest) | At(20, byteOffset >> 2) | At(34, slot));
}

// Temporaries in the expected text are numbered in order of emission, so one operation more or
// less shifts the later numbers and breaks even the tests that search for a single line.
class MemoryEmission : public TranslationHarness {
protected:
    // The harness declares no local or shared memory, so their key reads -1.
    std::string Body(const std::vector<uint64_t>& ops) { return EntryBody(ops); }
};

TEST_F(MemoryEmission, GlobalLoadsReadEachWordOfTheVectorFromTheSameBase) {
    // The address is the pair R4, R5. A low sum below the offset means it wrapped: R4 = 0xFFFFFFFC
    // plus 8 gives 4, which is less than 8, so 1 is carried into R5. R4 is copied before R2 is
    // written, so a destination that overlaps the base could not spoil the second address.
    EXPECT_EQ(Body({Ldg(2, 4, 8, B64, true), Exit()}),
              "%0 = Add R4, 8\n"
              "%1 = CompareLessU32 %0, 8\n"
              "%2 = ConditionalSelect %1, 1, 0\n"
              "%3 = Add R5, %2\n"
              "%4 = Copy R4\n"
              "%5 = Add %4, 8\n"
              "%6 = Load{storage=GlobalMemory} %5, %3\n"
              "R2 = Copy %6\n"
              "%7 = Add %4, 12\n"
              "%8 = Load{storage=GlobalMemory} %7, %3\n"
              "R3 = Copy %8\n");
}

TEST_F(MemoryEmission, GlobalStoresOfSmallSizesKeepTheirKindAndRzStoresZeros) {
    // Without the extended flag the high half of the address is the constant 0 and no carry is
    // computed. The 128-bit store becomes four word stores, R6 to R9, at 0, 4, 8 and 12 from one
    // copy of the base.
    EXPECT_EQ(Body({Stg(RZ, 4, -4, U16), Stg(6, 4, 0, B128), Exit()}),
              "%0 = Add R4, -4\n"
              "%1 = Copy R4\n"
              "%2 = Add %1, -4\n"
              "Store{storage=GlobalMemoryU16} %2, 0, 0\n"
              "%3 = Add R4, 0\n"
              "%4 = Copy R4\n"
              "%5 = Add %4, 0\n"
              "Store{storage=GlobalMemory} %5, 0, R6\n"
              "%6 = Add %4, 4\n"
              "Store{storage=GlobalMemory} %6, 0, R7\n"
              "%7 = Add %4, 8\n"
              "Store{storage=GlobalMemory} %7, 0, R8\n"
              "%8 = Add %4, 12\n"
              "Store{storage=GlobalMemory} %8, 0, R9\n");
}

TEST_F(MemoryEmission, LocalBytesAreExtractedAndInsertedIntoWholeWords) {
    // Local memory is accessed by word. With R2 = 0, byte 5 is word 1 at bit 8, and the store at
    // byte 6 is word 1 at bit 16. The store has to load the word first so that the other two bytes
    // survive.
    const std::string text = Body({LocalShared(InstEmitterId::Ldl, 1, 2, 5, S8),
                                   LocalShared(InstEmitterId::Stl, 1, 2, 6, U16), Exit()});
    EXPECT_EQ(text,
              "%0 = Copy R2\n"
              "%1 = Add %0, 5\n"
              "%2 = ShiftRightU32 %1, 2\n"
              "%3 = BitwiseAnd %1, 3\n"
              "%4 = ShiftLeft %3, 3\n"
              "%5 = Load{storage=LocalMemory} -1, %2\n"
              "%6 = ShiftRightU32 %5, %4\n"
              "%7 = BitfieldExtractS32 %6, 0, 8\n"
              "R1 = Copy %7\n"
              "%8 = Copy R2\n"
              "%9 = Add %8, 6\n"
              "%10 = ShiftRightU32 %9, 2\n"
              "%11 = BitwiseAnd %9, 3\n"
              "%12 = ShiftLeft %11, 3\n"
              "%13 = Load{storage=LocalMemory} -1, %10\n"
              "%14 = BitwiseAnd R1, 65535\n"
              "%15 = BitfieldInsert %13, %14, %12, 16\n"
              "Store{storage=LocalMemory} -1, %10, %15\n");
}

TEST_F(MemoryEmission, SharedSmallStoresHaveKindsOfTheirOwn) {
    const std::string text = Body({LocalShared(InstEmitterId::Sts, 1, 2, 3, U8),
                                   LocalShared(InstEmitterId::Sts, 1, 2, 2, S16),
                                   LocalShared(InstEmitterId::Lds, 3, 2, 0, B32), Exit()});
    // R1 is passed whole, with no mask or insert around it: the storage kind alone carries the
    // width. The signed 16-bit store below uses the same kind as an unsigned one would, since sign
    // matters only to loads.
    EXPECT_NE(text.find("Store{storage=SharedMemory8} -1, %1, R1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Store{storage=SharedMemory16} -1, %6, R1\n"), std::string::npos) << text;
    // The search spans two lines to show that the loaded word is copied to R3 directly, with no
    // extraction between.
    EXPECT_NE(text.find("Load{storage=SharedMemory} -1, %12\nR3 = Copy"), std::string::npos) << text;
}

TEST_F(MemoryEmission, AtomicsPickTheirFormBySizeAndRefuseTheRest) {
    struct Case {
        uint64_t Word;
        const char* Expected;
    };
    // The last two arguments of Atom pick type and operation: 1, 2 gives the signed maximum and 0,
    // 2 the unsigned one. A refused form still translates, and its destination is written so that
    // later reads see 0.
    const Case cases[] = {
        {Atom(1, 2, 3, 0, 1, 2), "AtomicMaxS32{storage=GlobalMemory}"},
        {Atom(1, 2, 3, 0, 0, 2), "AtomicMaxU32{storage=GlobalMemory}"},
        {Atom(1, 2, 3, 0, 0, 8), "AtomicSwap{storage=GlobalMemory}"},
        {Atoms(1, 2, 3, 4, 1, 1), "AtomicMinS32{storage=SharedMemory} -1, %1, R3"},
        {Red(3, 2, 16, 0, 0), "AtomicAdd{storage=GlobalMemory}"},
        {Atom(1, 2, 3, 0, 2, 0), "R1 = Copy 0"},  // a 64-bit add: refused, Dest gets 0
        {Atom(1, 2, 3, 0, 0, 3), "R1 = Copy 0"},  // increment: refused
    };
    for (const Case& c : cases) {
        const std::string text = Body({c.Word, Exit()});
        EXPECT_NE(text.find(c.Expected), std::string::npos) << text;
    }
}

TEST_F(MemoryEmission, ConstantLoadsReadVectorAndComponentAndSmallSizesExtract) {
    // With R2 = 16 the byte address is 22: word 5, so vector 1 and component 1, then a shift of 16
    // to reach byte 2 of that word.
    const std::string text = Body({LdcSized(1, 2, 3, 6, U8), Exit()});
    EXPECT_EQ(text,
              "%0 = Add R2, 6\n"
              "%1 = ShiftRightU32 %0, 2\n"
              "%2 = Add %1, 0\n"
              "%3 = ShiftRightU32 %2, 2\n"
              "%4 = BitwiseAnd %2, 3\n"
              "%5 = Load{storage=ConstantBuffer} 1, 0, %3, %4\n"
              "%6 = BitwiseAnd %0, 3\n"
              "%7 = ShiftLeft %6, 3\n"
              "%8 = ShiftRightU32 %5, %7\n"
              "%9 = BitwiseAnd %8, 255\n"
              "R1 = Copy %9\n");
}

TEST_F(MemoryEmission, ComputedSlotsReadZero) {
    const std::string text = Body({Ldc(1, 2, 3, 0, 2), Exit()});
    EXPECT_NE(text.find("R1 = Copy 0\n"), std::string::npos) << text;
    // Zero in R1 alone would not rule out a load whose result is dropped, so the absence of any
    // constant buffer access is checked too.
    EXPECT_EQ(text.find("ConstantBuffer"), std::string::npos) << text;
}

TEST_F(MemoryEmission, AComputeProgramOfEveryMemoryKindTranslatesToAValidModule) {
    // Buffer address from constant buffer 1, then global, local, shared and constant accesses.
    // (32-bit addresses: the carry of extended ones needs a select the generator does not have yet;
    // byte and half stores to shared memory wait for the transform that turns them into loops.)
    const std::vector<uint8_t> module = Module({
        MovC(0, 1, 0x10),
        Ldg(2, 0, 0, B32), Ldg(3, 0, 5, S8), Stg(2, 0, 8, U16),
        Atom(4, 0, 2, 12, 0, 0, false), Red(2, 0, 16, 1, 2, false),
        LocalShared(InstEmitterId::Stl, 2, RZ, 8, B64), LocalShared(InstEmitterId::Ldl, 6, RZ, 9, U8),
        LocalShared(InstEmitterId::Sts, 6, RZ, 4, B32), LocalShared(InstEmitterId::Lds, 7, RZ, 0, B128),
        Atoms(8, RZ, 2, 1, 1, 2), LdcSized(9, RZ, 2, 6, B64), Stg(6, 0, 32, B128), Exit()});
    // Only the presence of output is checked here, not its text. The closing 128-bit store reads
    // R6 to R9, which the local load, shared load, shared atomic and constant load wrote before
    // it, so their results are used.
    EXPECT_FALSE(module.empty());
}

}  // namespace
