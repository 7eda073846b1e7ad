/*
 * Encodes a text operand as zero-terminated bytes padded to whole words, and compares and hashes
 * it by those bytes.
 */
#include "Spv.Generator/LiteralString.h"

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/DeterministicHashCode.h"

namespace Spv::Generator {

uint16_t LiteralString::WordCount() const { return static_cast<uint16_t>(_value.size() / 4 + 1); }

void LiteralString::WriteOperand(BinaryWriter& writer) const {
    writer.WriteChars(_value);
    // Five bytes get 4 - 1 = 3 zeros, making 8 bytes, the two words WordCount finds as 5 / 4 + 1.
    writer.WriteZeros(4 - _value.size() % 4);
}

bool LiteralString::Equals(const IOperand& other) const {
    return other.Type() == OperandType::String && static_cast<const LiteralString&>(other)._value == _value;
}

uint32_t LiteralString::GetHashCode() const {
    return DeterministicHashCode::Combine(static_cast<uint32_t>(OperandType::String),
                                          DeterministicHashCode::GetHashCode(_value));
}

}  // namespace Spv::Generator
