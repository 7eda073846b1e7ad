#pragma once

#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/Decoders/Block.h"
#include "Kovrin.Graphics.Shader/Decoders/FunctionKind.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Kovrin::Graphics::Shader::Decoders {

// One guest function: the code reached from one entry address without following calls. Lives in
// the translation's arena.
class DecodedFunction {
public:
    explicit DecodedFunction(uint64_t address) : Address(address) {}

    DecodedFunction(const DecodedFunction&) = delete;
    DecodedFunction& operator=(const DecodedFunction&) = delete;

    uint64_t Address;
    // Functions that contain a `Cal` to this one, in order of discovery.
    Kovrin::Common::OrderedSet<DecodedFunction*> Callers;
    // -1 until the translation driver numbers the function.
    int32_t Id = -1;
    FunctionKind Kind = FunctionKind::Ordinary;
    // Set by the translation driver for a function other than the entry that holds an EXIT or
    // calls one that may run one: a call to it may end the invocation.
    bool MayExit = false;

    // The blocks sorted by address; empty until `SetBlocks`.
    std::span<Block* const> Blocks() const { return BlockList; }
    bool HasBlocks() const { return BlocksSet; }

    // Stores the blocks once; a second call raises InvalidOperationException.
    void SetBlocks(std::vector<Block*> blocks);

    // Removes `caller` from `Callers`; when it was there and was the last caller, the function is no
    // longer emitted.
    void RemoveCaller(DecodedFunction* caller);

private:
    std::vector<Block*> BlockList;
    bool BlocksSet = false;
};

}  // namespace Kovrin::Graphics::Shader::Decoders
