#pragma once

#include <optional>
#include <string>

#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {
class CodeGenContext;
}

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

// The small special forms: subgroup ballot and shuffle, calls, fragment interlock, packing and
// vector extraction. The ARB ballot forms serve hosts with shader ballot, the KHR subgroup forms
// the others.

struct InstGenBallot {
    // One word of the ballot mask: ".x" to ".w" by the operation's Index.
    static std::string Ballot(CodeGenContext& context, const StructuredIr::AstOperation* operation);
};

struct InstGenCall {
    // The callee's name and its arguments converted to its argument types. A callee that passes
    // its arguments in variables is called without arguments: the in-arguments are assigned to
    // its variables on lines before the call; when it gives back no value, the call and the
    // assignments of its out-arguments from its variables are lines too, and nothing is given
    // back.
    static std::optional<std::string> Call(CodeGenContext& context, const StructuredIr::AstOperation* operation);
};

struct InstGenFSI {
    // Nothing when the host has neither fragment interlock nor the ordering extension.
    static std::optional<std::string> FSIBegin(CodeGenContext& context);
    // Nothing without fragment interlock (the ordering extension has no end).
    static std::optional<std::string> FSIEnd(CodeGenContext& context);
};

struct InstGenPacking {
    static std::string PackDouble2x32(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    static std::string PackHalf2x16(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    static std::string UnpackDouble2x32(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    static std::string UnpackHalf2x16(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    // ".x" or ".y"; above 1 raises ArgumentOutOfRangeException.
    static std::string GetMask(int index);
};

struct InstGenShuffle {
    // A broadcast where the lane (source 1) is a constant, the same in every lane; else a shuffle
    // (subgroupShuffle, whose extension the declarations enable when `IsPerLane` holds).
    static std::string Shuffle(CodeGenContext& context, const StructuredIr::AstOperation* operation);
    // Whether the source lane of a Shuffle operation may differ from lane to lane.
    static bool IsPerLane(const StructuredIr::AstOperation* operation);
};

struct InstGenVector {
    // A constant index as a component letter, any other as "[i]".
    static std::string VectorExtract(CodeGenContext& context, const StructuredIr::AstOperation* operation);
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
