#pragma once

#include <concepts>

namespace Kovrin::Common {

struct BitUtils {
    // Smallest multiple count of `divisor` that holds `value`: value / divisor rounded up.
    // Callers pass a non-negative value and a positive divisor.
    template <std::integral T>
    static constexpr T DivRoundUp(T value, T divisor) {
        return (value + (divisor - 1)) / divisor;
    }
};

}  // namespace Kovrin::Common
