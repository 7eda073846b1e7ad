#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

enum class IntegerType : int32_t {
    UInt32 = 0,
    Int32 = 1,
    UInt64 = 2,
    Int64 = 3,
    Float32 = 4,
    Float64 = 5,
};

// A numeric literal operand: a 64-bit payload, its kind and its size in words (1 or 2).
//
// Literals are made only by the `From` conversions, each of which takes the next object of the
// current thread's literal pool (the pool of the module under construction on this thread) and
// overwrites all of its fields. A literal is therefore valid until that pool is reset, which
// the module does after writing. Equality compares kind and payload, so Int32 1 and UInt32 1
// differ, and so do the floats 0.0 and -0.0.
class LiteralInteger final : public IOperand {
public:
    // A blank literal, as the pool pre-builds them.
    LiteralInteger() = default;

    static LiteralInteger* From(int32_t value);   // sign-extended, Int32, 1 word
    static LiteralInteger* From(uint32_t value);  // zero-extended, UInt32, 1 word
    static LiteralInteger* From(float value);     // IEEE-754 bits, Float32, 1 word
    static LiteralInteger* From(double value);    // IEEE-754 bits, Float64, 2 words
    static LiteralInteger* From(bool value);      // 1 or 0, Int32, 1 word

    // Any 32-bit enumeration (the SPIR-V specification's enumerations): its value taken as a
    // signed 32-bit number, sign-extended, Int32, 1 word.
    template <class E>
        requires(std::is_enum_v<E> && sizeof(E) == 4)
    static LiteralInteger* From(E value) {
        return From(static_cast<int32_t>(static_cast<std::underlying_type_t<E>>(value)));
    }

    // The current thread's literal pool: set while a module is under construction on this
    // thread. A conversion with no pool set fails with an invalid-operation failure.
    static void RegisterPool(GeneratorPool<LiteralInteger>* pool);
    static void UnregisterPool();
    static GeneratorPool<LiteralInteger>* CurrentPool();

    uint64_t Data() const { return _data; }
    IntegerType GetIntegerType() const { return _integerType; }

    OperandType Type() const override { return OperandType::Number; }
    uint16_t WordCount() const override { return _wordCount; }
    // One word: the payload's low 32 bits; two words: the payload, low word first.
    void WriteOperand(BinaryWriter& writer) const override;
    bool Equals(const IOperand& other) const override;
    uint32_t GetHashCode() const override;
    // The kind's name, a blank and the payload as an unsigned decimal number.
    std::string ToString() const override;

private:
    static LiteralInteger* Make(uint64_t data, IntegerType integerType, uint16_t wordCount);

    uint64_t _data = 0;
    IntegerType _integerType = IntegerType::UInt32;
    uint16_t _wordCount = 0;
};

}  // namespace Spv::Generator
