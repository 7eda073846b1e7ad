#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

// Rewrites the global-memory operations of one IR function into storage-buffer operations.
//
// The guest reaches buffers through 64-bit addresses read from constant buffers: a storage buffer
// descriptor is three words at an even word offset of a constant buffer (base address low and high
// half, size in bytes). An access whose address traces back to one descriptor's base plus an offset
// becomes an access of that descriptor's storage buffer at the offset; one whose address may come
// from several descriptors calls a generated function that tests each descriptor's range. Byte and
// half-word accesses, and signed atomic minimum and maximum outside SPIR-V, go through generated
// functions as well. Base addresses the function stores to shared or local memory are remembered
// and found again when a later access (in block order) loads them back.
class GlobalToStorage {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using INode = IntermediateRepresentation::INode;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;
    using Instruction = IntermediateRepresentation::Instruction;
    using StorageKind = IntermediateRepresentation::StorageKind;

    static void RunPass(HelperFunctionManager& hfm, std::span<BasicBlock* const> blocks,
                        ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage);

    // The outcome of tracing an address: the descriptor (slot −1 when none was found), the
    // operand added to its base when known, and a further constant byte offset.
    struct SearchResult {
        Operand* OffsetOperand = nullptr;
        int32_t DescriptorSlot = -1;
        int32_t DescriptorOffset = 0;
        int32_t ConstantOffset = 0;

        bool Found() const { return DescriptorSlot != -1; }
        // Word offset × 2^16 + slot: names one descriptor.
        uint32_t TargetKey() const {
            return static_cast<uint32_t>(DescriptorOffset) << 16 | (static_cast<uint32_t>(DescriptorSlot) & 0xFFFF);
        }
    };

    // The name of a generated access function: the instruction, the small kind ("S8", "U16"...),
    // "Multi" for several targets, then "_c<slot>o<word offset>" per target key.
    static std::string GetFunctionName(const Operation& operation, bool isMultiTarget,
                                       std::span<const uint32_t> targetKeys);

private:
    enum class LsMemoryType { Local = 0, Shared = 1 };

    struct LsKey {
        Operand* BaseOffset;
        int32_t ConstOffset;
        LsMemoryType Type;
        bool operator==(const LsKey&) const = default;
    };
    struct LsKeyHash {
        size_t operator()(const LsKey& key) const {
            size_t hash = std::hash<const void*>()(key.BaseOffset);
            hash = hash * 31 + std::hash<int32_t>()(key.ConstOffset);
            return hash * 31 + static_cast<size_t>(key.Type);
        }
    };

    class GtsContext;

    static INode* ReplaceGlobalMemoryWithStorage(GtsContext& context, ResourceManager& resourceManager,
                                                 IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage,
                                                 BasicBlock* block, INode* node);
    static bool CanUseInlineStorageOp(const Operation& operation, TargetLanguage targetLanguage);
    static INode* GenerateInlineStorageOp(ResourceManager& resourceManager, INode* node, Operation* operation,
                                          Operand* offset, const SearchResult& result);
    static INode* GenerateCallStorageOp(INode* node, Operation* operation, Operand* offset, int32_t functionId);
    static bool TryGenerateSingleTargetStorageOp(GtsContext& context, ResourceManager& resourceManager,
                                                 TargetLanguage targetLanguage, Operation* operation,
                                                 const SearchResult& result, int32_t& functionId);
    static bool TryGenerateMultiTargetStorageOp(GtsContext& context, ResourceManager& resourceManager,
                                                IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage,
                                                BasicBlock* block, Operation* operation, int32_t& functionId);
    static bool TryGenerateStorageOp(ResourceManager& resourceManager, TargetLanguage targetLanguage,
                                     EmitterContext& context, Instruction inst, StorageKind storageKind,
                                     Operand* byteOffset, Operand* compare, Operand* value,
                                     const SearchResult& result, Operand*& resultValue);
    template <typename Apply>
    static Operand* GenerateAtomicCasLoop(EmitterContext& context, Operand* wordOffset, int32_t binding,
                                          Apply operation);
    static SearchResult FindUniqueBaseAddressCb(GtsContext& context, BasicBlock* block, Operand* address,
                                                bool offsetRequired);
    static SearchResult FindBaseAddressCbFromMemory(GtsContext& context, Operation* operation,
                                                    int32_t constOffset, bool offsetRequired);
    static SearchResult GetBaseAddressCbWithOffset(Operand* baseAddress, Operand* offset, int32_t constOffset);
    static bool TryGetMemoryOffsets(Operation* operation, LsMemoryType& type, Operand*& baseOffset,
                                    int32_t& constOffset);
    static bool TryGetSharedMemoryOffsets(Operation* operation, Operand*& baseOffset, int32_t& constOffset);
    static bool TryGetLocalMemoryOffset(Operation* operation, int32_t& constOffset);
};

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
