#pragma once

#include <string>
#include <string_view>

#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

// A string literal operand: the characters as bytes, then 1 to 4 zero bytes so that the string
// ends with a terminator on a word boundary ("main" takes two words, the empty string one).
class LiteralString final : public IOperand {
public:
    explicit LiteralString(std::string_view text) : _value(text) {}

    const std::string& Value() const { return _value; }

    OperandType Type() const override { return OperandType::String; }
    uint16_t WordCount() const override;
    void WriteOperand(BinaryWriter& writer) const override;
    // Equal to a string literal with the same bytes.
    bool Equals(const IOperand& other) const override;
    uint32_t GetHashCode() const override;
    std::string ToString() const override { return _value; }

private:
    std::string _value;
};

}  // namespace Spv::Generator
