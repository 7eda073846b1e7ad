/*
 * Folds strings byte by byte, and integers or operand lists through a Combiner, into 32-bit hashes
 * that FinalMix finishes. Instructions and operands enter by their own GetHashCode, so these
 * hashes are only as repeatable as those.
 */
#include "Spv.Generator/DeterministicHashCode.h"

#include <bit>

#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/OperandSequence.h"

namespace Spv::Generator {

namespace {

constexpr uint32_t Prime1 = 0x9E3779B1u;
constexpr uint32_t Prime2 = 0x85EBCA77u;
constexpr uint32_t Prime3 = 0xC2B2AE3Du;
constexpr uint32_t Prime4 = 0x27D4EB2Fu;

// Each step is reversible (the multipliers are odd), so two different states never merge here.
uint32_t FinalMix(uint32_t h) {
    h ^= h >> 15;
    h *= Prime2;
    h ^= h >> 13;
    h *= Prime3;
    h ^= h >> 16;
    return h;
}

// Running state of Combine over `count` values.
struct Combiner {
    // Seeding with the count starts lists of different lengths from different states.
    explicit Combiner(uint32_t count) : h(Prime2 + 4 * count) {}
    // The rotate and multiply between additions make the order of values matter.
    void Add(uint32_t value) { h = std::rotl(h + value * Prime3, 17) * Prime4; }
    uint32_t Finish() const { return FinalMix(h); }
    uint32_t h;
};

}  // namespace

uint32_t DeterministicHashCode::GetHashCode(std::string_view text) {
    uint32_t h = static_cast<uint32_t>(text.size()) + Prime1;
    // Unsigned, so bytes above 0x7F are not sign-extended.
    for (unsigned char c : text) {
        h += (h << 7) ^ c;
    }
    return FinalMix(h);
}

uint32_t DeterministicHashCode::Combine(uint32_t value1, uint32_t value2) {
    Combiner combiner(2);
    combiner.Add(value1);
    combiner.Add(value2);
    return combiner.Finish();
}

uint32_t DeterministicHashCode::Combine(uint32_t value1, uint64_t value2) {
    // The casts select the 32-bit overload. Swapped halves collide: 0x500000003 and 0x300000005
    // both enter as 6.
    return Combine(value1, static_cast<uint32_t>(value2) ^ static_cast<uint32_t>(value2 >> 32));
}

uint32_t DeterministicHashCode::Combine(uint32_t value1, uint32_t value2, const Instruction* value3, uint32_t value4) {
    Combiner combiner(4);
    combiner.Add(value1);
    combiner.Add(value2);
    combiner.Add(value3 != nullptr ? value3->GetHashCode() : 0);
    combiner.Add(value4);
    return combiner.Finish();
}

uint32_t DeterministicHashCode::Combine(const OperandSequence& operands) {
    Combiner combiner(static_cast<uint32_t>(operands.size()));
    for (size_t i = 0; i < operands.size(); ++i) {
        const IOperand* operand = operands[i];
        // A null operand still takes its turn, matching the count given above.
        combiner.Add(operand != nullptr ? operand->GetHashCode() : 0);
    }
    return combiner.Finish();
}

}  // namespace Spv::Generator
