/*
 * Appends operands to an instruction's list, first in the inline slots and then on the heap.
 */
#include "Spv.Generator/InstructionOperands.h"

#include <algorithm>

namespace Spv::Generator {

void InstructionOperands::Add(IOperand* operand) {
    if (_count < InlineCapacity) {
        _inline[_count++] = operand;
        return;
    }
    if (!_overflow) {
        _overflowCapacity = 10;
        _overflow = std::make_unique<IOperand*[]>(static_cast<size_t>(_overflowCapacity));
        // The inline operands move too, because AsSpan reads one array once the count passes five.
        std::copy(_inline, _inline + InlineCapacity, _overflow.get());
    } else if (_count == _overflowCapacity) {
        auto grown = std::make_unique<IOperand*[]>(2 * static_cast<size_t>(_overflowCapacity));
        // Copied before the assignment below, which frees the old array.
        std::copy(_overflow.get(), _overflow.get() + _count, grown.get());
        _overflow = std::move(grown);
        _overflowCapacity *= 2;
    }
    _overflow[static_cast<size_t>(_count++)] = operand;
}

void InstructionOperands::Clear() {
    _count = 0;
    _overflow.reset();
    _overflowCapacity = 0;
}

}  // namespace Spv::Generator
