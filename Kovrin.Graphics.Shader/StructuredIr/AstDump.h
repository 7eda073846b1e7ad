#pragma once

#include <string>

#include "Kovrin.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// A deterministic text form of the structured program for golden tests, one statement per line,
// two spaces of indentation per block level.
//
// Function:    "function <name>(<in types>; <out types>) -> <type>", then "locals %0:S32 %1:Bool"
// Blocks:      "If <cond>", "Else", "DoWhile <cond>" (the condition tested after the body)
// Statements:  "<dest> = <expr>", a bare "<expr>", "// <comment>"
// Expressions: "<Name>[.FP32|.FP64][{attrs}](<inputs>[; <outputs>])" nested in place
// Operands:    locals %N (numbered in Locals order, then by first appearance), constants in
//              decimal, arg<N>, undef
// Attributes:  storage=<StorageKind>, index=<n>, precise; texture operations add
//              type/format/flags/set/binding and sampler=<set>/<binding> when there is one.
// Types:       the element name, "x2".."x4" for vectors, "[]" for arrays (FP32x4[]).
// Expressions of any depth and blocks nested to any depth are printed without recursion.
struct AstDump {
    static std::string Function(const StructuredFunction& function);
    // "io <Input.UserDefined.3.0> ...", "helpers 0x..", then every function.
    static std::string Program(const StructuredProgramInfo& program);
    static std::string TypeName(Translation::AggregateType type);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
