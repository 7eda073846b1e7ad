/*
 * Executes single instructions and memory accesses for an interpreter that walks the program
 * itself. Memory loads, stores and atomics all resolve their address through one bounds-checked
 * lookup, while inputs and outputs go through keyed tables that need no setup. A failure does not
 * throw: the call hands back 0, null or nullopt and the first message stays in the machine, so the
 * caller has to check for failure to stop. Two machines that ran different forms of one program
 * can then be compared by memory, outputs and error.
 */
#pragma once

// The state one shader invocation runs against, shared by the IR and the structured-program
// interpreters: memory (storage buffers, global, shared and local memory by binding or id),
// constant buffers by slot, inputs and outputs, and the meaning of every value-computing
// instruction the interpreters support. Values are 32-bit patterns; Bool true is -1 (all bits),
// false 0; FP32 values are IEEE single patterns. Anything the machine does not support, and any
// access outside the memory it was given, fails the run with a message instead of guessing.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"

namespace Kovrin::Graphics::Shader::Testing {

// OutOfSteps is kept apart from Failed so that a run cut short by its step limit is not mistaken
// for one that did something unsupported.
enum class RunStatus { Finished, OutOfSteps, Failed };

// The variables of one function run: locals by their node, and the arguments (in-arguments,
// then out-arguments); anything not yet written reads 0.
template <typename Local>
struct Invocation {
    // Keyed by node address, so two locals are the same variable only when they are the same node.
    // Reads look up without inserting, which lets them stay const.
    std::unordered_map<const Local*, int32_t> Locals;
    // Not owned: it must point to a live vector before an argument is read or written. Writes land
    // in that vector, which is how out-arguments reach whoever supplied it.
    std::vector<int32_t>* Arguments;

    int32_t ReadLocal(const Local* local) const {
        auto it = Locals.find(local);
        return it == Locals.end() ? 0 : it->second;
    }
    // An index past the end reads 0 and leaves the vector as it is; only a write makes it grow.
    int32_t ReadArgument(int32_t index) const {
        return static_cast<size_t>(index) < Arguments->size() ? (*Arguments)[static_cast<size_t>(index)] : 0;
    }
    // Grows the vector to reach the index, filling the gap with zeros: with 2 arguments, writing
    // index 4 makes 5, and indices 2 and 3 read 0.
    void WriteArgument(int32_t index, int32_t value) {
        if (static_cast<size_t>(index) >= Arguments->size()) {
            Arguments->resize(static_cast<size_t>(index) + 1);
        }
        (*Arguments)[static_cast<size_t>(index)] = value;
    }
};

// The arguments a call passes: the values after the callee's index in `sources`, as many as the
// callee has in- and out-arguments.
inline std::vector<int32_t> CallArguments(std::span<const int32_t> sources, size_t inCount, size_t outCount) {
    // Skips the callee's index, so `sources` must hold at least that one value. The resize then
    // pads with 0 or cuts: {7, 10, 20} with 2 in and 1 out becomes {10, 20, 0}.
    std::vector<int32_t> arguments(sources.begin() + 1, sources.end());
    arguments.resize(inCount + outCount);
    return arguments;
}

class ShaderMachine {
public:
    using Instruction = IntermediateRepresentation::Instruction;
    using StorageKind = IntermediateRepresentation::StorageKind;

    // Memory by (kind, binding or id); every kind of shared memory is one, as is global memory.
    std::map<std::pair<int, int>, std::vector<int32_t>> Memory;
    // Constant buffers by slot, in words.
    std::map<int, std::vector<int32_t>> ConstantBuffers;
    // Inputs and outputs by (IoVariable, location, component); a missing input reads 0.
    std::map<std::tuple<int, int, int>, int32_t> Inputs;
    // Entries appear only when stored, so an output never written differs from one written with 0
    // when machines are compared.
    std::map<std::tuple<int, int, int>, int32_t> Outputs;
    // Set by the first failure.
    std::string Error;
    // With `Tracing`, every store and atomic in order: "kind binding[offset]=value".
    bool Tracing = false;
    // Holds memory writes only: a store to an output returns before it is recorded, and so does an
    // access that fails its bounds check.
    std::vector<std::string> Trace;

    bool Failed() const { return !Error.empty(); }
    // How a run against this machine ended.
    RunStatus Status(bool outOfSteps) const {
        // Failure is tested first, so a run that failed and also ran out of steps reports Failed.
        return Failed() ? RunStatus::Failed : outOfSteps ? RunStatus::OutOfSteps : RunStatus::Finished;
    }
    // Keeps the first message. The run may go on with placeholder zeros after a failure, and later
    // messages could be mere consequences of it.
    void Fail(const std::string& message) {
        if (Error.empty()) {
            Error = message;
        }
    }

    // Folds the narrow kinds onto their full-width kind, so a write through SharedMemory16 and a
    // read through SharedMemory reach the same vector. Memory set up under a narrow kind would not
    // be found, since lookups use the folded key.
    static int MemoryKind(StorageKind kind) {
        switch (kind) {
            case StorageKind::SharedMemory:
            case StorageKind::SharedMemory8:
            case StorageKind::SharedMemory16: return static_cast<int>(StorageKind::SharedMemory);
            case StorageKind::GlobalMemory:
            case StorageKind::GlobalMemoryS8:
            case StorageKind::GlobalMemoryS16:
            case StorageKind::GlobalMemoryU8:
            case StorageKind::GlobalMemoryU16: return static_cast<int>(StorageKind::GlobalMemory);
            default: return static_cast<int>(kind);
        }
    }

    // The one gate to memory. `offset` is an index of 32-bit words, not bytes, and the narrow
    // kinds get the whole word too, with no masking or sign extension. A missing buffer and an
    // offset outside it fail alike, with the kind as originally asked for in the message.
    int32_t* Word(StorageKind kind, int binding, int32_t offset) {
        auto it = Memory.find({MemoryKind(kind), binding});
        if (it == Memory.end() || offset < 0 || static_cast<size_t>(offset) >= it->second.size()) {
            Fail("memory access outside the buffers: " + IntermediateRepresentation::GetName(kind) + " " +
                 std::to_string(binding) + "[" + std::to_string(offset) + "]");
            return nullptr;
        }
        // Points into the buffer's vector, so it holds only until that vector is resized.
        return &it->second[offset];
    }

    // Same rule as for memory: reading outside the given words is a failure, not a silent zero.
    // The 0 returned is only a placeholder beside the recorded error.
    int32_t ConstantBufferWord(int slot, int32_t offset) {
        auto it = ConstantBuffers.find(slot);
        if (it == ConstantBuffers.end() || offset < 0 || static_cast<size_t>(offset) >= it->second.size()) {
            Fail("constant buffer read outside the buffers: c" + std::to_string(slot) + "[" + std::to_string(offset) +
                 "]");
            return 0;
        }
        return it->second[offset];
    }

    // Load and Store with the operands after the kind: (binding, offset) for memory,
    // (variable, location, component) for inputs and outputs (missing ones 0).
    int32_t Load(StorageKind kind, std::span<const int32_t> address) {
        // Inputs and outputs are handled before the operand count is checked, since their
        // addresses may have one, two or three parts.
        if (IsIo(kind)) {
            auto key = IoKey(address);
            // Outputs can be read back: a load from an output kind sees what was stored earlier in
            // the run, or 0.
            auto& table = IsOutput(kind) ? Outputs : Inputs;
            auto it = table.find(key);
            return it == table.end() ? 0 : it->second;
        }
        if (address.size() != 2) {
            Fail("a memory access takes a binding and an offset");
            return 0;
        }
        int32_t* word = Word(kind, address[0], address[1]);
        // Null means the failure is already recorded, so 0 here just lets the caller carry on to
        // its next check.
        return word != nullptr ? *word : 0;
    }

    void Store(StorageKind kind, std::span<const int32_t> address, int32_t value) {
        if (IsIo(kind)) {
            // Inputs are fixed for the whole run; writing to one is an error in the program, not
            // an update of the table.
            if (!IsOutput(kind)) {
                Fail("store to an input");
                return;
            }
            Outputs[IoKey(address)] = value;
            return;
        }
        if (address.size() != 2) {
            Fail("a memory access takes a binding and an offset");
            return;
        }
        if (int32_t* word = Word(kind, address[0], address[1])) {
            *word = value;
            // Recorded only once the address has proved valid, so the trace lists writes that took
            // place.
            Record(kind, address[0], address[1], value);
        }
    }

    // An atomic on (binding, offset) with its value operands; gives the old value.
    int32_t Atomic(Instruction inst, StorageKind kind, std::span<const int32_t> operands) {
        // Compare-and-swap takes the expected value and then the new one; the other atomics take a
        // single value. The count must match exactly, so a surplus operand fails as well.
        size_t values = inst == Instruction::AtomicCompareAndSwap ? 2 : 1;
        if (operands.size() != 2 + values) {
            Fail("an atomic takes a binding, an offset and its values");
            return 0;
        }
        int32_t* word = Word(kind, operands[0], operands[1]);
        if (word == nullptr) {
            return 0;
        }
        // Copied before the switch overwrites the word, because the instruction's result is what
        // was there before.
        int32_t old = *word;
        // Records the first value operand, not the word that results: adding 5 to a word of 10 is
        // traced as "=5". For compare-and-swap that is the expected value.
        Record(kind, operands[0], operands[1], operands[2]);
        // Unsigned copies make addition wrap instead of overflowing a signed type, and give the
        // U32 minimum and maximum their order: the pattern of -1 is the largest value there and
        // below 0 in the S32 forms.
        uint32_t a = static_cast<uint32_t>(old);
        uint32_t v = static_cast<uint32_t>(operands[2]);
        switch (inst) {
            case Instruction::AtomicAdd: *word = static_cast<int32_t>(a + v); break;
            case Instruction::AtomicAnd: *word = static_cast<int32_t>(a & v); break;
            case Instruction::AtomicOr: *word = static_cast<int32_t>(a | v); break;
            case Instruction::AtomicXor: *word = static_cast<int32_t>(a ^ v); break;
            case Instruction::AtomicSwap: *word = operands[2]; break;
            case Instruction::AtomicMinS32: *word = std::min(old, operands[2]); break;
            case Instruction::AtomicMaxS32: *word = std::max(old, operands[2]); break;
            case Instruction::AtomicMinU32: *word = static_cast<int32_t>(std::min(a, v)); break;
            case Instruction::AtomicMaxU32: *word = static_cast<int32_t>(std::max(a, v)); break;
            case Instruction::AtomicCompareAndSwap:
                // On a mismatch memory is left alone. The caller can tell from the old value
                // returned whether the swap took place.
                if (old == operands[2]) {
                    *word = operands[3];
                }
                break;
            // The word is unchanged in this case, and the old value is still returned next to the
            // failure.
            default: Fail("unsupported atomic " + IntermediateRepresentation::GetName(inst)); break;
        }
        return old;
    }

    // The value of a value-computing instruction over `in`; nullopt (and a failure) for an
    // instruction the machine does not know.
    std::optional<int32_t> Evaluate(Instruction inst, std::span<const int32_t> in) {
        auto u = [&](size_t i) { return static_cast<uint32_t>(in[i]); };
        auto f = [&](size_t i) { return std::bit_cast<float>(in[i]); };
        auto fromFloat = [](float value) { return std::bit_cast<int32_t>(value); };
        auto flag = [](bool value) { return value ? -1 : 0; };
        // Guards every case before a source is indexed, since the conditional evaluates `in[...]`
        // only when this holds. Surplus sources are ignored.
        auto need = [&](size_t count) {
            if (in.size() < count) {
                Fail(IntermediateRepresentation::GetName(inst) + " with too few sources");
                return false;
            }
            return true;
        };
        // Cases name instructions with their type flag, values the enumeration does not list by name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wswitch"
        switch (inst) {
            case Instruction::Copy: return need(1) ? std::optional(in[0]) : std::nullopt;
            // Integer arithmetic runs on unsigned values so that it wraps: 0x7FFFFFFF + 1 gives
            // 0x80000000, where signed addition would be undefined.
            case Instruction::Add: return need(2) ? std::optional(static_cast<int32_t>(u(0) + u(1))) : std::nullopt;
            case Instruction::Subtract: return need(2) ? std::optional(static_cast<int32_t>(u(0) - u(1))) : std::nullopt;
            // Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
            case Instruction::Multiply: return need(2) ? std::optional(static_cast<int32_t>(u(0) * u(1))) : std::nullopt;
            case Instruction::Negate: return need(1) ? std::optional(static_cast<int32_t>(0u - u(0))) : std::nullopt;
            case Instruction::Minimum: return need(2) ? std::optional(std::min(in[0], in[1])) : std::nullopt;
            case Instruction::Maximum: return need(2) ? std::optional(std::max(in[0], in[1])) : std::nullopt;
            case Instruction::MinimumU32: return need(2) ? std::optional(static_cast<int32_t>(std::min(u(0), u(1)))) : std::nullopt;
            case Instruction::MaximumU32: return need(2) ? std::optional(static_cast<int32_t>(std::max(u(0), u(1)))) : std::nullopt;
            case Instruction::BitwiseAnd: return need(2) ? std::optional(in[0] & in[1]) : std::nullopt;
            case Instruction::BitwiseOr: return need(2) ? std::optional(in[0] | in[1]) : std::nullopt;
            case Instruction::BitwiseExclusiveOr: return need(2) ? std::optional(in[0] ^ in[1]) : std::nullopt;
            case Instruction::BitwiseNot: return need(1) ? std::optional(~in[0]) : std::nullopt;
            // Only the low five bits of the amount count, so shifting by 33 shifts by 1 and by 32
            // not at all. Without the mask, 32 or more would be undefined in C++.
            case Instruction::ShiftLeft: return need(2) ? std::optional(static_cast<int32_t>(u(0) << (u(1) & 31))) : std::nullopt;
            case Instruction::ShiftRightU32: return need(2) ? std::optional(static_cast<int32_t>(u(0) >> (u(1) & 31))) : std::nullopt;
            // Shifts the signed value, so the sign bit fills in from the left: -8 >> 1 is -4,
            // while the U32 form gives 0x7FFFFFFC.
            case Instruction::ShiftRightS32: return need(2) ? std::optional(in[0] >> (u(1) & 31)) : std::nullopt;
            // Logical operations take any nonzero word as true but always produce -1 or 0: 2 and 4
            // give -1, whereas the bitwise form gives 0.
            case Instruction::LogicalAnd: return need(2) ? std::optional(flag(in[0] != 0 && in[1] != 0)) : std::nullopt;
            case Instruction::LogicalOr: return need(2) ? std::optional(flag(in[0] != 0 || in[1] != 0)) : std::nullopt;
            case Instruction::LogicalExclusiveOr: return need(2) ? std::optional(flag((in[0] != 0) != (in[1] != 0))) : std::nullopt;
            case Instruction::LogicalNot: return need(1) ? std::optional(flag(in[0] == 0)) : std::nullopt;
            case Instruction::CompareEqual: return need(2) ? std::optional(flag(in[0] == in[1])) : std::nullopt;
            case Instruction::CompareNotEqual: return need(2) ? std::optional(flag(in[0] != in[1])) : std::nullopt;
            case Instruction::CompareLess: return need(2) ? std::optional(flag(in[0] < in[1])) : std::nullopt;
            case Instruction::CompareLessOrEqual: return need(2) ? std::optional(flag(in[0] <= in[1])) : std::nullopt;
            case Instruction::CompareGreater: return need(2) ? std::optional(flag(in[0] > in[1])) : std::nullopt;
            case Instruction::CompareGreaterOrEqual: return need(2) ? std::optional(flag(in[0] >= in[1])) : std::nullopt;
            case Instruction::CompareLessU32: return need(2) ? std::optional(flag(u(0) < u(1))) : std::nullopt;
            case Instruction::CompareLessOrEqualU32: return need(2) ? std::optional(flag(u(0) <= u(1))) : std::nullopt;
            case Instruction::CompareGreaterU32: return need(2) ? std::optional(flag(u(0) > u(1))) : std::nullopt;
            case Instruction::CompareGreaterOrEqualU32: return need(2) ? std::optional(flag(u(0) >= u(1))) : std::nullopt;
            // One body serves both types, because a selection moves the bits without interpreting
            // them. A NaN passes through unchanged.
            case Instruction::ConditionalSelect:
            case Instruction::ConditionalSelect | Instruction::FP32:
                return need(3) ? std::optional(in[0] != 0 ? in[1] : in[2]) : std::nullopt;
            case Instruction::Add | Instruction::FP32: return need(2) ? std::optional(fromFloat(f(0) + f(1))) : std::nullopt;
            case Instruction::Subtract | Instruction::FP32: return need(2) ? std::optional(fromFloat(f(0) - f(1))) : std::nullopt;
            case Instruction::Multiply | Instruction::FP32: return need(2) ? std::optional(fromFloat(f(0) * f(1))) : std::nullopt;
            // Flips the sign bit alone: 1.0 (0x3F800000) becomes 0xBF800000, and 0.0 becomes -0.0,
            // which subtracting from 0.0 would not give.
            case Instruction::Negate | Instruction::FP32: return need(1) ? std::optional(in[0] ^ INT32_MIN) : std::nullopt;
            // Clears the sign bit and nothing else, so -0.0 becomes 0.0 and a NaN stays a NaN.
            case Instruction::Absolute | Instruction::FP32: return need(1) ? std::optional(in[0] & INT32_MAX) : std::nullopt;
            case Instruction::CompareLess | Instruction::FP32: return need(2) ? std::optional(flag(f(0) < f(1))) : std::nullopt;
            // Compares as floats, not as patterns: 0.0 equals -0.0 although their bits differ, and
            // a NaN is unequal even to itself.
            case Instruction::CompareEqual | Instruction::FP32: return need(2) ? std::optional(flag(f(0) == f(1))) : std::nullopt;
            // Rounds where the integer needs more than 24 significant bits: 16777217 becomes
            // 16777216.0 in the default rounding mode.
            case Instruction::ConvertS32ToFP32: return need(1) ? std::optional(fromFloat(static_cast<float>(in[0]))) : std::nullopt;
            case Instruction::ConvertFP32ToS32: return need(1) ? std::optional(FloatToS32(f(0))) : std::nullopt;
            default:
                // Prints the raw number, which keeps the type flag visible: the integer and FP32
                // forms of one instruction are separate cases, and one may be supported without
                // the other.
                Fail("unsupported instruction " + std::to_string(static_cast<int32_t>(inst)));
                return std::nullopt;
        }
#pragma GCC diagnostic pop
    }

    // Saturating, NaN to 0.
    static int32_t FloatToS32(float value) {
        // Has to come first: a NaN makes both range comparisons false and would reach the cast,
        // which is undefined for it.
        if (std::isnan(value)) {
            return 0;
        }
        // The bound is 2^31, which a float holds exactly; INT32_MAX it cannot hold. The largest
        // float below the bound is 2147483520, so whatever passes fits.
        if (value >= 2147483648.0f) {
            return INT32_MAX;
        }
        if (value <= -2147483648.0f) {
            return INT32_MIN;
        }
        // In range by now, so the cast only drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int32_t>(value);
    }

    // Compares what a run produced. Inputs, constant buffers and the trace are left out, so
    // machines that reached the same memory by different writes are equal.
    friend bool operator==(const ShaderMachine& a, const ShaderMachine& b) {
        return a.Memory == b.Memory && a.Outputs == b.Outputs && a.Error == b.Error;
    }

private:
    void Record(StorageKind kind, int binding, int offset, int32_t value) {
        if (Tracing) {
            Trace.push_back(IntermediateRepresentation::GetName(kind) + " " + std::to_string(binding) + "[" +
                            std::to_string(offset) + "]=" + std::to_string(value));
        }
    }

    // Decides which address form applies: kinds listed here use the keyed tables, all others are
    // taken as memory with a binding and an offset.
    static bool IsIo(StorageKind kind) {
        return kind == StorageKind::Input || kind == StorageKind::InputPerPatch || kind == StorageKind::Output ||
               kind == StorageKind::OutputPerPatch;
    }
    static bool IsOutput(StorageKind kind) {
        return kind == StorageKind::Output || kind == StorageKind::OutputPerPatch;
    }
    // Missing parts count as 0, so {5} and {5, 0, 0} name the same entry. The kind is not in the
    // key: a per-patch output and a plain one with the same numbers share a value.
    static std::tuple<int, int, int> IoKey(std::span<const int32_t> address) {
        return {address.size() > 0 ? address[0] : 0, address.size() > 1 ? address[1] : 0,
                address.size() > 2 ? address[2] : 0};
    }
};

}  // namespace Kovrin::Graphics::Shader::Testing
