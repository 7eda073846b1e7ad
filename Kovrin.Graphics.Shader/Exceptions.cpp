/*
 * Maps exceptions to kind names by runtime type and builds one-line error texts from them. The
 * exception_ptr overload rethrows to recover the object, then hands it to the reference overload,
 * which asks FailureKind for the prefix.
 */
#include "Kovrin.Graphics.Shader/Exceptions.h"

#include "Spv.Generator/InvalidOperationException.h"

#include <filesystem>
#include <ios>
#include <new>
#include <stdexcept>

namespace Kovrin::Graphics::Shader {

std::string_view FailureKind(const std::exception& failure) noexcept {
    if (auto* own = dynamic_cast<const ShaderException*>(&failure)) return own->kind();
    // The SPIR-V builder sits below this library and raises its own type of the same kind.
    if (dynamic_cast<const Spv::Generator::InvalidOperationException*>(&failure))
        return Spv::Generator::InvalidOperationException::kind();
    if (dynamic_cast<const std::bad_alloc*>(&failure)) return "OutOfMemoryException";
    if (dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) return "IOException";
    if (dynamic_cast<const std::ios_base::failure*>(&failure)) return "IOException";
    // Only this type and its subclasses match; other standard logic errors, such as
    // std::invalid_argument, fall through to "Exception".
    if (dynamic_cast<const std::out_of_range*>(&failure)) return "IndexOutOfRangeException";
    return "Exception";
}

std::string ErrorText(const std::exception& failure) {
    std::string_view message = failure.what();
    // Without a line feed, find gives npos and substr keeps the whole message.
    message = message.substr(0, message.find('\n'));
    std::string text(FailureKind(failure));
    text += ": ";
    text += message;
    return text;
}

std::string ErrorText(std::exception_ptr failure) {
    try {
        // The pointer must not be null, since rethrow_exception requires a held exception.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
        return "Exception: Unknown failure.";
    }
}

}  // namespace Kovrin::Graphics::Shader
