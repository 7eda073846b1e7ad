#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <ranges>
#include <type_traits>

#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

// A read-only view of a run of operands of any one kind (`IOperand*`, `Instruction*` or
// `LiteralInteger*`): a braced list, a vector, an array or a span. It does not own the run, so
// it is meant for arguments; a braced list lives until the end of the calling expression.
class OperandSequence {
public:
    OperandSequence() = default;

    // A braced list of operands of mixed kinds.
    OperandSequence(std::initializer_list<IOperand*> list)
        : _data(list.begin()), _count(list.size()), _at(&At<IOperand>) {}

    template <std::derived_from<IOperand> T>
    OperandSequence(std::initializer_list<T*> list) : _data(list.begin()), _count(list.size()), _at(&At<T>) {}

    template <std::ranges::contiguous_range R>
        requires(!std::is_same_v<std::remove_cvref_t<R>, OperandSequence> &&
                 std::is_pointer_v<std::ranges::range_value_t<R>> &&
                 std::derived_from<std::remove_pointer_t<std::ranges::range_value_t<R>>, IOperand>)
    OperandSequence(const R& range)
        : _data(std::ranges::data(range)),
          _count(std::ranges::size(range)),
          _at(&At<std::remove_pointer_t<std::ranges::range_value_t<R>>>) {}

    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    IOperand* operator[](size_t index) const { return _at(_data, index); }

private:
    template <class T>
    static IOperand* At(const void* data, size_t index) {
        return static_cast<T* const*>(data)[index];
    }

    const void* _data = nullptr;
    size_t _count = 0;
    IOperand* (*_at)(const void*, size_t) = nullptr;
};

}  // namespace Spv::Generator
