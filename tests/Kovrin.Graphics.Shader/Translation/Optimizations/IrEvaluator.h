/*
 * Interprets a function block by block and leaves its effects in an EvaluatorMemory that the
 * caller fills beforehand and inspects afterwards. Run follows the branches; on each block it
 * first settles the phis through EnterBlock and then passes the other operations to Execute, which
 * handles memory itself and leaves pure arithmetic to Evaluate. Local values live in a map that
 * lasts for one run. Failures do not throw through Fail: it records a message in the memory, and
 * Run checks that message before each further operation and block.
 */
#pragma once

// Runs one IR function in SSA form over plain memory, giving each instruction the meaning the
// generated code gives it: integers wrap, shift counts are taken modulo 32, a division by zero
// gives 0 and the most negative value divided by -1 gives itself, FP32 operations are IEEE
// single precision and their comparisons are ordered (false with a NaN), booleans are -1 and 0.
// The oracle of the optimiser's differential tests: it never calls the optimiser's own code.
//
// A phi takes, on entering its block, the source recorded for the block the run came from or
// for that block's nearest dominator that has one. Memory: storage buffers by binding (Load,
// Store and AtomicAdd with binding, field 0 and word), constant buffers by slot (ConstantBuffer
// operands, and Load with binding, field 0, vector and element), inputs read 0. An access
// outside the memory, an unknown instruction or a missing phi source stops the run with an
// error.

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Kovrin::Graphics::Shader::Testing {

// Serves as both the input and the result of a run. The defaulted comparison covers the error text
// too, so a failed run never equals a successful one, even when their buffers match.
struct EvaluatorMemory {
    std::map<int, std::vector<int32_t>> StorageBuffers;  // by binding
    std::map<int, std::vector<int32_t>> ConstantBuffers;  // by slot
    // A Load names a binding while a ConstantBuffer operand names a slot. This map leads both to
    // the same words.
    std::map<int, int> ConstantBufferSlots;               // binding -> slot
    // Empty while the run is good. Run does nothing at all if it is handed a memory whose error is
    // already set.
    std::string Error;

    friend bool operator==(const EvaluatorMemory&, const EvaluatorMemory&) = default;
};

class IrEvaluator {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using INode = IntermediateRepresentation::INode;
    using Instruction = IntermediateRepresentation::Instruction;
    using InstructionExtensions = IntermediateRepresentation::InstructionExtensions;
    using Operand = IntermediateRepresentation::Operand;
    using OperandType = IntermediateRepresentation::OperandType;
    using Operation = IntermediateRepresentation::Operation;
    using PhiNode = IntermediateRepresentation::PhiNode;
    using StorageKind = IntermediateRepresentation::StorageKind;

    // Runs from blocks[0] until Return, the end of the code, an error or `stepLimit` blocks.
    static void Run(std::span<BasicBlock* const> blocks, EvaluatorMemory& memory, int stepLimit) {
        // A new evaluator for each run means that no local value carries over from an earlier one;
        // the memory is the only thing that persists.
        IrEvaluator run(memory);
        BasicBlock* block = blocks.empty() ? nullptr : blocks[0];
        BasicBlock* from = nullptr;
        for (int steps = 0; block != nullptr && memory.Error.empty(); steps++) {
            // Checked before the block is entered, so at most stepLimit blocks run. An endless
            // loop in the program thus ends as an error instead of hanging the test.
            if (steps == stepLimit) {
                memory.Error = "out of steps";
                return;
            }
            // Phis need the edge that was taken, so they are settled before any operation of the
            // block can read them. The first block has no predecessor, and a phi there is an
            // error.
            run.EnterBlock(block, from);
            // The fall-through successor is the default; only a taken branch replaces it.
            BasicBlock* next = block->Next();
            for (INode* node : block->Nodes) {
                const Operation* op = IntermediateRepresentation::As<Operation>(node);
                // Phi nodes are not operations and were dealt with on entry. After an error the
                // remaining nodes are skipped too, so nothing more is written to memory.
                if (op == nullptr || !memory.Error.empty()) {
                    continue;
                }
                if (op->Inst == Instruction::Return) {
                    return;
                }
                if (op->Inst == Instruction::Branch) {
                    next = block->Branch();
                    break;
                }
                if (op->Inst == Instruction::BranchIfTrue || op->Inst == Instruction::BranchIfFalse) {
                    // Any non-zero condition counts as true. Comparing the two flags serves both
                    // instructions: a condition of 0 gives false == false for BranchIfFalse, which
                    // takes the branch, and false == true for BranchIfTrue, which falls through.
                    if ((run.Read(op->GetSource(0)) != 0) == (op->Inst == Instruction::BranchIfTrue)) {
                        next = block->Branch();
                    }
                    // Ends the block whether or not the branch was taken, so nodes behind a branch
                    // do not run.
                    break;
                }
                run.Execute(op);
            }
            from = block;
            block = next;
        }
    }

private:
    explicit IrEvaluator(EvaluatorMemory& memory) : memory_(memory) {}

    void Fail(const std::string& message) {
        // Keeps the first message, because later failures may only follow from it.
        if (memory_.Error.empty()) {
            memory_.Error = message;
        }
    }

    // Word `in`[2] of storage buffer `in`[0] (field `in`[1] must be 0).
    int32_t* StorageWord(const std::vector<int32_t>& in) {
        // The size is tested first so that the field and word can be indexed. A store or atomic
        // has its value in a fourth source, which its caller reads.
        if (in.size() < 3 || in[1] != 0) {
            Fail("storage buffer access without binding, field 0 and word");
            return nullptr;
        }
        return Word(memory_.StorageBuffers, in[0], in[2]);
    }

    // The offset is 64 bits wide so that a vector index times four cannot wrap back into range.
    // The result points into the caller's vector, so a write through it changes the memory
    // directly.
    int32_t* Word(std::map<int, std::vector<int32_t>>& buffers, int key, int64_t offset) {
        // Uses find because operator[] would create an empty buffer for a missing key and so
        // change the memory that the tests compare.
        auto it = buffers.find(key);
        if (it == buffers.end() || offset < 0 || offset >= static_cast<int64_t>(it->second.size())) {
            Fail("access outside the buffers: " + std::to_string(key) + "[" + std::to_string(offset) + "]");
            return nullptr;
        }
        return &it->second[static_cast<size_t>(offset)];
    }

    int32_t Read(const Operand* operand) {
        switch (operand->Type) {
            case OperandType::Constant: return operand->Value;
            case OperandType::ConstantBuffer: {
                uint32_t value = static_cast<uint32_t>(operand->Value);
                // The operand packs the slot into the top five bits and the word index into the
                // low 27: 0x18000002 is word 2 of slot 3. The value is shifted as unsigned, since
                // slots from 16 up set the sign bit and would otherwise come out negative.
                int32_t* word = Word(memory_.ConstantBuffers, static_cast<int>(value >> 27), value & 0x7FFFFFF);
                return word != nullptr ? *word : 0;
            }
            case OperandType::LocalVariable: {
                auto it = values_.find(operand);
                // A local that has not been written yet reads as 0, like an undefined operand, and
                // is not an error.
                return it == values_.end() ? 0 : it->second;
            }
            case OperandType::Undefined: return 0;
            default: Fail("unreadable operand"); return 0;
        }
    }

    void EnterBlock(const BasicBlock* block, const BasicBlock* from) {
        // All phis of a block read their sources before any is written. If a loop swaps two phis
        // holding 1 and 2, they become 2 and 1; writing each at once would leave 2 in both.
        std::vector<std::pair<const Operand*, int32_t>> assigned;
        for (INode* node : block->Nodes) {
            const PhiNode* phi = IntermediateRepresentation::As<PhiNode>(node);
            // Phis are expected at the head of the block, so the scan stops at the first other
            // node.
            if (phi == nullptr) {
                break;
            }
            const Operand* chosen = nullptr;
            // Starts at the block the run came from and climbs the dominators until a source
            // matches. A root ends the climb whether its immediate dominator is null or itself.
            for (const BasicBlock* d = from; d != nullptr && chosen == nullptr;
                 d = d->ImmediateDominator == d ? nullptr : d->ImmediateDominator) {
                for (const PhiNode::PhiSource& source : phi->Sources) {
                    if (source.Block == d) {
                        chosen = source.Operand;
                        break;
                    }
                }
            }
            if (chosen == nullptr) {
                Fail("no phi source for the edge into block " + std::to_string(block->Index));
                return;
            }
            assigned.emplace_back(phi->Dest, Read(chosen));
        }
        for (auto& [dest, value] : assigned) {
            values_[dest] = value;
        }
    }

    void Execute(const Operation* op) {
        std::vector<int32_t> in;
        // Every source is read before the instruction acts, in operand order, so the indices into
        // `in` match the source positions.
        for (const Operand* source : op->Sources()) {
            in.push_back(Read(source));
        }
        int32_t result = 0;
        switch (op->Inst) {
            case Instruction::Load:
                if (op->StorageKind == StorageKind::StorageBuffer) {
                    int32_t* word = StorageWord(in);
                    result = word != nullptr ? *word : 0;
                } else if (op->StorageKind == StorageKind::ConstantBuffer) {
                    auto slot = memory_.ConstantBufferSlots.find(in.at(0));
                    if (slot == memory_.ConstantBufferSlots.end() || in.size() != 4 || in[1] != 0) {
                        Fail("constant buffer load that the evaluator cannot place");
                        return;
                    }
                    // The sources give a vector of four words and an element within it: vector 2,
                    // element 1 is word 9. Widening before the multiplication keeps a large index
                    // from overflowing.
                    int32_t* word = Word(memory_.ConstantBuffers, slot->second, int64_t{in[2]} * 4 + in[3]);
                    result = word != nullptr ? *word : 0;
                } else if (op->StorageKind != StorageKind::Input) {
                    Fail("load from an unknown storage kind");
                }
                break;
            case Instruction::Store:
                if (int32_t* word = StorageWord(in)) {
                    *word = in.at(3);
                }
                return;
            case Instruction::AtomicAdd:
                // The result is the word's value before the addition. The sum is made on unsigned
                // values because signed overflow is undefined in C++.
                if (int32_t* word = StorageWord(in)) {
                    result = *word;
                    *word = static_cast<int32_t>(static_cast<uint32_t>(*word) + static_cast<uint32_t>(in.at(3)));
                }
                break;
            default:
                if (!Evaluate(op, in, result)) {
                    Fail("the evaluator has no meaning for instruction " + std::to_string(static_cast<int>(op->Inst)));
                    return;
                }
                break;
        }
        // Only a local destination is recorded; an operation without a destination is still
        // carried out for its checks.
        if (op->Dest() != nullptr && op->Dest()->Type == OperandType::LocalVariable) {
            values_[op->Dest()] = result;
        }
    }

    // Computes instructions that depend on their operands alone, and returns false for one it does
    // not know, which Execute turns into an error. The small lambdas below view the same 32 bits
    // as unsigned, signed or float.
    static bool Evaluate(const Operation* op, const std::vector<int32_t>& in, int32_t& out) {
        auto u = [&](size_t i) { return static_cast<uint32_t>(in.at(i)); };
        auto s = [&](size_t i) { return in.at(i); };
        auto f = [&](size_t i) { return std::bit_cast<float>(in.at(i)); };
        auto flag = [](bool value) { return value ? -1 : 0; };
        auto bits = [](float value) { return std::bit_cast<int32_t>(value); };
        // Takes u(2) bits starting at bit u(1): from 0x00ABCD00, offset 8 and width 16 give
        // 0xABCD. Width 0 needs its own case, because its mask shift would also be 0 and select
        // all 32 bits, as width 32 rightly does.
        auto field = [&]() { return u(2) == 0 ? 0u : (u(0) >> (u(1) & 31)) & (0xFFFFFFFFu >> ((32 - u(2)) & 31)); };
        // Needed for CompareNotEqual, since C++ makes != true with a NaN. The other C++
        // comparisons used here are already false then.
        auto ordered = [&]() { return !std::isnan(f(0)) && !std::isnan(f(1)); };
        if (op->Inst == (InstructionExtensions::Op(op->Inst) | Instruction::FP32)) {
            switch (InstructionExtensions::Op(op->Inst)) {
                case Instruction::Add: out = bits(f(0) + f(1)); return true;
                case Instruction::Subtract: out = bits(f(0) - f(1)); return true;
                case Instruction::Multiply: out = bits(f(0) * f(1)); return true;
                case Instruction::Divide: out = bits(f(0) / f(1)); return true;
                // Flips just the sign bit, so 0 becomes -0, which a subtraction from zero would
                // not give.
                case Instruction::Negate: out = static_cast<int32_t>(u(0) ^ 0x80000000u); return true;
                // Returns one of the sources bit for bit. A NaN value fails both tests and comes
                // back unchanged.
                case Instruction::Clamp: out = f(0) < f(1) ? s(1) : f(0) > f(2) ? s(2) : s(0); return true;
                case Instruction::CompareEqual: out = flag(f(0) == f(1)); return true;
                case Instruction::CompareNotEqual: out = flag(ordered() && f(0) != f(1)); return true;
                case Instruction::CompareLess: out = flag(f(0) < f(1)); return true;
                case Instruction::CompareLessOrEqual: out = flag(f(0) <= f(1)); return true;
                case Instruction::CompareGreater: out = flag(f(0) > f(1)); return true;
                case Instruction::CompareGreaterOrEqual: out = flag(f(0) >= f(1)); return true;
                default: return false;
            }
        }
        switch (op->Inst) {
            case Instruction::Copy: out = s(0); return true;
            case Instruction::Add: out = static_cast<int32_t>(u(0) + u(1)); return true;
            case Instruction::Subtract: out = static_cast<int32_t>(u(0) - u(1)); return true;
            case Instruction::Multiply: out = static_cast<int32_t>(u(0) * u(1)); return true;
            case Instruction::Negate: out = static_cast<int32_t>(0u - u(0)); return true;
            case Instruction::Divide:
                // Both special cases are tested before dividing, as either would be undefined in
                // C++. Other quotients round towards zero: -7 / 2 is -3.
                out = u(1) == 0 ? 0 : (s(0) == INT32_MIN && s(1) == -1) ? INT32_MIN : s(0) / s(1);
                return true;
            case Instruction::BitwiseAnd: out = s(0) & s(1); return true;
            case Instruction::BitwiseOr: out = s(0) | s(1); return true;
            case Instruction::BitwiseExclusiveOr: out = s(0) ^ s(1); return true;
            case Instruction::BitwiseNot: out = ~s(0); return true;
            case Instruction::BitCount: out = std::popcount(u(0)); return true;
            case Instruction::ShiftLeft: out = static_cast<int32_t>(u(0) << (u(1) & 31)); return true;
            // Copies the sign bit down: -16 shifted by 2 is -4, while the unsigned shift below
            // gives 0x3FFFFFFC.
            case Instruction::ShiftRightS32: out = s(0) >> (u(1) & 31); return true;
            case Instruction::ShiftRightU32: out = static_cast<int32_t>(u(0) >> (u(1) & 31)); return true;
            case Instruction::Maximum: out = std::max(s(0), s(1)); return true;
            case Instruction::Minimum: out = std::min(s(0), s(1)); return true;
            case Instruction::MaximumU32: out = static_cast<int32_t>(std::max(u(0), u(1))); return true;
            case Instruction::MinimumU32: out = static_cast<int32_t>(std::min(u(0), u(1))); return true;
            // The upper bound is applied last and wins if the bounds cross: 5 clamped to 10 and 3
            // gives 3. The float version tests the lower bound first and would give 10.
            case Instruction::Clamp: out = std::min(std::max(s(0), s(1)), s(2)); return true;
            case Instruction::ClampU32: out = static_cast<int32_t>(std::min(std::max(u(0), u(1)), u(2))); return true;
            case Instruction::CompareEqual: out = flag(s(0) == s(1)); return true;
            case Instruction::CompareNotEqual: out = flag(s(0) != s(1)); return true;
            case Instruction::CompareLess: out = flag(s(0) < s(1)); return true;
            case Instruction::CompareLessOrEqual: out = flag(s(0) <= s(1)); return true;
            case Instruction::CompareGreater: out = flag(s(0) > s(1)); return true;
            case Instruction::CompareGreaterOrEqual: out = flag(s(0) >= s(1)); return true;
            case Instruction::CompareLessU32: out = flag(u(0) < u(1)); return true;
            case Instruction::CompareLessOrEqualU32: out = flag(u(0) <= u(1)); return true;
            case Instruction::CompareGreaterU32: out = flag(u(0) > u(1)); return true;
            case Instruction::CompareGreaterOrEqualU32: out = flag(u(0) >= u(1)); return true;
            case Instruction::ConditionalSelect: out = s(0) != 0 ? s(1) : s(2); return true;
            case Instruction::BitfieldExtractU32: out = static_cast<int32_t>(field()); return true;
            case Instruction::BitfieldExtractS32: {
                // Moves the field's top bit to bit 31 and back to extend its sign. Width 8 shifts
                // by 24, so 0xF0 becomes 0xF0000000 and then -16. Widths 0 and 32 both shift by 0.
                uint32_t shift = (32 - u(2)) & 31;
                out = static_cast<int32_t>(field() << shift) >> shift;
                return true;
            }
            // The operation's index picks the half: 1 takes the upper 16 bits, any other index the
            // lower.
            case Instruction::UnpackHalf2x16: out = bits(HalfToFloat(u(0) >> (op->Index == 1 ? 16 : 0))); return true;
            default: return false;
        }
    }

    // IEEE half in the low 16 bits to single, by scaling (independent of the optimiser's own).
    static float HalfToFloat(uint32_t half) {
        uint32_t exponent = (half >> 10) & 0x1F;
        uint32_t mantissa = half & 0x3FF;
        float sign = (half & 0x8000) != 0 ? -1.0f : 1.0f;
        if (exponent == 0x1F) {
            // A NaN is assembled from bits to keep its sign and payload: 0x7E00 becomes
            // 0x7FC00000. The shift by 13 lines up the 10-bit mantissa with the 23-bit one.
            return mantissa == 0 ? sign * INFINITY : std::bit_cast<float>(((half & 0x8000u) << 16) | 0x7F800000u | (mantissa << 13));
        }
        if (exponent == 0) {
            // Without an implicit leading one, the value is mantissa / 1024 * 2^-14, which is
            // mantissa / 2^24. Multiplying by the sign also keeps -0.
            return sign * static_cast<float>(mantissa) / 16777216.0f;
        }
        // Adds the implicit one and removes the exponent bias of 15: 0x3E00 has exponent 15 and
        // mantissa 512, giving 1.5.
        return sign * std::ldexp(1.0f + static_cast<float>(mantissa) / 1024.0f, static_cast<int>(exponent) - 15);
    }

    EvaluatorMemory& memory_;
    // Keyed by the operand's address, so a definition and its uses must share one Operand object.
    // A loop overwrites the value from the previous pass.
    std::unordered_map<const Operand*, int32_t> values_;
};

}  // namespace Kovrin::Graphics::Shader::Testing
