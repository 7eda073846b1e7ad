#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionName.h"

namespace Kovrin::Graphics::Shader::Translation {

// Generates, once per translation, the IR functions that passes call for operations the target
// cannot express directly, and appends them to the translation's function list behind the guest
// functions. A pass emits a Call whose source 0 is the index this manager gives back.
//
// Keys: the name's value; for the shared-memory helpers the name's value OR (memory id << 16). The
// shuffle key leaves the subgroup size out: the first request fixes the size its helper was made for.
class HelperFunctionManager {
public:
    using Function = IntermediateRepresentation::Function;
    using Operand = IntermediateRepresentation::Operand;

    // `functions` is the translation's shared list; it must outlive the manager.
    HelperFunctionManager(std::vector<Function*>& functions, ShaderStage stage)
        : functions_(functions), stage_(stage) {}

    // For ConvertDoubleToFloat, ConvertFloatToDouble, TexelFetchScale and TextureSizeUnscale.
    int32_t GetOrCreateFunctionId(HelperFunctionName name);
    // For SharedAtomicMaxS32, SharedAtomicMinS32, SharedStore8 and SharedStore16 of shared memory `id`.
    int32_t GetOrCreateFunctionId(HelperFunctionName name, int32_t id);
    // For Shuffle, ShuffleDown, ShuffleUp and ShuffleXor on a host subgroup of `subgroupSize` lanes.
    int32_t GetOrCreateShuffleFunctionId(HelperFunctionName name, int32_t subgroupSize);

    // Appends `function` to the shared list and gives its index (for generators outside this class).
    // A name that another function of the list already has gets "_1", "_2"... (the first free one).
    int32_t AddFunction(Function* function);

    // The function made of the operations `context` holds, cut into blocks.
    static Function* MakeFunction(const EmitterContext& context, std::string name, bool returnsValue,
                                  int32_t inArgCount, int32_t outArgCount);

    // Emits (byte offset & 3) << 3, the bit position of the addressed byte within its word.
    static Operand* GetBitOffset(EmitterContext& context, Operand* byteOffset);

    // Each generator gives the finished function of one helper (exposed for tests).
    static Function* GenerateConvertDoubleToFloatFunction();
    static Function* GenerateConvertFloatToDoubleFunction();
    static Function* GenerateSharedAtomicSigned(int32_t id, bool isMax);
    static Function* GenerateSharedStore(int32_t id, int32_t bitSize);
    static Function* GenerateShuffle(int32_t subgroupSize);
    static Function* GenerateShuffleDown(int32_t subgroupSize);
    static Function* GenerateShuffleUp(int32_t subgroupSize);
    static Function* GenerateShuffleXor(int32_t subgroupSize);
    Function* GenerateTexelFetchScaleFunction() const;
    Function* GenerateTextureSizeUnscaleFunction() const;

private:
    // The index stored under `key`, or that of the function `generate` makes, appended and stored.
    template <typename Generate>
    int32_t GetOrCreate(uint32_t key, Generate generate);
    Function* GenerateFunction(HelperFunctionName name) const;
    static Function* GenerateFunction(HelperFunctionName name, int32_t id);
    static Function* GenerateShuffleFunction(HelperFunctionName name, int32_t subgroupSize);
    Operand* GetScaleIndex(EmitterContext& context, Operand* scaleIndex) const;

    std::vector<Function*>& functions_;
    std::unordered_map<uint32_t, int32_t> functionIds_;
    ShaderStage stage_;
};

}  // namespace Kovrin::Graphics::Shader::Translation
