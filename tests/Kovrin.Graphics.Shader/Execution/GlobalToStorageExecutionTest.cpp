// Global memory accesses, as the guest's loads, stores and atomics become them, rewritten into
// storage-buffer accesses and generated helper functions, generated as SPIR-V and run on the CPU
// Vulkan driver: the guest buffers must come back as the guest code means.

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "tests/Kovrin.Graphics.Shader/Execution/GuestComputeProgram.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

// Each test builds a small guest program operand by operand in a GuestProgram, runs it over a
// source and a destination vector and compares what comes back with values worked out on the host.
// The data path is mostly the same: the invocation id becomes a byte offset, the offset is added
// to a base from a buffer's descriptor, and a load feeds a store, an atomic or a helper call. The
// program must be complete, and any expected helper names set, before Run. Run leaves the results
// in the same vectors it was given, so expectations that depend on the original contents must use
// separate constants or copies.
TEST(GlobalToStorageExecution, CopiesABuffer) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    Operand* offset = p.Emit(Instruction::ShiftLeft, {p.GlobalId(), p.B.Const(2)});
    Operand* value = p.Emit(Instruction::Load, {p.Address(kSourceDescriptor, offset), p.Cb(kSourceDescriptor + 1)},
                            StorageKind::GlobalMemory);
    p.EmitNoDest(Instruction::Store, {p.Address(kDestinationDescriptor, offset), p.Cb(kDestinationDescriptor + 1), value},
                 StorageKind::GlobalMemory);
    std::vector<uint32_t> source = Iota(64, 100);
    std::vector<uint32_t> destination(64);
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    EXPECT_EQ(destination, source);
}

// All invocations add to one word, so a lost update would show as a sum that is too small. The
// order of the additions does not matter to the result.
TEST(GlobalToStorageExecution, SumsABufferWithAnAtomicAdd) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    Operand* offset = p.Emit(Instruction::ShiftLeft, {p.GlobalId(), p.B.Const(2)});
    Operand* value = p.Emit(Instruction::Load, {p.Address(kSourceDescriptor, offset), p.Cb(kSourceDescriptor + 1)},
                            StorageKind::GlobalMemory);
    // The address is the bare descriptor base with no offset added, which makes every invocation
    // meet in word 0.
    p.Emit(Instruction::AtomicAdd, {p.Cb(kDestinationDescriptor), p.Cb(kDestinationDescriptor + 1), value},
           StorageKind::GlobalMemory);
    std::vector<uint32_t> source = Iota(64, 1);
    // The start value 1000 shows that the atomic adds to what the buffer held: 1000 + (1 + 2 + ...
    // + 64) = 1000 + 2080 = 3080. The 7 in word 1 must survive, so a write beyond the first word
    // is noticed.
    std::vector<uint32_t> destination{1000, 7};
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    EXPECT_EQ(destination, (std::vector<uint32_t>{1000 + 64 * 65 / 2, 7}));
}

// Because 7 is odd, 7 i mod 64 takes each value from 0 to 63 once for the 64 ids. No two
// invocations store to the same word, and the result does not depend on their order.
TEST(GlobalToStorageExecution, ScattersThroughAComputedIndex) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    Operand* id = p.GlobalId();
    Operand* offset = p.Emit(Instruction::ShiftLeft, {id, p.B.Const(2)});
    Operand* value = p.Emit(Instruction::Load, {p.Address(kSourceDescriptor, offset), p.Cb(kSourceDescriptor + 1)},
                            StorageKind::GlobalMemory);
    // Word (7 i) mod 64, plus a constant 16 bytes: the address is (base + x) + 16.
    Operand* scattered = p.Emit(Instruction::BitwiseAnd, {p.Emit(Instruction::Multiply, {id, p.B.Const(7)}), p.B.Const(63)});
    Operand* byteOffset = p.Emit(Instruction::ShiftLeft, {scattered, p.B.Const(2)});
    // The constant is added after the base, not folded into the offset, so the base lies one
    // addition deeper in the address expression than in the plain copy.
    Operand* address = p.Emit(Instruction::Add, {p.Address(kDestinationDescriptor, byteOffset), p.B.Const(16)});
    p.EmitNoDest(Instruction::Store, {address, p.Cb(kDestinationDescriptor + 1), value}, StorageKind::GlobalMemory);
    std::vector<uint32_t> source = Iota(64, 500);
    // 64 scattered words plus the 4 that the constant 16 bytes skips; those first four must stay
    // 0.
    std::vector<uint32_t> destination(68);
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    std::vector<uint32_t> expected(68);
    // For i = 10, 70 mod 64 is 6, so word 4 + 6 = 10 receives 510.
    for (uint32_t i = 0; i < 64; i++) expected[4 + (i * 7) % 64] = 500 + i;
    EXPECT_EQ(destination, expected);
}

// Narrow loads must extend to 32 bits as their storage kind says, and narrow stores must change
// only their own byte or half. Four neighbouring invocations store bytes into the same destination
// word, so a store that wrote back a stale copy of the whole word would lose its neighbours'
// bytes.
TEST(GlobalToStorageExecution, BytesAndHalvesGoThroughHelpers) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    p.ExpectedHelpers = {"LoadS8_c1o4", "LoadU16_c1o4", "StoreU8_c1o8", "StoreS16_c1o8"};
    Operand* id = p.GlobalId();
    // Destination word i: signed byte i of the source; word 64 + i: unsigned half i.
    Operand* byteValue = p.Emit(Instruction::Load, {p.Address(kSourceDescriptor, id), p.Cb(kSourceDescriptor + 1)},
                                StorageKind::GlobalMemoryS8);
    Operand* halfOffset = p.Emit(Instruction::ShiftLeft, {id, p.B.Const(1)});
    Operand* halfValue = p.Emit(Instruction::Load, {p.Address(kSourceDescriptor, halfOffset), p.Cb(kSourceDescriptor + 1)},
                                StorageKind::GlobalMemoryU16);
    // Byte 512 + i of the destination (words 128-143): the low byte of i + 1; half 320 + i
    // (words 160-191) the low half of the signed byte.
    Operand* bytePosition = p.Emit(Instruction::Add, {id, p.B.Const(512)});
    // The stored value is 0x301 + i, whose bits above the low byte must be dropped: i = 0 stores
    // 0x01, not 0x301, and the 3 must not reach the next byte.
    p.EmitNoDest(Instruction::Store,
                 {p.Address(kDestinationDescriptor, bytePosition), p.Cb(kDestinationDescriptor + 1),
                  p.Emit(Instruction::Add, {id, p.B.Const(0x301)})},
                 StorageKind::GlobalMemoryU8);
    // 2 i + 640 bytes is half 320 + i, so two invocations share each word.
    Operand* halfPosition = p.Emit(Instruction::Add, {halfOffset, p.B.Const(640)});
    p.EmitNoDest(Instruction::Store, {p.Address(kDestinationDescriptor, halfPosition), p.Cb(kDestinationDescriptor + 1), byteValue},
                 StorageKind::GlobalMemoryS16);
    Operand* wordOffset = p.Emit(Instruction::ShiftLeft, {id, p.B.Const(2)});
    p.EmitNoDest(Instruction::Store, {p.Address(kDestinationDescriptor, wordOffset), p.Cb(kDestinationDescriptor + 1), byteValue},
                 StorageKind::GlobalMemory);
    Operand* upperOffset = p.Emit(Instruction::Add, {wordOffset, p.B.Const(256)});
    p.EmitNoDest(Instruction::Store, {p.Address(kDestinationDescriptor, upperOffset), p.Cb(kDestinationDescriptor + 1), halfValue},
                 StorageKind::GlobalMemory);

    std::vector<uint32_t> source(32);
    // Word 0 holds the bytes 02, 01, 7F, 80 from the lowest, so both signs occur: byte 2 loads as
    // 0x0000007F and byte 3 as 0xFFFFFF80. No byte sum carries into the next one, since the
    // largest, 0x80 + 31, is 0x9F.
    for (uint32_t i = 0; i < 32; i++) source[i] = 0x807F0102u + i * 0x01010101u;
    // The fill pattern makes stray writes visible; words 144 to 159, between the byte and the half
    // results, must keep it.
    std::vector<uint32_t> destination(192, 0xEEEEEEEEu);
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    std::vector<uint8_t> sourceBytes(128);
    std::memcpy(sourceBytes.data(), source.data(), 128);
    std::vector<uint32_t> expected(192, 0xEEEEEEEEu);
    for (uint32_t i = 0; i < 64; i++) {
        const auto signedByte = static_cast<int8_t>(sourceBytes[i]);
        expected[i] = static_cast<uint32_t>(static_cast<int32_t>(signedByte));
        // The lower address holds the low byte, so half 0 of the source is 0x02 | 0x01 << 8 =
        // 0x0102, with zeros above it.
        expected[64 + i] = sourceBytes[2 * i] | sourceBytes[2 * i + 1] << 8;
        reinterpret_cast<uint8_t*>(expected.data())[512 + i] = static_cast<uint8_t>(i + 1);
        reinterpret_cast<uint16_t*>(expected.data())[320 + i] = static_cast<uint16_t>(signedByte);
    }
    EXPECT_EQ(destination, expected);
}

// The maximum and the minimum run on separate words of the destination, with all invocations
// contending for both. The operands have both signs, so a comparison that treated them as unsigned
// would give different answers.
TEST(GlobalToStorageExecution, SignedAtomicMaximumOutsideSpirvIsACompareAndSwapLoop) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    p.Language = Translation::TargetLanguage::Glsl;  // the rewrite's choice; the module is still SPIR-V
    p.ExpectedHelpers = {"AtomicMaxS32_c1o8", "AtomicMinS32_c1o8"};
    Operand* offset = p.Emit(Instruction::ShiftLeft, {p.GlobalId(), p.B.Const(2)});
    Operand* value = p.Emit(Instruction::Load, {p.Address(kSourceDescriptor, offset), p.Cb(kSourceDescriptor + 1)},
                            StorageKind::GlobalMemory);
    p.Emit(Instruction::AtomicMaxS32, {p.Cb(kDestinationDescriptor), p.Cb(kDestinationDescriptor + 1), value},
           StorageKind::GlobalMemory);
    Operand* second = p.Address(kDestinationDescriptor, p.B.Const(4));
    p.Emit(Instruction::AtomicMinS32, {second, p.Cb(kDestinationDescriptor + 1), value}, StorageKind::GlobalMemory);
    std::vector<uint32_t> source(64);
    // 37 is odd, so i * 37 % 64 runs through 0 to 63 in mixed order and the values cover -40 to
    // 23, each once. The greatest, 23, comes from invocation 19 and not from the last one.
    for (uint32_t i = 0; i < 64; i++) source[i] = static_cast<uint32_t>(static_cast<int32_t>(i * 37 % 64) - 40);
    std::vector<uint32_t> destination{static_cast<uint32_t>(-1000), 1000};
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    // Compared as unsigned, the maximum would be -1 (0xFFFFFFFF) and the minimum 0.
    EXPECT_EQ(destination, (std::vector<uint32_t>{23, static_cast<uint32_t>(-40)}));
}

// Which buffer the store reaches is known only at run time, because the two paths put different
// bases into the same register.
TEST(GlobalToStorageExecution, AnAddressFromEitherOfTwoBuffersTestsBothRanges) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    // R1 is assigned on both paths and read after they join, whereas the other programs here hand
    // each result straight to its user.
    p.UsesRegisters = true;
    p.ExpectedHelpers = {"StoreMulti_c1o4_c1o8"};
    Operand* id = p.GlobalId();
    Operand* offset = p.Emit(Instruction::ShiftLeft, {id, p.B.Const(2)});
    Operand* odd = p.Emit(Instruction::BitwiseAnd, {id, p.B.Const(1)});
    Operand* toDestination = p.B.Label();
    Operand* join = p.B.Label();
    // Even invocations write their id into the source buffer, odd ones into the destination.
    p.B.BranchIfTrue(toDestination, odd);
    p.B.Op(Instruction::Add, p.B.R(1), {p.Cb(kSourceDescriptor), offset});
    p.B.Branch(join);
    p.B.Mark(toDestination);
    p.B.Op(Instruction::Add, p.B.R(1), {p.Cb(kDestinationDescriptor), offset});
    p.B.Mark(join);
    p.EmitNoDest(Instruction::Store, {p.B.R(1), p.Cb(kSourceDescriptor + 1), id}, StorageKind::GlobalMemory);
    std::vector<uint32_t> source(64, 0xAAAAAAAAu);
    std::vector<uint32_t> destination(64, 0xBBBBBBBBu);
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    for (uint32_t i = 0; i < 64; i++) {
        // Both buffers are checked at every index: invocation 5 must leave 5 in destination word 5
        // and 0xAAAAAAAA in source word 5, so a store to the wrong buffer, or to both, fails.
        EXPECT_EQ((i & 1 ? destination : source)[i], i) << i;
        EXPECT_EQ((i & 1 ? source : destination)[i], i & 1 ? 0xAAAAAAAAu : 0xBBBBBBBBu) << i;
    }
}

// The global accesses take their addresses from loads of shared and local memory, so the buffer
// behind each one can be known only by matching the load with the earlier store to the same place.
TEST(GlobalToStorageExecution, AddressesStoredInSharedAndLocalMemoryAreFoundAgain) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    Operand* id = p.GlobalId();
    Operand* offset = p.Emit(Instruction::ShiftLeft, {id, p.B.Const(2)});
    // Each invocation keeps the address of its source word at shared word (4 id + 8) / 4 ...
    Operand* sourceAddress = p.Address(kSourceDescriptor, offset);
    // Invocation 5 has offset 20, so its byte is 28 and its shared word 7; the word is id + 2, and
    // no two invocations share one.
    Operand* sharedByte = p.Emit(Instruction::Add, {offset, p.B.Const(8)});
    Operand* sharedWord = p.Emit(Instruction::ShiftRightU32, {sharedByte, p.B.Const(2)});
    p.EmitNoDest(Instruction::Store, {p.SharedKey(), sharedWord, sourceAddress}, StorageKind::SharedMemory);
    // ... and the destination's base at local word 3.
    p.EmitNoDest(Instruction::Store, {p.LocalKey(), p.B.Const(3), p.Cb(kDestinationDescriptor)}, StorageKind::LocalMemory);

    // The index is built again from new operands instead of reusing sharedWord, so the match has
    // to rest on equal expressions and not on the same operand.
    Operand* sharedByteAgain = p.Emit(Instruction::Add, {offset, p.B.Const(8)});
    Operand* sharedWordAgain = p.Emit(Instruction::ShiftRightU32, {sharedByteAgain, p.B.Const(2)});
    Operand* loadedAddress = p.Emit(Instruction::Load, {p.SharedKey(), sharedWordAgain}, StorageKind::SharedMemory);
    Operand* value = p.Emit(Instruction::Load, {loadedAddress, p.Cb(kSourceDescriptor + 1)}, StorageKind::GlobalMemory);
    Operand* base = p.Emit(Instruction::Load, {p.LocalKey(), p.B.Const(3)}, StorageKind::LocalMemory);
    // The destination word 2 (base + 8) receives the sum: every invocation adds its value.
    Operand* address = p.Emit(Instruction::Add, {base, p.B.Const(8)});
    p.Emit(Instruction::AtomicAdd, {address, p.Cb(kDestinationDescriptor + 1), value}, StorageKind::GlobalMemory);
    std::vector<uint32_t> source = Iota(64, 10);
    std::vector<uint32_t> destination(4);
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    // The values are 10 to 73, which sum to 640 + 2016 = 2656; the zeros around it show that only
    // word 2 was touched.
    EXPECT_EQ(destination, (std::vector<uint32_t>{0, 0, 64 * 10 + 64 * 63 / 2, 0}));
}

// Each invocation works on its own four shared words, so no barrier is needed between the
// helpers' writes and the reads that check them.
TEST(GlobalToStorageExecution, SharedMemoryHelpersRunOnTheDevice) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    Operand* key = p.SharedKey();
    const int32_t memoryId = p.H.Structuring.Resources.SharedMemoryKey;
    // The helpers are requested directly by name and memory id, and the returned function id
    // becomes the first operand of each Call below.
    const int32_t maximum = p.Hfm->GetOrCreateFunctionId(Translation::HelperFunctionName::SharedAtomicMaxS32, memoryId);
    const int32_t minimum = p.Hfm->GetOrCreateFunctionId(Translation::HelperFunctionName::SharedAtomicMinS32, memoryId);
    const int32_t store8 = p.Hfm->GetOrCreateFunctionId(Translation::HelperFunctionName::SharedStore8, memoryId);
    const int32_t store16 = p.Hfm->GetOrCreateFunctionId(Translation::HelperFunctionName::SharedStore16, memoryId);
    p.ExpectedHelpers = {"SharedAtomicMax_0", "SharedAtomicMin_0", "SharedStore8_0", "SharedStore16_0"};
    Operand* id = p.GlobalId();
    Operand* offset = p.Emit(Instruction::ShiftLeft, {id, p.B.Const(2)});
    Operand* value = p.Emit(Instruction::Load, {p.Address(kSourceDescriptor, offset), p.Cb(kSourceDescriptor + 1)},
                            StorageKind::GlobalMemory);
    InvocationSharedWords shared(p, key, offset);
    Operand* const* words = shared.Words;
    // Word 0: max(value, 5); word 1: min(value, 5), with the old value the first call gives in word 3.
    shared.Store(0, INT32_MIN);
    // The word starts at INT32_MIN so that the first call always takes the loaded value; a value
    // of -3 gives -3 and then 5 after the second call.
    p.Emit(Instruction::Call, {p.B.Const(maximum), words[0], value});
    p.Emit(Instruction::Call, {p.B.Const(maximum), words[0], p.B.Const(5)});
    shared.Store(1, INT32_MAX);
    // No other invocation touches this word, so the old value returned is the INT32_MAX stored
    // just before.
    Operand* old = p.Emit(Instruction::Call, {p.B.Const(minimum), words[1], value});
    p.Emit(Instruction::Call, {p.B.Const(minimum), words[1], p.B.Const(5)});
    shared.Store(3, old);
    // Word 2: byte 1 and then half 1 written into 0x22222222.
    shared.Store(2, 0x22222222);
    // The store helpers take a byte address, while the shared words are numbered by word, hence
    // the shift by 2.
    Operand* byteAddress = p.Emit(Instruction::ShiftLeft, {words[2], p.B.Const(2)});
    // Only the low byte of 0x3AB is kept: 0x22222222 becomes 0x2222AB22.
    p.EmitNoDest(Instruction::Call, {p.B.Const(store8), p.Emit(Instruction::Add, {byteAddress, p.B.Const(1)}),
                                     p.B.Const(0x3AB)},
                 StorageKind::None);
    // Byte offset 2 is the upper half, and only 0xCDEF of the operand is kept: 0x2222AB22 becomes
    // 0xCDEFAB22. The byte written before must survive.
    p.EmitNoDest(Instruction::Call, {p.B.Const(store16), p.Emit(Instruction::Add, {byteAddress, p.B.Const(2)}),
                                     p.B.Const(0x1234CDEF)},
                 StorageKind::None);
    shared.CopyToDestination();
    // The callback ignores its argument because word 2 is built from constants alone and is the
    // same for every invocation.
    ExpectMinimumMaximumWords(p, [](uint32_t) { return 0xCDEFAB22u; });
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
