#pragma once

#include <cstdint>
#include <string>

namespace Spv::Generator {

class BinaryWriter;

enum class OperandType : int32_t {
    Invalid = 0,
    Number = 1,
    String = 2,
    Instruction = 3,
};

// An operand of an instruction: another instruction (its result id), a literal number or a
// literal string. Each OperandType belongs to exactly one implementation, so operands of
// different types are never equal.
class IOperand {
public:
    virtual OperandType Type() const = 0;
    // 32-bit words the operand takes in the encoding.
    virtual uint16_t WordCount() const = 0;
    virtual void WriteOperand(BinaryWriter& writer) const = 0;
    // True only for an operand of the same type that is equal by that type's rule.
    virtual bool Equals(const IOperand& other) const = 0;
    virtual uint32_t GetHashCode() const = 0;
    // Text for diagnostics; no module output uses it.
    virtual std::string ToString() const = 0;

protected:
    IOperand() = default;
    IOperand(const IOperand&) = default;
    IOperand& operator=(const IOperand&) = default;
    ~IOperand() = default;
};

}  // namespace Spv::Generator
