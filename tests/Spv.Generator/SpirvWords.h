#pragma once

// Helpers of the SPIR-V builder tests: bytes as words, one instruction's encoding, and a
// literal pool published on the test's thread.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/LiteralInteger.h"

namespace SpvTest {

inline std::vector<uint32_t> ToWords(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                   uint32_t(bytes[4 * i + 3]) << 24;
    }
    return words;
}

template <class Writable>
std::vector<uint8_t> BytesOf(const Writable& item) {
    std::vector<uint8_t> bytes;
    Spv::Generator::BinaryWriter writer(bytes);
    if constexpr (std::is_same_v<Writable, Spv::Generator::Instruction>) {
        item.Write(writer);
    } else {
        item.WriteOperand(writer);
    }
    return bytes;
}

template <class Writable>
std::vector<uint32_t> WordsOf(const Writable& item) {
    return ToWords(BytesOf(item));
}

// Publishes a literal pool on the current thread for the lifetime of the object.
class ScopedLiteralPool {
public:
    ScopedLiteralPool() { Spv::Generator::LiteralInteger::RegisterPool(&Pool); }
    ~ScopedLiteralPool() { Spv::Generator::LiteralInteger::UnregisterPool(); }
    Spv::Generator::GeneratorPool<Spv::Generator::LiteralInteger> Pool{1, 200};
};

}  // namespace SpvTest

namespace SpvTest {

// A module's instructions after the five header words, each as its words.
inline std::vector<std::vector<uint32_t>> SplitInstructions(const std::vector<uint32_t>& words) {
    std::vector<std::vector<uint32_t>> instructions;
    for (size_t at = 5; at < words.size();) {
        const size_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) {
            break;
        }
        instructions.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(at),
                                  words.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
    }
    return instructions;
}

inline uint32_t OpcodeOf(const std::vector<uint32_t>& instruction) { return instruction[0] & 0xFFFF; }

}  // namespace SpvTest
