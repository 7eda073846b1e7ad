/*
 * Captures raw return addresses with backtrace and turns them into text only on request. ToString
 * asks backtrace_symbols for one line per frame and demangles the C++ name inside it, falling back
 * to bare addresses when no symbols come back.
 */
#include "Kovrin.Common/StackTrace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Kovrin::Common {

StackTrace StackTrace::Capture() noexcept {
    StackTrace trace;
    int count = backtrace(trace.Frames.data(), static_cast<int>(trace.Frames.size()));
    // Frame 0 is this function.
    if (count > 1) {
        // Moving every frame down one slot drops this function, so at most 63 of the 64 slots hold
        // callers.
        for (int i = 1; i < count; i++) trace.Frames[i - 1] = trace.Frames[i];
        trace.Count = count - 1;
    }
    return trace;
}

namespace {

// "module(mangled+0x12) [0xADDR]" becomes "module(demangled+0x12) [0xADDR]" when the name demangles.
std::string DemangleLine(const char* line) {
    std::string text = line;
    std::size_t open = text.find('(');
    // Searching from the parenthesis skips any plus sign in the module path, as in "libstdc++.so".
    std::size_t plus = text.find('+', open == std::string::npos ? 0 : open);
    // A plus directly after the parenthesis, as in "module(+0x12)", means there is no name to
    // demangle.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return text;
    std::string mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !name) return text;
    return text.substr(0, open + 1) + name.get() + text.substr(plus);
}

}  // namespace

std::string StackTrace::ToString() const {
    std::string text;
    // The strings live in the same malloc block as the pointer array, so one free releases
    // everything.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(Frames.data(), Count), std::free);
    for (int i = 0; i < Count; i++) {
        if (i > 0) text += '\n';
        text += "  #" + std::to_string(i) + ' ';
        if (symbols) {
            text += DemangleLine(symbols.get()[i]);
        } else {
            // Room for "0x", two hex digits per pointer byte and the terminator: 19 characters
            // with 8-byte pointers.
            char address[2 + 2 * sizeof(void*) + 1];
            std::snprintf(address, sizeof address, "%p", Frames[i]);
            text += address;
        }
    }
    return text;
}

}  // namespace Kovrin::Common
