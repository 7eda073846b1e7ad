/*
 * Declares the generators that the instruction table in Instructions.cpp refers to but does not
 * define itself. They share one signature, named by the Generator alias, so that a pointer to any
 * of them fits in a table slot and the dispatcher can call it without knowing what it does. The
 * table sets each slot by naming its generator, so a new declaration here has no effect until it
 * is also entered there. The Rows namespace keeps these names apart from the generators local to
 * that file.
 */
#pragma once

// The row generators of the instruction table that live in their own files (memory access,
// control flow, and the other non-arithmetic rows), and the shape every row has. Internal to the SPIR-V back end.

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Instructions.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows {

using Generator = OperationResult (*)(CodeGenContext& context, StructuredIr::AstOperation* operation);

// Memory: loads, stores and atomics on buffers, memories, inputs and outputs.
OperationResult GenerateLoad(CodeGenContext& context, StructuredIr::AstOperation* operation);
// A row returns an OperationResult even when its instruction is a statement rather than an
// expression, because the table has room for one signature only.
OperationResult GenerateStore(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateAtomicAdd(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateAtomicAnd(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateAtomicCompareAndSwap(CodeGenContext& context, StructuredIr::AstOperation* operation);
// Minimum and maximum need a row per signedness because the order of two words depends on it:
// between 0xFFFFFFFF and 1 the signed minimum is 0xFFFFFFFF, read as -1, and the unsigned one is
// 1.
OperationResult GenerateAtomicMinS32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateAtomicMinU32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateAtomicMaxS32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateAtomicMaxU32(CodeGenContext& context, StructuredIr::AstOperation* operation);
// Or, like add, and, swap and xor, gives the same bits for signed and unsigned words, so one row
// is enough.
OperationResult GenerateAtomicOr(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateAtomicSwap(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateAtomicXor(CodeGenContext& context, StructuredIr::AstOperation* operation);

// Control flow: calls, function exits, loop exits, geometry output, the fragment interlock; and
// comments, which emit nothing.
OperationResult GenerateCall(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateReturn(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateDiscard(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateLoopBreak(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateLoopContinue(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateEmitVertex(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateEndPrimitive(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateFSIBegin(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateFSIEnd(CodeGenContext& context, StructuredIr::AstOperation* operation);
// Needed although it emits nothing: with an empty slot, a Comment instruction would end in
// NotImplementedException.
OperationResult GenerateComment(CodeGenContext& context, StructuredIr::AstOperation* operation);

// Barriers, subgroup operations, selection, conversions, bit scans, high multiplications,
// packing and vector extraction.
OperationResult GenerateBarrier(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateGroupMemoryBarrier(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateMemoryBarrier(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateBallot(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateVoteAll(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateVoteAllEqual(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateVoteAny(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateShuffle(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateShuffleDown(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateShuffleUp(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateShuffleXor(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateSwizzleAdd(CodeGenContext& context, StructuredIr::AstOperation* operation);
// Selection mixes a Bool condition with values of another type, so it does not fit the Ternary
// helper, which fetches all its operands in one type.
OperationResult GenerateConditionalSelect(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateIsNan(CodeGenContext& context, StructuredIr::AstOperation* operation);
// Conversions have different source and result types, while the Unary helper uses one type for
// both; hence a row for each pair.
OperationResult GenerateConvertFP32ToFP64(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertFP64ToFP32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertFP32ToS32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertFP32ToU32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertFP64ToS32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertFP64ToU32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertS32ToFP32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertS32ToFP64(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertU32ToFP32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateConvertU32ToFP64(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateFindLSB(CodeGenContext& context, StructuredIr::AstOperation* operation);
// The sign matters here as well: in GLSL the highest significant bit of 0xFFFFFFFF is -1 for a
// signed operand and 31 for an unsigned one.
OperationResult GenerateFindMSBS32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateFindMSBU32(CodeGenContext& context, StructuredIr::AstOperation* operation);
// The low word of a product is the same for both signs, but the high word is not: 0xFFFFFFFF times
// 2 has the high word 0xFFFFFFFF when signed (-2) and 1 when unsigned.
OperationResult GenerateMultiplyHighS32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateMultiplyHighU32(CodeGenContext& context, StructuredIr::AstOperation* operation);
// Packing and unpacking change the width and the number of components between operand and result,
// which again rules out the one-type helpers.
OperationResult GeneratePackDouble2x32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GeneratePackHalf2x16(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateUnpackDouble2x32(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateUnpackHalf2x16(CodeGenContext& context, StructuredIr::AstOperation* operation);
OperationResult GenerateVectorExtract(CodeGenContext& context, StructuredIr::AstOperation* operation);

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows
