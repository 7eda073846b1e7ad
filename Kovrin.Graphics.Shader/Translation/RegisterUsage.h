#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Kovrin.Graphics.Shader/Decoders/Register.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"

namespace Kovrin::Graphics::Shader::Translation {

// Guest subroutines share the register file with their callers. RegisterUsage finds, for each
// function other than the main one, the registers that come in and go out, turns them into
// argument copies inside the function, and makes every Call pass and receive them.
struct RegisterUsage {
    // A set of guest registers: general registers 0-255 in four words, then predicates, then
    // flags (bit = index within the word).
    struct RegisterMask {
        uint64_t GprMask0 = 0;
        uint64_t GprMask1 = 0;
        uint64_t GprMask2 = 0;
        uint64_t GprMask3 = 0;
        uint64_t PredMask = 0;
        uint64_t FlagMask = 0;

        static constexpr int WordCount = 6;

        // Word 0-5 in the order above; any other index raises ArgumentOutOfRangeException.
        uint64_t GetMask(int index) const;

        RegisterMask operator&(const RegisterMask& o) const;
        RegisterMask operator|(const RegisterMask& o) const;
        RegisterMask operator~() const;  // every bit, including bits that name no register
        RegisterMask& operator&=(const RegisterMask& o) { return *this = *this & o; }
        RegisterMask& operator|=(const RegisterMask& o) { return *this = *this | o; }
        bool operator==(const RegisterMask&) const = default;
        size_t GetHashCode() const;
    };

    // Registers in argument order: in-arguments are 0..n-1, out-arguments n..n+m-1.
    struct FunctionRegisterUsage {
        std::vector<Decoders::Register> InRegisters;
        std::vector<Decoders::Register> OutRegisters;
    };

    // The mask with `reg`'s bit alone (empty for an unknown register type); a general register
    // index of 256 or more raises std::out_of_range.
    static RegisterMask GetMask(Decoders::Register reg);

    // Works out the function's in and out registers and puts the argument copies into its
    // blocks: Register = Copy(argument k) at the start of the entry, argument n+k = Copy(Register)
    // before every Return. A register written on some but not all paths to a return is also an
    // input, so that the caller's value flows through on the other paths.
    static FunctionRegisterUsage RunPass(const ControlFlowGraph& cfg);

    // Gives every Call in `blocks` its register arguments: the in-registers of the callee
    // (usages[function id in source 0]) appended to the sources, and an empty slot followed by
    // the out-registers as the dests. A function id outside `usages` raises std::out_of_range.
    static void FixupCalls(std::span<IntermediateRepresentation::BasicBlock* const> blocks,
                           std::span<const FunctionRegisterUsage> usages);

    // The usage of every function of a program (graphs[i] is function i; entry 0 is the main
    // function and gets none). A function that calls others reads and writes, through each call,
    // the registers of its callee and so of everything the callee calls: callees are worked out
    // first (calls do not recurse), and the calls of every function but the main one are fixed
    // up before that function's own pass, so that the pass sees them as reads and writes. The
    // main function's calls are left for the caller to fix up. A function that calls nothing
    // gets exactly what RunPass gives it.
    static std::vector<FunctionRegisterUsage> RunPasses(std::span<const ControlFlowGraph> graphs);
};

}  // namespace Kovrin::Graphics::Shader::Translation
