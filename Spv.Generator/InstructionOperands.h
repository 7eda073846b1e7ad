#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

// The operand list held inside an instruction. Up to five operands live in inline slots; the
// sixth moves all of them into an overflow array with room for 10, which doubles when full.
// While Count <= 5 the operands are the first Count inline slots, afterwards the first Count
// elements of the overflow array (the inline slots are then no longer read).
class InstructionOperands {
public:
    static constexpr int32_t InlineCapacity = 5;

    int32_t Count() const { return _count; }

    void Add(IOperand* operand);

    // Empties the list and drops the overflow array.
    void Clear();

    // The operands in order of addition.
    std::span<IOperand* const> AsSpan() const {
        return {_count > InlineCapacity ? _overflow.get() : _inline, static_cast<size_t>(_count)};
    }
    std::span<IOperand* const> AllOperands() const { return AsSpan(); }

    // Length of the overflow array (0 while there is none).
    int32_t OverflowCapacity() const { return _overflowCapacity; }

private:
    IOperand* _inline[InlineCapacity] = {};
    std::unique_ptr<IOperand*[]> _overflow;
    int32_t _overflowCapacity = 0;
    int32_t _count = 0;
};

}  // namespace Spv::Generator
