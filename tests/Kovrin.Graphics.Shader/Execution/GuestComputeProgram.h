#pragma once

// A guest compute program of 64 invocations over two guest buffers, built as IR, with its
// global accesses rewritten into storage-buffer accesses and helper calls, generated as SPIR-V
// and run on the CPU Vulkan driver.

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"

namespace Kovrin::Graphics::Shader::Testing {

using IR::StorageKind;
using Translation::Optimizations::GlobalToStorage;

constexpr uint64_t kSource = 0x1'0000'0000ull;
constexpr uint64_t kDestination = 0x1'0000'1000ull;
constexpr int kDescriptorSlot = 1;  // the constant buffer holding the descriptors
constexpr int kSourceDescriptor = 4;
constexpr int kDestinationDescriptor = 8;

// One guest compute program of 64 invocations over two guest buffers whose descriptors sit at
// words 4 and 8 of constant buffer 1.
class GuestProgram {
public:
    SpirvHarness H;
    IrTestBuilder& B = H.B;
    Translation::TargetLanguage Language = Translation::TargetLanguage::Spirv;
    // The names of the functions the rewrite must generate, in order.
    std::vector<std::string> ExpectedHelpers;

    Operand* Cb(int word) { return OperandHelper::MakeConstantBuffer(kDescriptorSlot, word); }

    Operand* Emit(Instruction inst, std::initializer_list<Operand*> sources, StorageKind kind = StorageKind::None) {
        Operand* dest = B.Local();
        B.Op(inst, dest, sources)->StorageKind = kind;
        return dest;
    }
    void EmitNoDest(Instruction inst, std::initializer_list<Operand*> sources, StorageKind kind) {
        B.Op(inst, nullptr, sources)->StorageKind = kind;
    }
    Operand* GlobalId() {
        return Emit(Instruction::Load, {B.Const(static_cast<int>(IR::IoVariable::GlobalId)), B.Const(0)},
                    StorageKind::Input);
    }
    // The byte address (low word) `byteOffset` past the base of the buffer whose descriptor is at `descriptor`.
    Operand* Address(int descriptor, Operand* byteOffset) { return Emit(Instruction::Add, {Cb(descriptor), byteOffset}); }

    // The source buffer's word at byte `byteOffset`.
    Operand* LoadSource(Operand* byteOffset) {
        return Emit(Instruction::Load, {Address(kSourceDescriptor, byteOffset), Cb(kSourceDescriptor + 1)},
                    StorageKind::GlobalMemory);
    }
    // Stores `value` at byte `byteOffset` of the destination buffer.
    void StoreDestination(Operand* byteOffset, Operand* value) {
        EmitNoDest(Instruction::Store, {Address(kDestinationDescriptor, byteOffset), Cb(kDestinationDescriptor + 1), value},
                   StorageKind::GlobalMemory);
    }

    // Shared and local memory (words), declared on first use.
    Operand* SharedKey() {
        if (H.Structuring.Resources.SharedMemoryKey < 0) H.Structuring.Resources.SetCurrentSharedMemory(1024, true);
        return B.Const(H.Structuring.Resources.SharedMemoryKey);
    }
    Operand* LocalKey() {
        if (H.Structuring.Resources.LocalMemoryKey < 0) H.Structuring.Resources.SetCurrentLocalMemory(64, true);
        return B.Const(H.Structuring.Resources.LocalMemoryKey);
    }

    // Guest registers are renamed into SSA form (for programs whose values meet in phis).
    bool UsesRegisters = false;
    // Runs after the rewrite of the global accesses, before the module is generated.
    std::function<void(IR::Function&, Translation::HelperFunctionManager&)> AfterRewrite;
    // Helper functions the program calls, made before the rewrite.
    std::vector<IR::Function*> Functions{nullptr};
    std::unique_ptr<Translation::HelperFunctionManager> Hfm =
        std::make_unique<Translation::HelperFunctionManager>(Functions, ShaderStage::Compute);

    // Rewrites the global accesses, generates the module and runs it over `source` and `destination`.
    bool Run(std::vector<uint32_t>& source, std::vector<uint32_t>& destination, std::string& error) {
        B.Return();
        std::vector<IR::Function*>& functions = Functions;
        functions[0] = StructuringHarness::MakeFunction(B.Ops(), "fun0", false, 0, 0, UsesRegisters);
        Translation::HelperFunctionManager& hfm = *Hfm;
        GlobalToStorage::RunPass(hfm, functions[0]->Blocks, H.Structuring.Resources, H.Structuring.Accessor,
                                 Language);
        if (AfterRewrite) AfterRewrite(*functions[0], hfm);
        std::vector<std::string> names;
        for (size_t i = 1; i < functions.size(); i++) names.push_back(functions[i]->Name);
        EXPECT_EQ(names, ExpectedHelpers);
        const std::vector<uint8_t> module = H.Generate(functions);
        const ::testing::AssertionResult valid = IsValidModule(module);
        if (!valid) {
            error = valid.message();
            return false;
        }
        ComputeJob job;
        job.Module = module;
        job.ConstantBuffers = H.Structuring.Resources.GetConstantBufferDescriptors();
        job.StorageBuffers = H.Structuring.Resources.GetStorageBufferDescriptors();
        job.Memory = {{kSource, source}, {kDestination, destination}};
        job.SetDescriptor(kDescriptorSlot, kSourceDescriptor, job.Memory[0]);
        job.SetDescriptor(kDescriptorSlot, kDestinationDescriptor, job.Memory[1]);
        if (!VulkanCompute::Shared().Run(job, error)) return false;
        source = job.Memory[0].Words;
        destination = job.Memory[1].Words;
        return true;
    }
};

// The shared words 4i to 4i + 3 of invocation i, whose word offset is 4i, for programs that
// check shared-memory operations through them.
class InvocationSharedWords {
public:
    InvocationSharedWords(GuestProgram& p, Operand* key, Operand* offset) : p_(p), key_(key) {
        for (int k = 0; k < 4; k++) Words[k] = p.Emit(Instruction::Add, {offset, p.B.Const(k)});
    }

    Operand* Words[4];

    // Word `k` = `value`.
    void Store(int k, int value) { Store(k, p_.B.Const(value)); }
    void Store(int k, Operand* value) {
        p_.EmitNoDest(Instruction::Store, {key_, Words[k], value}, StorageKind::SharedMemory);
    }
    // Copies the four words to destination words 4i to 4i + 3.
    void CopyToDestination() {
        for (Operand* word : Words) {
            Operand* shared = p_.Emit(Instruction::Load, {key_, word}, StorageKind::SharedMemory);
            p_.StoreDestination(p_.Emit(Instruction::ShiftLeft, {word, p_.B.Const(2)}), shared);
        }
    }

private:
    GuestProgram& p_;
    Operand* key_;
};

// Runs `p` over 64 signed source values v around 0; invocation i must have left max(v, 5),
// min(v, 5), `word2(i)` and INT32_MAX (the old value of a minimum) in destination words 4i to
// 4i + 3.
inline void ExpectMinimumMaximumWords(GuestProgram& p, const std::function<uint32_t(uint32_t)>& word2) {
    std::vector<uint32_t> source(64);
    for (uint32_t i = 0; i < 64; i++) source[i] = static_cast<uint32_t>(static_cast<int32_t>(i * 29 % 64) - 30);
    std::vector<uint32_t> destination(256);
    std::string error;
    ASSERT_TRUE(p.Run(source, destination, error)) << error;
    std::vector<uint32_t> expected(256);
    for (uint32_t i = 0; i < 64; i++) {
        const auto v = static_cast<int32_t>(source[i]);
        expected[4 * i] = static_cast<uint32_t>(std::max(v, 5));
        expected[4 * i + 1] = static_cast<uint32_t>(std::min(v, 5));
        expected[4 * i + 2] = word2(i);
        expected[4 * i + 3] = static_cast<uint32_t>(INT32_MAX);
    }
    EXPECT_EQ(destination, expected);
}

inline std::vector<uint32_t> Iota(size_t count, uint32_t first) {
    std::vector<uint32_t> words(count);
    std::iota(words.begin(), words.end(), first);
    return words;
}

}  // namespace Kovrin::Graphics::Shader::Testing
