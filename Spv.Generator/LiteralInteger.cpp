/*
 * Makes numeric literal operands from the calling thread's registered pool, then writes, compares,
 * hashes and prints them. The From conversions reduce a value to a 64-bit payload, a kind and a
 * word count and pass these to Make, so a pool must be registered first. Writing goes by the word
 * count, while equality goes by kind and payload.
 */
#include "Spv.Generator/LiteralInteger.h"

#include <bit>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/InvalidOperationException.h"

namespace Spv::Generator {

namespace {
// Each thread has its own pointer, so registering a pool on one thread leaves the others
// unchanged.
thread_local GeneratorPool<LiteralInteger>* t_literalPool = nullptr;
}

void LiteralInteger::RegisterPool(GeneratorPool<LiteralInteger>* pool) { t_literalPool = pool; }

void LiteralInteger::UnregisterPool() { t_literalPool = nullptr; }

GeneratorPool<LiteralInteger>* LiteralInteger::CurrentPool() { return t_literalPool; }

LiteralInteger* LiteralInteger::Make(uint64_t data, IntegerType integerType, uint16_t wordCount) {
    if (t_literalPool == nullptr) {
        throw InvalidOperationException("No module is under construction on this thread: literal integers cannot be made");
    }
    LiteralInteger* literal = t_literalPool->Allocate();
    literal->_data = data;
    literal->_integerType = integerType;
    literal->_wordCount = wordCount;
    return literal;
}

LiteralInteger* LiteralInteger::From(int32_t value) {
    // Widening through int64_t extends the sign: -1 becomes 0xFFFFFFFFFFFFFFFF, of which
    // WriteOperand emits the low word, 0xFFFFFFFF.
    return Make(static_cast<uint64_t>(static_cast<int64_t>(value)), IntegerType::Int32, 1);
}

LiteralInteger* LiteralInteger::From(uint32_t value) { return Make(value, IntegerType::UInt32, 1); }

LiteralInteger* LiteralInteger::From(float value) {
    return Make(std::bit_cast<uint32_t>(value), IntegerType::Float32, 1);
}

LiteralInteger* LiteralInteger::From(double value) {
    return Make(std::bit_cast<uint64_t>(value), IntegerType::Float64, 2);
}

LiteralInteger* LiteralInteger::From(bool value) { return Make(value ? 1 : 0, IntegerType::Int32, 1); }

void LiteralInteger::WriteOperand(BinaryWriter& writer) const {
    if (_wordCount == 1) {
        writer.Write(static_cast<uint32_t>(_data));
    } else {
        writer.Write(_data);
    }
}

bool LiteralInteger::Equals(const IOperand& other) const {
    if (other.Type() != OperandType::Number) {
        return false;
    }
    const auto& literal = static_cast<const LiteralInteger&>(other);
    // The word count needs no comparison, because From gives each kind one fixed count.
    return _integerType == literal._integerType && _data == literal._data;
}

uint32_t LiteralInteger::GetHashCode() const {
    // The kind is not mixed in: Int32 1 and UInt32 1 share a hash, and Equals tells them apart.
    return DeterministicHashCode::Combine(static_cast<uint32_t>(OperandType::Number), _data);
}

std::string LiteralInteger::ToString() const {
    static constexpr const char* kNames[] = {"UInt32", "Int32", "UInt64", "Int64", "Float32", "Float64"};
    const auto index = static_cast<size_t>(_integerType);
    const std::string name = index < std::size(kNames) ? kNames[index] : std::to_string(static_cast<int32_t>(_integerType));
    return name + " " + std::to_string(_data);
}

}  // namespace Spv::Generator
