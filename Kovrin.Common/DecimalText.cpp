/*
 * Trims and parses decimal text without allocating. The digits build up in an unsigned magnitude,
 * and the sign is applied only at the end.
 */
#include "Kovrin.Common/DecimalText.h"

#include <limits>

namespace Kovrin::Common {

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> ParseDecimalInteger(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Testing before multiplying keeps the product from wrapping. Once set, limit + 1 sticks,
        // as it exceeds limit / 10, while the loop goes on rejecting non-digits.
        magnitude = magnitude > limit / 10 ? limit + 1 : magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit) magnitude = limit + 1;
    }
    // The text -9223372036854775808 has magnitude limit + 1, so it gets its exact value from this
    // branch.
    if (magnitude > limit) return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

}  // namespace Kovrin::Common
