#pragma once

#include <cstdint>
#include <string_view>

namespace Spv::Generator {

class IOperand;
class Instruction;
class OperandSequence;

// Hash functions with fixed constants and no per-process seed: the same input hashes to the
// same value in every run. All arithmetic is on wrapping unsigned 32-bit values.
struct DeterministicHashCode {
    // Hash of a string's code units (one per byte; the strings hashed here are ASCII).
    static uint32_t GetHashCode(std::string_view text);

    static uint32_t Combine(uint32_t value1, uint32_t value2);
    // A 64-bit value enters as its low word xor its high word.
    static uint32_t Combine(uint32_t value1, uint64_t value2);
    // An absent instruction enters as 0, a present one as its hash.
    static uint32_t Combine(uint32_t value1, uint32_t value2, const Instruction* value3, uint32_t value4);
    // One value per operand: each operand's hash, in order.
    static uint32_t Combine(const OperandSequence& operands);
};

}  // namespace Spv::Generator
