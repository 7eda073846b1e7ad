#pragma once

#include <stdexcept>
#include <string>

namespace Spv::Generator {

// A call that the module cannot carry out in its present state (an instruction written before
// it was given an id, a literal made with no module under construction on the thread).
// `kind()` is the failure's name as the translator reports it.
class InvalidOperationException : public std::logic_error {
public:
    explicit InvalidOperationException(const std::string& message) : std::logic_error(message) {}
    static constexpr const char* kind() noexcept { return "InvalidOperationException"; }
};

}  // namespace Spv::Generator
