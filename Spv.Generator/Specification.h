#pragma once

// The SPIR-V specification's enumerations (opcodes, capabilities, decorations, storage classes,
// ...) under namespace `Spv`, taken from the Khronos headers so that no value is typed twice.
// `Spv::Op::OpIAdd` and `Spv::Specification::Op::OpIAdd` name the same member. The
// GLSL.std.450 extended instruction numbers are the Khronos header's `GLSLstd450` values.

#include <spirv/unified1/GLSL.std.450.h>
#include <spirv/unified1/spirv.hpp11>

namespace Spv {

using spv::AccessQualifier;
using spv::AddressingModel;
using spv::BuiltIn;
using spv::Capability;
using spv::Decoration;
using spv::Dim;
using spv::ExecutionMode;
using spv::ExecutionModel;
using spv::FunctionControlMask;
using spv::ImageFormat;
using spv::ImageOperandsMask;
using spv::LoopControlMask;
using spv::MemoryAccessMask;
using spv::MemoryModel;
using spv::MemorySemanticsMask;
using spv::Op;
using spv::Scope;
using spv::SelectionControlMask;
using spv::StorageClass;

namespace Specification = ::Spv;

}  // namespace Spv
