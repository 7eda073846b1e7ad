// Guest shared-memory stores of bytes and halves, signed shared atomics and guest shuffles, turned
// into helper calls by the transforms, generated as SPIR-V and run on the CPU Vulkan driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "Kovrin.Graphics.Shader/Translation/TransformContext.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "tests/Kovrin.Graphics.Shader/Execution/GuestComputeProgram.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Translation::FeatureFlags;

// Runs every transform on the program's function as the translator does, with `features` used.
void TransformWith(GuestProgram& p, FeatureFlags features, Translation::TargetLanguage language) {
    p.AfterRewrite = [&p, features, language](IR::Function& function, Translation::HelperFunctionManager& hfm) {
        FeatureFlags used = features;
        Translation::TransformContext context{&hfm,
                                              function.Blocks,
                                              p.H.Structuring.Definitions,
                                              p.H.Structuring.Resources,
                                              p.H.Structuring.Accessor,
                                              used,
                                              Translation::HostApi::Vulkan,
                                              language,
                                              p.H.Structuring.Definitions.Stage};
        Translation::Transforms::TransformPasses::RunAll(context);
    };
}

TEST(TransformExecution, SmallSharedStoresAndSignedSharedAtomicsBecomeHelperCalls) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    // Signed atomics are rewritten for targets other than SPIR-V; the module is SPIR-V all the same.
    TransformWith(p, FeatureFlags::SharedMemory, Translation::TargetLanguage::Glsl);
    // The store transform runs before the atomic one: its helpers come first.
    p.ExpectedHelpers = {"SharedStore8_0", "SharedStore16_0", "SharedAtomicMax_0", "SharedAtomicMin_0"};
    Operand* key = p.SharedKey();
    Operand* id = p.GlobalId();
    Operand* offset = p.Emit(Instruction::ShiftLeft, {id, p.B.Const(2)});
    Operand* value = p.LoadSource(offset);
    // Invocation i owns shared words 4i to 4i + 3.
    InvocationSharedWords shared(p, key, offset);
    Operand* const* words = shared.Words;
    // Word 0: max(value, 5); word 1: min(value, 5); word 3 the old value the first minimum gave.
    shared.Store(0, INT32_MIN);
    p.Emit(Instruction::AtomicMaxS32, {key, words[0], value}, StorageKind::SharedMemory);
    p.Emit(Instruction::AtomicMaxS32, {key, words[0], p.B.Const(5)}, StorageKind::SharedMemory);
    shared.Store(1, INT32_MAX);
    Operand* old = p.Emit(Instruction::AtomicMinS32, {key, words[1], value}, StorageKind::SharedMemory);
    p.Emit(Instruction::AtomicMinS32, {key, words[1], p.B.Const(5)}, StorageKind::SharedMemory);
    shared.Store(3, 0);
    shared.Store(3, old);
    // Word 2: 0x22222222, then byte 1 of the word and half 1, each taken from the low bits of a
    // wider value, and byte 0 from the invocation's number.
    shared.Store(2, 0x22222222);
    Operand* byteAddress = p.Emit(Instruction::ShiftLeft, {words[2], p.B.Const(2)});
    p.EmitNoDest(Instruction::Store, {key, p.Emit(Instruction::Add, {byteAddress, p.B.Const(1)}), p.B.Const(0x3AB)},
                 StorageKind::SharedMemory8);
    p.EmitNoDest(Instruction::Store, {key, p.Emit(Instruction::Add, {byteAddress, p.B.Const(2)}), p.B.Const(0x1234CDEF)},
                 StorageKind::SharedMemory16);
    p.EmitNoDest(Instruction::Store, {key, byteAddress, id}, StorageKind::SharedMemory8);
    shared.CopyToDestination();
    ExpectMinimumMaximumWords(p, [](uint32_t i) { return 0xCDEFAB00u | i; });
}

TEST(TransformExecution, SpirvKeepsSignedSharedAtomics) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    TransformWith(p, FeatureFlags::SharedMemory, Translation::TargetLanguage::Spirv);
    Operand* key = p.SharedKey();
    Operand* offset = p.Emit(Instruction::ShiftLeft, {p.GlobalId(), p.B.Const(2)});
    Operand* value = p.LoadSource(offset);
    Operand* word = p.GlobalId();
    p.EmitNoDest(Instruction::Store, {key, word, p.B.Const(-7)}, StorageKind::SharedMemory);
    p.Emit(Instruction::AtomicMaxS32, {key, word, value}, StorageKind::SharedMemory);
    Operand* shared = p.Emit(Instruction::Load, {key, word}, StorageKind::SharedMemory);
    p.StoreDestination(offset, shared);
    std::vector<uint32_t> source(64);
    for (uint32_t i = 0; i < 64; i++) source[i] = static_cast<uint32_t>(static_cast<int32_t>(i) - 32);
    std::vector<uint32_t> destination(64);
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    for (uint32_t i = 0; i < 64; i++) {
        EXPECT_EQ(static_cast<int32_t>(destination[i]), std::max(static_cast<int32_t>(i) - 32, -7)) << i;
    }
}

// The CPU driver's subgroups are runs of consecutive invocations of at least four lanes; the
// shuffles below stay within segments of four lanes (segment mask 0x1C), so that their results
// do not depend on the subgroup size.
TEST(TransformExecution, GuestShufflesComputeTheirValueAndValidFlag) {
    FW_REQUIRE_VULKAN();
    GuestProgram p;
    TransformWith(p, FeatureFlags::Shuffle, Translation::TargetLanguage::Spirv);
    p.ExpectedHelpers = {"ShuffleXor", "ShuffleDown", "ShuffleUp", "Shuffle"};
    Operand* id = p.GlobalId();
    Operand* offset = p.Emit(Instruction::ShiftLeft, {id, p.B.Const(2)});
    Operand* value = p.LoadSource(offset);
    struct Shuffle {
        Instruction Inst;
        int Operand;
        int Mask;  // clamp in bits 0-4, segment mask in bits 8-12
    };
    const Shuffle shuffles[] = {
        {Instruction::ShuffleXor, 1, 0x1F},     // neighbours swap; every lane valid
        {Instruction::ShuffleDown, 1, 0x1C03},  // the last lane of each four is invalid
        {Instruction::ShuffleUp, 1, 0x1C00},    // the first lane of each four is invalid
        {Instruction::Shuffle, 2, 0x1C01},      // lane 2 of four is past the clamp of 1: all invalid
    };
    int k = 0;
    for (const Shuffle& shuffle : shuffles) {
        Operand* result = p.B.Local();
        Operand* valid = p.B.Local();
        p.B.Append(Operation::New(shuffle.Inst, 0, {result, valid}, {value, p.B.Const(shuffle.Operand), p.B.Const(shuffle.Mask)}));
        Operand* flag = p.Emit(Instruction::ConditionalSelect, {valid, p.B.Const(1), p.B.Const(0)});
        for (auto [word, stored] : {std::pair{k * 64, result}, std::pair{256 + k * 64, flag}}) {
            Operand* at = p.Emit(Instruction::ShiftLeft, {p.Emit(Instruction::Add, {id, p.B.Const(word)}), p.B.Const(2)});
            p.StoreDestination(at, stored);
        }
        k++;
    }
    std::vector<uint32_t> source = Iota(64, 1000);
    std::vector<uint32_t> destination(512);
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    std::vector<uint32_t> expected(512);
    for (uint32_t i = 0; i < 64; i++) {
        const uint32_t lane = i % 4;
        expected[i] = 1000 + (i ^ 1);
        expected[256 + i] = 1;
        expected[64 + i] = lane == 3 ? 1000 + i : 1000 + i + 1;
        expected[256 + 64 + i] = lane == 3 ? 0 : 1;
        expected[128 + i] = lane == 0 ? 1000 + i : 1000 + i - 1;
        expected[256 + 128 + i] = lane == 0 ? 0 : 1;
        expected[192 + i] = 1000 + i;
        expected[256 + 192 + i] = 0;
    }
    EXPECT_EQ(destination, expected);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
