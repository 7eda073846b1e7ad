#pragma once

// Failures of the translator. Every failure that ends a translation is a `ShaderException` whose
// `kind()` names what went wrong; the program's top level turns it into its error text: the kind,
// ": " and the first line of the message (see `ErrorText`).
//
// Kinds raised by the translator's own checks:
//   ArgumentException            a value outside what an operation accepts ("Invalid sampler type ...")
//   InvalidOperationException    guest code whose structure the translator cannot follow (the
//                                SPIR-V builder raises its own type of this kind, mapped by
//                                `ErrorText`)
//   NotImplementedException      a target language without a back end
//   ArgumentOutOfRangeException  an index or a job value outside its range (a function index past
//                                the end of the program, a job's "shared" below 0, ...)
// Fixed kinds for every other failure (`ErrorText` maps foreign C++ exceptions onto them):
//   IOException                  file and folder access (std::filesystem::filesystem_error,
//                                std::ios_base::failure)
//   JsonException                JSON text that cannot be read, a JSON value of another type than
//                                the one needed, a required member that is missing
//   FormatException              a number or hexadecimal text that cannot be read
//   IndexOutOfRangeException     bounds checks (std::out_of_range)
//   OutOfMemoryException         std::bad_alloc
//   Exception                    any other failure

#include "Kovrin.Common/StackTrace.h"

#include <exception>
#include <string>
#include <string_view>

namespace Kovrin::Graphics::Shader {

class ShaderException : public std::exception {
public:
    explicit ShaderException(std::string message)
        : Message(std::move(message)), Trace(Kovrin::Common::StackTrace::Capture()) {}

    // The kind name, one of the list above.
    virtual const char* kind() const noexcept = 0;
    const std::string& message() const noexcept { return Message; }
    const char* what() const noexcept override { return Message.c_str(); }
    // The stack where the failure was raised.
    const Kovrin::Common::StackTrace& trace() const noexcept { return Trace; }

private:
    std::string Message;
    Kovrin::Common::StackTrace Trace;
};

#define KOVRIN_SHADER_EXCEPTION(Name)                                      \
    class Name : public ShaderException {                                  \
    public:                                                                \
        using ShaderException::ShaderException;                            \
        const char* kind() const noexcept override { return #Name; }       \
    };

KOVRIN_SHADER_EXCEPTION(ArgumentException)
KOVRIN_SHADER_EXCEPTION(InvalidOperationException)
KOVRIN_SHADER_EXCEPTION(NotImplementedException)
KOVRIN_SHADER_EXCEPTION(ArgumentOutOfRangeException)
KOVRIN_SHADER_EXCEPTION(IOException)
KOVRIN_SHADER_EXCEPTION(JsonException)
KOVRIN_SHADER_EXCEPTION(FormatException)
KOVRIN_SHADER_EXCEPTION(IndexOutOfRangeException)

#undef KOVRIN_SHADER_EXCEPTION

// The kind name of any exception: a `ShaderException`'s own kind, else the fixed kind of the list
// above. JSON library failures are turned into `JsonException` where JSON is read, so they do not
// reach this function as foreign exceptions.
std::string_view FailureKind(const std::exception& failure) noexcept;

// The error text of a failure: its kind, ": ", and its message up to (not including) the first
// line feed; a carriage return before the line feed stays.
std::string ErrorText(const std::exception& failure);

// The error text of whatever `failure` holds; a value that is no std::exception gives
// "Exception: Unknown failure.".
std::string ErrorText(std::exception_ptr failure);

}  // namespace Kovrin::Graphics::Shader
