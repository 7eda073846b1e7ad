#pragma once

#include <array>
#include <string>

namespace Kovrin::Common {

// The return addresses of the calling thread's stack at the moment of capture, innermost first.
// Capturing is cheap (no symbol lookup); `ToString` resolves names only when a text is wanted.
class StackTrace {
public:
    // Captures the caller's stack, leaving out the capturing frames themselves.
    static StackTrace Capture() noexcept;

    bool Empty() const noexcept { return Count == 0; }

    // One line per frame, "  #N " followed by the module, symbol and address as far as the
    // platform can name them; lines are separated by "\n" and the text has no final line end.
    std::string ToString() const;

private:
    std::array<void*, 64> Frames{};
    int Count = 0;
};

}  // namespace Kovrin::Common
