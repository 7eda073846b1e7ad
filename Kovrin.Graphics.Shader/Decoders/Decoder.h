#pragma once

#include "Kovrin.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Kovrin.Graphics.Shader/Decoders/InstOp.h"
#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Decoders {

// Turns the guest code of one shader into its functions and basic blocks.
class Decoder {
public:
    // Most blocks and instructions, summed over all functions, that decoding one shader may make.
    // Code reached from several functions is decoded once for each, so hostile code (a chain of calls
    // into its own tail) could otherwise need memory quadratic in its size. A 7 MB straight-line
    // program stays within it.
    static constexpr int64_t MaxDecodedItems = int64_t{1} << 20;
    // Bytes of constant buffer 1 that a jump table may span when the host cannot tell its size: the
    // largest constant buffer the guest GPU binds.
    static constexpr int32_t MaxConstantBufferSize = 0x10000;

    // Decodes the functions reachable from the code word at byte `startAddress` of the accessor's
    // code bytes (80 behind a program header, 0 for compute). Needs an open arena scope: blocks,
    // functions and the sync-target locals are made in the current arena.
    //
    // Block and op addresses are relative to `startAddress`. Records the features, attribute uses and
    // clip distances that the code needs, and may set `definitions`' dynamic indexing flags.
    //
    // Raises ArgumentOutOfRangeException for a word to be read outside the code (a branch target
    // before the start or past the end, code that runs off its end), IndexOutOfRangeException for
    // empty code or a word cut short by the end of the code, and InvalidOperationException for calls
    // that recurse or reach the entry function, for code needing more than MaxDecodedItems
    // blocks and instructions, and for the internal consistency failures.
    static DecodedProgram Decode(Translation::ShaderDefinitions& definitions, IGpuAccessor& gpuAccessor,
                                 uint64_t startAddress);

    // An op that always runs: its guard is PT, not inverted, and for `Bra` and `Exit` the
    // condition-code test is "always".
    static bool IsUnconditional(const InstOp& op);
    // An op that always leaves its block and never comes back: unconditional, a branch, not a `Cal`.
    static bool IsUnconditionalBranch(const InstOp& op);
};

}  // namespace Kovrin::Graphics::Shader::Decoders
