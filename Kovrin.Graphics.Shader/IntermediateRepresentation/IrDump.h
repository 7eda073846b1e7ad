#pragma once

#include <span>
#include <string>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// A deterministic text form of IR for golden tests: one node per line.
//
// Blocks:      "B<index> preds(B.. B..) next(B..) branch(B..)"  (next/branch only when set)
// Nodes:       "  <dests> = <Name>[.FP32|.FP64][{attrs}] <sources>"
//              "  <Name> <label>[, <sources>]" for Branch, BranchIfFalse, BranchIfTrue, MarkLabel
//              "  %3 = Phi [B1: %1], [B2: undef]"
// Operands:    locals %N and labels LN numbered by first appearance in the dump; registers R5,
//              P3 and the flags Z, N, C, V; constants in decimal; cb<slot>[<word>]; arg<N>;
//              undef; "_" for an empty slot.
// Attributes:  storage=<StorageKind>, index=<n>, precise, and for texture operations
//              type/format/flags/set/binding/sampler; a comment prints its text in quotes.
struct IrDump {
    // The texture fields of a texture operation, as the attributes print them.
    struct TextureFields {
        int32_t Type;
        int32_t Format;
        int32_t Flags;
        int32_t Set;
        int32_t Binding;
        int32_t SamplerSet;
        int32_t SamplerBinding;
    };

    // The operation's name with ".FP32" or ".FP64" for a type bit.
    static std::string InstructionText(Instruction inst);

    // "{storage=.., index=.., precise, type=.., format=.., flags=.., set=.., binding=..,
    // sampler=../..}" with only the attributes that are set (the texture ones when `texture` is
    // given), or "" when there are none. The structured program's dump uses it too.
    static std::string Attributes(StorageKind storageKind, int32_t index, bool forcePrecise,
                                  const TextureFields* texture);

    static std::string Blocks(std::span<BasicBlock* const> blocks);
    // A flat operation list (before the control-flow graph), one operation per line.
    static std::string Operations(std::span<Operation* const> operations);
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
